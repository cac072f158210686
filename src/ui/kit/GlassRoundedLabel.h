#pragma once

#include "ui/kit/KitLabel.h"

// A message text (14, primary colour, padded 12) on clear glass in a rounded rectangle of the
// given corner radius. It wraps.
class GlassRoundedLabel : public KitLabel {
    Q_OBJECT
public:
    GlassRoundedLabel(const QString& text, qreal radius, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_radius;
};
