// The meetings page and the workspace of an open meeting, offscreen, over a real meetings folder
// and a controller with a generated microphone; time moves only when the test moves it.
#include "CaptureTestSupport.h"
#include "ScreenRender.h"
#include "TestSupport.h"

#include "meeting/audio/MeetingAudioService.h"
#include "meeting/controller/MeetingSessionController.h"
#include "meeting/model/MeetingLibrary.h"
#include "meeting/presentation/MeetingPresentationThemeStore.h"
#include "meeting/presentation/views/MeetingDesignView.h"
#include "meeting/presentation/views/MeetingPresentationCoordinator.h"
#include "meeting/presentation/views/MeetingPresentationView.h"
#include "meeting/workspace/MeetingLibraryListing.h"
#include "meeting/workspace/MeetingWorkspaceState.h"
#include "meeting/workspace/MeetingWorkspaces.h"
#include "meeting/workspace/views/MeetingAgentView.h"
#include "meeting/workspace/views/MeetingDocumentPreviewView.h"
#include "meeting/workspace/views/MeetingLibraryList.h"
#include "meeting/workspace/views/MeetingWorkspaceHost.h"
#include "meeting/workspace/views/MeetingSetupTab.h"
#include "meeting/workspace/views/MeetingWorkspaceView.h"
#include "meeting/workspace/views/MeetingWorkspaceWidgets.h"
#include "platform/UrlOpener.h"
#include "ui/Appearance.h"
#include "ui/LoftPalette.h"
#include "ui/kit/KitAppearance.h"
#include "ui/kit/KitLabel.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QMenu>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QSlider>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using testsupport::CaptureEnvironment;

namespace {

class MeetingWorkspaceTest : public ::testing::Test {
protected:
    MeetingWorkspaceTest()
        : library(capture.folder.filePath(QStringLiteral("meetings")))
        , themes(capture.folder.filePath(QStringLiteral("designs")), {}, {})
        , workspaces([this](MeetingSession session) { return makeController(std::move(session)); })
    {
        GeneratedAudioSource::Plan plan;
        plan.generator = GeneratedAudioSource::sine(440, 0.5, 16000);
        capture.sources.setDefaultPlan(plan);
    }

    std::unique_ptr<MeetingSessionController> makeController(MeetingSession session)
    {
        MeetingSessionController::Settings settings;
        settings.automaticAssistanceEnabled = false;
        settings.transcribeRecording = [](QString, QStringList, MeetingIntelligence::Cancellation) -> QCoro::Task<QList<MeetingTranscriptSegment>> {
            co_return {};
        };
        settings.saveHistoryRecording = [](QUuid, QString, QString, double, QString) -> QCoro::Task<bool> { co_return true; };
        return std::make_unique<MeetingSessionController>(std::move(session), library,
                                                          std::make_unique<MeetingAudioService>(capture.settings, capture.environment()),
                                                          capture.scheduler, std::move(settings));
    }

    MeetingSession savedMeeting(const QString& title)
    {
        MeetingSession meeting = MeetingSession::newDraft();
        meeting.title = title;
        library.save(meeting);
        return meeting;
    }

    MeetingAgentView::Services pageServices()
    {
        return MeetingAgentView::Services{library, MeetingWorkspaceHost::Services{workspaces, themes, capture.scheduler, capture.defaults, opener, {}},
                                          [this](bool open) { workspaceOpen = open; }, [this](QString folder) { revealed.append(folder); }};
    }

    // Makes every save of that meeting fail: its record's place is taken by a folder.
    void breakSaving(const QUuid& id)
    {
        const QString record = QDir(library.meetingFolder(id)).filePath(MeetingLibrary::meetingFileName());
        QFile::remove(record);
        ASSERT_TRUE(QDir().mkpath(record + QStringLiteral("/blocked")));
    }
    void repairSaving(const QUuid& id)
    {
        ASSERT_TRUE(QDir(QDir(library.meetingFolder(id)).filePath(MeetingLibrary::meetingFileName())).removeRecursively());
    }

    // Moves the clock on until `done` holds. Saves end on the library's writer thread and imports
    // on a worker thread, which take the real time they take: each step leaves them a little, and
    // only a hang meets the deadline.
    template<typename Done>
    void settleUntil(Done done)
    {
        const QDeadlineTimer deadline(60000);
        while (!done() && !deadline.hasExpired()) {
            capture.scheduler.advance(5);
            if (!done())
                QThread::usleep(100);
        }
    }

    template<typename T>
    static T* child(QWidget* root, const QString& name)
    {
        return root->findChild<T*>(name);
    }

    CaptureEnvironment capture;
    MeetingLibrary library;
    MeetingPresentationThemeStore themes;
    MeetingWorkspaces workspaces;
    bool workspaceOpen = false;
    QStringList revealed;
    RecordingUrlOpener opener;
};

} // namespace

TEST(MeetingListing, DurationTexts)
{
    const QList<std::pair<double, const char*>> cases{{-5, "00:00"},      {0, "00:00"},      {59.9, "00:59"},     {65, "01:05"},
                                                      {3599.99, "59:59"}, {3600, "1:00:00"}, {7325, "2:02:05"}, {360000, "100:00:00"}};
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(formatMeetingDuration(seconds), QString::fromLatin1(text)) << seconds;
}

