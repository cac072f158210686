#pragma once

#include "onboarding/DefaultModelCheck.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

class DemoDataManager;
class Scheduler;
class UserDefaults;

// Whether this user has finished onboarding, kept in two Boolean user settings
// ("HasCompletedOnboarding", and "UserForcedOnboardingCompletion" set whenever the user completes
// it), re-checked at every start and every appearance of the main window's root against the
// components dictation cannot work without, and the completion step the welcome screen triggers.
//
// The one required component on Linux is the default speech model, installed completely. There is
// no microphone permission to grant or withdraw here: an input device counts as authorised, and a
// computer without one may still finish onboarding (dictation then says there is no microphone)
// rather than being sent back to the welcome screen at every start. Accessibility is asked for but
// never required. In demo mode nothing counts as missing.
//
// Lives on the main thread.
class OnboardingManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasCompletedOnboarding READ hasCompletedOnboarding WRITE setHasCompletedOnboarding NOTIFY hasCompletedOnboardingChanged)

public:
    // Makes a local speech model the current one; answers whether it selected one.
    using LocalModeSwitch = std::function<bool()>;

    static constexpr qint64 modelSwitchSettleMs = 500;

    OnboardingManager(UserDefaults& defaults, DefaultModelCheck modelCheck, LocalModeSwitch switchToLocalMode, DemoDataManager& demoData,
                      Scheduler& scheduler, QObject* parent = nullptr);

    // The application's instance, built once by the composition root (app/AppServices); only
    // src/app/ calls it.
    static OnboardingManager& shared();

    const QString onboardingKey;
    const QString userForcedCompletionKey;

    bool hasCompletedOnboarding() const { return m_hasCompletedOnboarding; }
    // Every change is written through to "HasCompletedOnboarding".
    void setHasCompletedOnboarding(bool value);

    // Sends the user back to the welcome screen when a required component has gone missing.
    void refreshOnboardingState();
    // Stores both flags, makes a local speech model current (then lets it settle for half a
    // second) and seeds the example content. Never fails.
    QCoro::Task<> completeOnboarding();

signals:
    void hasCompletedOnboardingChanged(bool value);

private:
    bool hasMissingRequiredComponents() const;

    UserDefaults& m_defaults;
    DefaultModelCheck m_modelCheck;
    LocalModeSwitch m_switchToLocalMode;
    DemoDataManager& m_demoData;
    Scheduler& m_scheduler;
    bool m_hasCompletedOnboarding = false;
};
