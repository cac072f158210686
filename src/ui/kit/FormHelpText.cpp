/*
 * Styles a KitLabel as wrapping help text under a form field, in the caption font and secondary
 * colour, with a small top-left margin.
 */
#include "ui/kit/FormHelpText.h"

#include "ui/AppTheme.h"
#include "ui/NamedColor.h"

FormHelpText::FormHelpText(const QString& text, QWidget* parent)
    : KitLabel(text, AppTheme::captionFont(), NamedColor::textSecondary(), parent)
{
    setWordWrap(true);
    setContentsMargins(3, 2, 0, 0);
}

#include "moc_FormHelpText.cpp"