TEST(MeetingListing, SearchKeepsNewestFirstAndTheLibrarysOrderForTies)
{
    const QDateTime noon(QDate(2027, 1, 4), QTime(12, 0), Qt::UTC);
    auto meeting = [&](const char* title, const char* company, QDateTime updated) {
        MeetingSession session = MeetingSession::newDraft();
        session.title = QString::fromUtf8(title);
        session.company = QString::fromUtf8(company);
        session.objective = QStringLiteral("Explore");
        session.updatedAt = updated;
        return session;
    };
    const QList<MeetingSession> meetings{meeting("Kick-off", "Acme", noon), meeting("Review", "Globex", noon.addSecs(60)),
                                         meeting("Résumé talk", "", noon), meeting("Follow-up", "Acme", noon)};
    auto titles = [&](const QString& search) {
        QStringList result;
        for (const MeetingSession& session : filteredMeetings(meetings, search))
            result << session.title;
        return result.join(QLatin1Char('|'));
    };
    EXPECT_EQ(titles(QString()), QString::fromUtf8("Review|Kick-off|Résumé talk|Follow-up"));
    EXPECT_EQ(titles(QStringLiteral("ACME")), QStringLiteral("Kick-off|Follow-up"));
    EXPECT_EQ(titles(QStringLiteral(" acme")), QStringLiteral("Kick-off|Follow-up"));
    EXPECT_EQ(titles(QStringLiteral("resume")), QString());
    EXPECT_EQ(titles(QStringLiteral(" ")).count(QLatin1Char('|')), 3);
    EXPECT_EQ(titles(QStringLiteral("nothing like it")), QString());

    MeetingSession bare = meeting("Bare", "", noon);
    bare.company.clear();
    EXPECT_EQ(meetingDetailLine(bare, QLocale::c()).count(QStringLiteral(" \u00b7 ")), 2);
    EXPECT_TRUE(meetingDetailLine(bare, QLocale::c()).endsWith(QStringLiteral("0 files \u00b7 0/0 covered")));
    bare.durationSeconds = 65;
    EXPECT_TRUE(meetingDetailLine(bare, QLocale::c()).endsWith(QStringLiteral(" \u00b7 01:05")));
}

TEST(MeetingListing, TheDetailLineSaysFileInTheSingular)
{
    const QList<std::pair<int, const char*>> cases{{0, " \u00b7 0 files \u00b7 "}, {1, " \u00b7 1 file \u00b7 "}, {2, " \u00b7 2 files \u00b7 "}};
    for (const auto& [count, text] : cases) {
        MeetingSession session = MeetingSession::newDraft();
        session.company = QStringLiteral("Acme");
        for (int i = 0; i < count; ++i)
            session.documents << MeetingDocument{};
        const QString line = meetingDetailLine(session, QLocale::c());
        EXPECT_TRUE(line.contains(QString::fromUtf8(text))) << line.toStdString();
    }
}

TEST(MeetingWorkspaceRules, ColumnWidthsAndTheFirstTab)
{
    struct Case {
        double width, flow, chat, expectedFlow, expectedChat;
    };
    for (const Case& c : {Case{1010, 280, 320, 280, 320}, Case{900, 280, 320, 225, 265}, Case{700, 280, 320, 131.82, 158.18},
                          Case{400, 280, 320, 0, 0}, Case{1500, 1000, 50, 480, 240}, Case{2000, std::nan(""), 320, 200, 320}}) {
        const MeetingColumnWidths widths = MeetingColumnWidths::resolve(c.width, c.flow, c.chat);
        EXPECT_NEAR(widths.flow, c.expectedFlow, 0.01) << c.width;
        EXPECT_NEAR(widths.chat, c.expectedChat, 0.01) << c.width;
    }

    MeetingSession fresh = MeetingSession::newDraft();
    EXPECT_EQ(WorkspaceTabs::initial(false, fresh), WorkspaceTab::setup);
    EXPECT_EQ(WorkspaceTabs::initial(true, fresh), WorkspaceTab::conversation);
    MeetingSession recorded = fresh;
    recorded.recordingFiles << QStringLiteral("meeting-1.wav");
    EXPECT_EQ(WorkspaceTabs::initial(false, recorded), WorkspaceTab::conversation);
    MeetingSession transcribed = fresh;
    transcribed.transcript << MeetingTranscriptSegment{};
    EXPECT_EQ(WorkspaceTabs::initial(false, transcribed), WorkspaceTab::conversation);
    EXPECT_EQ(WorkspaceTabs::identifier(WorkspaceTab::files), QStringLiteral("meeting.tab.files"));
    EXPECT_FALSE(WorkspaceTabs::fromRawValue(QStringLiteral("files")));
}

// Typing saves once, 0.4 s after the last key; what the workspace's fields do not hold is saved
// by the operation that changes it, not by the autosave.
TEST_F(MeetingWorkspaceTest, AutosaveFollowsTheLastEditOfTheWorkspaceFields)
{
    MeetingSession meeting = savedMeeting(QStringLiteral("Plan"));
    MeetingTopic topic;
    topic.title = QStringLiteral("Costs");
    meeting.topics << topic;
    library.save(meeting);
    MeetingSessionController& controller = workspaces.open(library.meetings().first());
    MeetingWorkspaceAutosave autosave(controller, capture.scheduler);
    QSignalSpy saves(&library, &MeetingLibrary::meetingsChanged);

    // The autosave writes on the library's writer thread: a write handed over has ended, and said
    // so, once waitForWrites() returns.
    MeetingSession typing = controller.session();
    for (const QChar key : QStringLiteral("Budget")) {
        typing.title += key;
        controller.setSession(typing);
        capture.scheduler.advance(300);
    }
    library.waitForWrites(controller.session().id);
    EXPECT_EQ(saves.count(), 0);
    capture.scheduler.advance(99);
    library.waitForWrites(controller.session().id);
    EXPECT_EQ(saves.count(), 0);
    capture.scheduler.advance(1);
    library.waitForWrites(controller.session().id);
    EXPECT_EQ(saves.count(), 1);
    EXPECT_EQ(library.meetings().first().title, QStringLiteral("PlanBudget"));

    MeetingSession covered = controller.session();
    covered.topics[0].status = MeetingTopicStatus::covered;
    controller.setSession(covered);
    capture.scheduler.advance(1000);
    EXPECT_FALSE(autosave.isPending());

    MeetingSession notes = controller.session();
    notes.topics[0].notes = QStringLiteral("Ask about the budget owner");
    controller.setSession(notes);
    EXPECT_TRUE(autosave.isPending());
    capture.scheduler.advance(400);
    library.waitForWrites(controller.session().id);
    EXPECT_EQ(library.meetings().first().topics[0].notes, QStringLiteral("Ask about the budget owner"));

    autosave.leave();
    MeetingSession late = controller.session();
    late.consentAcknowledged = true;
    controller.setSession(late);
    EXPECT_FALSE(autosave.isPending());
}

