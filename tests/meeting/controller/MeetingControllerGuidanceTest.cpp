/*
 * Drives a MeetingSessionController against a fake chat server and a controllable scheduler, and
 * checks topic navigation, document import and removal, and facilitator-guidance refresh. The
 * fixture wires a library, settings file, chat service and intelligence to a per-test capture
 * folder, then builds the controller through open() with hooks for guidance and transcription.
 * Those hooks count guidance requests, can answer from a script instead of the server, and return
 * a prepared transcript after a scheduler pause. Tests move time with capture.scheduler.advance
 * and wait with waitUntil, because guidance requests and file writes finish on later event-loop
 * turns or on other threads.
 */
#include "AwaitTask.h"
#include "CaptureTestSupport.h"
#include "FakeChatServer.h"
#include "PdfFixtures.h"

#include "meeting/audio/MeetingAudioService.h"
#include "meeting/controller/MeetingSessionController.h"
#include "meeting/intelligence/MeetingFacilitatorGuidance.h"
#include "meeting/model/MeetingJson.h"
#include "meeting/model/MeetingLibrary.h"
#include "platform/UserDefaults.h"
#include "processing/OpenAIService.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <deque>
#include <limits>

using testsupport::CaptureEnvironment;
using testsupport::waitUntil;

namespace {

// Default chat reply served whenever the replies queue is empty; its "opening" text is what the
// refresh tests later expect under the "Ask next" heading.
const QString guidanceReply = QStringLiteral(R"({"opening":"Ask who approves invoices.","followUps":["Who signs?"],)"
                                             R"("evidenceToRequest":[],"beforeMovingOn":[]})");

// Returns the file's bytes, or the marker "<missing>" when the file cannot be opened for reading.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// ASSERT_TRUE inside a void helper only returns from this helper on failure; the calling test
// keeps running and fails later on its own checks.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Per-test fixture. Members are built in declaration order, so capture, library and server exist
// before the chat service that reads server.baseUrl() and the settings file inside capture's
// folder.
class MeetingControllerGuidanceTest : public ::testing::Test {
protected:
    // The key lookup returns "sk-test" for any name, so the chat service always has a key and
    // reaches the fake server.
    MeetingControllerGuidanceTest()
        : library(capture.folder.filePath(QStringLiteral("meetings")))
        , defaults(capture.folder.filePath(QStringLiteral("chat.ini")))
        , chat(defaults, [](const QString&) { return QStringLiteral("sk-test"); }, server.baseUrl())
        , intelligence(chat)
    {
        // Serves the front of the replies queue, or guidanceReply when it is empty. A reply whose
        // flag is true is held by the server until releaseHeld(). Each request consumes at most
        // one queued entry.
        server.setHandler([this](const FakeChatServer::Request&) {
            FakeChatServer::Response response = FakeChatServer::chatReply(replies.empty() ? guidanceReply : replies.front().first);
            // Holding needs both a queued entry and its flag; the default reply is never held.
            response.hold = !replies.empty() && replies.front().second;
            if (!replies.empty())
                replies.pop_front();
            return response;
        });
    }

    // Three topics, Invoices, Budget and Close, each asking "What about <title>?". No topic is
    // made current here; tests that need one set currentTopicID themselves.
    static MeetingSession plannedMeeting(bool cloud)
    {
        MeetingSession meeting = MeetingSession::newDraft();
        meeting.title = QStringLiteral("Finance review");
        meeting.cloudGuidanceEnabled = cloud;
        for (const char* title : {"Invoices", "Budget", "Close"}) {
            MeetingTopic topic;
            topic.title = QString::fromUtf8(title);
            topic.question = QStringLiteral("What about ") + topic.title + QLatin1Char('?');
            meeting.topics.append(topic);
        }
        return meeting;
    }

    // Builds a fresh controller for the session. Assigning to controller destroys any earlier one
    // first, which the quitting test relies on when it reopens in a loop.
    void open(MeetingSession session, bool automatic = true)
    {
        MeetingSessionController::Settings settings;
        settings.automaticAssistanceEnabled = automatic;
        // Counts each request when it is asked for, before anything reaches the server. The
        // Counted guard raises finishedRequests when the coroutine frame ends, so a request that
        // returns and one that throws are both counted as finished.
        settings.prepareFacilitatorGuidance = [this](MeetingSession meeting, MeetingIntelligence::Cancellation cancelled) -> QCoro::Task<QString> {
            ++askedRequests;
            struct Counted {
                int& count;
                ~Counted() { ++count; }
            } counted{finishedRequests};
            // Scripted answers bypass the chat model entirely, so the server sees no request while
            // the script has entries.
            if (!scriptedGuidance.empty()) {
                const QString text = scriptedGuidance.front();
                scriptedGuidance.pop_front();
                co_return text;
            }
            // Otherwise the real preparation runs through intelligence, the chat service and the
            // fake server, with the controller's cancellation passed on.
            QCoro::Task<QString> preparing = MeetingFacilitatorGuidance::prepare(intelligence, std::move(meeting), std::move(cancelled));
            co_return co_await preparing;
        };
        // Ignores its arguments, waits 100 units of the capture scheduler, then returns whatever
        // heldTranscript holds at that moment.
        settings.transcribeRecording = [this](QString, QStringList, MeetingIntelligence::Cancellation) -> QCoro::Task<QList<MeetingTranscriptSegment>> {
            co_await capture.scheduler.pause(100, &gate);
            co_return heldTranscript;
        };
        controller = std::make_unique<MeetingSessionController>(
            std::move(session), library, std::make_unique<MeetingAudioService>(capture.settings, capture.environment()), capture.scheduler,
            std::move(settings));
    }

