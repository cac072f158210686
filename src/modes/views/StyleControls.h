#pragma once

#include "ui/DynamicColor.h"

#include <QAbstractButton>
#include <QWidget>

// A symbol drawn in a theme colour that follows the appearance.
class TintedSymbol : public QWidget {
    Q_OBJECT
public:
    TintedSymbol(const QString& symbol, int size, const DynamicColor& color, QWidget* parent = nullptr);
    void setSymbol(const QString& symbol);
    QString symbol() const { return m_symbol; }
    QSize sizeHint() const override { return QSize(m_size, m_size); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    int m_size;
    DynamicColor m_color;
};

// The bar buttons of the styles screens: an optional symbol and a label (13 semibold) side by
// side, centred on a rounded fill across the width offered; the whole rectangle takes clicks.
// Disabled, it is drawn at half opacity. An inert bar (setInert) looks the same but is no
// button: it takes no clicks and no focus.
class StyleBarButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        DynamicColor fill;
        qreal fillOpacity;
        qreal radius;
        DynamicColor textColor;
        int verticalPadding;
    };
    StyleBarButton(const QString& title, const QString& symbol, const Look& look, QWidget* parent = nullptr);

    void setLabel(const QString& title, const QString& symbol);
    QString symbol() const { return m_symbol; }
    void setInert(bool inert);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    Look m_look;
};
