#pragma once

#include "ui/kit/LoftPillButton.h"

// A label button (symbol and text, 13 semibold, centred across its width, padded 11 above and
// below) on an interactive glass capsule that brightens under the pointer and while pressed.
// It stretches across its row: a plain, full-width pill button.
class GlassCapsuleButton : public LoftPillButton {
    Q_OBJECT
public:
    GlassCapsuleButton(const QString& title, const QString& symbol, QWidget* parent = nullptr);
};
