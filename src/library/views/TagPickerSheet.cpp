/*
 * Builds the frame the tag pickers share. It is a fixed-size, window-modal dialog with a header
 * band (title and close button) above a scroll area, and the scroll area holds a grid whose
 * columns all get equal stretch. Subclasses put their cells into grid() and use columns() to place
 * them. The dialog paints its own rounded backdrop, and the header and grid paint square bands
 * over it. The close button rejects the dialog.
 */
#include "library/views/TagPickerSheet.h"

#include "library/views/TagSheetControls.h"
#include "ui/AppTheme.h"
#include "ui/kit/KitAppearance.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/KitPainter.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

TagPickerSheet::TagPickerSheet(const QString& name, const QString& title, int columns, QSize card, int padding, QWidget* parent)
    : QDialog(parent)
    , m_columns(columns)
{
    setObjectName(name);
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    // The dialog is the card plus the padding on every side, and the same padding becomes the
    // column's margins, so the bands fill exactly the card; for example, a 300×400 card with
    // padding 10 gives a 320×420 dialog.
    setFixedSize(card + QSize(2 * padding, 2 * padding));
    // Without a parent there is no appearance to copy, so the default appearance stays.
    if (parent)
        KitAppearance::apply(this, KitPainter::appearance(parent));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(0);

    auto* header = new TagSheetSurface(0, this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 16, 16, 16);
    auto* titleLabel = new KitLabel(title, AppTheme::font(18, QFont::Bold), TagSheetColors::primaryText(), header);
    titleLabel->setObjectName(name + QStringLiteral(".title"));
    headerRow->addWidget(titleLabel);
    headerRow->addStretch(1);
    auto* close = new TagSymbolButton(QStringLiteral("xmark"), 16, TagSheetColors::primaryText(), QSize(20, 20), tr("Close"), header);
    close->setObjectName(name + QStringLiteral(".close"));
    headerRow->addWidget(close);
    column->addWidget(header);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(name + QStringLiteral(".scroll"));
    scroll->setAccessibleName(title);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // An unfilled viewport lets the translucent band of the content show over the dialog's
    // backdrop instead of a solid viewport colour.
    scroll->viewport()->setAutoFillBackground(false);
    // Built without a parent; setWidget below hands it to the scroll area.
    auto* content = new TagSheetSurface(0);
    m_grid = new QGridLayout(content);
    m_grid->setContentsMargins(16, 16, 16, 16);
    m_grid->setSpacing(8);
    // Equal stretch makes every column share the width evenly whatever its cells ask for.
    for (int c = 0; c < columns; ++c)
        m_grid->setColumnStretch(c, 1);
    // With few cells, this keeps the rows packed at the top instead of spread down the viewport.
    m_grid->setAlignment(Qt::AlignTop);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);

    // Closing by the button goes through reject(), the same result as Escape, so finished()
    // reports Rejected.
    connect(close, &QAbstractButton::clicked, this, &QDialog::reject);
}

void TagPickerSheet::paintEvent(QPaintEvent*)
{
    TagSheetSurface::paint(this, 12);
}

#include "moc_TagPickerSheet.cpp"
