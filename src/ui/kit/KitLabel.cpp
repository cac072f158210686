#include "ui/kit/KitLabel.h"

#include "ui/kit/PaletteBinding.h"

KitLabel::KitLabel(const QString& text, const QFont& font, const DynamicColor& color, QWidget* parent, qreal opacity)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(font);
    setColor(color, opacity);
}

void KitLabel::setColor(const DynamicColor& color, qreal opacity)
{
    PaletteBinding::bind(this, QPalette::WindowText, color, opacity);
}
