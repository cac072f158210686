/*
 * Builds one row of the tag list from its own copy of a tag: the symbol tinted in the tag's
 * display colour, the elided name, and edit and delete symbol buttons, drawn on a diagonal
 * gradient of that colour. The row keeps no link to any store. The edit and delete callbacks it is
 * given are the row's only way to act, so a changed tag needs a new row to show the change.
 */
#include "library/views/TagRowView.h"

#include "library/views/TagSheetControls.h"
#include "ui/AppTheme.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/KitPainter.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>

TagRowView::TagRowView(const Tag& tag, std::function<void()> onEdit, std::function<void()> onDelete, QWidget* parent)
    : QWidget(parent)
    , m_tag(tag)
{
    // A row can be found by its tag's name; two tags with the same name give two rows with the
    // same object name.
    setObjectName(QStringLiteral("tagRow.") + tag.name);
    // A DynamicColor, not a fixed QColor, so the symbol picks the tint for the current appearance
    // each time it paints.
    const DynamicColor tint = DynamicColor::of(tag.displayColor());
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(4);

    m_symbol = new TagSymbolView(tag.icon, 18, tint, QSize(28, 28), this);
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);
    m_name = new KitLabel(tag.name, AppTheme::font(14), TagSheetColors::primaryText(), this);
    m_name->setObjectName(QStringLiteral("tagRow.name"));
    // A long name is cut with an ellipsis instead of widening the row; stretch 1 gives it all the
    // width the symbol and buttons leave.
    m_name->setElideMode(Qt::ElideRight);
    m_name->setContentsMargins(10, 0, 0, 0);
    // Plain text, so a name holding markup characters shows as typed.
    m_name->setTextFormat(Qt::PlainText);
    row->addWidget(m_name, 1, Qt::AlignVCenter);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_edit = new TagSymbolButton(QStringLiteral("square.and.pencil"), 18, TagSheetColors::primaryText(), QSize(24, 24),
                              tr("Edit %1").arg(tag.name), this);
    m_edit->setObjectName(QStringLiteral("tagRow.edit"));
    m_edit->setContentsMargins(0, 0, 0, 2);
    m_delete = new TagSymbolButton(QStringLiteral("trash"), 15, TagSheetColors::primaryText(), QSize(24, 24), tr("Delete %1").arg(tag.name), this);
    m_delete->setObjectName(QStringLiteral("tagRow.delete"));
    buttons->addWidget(m_edit);
    buttons->addWidget(m_delete);
    row->addLayout(buttons);

    // The callbacks are moved into the click handlers, and an empty std::function is skipped, so a
    // row built without an action has a button that does nothing.
    connect(m_edit, &QAbstractButton::clicked, this, [onEdit = std::move(onEdit)] {
        if (onEdit)
            onEdit();
    });
    connect(m_delete, &QAbstractButton::clicked, this, [onDelete = std::move(onDelete)] {
        if (onDelete)
            onDelete();
    });
}

void TagRowView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The colour is resolved at every paint against the widget's current appearance, so a switch
    // between light and dark redraws with the matching tint.
    const QColor tint = DynamicColor::of(m_tag.displayColor()).resolve(KitPainter::appearance(this));
    // The gradient runs corner to corner, from the tint at 0.2 opacity at the top left to 0.08 at
    // the bottom right.
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0, AppTheme::withOpacity(tint, 0.2));
    gradient.setColorAt(1, AppTheme::withOpacity(tint, 0.08));
    painter.setRenderHint(QPainter::Antialiasing);
    // Fills a rectangle rounded by 8, antialiased so the corners stay smooth.
    painter.fillPath(KitPainter::rounded(rect(), 8), gradient);
}

#include "moc_TagRowView.cpp"
