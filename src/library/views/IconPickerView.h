#pragma once

#include "library/views/TagPickerSheet.h"

#include <QStringList>

class TagPlainButton;
class TagDraft;

// The grid of the twenty tag symbols (six columns). The cell of the draft's symbol (exact text)
// is drawn on the accent; a click writes the cell's symbol into the draft and closes the picker.
class IconPickerView : public TagPickerSheet {
    Q_OBJECT
public:
    IconPickerView(TagDraft& draft, QWidget* parent = nullptr);

    const QStringList& icons() const { return m_icons; }
    // The cell of a symbol, named "iconPicker.<symbol>".
    TagPlainButton* cell(const QString& icon) const;
    // Whether the cell is drawn as the chosen one.
    bool isHighlighted(const QString& icon) const;

private:
    TagDraft& m_draft;
    QStringList m_icons;
};
