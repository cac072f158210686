#include "ui/kit/StylableTextField.h"

#include "ui/AppTheme.h"
#include "ui/LoftPalette.h"
#include "ui/NamedColor.h"
#include "ui/kit/PaletteBinding.h"

StylableTextField::StylableTextField(QWidget* parent)
    : QLineEdit(parent)
{
    setFrame(false);
    setFont(AppTheme::font(AppTheme::bodyTextSize(), AppTheme::regularWeight));
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    PaletteBinding::bind(this, QPalette::Text, NamedColor::textPrimary());
    PaletteBinding::bind(this, QPalette::Base, DynamicColor::fixed(Qt::transparent));
    PaletteBinding::bind(this, QPalette::PlaceholderText, LoftPalette::secondaryText());
    connect(this, &QLineEdit::textEdited, this, [this] { m_committedSinceEdit = false; });
    connect(this, &QLineEdit::returnPressed, this, [this] {
        m_committedSinceEdit = true;
        emit committed();
    });
}

void StylableTextField::setBoundText(const QString& text)
{
    if (this->text() == text)
        return;
    setText(text);
    // setText leaves the caret at the end, which scrolls a long text out on the left: a value
    // shown from outside reads from its first letter, while one being typed keeps its caret.
    if (!hasFocus())
        setCursorPosition(0);
}

void StylableTextField::focusInEvent(QFocusEvent* event)
{
    m_committedSinceEdit = false;
    QLineEdit::focusInEvent(event);
    if (parentWidget())
        parentWidget()->update();
}

void StylableTextField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (parentWidget())
        parentWidget()->update();
    if (!m_committedSinceEdit) {
        m_committedSinceEdit = true;
        emit committed();
    }
}

#include "moc_StylableTextField.cpp"
