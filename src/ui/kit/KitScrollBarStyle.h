#pragma once

#include <QProxyStyle>

// The application's scroll bars: no arrow buttons and no visible track, only a rounded handle in
// the text colour at low opacity that darkens under the pointer and while dragged, so a page's
// bar reads the same in the light and the dark appearance. Everything other than scroll bars is
// left to the desktop's style.
//
// Installed once for the whole application at start (and by tests that draw whole pages).
class KitScrollBarStyle : public QProxyStyle {
    Q_OBJECT
public:
    // Wraps `base`, or the application's default style when none is given.
    explicit KitScrollBarStyle(QStyle* base = nullptr);

    // Makes this the application's style, keeping the current one underneath; does nothing when
    // it already is.
    static void install();

    static constexpr int thickness = 10;
    static constexpr int minimumHandleLength = 24;

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr, const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                         const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
};
