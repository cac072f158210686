/*
 * Paints its whole rectangle in one theme colour chosen by the material. Mouse events pass through
 * it, so content laid over it stays clickable. The blending mode is stored and reported, but
 * painting never reads it. Changing either property triggers a repaint.
 */
#include "ui/kit/ContentVisualEffectView.h"

#include "ui/AppTheme.h"
#include "ui/LoftPalette.h"
#include "ui/kit/KitPainter.h"

#include <QPainter>

ContentVisualEffectView::ContentVisualEffectView(Material material, BlendingMode blendingMode, QWidget* parent)
    : QWidget(parent)
    , m_material(material)
    , m_blendingMode(blendingMode)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ContentVisualEffectView::setMaterial(Material material)
{
    m_material = material;
    update();
}

void ContentVisualEffectView::setBlendingMode(BlendingMode mode)
{
    m_blendingMode = mode;
    update();
}

void ContentVisualEffectView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const Appearance appearance = KitPainter::appearance(this);
    QColor surface;
    switch (m_material) {
    case Material::hudWindow:
        // hudWindow uses a near-black or near-white surface at 92 % opacity, depending on the
        // appearance.
        surface = AppTheme::withOpacity(appearance == Appearance::dark ? QColor(30, 30, 32) : QColor(246, 246, 246), 0.92);
        break;
    case Material::popover:
        // popover uses the theme's translucent surface pair.
        surface = AppTheme::pick(appearance, AppTheme::translucentSurfaceDark(), AppTheme::translucentSurfaceLight());
        break;
    case Material::sidebar:
        // sidebar uses the palette's sidebar base, resolved for the appearance, at 85 % opacity.
        surface = AppTheme::withOpacity(LoftPalette::sidebarBase().resolve(appearance), 0.85);
        break;
    case Material::underWindowBackground:
    // Both background materials share the theme's window background.
    case Material::windowBackground:
        surface = AppTheme::windowBackground(appearance);
        break;
    }
    painter.fillRect(rect(), surface);
}

#include "moc_ContentVisualEffectView.cpp"
