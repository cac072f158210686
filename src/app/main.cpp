#include "app/AppScreens.h"
#include "app/AppServices.h"
#include "app/ApplicationLog.h"
#include "app/AppDelegate.h"
#include "app/QuillvoiceApp.h"
#include "appcore/views/LicenceBootstrap.h"
#include "platform/AppEnvironment.h"
#include "platform/AppLog.h"
#include "platform/AppPaths.h"
#include "platform/ProcessEnd.h"
#include "platform/SettingsFileReports.h"
#include "platform/SingleInstanceGuard.h"
#include "platform/TerminationSignalWatcher.h"
#include "platform/UserDefaults.h"
#include "recognition/LocalTranscriptionInitializer.h"
#include "ui/kit/KitAccessibility.h"
#include "ui/kit/KitControlStyle.h"

#include <QApplication>

namespace {

// The application from start to quit; everything it built has ended when this returns.
int run(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillvoice"));
    QApplication::setOrganizationName(QStringLiteral("Quillvoice"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLVOICE_VERSION));
    // Closing the main window leaves the application running (the tray brings it back).
    QApplication::setQuitOnLastWindowClosed(false);
    // Return presses the focused button in every window, the terms window included.
    KitAccessibility::install();
    // Scroll bars and the plain Qt controls drawn as the rest of the kit, in both appearances.
    KitControlStyle::install();

    // One instance: a later start asks the running one to come forward and ends before it
    // touches the log, the database, the recordings or any window.
    SingleInstanceGuard instance(QStringLiteral("quillvoice"));
    if (!instance.claim())
        return 0;

    // The terms come before everything else; declining ends the process here.
    QStringList settingsReports;
    {
        UserDefaults defaults(AppPaths::userDefaultsFile());
        // A settings file moved aside was reported on standard error only: the log starts below.
        settingsReports = SettingsFileReports::take();
        const LicenceBootstrap::Outcome terms = LicenceBootstrap::run(AppPaths::resourcesFolder(), defaults, AppEnvironment::isRunningUnitTests(),
                                                                      AppEnvironment::isFullAppInTests(), LicenceBootstrap::windowPrompt());
        if (!terms.proceed)
            return terms.exitCode;
    }

    // Every service, store and manager, built in order; they end in reverse when main returns,
    // after the window and before the application object.
    AppServices services;
    // A request to end the process (log-out, a process manager, Ctrl+C) quits through the event
    // loop, so everything still ends in order.
    TerminationSignalWatcher quitOnTermination([] { QCoreApplication::quit(); });
    for (const QString& report : std::as_const(settingsReports))
        AppLog::write(lcApp(), "main()", report);
    AppLog::write(lcApp(), "main()", QStringLiteral("Application started"));

    QuillvoiceApp quillvoice(services, makeMainSceneParts(services));
    QObject::connect(&instance, &SingleInstanceGuard::activationRequested, &quillvoice, [&quillvoice] {
        AppLog::write(lcApp(), "main()", QStringLiteral("Another start handed over to this instance"));
        quillvoice.delegate().showMainWindow();
    });
    // With the main window: the models shipped with the application, the model table's default
    // and the local transcription coordinator (which brings up the speech-model choice).
    services.transcriptionInitializer().initialize();

    return app.exec();
}

} // namespace

int main(int argc, char** argv)
{
    ProcessEnd::now(run(argc, argv));
}