    // Edits reach the controller only through setSession, so notes are changed on a copy and the
    // whole session is handed back; the tests expect such a change to start a guidance refresh.
    void typeNotes(int topic, const QString& notes)
    {
        MeetingSession typed = controller->session();
        typed.topics[topic].notes = notes;
        controller->setSession(typed);
    }

    // The guidance request's user message, the n-th request sent.
    QString prompt(int index) const { return server.requests().value(index).messageContent(1); }

    // Waits until the controller no longer reports guidance preparation; a request that has only
    // been scheduled is not yet "preparing" to the server.
    bool settled() { return waitUntil([&] { return !controller->isPreparingFacilitatorGuidance(); }); }

    // Paths are resolved inside the folder the controller uses for this meeting.
    QString pathOf(const QString& name) const { return QDir(controller->meetingFolder()).filePath(name); }

    // Declared first because the library, the settings file and the audio service in open() all
    // live in or draw on it.
    CaptureEnvironment capture;
    MeetingLibrary library;
    FakeChatServer server;
    UserDefaults defaults;
    OpenAIService chat;
    MeetingIntelligence intelligence;
    // Handed to capture.scheduler.pause inside transcribeRecording.
    QObject gate;
    std::deque<std::pair<QString, bool>> replies; // content, held
    // Returned by transcribeRecording; tests fill it before starting a transcription.
    QList<MeetingTranscriptSegment> heldTranscript;
    // Guidance requests the controller asked for, counted as it asks (a request on its way reaches
    // the server only some turns of the event loop later), and those that returned or failed.
    int askedRequests = 0;
    // Raised by the Counted guard in prepareFacilitatorGuidance when a request returns or fails.
    int finishedRequests = 0;
    std::deque<QString> scriptedGuidance; // answered in place of the chat model while not empty
    // Declared last, so it is destroyed before the library, intelligence and chat service it was
    // given.
    std::unique_ptr<MeetingSessionController> controller;
};

} // namespace

// ---- Navigation and coverage

TEST_F(MeetingControllerGuidanceTest, SteppingSelectingAndCoverage)
{
    open(plannedMeeting(false));
    const QList<MeetingTopic> topics = controller->session().topics;
    // Maps currentTopicID back to an index in the opening snapshot of topics, or -1 when no topic
    // matches.
    auto currentIndex = [&] {
        for (qsizetype index = 0; index < topics.size(); ++index) {
            if (controller->session().currentTopicID == topics[index].id)
                return static_cast<int>(index);
        }
        return -1;
    };
    auto status = [&](int index) { return controller->session().topics[index].status; };

    // No point current: previous selects the first, marks it in progress, logs and saves.
    controller->showPreviousTopic();
    EXPECT_EQ(currentIndex(), 0);
    EXPECT_EQ(status(0), MeetingTopicStatus::inProgress);
    EXPECT_EQ(controller->session().guidance, QStringLiteral("Continue with: What about Invoices?"));
    ASSERT_EQ(controller->activityEvents().size(), 1);
    EXPECT_EQ(controller->activityEvents()[0].title, QStringLiteral("You selected: Invoices"));
    EXPECT_EQ(controller->activityEvents()[0].detail, QStringLiteral("Moving to a question does not mark it covered."));
    library.waitForWrites(controller->session().id); // the write runs on the library's writer thread
    ASSERT_EQ(library.meetings().size(), 1);
    EXPECT_EQ(library.meetings()[0].currentTopicID, topics[0].id);

    // Previous from the first re-selects it without a log entry.
    controller->showPreviousTopic();
    EXPECT_EQ(currentIndex(), 0);
    EXPECT_EQ(controller->activityEvents().size(), 1);

    // Marking the current point covered keeps it current; selecting a covered point keeps it covered.
    controller->setTopic(topics[0].id, true);
    EXPECT_EQ(status(0), MeetingTopicStatus::covered);
    EXPECT_EQ(currentIndex(), 0);
    EXPECT_EQ(controller->activityEvents().last().title, QStringLiteral("You marked covered: Invoices"));
    EXPECT_EQ(controller->activityEvents().last().detail, QStringLiteral("Manual coverage change by the facilitator."));
    library.waitForWrites(controller->session().id);
    EXPECT_EQ(library.meetings()[0].topics[0].status, MeetingTopicStatus::covered);

    // From the first point, two steps forward reach the third point (index 2).
    controller->showNextTopic();
    controller->showNextTopic();
    EXPECT_EQ(currentIndex(), 2);
    const int entries = static_cast<int>(controller->activityEvents().size());
    controller->showNextTopic(); // past the end: the last point again
    EXPECT_EQ(currentIndex(), 2);
    EXPECT_EQ(controller->activityEvents().size(), entries);
    EXPECT_EQ(controller->session().guidance, QStringLiteral("Continue with: What about Close?"));

    // The second argument false selects without the save that announce triggers; the log entry is
    // still written.
    controller->selectTopic(topics[0].id, false);
    EXPECT_EQ(currentIndex(), 0);
    EXPECT_EQ(status(0), MeetingTopicStatus::covered);
    EXPECT_EQ(controller->activityEvents().last().title, QStringLiteral("You selected: Invoices"));
    library.waitForWrites(controller->session().id);
    EXPECT_EQ(library.meetings()[0].currentTopicID, topics[2].id); // not saved without announce

    // Reopening sets pending, also for an in-progress point.
    controller->setTopic(topics[1].id, false);
    controller->setTopic(topics[0].id, false);
    EXPECT_EQ(status(0), MeetingTopicStatus::pending);
    EXPECT_EQ(status(1), MeetingTopicStatus::pending);
    EXPECT_EQ(currentIndex(), 0);

    // Unknown ids for selecting and marking must leave both the session and the activity log
    // exactly as they were.
    const MeetingSession before = controller->session();
    const int logged = static_cast<int>(controller->activityEvents().size());
    controller->selectTopic(QUuid::createUuid(), true);
    controller->setTopic(QUuid::createUuid(), true);
    EXPECT_EQ(controller->session(), before);
    EXPECT_EQ(controller->activityEvents().size(), logged);

    // With every topic removed, stepping in either direction must neither fail nor add log
    // entries.
    MeetingSession empty = controller->session();
    empty.topics.clear();
    controller->setSession(empty);
    controller->showNextTopic();
    controller->showPreviousTopic();
    EXPECT_EQ(controller->activityEvents().size(), logged);
}

