// The main window destroyed while a meeting's workspace is open, as quitting destroys it: its
// pages go while the window is still whole, so nothing they report on their way out (a meeting's
// workspace closing) reaches a window that is half destroyed. The sanitizers of the test build
// end the program at such a call. Quitting while a document of the meeting is being read ends
// the reading at once.
#include "DemoApplication.h"
#include "PdfFixtures.h"
#include "TestSupport.h"

#include "meeting/controller/MeetingSessionController.h"
#include "meeting/model/MeetingLibrary.h"
#include "meeting/workspace/MeetingWorkspaces.h"
#include "meeting/workspace/views/MeetingAgentView.h"
#include "meeting/workspace/views/MeetingWorkspaceHost.h"
#include "meeting/workspace/views/MeetingWorkspaceView.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Saves a meeting and opens it on the meetings page; its page.
MeetingAgentView* openMeeting(SettingsApplication& started, ContentView& shell)
{
    MeetingLibrary& library = started.services.meetingLibrary();
    if (!testsupport::waitUntil([&] { return !library.isLoading(); }, 10000))
        return nullptr;
    MeetingSession meeting = MeetingSession::newDraft();
    meeting.title = QStringLiteral("Budget review");
    library.save(meeting);

    shell.select(QuillvoiceDestination::meetings);
    auto* page = qobject_cast<MeetingAgentView*>(shell.currentPage());
    if (page == nullptr)
        return nullptr;
    page->openMeeting(library.meetings().first());
    return page->workspace() != nullptr && shell.isMeetingWorkspaceOpen() ? page : nullptr;
}

} // namespace

TEST(MainWindowTeardown, TheWindowGoesWhileAMeetingIsOpen)
{
    auto started = std::make_unique<SettingsApplication>(QString());
    ContentView* shell = started->shell();
    ASSERT_NE(shell, nullptr);
    MeetingAgentView* page = openMeeting(*started, *shell);
    ASSERT_NE(page, nullptr);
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

// Quitting (the tray's Quit, or SIGTERM) while a PDF of the open meeting is being read: the
// reading is called off as the event loop ends, so the end of the program, which waits for its
// background work, does not wait for the page being read, and no reading process is left. The
// log says so; a reading left to run on would end at its limit with another message.
TEST(MainWindowTeardown, QuittingCallsOffADocumentsReading)
{
    testsupport::TempFolder folder;
    const QString slow = folder.filePath(QStringLiteral("slow.pdf"));
    pdffixtures::writeSlowPdf(slow, 2, qint64(64) << 20);
    auto started = std::make_unique<SettingsApplication>(QString());
    ContentView* shell = started->shell();
    ASSERT_NE(shell, nullptr);
    MeetingAgentView* page = openMeeting(*started, *shell);
    ASSERT_NE(page, nullptr);
    page->workspace()->controller().importDocuments({slow});
    ASSERT_TRUE(testsupport::waitUntil([] { return pdffixtures::pdfReadersRunning() == 1; }, 60000));

    // As in the program: the event loop ends, then the window and the services go.
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
    started.reset();
    EXPECT_EQ(pdffixtures::pdfReadersRunning(), 0);
    QFile log(AppPaths::logFile());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_TRUE(text.contains("A document was not imported: slow.pdf was not imported: the import was called off.")) << text.toStdString();
}
