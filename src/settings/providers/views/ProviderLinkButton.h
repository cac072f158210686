#pragma once

#include "ui/DynamicColor.h"

#include <QPushButton>

// A flat text button with a small symbol, both in a colour that follows the appearance (the back
// button and the key-page link of the detail page).
class ProviderLinkButton : public QPushButton {
    Q_OBJECT
public:
    ProviderLinkButton(const QString& text, const QString& symbol, const DynamicColor& color, const QFont& font, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void tint();

    QString m_symbol;
    DynamicColor m_color;
};
