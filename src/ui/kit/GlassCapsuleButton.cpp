/*
 * Constructs a LoftPillButton with the fixed flags false and true and adds no behaviour of its
 * own.
 */
#include "ui/kit/GlassCapsuleButton.h"

GlassCapsuleButton::GlassCapsuleButton(const QString& title, const QString& symbol, QWidget* parent)
    : LoftPillButton(title, symbol, false, true, parent)
{
}

#include "moc_GlassCapsuleButton.cpp"
