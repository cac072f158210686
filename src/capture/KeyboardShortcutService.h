#pragma once

#include "platform/Clock.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

class HotKeyCenter;

// The application's global shortcuts: their names, the first-launch default of hold-to-record,
// and the press and release handlers. A registered recording shortcut's press and release call
// the callbacks given at registration and are sent as this service's signals, so the dictation
// coordinator hears them without a detour through the notification bus. Presses of the three
// recording shortcuts closer than 0.1 s to the last accepted one are dropped; releases always
// pass. Main thread only.
class KeyboardShortcutService : public QObject {
    Q_OBJECT
public:
    using Callback = std::function<void()>;

    static constexpr char holdToRecord[] = "holdToRecord";
    static constexpr char holdToRecordSecondaryLanguage[] = "holdToRecordSecondaryLanguage";
    static constexpr char triggerTalvoEdit[] = "triggerTalvoEdit";
    static constexpr char cancelRecording[] = "cancelRecording";

    static constexpr qint64 debounceIntervalMs = 100;

    // Stores Control+Period (the stored form's Command+Period) under holdToRecord when nothing
    // is stored there.
    KeyboardShortcutService(HotKeyCenter& hotKeys, Clock clock, QObject* parent = nullptr);

    // The application's instance (defined by the application, which builds it).
    static KeyboardShortcutService& shared();

    // The callbacks may be empty: the signals below are sent all the same.
    void registerHoldToRecordShortcut(Callback onPress = {}, Callback onRelease = {});
    void registerSecondaryLanguageShortcut(Callback onPress = {}, Callback onRelease = {});
    void registerTalvoEditShortcut(Callback onPress = {}, Callback onRelease = {});
    // Escape (stored without modifiers, and taken with any modifier keys held), calling `callback`
    // at every key-down. Escape is taken from the other applications only while
    // setCancelRecordingActive(true) is in force: it must keep working everywhere else.
    void registerCancelRecordingShortcut(Callback callback);
    void setCancelRecordingActive(bool active);
    void enableModeOptionsShortcut();
    // Takes cancel and hold-to-record out of the system and removes their handlers.
    void unregisterRecordingShortcuts();

    bool cancelRecordingRegistered() const { return m_cancelRecordingRegistered; }
    bool holdToRecordRegistered() const { return m_holdToRecordRegistered; }
    bool secondaryLanguageRegistered() const { return m_secondaryLanguageRegistered; }
    bool talvoEditRegistered() const { return m_talvoEditRegistered; }

signals:
    // A registered recording shortcut went down (a press the debounce let through) or came up,
    // each sent after the callback of its registration.
    void holdToRecordPressed();
    void holdToRecordReleased();
    void secondaryLanguagePressed();
    void secondaryLanguageReleased();
    void talvoEditPressed();
    void talvoEditReleased();

private:
    using Signal = void (KeyboardShortcutService::*)();

    struct RecordingShortcut {
        const char* name;
        const char* debounceKey;
        bool* registered;
        Callback* onPress;
        Callback* onRelease;
        Signal pressed;
        Signal released;
        const char* logMessage;
        const char* logFunction;
    };

    void registerRecordingShortcut(const RecordingShortcut& shortcut, Callback onPress, Callback onRelease);
    void handlePress(const QString& debounceKey, const Callback& callback, Signal pressed);

    HotKeyCenter& m_hotKeys;
    Clock m_clock;

    Callback m_cancelRecordingCallback;
    Callback m_holdToRecordPressCallback;
    Callback m_holdToRecordReleaseCallback;
    Callback m_secondaryLanguagePressCallback;
    Callback m_secondaryLanguageReleaseCallback;
    // Milliseconds since the epoch of the last accepted press, by debounce key.
    QHash<QString, qint64> m_lastTriggerTimes;
    bool m_cancelRecordingRegistered = false;
    bool m_holdToRecordRegistered = false;
    bool m_secondaryLanguageRegistered = false;
    bool m_talvoEditRegistered = false;
    Callback m_talvoEditPressCallback;
    Callback m_talvoEditReleaseCallback;
    bool m_cancelRecordingActive = false;
};
