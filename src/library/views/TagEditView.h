#pragma once

#include "ui/DynamicColor.h"

#include <QDialog>
#include <QPointer>

#include <functional>

class TagColorDot;
class KitLabel;
class TagPlainButton;
class QLineEdit;
class TagDraft;
class TagSymbolView;

// The sheet in which a tag is named and given a symbol and a colour, for a new tag (`isNew`:
// "Add Tag", "Add") or an existing one ("Edit Tag", "Save"). It edits the presenter's draft in
// place and owns nothing: the symbol and colour buttons open IconPickerView and ColorPickerView
// over it, which write into the same draft. Saving trims the name at both ends; an empty result
// cannot be saved. Otherwise `onSave(name, icon, color)` runs and the sheet closes (accept());
// Cancel, the close button and Escape only close it (reject()). Return in the name field does
// nothing. Window-modal; show it with open().
//
//     auto* editor = new TagEditView(draft, true, [&](const QString& name, const QString& icon,
//                                                     const QString& color) { ... }, window);
//     editor->setAttribute(Qt::WA_DeleteOnClose);
//     editor->open();
class TagEditView : public QDialog {
    Q_OBJECT
public:
    using SaveAction = std::function<void(const QString& name, const QString& icon, const QString& color)>;

    TagEditView(TagDraft& draft, bool isNew, SaveAction onSave, QWidget* parent = nullptr);

    // The colour a colour name is drawn in: the hex colour of "blue", "green", "yellow",
    // "orange", "purple", "red", "pink" or "gray" (exact letter case), else the accent.
    static DynamicColor colorForName(const QString& colorName);

    bool isNew() const { return m_isNew; }
    QLineEdit* nameField() const { return m_nameField; }
    TagPlainButton* iconButton() const { return m_iconButton; }
    TagPlainButton* colorButton() const { return m_colorButton; }
    TagPlainButton* saveButton() const { return m_save; }
    TagPlainButton* cancelButton() const { return m_cancel; }
    TagSymbolView* iconPreview() const { return m_iconPreview; }
    TagColorDot* colorPreview() const { return m_colorPreview; }
    // The picker shown over the editor, if any.
    QDialog* picker() const { return m_picker; }

    // The save button's steps.
    void save();
    void showIconPicker();
    void showColorPicker();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void sync();
    void showPicker(QDialog* picker);

    TagDraft& m_draft;
    bool m_isNew;
    SaveAction m_onSave;
    QLineEdit* m_nameField;
    TagPlainButton* m_iconButton;
    TagPlainButton* m_colorButton;
    TagSymbolView* m_iconPreview;
    TagColorDot* m_colorPreview;
    TagPlainButton* m_cancel;
    TagPlainButton* m_save;
    QPointer<QDialog> m_picker;
};
