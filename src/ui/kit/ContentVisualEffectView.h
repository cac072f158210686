#pragma once

#include <QWidget>

// A surface laid behind content, in place of the desktop's blurred materials: X11 offers no blur
// behind a window, so each material is painted as a translucent surface of the theme. Blending
// within the window or behind it draws the same.
class ContentVisualEffectView : public QWidget {
    Q_OBJECT
public:
    enum class Material { hudWindow, popover, sidebar, underWindowBackground, windowBackground };
    enum class BlendingMode { behindWindow, withinWindow };

    ContentVisualEffectView(Material material, BlendingMode blendingMode, QWidget* parent = nullptr);

    Material material() const { return m_material; }
    BlendingMode blendingMode() const { return m_blendingMode; }
    void setMaterial(Material material);
    void setBlendingMode(BlendingMode mode);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Material m_material;
    BlendingMode m_blendingMode;
};
