// The meetings page over 500 saved meetings: how long the library takes to read them, and the
// slowest main-thread frame while the page opens and while a search is typed and cleared; the
// process's memory after loading. A "frame" is one stretch between two free turns of the event
// loop (PageFrames.h).
#include "../PageFrames.h"
#include "../ProcessMemory.h"

#include "meeting/controller/MeetingSessionController.h"
#include "meeting/model/MeetingLibrary.h"
#include "meeting/presentation/MeetingPresentationThemeStore.h"
#include "meeting/workspace/MeetingWorkspaces.h"
#include "meeting/workspace/views/MeetingAgentView.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

using benchframes::Frames;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir folder;
    const QString root = folder.filePath(QStringLiteral("meetings"));
    {
        MeetingLibrary writer(root);
        for (int i = 0; i < 500; ++i) {
            MeetingSession meeting = MeetingSession::newDraft();
            meeting.title = QStringLiteral("Discovery %1 ").arg(i) + benchframes::sampleText(i, 3, 5);
            meeting.company = QStringLiteral("Company %1").arg(i % 40);
            meeting.durationSeconds = i * 61;
            for (int t = 0; t < 8; ++t) {
                MeetingTopic topic;
                topic.title = benchframes::sampleText(i + t, 4, 6);
                topic.question = benchframes::sampleText(i * t, 10, 10);
                meeting.topics << topic;
            }
            writer.save(meeting);
        }
    }
    benchmemory::resetPeakMemory();
    const double before = benchmemory::statusMegabytes("VmRSS:");
    QElapsedTimer loading;
    loading.start();
    MeetingLibrary library(root);
    std::printf("library load     %zu meetings in %.1f ms, resident memory +%.1f MB\n", size_t(library.meetings().size()),
                double(loading.nsecsElapsed()) / 1e6, benchmemory::statusMegabytes("VmRSS:") - before);

    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.ini")));
    SystemScheduler scheduler;
    MeetingPresentationThemeStore themes(folder.filePath(QStringLiteral("designs")), {}, {});
    MeetingWorkspaces workspaces([](MeetingSession) { return std::unique_ptr<MeetingSessionController>(); });

    Frames frames;
    frames.reset();
    MeetingAgentView page(MeetingAgentView::Services{library, MeetingWorkspaceHost::Services{workspaces, themes, scheduler, defaults, {}},
                                                     [](bool) {}, [](QString) {}});
    page.resize(1088, 699);
    page.show();
    benchframes::settle(300);
    double slowest = frames.report("open");

    auto* search = page.findChild<QLineEdit*>(QStringLiteral("meeting.library.search"));
    frames.reset();
    QTest::keyClicks(search, QStringLiteral("budget"), Qt::NoModifier, 20);
    benchframes::settle(200);
    search->clear();
    benchframes::settle(200);
    slowest = std::max(slowest, frames.report("search"));
    std::printf("slowest frame    %.2f ms; peak resident memory %.1f MB\n", slowest, benchmemory::statusMegabytes("VmHWM:"));
    return 0;
}
