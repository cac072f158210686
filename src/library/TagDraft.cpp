/*
 * Holds the tag editor's three texts and emits a change signal only when a setter receives a
 * different value.
 */
#include "library/TagDraft.h"

TagDraft::TagDraft(QObject* parent)
    : QObject(parent)
    , m_icon(QLatin1String(startIcon))
    , m_color(QLatin1String(startColor))
{
}

void TagDraft::setName(const QString& name)
{
    if (m_name == name)
        return;
    m_name = name;
    emit nameChanged();
}

void TagDraft::setIcon(const QString& icon)
{
    if (m_icon == icon)
        return;
    m_icon = icon;
    emit iconChanged();
}

void TagDraft::setColor(const QString& color)
{
    if (m_color == color)
        return;
    m_color = color;
    emit colorChanged();
}

void TagDraft::reset()
{
    // Goes through the setters, so only the texts that differ from the start values send a signal.
    setName(QString());
    setIcon(QLatin1String(startIcon));
    setColor(QLatin1String(startColor));
}

#include "moc_TagDraft.cpp"
