// One import of a long audio file through the Import page's view-model, over the system's ffmpeg
// and the on-device recogniser with a model folder of the caller's choice (the engine tests' tiny
// model by default): how the progress moved while it ran, and the peak resident memory of the
// application and of its ffmpeg child.
//
//   ffmpeg -f lavfi -i "sine=frequency=220:duration=3600" -ac 1 -ar 44100 /tmp/hour.mp3
//   bash scripts/test-session.sh build/release/bench/history/qv_import_memory_benchmark /tmp/hour.mp3
#include "ImportFixture.h"

#include "recognition/engine/ParakeetRecognizer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <sys/resource.h>

#include <cstdio>

namespace {

// A line of /proc/self/status in kilobytes (VmHWM is the peak resident set).
long statusKilobytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toLong();
    }
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s AUDIO_FILE\n", argv[0]);
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    historytest::ImportFixture f([] { return std::make_unique<ParakeetRecognizer>(); });
    const long before = statusKilobytes("VmHWM");

    QElapsedTimer clock;
    clock.start();
    f.viewModel->handleChosenFile(file);
    if (!f.viewModel->isTranscribing()) {
        std::fprintf(stderr, "the import did not start: %s\n", qPrintable(f.viewModel->errorMessage().value_or(QString())));
        return 1;
    }
    // The page's progress timer runs on the fixture's scheduler: moved along with the real time.
    qint64 moved = 0;
    qint64 nextReport = 0;
    int updates = 0;
    QObject::connect(f.viewModel.get(), &TranscribeFileViewModel::stateChanged, [&] { ++updates; });
    while (f.viewModel->isTranscribing()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        const qint64 now = clock.elapsed();
        f.scheduler.advance(now - moved);
        moved = now;
        if (now >= nextReport) {
            std::printf("%7.1f s  progress %.3f  resident %ld MB  peak %ld MB\n", static_cast<double>(now) / 1000, f.viewModel->progress(),
                        statusKilobytes("VmRSS") / 1024, statusKilobytes("VmHWM") / 1024);
            std::fflush(stdout);
            nextReport = now + 5000;
        }
    }
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    std::printf("import %s after %.1f s: %s\n", f.viewModel->errorMessage() ? "failed" : "finished", clock.elapsed() / 1000.0,
                qPrintable(f.viewModel->errorMessage().value_or(QStringLiteral("%1 characters of text").arg(f.viewModel->transcribedText().size()))));
    std::printf("state updates: %d; peak RSS before the import %ld MB, overall %ld MB; ffmpeg's peak RSS %ld MB\n", updates, before / 1024,
                statusKilobytes("VmHWM") / 1024, children.ru_maxrss / 1024);
    return f.viewModel->errorMessage() ? 1 : 0;
}
