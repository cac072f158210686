/*
 * Paints either nothing or an opaque fill of the window base colour for the current appearance,
 * depending on the reduce-transparency flag. Setting the flag repaints only when its value
 * actually changes.
 */
#include "settings/views/QuillvoiceSettingsBackdrop.h"

#include "ui/LoftPalette.h"
#include "ui/kit/KitPainter.h"

#include <QPainter>

QuillvoiceSettingsBackdrop::QuillvoiceSettingsBackdrop(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("settingsView.backdrop"));
}

void QuillvoiceSettingsBackdrop::setReduceTransparency(bool reduce)
{
    if (m_reduceTransparency == reduce)
        return;
    m_reduceTransparency = reduce;
    update();
}

QColor QuillvoiceSettingsBackdrop::fillColor() const
{
    if (!m_reduceTransparency)
        return Qt::transparent;
    return LoftPalette::windowBase().resolve(KitPainter::appearance(this));
}

void QuillvoiceSettingsBackdrop::paintEvent(QPaintEvent*)
{
    // With the flag off nothing is painted, so whatever lies behind shows through.
    if (!m_reduceTransparency)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), fillColor());
}

#include "moc_QuillvoiceSettingsBackdrop.cpp"
