/*
 * Attaches at most one helper object per widget, found by object name, that stores colour roles
 * and rewrites them into the widget's palette. bind() adds or replaces a role and applies at once;
 * afterwards the event filter reapplies whenever the widget's palette or parent changes. The
 * helper is a child of the widget, so it is deleted with it.
 */
#include "ui/kit/PaletteBinding.h"

#include "ui/AppTheme.h"
#include "ui/Appearance.h"

#include <QEvent>
#include <QWidget>

PaletteBinding::PaletteBinding(QWidget* widget)
    : QObject(widget)
    , m_widget(widget)
{
    // bind() finds an existing binding through this name, so it must stay unique among the
    // widget's direct children.
    setObjectName(QStringLiteral("qv_paletteBinding"));
    widget->installEventFilter(this);
}

void PaletteBinding::bind(QWidget* widget, QPalette::ColorRole role, const DynamicColor& color, qreal opacity)
{
    // Direct children only, so a binding owned by a child widget is never mistaken for this
    // widget's.
    auto* binding = widget->findChild<PaletteBinding*>(QStringLiteral("qv_paletteBinding"), Qt::FindDirectChildrenOnly);
    if (!binding)
        binding = new PaletteBinding(widget);
    // Each role is stored once; binding it again replaces the colour and opacity.
    for (Role& existing : binding->m_roles) {
        if (existing.role == role) {
            existing = Role{role, color, opacity};
            binding->apply();
            return;
        }
    }
    binding->m_roles.append(Role{role, color, opacity});
    binding->apply();
}

bool PaletteBinding::eventFilter(QObject* watched, QEvent* event)
{
    // m_applying skips the PaletteChange that apply()'s own setPalette() sends, which would
    // otherwise re-enter apply().
    if (watched == m_widget && !m_applying && (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange))
        apply();
    return QObject::eventFilter(watched, event);
}

void PaletteBinding::apply()
{
    // The window colour is never set here, so it keeps following the parent and tells the
    // appearance.
    const Appearance appearance = appearanceOf(m_widget->palette());
    QPalette palette = m_widget->palette();
    bool changed = false;
    for (const Role& role : m_roles) {
        const QColor color = AppTheme::withOpacity(role.color.resolve(appearance), role.opacity);
        // Only the Active and Inactive groups are set; the Disabled group keeps its inherited
        // colours.
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            if (palette.color(group, role.role) != color) {
                palette.setColor(group, role.role, color);
                changed = true;
            }
        }
    }
    // Skipping an unchanged palette avoids sending a PaletteChange for no reason.
    if (!changed)
        return;
    m_applying = true;
    m_widget->setPalette(palette);
    m_applying = false;
}

#include "moc_PaletteBinding.cpp"
