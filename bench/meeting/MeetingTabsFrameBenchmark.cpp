// The Meeting and Transcripts tabs of a two-hour meeting (1,500 passages): the slowest main-thread
// frame while each tab is built and shown, and while its page scrolls from top to bottom in
// steps of one viewport. Prints one line per tab; the Transcripts tab also shows one recording's
// passages, a passage added while it is open, and a narrower window, each with the frame's wall
// and main-thread CPU time. The Meeting tab reports, each as its slowest frame with its wall and
// CPU time, the saved-transcript section opened, the page and the transcript scrolled through, a
// passage arriving while the transcript shows, another point selected on its card, and keystrokes
// in the private notes. "--tab=workspace" opens the meeting from the meetings page and chooses
// its tabs in turn, as the user does, turns the mouse wheel through the Transcripts tab's page,
// goes down its passages with the Down key, chooses the Setup tab over it and another point, and
// closes the meeting. "--tab=meeting", "--tab=transcripts"
// or "--tab=workspace" runs one of the three.
//
// Each tab runs twice, each time in a process of its own: once as the first opening in a fresh
// process, which pays the process's one-time costs (fonts loaded and text first shaped, the first
// symbols parsed), and once as in the application, where the user reaches a meeting through the
// main window and the meetings page, which have loaded the fonts, the style and the symbol
// renderer already, and prepared in idle turns what the workspace's tabs will first use.
// "--fresh" or "--warmed" runs only that one way, in this process. QV_BENCH_TRACE=1 lists the
// frames of each step. The Transcripts tab's steps last until its list has taken in every
// passage. "--passages=N" gives the meeting N passages instead of 1,500 (2,500 and
// 25,000 for a long meeting and one ten times as long).

#include "../MainWindowWarmUp.h"
#include "../PageFrames.h"
#include "CaptureTestSupport.h"
#include "TwoHourMeeting.h"

#include "meeting/audio/MeetingAudioService.h"
#include "meeting/controller/MeetingSessionController.h"
#include "meeting/files/views/MeetingFilesView.h"
#include "meeting/files/views/MeetingGuidanceView.h"
#include "meeting/files/views/MeetingPassageList.h"
#include "meeting/model/MeetingLibrary.h"
#include "meeting/presentation/MeetingPresentationThemeStore.h"
#include "meeting/workspace/MeetingWorkspaceState.h"
#include "meeting/workspace/MeetingWorkspaces.h"
#include "meeting/workspace/views/MeetingAgentView.h"
#include "meeting/workspace/views/MeetingWorkspaceHost.h"
#include "meeting/workspace/views/MeetingWorkspaceView.h"
#include "meeting/workspace/views/MeetingWorkspaceWidgets.h"
#include "meeting/workspace/views/MeetingConversationTab.h"
#include "platform/InMemoryAudioPlayer.h"
#include "platform/Scheduler.h"
#include "platform/UrlOpener.h"
#include "ui/kit/KitScrollBarStyle.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

// The passages of the meeting.
int passageCount = 1500;
// How far the wheel turns through the workspace's transcript.
constexpr int wheelNotches = 120;

