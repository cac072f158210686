// The main window destroyed while a meeting's workspace is open, as quitting destroys it: its
// pages go while the window is still whole, so nothing they report on their way out (a meeting's
// workspace closing) reaches a window that is half destroyed. The sanitizers of the test build
// end the program at such a call.
#include "DemoApplication.h"
#include "TestSupport.h"

#include "meeting/model/MeetingLibrary.h"
#include "meeting/workspace/MeetingWorkspaces.h"
#include "meeting/workspace/views/MeetingAgentView.h"
#include "meeting/workspace/views/MeetingWorkspaceHost.h"
#include "meeting/workspace/views/MeetingWorkspaceView.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <memory>

TEST(MainWindowTeardown, TheWindowGoesWhileAMeetingIsOpen)
{
    auto started = std::make_unique<SettingsApplication>(QString());
    ContentView* shell = started->shell();
    ASSERT_NE(shell, nullptr);
    MeetingLibrary& library = started->services.meetingLibrary();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !library.isLoading(); }, 10000));
    MeetingSession meeting = MeetingSession::newDraft();
    meeting.title = QStringLiteral("Budget review");
    library.save(meeting);

    shell->select(QuillvoiceDestination::meetings);
    auto* page = qobject_cast<MeetingAgentView*>(shell->currentPage());
    ASSERT_NE(page, nullptr);
    page->openMeeting(library.meetings().first());
    ASSERT_NE(page->workspace(), nullptr);
    ASSERT_TRUE(shell->isMeetingWorkspaceOpen());
    // Every tab of the workspace built and shown once.
    MeetingWorkspaceView* workspace = page->workspace()->view();
    for (const WorkspaceTab tab : {WorkspaceTab::conversation, WorkspaceTab::files, WorkspaceTab::setup}) {
        workspace->selectTab(tab);
        testsupport::processEvents();
    }

    // The window goes, and then the services, as at the end of the program.
    QPointer<QWidget> window(&started->app.scene());
    started.reset();
    EXPECT_TRUE(window.isNull());
}
