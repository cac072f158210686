/*
 * Styles a KitLabel as a form field's label, in the regular-weight body font and primary colour,
 * with a 2-pixel bottom margin.
 */
#include "ui/kit/FormLabelText.h"

#include "ui/AppTheme.h"
#include "ui/NamedColor.h"

FormLabelText::FormLabelText(const QString& text, QWidget* parent)
    : KitLabel(text, AppTheme::font(AppTheme::bodyTextSize(), AppTheme::regularWeight), NamedColor::textPrimary(), parent)
{
    setContentsMargins(0, 0, 0, 2);
}

#include "moc_FormLabelText.cpp"