// The page: search, create, open, close, delete; and a workspace whose meeting cannot be saved
// outlives the page with its edits and comes back with it.
TEST_F(MeetingWorkspaceTest, LibraryPageAndAWorkspaceThatCannotSave)
{
    const MeetingSession acme = savedMeeting(QStringLiteral("Acme kick-off"));
    savedMeeting(QStringLiteral("Globex review"));
    auto page = std::make_unique<MeetingAgentView>(pageServices());
    page->resize(820, 600);
    page->show();
    EXPECT_EQ(child<KitLabel>(page.get(), QStringLiteral("meeting.library.count"))->text(), QStringLiteral("2 saved meetings"));
    page->setSearchText(QStringLiteral("ACME"));
    ASSERT_EQ(page->shownMeetings().size(), 1);
    page->setSearchText(QStringLiteral("nothing"));
    EXPECT_TRUE(page->shownMeetings().isEmpty());
    EXPECT_FALSE(child<QWidget>(page.get(), QStringLiteral("meeting.library.noMatch"))->isHidden());
    EXPECT_TRUE(page->list()->isHidden());
    page->setSearchText(QString());
    EXPECT_TRUE(screenrender::savePng(page.get(), QStringLiteral("meetings-library.png")));

    page->setModuleEnabled(false);
    EXPECT_FALSE(child<QAbstractButton>(page.get(), QStringLiteral("meeting.library.create"))->isEnabled());
    page->setModuleEnabled(true);

    QTest::mouseClick(child<QAbstractButton>(page.get(), QStringLiteral("meeting.library.create")), Qt::LeftButton);
    ASSERT_NE(page->workspace(), nullptr);
    EXPECT_TRUE(workspaceOpen);
    EXPECT_EQ(library.meetings().size(), 3);
    MeetingWorkspaceView* view = page->workspace()->view();
    EXPECT_EQ(view->selectedTab(), WorkspaceTab::setup);
    EXPECT_TRUE(screenrender::savePng(page.get(), QStringLiteral("meetings-workspace-setup.png")));

    // Start without consent: Setup in front, the message, no recording.
    view->selectTab(WorkspaceTab::files);
    QTest::mouseClick(child<QAbstractButton>(view, QStringLiteral("meeting.session.start")), Qt::LeftButton);
    EXPECT_EQ(view->selectedTab(), WorkspaceTab::setup);
    EXPECT_TRUE(view->controller().errorMessage().value_or(QString()).startsWith(QStringLiteral("Before recording, confirm")));
    EXPECT_FALSE(view->controller().isStarting());
    QTest::mouseClick(child<QAbstractButton>(view, QStringLiteral("meeting.error.dismiss")), Qt::LeftButton);
    EXPECT_FALSE(view->controller().errorMessage().has_value() && !view->controller().errorMessage()->isEmpty());

    // With consent, Start brings the Meeting tab forward and the Stop button shows the pulsing dot.
    child<QCheckBox>(view, QStringLiteral("meeting.consent"))->click();
    EXPECT_TRUE(view->controller().session().consentAcknowledged);
    view->selectTab(WorkspaceTab::setup);
    QTest::mouseClick(child<QAbstractButton>(view, QStringLiteral("meeting.session.start")), Qt::LeftButton);
    EXPECT_EQ(view->selectedTab(), WorkspaceTab::conversation);
    settleUntil([&] { return view->controller().isRecording(); });
    ASSERT_TRUE(view->controller().isRecording());
    auto* dot = child<MeetingRecordingIndicator>(view, QStringLiteral("meeting.session.recordingDot"));
    ASSERT_NE(dot, nullptr);
    EXPECT_FALSE(dot->reduceMotion());
    capture.scheduler.advance(2000);
    EXPECT_TRUE(screenrender::savePng(page.get(), QStringLiteral("meetings-workspace-recording.png")));
    // The Stop button's words are drawn in the inverse colour, readable on its dark capsule.
    auto* elapsed = child<QLabel>(view, QStringLiteral("meeting.session.elapsed"));
    ASSERT_NE(elapsed, nullptr);
    EXPECT_GT(elapsed->palette().color(elapsed->foregroundRole()).lightness(), 200);
    QTest::mouseClick(child<QAbstractButton>(view, QStringLiteral("meeting.session.stop")), Qt::LeftButton);
    settleUntil([&] { return !view->controller().isStopping() && !view->controller().isTranscribing() && !view->controller().isRecording(); });
    EXPECT_EQ(view->controller().session().recordingFiles.size(), 1);

    // Close that cannot save: the workspace stays, with Close usable again and the warning shown.
    const QUuid id = view->controller().session().id;
    auto* title = child<QLineEdit>(view, QStringLiteral("meeting.session.title"));
    title->setFocus();
    title->selectAll();
    QTest::keyClicks(title, QStringLiteral("Northwind"));
    breakSaving(id);
    QTest::mouseClick(view->closeButton(), Qt::LeftButton);
    settleUntil([&] { return !view->isClosing(); });
    ASSERT_NE(page->workspace(), nullptr);
    EXPECT_TRUE(view->closeButton()->isEnabled());
    EXPECT_TRUE(view->controller().errorMessage().value_or(QString()).startsWith(QStringLiteral("Meeting could not be saved: ")));
    EXPECT_FALSE(child<QWidget>(view, QStringLiteral("meeting.error"))->isHidden());

    // Another page takes the place: the edits stay with the kept workspace and come back.
    page.reset();
    settleUntil([&] { return !workspaces.isClosing(); });
    EXPECT_FALSE(workspaceOpen);
    ASSERT_NE(workspaces.kept(), nullptr);
    page = std::make_unique<MeetingAgentView>(pageServices());
    ASSERT_NE(page->workspace(), nullptr);
    EXPECT_EQ(page->workspace()->controller().session().title, QStringLiteral("Northwind"));
    EXPECT_TRUE(workspaceOpen);

    // Once the meeting can be saved again, Close saves it and brings the list back.
    repairSaving(id);
    QTest::mouseClick(page->workspace()->view()->closeButton(), Qt::LeftButton);
    settleUntil([&] { return page->workspace() == nullptr; });
    EXPECT_EQ(page->workspace(), nullptr);
    EXPECT_FALSE(workspaceOpen);
    settleUntil([&] { return workspaces.kept() == nullptr && !workspaces.isClosing(); });
    bool found = false;
    for (const MeetingSession& saved : library.meetings())
        found = found || (saved.id == id && saved.title == QStringLiteral("Northwind"));
    EXPECT_TRUE(found);

    // Delete after the confirmation.
    page->askToDelete(acme);
    ASSERT_NE(page->deleteAlert(), nullptr);
    child<QAbstractButton>(page->deleteAlert(), QStringLiteral("meeting.library.deleteConfirm"))->click();
    EXPECT_FALSE(QFileInfo::exists(library.meetingFolder(acme.id)));
    EXPECT_EQ(library.meetings().size(), 2);
}

