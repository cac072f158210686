#pragma once

#include "library/views/TagPickerSheet.h"

#include "storage/Tag.h"

#include <QList>

class TagPlainButton;
class TagDraft;

// The grid of the nine tag colours (three columns): a circle of each colour, with a checkmark
// on the draft's colour (exact name). A click writes the colour's name into the draft and closes
// the picker.
class ColorPickerView : public TagPickerSheet {
    Q_OBJECT
public:
    ColorPickerView(TagDraft& draft, QWidget* parent = nullptr);

    const QList<TagColorChoice>& colors() const { return m_colors; }
    // The cell of a colour name, named "colorPicker.<name>".
    TagPlainButton* cell(const QString& colorName) const;
    // Whether the cell carries the checkmark.
    bool isChecked(const QString& colorName) const;

private:
    TagDraft& m_draft;
    QList<TagColorChoice> m_colors;
};
