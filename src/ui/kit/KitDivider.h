#pragma once

#include "ui/DynamicColor.h"

#include <QWidget>

// A 1-pixel line, horizontal or vertical, in a theme colour at an opacity.
class KitDivider : public QWidget {
    Q_OBJECT
public:
    KitDivider(Qt::Orientation orientation, const DynamicColor& color, qreal opacity, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DynamicColor m_color;
    qreal m_opacity;
};