// The rows of the list: a click, Return or a screen reader's action opens a meeting; the row's
// button and Shift+F10 give its menu, which reveals and deletes; a screen reader reads each row by
// its title and detail.
// While a library of saved meetings is still being read the page says it is loading, and gives no
// count of meetings; once read, the count and the rows.
TEST_F(MeetingWorkspaceTest, ThePageSaysItIsLoadingUntilTheLibraryIsRead)
{
    savedMeeting(QStringLiteral("Acme kick-off"));
    savedMeeting(QStringLiteral("Globex review"));
    MeetingLibrary reading(library.rootDirectory(), MeetingLibrary::Reading::inBackground);
    ASSERT_TRUE(reading.isLoading());
    MeetingAgentView page(MeetingAgentView::Services{
        reading, MeetingWorkspaceHost::Services{workspaces, themes, capture.scheduler, capture.defaults, opener, {}}, [](bool) {}, [](QString) {}});
    page.resize(820, 600);
    page.show();
    auto* count = child<KitLabel>(&page, QStringLiteral("meeting.library.count"));
    auto* loading = child<KitLabel>(&page, QStringLiteral("meeting.library.loadingText"));
    ASSERT_NE(loading, nullptr);
    EXPECT_FALSE(count->isVisible());
    EXPECT_TRUE(loading->isVisible());
    EXPECT_EQ(loading->text(), QStringLiteral("Loading saved meetings…"));
    EXPECT_FALSE(child<QWidget>(&page, QStringLiteral("meeting.library.empty"))->isVisible());

    ASSERT_TRUE(testsupport::waitUntil([&] { return !reading.isLoading(); }, 10000));
    EXPECT_TRUE(count->isVisible());
    EXPECT_TRUE(count->text().startsWith(QStringLiteral("2 ")));
    EXPECT_FALSE(loading->isVisible());
    EXPECT_EQ(page.shownMeetings().size(), 2);
}

// The search field's placeholder reads at 4.5:1 on its card in both appearances, as drawn.
TEST_F(MeetingWorkspaceTest, TheSearchPlaceholderReadsInBothAppearances)
{
    savedMeeting(QStringLiteral("Acme kick-off"));
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        QWidget window;
        window.setAutoFillBackground(true);
        KitAppearance::apply(&window, appearance);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* page = new MeetingAgentView(pageServices());
        layout->addWidget(page);
        window.resize(820, 600);
        window.show();
        QApplication::processEvents();
        auto* search = child<QLineEdit>(page, QStringLiteral("meeting.library.search"));
        ASSERT_TRUE(search->text().isEmpty());
        const QImage picture = window.grab(QRect(search->mapTo(&window, QPoint()), search->size())).toImage();
        const QColor background = picture.pixelColor(1, 1);
        qreal strongest = 1;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x)
                strongest = std::max(strongest, screenrender::contrast(picture.pixelColor(x, y), background));
        }
        EXPECT_GE(strongest, 4.5) << (appearance == Appearance::dark ? "dark" : "light");
    }
}

TEST_F(MeetingWorkspaceTest, OneSavedMeetingIsCountedInTheSingular)
{
    savedMeeting(QStringLiteral("Acme kick-off"));
    MeetingAgentView page(pageServices());
    EXPECT_EQ(child<KitLabel>(&page, QStringLiteral("meeting.library.count"))->text(), QStringLiteral("1 saved meeting"));
}

