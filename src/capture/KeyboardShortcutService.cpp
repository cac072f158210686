/*
 * Connects the application's named global shortcuts in the hot-key center to callbacks and
 * signals. The three recording shortcuts share one registration path: it stores the given
 * callbacks in this service's members, enables the shortcut, and installs key-down and key-up
 * handlers that reach back through a weak pointer. Each press must pass a debounce kept per
 * debounce key before its callback and signal run; releases skip it. Escape has its own path, and
 * is taken from other applications only while cancelling is active. Unregistering covers only
 * cancel and hold-to-record.
 */
#include "capture/KeyboardShortcutService.h"

#include "capture/DeliveryLog.h"
#include "platform/GlobalShortcut.h"
#include "platform/AppLog.h"
#include "platform/HotKeyCenter.h"

#include <QPointer>

namespace {
// Writes a registration line to the delivery category through AppLog, tagged with the function
// name the caller passes.
void log(const char* message, const char* function)
{
    AppLog::write(lcDelivery(), function, QString::fromUtf8(message));
}
} // namespace

KeyboardShortcutService::KeyboardShortcutService(HotKeyCenter& hotKeys, Clock clock, QObject* parent)
    : QObject(parent)
    , m_hotKeys(hotKeys)
    , m_clock(std::move(clock))
{
    // The default is stored only when nothing is stored under that name, so a shortcut the user
    // chose survives each construction.
    if (!m_hotKeys.shortcut(QLatin1String(holdToRecord))) {
        m_hotKeys.setShortcut(QLatin1String(holdToRecord),
                              GlobalShortcut{GlobalShortcut::periodKeyCode, GlobalShortcut::commandModifier});
    }
    // A non-empty reason means the hot-key center cannot take global shortcuts here; it is logged
    // as a warning and construction goes on.
    const QString unavailable = m_hotKeys.unavailableReason();
    if (!unavailable.isEmpty())
        qCWarning(lcDelivery).noquote() << unavailable;
}

void KeyboardShortcutService::registerHoldToRecordShortcut(Callback onPress, Callback onRelease)
{
    // Each recording shortcut has its own debounce key, so a press of one never holds back a press
    // of another.
    registerRecordingShortcut({holdToRecord, "holdToRecord", &m_holdToRecordRegistered,
                               &m_holdToRecordPressCallback, &m_holdToRecordReleaseCallback,
                               &KeyboardShortcutService::holdToRecordPressed, &KeyboardShortcutService::holdToRecordReleased,
                               "🎤 DEBUG: Hold-to-record shortcut registered successfully",
                               "registerHoldToRecordShortcut(onPress:onRelease:)"},
                              std::move(onPress), std::move(onRelease));
}

void KeyboardShortcutService::registerSecondaryLanguageShortcut(Callback onPress, Callback onRelease)
{
    registerRecordingShortcut({holdToRecordSecondaryLanguage, "secondaryLanguage", &m_secondaryLanguageRegistered,
                               &m_secondaryLanguagePressCallback, &m_secondaryLanguageReleaseCallback,
                               &KeyboardShortcutService::secondaryLanguagePressed,
                               &KeyboardShortcutService::secondaryLanguageReleased,
                               "🎤 DEBUG: Secondary language shortcut registered successfully",
                               "registerSecondaryLanguageShortcut(onPress:onRelease:)"},
                              std::move(onPress), std::move(onRelease));
}

void KeyboardShortcutService::registerTalvoEditShortcut(Callback onPress, Callback onRelease)
{
    registerRecordingShortcut({triggerTalvoEdit, "talvoEdit", &m_talvoEditRegistered,
                               &m_talvoEditPressCallback, &m_talvoEditReleaseCallback,
                               &KeyboardShortcutService::talvoEditPressed, &KeyboardShortcutService::talvoEditReleased,
                               "🎤 DEBUG: Talvo Edit shortcut registered successfully",
                               "registerTalvoEditShortcut(onPress:onRelease:)"},
                              std::move(onPress), std::move(onRelease));
}

