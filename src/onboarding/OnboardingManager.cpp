/*
 * Keeps the onboarding-completed flag, both in memory and in two user settings. The constructor
 * derives the in-memory value from the stored flags and from the check for the default speech
 * model. refreshOnboardingState can later clear the flag when that model goes missing.
 * completeOnboarding writes both flags and flushes them, optionally switches to a local model and
 * waits for it, then asks DemoDataManager to seed example content.
 */
#include "onboarding/OnboardingManager.h"

#include "onboarding/DemoDataManager.h"
#include "onboarding/OnboardingLog.h"
#include "platform/AppEnvironment.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "names/UserDefaultsKeys.h"

OnboardingManager::OnboardingManager(UserDefaults& defaults, DefaultModelCheck modelCheck, LocalModeSwitch switchToLocalMode,
                                     DemoDataManager& demoData, Scheduler& scheduler, QObject* parent)
    : QObject(parent)
    , onboardingKey(QString::fromLatin1(UserDefaultsKeys::hasCompletedOnboarding))
    , userForcedCompletionKey(QString::fromLatin1(UserDefaultsKeys::userForcedOnboardingCompletion))
    , m_defaults(defaults)
    , m_modelCheck(std::move(modelCheck))
    , m_switchToLocalMode(std::move(switchToLocalMode))
    , m_demoData(demoData)
    , m_scheduler(scheduler)
{
    const bool stored = m_defaults.boolValue(onboardingKey);
    const bool forced = m_defaults.boolValue(userForcedCompletionKey);
    // If the model is missing, the in-memory flag is false and the forced flag is cleared. The
    // stored completion flag is left alone here. If the model is present, either stored flag is
    // enough: stored false with forced true gives true.
    if (hasMissingRequiredComponents()) {
        // The stored completion flag is cleared by the first refresh.
        m_hasCompletedOnboarding = false;
        m_defaults.setBool(userForcedCompletionKey, false);
    } else {
        m_hasCompletedOnboarding = forced || stored;
    }
    qCInfo(lcOnboarding) << "Onboarding complete:" << m_hasCompletedOnboarding;
}

void OnboardingManager::setHasCompletedOnboarding(bool value)
{
    const bool changed = value != m_hasCompletedOnboarding;
    m_hasCompletedOnboarding = value;
    // The value is written to storage on every call. The signal is emitted only when the in-memory
    // value actually changed.
    m_defaults.setBool(onboardingKey, value);
    if (changed)
        emit hasCompletedOnboardingChanged(value);
}

bool OnboardingManager::hasMissingRequiredComponents() const
{
    // Demo mode reports nothing missing, so it never resets onboarding.
    if (AppEnvironment::isDemoMode())
        return false;
    return !m_modelCheck.isInstalled();
}

void OnboardingManager::refreshOnboardingState()
{
    if (!hasMissingRequiredComponents())
        return;
    qCInfo(lcOnboarding) << "The default speech model is missing: onboarding starts again";
    setHasCompletedOnboarding(false);
    m_defaults.setBool(userForcedCompletionKey, false);
}

QCoro::Task<> OnboardingManager::completeOnboarding()
{
    setHasCompletedOnboarding(true);
    m_defaults.setBool(onboardingKey, true);
    m_defaults.setBool(userForcedCompletionKey, true);
    // Both flags are flushed to storage before the model switch and the pause begin.
    m_defaults.sync();
    qCInfo(lcOnboarding) << "Onboarding completed";

    // The 500 ms pause happens only when a switch function was supplied and reports that it
    // selected a model. Example content is seeded in every case.
    if (m_switchToLocalMode && m_switchToLocalMode())
        co_await m_scheduler.pause(modelSwitchSettleMs, this);
    m_demoData.createDemoDataIfNeeded();
}

#include "moc_OnboardingManager.cpp"