TEST_F(MeetingWorkspaceTest, LibraryRowsOpenAndOfferTheirActionsByMouseAndKeyboard)
{
    const MeetingSession older = savedMeeting(QStringLiteral("Acme kick-off"));
    MeetingSession newer = MeetingSession::newDraft();
    newer.title = QStringLiteral("Globex review");
    newer.company = QStringLiteral("Globex");
    newer.updatedAt = older.updatedAt.addSecs(60);
    library.save(newer);
    auto page = std::make_unique<MeetingAgentView>(pageServices());
    page->resize(820, 600);
    page->show();
    MeetingLibraryList* list = page->list();
    ASSERT_EQ(list->model()->rowCount(), 2);
    auto rowRect = [&](int row) { return list->visualRect(list->model()->index(row, 0)); };

    // The pointer over the first row's menu button; the keyboard's ring on the second row.
    page->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(page.get()));
    list->setFocus(Qt::TabFocusReason);
    list->setCurrentIndex(list->model()->index(1, 0));
    QTest::mouseMove(list->viewport(), MeetingRowDelegate::menuButtonRect(rowRect(0)).center());
    QApplication::processEvents();
    EXPECT_TRUE(screenrender::savePng(page.get(), QStringLiteral("meetings-library-pointer-and-keyboard.png")));

    QAccessibleInterface* readable = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(readable, nullptr);
    EXPECT_EQ(readable->text(QAccessible::Name), QStringLiteral("Saved meetings"));
    ASSERT_EQ(readable->childCount(), 2);
    EXPECT_EQ(readable->child(0)->text(QAccessible::Name), QStringLiteral("Globex review"));
    EXPECT_TRUE(readable->child(0)->text(QAccessible::Description).startsWith(QStringLiteral("Globex \u00b7 Edited ")));
    EXPECT_TRUE(readable->child(1)->text(QAccessible::Description).endsWith(QStringLiteral(" \u00b7 Draft")));

    auto closeWorkspace = [&] {
        ASSERT_NE(page->workspace(), nullptr);
        QTest::mouseClick(page->workspace()->view()->closeButton(), Qt::LeftButton);
        settleUntil([&] { return page->workspace() == nullptr && !workspaces.isClosing(); });
        ASSERT_EQ(page->workspace(), nullptr);
    };
    // A click on the row, away from its menu button, opens it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowRect(1).center());
    ASSERT_NE(page->workspace(), nullptr);
    EXPECT_EQ(page->workspace()->controller().session().id, older.id);
    closeWorkspace();
    // A screen reader's action on a row opens it.
    ASSERT_NE(readable->child(1)->actionInterface(), nullptr);
    readable->child(1)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    ASSERT_NE(page->workspace(), nullptr);
    EXPECT_EQ(page->workspace()->controller().session().id, older.id);
    closeWorkspace();
    // Return on the current row opens it.
    list->setFocus();
    list->setCurrentIndex(list->model()->index(0, 0));
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_NE(page->workspace(), nullptr);
    EXPECT_EQ(page->workspace()->controller().session().id, newer.id);
    closeWorkspace();

    // The menu button of the second row, then Shift+F10 on the first.
    auto openMenu = [&] { return list->findChild<QMenu*>(QStringLiteral("meeting.library.menu")); };
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, MeetingRowDelegate::menuButtonRect(rowRect(1)).center());
    QMenu* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << action->text();
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Open meeting"), QStringLiteral("Reveal saved files"), QString(), QStringLiteral("Delete meeting\u2026")}));
    menu->actions()[1]->trigger();
    menu->close();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(revealed, QStringList{library.meetingFolder(older.id)});

    list->setFocus();
    list->setCurrentIndex(list->model()->index(0, 0));
    QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
    menu = openMenu();
    ASSERT_NE(menu, nullptr);
    menu->actions()[3]->trigger();
    menu->close();
    ASSERT_NE(page->deleteAlert(), nullptr);
    child<QAbstractButton>(page->deleteAlert(), QStringLiteral("meeting.library.deleteConfirm"))->click();
    EXPECT_FALSE(QFileInfo::exists(library.meetingFolder(newer.id)));
    EXPECT_EQ(list->model()->rowCount(), 1);
    // The keyboard's place goes to the row that took the deleted one's place.
    EXPECT_EQ(list->currentIndex().row(), 0);

    // A search filters the same list.
    page->setSearchText(QStringLiteral("ACME"));
    EXPECT_EQ(list->model()->rowCount(), 1);
    page->setSearchText(QStringLiteral("Globex"));
    EXPECT_EQ(list->model()->rowCount(), 0);
    EXPECT_TRUE(list->isHidden());
}

