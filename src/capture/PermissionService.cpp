/*
 * Answers the microphone and accessibility questions from one cached answer each, and guides the
 * user when one is missing. Every read stores its answer with the scheduler's time, so checks,
 * refreshes and requests share the two caches, but only the check methods answer from them.
 * Requests read again and, when the permission is still missing, hand an alert to the presenter. A
 * true answer from the presenter opens the alert's settings page.
 */
#include "capture/PermissionService.h"

#include "capture/CaptureLog.h"
#include "capture/PermissionAlert.h"
#include "platform/Scheduler.h"
#include "platform/AudioInputDevices.h"
#include "platform/FocusedTextReader.h"
#include "platform/SettingsLauncher.h"

#include <QPointer>

#include <qcoro/qcorofuture.h>

namespace {

constexpr qint64 accessibilityRecheckDelayMs = 1000;

} // namespace

PermissionService::PermissionService(AudioInputDevices& inputs, FocusedTextReader& accessibility, SettingsLauncher& settings,
                                     PermissionAlertPresenter& alerts, Scheduler& scheduler, QObject* parent)
    : QObject(parent)
    , m_inputs(inputs)
    , m_accessibility(accessibility)
    , m_settings(settings)
    , m_alerts(alerts)
    , m_scheduler(scheduler)
{
}

bool PermissionService::cached(std::optional<CachedAnswer>& cache, bool (PermissionService::*read)())
{
    const qint64 now = m_scheduler.nowMs();
    // A cached answer counts while it is younger than cacheValidityMs: one taken at 1000 answers
    // up to 30999, and from 31000 on a fresh read happens.
    if (cache && now - cache->takenAtMs < cacheValidityMs)
        return cache->granted;
    return (this->*read)();
}

bool PermissionService::readMicrophone()
{
    const bool granted = m_inputs.hasInput();
    m_microphone = CachedAnswer{granted, m_scheduler.nowMs()};
    return granted;
}

bool PermissionService::readAccessibility()
{
    // The answer is taken here without co_await, so the synchronous checks get it in place;
    // refreshAccessibilityPermission() awaits it instead.
    const bool granted = m_accessibility.isTrusted().result();
    m_accessibilityAnswer = CachedAnswer{granted, m_scheduler.nowMs()};
    return granted;
}

bool PermissionService::checkMicrophonePermission()
{
    return cached(m_microphone, &PermissionService::readMicrophone);
}

bool PermissionService::checkAccessibilityPermission()
{
    return cached(m_accessibilityAnswer, &PermissionService::readAccessibility);
}

void PermissionService::clearCache()
{
    m_microphone.reset();
    m_accessibilityAnswer.reset();
}

QCoro::Task<bool> PermissionService::refreshMicrophonePermission()
{
    co_return readMicrophone();
}

QCoro::Task<bool> PermissionService::refreshAccessibilityPermission()
{
    // The page that asked may close, with the services, before the accessibility bus answers.
    const QPointer<PermissionService> self(this);
    const bool granted = co_await m_accessibility.isTrusted();
    // The service may be gone after the await, and then the cache is left alone; the answer is
    // still returned to the caller.
    if (self)
        m_accessibilityAnswer = CachedAnswer{granted, m_scheduler.nowMs()};
    co_return granted;
}

QCoro::Task<bool> PermissionService::requestMicrophonePermission()
{
    // This is a fresh read and never the cache; false is answered even if the user then opens the
    // settings from the alert.
    if (readMicrophone())
        co_return true;
    qCInfo(lcCapture) << "No audio input device: showing the microphone guidance";
    co_await showMicrophoneAlert();
    co_return false;
}

QCoro::Task<bool> PermissionService::requestAccessibilityPermission()
{
    if (readAccessibility())
        co_return true;
    if (!m_settings.open(SettingsLauncher::Page::Accessibility))
        qCInfo(lcCapture) << "No settings program of the desktop found for the accessibility page";
    // A failure to open the settings is only logged, and the recheck and the alert follow either
    // way.
    co_await m_scheduler.pause(accessibilityRecheckDelayMs, this);
    if (readAccessibility())
        co_return true;
    co_await showAccessibilityAlert();
    co_return false;
}

QCoro::Task<> PermissionService::showMicrophoneAlert()
{
    const PermissionAlert alert = PermissionAlert::microphone();
    // The settings page opens only when the presenter answers true, and the result of open() is
    // not looked at.
    if (co_await m_alerts.present(alert))
        m_settings.open(alert.page);
}

QCoro::Task<> PermissionService::showAccessibilityAlert()
{
    const PermissionAlert alert = PermissionAlert::accessibility();
    if (co_await m_alerts.present(alert))
        m_settings.open(alert.page);
}

#include "moc_PermissionService.cpp"
