#pragma once

#include "ui/kit/KitLabel.h"

// The help text under a form field: caption font, secondary text colour, 2 pixels of space above
// and 3 before; it wraps.
class FormHelpText : public KitLabel {
    Q_OBJECT
public:
    explicit FormHelpText(const QString& text, QWidget* parent = nullptr);
};