// Coming back to a meeting whose workspace is still closing (its recording being stopped and
// saved) takes up the same controller: there are never two over one meeting folder.
TEST_F(MeetingWorkspaceTest, ReopeningAMeetingStillClosingKeepsItsOneController)
{
    MeetingSession meeting = savedMeeting(QStringLiteral("Reopened"));
    meeting.consentAcknowledged = true;
    library.save(meeting);
    auto page = std::make_unique<MeetingAgentView>(pageServices());
    page->openMeeting(library.meetings().first());
    ASSERT_NE(page->workspace(), nullptr);
    QPointer<MeetingSessionController> first(&page->workspace()->controller());
    // The page goes while the microphone is still opening: the close waits for the start.
    QCoro::Task<> starting = first->startRecording();
    ASSERT_TRUE(first->isStarting());

    page.reset();
    ASSERT_TRUE(workspaces.isClosing());
    page = std::make_unique<MeetingAgentView>(pageServices());
    page->openMeeting(library.meetings().first());
    ASSERT_NE(page->workspace(), nullptr);
    EXPECT_EQ(&page->workspace()->controller(), first.data());

    // The close ends with the meeting saved; the workspace goes on with the same controller.
    settleUntil([&] { return !workspaces.isClosing(); });
    ASSERT_FALSE(first.isNull());
    EXPECT_FALSE(first->isClosing());
    EXPECT_FALSE(first->isRecording());
    // A start that the close overtook books no run.
    EXPECT_TRUE(first->session().recordingFiles.isEmpty());
    EXPECT_EQ(page->workspace()->view()->controller().session().id, meeting.id);
    EXPECT_TRUE(capture.finish(std::move(starting)));

    // Leaving once more closes it for good.
    page.reset();
    settleUntil([&] { return !workspaces.isClosing(); });
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
}

TEST_F(MeetingWorkspaceTest, SetupTabDropsAndTheWidthRule)
{
    MeetingSessionController& controller = workspaces.open(savedMeeting(QStringLiteral("Setup")));
    MeetingSetupTab tab(controller);
    tab.resize(819, 900);
    tab.show();
    QApplication::processEvents();
    EXPECT_FALSE(tab.isSideBySide());
    tab.resize(820, 900);
    QApplication::processEvents();
    EXPECT_TRUE(tab.isSideBySide());

    // The Meeting tab's point list holds a second prepare control; both follow the meeting.
    MeetingPrepareButton second(controller);
    EXPECT_FALSE(child<QAbstractButton>(&tab, QStringLiteral("meeting.runsheet.generate"))->isEnabled());
    EXPECT_FALSE(second.isEnabled());
    EXPECT_FALSE(child<QAbstractButton>(&tab, QStringLiteral("meeting.runsheet.reset"))->isEnabled());
    child<QCheckBox>(&tab, QStringLiteral("meeting.cloud.enabled"))->click();
    EXPECT_TRUE(child<QAbstractButton>(&tab, QStringLiteral("meeting.runsheet.generate"))->isEnabled());
    EXPECT_TRUE(second.isEnabled());
    EXPECT_EQ(second.text(), QStringLiteral("Prepare discussion points"));

    EXPECT_FALSE(tab.dropFiles({}));
    EXPECT_EQ(controller.errorMessage(), QStringLiteral("The dropped files could not be read. Use Browse to choose PDF or text files."));
    const QString notes = capture.folder.filePath(QStringLiteral("notes.txt"));
    const QString agenda = capture.folder.filePath(QStringLiteral("agenda.md"));
    for (const QString& path : {notes, agenda}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Budget owner and timeline.");
    }
    EXPECT_TRUE(tab.dropFiles({QUrl::fromLocalFile(notes), QUrl::fromLocalFile(agenda)}));
    // The text is read on a worker thread.
    settleUntil([&] { return !controller.isBusy() && controller.session().documents.size() >= 2; });
    ASSERT_EQ(controller.session().documents.size(), 2);
    EXPECT_EQ(controller.session().documents[0].name, QStringLiteral("notes.txt"));
    EXPECT_EQ(tab.findChildren<QWidget*>(QStringLiteral("meeting.documents.row")).size(), 2);
}

// A title longer than its field shows from its first letter, when the tab opens and when the
// meeting's title changes from elsewhere; the field being typed in keeps its cursor.
TEST_F(MeetingWorkspaceTest, SetupFieldsShowALongTitleFromItsFirstLetter)
{
    const QString longTitle = QStringLiteral("Discovery call with the operations and finance teams of Acme Industrial Holdings");
    MeetingSessionController& controller = workspaces.open(savedMeeting(longTitle));
    MeetingSetupTab tab(controller);
    tab.resize(820, 900);
    tab.show();
    QApplication::processEvents();
    auto* title = child<QLineEdit>(&tab, QStringLiteral("meeting.session.title"));
    ASSERT_NE(title, nullptr);
    ASSERT_GT(title->fontMetrics().horizontalAdvance(longTitle), title->width()) << "the title must not fit for this test";
    // A field scrolls its text to keep the cursor in view: with the cursor at the start, the
    // text shows from its first letter.
    const auto showsStart = [](QLineEdit* field) { return field->cursorPosition() == 0; };
    EXPECT_TRUE(showsStart(title));

    // Changed from elsewhere while the user types in neither field.
    title->clearFocus();
    MeetingSession session = controller.session();
    session.title = longTitle + QStringLiteral(" (rescheduled)");
    session.company = QStringLiteral("Acme Industrial Holdings and Globex International Manufacturing");
    controller.setSession(session);
    QApplication::processEvents();
    EXPECT_EQ(title->text(), session.title);
    EXPECT_TRUE(showsStart(title));
    EXPECT_TRUE(showsStart(child<QLineEdit>(&tab, QStringLiteral("meeting.session.company"))));

    // Typing at the end of the title leaves the cursor where the typing is.
    title->setFocus();
    title->end(false);
    QTest::keyClicks(title, QStringLiteral("!"));
    EXPECT_EQ(title->cursorPosition(), title->text().size());
}

