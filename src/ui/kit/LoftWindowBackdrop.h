#pragma once

#include <QWidget>

// The backdrop of a window, sheet or dialog: the window base colour, either opaque (reduced
// transparency), lightly tinted over the desktop material (see-through), or at a half opacity
// over the desktop's window colour. Put the content in it as in any container widget.
//
// X11 offers no blur behind a window; the desktop material is painted as the desktop's own
// window colour, so "see-through" changes the tint, not what shows behind.
class LoftWindowBackdrop : public QWidget {
    Q_OBJECT
public:
    explicit LoftWindowBackdrop(bool isTransparent, QWidget* parent = nullptr);

    bool isTransparent() const { return m_transparent; }
    void setTransparent(bool transparent);
    // The desktop's "reduce transparency" preference; Linux desktops have none, so it starts off.
    bool reduceTransparency() const { return m_reduceTransparency; }
    void setReduceTransparency(bool reduce);

    // The colour the backdrop paints, as the layers come out over each other.
    QColor baseLayerColor() const;
    QColor tintColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_transparent;
    bool m_reduceTransparency = false;
};
