#include "app/AppScreens.h"

#include "app/AppDelegate.h"
#include "app/AppServices.h"
#include "app/MainWindowPages.h"
#include "app/OnboardingScreens.h"
#include "onboarding/views/LoadingView.h"
#include "onboarding/views/WelcomeView.h"
#include "appcore/QuillvoiceTelemetryService.h"
#include "onboarding/DemoDataManager.h"
#include "onboarding/OnboardingManager.h"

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
    return parts;
}