// ---- Documents

TEST_F(MeetingControllerGuidanceTest, ImportingThreeFilesOfWhichTheSecondFails)
{
    open(plannedMeeting(false));
    const QString source = capture.folder.filePath(QStringLiteral("picked"));
    ASSERT_TRUE(QDir().mkpath(source));
    const QString pdf = source + QStringLiteral("/Process.pdf");
    // Three pages with a blank middle one: the test expects two stored pages, the second still
    // numbered 3, so blank pages are dropped without renumbering.
    pdffixtures::writeTextPdf(pdf, {QStringLiteral("Invoices are approved on Fridays."), QString(), QStringLiteral("Owners sign.")});
    const QString empty = source + QStringLiteral("/empty.txt");
    // Whitespace-only content counts as no readable text and is the one file expected to fail.
    writeFile(empty, "  \n ");
    const QString notes = source + QStringLiteral("/notes.md");
    writeFile(notes, "# Notes\nBudget is set quarterly.");

    // startTask starts the import without awaiting it, so the busy state and the refusal below are
    // observed mid-import.
    auto importing = testsupport::startTask(controller->importDocuments({pdf, empty, notes}));
    EXPECT_TRUE(controller->isBusy());
    // A second import while the first runs is refused and changes nothing else.
    auto refused = testsupport::startTask(controller->importDocuments({notes}));
    EXPECT_TRUE(refused->finished);
    EXPECT_EQ(controller->errorMessage(), QStringLiteral("Wait for the current action to finish, then add your documents again."));
    ASSERT_TRUE(waitUntil([&] { return importing->finished; }, 20000));

    const QList<MeetingDocument>& documents = controller->session().documents;
    // Of three files, the failing middle one is skipped and the other two are kept in their given
    // order.
    ASSERT_EQ(documents.size(), 2);
    EXPECT_EQ(documents[0].name, QStringLiteral("Process.pdf"));
    EXPECT_EQ(documents[0].pages.size(), 2);
    EXPECT_EQ(documents[0].pages[1].number, 3);
    EXPECT_EQ(documents[1].name, QStringLiteral("notes.md"));
    EXPECT_EQ(controller->errorMessage(),
              QStringLiteral("empty.txt contains no readable text. For scanned PDFs, run OCR first and import the searchable PDF."));
    EXPECT_EQ(controller->statusMessage(), QStringLiteral("2 document(s) ready for this meeting"));
    EXPECT_FALSE(controller->isBusy());
    ASSERT_EQ(library.meetings().size(), 1);
    EXPECT_EQ(library.meetings()[0].documents.size(), 2);
    // Each imported document is expected to leave both a stored copy and an index file in the
    // meeting folder.
    for (const MeetingDocument& document : documents) {
        EXPECT_TRUE(QFile::exists(pathOf(document.storedFileName)));
        EXPECT_TRUE(QFile::exists(pathOf(MeetingLibrary::indexFileName(document.id))));
    }

    // One more file: the count is of all the meeting's documents, and the old warning stays.
    auto again = testsupport::startTask(controller->importDocuments({notes}));
    ASSERT_TRUE(waitUntil([&] { return again->finished; }, 20000));
    EXPECT_EQ(controller->statusMessage(), QStringLiteral("3 document(s) ready for this meeting"));
    EXPECT_TRUE(controller->errorMessage()->startsWith(QStringLiteral("empty.txt")));
}

