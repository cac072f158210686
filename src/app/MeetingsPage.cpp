#include "app/MeetingsPage.h"

#include "app/AppServices.h"
#include "meeting/files/views/MeetingFilesView.h"
#include "meeting/files/views/MeetingGuidanceView.h"
#include "meeting/workspace/views/MeetingAgentView.h"
#include "meeting/workspace/views/MeetingConversationTab.h"
#include "meeting/workspace/views/MeetingWorkspaceWidgets.h"
#include "platform/linux/DesktopUrlOpener.h"
#include "platform/linux/QtAudioPlayer.h"
#include "ui/shell/ContentView.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QPointer>
#include <QProcess>
#include <QUrl>

namespace {

// GNOME's "enable-animations" switch, read once without waiting for it: false (motion allowed)
// until the answer arrives, and where the setting does not exist.
bool reduceMotion()
{
    static bool reduced = false;
    static bool asked = false;
    if (!asked) {
        asked = true;
        // Owned by the application, so a question still open when the event loop ends (a quit
        // right after the page opened) goes with the application instead of being left behind.
        auto* process = new QProcess(QCoreApplication::instance());
        QObject::connect(process, &QProcess::finished, process, [process](int code, QProcess::ExitStatus status) {
            if (status == QProcess::NormalExit && code == 0)
                reduced = process->readAllStandardOutput().trimmed() == "false";
            process->deleteLater();
        });
        QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError) { process->deleteLater(); });
        process->start(QStringLiteral("gsettings"), {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations")});
    }
    return reduced;
}

} // namespace

QWidget* makeMeetingsPage(AppServices& services, ContentView& shell)
{
    QPointer<ContentView> guarded(&shell);
    MeetingWorkspaceView::Options options;
    options.reduceMotion = reduceMotion();
    // The Meeting and Transcripts tabs of every workspace the page opens.
    auto players = std::make_shared<QtAudioPlayerFactory>();
    UserDefaults& defaults = services.userDefaults();
    options.installTabs = [players, &defaults](MeetingWorkspaceView& view) {
        view.setTabFactory(WorkspaceTab::conversation, [&defaults](MeetingSessionController& controller, MeetingWorkspaceView& host) -> QWidget* {
            QPointer<MeetingWorkspaceView> guardedHost(&host);
            auto* tab = new MeetingConversationTab(
                controller, defaults,
                [](double total, double flow, double chat) {
                    const MeetingColumnWidths widths = MeetingColumnWidths::resolve(total, flow, chat);
                    return std::pair{widths.flow, widths.chat};
                },
                [guardedHost](const MeetingReference& reference) {
                    if (guardedHost)
                        guardedHost->showDocumentPreview(reference);
                });
            // The point list ends with the same prepare control as the Setup tab's plan card.
            tab->setPrepareControl(new MeetingPrepareButton(controller, tab));
            tab->guidanceView()->setReduceMotion(reduceMotion());
            return tab;
        });
        view.setTabFactory(WorkspaceTab::files, [players](MeetingSessionController& controller, MeetingWorkspaceView&) -> QWidget* {
            return new MeetingFilesView(controller, *players);
        });
    };
    MeetingAgentView::Services pageServices{
        services.meetingLibrary(),
        MeetingWorkspaceHost::Services{services.meetingWorkspaces(), services.presentationThemes(), services.scheduler(), services.userDefaults(),
                                       services.urlOpener(), options},
        [guarded](bool open) {
            if (guarded)
                guarded->setMeetingWorkspaceOpen(open);
        },
        [](const QString& folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); },
    };
    return new MeetingAgentView(std::move(pageServices));
}
