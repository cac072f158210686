// Opens a new meeting in the library folder named on the command line and records it through its
// controller until it is killed; prints the meeting's folder once the run has started. The test
// that kills it checks what a crash leaves behind and that the meeting can be taken up again.
#include "RealCapture.h"

#include "meeting/audio/MeetingAudioService.h"
#include "meeting/controller/MeetingSessionController.h"
#include "meeting/model/MeetingLibrary.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s LIBRARY-FOLDER\n", argv[0]);
        return 2;
    }
    QTemporaryDir settingsFolder;
    realcapture::RealCaptureEnvironment env(settingsFolder.path());
    MeetingLibrary library(QString::fromLocal8Bit(argv[1]));
    MeetingSession session = MeetingSession::newDraft();
    session.title = QStringLiteral("Killed meeting");
    session.consentAcknowledged = true;
    MeetingSessionController::Settings settings;
    settings.automaticAssistanceEnabled = false;
    MeetingSessionController controller(
        session, library,
        std::make_unique<MeetingAudioService>(env.settings,
                                              AudioRecorderService::Environment{env.permissions, env.inputs, env.sources, env.wake, env.levelMonitor,
                                                                                env.scheduler, settingsFolder.path(), QCoreApplication::applicationPid()}),
        env.scheduler, std::move(settings));
    if (!realcapture::await(controller.startRecording()) || !controller.isRecording()) {
        std::fprintf(stderr, "the recording did not start: %s\n", qPrintable(controller.errorMessage().value_or(QString())));
        return 1;
    }
    std::printf("%s\n", qPrintable(controller.meetingFolder()));
    std::fflush(stdout);
    return app.exec();
}
