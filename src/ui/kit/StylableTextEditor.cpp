/*
 * A plain-text editor set up to draw no frame or background, with a 10 px document margin, with
 * text and transparent base colours bound through PaletteBinding, and with focus changes
 * repainting the parent.
 */
#include "ui/kit/StylableTextEditor.h"

#include "ui/NamedColor.h"
#include "ui/kit/PaletteBinding.h"

StylableTextEditor::StylableTextEditor(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    setUndoRedoEnabled(true);
    setTabChangesFocus(true);
    document()->setDocumentMargin(10);
    // Both the viewport and the frame stay unfilled; with Base bound to transparent, the parent's
    // drawing shows through.
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    PaletteBinding::bind(this, QPalette::Text, NamedColor::textPrimary());
    PaletteBinding::bind(this, QPalette::Base, DynamicColor::fixed(Qt::transparent));
}

void StylableTextEditor::setBoundText(const QString& text)
{
    // setPlainText() clears the undo history and moves the caret, so an unchanged text is left
    // alone.
    if (toPlainText() != text)
        setPlainText(text);
}

void StylableTextEditor::setEditable(bool editable)
{
    setReadOnly(!editable);
    // Read-only mode keeps mouse and keyboard selection, so the text can still be copied.
    setTextInteractionFlags(editable ? Qt::TextEditorInteraction : (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard));
}

void StylableTextEditor::focusInEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusInEvent(event);
    // The parent repaints after focus enters or leaves, so whatever it draws for focus can update.
    if (parentWidget())
        parentWidget()->update();
}

void StylableTextEditor::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    if (parentWidget())
        parentWidget()->update();
}

#include "moc_StylableTextEditor.cpp"