// Closing the meeting (as quitting does) while a PDF is being read ends the reading at once: the
// program's thread pool is free again without the pages being read, and nothing is copied.
TEST_F(MeetingControllerGuidanceTest, ClosingTheMeetingEndsADocumentsReading)
{
    const MeetingSession meeting = plannedMeeting(false);
    open(meeting);
    const QString slow = capture.folder.filePath(QStringLiteral("slow.pdf"));
    pdffixtures::writeSlowPdf(slow, 2, qint64(64) << 20);
    auto importing = testsupport::startTask(controller->importDocuments({slow}));
    // Waits until exactly one PDF reader is actually running, so the close below lands during the
    // reading.
    ASSERT_TRUE(waitUntil([] { return pdffixtures::pdfReadersRunning() == 1; }, 60000));

    // Destroying the controller is the close under test; no close() call is made.
    controller.reset();
    // waitForDone returns only once the global pool's tasks have ended, so a reading that ignored
    // the close would keep it waiting.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(pdffixtures::pdfReadersRunning(), 0);
    ASSERT_TRUE(waitUntil([&] { return importing->finished; }));
    // Stored copies are named "document-*"; none may exist after the reading was stopped.
    EXPECT_TRUE(QDir(library.meetingFolder(meeting.id)).entryList({QStringLiteral("document-*")}).isEmpty());
}

// Closing the meeting and quitting call a document's import off while the controller still
// exists (once the event loop has ended, a controller handed to deleteLater is never deleted):
// the reading ends at once instead of running on to its limit, the import says it was called off
// rather than that a page took too long, and nothing is copied.
TEST_F(MeetingControllerGuidanceTest, ClosingTheMeetingOrQuittingCallsADocumentsImportOff)
{
    const QString slow = capture.folder.filePath(QStringLiteral("slow.pdf"));
    pdffixtures::writeSlowPdf(slow, 2, qint64(64) << 20);
    // Runs once with close() and once with handleApplicationWillTerminate(); open() rebuilds the
    // controller each round.
    for (const bool quitting : {false, true}) {
        SCOPED_TRACE(quitting ? "quitting" : "closing the meeting");
        const MeetingSession meeting = plannedMeeting(false);
        open(meeting);
        auto importing = testsupport::startTask(controller->importDocuments({slow}));
        ASSERT_TRUE(waitUntil([] { return pdffixtures::pdfReadersRunning() == 1; }, 60000));

        std::shared_ptr<testsupport::TaskOutcome<bool>> closing;
        if (quitting)
            controller->handleApplicationWillTerminate();
        else
            closing = testsupport::startTask(controller->close());
        // Far longer than the reading's limits: a reading that ran on fails with another message.
        ASSERT_TRUE(waitUntil([&] { return importing->finished; }, 120000));
        EXPECT_EQ(pdffixtures::pdfReadersRunning(), 0);
        EXPECT_EQ(controller->errorMessage(), QStringLiteral("slow.pdf was not imported: the import was called off."));
        EXPECT_TRUE(controller->session().documents.isEmpty());
        EXPECT_TRUE(QDir(library.meetingFolder(meeting.id)).entryList({QStringLiteral("document-*")}).isEmpty());
        if (closing) {
            ASSERT_TRUE(waitUntil([&] { return closing->finished; }));
            // close() is expected to finish with the value true even though an import was in
            // flight.
            EXPECT_EQ(closing->value, std::optional<bool>(true));
        }
        // Destroys this round's controller before the next round opens a new one.
        controller.reset();
    }
}

