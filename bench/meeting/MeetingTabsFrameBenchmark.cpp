// The Meeting and Transcripts tabs of a two-hour meeting (1,500 passages): the slowest main-thread
// frame while each tab is built and shown, and while its page scrolls from top to bottom in
// steps of one viewport. Prints one line per tab.

#include "CaptureTestSupport.h"

#include "meeting/audio/MeetingAudioService.h"
#include "meeting/controller/MeetingSessionController.h"
#include "meeting/files/views/MeetingFilesView.h"
#include "meeting/files/views/MeetingGuidanceView.h"
#include "meeting/model/MeetingLibrary.h"
#include "meeting/workspace/views/MeetingConversationTab.h"
#include "platform/InMemoryAudioPlayer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>
#include <cstdio>

namespace {

MeetingSession twoHourMeeting()
{
    MeetingSession meeting = MeetingSession::newDraft();
    meeting.cloudGuidanceEnabled = true;
    for (int i = 0; i < 12; ++i) {
        MeetingTopic topic;
        topic.title = QStringLiteral("Point %1").arg(i + 1);
        topic.question = QStringLiteral("What should we decide about item %1?").arg(i + 1);
        meeting.topics.append(topic);
    }
    meeting.currentTopicID = meeting.topics[0].id;
    for (int i = 0; i < 1500; ++i) {
        MeetingTranscriptSegment segment;
        segment.speaker = QStringLiteral("Microphone");
        segment.startTime = i * 4.8;
        segment.endTime = segment.startTime + 4.5;
        segment.text = QStringLiteral("Passage %1: the team went through the open invoices and agreed who follows up on each of them "
                                      "before the end of the month.")
                           .arg(i + 1);
        meeting.transcript.append(segment);
    }
    return meeting;
}

// One frame: the events queued so far handled and the widget painted.
qint64 frame(QWidget& widget)
{
    QElapsedTimer timer;
    timer.start();
    QApplication::processEvents();
    widget.grab();
    return timer.nsecsElapsed();
}

qint64 scrollThrough(QWidget& widget, QScrollArea& area)
{
    qint64 slowest = 0;
    QScrollBar* bar = area.verticalScrollBar();
    for (int guard = 0; guard < 2000 && bar->value() < bar->maximum(); ++guard) {
        QElapsedTimer timer;
        timer.start();
        bar->setValue(bar->value() + area.viewport()->height());
        const qint64 step = timer.nsecsElapsed() + frame(widget);
        slowest = std::max(slowest, step);
        if (qEnvironmentVariableIsSet("QV_BENCH_TRACE"))
            std::fprintf(stderr, "step %d: %.1f ms, value %d of %d\n", guard, step / 1e6, bar->value(), bar->maximum());
    }
    return slowest;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    testsupport::CaptureEnvironment capture;
    MeetingLibrary library(capture.folder.filePath(QStringLiteral("meetings")));
    MeetingSessionController::Settings settings;
    settings.automaticAssistanceEnabled = false;
    MeetingSessionController controller(twoHourMeeting(), library,
                                        std::make_unique<MeetingAudioService>(capture.settings, capture.environment()), capture.scheduler,
                                        std::move(settings));

    {
        QElapsedTimer timer;
        timer.start();
        MeetingConversationTab tab(controller, capture.defaults, [](double, double f, double c) { return std::pair{f, c}; }, {});
        tab.resize(1280, 800);
        tab.show();
        const qint64 open = timer.nsecsElapsed() + frame(tab);
        tab.guidanceView()->transcriptDisclosure()->click();
        const qint64 expand = frame(tab);
        const qint64 scroll = scrollThrough(tab, *tab.guidanceView()->page());
        std::printf("Meeting tab: open %.1f ms, transcript expanded %.1f ms, slowest scroll frame %.1f ms\n", open / 1e6, expand / 1e6,
                    scroll / 1e6);
        std::fflush(stdout);
    }
    {
        InMemoryAudioPlayerFactory players;
        QElapsedTimer timer;
        timer.start();
        MeetingFilesView files(controller, players);
        files.resize(1280, 800);
        files.show();
        const qint64 open = timer.nsecsElapsed() + frame(files);
        auto* area = files.findChild<QScrollArea*>(QStringLiteral("meeting.files.page"));
        const qint64 scroll = scrollThrough(files, *area);
        std::printf("Transcripts tab: open %.1f ms, slowest scroll frame %.1f ms (%d rows built)\n", open / 1e6, scroll / 1e6, files.builtRows());
    }
    return 0;
}
