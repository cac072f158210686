#pragma once

#include "ui/DynamicColor.h"

#include <QObject>
#include <QPalette>
#include <QVector>

class QWidget;

// Keeps palette roles of a plain Qt widget (a label's text, a line edit's text) at a theme
// colour that follows the appearance: whenever the widget's inherited palette changes, the bound
// roles are resolved again against the appearance that palette shows.
//
//     PaletteBinding::bind(label, QPalette::WindowText, LoftPalette::secondaryText());
class PaletteBinding : public QObject {
    Q_OBJECT
public:
    static void bind(QWidget* widget, QPalette::ColorRole role, const DynamicColor& color, qreal opacity = 1.0);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit PaletteBinding(QWidget* widget);
    void apply();

    struct Role {
        QPalette::ColorRole role;
        DynamicColor color;
        qreal opacity;
    };
    QWidget* m_widget;
    QVector<Role> m_roles;
    bool m_applying = false;
};
