/*
 * Declares Tool, a QObject holding one tool's id, display texts, hotkey, API key, voice command
 * and two switches as properties for a settings list. The id is fixed at construction; every other
 * property has a setter that emits only on a real change. The six text properties and
 * includeSources share the changed() signal, so a view bound to any of them rereads them all,
 * while isEnabled reports through its own isEnabledChanged(bool).
 */
#pragma once

#include <QObject>
#include <QString>

// One voice tool as a settings list shows it. Every screen that lists tools builds its own
// records; only the switch they mirror (ToolSettingsStore) is shared.
class Tool : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY changed)
    Q_PROPERTY(QString icon READ icon WRITE setIcon NOTIFY changed)
    Q_PROPERTY(QString hotkey READ hotkey WRITE setHotkey NOTIFY changed)
    Q_PROPERTY(QString apiKey READ apiKey WRITE setApiKey NOTIFY changed)
    Q_PROPERTY(QString voiceCommand READ voiceCommand WRITE setVoiceCommand NOTIFY changed)
    Q_PROPERTY(bool isEnabled READ isEnabled WRITE setIsEnabled NOTIFY isEnabledChanged)
    Q_PROPERTY(bool includeSources READ includeSources WRITE setIncludeSources NOTIFY changed)

public:
    // The AI Edit tool's id as Latin-1 text; makeAIEdit turns it into a QString for the record's
    // id.
    static constexpr char aiEditId[] = "ai_edit";

    Tool(const QString& id, const QString& name, const QString& description, const QString& icon, const QString& hotkey,
         const QString& apiKey, const QString& voiceCommand, bool isEnabled, bool includeSources, QObject* parent = nullptr);

    // The AI Edit tool, switched off.
    static Tool* makeAIEdit(QObject* parent = nullptr);

    QString id() const { return m_id; }
    QString name() const { return m_name; }
    QString description() const { return m_description; }
    QString icon() const { return m_icon; }
    QString hotkey() const { return m_hotkey; }
    QString apiKey() const { return m_apiKey; }
    QString voiceCommand() const { return m_voiceCommand; }
    bool isEnabled() const { return m_isEnabled; }
    bool includeSources() const { return m_includeSources; }

    void setName(const QString& value);
    void setDescription(const QString& value);
    void setIcon(const QString& value);
    void setHotkey(const QString& value);
    void setApiKey(const QString& value);
    void setVoiceCommand(const QString& value);
    void setIsEnabled(bool value);
    void setIncludeSources(bool value);

signals:
    // NOTIFY signal for seven properties at once; it carries no value, so listeners read back what
    // they need.
    void changed();
    void isEnabledChanged(bool enabled);

private:
    void setText(QString& field, const QString& value);

    // Const, so it has no setter, which matches the CONSTANT id property.
    const QString m_id;
    QString m_name;
    QString m_description;
    QString m_icon;
    QString m_hotkey;
    QString m_apiKey;
    QString m_voiceCommand;
    bool m_isEnabled;
    bool m_includeSources;
};