TEST_F(MeetingControllerGuidanceTest, RemovingADocumentWithItsCitations)
{
    MeetingSession meeting = plannedMeeting(false);
    const QString folder = library.meetingFolder(meeting.id);
    ASSERT_TRUE(QDir().mkpath(folder));
    MeetingDocument kept, removed;
    kept.name = QStringLiteral("kept.md");
    kept.storedFileName = QStringLiteral("document-kept.md");
    kept.pages = {{1, QStringLiteral("kept")}};
    removed.name = QStringLiteral("gone.md");
    removed.storedFileName = QStringLiteral("document-gone.md");
    removed.pages = {{1, QStringLiteral("gone")}};
    meeting.documents = {kept, removed};
    auto cite = [](const MeetingDocument& document) {
        MeetingReference reference;
        reference.documentID = document.id;
        reference.documentName = document.name;
        reference.excerpt = document.pages[0].text;
        return reference;
    };
    // The first topic cites the removed document and then the kept one; the third cites only the
    // removed one, so removal must both filter one list and empty another.
    meeting.topics[0].references = {cite(removed), cite(kept)};
    meeting.topics[2].references = {cite(removed)};
    for (const MeetingDocument& document : meeting.documents)
        writeFile(QDir(folder).filePath(document.storedFileName), "copy");
    // Saving before open() puts the meeting on disk so that an unchanged record can be compared
    // byte for byte below.
    library.save(meeting);
    open(meeting);
    const QString removedIndex = pathOf(MeetingLibrary::indexFileName(removed.id));
    ASSERT_TRUE(QFile::exists(removedIndex));

    // An unknown id changes and saves nothing (a save handed to the library's writer thread would
    // have ended once the wait below returns).
    const QByteArray record = readFile(pathOf(MeetingLibrary::meetingFileName()));
    controller->removeDocument(QUuid::createUuid());
    EXPECT_EQ(controller->session(), meeting);
    library.waitForWrites(meeting.id);
    EXPECT_EQ(readFile(pathOf(MeetingLibrary::meetingFileName())), record);

    controller->removeDocument(removed.id);
    EXPECT_EQ(controller->session().documents, QList<MeetingDocument>({kept}));
    // Only the citation of the kept document, originally second, remains for the first topic.
    EXPECT_EQ(controller->session().topics[0].references, QList<MeetingReference>({meeting.topics[0].references[1]}));
    EXPECT_TRUE(controller->session().topics[2].references.isEmpty());
    EXPECT_EQ(library.meetings()[0].documents.size(), 1);
    EXPECT_FALSE(QFile::exists(pathOf(removed.storedFileName)));
    EXPECT_FALSE(QFile::exists(removedIndex));
    EXPECT_TRUE(QFile::exists(pathOf(kept.storedFileName)));
    EXPECT_FALSE(controller->errorMessage());
    // Removing a document is expected to mark the discussion brief as needing preparation again.
    EXPECT_TRUE(controller->discussionBriefNeedsPreparation());
}

TEST_F(MeetingControllerGuidanceTest, RemovalKeepsFilesWhenTheSaveFailsOrTheNameLeadsOutside)
{
    MeetingSession meeting = plannedMeeting(false);
    const QString folder = library.meetingFolder(meeting.id);
    ASSERT_TRUE(QDir().mkpath(folder));
    MeetingDocument first, second;
    first.name = QStringLiteral("a.md");
    first.storedFileName = QStringLiteral("document-a.md");
    first.pages = {{1, QStringLiteral("a")}};
    second.name = QStringLiteral("outside.txt");
    second.storedFileName = QStringLiteral("document-b.txt");
    second.pages = {{1, QStringLiteral("b")}};
    meeting.documents = {first, second};
    // Only the first document gets a stored copy; the second's name is about to be redirected
    // outside the folder.
    writeFile(QDir(folder).filePath(first.storedFileName), "a");
    library.save(meeting);

    // A meeting.json tampered with to name a file beside the meeting folder as a stored copy.
    const QString outside = QDir(library.rootDirectory()).filePath(QStringLiteral("outside.txt"));
    writeFile(outside, "not the meeting's");
    const QString recordPath = QDir(folder).filePath(MeetingLibrary::meetingFileName());
    QByteArray record = readFile(recordPath);
    ASSERT_TRUE(record.contains("\"document-b.txt\""));
    // Replaces the quoted stored name in the record so that, once reread, it points one level
    // above the meeting folder.
    record.replace("\"document-b.txt\"", "\"../outside.txt\"");
    writeFile(recordPath, record);
    // A second library reads the tampered record from disk; the original library still holds the
    // untampered session in memory.
    MeetingLibrary reread(library.rootDirectory());
    ASSERT_EQ(reread.meetings().size(), 1);
    ASSERT_EQ(reread.meetings()[0].documents[1].storedFileName, QStringLiteral("../outside.txt"));

    MeetingSessionController::Settings settings;
    settings.automaticAssistanceEnabled = false;
    // Built directly rather than through open(), so the controller works on the reread library and
    // its tampered document.
    controller = std::make_unique<MeetingSessionController>(reread.meetings()[0], reread,
                                                            std::make_unique<MeetingAudioService>(capture.settings, capture.environment()),
                                                            capture.scheduler, std::move(settings));
    // The entry is removed from the session and the saved record, but the file outside the folder
    // keeps its contents and the document's index file is also left in place.
    controller->removeDocument(second.id);
    EXPECT_EQ(controller->session().documents.size(), 1);
    EXPECT_EQ(reread.meetings()[0].documents.size(), 1);
    EXPECT_EQ(readFile(outside), QByteArray("not the meeting's"));
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath(MeetingLibrary::indexFileName(second.id))));

    // A save that fails keeps both files of the removed document.
    MeetingSession unwritable = controller->session();
    // An infinite duration is expected to make the next save fail, which the removal below then
    // runs into.
    unwritable.durationSeconds = std::numeric_limits<double>::infinity();
    controller->setSession(unwritable);
    controller->removeDocument(first.id);
    // The document leaves the session even though the save failed; only its files are kept.
    EXPECT_TRUE(controller->session().documents.isEmpty());
    EXPECT_TRUE(controller->errorMessage()->startsWith(QStringLiteral("Meeting could not be saved: ")));
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath(first.storedFileName)));
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath(MeetingLibrary::indexFileName(first.id))));
}