MeetingSession twoHourMeeting()
{
    MeetingSession meeting = benchmeeting::twelvePoints();
    for (int i = 0; i < passageCount; ++i) {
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

// The Transcripts tab.

// Two hours in words of many kinds, recorded as a microphone and a system-audio file, the
// passages alternating between them.
MeetingSession recordedTwoHourMeeting()
{
    MeetingSession meeting = benchmeeting::twoHoursOfWords(passageCount);
    meeting.recordingFiles = {QStringLiteral("rec-1.wav"), QStringLiteral("teams-2.wav")};
    QMap<QString, QList<QUuid>> ids;
    for (qsizetype i = 0; i < meeting.transcript.size(); ++i)
        ids[meeting.recordingFiles[i % 2]].append(meeting.transcript[i].id);
    meeting.recordingTranscriptIDs = ids;
    return meeting;
}

struct Frame {
    qint64 wallNs = 0;
    qint64 cpuNs = 0;
    int painted = 0;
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

// Counts the widgets painted, for the trace: a frame paints what changed, not the window.
struct PaintCounter : QObject {
    int painted = 0;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++painted;
        return QObject::eventFilter(watched, event);
    }
};
PaintCounter* paints = nullptr;

// How the process came to the tab, for the printed lines.
const char* way = "first opening in a fresh process";
// Whether the process came to the tab as in the application.
bool warmedRun = false;

int paintsSoFar()
{
    return paints ? paints->painted : 0;
}

// Times one step of the main thread as the user gets it: `work`, then the events it queued
// handled, the layout done and what changed painted into the window's backing store (the shown
// window repaints its dirty region in the update request among those events).
template<typename Work>
Frame timed(Work work)
{
    QElapsedTimer wall;
    wall.start();
    const qint64 cpu = threadCpuNs();
    const int before = paintsSoFar();
    work();
    QApplication::processEvents();
    Frame frame{wall.nsecsElapsed(), threadCpuNs() - cpu};
    frame.painted = paintsSoFar() - before;
    return frame;
}

Frame slowest(const Frame& a, const Frame& b)
{
    return a.wallNs >= b.wallNs ? a : b;
}

QString shown(const Frame& frame)
{
    const QString time = QStringLiteral("%1 ms (CPU %2 ms)").arg(frame.wallNs / 1e6, 0, 'f', 1).arg(frame.cpuNs / 1e6, 0, 'f', 1);
    return paints ? QStringLiteral("%1, %2 widgets painted").arg(time).arg(frame.painted) : time;
}

// A change and the frames after it until the tab is still (a delayed layout runs in the next).
template<typename Work>
Frame settle(Work work)
{
    Frame worst = timed(work);
    for (int i = 0; i < 3; ++i)
        worst = slowest(worst, timed([] {}));
    return worst;
}

// A change to the Transcripts tab and the frames after it until the tab is still: a long
// transcript's passages are listed a part each turn after the first.
template<typename Work>
Frame settleListing(const MeetingFilesView& tab, Work work)
{
    Frame worst = settle(work);
    if (qEnvironmentVariableIsSet("QV_BENCH_TRACE"))
        std::fprintf(stderr, "change and three turns after: %s\n", qPrintable(shown(worst)));
    while (tab.isListingPassages()) {
        const Frame turn = timed([] {});
        if (qEnvironmentVariableIsSet("QV_BENCH_TRACE"))
            std::fprintf(stderr, "listing turn: %s, %d rows listed\n", qPrintable(shown(turn)), tab.passageList()->passages().rowCount());
        worst = slowest(worst, turn);
    }
    return slowest(worst, settle([] {}));
}

Frame scrollTranscripts(QScrollArea& area)
{
    Frame worst;
    QScrollBar* bar = area.verticalScrollBar();
    for (int guard = 0; guard < 5000 && bar->value() < bar->maximum(); ++guard) {
        const Frame step = timed([&] { bar->setValue(bar->value() + area.viewport()->height()); });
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
    const auto openTab = [&](std::unique_ptr<MeetingFilesView>& tab) {
        QElapsedTimer wall;
        wall.start();
        const qint64 cpu = threadCpuNs();
        tab = std::make_unique<MeetingFilesView>(controller, players);
        tab->resize(1280, 800);
        tab->show();
        QApplication::processEvents();
        const Frame first{wall.nsecsElapsed(), threadCpuNs() - cpu};
        if (qEnvironmentVariableIsSet("QV_BENCH_TRACE"))
            std::fprintf(stderr, "built, shown and painted: %s\n", qPrintable(shown(first)));
        return slowest(first, settleListing(*tab, [] {}));
    };
    std::unique_ptr<MeetingFilesView> tab;
    // The first time in the process, and again as the application opens it: after other screens
    // have drawn their text and symbols.
    // The workspace the tab opens in has prepared its first use in an idle turn once shown.
    if (warmedRun) {
        QWidget workspace;
        workspace.resize(1280, 800);
        workspace.show();
        QApplication::processEvents();
        MeetingFilesView::prepareFirstUse(workspace);
    }
    const Frame open = openTab(tab);
    tab.reset();
    const Frame reopen = openTab(tab);
    MeetingFilesView& files = *tab;
    const Frame scroll = scrollTranscripts(*files.page());
    const Frame appended = settle([&] {
        QElapsedTimer copying;
        copying.start();
        MeetingSession changed = controller.session();
        MeetingTranscriptSegment passage = changed.transcript.last();
        passage.id = QUuid::createUuid();
        passage.startTime += 4.8;
        passage.endTime += 4.8;
        changed.transcript.append(passage);
        changed.recordingTranscriptIDs->operator[](QStringLiteral("rec-1.wav")).append(passage.id);
        // The new session as the recording makes it, before the tab sees it.
        if (qEnvironmentVariableIsSet("QV_BENCH_TRACE"))
            std::fprintf(stderr, "passage added: the session with it made in %.1f ms\n", copying.nsecsElapsed() / 1e6);
        controller.setSession(changed);
    });
    files.page()->verticalScrollBar()->setValue(0);
    const Frame recording = settleListing(files, [&] { files.selectRecording(QStringLiteral("rec-1.wav")); });
    const int recordingRows = files.passageList()->passages().rowCount();
    const Frame otherRecording = settleListing(files, [&] { files.selectRecording(QStringLiteral("teams-2.wav")); });
    const Frame all = settleListing(files, [&] { files.selectRecording(std::nullopt); });
    const Frame narrower = settleListing(files, [&] { files.resize(900, 800); });
    const Frame scrollNarrow = scrollTranscripts(*files.page());
    std::printf("Transcripts tab, %s (%d passages): open %s, open again %s, slowest scroll frame %s, passage added %s, one recording (%d passages) %s, "
                "the other %s, all again %s, narrower window %s, slowest scroll frame there %s\n",
                way, int(controller.session().transcript.size()), qPrintable(shown(open)), qPrintable(shown(reopen)), qPrintable(shown(scroll)),
                qPrintable(shown(appended)),
                recordingRows, qPrintable(shown(recording)), qPrintable(shown(otherRecording)), qPrintable(shown(all)),
                qPrintable(shown(narrower)), qPrintable(shown(scrollNarrow)));
}

// The Meeting tab.

// The slowest of `times` steps, each `work(i)` and the frame after it.
template<typename Work>
Frame slowestStep(int times, const char* label, Work work)
{
    Frame worst;
    for (int i = 0; i < times; ++i) {
        const Frame step = timed([&] { work(i); });
        if (qEnvironmentVariableIsSet("QV_BENCH_TRACE"))
            std::fprintf(stderr, "%s %d: %s\n", label, i, qPrintable(shown(step)));
        worst = slowest(worst, step);
    }
    return worst;
}

void meetingTab(MeetingSessionController& controller, testsupport::CaptureEnvironment& capture)
{
    const int passages = int(controller.session().transcript.size());
    std::unique_ptr<MeetingConversationTab> tab;
    QElapsedTimer wall;
    wall.start();
    const qint64 cpu = threadCpuNs();
    tab = std::make_unique<MeetingConversationTab>(controller, capture.defaults, [](double, double f, double c) { return std::pair{f, c}; },
                                                  nullptr);
    const Frame built{wall.nsecsElapsed(), threadCpuNs() - cpu};
    tab->resize(1280, 800);
    // The application builds a meeting's workspace in one turn and shows it in the next: opening
    // is the slower of the two.
    const Frame painted = timed([&] { tab->show(); });
    const Frame open = slowest(built, painted);
    if (qEnvironmentVariableIsSet("QV_BENCH_TRACE"))
        std::fprintf(stderr, "open: built in %s, shown and painted in %s\n", qPrintable(shown(built)), qPrintable(shown(painted)));
    // The tab shows its last part on the turns after its first frame: those are part of opening.
    Frame afterOpen = timed([] {});
    for (int turn = 1; turn <= 3; ++turn) {
        const Frame next = turn == 1 ? afterOpen : timed([] {});
        afterOpen = slowest(afterOpen, next);
        if (qEnvironmentVariableIsSet("QV_BENCH_TRACE"))
            std::fprintf(stderr, "open, turn %d after: %s, complete %d\n", turn, qPrintable(shown(next)), int(tab->isComplete()));
    }
    // For a profiler: stop once the tab is open.
    if (qEnvironmentVariableIsSet("QV_BENCH_OPEN_ONLY"))
        return;

    MeetingGuidanceView* guidance = tab->guidanceView();
    const Frame expand = settle([&] { guidance->transcriptDisclosure()->click(); });
    QScrollArea* page = guidance->page();
    const int pageSteps = page->verticalScrollBar()->maximum() / std::max(1, page->viewport()->height()) + 1;
    const Frame scroll = slowestStep(pageSteps, "page step", [&](int) {
        page->verticalScrollBar()->setValue(page->verticalScrollBar()->value() + page->viewport()->height());
    });
    // Back to where the transcript's own list shows, then through it.
    page->ensureWidgetVisible(guidance->transcriptList(), 0, 0);
    timed([] {});
    QScrollBar* list = guidance->transcriptList()->verticalScrollBar();
    const int listSteps = list->maximum() / std::max(1, list->pageStep()) + 2;
    const Frame listScroll = slowestStep(listSteps, "list step", [&](int) { list->setValue(list->value() + list->pageStep()); });
    const Frame arriving = slowestStep(20, "passage", [&](int i) {
        MeetingSession next = controller.session();
        MeetingTranscriptSegment segment;
        segment.speaker = QStringLiteral("Microphone");
        // After the last passage, as passages arrive while recording.
        segment.startTime = (passages + i) * 4.8;
        segment.endTime = segment.startTime + 4.5;
        segment.text = QStringLiteral("A passage that arrived while the column was open, number %1.").arg(i + 1);
        next.transcript.append(segment);
        controller.setSession(std::move(next));
    });
    const Frame selecting = slowestStep(int(tab->cards().size()) - 1, "select", [&](int i) { tab->cards()[i + 1]->click(); });
    guidance->selectNotesTab(MeetingGuidanceView::NotesTab::notes);
    guidance->notesEditor()->setFocus();
    timed([] {});
    const Frame typing = slowestStep(40, "keystroke", [&](int) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(guidance->notesEditor(), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(guidance->notesEditor(), &release);
    });
    // Opened again in the same process, as the application opens it after other screens have
    // drawn their text: the fonts' glyphs are cached by then.
    tab.reset();
    QElapsedTimer again;
    again.start();
    const qint64 againCpu = threadCpuNs();
    tab = std::make_unique<MeetingConversationTab>(controller, capture.defaults, [](double, double f, double c) { return std::pair{f, c}; },
                                                  nullptr);
    const Frame rebuilt{again.nsecsElapsed(), threadCpuNs() - againCpu};
    tab->resize(1280, 800);
    const Frame repainted = timed([&] { tab->show(); });
    const Frame reopen = slowest(rebuilt, repainted);
    if (qEnvironmentVariableIsSet("QV_BENCH_TRACE"))
        std::fprintf(stderr, "open again: built in %s, shown and painted in %s\n", qPrintable(shown(rebuilt)), qPrintable(shown(repainted)));
    std::printf("Meeting tab, %s (%d passages): open %s, slowest turn after opening %s, open again %s, transcript opened %s, slowest page scroll frame %s, slowest transcript scroll frame "
                "%s, passage arriving %s, another point selected %s, keystroke in the notes %s\n",
                way, passages, qPrintable(shown(open)), qPrintable(shown(afterOpen)), qPrintable(shown(reopen)), qPrintable(shown(expand)), qPrintable(shown(scroll)),
                qPrintable(shown(listScroll)), qPrintable(shown(arriving)), qPrintable(shown(selecting)), qPrintable(shown(typing)));
    std::fflush(stdout);
}

// The meetings page, shown and looked at for a moment, as every meeting is reached through it:
// it prepares in its idle turns what a meeting's workspace will need.
void lookAtMeetingsPage(testsupport::CaptureEnvironment& capture)
{
    MeetingLibrary library(capture.folder.filePath(QStringLiteral("listed-meetings")));
    SystemScheduler scheduler;
    MeetingWorkspaces workspaces([](MeetingSession) { return std::unique_ptr<MeetingSessionController>(); });
    MeetingPresentationThemeStore themes(capture.folder.filePath(QStringLiteral("listed-designs")), {}, {});
    RecordingUrlOpener opener;
    MeetingAgentView page(MeetingAgentView::Services{library, MeetingWorkspaceHost::Services{workspaces, themes, scheduler, capture.defaults, opener, {}},
                                                     [](bool) {}, [](QString) {}});
    page.resize(1280, 800);
    page.show();
    benchframes::settle(300);
}

// The whole road as the user takes it: the saved two-hour meeting opened from the meetings page,
// which builds its workspace onto the Meeting tab, then the Transcripts, Setup and Meeting tabs
// chosen in turn. Each step reports its slowest frame (the longest stretch between two free turns
// of the event loop) until the workspace is still.
void workspaceFromPage(testsupport::CaptureEnvironment& capture)
{
    MeetingLibrary library(capture.folder.filePath(QStringLiteral("meetings")));
    const MeetingSession meeting = recordedTwoHourMeeting();
    library.save(meeting);
    QFile timeline(QDir(library.meetingFolder(meeting.id)).filePath(QStringLiteral("recording-timeline.json")));
    timeline.open(QIODevice::WriteOnly);
    timeline.write("{\"rec-1.wav\": 0, \"teams-2.wav\": 0}");
    timeline.close();

    SystemScheduler scheduler;
    MeetingWorkspaces workspaces([&](MeetingSession session) {
        MeetingSessionController::Settings settings;
        settings.automaticAssistanceEnabled = false;
        return std::make_unique<MeetingSessionController>(std::move(session), library,
                                                          std::make_unique<MeetingAudioService>(capture.settings, capture.environment()),
                                                          scheduler, std::move(settings));
    });
    MeetingPresentationThemeStore themes(capture.folder.filePath(QStringLiteral("designs")), {}, {});
    RecordingUrlOpener opener;
    InMemoryAudioPlayerFactory players;
    // The tabs as the application installs them.
    MeetingWorkspaceView::Options options;
    options.installTabs = [&](MeetingWorkspaceView& view) {
        view.setTabFactory(WorkspaceTab::conversation, [&](MeetingSessionController& controller, MeetingWorkspaceView&) -> QWidget* {
            auto* tab = new MeetingConversationTab(
                controller, capture.defaults,
                [](double total, double flow, double chat) {
                    const MeetingColumnWidths widths = MeetingColumnWidths::resolve(total, flow, chat);
                    return std::pair{widths.flow, widths.chat};
                },
                nullptr);
            tab->setPrepareControl(new MeetingPrepareButton(controller, tab));
            return tab;
        });
        view.setTabFactory(WorkspaceTab::files, [&](MeetingSessionController& controller, MeetingWorkspaceView&) -> QWidget* {
            return new MeetingFilesView(controller, players);
        });
    };
    MeetingAgentView page(MeetingAgentView::Services{library,
                                                     MeetingWorkspaceHost::Services{workspaces, themes, scheduler, capture.defaults, opener, options},
                                                     [](bool) {}, [](QString) {}});
    page.resize(1280, 800);
    page.show();
    benchframes::settle(300);

    benchframes::Frames frames;
    // With QV_BENCH_TRACE set, each frame of a step over 3 ms is listed, with its time from the
    // step's start.
    QElapsedTimer sinceStep;
    qint64 lastTick = 0;
    QTimer tracer;
    tracer.setInterval(0);
    QObject::connect(&tracer, &QTimer::timeout, [&] {
        const qint64 now = sinceStep.nsecsElapsed();
        if (now - lastTick > 3000000)
            std::fprintf(stderr, "  frame of %.1f ms ending %.1f ms after the step began\n", (now - lastTick) / 1e6, now / 1e6);
        lastTick = now;
    });
    const auto step = [&](const char* phase, auto work) {
        frames.reset();
        if (qEnvironmentVariableIsSet("QV_BENCH_TRACE")) {
            std::fprintf(stderr, "%s:\n", phase);
            sinceStep.start();
            lastTick = 0;
            tracer.start();
        }
        work();
        benchframes::settle(300);
        tracer.stop();
        const double wall = frames.slowest(), cpu = frames.slowestCpu();
        return QStringLiteral("%1 %2 ms (CPU %3 ms)").arg(QLatin1String(phase)).arg(wall, 0, 'f', 1).arg(cpu, 0, 'f', 1);
    };
    const auto choose = [&](WorkspaceTab tab) {
        return [&page, tab] { page.workspace()->findChild<QAbstractButton*>(WorkspaceTabs::identifier(tab))->click(); };
    };
    QStringList lines;
    lines << step("meeting opened onto its Meeting tab", [&] { page.openMeeting(library.meetings().first()); });
    lines << step("Transcripts chosen", choose(WorkspaceTab::files));
    lines << step("Setup chosen", choose(WorkspaceTab::setup));
    lines << step("Meeting chosen", choose(WorkspaceTab::conversation));
    lines << step("Transcripts chosen again", choose(WorkspaceTab::files));
    // The transcript read with the mouse wheel over its passages: one notch every 16 ms, as a
    // wheel turned on and on. The list of passages leaves the wheel to the page around it, whose
    // viewport takes it.
    auto* files = page.workspace()->findChild<MeetingFilesView*>();
    QTimer wheel;
    int notches = 0;
    wheel.setInterval(16);
    QObject::connect(&wheel, &QTimer::timeout, [&] {
        if (++notches > wheelNotches)
            return wheel.stop();
        QWidget* viewport = files->page()->viewport();
        const QPoint centre = viewport->rect().center();
        QWheelEvent notch(centre, viewport->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(viewport, &notch);
    });
    lines << step("transcript scrolled by wheel notches", [&] {
        wheel.start();
        benchframes::runUntil([&] { return !wheel.isActive(); }, 60000);
    });
    const int scrolledTo = files->page()->verticalScrollBar()->value();
    // Keystrokes on the list of passages: the next passage becomes the current one and the page
    // follows it.
    MeetingPassageList* passages = files->passageList();
    passages->setFocus();
    passages->setCurrentIndex(passages->indexAt(passages->viewport()->mapFrom(files->page()->viewport(), QPoint(40, 40))));
    benchframes::settle(100);
    QTimer keys;
    int pressed = 0;
    keys.setInterval(16);
    QObject::connect(&keys, &QTimer::timeout, [&] {
        if (++pressed > 40)
            return keys.stop();
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(passages, &down);
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
        QApplication::sendEvent(passages, &up);
    });
    lines << step("Down key on the passages", [&] {
        keys.start();
        benchframes::runUntil([&] { return !keys.isActive(); }, 60000);
    });
    lines << step("Setup chosen over the read transcript", choose(WorkspaceTab::setup));
    choose(WorkspaceTab::conversation)();
    benchframes::settle(300);
    // Another point chosen on its card: its prompt and guidance come in and the page follows it,
    // over the frames of their motions.
    lines << step("another point chosen", [&] { page.workspace()->findChild<MeetingTopicCard*>(QStringLiteral("meeting.topic.select.1"))->click(); });
    // Closed with its header's button: saved, the workspace taken down and the meetings page back.
    lines << step("meeting closed", [&] {
        page.workspace()->findChild<QAbstractButton*>(QStringLiteral("meeting.session.close"))->click();
        benchframes::runUntil([&] { return !page.workspace(); }, 60000);
    });
    std::printf("Workspace from the meetings page: the wheel moved the transcript's page by %d pixels in %d notches\n", scrolledTo, wheelNotches);
    std::printf("Workspace from the meetings page, %s (%d passages), slowest frames: %s\n", way, int(meeting.transcript.size()),
                qPrintable(lines.join(QStringLiteral(", "))));
    std::fflush(stdout);
}

// Runs this benchmark again for each tab asked for, fresh and then warmed, each in its own process.
int runEachWay(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList tabs;
    for (const QString& argument : app.arguments().mid(1))
        if (argument.startsWith(QLatin1String("--tab=")))
            tabs << argument;
    if (tabs.isEmpty())
        tabs = {QStringLiteral("--tab=meeting"), QStringLiteral("--tab=transcripts"), QStringLiteral("--tab=workspace")};
    for (const QString& tab : tabs) {
        for (const QString& mode : {QStringLiteral("--fresh"), QStringLiteral("--warmed")}) {
            QProcess run;
            run.setProcessChannelMode(QProcess::ForwardedChannels);
            run.start(QCoreApplication::applicationFilePath(), {tab, mode, QStringLiteral("--passages=%1").arg(passageCount)});
            if (!run.waitForFinished(-1) || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0) {
                std::fprintf(stderr, "the run %s %s failed\n", qPrintable(tab), qPrintable(mode));
                return 1;
            }
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QString only;
    bool fresh = false;
    bool warmed = false;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument.startsWith(QLatin1String("--tab=")))
            only = argument;
        if (argument.startsWith(QLatin1String("--passages=")))
            passageCount = std::max(1, argument.mid(11).toInt());
        fresh = fresh || argument == QLatin1String("--fresh");
        warmed = warmed || argument == QLatin1String("--warmed");
    }
    if (!fresh && !warmed)
        return runEachWay(argc, argv);

    QApplication app(argc, argv);
    // The application's own scroll bars, as main() installs them.
    KitScrollBarStyle::install();
    PaintCounter counter;
    if (qEnvironmentVariableIsSet("QV_BENCH_TRACE")) {
        paints = &counter;
        app.installEventFilter(&counter);
    }
    if (warmed) {
        // The main window and the meetings page come before any meeting's workspace.
        benchframes::warmAsMainWindow();
        way = "as in the application, after the main window's warm-up and the meetings page";
        warmedRun = true;
    }
    testsupport::CaptureEnvironment capture;
    if (warmed)
        lookAtMeetingsPage(capture);
    MeetingLibrary library(capture.folder.filePath(QStringLiteral("meetings")));
    MeetingSessionController::Settings settings;
    settings.automaticAssistanceEnabled = false;
    MeetingSessionController controller(twoHourMeeting(), library,
                                        std::make_unique<MeetingAudioService>(capture.settings, capture.environment()), capture.scheduler,
                                        std::move(settings));

    if (only.isEmpty() || only == QLatin1String("--tab=meeting")) {
        meetingTab(controller, capture);
        if (fresh)
            way = "after the Meeting tab in the same process";
    }
    if (only.isEmpty() || only == QLatin1String("--tab=transcripts"))
        transcriptsTab(capture, library);
    if (only.isEmpty() || only == QLatin1String("--tab=workspace"))
        workspaceFromPage(capture);
    return 0;
}
