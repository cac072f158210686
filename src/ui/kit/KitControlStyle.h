#pragma once

#include "ui/kit/KitScrollBarStyle.h"

// The application's style: the kit's scroll bars, and the plain Qt controls that screens use
// where the kit has no widget of its own, drawn in the kit's look: push buttons as rounded
// outlined buttons (the default one filled with the accent), combo boxes as outlined fields with
// a chevron, check boxes as rounded boxes filled with the accent when ticked, sliders as a thin
// track filled with the accent up to a round knob, and menus on the window's colour with rounded
// highlights, their section headings where the entries' titles start. Sizes stay the desktop
// style's: only the drawing changes, so no layout moves. Menus are the one exception: where
// entries with symbols can be ticked, they are wider by a column for the tick in front of the
// symbols, which the desktop's style would cover with the tick's box.
//
// Installed once for the whole application at start (and by tests that draw whole pages).
class KitControlStyle : public KitScrollBarStyle {
    Q_OBJECT
public:
    explicit KitControlStyle(QStyle* base = nullptr);

    // Makes this the application's style, over a fresh copy of the desktop's; does nothing when
    // it already is.
    static void install();

    void polish(QWidget* widget) override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget = nullptr) const override;
};