// ---- Guidance refresh

TEST_F(MeetingControllerGuidanceTest, TwoQuickChangesSendOneRequestForTheSecond)
{
    // Cloud guidance on and a current topic set, as every refresh test needs before a request can
    // go out.
    MeetingSession meeting = plannedMeeting(true);
    meeting.currentTopicID = meeting.topics[0].id;
    open(meeting);
    // Before any change the local outline is shown and nothing is requested.
    EXPECT_EQ(controller->facilitatorGuidanceStatus(), QStringLiteral("Preparation outline"));
    EXPECT_EQ(controller->facilitatorGuidanceText(), MeetingFacilitatorGuidance::localGuidance(meeting));

    // A notes change puts the controller into the preparing state while the request itself still
    // waits on the scheduler.
    typeNotes(0, QStringLiteral("first thought"));
    EXPECT_TRUE(controller->isPreparingFacilitatorGuidance());
    EXPECT_EQ(controller->facilitatorGuidanceStatus(), QStringLiteral("Preparing detailed prompts from your files and saved transcript…"));
    // The wait restarts at each change: the second edit comes at 500, and 1199 more units later
    // still nothing is asked; one more unit, 1200 after the last edit, asks once.
    capture.scheduler.advance(500);
    typeNotes(0, QStringLiteral("second thought"));
    // The same context again while its request waits: it keeps waiting.
    controller->refreshFacilitatorGuidance(false);
    EXPECT_TRUE(controller->isPreparingFacilitatorGuidance());
    EXPECT_EQ(controller->facilitatorGuidanceStatus(), QStringLiteral("Preparing detailed prompts from your files and saved transcript…"));
    capture.scheduler.advance(1199);
    EXPECT_EQ(askedRequests, 0);
    capture.scheduler.advance(1);
    EXPECT_EQ(askedRequests, 1);
    ASSERT_TRUE(settled());
    ASSERT_EQ(server.requests().size(), 1);
    // Only the latest notes reach the prompt; the first edit's request was never sent.
    EXPECT_TRUE(prompt(0).contains(QStringLiteral("\"notes\":\"second thought\"")));
    EXPECT_FALSE(prompt(0).contains(QStringLiteral("first thought")));

    const MeetingTopic& topic = controller->session().topics[0];
    ASSERT_TRUE(topic.facilitatorGuidance);
    // The reply's "opening" is stored under an "Ask next" heading.
    EXPECT_TRUE(topic.facilitatorGuidance->startsWith(QStringLiteral("Ask next\nAsk who approves invoices.")));
    // The stored fingerprint matches the current context, which is how a later unforced refresh
    // sees the guidance as still fitting.
    EXPECT_EQ(topic.facilitatorGuidanceFingerprint, MeetingFacilitatorGuidance::contextFingerprint(controller->session()));
    EXPECT_TRUE(topic.facilitatorGuidanceUpdatedAt);
    EXPECT_EQ(controller->facilitatorGuidanceStatus(), QStringLiteral("Prepared from your files, notes and completed recordings"));
    EXPECT_EQ(controller->facilitatorGuidanceText(), *topic.facilitatorGuidance);
    EXPECT_EQ(library.meetings()[0].topics[0].facilitatorGuidance, topic.facilitatorGuidance);

    // Saved guidance that fits: nothing is sent unless forced.
    controller->refreshFacilitatorGuidance(false);
    EXPECT_EQ(controller->facilitatorGuidanceStatus(), QStringLiteral("Prepared for this discussion point"));
    capture.scheduler.advance(1200);
    EXPECT_EQ(askedRequests, 1);
    // A forced refresh sends a new request even though the saved guidance fits, and its status
    // says it is updating the previous brief.
    controller->refreshFacilitatorGuidance(true);
    EXPECT_EQ(controller->facilitatorGuidanceStatus(), QStringLiteral("Updating the previous brief for your latest topic, files and transcript…"));
    capture.scheduler.advance(1200);
    ASSERT_TRUE(settled());
    EXPECT_EQ(server.requests().size(), 2);

    // With the meeting's AI off, older guidance gives way to the outline.
    typeNotes(0, QStringLiteral("third"));
    MeetingSession off = controller->session();
    off.cloudGuidanceEnabled = false;
    controller->setSession(off);
    EXPECT_FALSE(controller->isPreparingFacilitatorGuidance());
    EXPECT_EQ(controller->facilitatorGuidanceStatus(), QStringLiteral("Preparation outline · enable AI in Setup for tailored notes"));
    EXPECT_EQ(controller->facilitatorGuidanceText(), MeetingFacilitatorGuidance::localGuidance(controller->session()));
    // No request follows once AI is off for the meeting, even after the full wait.
    capture.scheduler.advance(1200);
    EXPECT_EQ(askedRequests, 2);
}

