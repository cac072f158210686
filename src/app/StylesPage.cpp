/*
 * Assembles the Styles page: a ModesView given the mode editor's services, a StylesModuleSwitch
 * fed by a key-ring lookup, and a factory for the key-required dialog of the openai provider. The
 * closures hold raw pointers into AppServices, so they stay valid only while that object outlives
 * the page and any running lookup.
 */
#include "app/StylesPage.h"

#include "app/AppServices.h"
#include "modes/StylesModuleSwitch.h"
#include "modes/views/ModesView.h"
#include "platform/linux/QtPasteboard.h"
#include "processing/TasksAPI.h"
#include "settings/providers/views/APIKeyRequiredView.h"
#include "storage/KeychainManager.h"

#include <QThreadPool>
#include <QtConcurrent>

QWidget* makeStylesPage(AppServices& services, QWidget* parent)
{
    KeychainManager* keychain = &services.keychain();
    // The switch passes ids to this callback, and the returned future yields, in the same order,
    // the ids that have a stored key. For example, ids a and b with a key only for b give b.
    auto* moduleSwitch = new StylesModuleSwitch(services.userDefaults(), [keychain](const QStringList& ids) {
        // The key-ring may keep a caller waiting: the keys are read on a worker.
        return QtConcurrent::run(QThreadPool::globalInstance(), [keychain, ids] {
            QStringList withKey;
            for (const QString& id : ids) {
                if (keychain->getAPIKey(id))
                    withKey.append(id);
            }
            return withKey;
        });
    });
    TasksAPI* edits = &services.modeEdits();
    // A failed or throwing edit becomes nullopt, so the mode editor's test gets no text rather
    // than an exception.
    ModeDetailView::TestRequest runTest = [edits](QString text, QString instruction) -> QCoro::Task<std::optional<QString>> {
        try {
            const TasksAPI::TextEdit edit = co_await edits->editText(std::move(text), std::move(instruction));
            if (!edit.success)
                co_return std::nullopt;
            co_return edit.text;
        } catch (...) {
            co_return std::nullopt;
        }
    };
    const ModeDetailView::Services editorServices{services.modesViewModel(), services.appIcons(), services.favicons(),
                                                  services.applicationSearch(), services.scheduler(), services.pasteboard(),
                                                  std::move(runTest)};
    UserDefaults* defaults = &services.userDefaults();
    NotificationCenter* notifications = &services.notificationCenter();
    auto* page = new ModesView(editorServices, *moduleSwitch, [defaults, notifications](QWidget* sheetParent) -> QDialog* {
        return new APIKeyRequiredView(QStringLiteral("OpenAI"), QStringLiteral("openai"), *defaults, *notifications, sheetParent);
    }, {}, parent);
    // The switch was created without a parent. Parenting it to the page, which only now exists,
    // deletes it along with the page.
    moduleSwitch->setParent(page);
    return page;
}
