/*
 * Keeps an in-memory copy of user settings backed by UserDefaults. The constructor first registers
 * fallback values and then loads each cached field from the store. Each setter updates its field,
 * emits that field's change signal and writes the value through to the store, in that order.
 */
#include "settings/SettingsManager.h"

#include "platform/UserDefaults.h"
#include "names/UserDefaultsKeys.h"

#include <QVariantMap>

SettingsManager::SettingsManager(UserDefaults& defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
{
    // Registered defaults are what the reads below return for keys the user has never set, so
    // registration must come before them.
    m_defaults.registerDefaults(QVariantMap{
        {QString::fromLatin1(UserDefaultsKeys::autoStartEnabled), true},
        {QString::fromLatin1(UserDefaultsKeys::minimumRecordingDuration), 0.5},
        {QString::fromLatin1(UserDefaultsKeys::autoReturnEnabled), true},
        {QString::fromLatin1(UserDefaultsKeys::apiKey), QString()},
        {QString::fromLatin1(UserDefaultsKeys::displayKeyboardShortcuts), true},
        {QString::fromLatin1(UserDefaultsKeys::copyToClipboardEnabled), true},
        {QString::fromLatin1(UserDefaultsKeys::verbatimModeEnabled), true},
        {QString::fromLatin1(UserDefaultsKeys::microphonePermissionChecked), false},
        {QString::fromLatin1(UserDefaultsKeys::accessibilityPermissionChecked), false},
        {QString::fromLatin1(UserDefaultsKeys::streamingModeEnabled), false},
        {QString::fromLatin1(UserDefaultsKeys::developmentModeEnabled), true},
    });

    m_autoStart = m_defaults.boolValue(QString::fromLatin1(UserDefaultsKeys::autoStartEnabled));
    m_autoReturn = m_defaults.boolValue(QString::fromLatin1(UserDefaultsKeys::autoReturnEnabled));
    // A missing string yields an empty key rather than no value.
    m_apiKey = m_defaults.stringValue(QString::fromLatin1(UserDefaultsKeys::apiKey)).value_or(QString());
    m_showKeyboardShortcuts = m_defaults.boolValue(QString::fromLatin1(UserDefaultsKeys::displayKeyboardShortcuts));
    // Falls back to true when no value is stored, matching the registered default.
    m_copyToClipboard = m_defaults.optionalBool(QString::fromLatin1(UserDefaultsKeys::copyToClipboardEnabled)).value_or(true);
    m_verbatimMode = m_defaults.boolValue(QString::fromLatin1(UserDefaultsKeys::verbatimModeEnabled));
    m_streamingMode = m_defaults.boolValue(QString::fromLatin1(UserDefaultsKeys::streamingModeEnabled));
    m_microphonePermissionChecked = m_defaults.boolValue(QString::fromLatin1(UserDefaultsKeys::microphonePermissionChecked));
    m_accessibilityPermissionChecked = m_defaults.boolValue(QString::fromLatin1(UserDefaultsKeys::accessibilityPermissionChecked));
    m_minimumRecordingDuration = m_defaults.doubleValue(QString::fromLatin1(UserDefaultsKeys::minimumRecordingDuration));
}

// Emits on every call, even when the value is unchanged. Slots connected directly run before
// UserDefaults receives the new value.
void SettingsManager::setAutoStart(bool value)
{
    m_autoStart = value;
    emit autoStartChanged(value);
    m_defaults.setBool(QString::fromLatin1(UserDefaultsKeys::autoStartEnabled), value);
}

void SettingsManager::setMicrophonePermissionChecked(bool value)
{
    m_microphonePermissionChecked = value;
    emit microphonePermissionCheckedChanged(value);
    m_defaults.setBool(QString::fromLatin1(UserDefaultsKeys::microphonePermissionChecked), value);
}

void SettingsManager::setAccessibilityPermissionChecked(bool value)
{
    m_accessibilityPermissionChecked = value;
    emit accessibilityPermissionCheckedChanged(value);
    m_defaults.setBool(QString::fromLatin1(UserDefaultsKeys::accessibilityPermissionChecked), value);
}

// The value is cached, announced and stored as given, with no range check here.
void SettingsManager::setMinimumRecordingDuration(double value)
{
    m_minimumRecordingDuration = value;
    emit minimumRecordingDurationChanged(value);
    m_defaults.setDouble(QString::fromLatin1(UserDefaultsKeys::minimumRecordingDuration), m_minimumRecordingDuration);
}

#include "moc_SettingsManager.cpp"