TEST_F(MeetingControllerGuidanceTest, RefreshedGuidanceMarksAPassageNobodySaid)
{
    MeetingSession meeting = plannedMeeting(true);
    meeting.currentTopicID = meeting.topics[0].id;
    open(meeting);
    // The opening quotes a sentence that appears nowhere in the meeting's notes, files or
    // transcript.
    replies.push_back({QStringLiteral(R"({"opening":"Anna said “we will replace the ledger next year”.","followUps":["Who signs?"],)"
                                      R"("evidenceToRequest":[],"beforeMovingOn":[]})"),
                       false});
    controller->refreshFacilitatorGuidance(true);
    capture.scheduler.advance(1200);
    ASSERT_TRUE(settled());
    ASSERT_EQ(server.requests().size(), 1);
    // The quoted passage is kept but marked "(not found in this meeting)" in the shown and saved
    // text.
    const QString opening = QStringLiteral("Ask next\nAnna said “we will replace the ledger next year” (not found in this meeting).\n\n");
    EXPECT_TRUE(controller->facilitatorGuidanceText().startsWith(opening)) << controller->facilitatorGuidanceText().toStdString();
    EXPECT_EQ(library.meetings()[0].topics[0].facilitatorGuidance, controller->facilitatorGuidanceText());
}

TEST_F(MeetingControllerGuidanceTest, AReplyForAPointLeftBehindIsDropped)
{
    MeetingSession meeting = plannedMeeting(true);
    meeting.currentTopicID = meeting.topics[0].id;
    open(meeting);
    // The first reply is held at the server until released, so the topic can change while it is
    // outstanding.
    replies.push_back({guidanceReply, true});
    controller->refreshFacilitatorGuidance(false);
    capture.scheduler.advance(1200);
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));

    // Moving to the second point while the first point's reply is still held; the release comes
    // only afterwards.
    controller->selectTopic(meeting.topics[1].id, true);
    server.releaseHeld();
    capture.scheduler.advance(1200); // the second point's own request
    // Both the stale request and the second point's own request must have ended before the results
    // are checked.
    ASSERT_TRUE(waitUntil([&] { return finishedRequests == 2; }));
    ASSERT_TRUE(settled());
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_TRUE(prompt(1).contains(QStringLiteral("SELECTED TOPIC ID: ") + meetingjson::uuidText(meeting.topics[1].id)));
    // The stale reply for the first point is dropped rather than stored on it.
    EXPECT_FALSE(controller->session().topics[0].facilitatorGuidance);
    EXPECT_TRUE(controller->session().topics[1].facilitatorGuidance);
    EXPECT_EQ(controller->facilitatorGuidanceStatus(), QStringLiteral("Prepared from your files, notes and completed recordings"));
}

TEST_F(MeetingControllerGuidanceTest, AFailedReplyIsNotRetriedUntilRefresh)
{
    MeetingSession meeting = plannedMeeting(true);
    meeting.currentTopicID = meeting.topics[0].id;
    open(meeting);
    // A whitespace-only reply is not valid JSON, which the expected status reports.
    replies.push_back({QStringLiteral(" \n "), false});
    controller->refreshFacilitatorGuidance(false);
    capture.scheduler.advance(1200);
    ASSERT_TRUE(settled());
    ASSERT_EQ(server.requests().size(), 1);
    const QString failed = QStringLiteral("AI notes unavailable · preparation outline shown; use Refresh to retry\n"
                                          "OpenAI returned an unexpected meeting response (invalid JSON at response). Your meeting is saved; try again.");
    EXPECT_EQ(controller->facilitatorGuidanceStatus(), failed);
    EXPECT_FALSE(controller->session().topics[0].facilitatorGuidance);

    // An unforced refresh after a failure asks nothing new and keeps the failure message.
    controller->refreshFacilitatorGuidance(false);
    capture.scheduler.advance(1200);
    EXPECT_EQ(askedRequests, 1);
    EXPECT_EQ(controller->facilitatorGuidanceStatus(), failed);

    // A forced refresh retries; the queue is empty now, so the default reply succeeds.
    controller->refreshFacilitatorGuidance(true);
    capture.scheduler.advance(1200);
    ASSERT_TRUE(settled());
    EXPECT_EQ(server.requests().size(), 2);
    EXPECT_TRUE(controller->session().topics[0].facilitatorGuidance);
}

