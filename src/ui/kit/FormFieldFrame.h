#pragma once

#include "ui/DynamicColor.h"

#include <QWidget>

#include <optional>

// The box behind a form input: a rounded rectangle (radius 8) filled with the form background,
// stroked along its edge in the theme border colour, or in the colour and width given.
class FormFieldFrame : public QWidget {
    Q_OBJECT
public:
    explicit FormFieldFrame(QWidget* parent = nullptr);

    void setBorder(qreal width, const std::optional<DynamicColor>& color);
    qreal borderWidth() const { return m_borderWidth; }
    // The border colour in an appearance.
    QColor borderColor(Appearance appearance) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_borderWidth = 1;
    std::optional<DynamicColor> m_borderColor;
};
