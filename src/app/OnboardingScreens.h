#pragma once

#include <functional>

class AppServices;
class LoadingView;
class QWidget;
class WelcomeView;

// The onboarding screens built over the application's services, for the main scene.
class OnboardingScreens {
public:
    // The welcome screen with its state, its switch bound to the updater's automatic checks;
    // `onComplete` runs once, when the user is done with it.
    static WelcomeView* makeWelcomeView(AppServices& services, std::function<void()> onComplete, QWidget* parent = nullptr);
    // The start tutorial screen, showing the recording shortcut stored now.
    static LoadingView* makeLoadingView(AppServices& services, std::function<void()> onComplete, QWidget* parent = nullptr);
};
