// The meetings page over 500 saved meetings: how long the library takes to read them (the
// application reads them in the background) and the memory they take, then the slowest
// main-thread frame while the page opens over a library read in the background, and for each
// key of a search typed and cleared. A "frame" is one stretch between two free turns of the event
// loop (PageFrames.h).
#include "../MainWindowWarmUp.h"
#include "../PageFrames.h"
#include "../ProcessMemory.h"

#include "meeting/controller/MeetingSessionController.h"
#include "meeting/model/MeetingLibrary.h"
#include "meeting/presentation/MeetingPresentationThemeStore.h"
#include "meeting/workspace/MeetingWorkspaces.h"
#include "meeting/workspace/views/MeetingAgentView.h"
#include "meeting/workspace/views/MeetingLibraryList.h"
#include "platform/Scheduler.h"
#include "platform/UrlOpener.h"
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
    {
        QElapsedTimer loading;
        loading.start();
        MeetingLibrary read(root);
        std::printf("library read     %zu meetings in %.1f ms, resident memory +%.1f MB\n", size_t(read.meetings().size()),
                    double(loading.nsecsElapsed()) / 1e6, benchmemory::statusMegabytes("VmRSS:") - before);
    }

    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.ini")));
    SystemScheduler scheduler;
    MeetingPresentationThemeStore themes(folder.filePath(QStringLiteral("designs")), {}, {});
    MeetingWorkspaces workspaces([](MeetingSession) { return std::unique_ptr<MeetingSessionController>(); });
    RecordingUrlOpener opener;

    // The main window has drawn its text and symbols before the meetings page opens.
    benchframes::warmAsMainWindow();

    Frames frames;
    frames.reset();
    QElapsedTimer arriving;
    arriving.start();
    MeetingLibrary library(root, MeetingLibrary::Reading::inBackground);
    QObject::connect(&library, &MeetingLibrary::meetingsChanged, [&] {
        std::printf("library arrives  after %.1f ms in the background\n", double(arriving.nsecsElapsed()) / 1e6);
    });

    MeetingAgentView page(MeetingAgentView::Services{library, MeetingWorkspaceHost::Services{workspaces, themes, scheduler, defaults, opener, {}},
                                                     [](bool) {}, [](QString) {}});
    page.resize(1088, 699);
    page.show();
    benchframes::settle(300);
    double slowest = frames.report("open");

    auto* search = page.findChild<QLineEdit*>(QStringLiteral("meeting.library.search"));
    if (library.isLoading() || page.list()->model()->rowCount() != 500)
        std::printf("the library had not arrived\n");
    for (const QChar key : QStringLiteral("budget")) {
        frames.reset();
        QTest::keyClick(search, key.toLatin1());
        benchframes::settle(100);
        slowest = std::max(slowest, frames.report(QStringLiteral("key %1 (%2 rows)").arg(key).arg(page.list()->model()->rowCount())));
    }
    for (int i = 0; i < 6; ++i) {
        frames.reset();
        QTest::keyClick(search, Qt::Key_Backspace);
        benchframes::settle(100);
        slowest = std::max(slowest, frames.report(QStringLiteral("backspace (%1)").arg(page.list()->model()->rowCount())));
    }
    std::printf("slowest frame    %.2f ms; peak resident memory %.1f MB\n", slowest, benchmemory::statusMegabytes("VmHWM:"));
    return 0;
}
