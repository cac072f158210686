// Records the default microphone into the file named on the command line until it is killed.
// The test that kills it checks what a crash leaves behind.
#include "RealCapture.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FILE.wav\n", argv[0]);
        return 2;
    }
    QTemporaryDir folder;
    realcapture::RealCaptureEnvironment env(folder.path());
    auto recorder = env.fileRecorder(QString::fromLocal8Bit(argv[1]));
    if (realcapture::await(recorder->startRecording()) != std::optional<bool>(true)) {
        std::fprintf(stderr, "the recording did not start\n");
        return 1;
    }
    std::printf("recording\n");
    std::fflush(stdout);
    return app.exec();
}
