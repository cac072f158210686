// One step of a slider in the presentation design editor, on the main thread: the store brings
// the design into range and writes themes.json (atomically, synced) with 20 saved designs, the
// editor shows the new value and an open presentation canvas is rebuilt and painted. Prints the
// median, 95th percentile and slowest of 200 steps, and the same for the store's write alone.
// The design folder is a temporary folder (on the file system of $TMPDIR).

#include "meeting/presentation/MeetingPresentationSlide.h"
#include "meeting/presentation/MeetingPresentationThemeStore.h"
#include "meeting/presentation/views/MeetingDesignView.h"
#include "meeting/presentation/views/MeetingPresentationView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSlider>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

void report(const char* what, std::vector<double> steps)
{
    std::sort(steps.begin(), steps.end());
    std::printf("%-34s median %6.2f ms   p95 %6.2f ms   slowest %6.2f ms   (%zu steps)\n", what, steps[steps.size() / 2],
                steps[steps.size() * 95 / 100], steps.back(), steps.size());
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir folder;
    MeetingPresentationThemeStore store(folder.filePath(QStringLiteral("designs")), {}, {});
    for (int i = 0; i < 20; ++i) {
        store.newTheme();
        store.saveCurrentTheme(QStringLiteral("Design %1").arg(i + 1));
    }

    MeetingSession meeting = MeetingSession::newDraft();
    meeting.title = QStringLiteral("Quarterly review");
    meeting.company = QStringLiteral("Acme");
    for (int i = 0; i < 12; ++i) {
        MeetingTopic topic;
        topic.title = QStringLiteral("Point %1").arg(i + 1);
        topic.question = QStringLiteral("What should we decide about item %1 before the end of the quarter?").arg(i + 1);
        meeting.topics.append(topic);
    }
    meeting.currentTopicID = meeting.topics[3].id;
    MeetingPresentationCanvas canvas;
    canvas.resize(1040, 700);
    canvas.show();
    const auto noImage = [](const std::optional<QString>&) { return std::optional<QString>(); };
    // As the presentation view does: only a changed design is drawn again.
    std::optional<MeetingPresentationTheme> shown;
    QObject::connect(&store, &MeetingPresentationThemeStore::changed, &canvas, [&] {
        if (shown == store.current())
            return;
        shown = store.current();
        canvas.setContent(store.current(), MeetingPresentationSlide::make(meeting, store.current(), noImage, QString()));
    });

    MeetingDesignView editor(1100, store, [] {});
    editor.resize(1100, 1400);
    editor.show();
    QApplication::processEvents();
    auto* slider = editor.findChild<QSlider*>(QStringLiteral("meeting.setup.presentation.questionSize"));

    std::vector<double> steps;
    QElapsedTimer clock;
    for (int i = 0; i < 200; ++i) {
        clock.start();
        slider->setValue(40 + i % 40);
        QApplication::processEvents();
        steps.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    report("slider step, editor and canvas", steps);

    steps.clear();
    for (int i = 0; i < 200; ++i) {
        MeetingPresentationTheme theme = store.current();
        theme.detailSize = 10 + i % 30;
        const QSignalBlocker quiet(&store);
        clock.start();
        store.setCurrent(theme);
        steps.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    report("store write alone", steps);
    return store.errorMessage() ? 1 : 0;
}
