/*
 * Implements Tool: the constructor copies every field as given, makeAIEdit builds the one preset
 * record, and the setters store a value and announce it only when it differs from the current one,
 * so writing an equal value back emits nothing.
 */
#include "settings/Tool.h"

Tool::Tool(const QString& id, const QString& name, const QString& description, const QString& icon, const QString& hotkey,
           const QString& apiKey, const QString& voiceCommand, bool isEnabled, bool includeSources, QObject* parent)
    : QObject(parent)
    , m_id(id)
    , m_name(name)
    , m_description(description)
    , m_icon(icon)
    , m_hotkey(hotkey)
    , m_apiKey(apiKey)
    , m_voiceCommand(voiceCommand)
    , m_isEnabled(isEnabled)
    , m_includeSources(includeSources)
{
}

// Builds the preset with aiEditId as its id, an empty hotkey and an empty API key, and isEnabled
// and includeSources both false; the caller or the given parent owns the returned object.
Tool* Tool::makeAIEdit(QObject* parent)
{
    return new Tool(QLatin1String(aiEditId), QStringLiteral("AI Edit"), QStringLiteral("AI powered editing for code and content."),
                    QStringLiteral("wand.and.sparkles.inverse"), QString(), QString(), QStringLiteral("talvo edit"), false, false,
                    parent);
}

// Shared by the six text setters: an unchanged value returns before any signal, otherwise the
// field is replaced and the single changed() signal fires, whichever property it was.
void Tool::setText(QString& field, const QString& value)
{
    if (field == value)
        return;
    field = value;
    emit changed();
}

void Tool::setName(const QString& value) { setText(m_name, value); }
void Tool::setDescription(const QString& value) { setText(m_description, value); }
void Tool::setIcon(const QString& value) { setText(m_icon, value); }
void Tool::setHotkey(const QString& value) { setText(m_hotkey, value); }
void Tool::setApiKey(const QString& value) { setText(m_apiKey, value); }
void Tool::setVoiceCommand(const QString& value) { setText(m_voiceCommand, value); }

// The only setter with a signal of its own, which carries the new value.
void Tool::setIsEnabled(bool value)
{
    if (m_isEnabled == value)
        return;
    m_isEnabled = value;
    emit isEnabledChanged(value);
}

void Tool::setIncludeSources(bool value)
{
    if (m_includeSources == value)
        return;
    m_includeSources = value;
    emit changed();
}

#include "moc_Tool.cpp"
