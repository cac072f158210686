#pragma once

#include "ui/DynamicColor.h"

#include <QLabel>

// A symbol drawn in a colour that follows the appearance, at a fixed size.
class ProviderSymbol : public QLabel {
    Q_OBJECT
public:
    ProviderSymbol(const QString& symbol, int size, const DynamicColor& color, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol, const DynamicColor& color);
    QString symbol() const { return m_symbol; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void render();

    QString m_symbol;
    int m_size;
    DynamicColor m_color;
};