void KeyboardShortcutService::registerRecordingShortcut(const RecordingShortcut& shortcut, Callback onPress,
                                                        Callback onRelease)
{
    // A repeated registration is ignored whole, new callbacks included, until the registered flag
    // is cleared.
    if (*shortcut.registered)
        return;
    *shortcut.onPress = std::move(onPress);
    *shortcut.onRelease = std::move(onRelease);
    const QString name = QLatin1String(shortcut.name);
    m_hotKeys.enable({name});

    // The handlers hold the service weakly and read the callbacks when they run.
    QPointer<KeyboardShortcutService> self(this);
    const QString debounceKey = QLatin1String(shortcut.debounceKey);
    // These point at this service's members, so the handlers dereference them only after checking
    // that the service still exists.
    Callback* pressCallback = shortcut.onPress;
    Callback* releaseCallback = shortcut.onRelease;
    const Signal pressed = shortcut.pressed;
    const Signal released = shortcut.released;
    m_hotKeys.addKeyDownHandler(name, [self, debounceKey, pressCallback, pressed] {
        if (self)
            self->handlePress(debounceKey, *pressCallback, pressed);
    });
    m_hotKeys.addKeyUpHandler(name, [self, releaseCallback, released] {
        if (!self)
            return;
        // On release the callback runs first and the signal follows, matching the order on press.
        if (*releaseCallback)
            (*releaseCallback)();
        // The callback may have destroyed the service.
        if (self)
            emit(self->*released)();
    });
    *shortcut.registered = true;
    log(shortcut.logMessage, shortcut.logFunction);
}

void KeyboardShortcutService::handlePress(const QString& debounceKey, const Callback& callback, Signal pressed)
{
    // Example: with the last accepted press at 1000 ms, a press at 1080 is dropped and the stored
    // time stays 1000, so a press at 1100 passes, since 100 is not below 100. A debounce key with
    // no accepted press yet compares against 0.
    const qint64 time = m_clock().toMSecsSinceEpoch();
    const qint64 last = m_lastTriggerTimes.value(debounceKey, 0);
    if (time - last < debounceIntervalMs)
        return;
    // The time is stored before the callback runs, so a press arriving during the callback is
    // already measured against this one.
    m_lastTriggerTimes.insert(debounceKey, time);
    const QPointer<KeyboardShortcutService> self(this);
    if (callback)
        callback();
    // The callback may have destroyed the service.
    if (self)
        emit(this->*pressed)();
}

void KeyboardShortcutService::registerCancelRecordingShortcut(Callback callback)
{
    if (m_cancelRecordingRegistered)
        return;
    m_cancelRecordingCallback = std::move(callback);
    const QString name = QLatin1String(cancelRecording);
    // Escape cancels with any modifiers held: the user may still hold the recording shortcut's.
    m_hotKeys.setMatchesAnyModifiers(name, true);
    // With cancelling inactive, the shortcut is configured but stays disabled until
    // setCancelRecordingActive(true).
    if (m_cancelRecordingActive)
        m_hotKeys.enable({name});
    QPointer<KeyboardShortcutService> self(this);
    m_hotKeys.addKeyDownHandler(name, [self] {
        if (self && self->m_cancelRecordingCallback)
            self->m_cancelRecordingCallback();
    });
    // Zero modifiers: plain Escape is the stored form, and the any-modifiers flag above widens the
    // match.
    m_hotKeys.setShortcut(name, GlobalShortcut{GlobalShortcut::escapeKeyCode, 0});
    if (m_cancelRecordingActive)
        m_hotKeys.enable({name});
    m_cancelRecordingRegistered = true;
    log("🎤 DEBUG [ESC]: Cancel recording shortcut (ESC) registered", "registerCancelRecordingShortcut(callback:)");
}

void KeyboardShortcutService::setCancelRecordingActive(bool active)
{
    // The flag is stored even before registration, so a later registerCancelRecordingShortcut
    // enables Escape at once.
    m_cancelRecordingActive = active;
    if (!m_cancelRecordingRegistered)
        return;
    const QString name = QLatin1String(cancelRecording);
    if (active)
        m_hotKeys.enable({name});
    else
        m_hotKeys.disable({name});
}

void KeyboardShortcutService::enableModeOptionsShortcut()
{
    // Only logs; no shortcut is enabled or changed here.
    log("🎤 DEBUG: Mode options shortcut enabled", "enableModeOptionsShortcut()");
}

void KeyboardShortcutService::unregisterRecordingShortcuts()
{
    const QString cancel = QLatin1String(cancelRecording);
    const QString hold = QLatin1String(holdToRecord);
    m_hotKeys.disable({cancel});
    m_hotKeys.disable({hold});
    // Removing the handlers keeps a later registration from adding a second set next to the old
    // one; the stored callbacks stay in their members until replaced.
    m_hotKeys.removeAllHandlers(cancel);
    m_hotKeys.removeAllHandlers(hold);
    // Both flags are cleared so these two shortcuts can be registered again; the
    // secondary-language and edit flags are left as they are.
    m_cancelRecordingRegistered = false;
    m_holdToRecordRegistered = false;
}

#include "moc_KeyboardShortcutService.cpp"
