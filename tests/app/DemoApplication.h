#pragma once

// The whole application in demo mode (no network, no speech model needed) for a user who finished
// the onboarding, started in the test's own process as far as the main window's shell.
#include "TestSupport.h"

#include "app/AppScreens.h"
#include "app/AppServices.h"
#include "app/MainSceneWindow.h"
#include "app/QuillvoiceApp.h"
#include "platform/AppPaths.h"
#include "platform/UserDefaults.h"
#include "recognition/LocalTranscriptionInitializer.h"
#include "names/UserDefaultsKeys.h"
#include "ui/shell/ContentView.h"

namespace {

using Stage = MainSceneWindow::Stage;

QString key(const char* name)
{
    return QLatin1String(name);
}

// Demo mode with the whole start-up, for this test only.
struct DemoApplicationEnvironment {
    DemoApplicationEnvironment()
    {
        qputenv("QUILLVOICE_DEMO_MODE", "1");
        qputenv("QUILLVOICE_TESTS_FULL_APP", "1");
    }
    ~DemoApplicationEnvironment()
    {
        qunsetenv("QUILLVOICE_DEMO_MODE");
        qunsetenv("QUILLVOICE_TESTS_FULL_APP");
    }
};

// Writes what a user who finished the onboarding has stored, and the settings tab another screen
// asked for; before the application starts.
bool storeFinishedOnboarding(const QString& pendingTab)
{
    UserDefaults stored(AppPaths::userDefaultsFile());
    stored.setBool(key(UserDefaultsKeys::hasCompletedOnboarding), true);
    stored.setBool(key(UserDefaultsKeys::hasSeenOnboardingTutorial), true);
    stored.setString(key(UserDefaultsKeys::pendingSettingsTab), pendingTab);
    stored.sync();
    return true;
}

// The whole application in demo mode for that user, started as far as the main window's shell.
struct SettingsApplication {
    explicit SettingsApplication(const QString& pendingTab)
        : stored(storeFinishedOnboarding(pendingTab))
        , app(services, makeMainSceneParts(services))
    {
        services.transcriptionInitializer().initialize();
    }

    // The main window's shell once it shows, faded in on the tests' animation clock (until then
    // nothing of it is painted); null when it did not come.
    ContentView* shell()
    {
        if (!testsupport::waitUntil([&] { return app.scene().stage() == Stage::shell; }, 20000))
            return nullptr;
        testsupport::advanceAnimations(MainSceneWindow::stageFadeMs);
        return app.scene().stageWidget()->findChild<ContentView*>();
    }

    DemoApplicationEnvironment demo;
    bool stored;
    AppServices services;
    QuillvoiceApp app;
};

} // namespace
