// The hold-to-record rules: holding records until the release, a short tap latches the recording
// on until the next tap, and a quick second tap cancels. The three recording shortcuts reach the
// coordinator as signals of the shortcut service and become one press and one release of the
// rules; each is still announced as "HoldToRecordPressed" and "HoldToRecordReleased" for whoever
// else listens. The secondary-language shortcut switches the transcription language around them
// and the voice-edit shortcut marks its dictation as an edit.
#include "app/AppCoordinator.h"

#include "app/DictationRecorder.h"
#include "capture/KeyboardShortcutService.h"
#include "platform/NotificationCenter.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "names/NotificationNames.h"
#include "settings/SettingsManager.h"
#include "names/UserDefaultsKeys.h"

#include <algorithm>

void AppCoordinator::connectShortcuts()
{
    // The connections end with the coordinator; the service outlives it.
    KeyboardShortcutService* shortcuts = &m_services.shortcuts;
    connect(shortcuts, &KeyboardShortcutService::holdToRecordPressed, this, [this] { pressHoldToRecord(false); });
    connect(shortcuts, &KeyboardShortcutService::holdToRecordReleased, this, &AppCoordinator::releaseHoldToRecord);
    connect(shortcuts, &KeyboardShortcutService::secondaryLanguagePressed, this, &AppCoordinator::secondaryLanguagePressed);
    connect(shortcuts, &KeyboardShortcutService::secondaryLanguageReleased, this, &AppCoordinator::secondaryLanguageReleased);
    connect(shortcuts, &KeyboardShortcutService::talvoEditPressed, this, &AppCoordinator::talvoEditPressed);
    connect(shortcuts, &KeyboardShortcutService::talvoEditReleased, this, &AppCoordinator::talvoEditReleased);
}

void AppCoordinator::registerHotkeyHandlers()
{
    if (m_env.demoMode)
        return;
    KeyboardShortcutService& shortcuts = m_services.shortcuts;
    shortcuts.registerHoldToRecordShortcut();
    shortcuts.registerSecondaryLanguageShortcut();
    shortcuts.registerTalvoEditShortcut();
}

void AppCoordinator::pressHoldToRecord(bool talvoEdit)
{
    QVariantMap userInfo;
    if (talvoEdit)
        userInfo.insert(QLatin1String(NotificationUserInfoKeys::talvoEdit), true);
    m_services.notifications.post(QLatin1String(NotificationNames::holdToRecordPressed), {}, userInfo);
    // In a later turn of the event loop, so the key handler returns first.
    runLater([this, talvoEdit] { handleHoldToRecordPressed(talvoEdit); });
}

void AppCoordinator::releaseHoldToRecord()
{
    m_services.notifications.post(QLatin1String(NotificationNames::holdToRecordReleased));
    runLater([this] { handleHoldToRecordReleased(); });
}

void AppCoordinator::handleHoldToRecordPressed(bool talvoEdit)
{
    if (m_appState.isAtRest()) {
        m_holdReleasedBeforeStart = false;
        m_holdLatched = false;
        m_holdPressedSinceLatch = false;
        m_pendingTalvoEdit = talvoEdit;
        toggleRecording(false);
        m_holdStartPending = m_isStartingRecording;
        return;
    }
    if (m_appState.is(AppState::Case::recording) && m_holdLatched)
        m_holdPressedSinceLatch = true;
}

void AppCoordinator::handleHoldToRecordReleased()
{
    if (!m_appState.is(AppState::Case::recording)) {
        if (m_holdStartPending)
            m_holdReleasedBeforeStart = true;
        return;
    }
    const RecordedTime elapsed = recordedTime();
    if (!m_holdLatched) {
        if (elapsed < holdTapThreshold)
            m_holdLatched = true;
        else
            stopRecording(false);
        return;
    }
    if (!m_holdPressedSinceLatch)
        return;
    m_holdLatched = false;
    m_holdPressedSinceLatch = false;
    const RecordedTime cancelBelow = std::max(minimumRecordingTime(), RecordedTime(holdTapThreshold));
    if (cancelBelow > elapsed)
        toggleRecording(true);
    else
        stopRecording(false);
}

void AppCoordinator::settleHoldAfterStart(bool started)
{
    // A release that came before a held press's recording started latches it; a failed start
    // forgets the press.
    if (!started) {
        m_holdStartPending = false;
        m_holdReleasedBeforeStart = false;
        return;
    }
    if (!m_holdStartPending)
        return;
    m_holdStartPending = false;
    if (m_holdReleasedBeforeStart) {
        m_holdReleasedBeforeStart = false;
        m_holdLatched = true;
        m_holdPressedSinceLatch = false;
    }
}

void AppCoordinator::secondaryLanguagePressed()
{
    UserDefaults& defaults = m_services.defaults;
    const QString languageKey = QLatin1String(UserDefaultsKeys::localTranscriptionLanguage);
    const QString current = defaults.stringValue(languageKey).value_or(QStringLiteral("en"));
    defaults.setString(QLatin1String(UserDefaultsKeys::localTranscriptionPrimaryLanguageCache), current);
    const QString secondary =
        defaults.stringValue(QLatin1String(UserDefaultsKeys::localTranscriptionSecondaryLanguage)).value_or(QStringLiteral("es"));
    defaults.setString(languageKey, secondary);
    pressHoldToRecord(false);
}

void AppCoordinator::secondaryLanguageReleased()
{
    releaseHoldToRecord();
    runAfter(languageRestoreDelay, [this] {
        const std::optional<QString> primary =
            m_services.defaults.stringValue(QLatin1String(UserDefaultsKeys::localTranscriptionPrimaryLanguageCache));
        if (primary)
            m_services.defaults.setString(QLatin1String(UserDefaultsKeys::localTranscriptionLanguage), *primary);
    });
}

void AppCoordinator::talvoEditPressed()
{
    const bool toolEnabled = m_services.defaults.boolValue(QLatin1String(UserDefaultsKeys::toolAiEditEnabled));
    const bool verified = isProviderVerified();
    if (toolEnabled && verified) {
        m_talvoEditKeyDown = true;
        pressHoldToRecord(true);
        return;
    }
    runLater([this, toolEnabled, verified] { showTalvoEditNotConfiguredAlert(toolEnabled, verified); });
}

void AppCoordinator::talvoEditReleased()
{
    if (!m_talvoEditKeyDown)
        return;
    m_talvoEditKeyDown = false;
    releaseHoldToRecord();
}
