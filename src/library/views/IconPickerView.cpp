/*
 * Builds the symbol picker from Tag::availableIcons(): one checkable 40-by-40 cell per symbol. A
 * cell is drawn on the accent and checked when its symbol equals the draft's exactly. A click
 * writes the symbol into the shared TagDraft and accepts the sheet.
 */
#include "library/views/IconPickerView.h"

#include "library/TagDraft.h"
#include "library/views/TagSheetControls.h"
#include "storage/Tag.h"

#include <QGridLayout>

IconPickerView::IconPickerView(TagDraft& draft, QWidget* parent)
    : TagPickerSheet(QStringLiteral("iconPicker"), tr("Select Icon"), 6, QSize(400, 400), 0, parent)
    , m_draft(draft)
    , m_icons(Tag::availableIcons())
{
    for (int i = 0; i < m_icons.size(); ++i) {
        const QString icon = m_icons.at(i);
        const bool chosen = icon == m_draft.icon();
        // Colours are fixed here at construction and no cell is restyled later, since a click
        // closes the picker.
        auto* cell = new TagSymbolButton(icon, 20, chosen ? TagSheetColors::onAccent() : TagSheetColors::primaryText(), QSize(40, 40), icon);
        cell->setObjectName(QStringLiteral("iconPicker.") + icon);
        cell->setFill(chosen ? TagSheetColors::accent() : TagSheetColors::field());
        cell->setRadius(8);
        cell->setCheckable(true);
        cell->setChecked(chosen);
        grid()->addWidget(cell, i / columns(), i % columns(), Qt::AlignCenter);
        connect(cell, &QAbstractButton::clicked, this, [this, icon] {
            m_draft.setIcon(icon);
            accept();
        });
    }
}

TagPlainButton* IconPickerView::cell(const QString& icon) const
{
    // Finds the cell by the object name set in the constructor; null for an unknown symbol.
    return findChild<TagPlainButton*>(QStringLiteral("iconPicker.") + icon);
}

bool IconPickerView::isHighlighted(const QString& icon) const
{
    TagPlainButton* button = cell(icon);
    return button && button->isChecked();
}

#include "moc_IconPickerView.cpp"
