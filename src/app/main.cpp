#include "app/AppServices.h"
#include "app/ApplicationLog.h"
#include "platform/AppLog.h"
#include "platform/TerminationSignalWatcher.h"
#include "recognition/LocalTranscriptionInitializer.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillvoice"));
    QApplication::setOrganizationName(QStringLiteral("Quillvoice"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLVOICE_VERSION));

    // Every service, store and manager, built in order; they end in reverse when main returns,
    // after the window and before the application object.
    AppServices services;
    // A request to end the process (log-out, a process manager, Ctrl+C) quits through the event
    // loop, so everything still ends in order.
    TerminationSignalWatcher quitOnTermination([] { QCoreApplication::quit(); });
    AppLog::write(lcApp(), "main()", QStringLiteral("Application started"));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Quillvoice"));
    window.resize(1020, 640);
    window.setMinimumSize(1020, 640);
    window.setMaximumSize(1600, 1200);
    window.setCentralWidget(new QLabel(QStringLiteral("Quillvoice"), &window));
    window.show();
    // With the main window: the models shipped with the application, the model table's default
    // and the local transcription coordinator (which brings up the speech-model choice).
    services.transcriptionInitializer().initialize();

    return app.exec();
}
