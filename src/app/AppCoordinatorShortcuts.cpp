// The hold-to-record rules: holding records until the release, a short tap latches the recording
// on until the next tap, and a quick second tap cancels. The three recording shortcuts turn into
// "HoldToRecordPressed" and "HoldToRecordReleased"; the secondary-language shortcut switches the
// transcription language around them and the voice-edit shortcut marks its dictation as an edit.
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

void AppCoordinator::registerHotkeyHandlers()
{
    if (m_env.demoMode)
        return;
    const QPointer<AppCoordinator> self(this);
    NotificationCenter* center = &m_services.notifications;
    KeyboardShortcutService& shortcuts = m_services.shortcuts;
    shortcuts.registerHoldToRecordShortcut(
        [center] { center->post(QLatin1String(NotificationNames::holdToRecordPressed)); },
        [center] { center->post(QLatin1String(NotificationNames::holdToRecordReleased)); });
    shortcuts.registerSecondaryLanguageShortcut(
        [self] {
            if (self)
                self->secondaryLanguagePressed();
        },
        [self] {
            if (self)
                self->secondaryLanguageReleased();
        });
    shortcuts.registerTalvoEditShortcut(
        [self] {
            if (self)
                self->talvoEditPressed();
        },
        [self] {
            if (self)
                self->talvoEditReleased();
        });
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
    const double elapsed = m_services.recorder.elapsedSeconds();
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
    const double cancelBelow = std::max(m_services.settings.minimumRecordingDuration(), holdTapThreshold);
    if (cancelBelow > elapsed)
        toggleRecording(true);
    else
        stopRecording(false);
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
    m_services.notifications.post(QLatin1String(NotificationNames::holdToRecordPressed));
}

void AppCoordinator::secondaryLanguageReleased()
{
    m_services.notifications.post(QLatin1String(NotificationNames::holdToRecordReleased));
    m_services.scheduler.callAfter(languageRestoreDelayMs, this, [this] {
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
        m_services.notifications.post(QLatin1String(NotificationNames::holdToRecordPressed), {},
                                      {{QLatin1String(NotificationUserInfoKeys::talvoEdit), true}});
        return;
    }
    runLater([this, toolEnabled, verified] { showTalvoEditNotConfiguredAlert(toolEnabled, verified); });
}

void AppCoordinator::talvoEditReleased()
{
    if (!m_talvoEditKeyDown)
        return;
    m_talvoEditKeyDown = false;
    m_services.notifications.post(QLatin1String(NotificationNames::holdToRecordReleased));
}
