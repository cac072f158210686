#pragma once

#include "ui/kit/KitLabel.h"

// The label over a form field: body font, regular weight, primary text colour, 2 pixels of
// space below.
class FormLabelText : public KitLabel {
    Q_OBJECT
public:
    explicit FormLabelText(const QString& text, QWidget* parent = nullptr);
};
