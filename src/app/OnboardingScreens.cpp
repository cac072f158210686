/*
 * Builds the two onboarding screens from AppServices. The welcome screen's view-model gets the
 * permission, download, notification, model and scheduler services. It also gets a default-model
 * check over the models and resources folders, the model registry, and a getter and setter bound
 * to the updater. The view then owns the model. The loading screen is given the key caps of the
 * hold-to-record shortcut.
 */
#include "app/OnboardingScreens.h"

#include "app/AppServices.h"
#include "appcore/SoftwareUpdater.h"
#include "appcore/UpdateManager.h"
#include "capture/KeyboardShortcutService.h"
#include "onboarding/DefaultModelCheck.h"
#include "onboarding/TutorialKeyCaps.h"
#include "onboarding/WelcomeViewModel.h"
#include "onboarding/views/LoadingView.h"
#include "onboarding/views/WelcomeView.h"
#include "platform/AppPaths.h"
#include "platform/HotKeyCenter.h"
#include "platform/Scheduler.h"
#include "storage/LocalStorageManager.h"
#include "storage/UnifiedModelRegistry.h"
#include "storage/WhisperModelCatalog.h"

WelcomeView* OnboardingScreens::makeWelcomeView(AppServices& services, std::function<void()> onComplete, QWidget* parent)
{
    SoftwareUpdater* updater = services.updateManager().updaterController();
    // Both lambdas go to the updater on every call, so the switch reflects and changes the
    // updater's own setting; they hold a raw pointer, so the updater must outlive the view-model.
    AutomaticUpdatesSetting updates{[updater] { return updater->automaticallyChecksForUpdates(); },
                                    [updater](bool on) { updater->setAutomaticallyChecksForUpdates(on); }};
    const QString modelsDirectory = services.localStorage().storageConfiguration().modelsDirectory;
    auto* model = new WelcomeViewModel(
        WelcomeViewModel::Services{services.permissions(), services.modelDownloader(), services.notificationCenter(), services.modelManager(),
                                   services.scheduler()},
        DefaultModelCheck(modelsDirectory, AppPaths::resourcesFolder(), services.defaultSpeechModels()), services.defaultSpeechModels(),
        UnifiedModelRegistry::models(), std::move(updates));
    auto* view = new WelcomeView(*model, parent);
    // Parenting the model to the view deletes it together with the view.
    model->setParent(view);
    // The callback is moved into the lambda and checked for emptiness; it runs on each completed
    // signal.
    QObject::connect(view, &WelcomeView::completed, view, [onComplete = std::move(onComplete)] {
        if (onComplete)
            onComplete();
    });
    return view;
}

LoadingView* OnboardingScreens::makeLoadingView(AppServices& services, std::function<void()> onComplete, QWidget* parent)
{
    // The caps are computed once, from the shortcut stored when the screen is built; a later
    // change does not reach this list.
    const QStringList caps = TutorialKeyCaps::caps(services.hotKeys().shortcut(QString::fromLatin1(KeyboardShortcutService::holdToRecord)));
    return new LoadingView(services.userDefaults(), services.scheduler(), caps, true, std::move(onComplete), parent);
}
