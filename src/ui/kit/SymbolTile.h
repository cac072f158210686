#pragma once

#include "ui/DynamicColor.h"

#include <QWidget>

// A symbol centred on a small rounded tile (the icon tiles of sidebar cards, dialog headers and
// dashboard figures). Fill and symbol colour follow the appearance.
class SymbolTile : public QWidget {
    Q_OBJECT
public:
    SymbolTile(const QString& symbol, int size, qreal radius, int symbolSize, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol);
    QString symbol() const { return m_symbol; }
    void setColors(const DynamicColor& fill, const DynamicColor& symbolColor, qreal fillOpacity = 1.0);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    qreal m_radius;
    int m_symbolSize;
    DynamicColor m_fill;
    DynamicColor m_symbolColor;
    qreal m_fillOpacity = 1.0;
};
