#include "ui/DynamicColor.h"

#include <utility>

DynamicColor::DynamicColor(const QString& name, Provider provider)
    : m_name(name)
    , m_provider(std::move(provider))
{
}

DynamicColor DynamicColor::fixed(const QColor& color)
{
    return DynamicColor(QString(), [color](Appearance) { return color; });
}

QColor DynamicColor::resolve(Appearance appearance) const
{
    return m_provider ? m_provider(appearance) : QColor();
}

QColor DynamicColor::resolve() const
{
    return resolve(currentAppearance());
}
