#include "app/AppScreens.h"

#include "app/AppDelegate.h"
#include "app/AppServices.h"
#include "app/MainWindowPages.h"
#include "app/OnboardingScreens.h"
#include "onboarding/views/LoadingView.h"
#include "onboarding/views/WelcomeView.h"
#include "appcore/QuillvoiceTelemetryService.h"
#include "help/account/AuthService.h"
#include "onboarding/DemoDataManager.h"
#include "onboarding/OnboardingManager.h"
#include "storage/DatabaseManager.h"

MainSceneParts makeMainSceneParts(AppServices& services)
{
    MainSceneParts parts;
    OnboardingManager& onboarding = services.onboarding();
    parts.hasCompletedOnboarding = [&onboarding] { return onboarding.hasCompletedOnboarding(); };
    // The flag changes when the completion has stored it; the scene follows the flag's signal.
    parts.completeOnboarding = [&onboarding] { (void)onboarding.completeOnboarding(); };
    parts.refreshOnboardingState = [&onboarding] { onboarding.refreshOnboardingState(); };
    parts.welcome = [&services](std::function<void()> onComplete) -> QWidget* {
        return OnboardingScreens::makeWelcomeView(services, std::move(onComplete));
    };
    parts.loading = [&services](std::function<void()> onComplete) -> QWidget* {
        return OnboardingScreens::makeLoadingView(services, std::move(onComplete));
    };
    parts.shell = [&services](AppDelegate& delegate) {
        return makeMainWindowContent(services, [&delegate] { delegate.applyDockVisibility(); });
    };
    parts.createDemoDataIfNeeded = [&services] { services.demoData().createDemoDataIfNeeded(); };
    parts.reportInstallation = [&services] { (void)services.telemetry().reportInstallationIfNeeded(); };
    parts.startUsageSync = [&services] { services.startUsageSync(); };
    // The account service exists with the root; the root looks for the stored token once more
    // (on the service's worker), which also moves a legacy one that appeared since.
    parts.ensureAccountService = [] { (void)AuthService::shared().readStoredAuthToken(); };
    parts.startupNotice = services.database().startupProblem();
    return parts;
}
