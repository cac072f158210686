#include "app/OnboardingScreens.h"

#include "app/AppServices.h"
#include "capture/KeyboardShortcutService.h"
#include "onboarding/DefaultModelCheck.h"
#include "onboarding/OnboardingManager.h"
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

#include <QPointer>

#include <qcoro/qcorotask.h>

namespace {

QCoro::Task<> completeThenFinish(OnboardingManager& onboarding, QPointer<QWidget> screen, std::function<void()> onFinished)
{
    co_await onboarding.completeOnboarding();
    if (screen && onFinished)
        onFinished();
}

} // namespace

WelcomeView* OnboardingScreens::makeWelcomeView(AppServices& services, AutomaticUpdatesSetting updates, std::function<void()> onFinished,
                                                QWidget* parent)
{
    const QString modelsDirectory = services.localStorage().storageConfiguration().modelsDirectory;
    auto* model = new WelcomeViewModel(
        WelcomeViewModel::Services{services.permissions(), services.modelDownloader(), services.notificationCenter(), services.modelManager(),
                                   services.scheduler()},
        DefaultModelCheck(modelsDirectory, AppPaths::resourcesFolder(), WhisperModelCatalog::defaultModels()),
        WhisperModelCatalog::defaultModels(), UnifiedModelRegistry::models(), std::move(updates));
    auto* view = new WelcomeView(*model, parent);
    model->setParent(view);
    QObject::connect(view, &WelcomeView::completed, view, [&services, view, onFinished = std::move(onFinished)] {
        completeThenFinish(services.onboarding(), view, onFinished);
    });
    return view;
}

LoadingView* OnboardingScreens::makeLoadingView(AppServices& services, std::function<void()> onComplete, QWidget* parent)
{
    const QStringList caps = TutorialKeyCaps::caps(services.hotKeys().shortcut(QString::fromLatin1(KeyboardShortcutService::holdToRecord)));
    return new LoadingView(services.userDefaults(), caps, true, std::move(onComplete), parent);
}