// A citation opens the document's sheet over the workspace at its page; its original goes to the
// desktop's opener the workspace was given, and Escape closes the sheet for good.
TEST_F(MeetingWorkspaceTest, ACitationOpensTheDocumentSheet)
{
    MeetingSession meeting = savedMeeting(QStringLiteral("Cited"));
    MeetingDocument agenda;
    agenda.name = QStringLiteral("Agenda.md");
    agenda.storedFileName = QStringLiteral("document-1.md");
    agenda.pages = {MeetingDocumentPage{1, QStringLiteral("Welcome")}, MeetingDocumentPage{2, QStringLiteral("Budget")}};
    meeting.documents << agenda;
    library.save(meeting);
    const QString stored = QDir(library.meetingFolder(meeting.id)).filePath(agenda.storedFileName);
    QFile file(stored);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Welcome\n\nBudget\n");
    file.close();
    MeetingSessionController& controller = workspaces.open(library.meetings().first());
    MeetingWorkspaceHost host(controller, pageServices().host, [] {});
    host.resize(1100, 700);
    host.show();
    QApplication::processEvents();

    MeetingReference reference;
    reference.documentID = agenda.id;
    reference.documentName = agenda.name;
    reference.page = 2;
    host.view()->showDocumentPreview(reference);
    QPointer<MeetingDocumentPreviewView> sheet = host.view()->documentPreview();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->shownText(), QStringLiteral("Budget"));
    sheet->openOriginalButton()->click();
    EXPECT_EQ(opener.opened, QList<QUrl>{QUrl::fromLocalFile(stored)});

    QTest::keyClick(sheet, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(sheet);
    EXPECT_EQ(host.view()->documentPreview(), nullptr);
}

