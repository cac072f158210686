#pragma once

#include <QLineEdit>

// A single-line input without a frame or background of its own (the form draws them). Every
// keystroke is announced by textEdited()/textChanged(); committed() follows Return and every loss
// of focus (Tab, a click elsewhere) after an edit or a Return. setBoundText() replaces the text
// only when it differs, so an equal value leaves the caret where it is; a field without focus
// then shows the new text from its start.
class StylableTextField : public QLineEdit {
    Q_OBJECT
public:
    explicit StylableTextField(QWidget* parent = nullptr);

    void setBoundText(const QString& text);
    // Not editable still shows the text, which stays selectable.
    void setEditable(bool editable) { setReadOnly(!editable); }

signals:
    void committed();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool m_committedSinceEdit = false;
};
