#pragma once

#include "onboarding/AutomaticUpdatesSetting.h"

#include <functional>

class AppServices;
class LoadingView;
class QWidget;
class WelcomeView;

// The onboarding screens built over the application's services, for the main window's root.
class OnboardingScreens {
public:
    // The welcome screen with its state; `onFinished` runs once the user is done with it and the
    // onboarding completion (flags, local model, example content) has run.
    static WelcomeView* makeWelcomeView(AppServices& services, AutomaticUpdatesSetting updates, std::function<void()> onFinished,
                                        QWidget* parent = nullptr);
    // The start tutorial screen, showing the recording shortcut stored now.
    static LoadingView* makeLoadingView(AppServices& services, std::function<void()> onComplete, QWidget* parent = nullptr);
};