// A screen reader switches the workspace's tabs with their toggle action, as a click does.
TEST_F(MeetingWorkspaceTest, TheTabSwitcherAnswersTheToggleActionOfScreenReaders)
{
    MeetingSessionController& controller = workspaces.open(savedMeeting(QStringLiteral("Tabs")));
    MeetingWorkspaceHost host(controller, pageServices().host, [] {});
    host.resize(1100, 700);
    host.show();
    QApplication::processEvents();
    ASSERT_EQ(host.view()->selectedTab(), WorkspaceTab::setup);
    for (const WorkspaceTab tab : {WorkspaceTab::conversation, WorkspaceTab::files, WorkspaceTab::setup}) {
        auto* button = child<QAbstractButton>(&host, WorkspaceTabs::identifier(tab));
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
        ASSERT_TRUE(accessible && accessible->actionInterface());
        ASSERT_TRUE(accessible->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
        accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QApplication::processEvents();
        EXPECT_EQ(host.view()->selectedTab(), tab);
        EXPECT_TRUE(host.view()->tabPane(tab)->isVisible());
        EXPECT_TRUE(button->isChecked());
    }
}

TEST_F(MeetingWorkspaceTest, PresentationWindowFollowsTheMeeting)
{
    MeetingSession meeting = savedMeeting(QStringLiteral("Show"));
    for (int i = 0; i < 30; ++i) {
        MeetingTopic topic;
        topic.title = QStringLiteral("Point %1").arg(i + 1);
        topic.question = QStringLiteral("Question %1?").arg(i + 1);
        meeting.topics << topic;
    }
    meeting.currentTopicID = meeting.topics[20].id;
    library.save(meeting);
    MeetingSessionController& controller = workspaces.open(library.meetings().first());
    MeetingPresentationCoordinator coordinator(themes);
    coordinator.open(controller);
    QWidget* window = coordinator.window();
    coordinator.open(controller);
    EXPECT_EQ(coordinator.window(), window);
    ASSERT_TRUE(coordinator.isOpen());
    EXPECT_EQ(window->objectName(), QStringLiteral("QuillvoiceMeetingPresentation"));
    EXPECT_EQ(window->minimumSize(), QSize(620, 460));
    auto* canvas = static_cast<MeetingPresentationView*>(window)->canvas();
    EXPECT_EQ(canvas->dots(), (MeetingPresentationSlide::DotRange{6, 30}));
    EXPECT_EQ(canvas->questionLabel()->text(), QStringLiteral("Question 21?"));
    window->resize(799, 600);
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(canvas->questionPointSize(), 48 * 0.8);
    window->resize(1040, 700);
    QApplication::processEvents();
    EXPECT_TRUE(screenrender::savePng(window, QStringLiteral("meetings-presentation.png")));

    QTest::mouseClick(canvas->nextButton(), Qt::LeftButton);
    EXPECT_EQ(controller.session().currentTopicID, controller.session().topics[21].id);
    EXPECT_EQ(canvas->questionLabel()->text(), QStringLiteral("Question 22?"));

    // The window can grow to any size and take the whole screen through the window manager;
    // opening it again keeps it there.
    EXPECT_EQ(window->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    EXPECT_FALSE(window->windowFlags() & Qt::MSWindowsFixedSizeDialogHint);
    window->setWindowState(window->windowState() | Qt::WindowFullScreen);
    coordinator.open(controller);
    EXPECT_EQ(coordinator.window(), window);
    EXPECT_TRUE(window->isFullScreen());
    window->setWindowState(window->windowState() & ~Qt::WindowFullScreen);

    window->close();
    QApplication::processEvents();
    EXPECT_FALSE(coordinator.isOpen());
    coordinator.close();
    EXPECT_FALSE(coordinator.isOpen());
}

// Opening a meeting builds its workspace in one turn and shows it in the next: each is short.
// Closing it gives the keyboard back to the meeting's row.
TEST_F(MeetingWorkspaceTest, AnOpenedMeetingShowsOnTheTurnAfterItIsBuiltAndHandsBackTheKeyboard)
{
    library.save(savedMeeting(QStringLiteral("Shown")));
    auto page = std::make_unique<MeetingAgentView>(pageServices());
    page->resize(1100, 700);
    page->show();
    QApplication::processEvents();
    page->openMeeting(library.meetings().first());
    ASSERT_NE(page->workspace(), nullptr);
    EXPECT_FALSE(page->workspace()->isVisible());
    EXPECT_TRUE(page->list()->isVisible());
    settleUntil([&] { return page->workspace()->isVisible(); });
    EXPECT_FALSE(page->list()->isVisible());

    // Closing it brings the keyboard back to its row in the list.
    const QUuid id = page->workspace()->controller().session().id;
    child<QAbstractButton>(page->workspace(), QStringLiteral("meeting.session.close"))->click();
    settleUntil([&] { return page->workspace() == nullptr; });
    ASSERT_EQ(page->workspace(), nullptr);
    EXPECT_EQ(page->focusWidget(), page->list());
    EXPECT_EQ(page->list()->currentIndex().row(), 0);
    EXPECT_EQ(page->shownMeetings().value(page->list()->currentIndex().row()).id, id);
}

// The Setup tab's design editor gets the tab's width less 40, opens this meeting's presentation,
// and the open window follows every edit of the design at once.
TEST_F(MeetingWorkspaceTest, DesignEditorDrivesThePresentationWindow)
{
    MeetingSession meeting = savedMeeting(QStringLiteral("Design"));
    MeetingTopic topic;
    topic.title = QStringLiteral("Budget");
    topic.question = QStringLiteral("Who owns the budget?");
    meeting.topics << topic;
    meeting.currentTopicID = topic.id;
    library.save(meeting);
    auto page = std::make_unique<MeetingAgentView>(pageServices());
    page->resize(1100, 700);
    page->show();
    page->openMeeting(library.meetings().first());
    ASSERT_NE(page->workspace(), nullptr);
    MeetingWorkspaceView* view = page->workspace()->view();
    view->selectTab(WorkspaceTab::setup);
    QApplication::processEvents();
    MeetingDesignView* editor = view->setupTab()->designEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->availableWidth(), view->setupTab()->width() - 40);
    EXPECT_EQ(editor->columnsSideBySide(), view->setupTab()->width() - 40 >= 780);

    QTest::mouseClick(child<QAbstractButton>(editor, QStringLiteral("meeting.setup.presentation.open")), Qt::LeftButton);
    MeetingPresentationCoordinator& presentation = page->workspace()->presentation();
    ASSERT_TRUE(presentation.isOpen());
    auto* canvas = static_cast<MeetingPresentationView*>(presentation.window())->canvas();
    EXPECT_EQ(canvas->questionLabel()->text(), QStringLiteral("Who owns the budget?"));
    EXPECT_DOUBLE_EQ(canvas->questionPointSize(), 48);
    child<QSlider>(editor, QStringLiteral("meeting.setup.presentation.questionSize"))->setValue(60);
    EXPECT_DOUBLE_EQ(canvas->questionPointSize(), 60);
    child<QAbstractButton>(editor, QStringLiteral("meeting.setup.presentation.new"))->click();
    EXPECT_DOUBLE_EQ(canvas->questionPointSize(), 48);
    presentation.close();
}

// Quitting during a recording books the run and saves the meeting at once, edits included.
TEST_F(MeetingWorkspaceTest, QuittingBooksTheRunAndSavesEveryOpenMeeting)
{
    MeetingSession meeting = savedMeeting(QStringLiteral("Quit"));
    meeting.consentAcknowledged = true;
    library.save(meeting);
    MeetingSessionController& controller = workspaces.open(library.meetings().first());
    ASSERT_TRUE(capture.finish(controller.startRecording()));
    ASSERT_TRUE(controller.isRecording());
    capture.scheduler.advance(1500);
    MeetingSession edited = controller.session();
    edited.company = QStringLiteral("Typed before quitting");
    controller.setSession(edited);

    workspaces.applicationWillTerminate();
    EXPECT_FALSE(controller.isRecording());
    const MeetingSession& saved = library.meetings().first();
    EXPECT_EQ(saved.company, QStringLiteral("Typed before quitting"));
    EXPECT_EQ(saved.recordingFiles.size(), 1);
}

// Symbols tinted for the appearance a screen was built in follow a later switch of its window:
// built in light and switched to dark, a notice's dismiss button and a heading's symbol draw in
// the dark appearance's ink.
TEST(MeetingWorkspaceSymbols, FollowTheWindowFromLightToDark)
{
    QWidget window;
    KitAppearance::apply(&window, Appearance::light);
    auto* notice = new MeetingInlineNotice(QStringLiteral("Could not save"), true, &window);
    QAbstractButton* dismiss = notice->addDismissButton([] {});
    auto* heading = new MeetingSectionHeading(QStringLiteral("Background files"), QStringLiteral("doc.on.doc"), &window);
    heading->move(0, 60);
    window.resize(320, 120);
    KitAppearance::apply(&window, Appearance::dark);

    const QColor ink = LoftPalette::primaryText().resolve(Appearance::dark);
    // The most opaque pixel of a drawing is its ink.
    auto inkOf = [](const QImage& image) {
        QColor best(Qt::transparent);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).alpha() > best.alpha())
                    best = image.pixelColor(x, y);
        return best;
    };
    const QColor button = inkOf(dismiss->icon().pixmap(dismiss->iconSize()).toImage());
    EXPECT_EQ(button.rgb(), ink.rgb()) << qPrintable(button.name());
    QWidget* glyph = heading->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(glyph);
    QImage drawn(glyph->size(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    glyph->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
    const QColor symbol = inkOf(drawn.convertToFormat(QImage::Format_ARGB32));
    EXPECT_EQ(symbol.rgb(), ink.rgb()) << qPrintable(symbol.name());
}
