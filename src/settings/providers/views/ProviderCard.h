#pragma once

#include "ui/DynamicColor.h"

#include <QWidget>

#include <optional>

// A rounded panel of the provider pages: a fill and an optional border drawn inside its edge,
// both following the appearance. The border takes no clicks; the content goes in its layout.
class ProviderCard : public QWidget {
    Q_OBJECT
public:
    ProviderCard(const DynamicColor& fill, qreal fillOpacity, const std::optional<DynamicColor>& border, qreal borderOpacity, qreal radius,
                 QWidget* parent = nullptr);

    void setColors(const DynamicColor& fill, qreal fillOpacity, const std::optional<DynamicColor>& border, qreal borderOpacity);
    // The fill as drawn in the widget's appearance.
    QColor resolvedFill() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DynamicColor m_fill;
    qreal m_fillOpacity;
    std::optional<DynamicColor> m_border;
    qreal m_borderOpacity;
    qreal m_radius;
};
