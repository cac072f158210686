/*
 * Builds the colour picker's grid from Tag::availableColors(): one checkable cell per colour,
 * holding a dot and a checkmark. A cell is checked and its checkmark shown only when its name
 * equals the draft's colour exactly. A click writes that name into the shared TagDraft and accepts
 * the sheet. cell() and isChecked() find cells again by the object names set here.
 */
#include "library/views/ColorPickerView.h"

#include "library/TagDraft.h"
#include "library/views/TagSheetControls.h"

#include <QGridLayout>
#include <QHBoxLayout>

// The draft is held by reference, so the editor that opened this sheet sees the picked colour
// through its own connection to the draft's colorChanged.
ColorPickerView::ColorPickerView(TagDraft& draft, QWidget* parent)
    : TagPickerSheet(QStringLiteral("colorPicker"), tr("Select Color"), 3, QSize(280, 250), 16, parent)
    , m_draft(draft)
    , m_colors(Tag::availableColors())
{
    for (int i = 0; i < m_colors.size(); ++i) {
        const TagColorChoice choice = m_colors.at(i);
        const bool chosen = choice.name == m_draft.color();
        auto* cell = new TagPlainButton;
        cell->setObjectName(QStringLiteral("colorPicker.") + choice.name);
        cell->setAccessibleName(choice.label);
        cell->setToolTip(choice.label);
        cell->setRadius(8);
        cell->setOutline(true);
        cell->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        cell->setCheckable(true);
        cell->setChecked(chosen);
        cell->contentLayout()->setContentsMargins(12, 12, 12, 12);
        cell->addContent(new TagColorDot(DynamicColor::of(choice.color), 24, QSize(24, 24), cell), 0, Qt::AlignVCenter);
        cell->contentLayout()->addStretch(1);
        auto* check = new TagSymbolView(QStringLiteral("checkmark"), 12, TagSheetColors::primaryText(), QSize(12, 12), cell);
        check->setObjectName(QStringLiteral("colorPicker.check"));
        check->setVisible(chosen);
        cell->addContent(check, 0, Qt::AlignVCenter);
        // Cells fill the grid row by row: with three columns, the fifth colour (i = 4) goes to row
        // 1, column 1.
        grid()->addWidget(cell, i / columns(), i % columns());
        // The name is captured by value, so each cell keeps its own colour after the loop moves
        // on.
        connect(cell, &QAbstractButton::clicked, this, [this, name = choice.name] {
            m_draft.setColor(name);
            accept();
        });
    }
}

TagPlainButton* ColorPickerView::cell(const QString& colorName) const
{
    // Relies on the object name set in the constructor; an unknown name yields null.
    return findChild<TagPlainButton*>(QStringLiteral("colorPicker.") + colorName);
}

bool ColorPickerView::isChecked(const QString& colorName) const
{
    TagPlainButton* button = cell(colorName);
    // A name without a cell counts as unchecked rather than dereferencing null.
    return button && button->isChecked();
}

#include "moc_ColorPickerView.cpp"
