// The Meeting and Transcripts tabs of a two-hour meeting (1,500 passages): the slowest main-thread
// frame while each tab is built and shown, and while its page scrolls from top to bottom in
// steps of one viewport. Prints one line per tab; the Transcripts tab also shows one recording's
// passages, a passage added while it is open, and a narrower window, each with the frame's wall
// and main-thread CPU time.

#include "CaptureTestSupport.h"

#include "meeting/audio/MeetingAudioService.h"
#include "meeting/controller/MeetingSessionController.h"
#include "meeting/files/views/MeetingFilesView.h"
#include "meeting/files/views/MeetingGuidanceView.h"
#include "meeting/files/views/MeetingPassageList.h"
#include "meeting/model/MeetingLibrary.h"
#include "meeting/workspace/views/MeetingConversationTab.h"
#include "platform/InMemoryAudioPlayer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <ctime>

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

// The Transcripts tab.

// The same two hours recorded as a microphone and a system-audio file, passages alternating
// between them, in words drawn from a vocabulary of 4,000 so that wrapping meets words it has not
// measured yet, as a real meeting's would.
MeetingSession recordedTwoHourMeeting()
{
    MeetingSession meeting = twoHourMeeting();
    QStringList vocabulary;
    QRandomGenerator random(44);
    for (int i = 0; i < 4000; ++i) {
        QString word;
        const int length = 2 + int(random.bounded(9));
        for (int c = 0; c < length; ++c)
            word += QChar(u'a' + random.bounded(26));
        vocabulary << word;
    }
    meeting.recordingFiles = {QStringLiteral("rec-1.wav"), QStringLiteral("teams-2.wav")};
    QMap<QString, QList<QUuid>> ids;
    for (qsizetype i = 0; i < meeting.transcript.size(); ++i) {
        MeetingTranscriptSegment& passage = meeting.transcript[i];
        QStringList words;
        const int count = 12 + int(random.bounded(40));
        for (int w = 0; w < count; ++w)
            words << vocabulary[random.bounded(int(vocabulary.size()))];
        passage.text = words.join(QLatin1Char(' ')) + QLatin1Char('.');
        passage.speaker = i % 2 ? QStringLiteral("System audio") : QStringLiteral("Microphone");
        ids[meeting.recordingFiles[i % 2]].append(passage.id);
    }
    meeting.recordingTranscriptIDs = ids;
    return meeting;
}

struct Frame {
    qint64 wallNs = 0;
    qint64 cpuNs = 0;
    Frame& operator+=(const Frame& other)
    {
        wallNs += other.wallNs;
        cpuNs += other.cpuNs;
        return *this;
    }
};

qint64 threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Times one step of the main thread: `work`, then the events it queued handled and the widget
// painted.
template<typename Work>
Frame timed(QWidget& widget, Work work)
{
    QElapsedTimer wall;
    wall.start();
    const qint64 cpu = threadCpuNs();
    work();
    QApplication::processEvents();
    widget.grab();
    return {wall.nsecsElapsed(), threadCpuNs() - cpu};
}

Frame slowest(const Frame& a, const Frame& b)
{
    return a.wallNs >= b.wallNs ? a : b;
}

QString shown(const Frame& frame)
{
    return QStringLiteral("%1 ms (CPU %2 ms)").arg(frame.wallNs / 1e6, 0, 'f', 1).arg(frame.cpuNs / 1e6, 0, 'f', 1);
}

// A change and the frames after it until the tab is still (a delayed layout runs in the next).
template<typename Work>
Frame settle(QWidget& widget, Work work)
{
    Frame worst = timed(widget, work);
    for (int i = 0; i < 3; ++i)
        worst = slowest(worst, timed(widget, [] {}));
    return worst;
}

Frame scrollTranscripts(QWidget& widget, QScrollArea& area)
{
    Frame worst;
    QScrollBar* bar = area.verticalScrollBar();
    for (int guard = 0; guard < 5000 && bar->value() < bar->maximum(); ++guard) {
        const Frame step = timed(widget, [&] { bar->setValue(bar->value() + area.viewport()->height()); });
        worst = slowest(worst, step);
        if (qEnvironmentVariableIsSet("QV_BENCH_TRACE"))
            std::fprintf(stderr, "transcripts step %d: %s, value %d of %d\n", guard, qPrintable(shown(step)), bar->value(), bar->maximum());
    }
    return worst;
}

void transcriptsTab(testsupport::CaptureEnvironment& capture, MeetingLibrary& library)
{
    MeetingSessionController::Settings settings;
    settings.automaticAssistanceEnabled = false;
    MeetingSessionController controller(recordedTwoHourMeeting(), library,
                                        std::make_unique<MeetingAudioService>(capture.settings, capture.environment()), capture.scheduler,
                                        std::move(settings));
    QDir().mkpath(controller.meetingFolder());
    QFile timeline(QDir(controller.meetingFolder()).filePath(QStringLiteral("recording-timeline.json")));
    timeline.open(QIODevice::WriteOnly);
    timeline.write("{\"rec-1.wav\": 0, \"teams-2.wav\": 0}");
    timeline.close();

    InMemoryAudioPlayerFactory players;
    // Built, shown and painted in one step, as when the tab is chosen.
    QElapsedTimer wall;
    wall.start();
    const qint64 cpu = threadCpuNs();
    MeetingFilesView files(controller, players);
    files.resize(1280, 800);
    files.show();
    QApplication::processEvents();
    files.grab();
    Frame open{wall.nsecsElapsed(), threadCpuNs() - cpu};
    open = slowest(open, settle(files, [] {}));
    const Frame scroll = scrollTranscripts(files, *files.page());
    const Frame appended = settle(files, [&] {
        MeetingSession changed = controller.session();
        MeetingTranscriptSegment passage = changed.transcript.last();
        passage.id = QUuid::createUuid();
        passage.startTime += 4.8;
        passage.endTime += 4.8;
        changed.transcript.append(passage);
        changed.recordingTranscriptIDs->operator[](QStringLiteral("rec-1.wav")).append(passage.id);
        controller.setSession(changed);
    });
    files.page()->verticalScrollBar()->setValue(0);
    const Frame recording = settle(files, [&] { files.selectRecording(QStringLiteral("rec-1.wav")); });
    const int recordingRows = files.passageList()->passages().rowCount();
    const Frame otherRecording = settle(files, [&] { files.selectRecording(QStringLiteral("teams-2.wav")); });
    const Frame all = settle(files, [&] { files.selectRecording(std::nullopt); });
    const Frame narrower = settle(files, [&] { files.resize(900, 800); });
    const Frame scrollNarrow = scrollTranscripts(files, *files.page());
    std::printf("Transcripts tab (%d passages): open %s, slowest scroll frame %s, passage added %s, one recording (%d passages) %s, "
                "the other %s, all again %s, narrower window %s, slowest scroll frame there %s\n",
                int(controller.session().transcript.size()), qPrintable(shown(open)), qPrintable(shown(scroll)), qPrintable(shown(appended)),
                recordingRows, qPrintable(shown(recording)), qPrintable(shown(otherRecording)), qPrintable(shown(all)),
                qPrintable(shown(narrower)), qPrintable(shown(scrollNarrow)));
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
    transcriptsTab(capture, library);
    return 0;
}