TEST_F(MeetingControllerGuidanceTest, GuidanceWaitsForTheTranscription)
{
    MeetingSession meeting = plannedMeeting(true);
    meeting.currentTopicID = meeting.topics[0].id;
    meeting.recordingFiles = {QStringLiteral("microphone-run.wav")};
    open(meeting);
    // Saved first so that the recording exists in the stored meeting before it is transcribed.
    ASSERT_TRUE(controller->save());
    MeetingTranscriptSegment said;
    said.speaker = QStringLiteral("Me");
    said.text = QStringLiteral("Invoices wait for two signatures.");
    said.startTime = 12;
    heldTranscript = {said};

    auto transcribing = testsupport::startTask(controller->transcribeSavedRecordings({QStringLiteral("microphone-run.wav")}));
    ASSERT_TRUE(controller->isTranscribing());
    typeNotes(0, QStringLiteral("while transcribing"));
    // During transcription a notes change neither starts preparation nor schedules a request; the
    // status says guidance waits for the transcript.
    EXPECT_EQ(controller->facilitatorGuidanceStatus(), QStringLiteral("Notes will refresh after the recording is saved and transcribed"));
    EXPECT_FALSE(controller->isPreparingFacilitatorGuidance());
    // Ends the 100-unit pause in transcribeRecording, letting the transcription finish.
    capture.scheduler.advance(100);
    ASSERT_TRUE(waitUntil([&] { return transcribing->finished; }));
    EXPECT_EQ(controller->session().transcript.size(), 1);
    // Finishing the transcription schedules a refresh but has not yet asked for it; the request
    // follows after the usual 1200 units.
    EXPECT_EQ(askedRequests, 0);
    EXPECT_EQ(controller->facilitatorGuidanceStatus(), QStringLiteral("Preparing detailed prompts from your files and saved transcript…"));
    capture.scheduler.advance(1200);
    ASSERT_TRUE(settled());
    ASSERT_EQ(server.requests().size(), 1);
    // A segment starting at 12 appears as "[00:12]" with its speaker and segment id, followed by
    // its text on the next line.
    EXPECT_TRUE(prompt(0).contains(QStringLiteral("[00:12] Me; segmentID: ") + meetingjson::uuidText(said.id)
                                   + QStringLiteral("\nInvoices wait for two signatures.")));
}

TEST_F(MeetingControllerGuidanceTest, ABlankTextFailsAndALongOneIsCut)
{
    MeetingSession meeting = plannedMeeting(true);
    meeting.currentTopicID = meeting.topics[0].id;
    open(meeting);
    // The first scripted answer is blank; the second is 12005 letters padded with whitespace on
    // both sides.
    scriptedGuidance = {QStringLiteral(" \n\t "), QStringLiteral("\n ") + QString(12005, QLatin1Char('g')) + QStringLiteral(" ")};
    controller->refreshFacilitatorGuidance(false);
    capture.scheduler.advance(1200);
    ASSERT_TRUE(settled());
    EXPECT_EQ(controller->facilitatorGuidanceStatus(),
              QStringLiteral("AI notes unavailable · preparation outline shown; use Refresh to retry\n"
                             "OpenAI returned an incomplete meeting response. Your meeting is saved; try again."));
    EXPECT_FALSE(controller->session().topics[0].facilitatorGuidance);
    // An unforced refresh after the failure does not take the next scripted answer, so one entry
    // is still left.
    controller->refreshFacilitatorGuidance(false);
    capture.scheduler.advance(1200);
    EXPECT_EQ(scriptedGuidance.size(), 1u);

    controller->refreshFacilitatorGuidance(true);
    capture.scheduler.advance(1200);
    ASSERT_TRUE(settled());
    // After trimming, the 12005 letters are cut to 12000 when stored.
    EXPECT_EQ(controller->session().topics[0].facilitatorGuidance, QString(12000, QLatin1Char('g')));
    // Both answers came from the script, so the server was never contacted.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(MeetingControllerGuidanceTest, ARefusedRefreshSaysWhy)
{
    MeetingSession meeting = plannedMeeting(true);
    meeting.currentTopicID = meeting.topics[0].id;
    meeting.topics[0].facilitatorGuidance = QStringLiteral("Ask who approves invoices.");
    // The saved guidance carries a fingerprint that cannot match the current context, so it counts
    // as older guidance.
    meeting.topics[0].facilitatorGuidanceFingerprint = QStringLiteral("an older context");
    open(meeting);
    // Replaces the fixture's handler: every request now gets a 429 error body.
    server.setHandler([](const FakeChatServer::Request&) {
        FakeChatServer::Response response;
        response.status = 429;
        response.body = R"({"error":{"message":"Rate limit reached for requests."}})";
        return response;
    });
    controller->refreshFacilitatorGuidance(true);
    capture.scheduler.advance(1200);
    ASSERT_TRUE(settled());
    ASSERT_EQ(server.requests().size(), 1);
    // When a refresh is refused, the status keeps the previous brief and shows the error, and the
    // text stays the saved guidance.
    EXPECT_EQ(controller->facilitatorGuidanceStatus(), QStringLiteral("AI refresh unavailable · previous brief shown; use Refresh to retry\n"
                                                                      "API Error (429): Rate limit reached for requests."));
    EXPECT_EQ(controller->facilitatorGuidanceText(), QStringLiteral("Ask who approves invoices."));
}
