#pragma once

#include "ui/DynamicColor.h"

#include <QFont>
#include <QLabel>

// A label in a theme font and a theme colour that follows the appearance. Text is shown as
// given (plain text, never rich text).
//
//     new KitLabel(tr("Usage overview"), AppTheme::font(12), LoftPalette::secondaryText(), this);
class KitLabel : public QLabel {
    Q_OBJECT
public:
    KitLabel(const QString& text, const QFont& font, const DynamicColor& color, QWidget* parent = nullptr, qreal opacity = 1.0);

    void setColor(const DynamicColor& color, qreal opacity = 1.0);
};
