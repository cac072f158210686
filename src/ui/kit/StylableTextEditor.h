#pragma once

#include <QPlainTextEdit>

// A multi-line plain-text input without a background of its own (the form draws it), with an
// inner margin of 10 and undo. setBoundText() replaces the text only when it differs. Not
// editable still lets the text be selected and copied.
class StylableTextEditor : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit StylableTextEditor(QWidget* parent = nullptr);

    void setBoundText(const QString& text);
    void setEditable(bool editable);
    QString text() const { return toPlainText(); }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};
