#pragma once

#include <QObject>

#include <qcoro/qcorotask.h>

#include <optional>

class AudioInputDevices;
class FocusedTextReader;
class PermissionAlertPresenter;
class Scheduler;
class SettingsLauncher;

// Answers the two permission questions, microphone and accessibility, with a 30-second cache, and
// guides the user when one is missing. On Linux nothing asks for microphone access: it counts as
// granted when an audio input device exists. Accessibility counts as granted when the
// accessibility bus answers and the desktop has accessibility switched on (the answer of the
// focused-text reader; a synchronous check waits for it).
//
// No operation fails towards its caller: a missing permission is the answer false. Main thread.
class PermissionService : public QObject {
    Q_OBJECT

public:
    // The application's instance (defined by the composition root).
    static PermissionService& shared();

    static constexpr qint64 cacheValidityMs = 30000;

    PermissionService(AudioInputDevices& inputs, FocusedTextReader& accessibility, SettingsLauncher& settings,
                      PermissionAlertPresenter& alerts, Scheduler& scheduler, QObject* parent = nullptr);

    // Cached for 30 seconds; never asks the user.
    bool checkMicrophonePermission();
    bool checkAccessibilityPermission();
    void clearCache();

    // Reads the microphone state again, caches and answers it; shows nothing.
    QCoro::Task<bool> refreshMicrophonePermission();
    // Asks the accessibility service again without holding up the main thread, caches and
    // answers it; shows nothing.
    QCoro::Task<bool> refreshAccessibilityPermission();
    // Reads the state again; when it is missing, shows the microphone alert and answers false
    // once it is closed.
    QCoro::Task<bool> requestMicrophonePermission();
    // True at once when trusted; otherwise opens the accessibility settings, looks again one
    // second later and shows the accessibility alert when still untrusted.
    QCoro::Task<bool> requestAccessibilityPermission();

    // The alerts; "Open System Settings" opens the desktop's settings page.
    QCoro::Task<> showMicrophoneAlert();
    QCoro::Task<> showAccessibilityAlert();

private:
    struct CachedAnswer {
        bool granted = false;
        qint64 takenAtMs = 0;
    };

    bool readMicrophone();
    bool readAccessibility();
    bool cached(std::optional<CachedAnswer>& cache, bool (PermissionService::*read)());

    AudioInputDevices& m_inputs;
    FocusedTextReader& m_accessibility;
    SettingsLauncher& m_settings;
    PermissionAlertPresenter& m_alerts;
    Scheduler& m_scheduler;
    std::optional<CachedAnswer> m_microphone;
    std::optional<CachedAnswer> m_accessibilityAnswer;
};
