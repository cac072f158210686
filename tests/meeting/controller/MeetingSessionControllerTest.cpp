/*
 * Drives MeetingSessionController through recording, transcription, History saving, final
 * documents, exports and closing. It works against a manual-clock capture environment, a real
 * History in a private folder and a MeetingLibrary. The fixture's open() builds a controller whose
 * hooks are scripted from fixture fields: transcription pops queued transcripts, fails, or runs
 * until cancelled; a History save can fail once; the final document can be held and checks
 * cancellation, closing and the AI switch; file panels return preset paths. drive() and
 * settleUntil() move the clock 5 ms at a time until a task ends.
 */
#include "AwaitTask.h"
#include "CaptureTestSupport.h"
#include "StoreEnvironment.h"

#include "meeting/audio/MeetingAudioService.h"
#include "meeting/audio/MeetingSavedRecordings.h"
#include "meeting/controller/MeetingSessionController.h"
#include "meeting/files/MeetingFilesDownloads.h"
#include "meeting/intelligence/MeetingIntelligenceError.h"
#include "meeting/model/MeetingAudioError.h"
#include "meeting/model/MeetingDocumentImport.h"
#include "meeting/model/MeetingLibrary.h"
#include "storage/LocalStorageManager.h"
#include "storage/LocalTranscriptionDatabase.h"
#include "storage/LocalTranscriptionManager.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QtEndian>

#include "../WavBytes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <semaphore>

using testsupport::CaptureEnvironment;

namespace {

using wavbytes::le16;
using wavbytes::le32;

// A 16 kHz mono 16-bit WAV file of `frames` frames of silence, sparse on disk.
void writeLongWav(const QString& path, qint64 frames)
{
    // Two bytes per mono 16-bit frame. The RIFF size is 36 plus the data size, as in a 44-byte
    // header. The byte count is cast to 32 bits, so frames must stay below about 2^31. For
    // example, 12,068,000 frames make 24,136,000 data bytes, which is 754.25 s at 16 kHz.
    const quint32 bytes = static_cast<quint32>(frames * 2);
    const QByteArray header = wavbytes::header16kMono(36 + bytes, bytes);
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(header);
    // Resizing past the header extends the file with zero bytes without writing them, which gives
    // the silence cheaply even for hours of audio.
    ASSERT_TRUE(out.resize(header.size() + bytes));
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // An unreadable file yields a marker instead of empty bytes, so a comparison with expected
    // content fails visibly rather than matching an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A one-second passage spoken by "Me" that starts at `start` seconds; each call makes a new
// passage, with its own id.
MeetingTranscriptSegment segment(const QString& text, double start)
{
    MeetingTranscriptSegment result;
    result.speaker = QStringLiteral("Me");
    result.text = text;
    result.startTime = start;
    result.endTime = start + 1;
    return result;
}

class MeetingSessionControllerTest : public ::testing::Test {
protected:
    // Members are built in declaration order: capture first, since the library's folder lies
    // inside it, and stores before the database, storage, History manager and saver built on it.
    // saveAudio decides whether History entries keep a copy of the audio.
    explicit MeetingSessionControllerTest(bool saveAudio = true)
        : store(*stores.database)
        , storage(store, configuration(saveAudio))
        , history(store, storage, stores.worker, stores.time.clock())
        , saver(storage, history, stores.time.clock())
        , library(capture.folder.filePath(QStringLiteral("meetings")))
    {
        GeneratedAudioSource::Plan plan;
        plan.generator = GeneratedAudioSource::sine(440, 0.5, 16000);
        // Every audio source created without a queued plan produces a generated sine tone, so runs
        // record sound rather than nothing.
        capture.sources.setDefaultPlan(plan);
    }

    LocalStorageConfiguration configuration(bool saveAudio)
    {
        LocalStorageConfiguration configuration(stores.folder.filePath(QStringLiteral("recordings")), stores.folder.filePath(QStringLiteral("models")));
        configuration.saveAudioFiles = saveAudio;
        return configuration;
    }

    // A draft with a title, a company and the recording consent confirmed; starting a recording
    // without the consent is refused.
    static MeetingSession consentedMeeting()
    {
        MeetingSession session = MeetingSession::newDraft();
        session.title = QStringLiteral("Weekly sync");
        session.company = QStringLiteral("North team");
        session.consentAcknowledged = true;
        return session;
    }

    // Each call replaces the controller with a new one for the given session. The hooks capture
    // `this` and read the fixture fields below at the moment they run, so a test can change the
    // scripting between calls.
    void open(MeetingSession session)
    {
        MeetingSessionController::Settings settings;
        settings.automaticAssistanceEnabled = false;
        settings.transcribeRecording = [this](QString folder, QStringList names,
                                              MeetingIntelligence::Cancellation cancelled) -> QCoro::Task<QList<MeetingTranscriptSegment>> {
            // Records the file names of every transcription call, including calls that fail, so
            // tests can tell which tracks were read and in what order.
            transcribed.append(names);
            EXPECT_EQ(folder, controller->meetingFolder());
            // A long recording: the recogniser works until it is stopped, and then fails in its
            // own way.
            if (transcribeUntilStopped) {
                // Counts passes that are under way, so a test can wait until the recogniser is
                // busy. Each wait moves on by 10 ms on the manual scheduler, and only a set
                // cancellation flag ends the loop.
                ++transcriptionsUnderWay;
                while (!(cancelled && cancelled->load()))
                    co_await capture.scheduler.pause(10, &gate);
                --transcriptionsUnderWay;
                throw MeetingAudioError(QString::fromUtf8("The recogniser was stopped."));
            }
            // An empty queue makes the call fail, so a test that scripts fewer transcripts than
            // tracks sees the extra tracks fail.
            if (transcripts.empty())
                throw MeetingAudioError(QString::fromUtf8("The recogniser failed."));
            // Queued transcripts are handed out one per call, first in, first out.
            QList<MeetingTranscriptSegment> next = transcripts.front();
            transcripts.pop_front();
            co_return next;
        };
        settings.saveHistoryRecording = [this](QUuid id, QString text, QString audio, double duration, QString title) -> QCoro::Task<bool> {
            // Every attempt is recorded before it can fail, so a failed save still shows up in
            // historyCalls alongside the later retry.
            historyCalls.append(id);
            if (failNextHistorySave) {
                // The failure is one-shot: the flag is cleared before throwing, so the next save
                // goes through to the real History.
                failNextHistorySave = false;
                throw MeetingAudioError(QString::fromUtf8("History is unavailable."));
            }
            co_return co_await saver.saveMeetingRecordingToHistory(id, text, audio, duration, title);
        };
        settings.makeFinalDocument = [this](MeetingSession meeting, MeetingIntelligence::LiveMeeting live,
                                            MeetingIntelligence::Cancellation cancelled) -> QCoro::Task<QString> {
            // Keeps a copy of the meeting as the controller sent it; tests compare its transcript
            // with the rebuilt one.
            documentRequests.append(meeting);
            if (whileWritingDocument)
                whileWritingDocument();
            // A slow chat service: the answer comes when the test lets it, whatever happened meanwhile.
            while (holdDocument)
                co_await capture.scheduler.pause(10, &gate);
            // Cancellation and closing are checked after the hold, so a late answer is dropped;
            // the AI switch is read from the live meeting at that moment, not from the copy that
            // was sent.
            if ((cancelled && cancelled->load()) || live.isClosing())
                throw MeetingRequestCancelled();
            if (!live.cloudGuidanceEnabled())
                throw MeetingIntelligenceError::cloudDisabled();
            // The returned document counts the transcript passages; for example, four passages
            // give "# Notes of 4 segments\n".
            co_return QStringLiteral("# Notes of %1 segments\n").arg(meeting.transcript.size());
        };
        settings.chooseSaveLocation = [this](QString name, QString filter) -> std::optional<QString> {
            // Each save panel is logged as "name|filter". An unset saveDestination acts as a
            // cancelled panel.
            panels.append(name + QLatin1Char('|') + filter);
            return saveDestination;
        };
        settings.chooseOpenFile = [this](QString title, QString) -> std::optional<QString> {
            panels.append(title);
            return openedFile;
        };
        // Only paths ending in ".png" decode, returning pngBytes; any other path gives an empty
        // image, which the logo test expects to be reported as unreadable.
        settings.encodePng = [this](QString path) -> MeetingSessionController::EncodedImage {
            if (!path.endsWith(QLatin1String(".png")))
                return {};
            return {pngBytes, false};
        };
        controller = std::make_unique<MeetingSessionController>(
            std::move(session), library, std::make_unique<MeetingAudioService>(capture.settings, capture.environment()), capture.scheduler,
            std::move(settings));
    }

    // Runs the task to its end, moving the manual clock on and letting the History's worker answer.
    template<typename T>
    std::shared_ptr<testsupport::TaskOutcome<T>> drive(QCoro::Task<T> task)
    {
        // startTask begins the coroutine at once; the outcome records when it finishes and what
        // value it returns.
        auto outcome = testsupport::startTask(std::move(task));
        settleUntil([&] { return outcome->finished; });
        EXPECT_TRUE(outcome->finished);
        return outcome;
    }

    template<typename Done>
    void settleUntil(Done done)
    {
        // Real time is capped at 60 s, so a task that never ends fails the test instead of hanging
        // it.
        const QDeadlineTimer deadline(60000);
        while (!done() && !deadline.hasExpired()) {
            // The manual clock moves on 5 ms per step, so timers and scheduler pauses inside the
            // controller and the hooks fire without real waiting.
            capture.scheduler.advance(5);
            // A short real sleep lets the History worker and the library's writer thread make
            // progress between steps; there is no sleep once the condition holds.
            if (!done())
                QThread::usleep(50);
        }
    }

    QString folder() const { return controller->meetingFolder(); }
    QString pathOf(const QString& name) const { return QDir(folder()).filePath(name); }

    // The point being discussed as the meeting record at `record` has it (the path is taken before
    // a test lets the controller go).
    static std::optional<QUuid> currentTopicIn(const QString& record)
    {
        // The record is read straight from disk rather than from the controller, so tests see what
        // a write actually left behind. There is no value when the record cannot be decoded.
        const std::optional<MeetingSession> onDisk = MeetingLibrary::decodeRecord(readFile(record));
        return onDisk ? onDisk->currentTopicID : std::nullopt;
    }

    QMap<QString, double> timeline() const
    {
        QMap<QString, double> result;
        // The timeline maps each run's file name to its start, in seconds, on the meeting's single
        // timeline. A missing or invalid file gives an empty object and so an empty map, and a
        // non-numeric value reads as 0.
        const QJsonObject object = QJsonDocument::fromJson(readFile(pathOf(QStringLiteral("recording-timeline.json")))).object();
        for (auto it = object.begin(); it != object.end(); ++it)
            result.insert(it.key(), it.value().toDouble());
        return result;
    }

    // One run of about `ms` of generated audio; its file name.
    QString recordRun(qint64 ms)
    {
        // The run lasts as long as the manual clock is moved on between start and stop, plus the 5
        // ms steps that drive() takes while starting and stopping.
        drive(controller->startRecording());
        EXPECT_TRUE(controller->isRecording());
        capture.scheduler.advance(ms);
        drive(controller->stopRecording(false));
        // The audio service's list for the run just stopped; its first name is the run's file,
        // which must also be booked in the session.
        const QString name = controller->audio().recordingFiles().value(0);
        EXPECT_TRUE(controller->session().recordingFiles.contains(name));
        return name;
    }

    CaptureEnvironment capture;
    testsupport::StoreEnvironment stores;
    LocalTranscriptionDatabase store;
    LocalStorageManager storage;
    LocalTranscriptionManager history;
    MeetingRecordingHistory saver;
    MeetingLibrary library;
    std::unique_ptr<MeetingSessionController> controller;

    // Transcripts waiting to be handed out, one per transcription call; an empty queue makes the
    // next call fail.
    std::deque<QList<MeetingTranscriptSegment>> transcripts;
    QList<QStringList> transcribed;
    QList<QUuid> historyCalls;
    bool failNextHistorySave = false;
    QList<MeetingSession> documentRequests;
    std::function<void()> whileWritingDocument;
    // While true, the document hook keeps waiting before it answers, as a slow service would.
    bool holdDocument = false;
    bool transcribeUntilStopped = false;
    // Raised while a transcription waits for cancellation; tests wait for it to reach 1 before
    // stopping the pass, and for it to return to 0 afterwards.
    int transcriptionsUnderWay = 0;
    QObject gate;
    QStringList panels;
    std::optional<QString> saveDestination;
    std::optional<QString> openedFile;
    QByteArray pngBytes = QByteArray("\x89PNG logo");
};

class MeetingSessionControllerWithoutAudioTest : public MeetingSessionControllerTest {
protected:
    // The same fixture with audio saving off, so History entries are made without audio.
    MeetingSessionControllerWithoutAudioTest()
        : MeetingSessionControllerTest(false)
    {
    }
};

} // namespace

TEST_F(MeetingSessionControllerTest, WithoutConsentAStartChangesNothing)
{
    MeetingSession session = consentedMeeting();
    session.consentAcknowledged = false;
    open(session);
    bool everBusy = false;
    // Watches every change notice, so that even a brief busy or starting state during the refused
    // start is caught.
    QObject::connect(controller.get(), &MeetingSessionController::changed, [&] { everBusy = everBusy || controller->isBusy() || controller->isStarting(); });

    drive(controller->startRecording());

    EXPECT_EQ(controller->errorMessage(), QStringLiteral("Confirm that everyone knows the meeting is being recorded before starting."));
    ASSERT_EQ(controller->activityEvents().size(), 1);
    EXPECT_EQ(controller->activityEvents()[0].title, QStringLiteral("Recording has not started"));
    EXPECT_EQ(controller->activityEvents()[0].detail, QStringLiteral("Confirm recording permission in Setup, then press Start again."));
    EXPECT_FALSE(everBusy);
    EXPECT_FALSE(controller->isRecording());
    EXPECT_EQ(controller->session(), session);
    EXPECT_EQ(controller->statusMessage(), QStringLiteral("Ready to prepare your meeting"));
    // A refused start leaves no trace on disk: the meeting folder is never created and no audio
    // source is asked for.
    EXPECT_FALSE(QFileInfo::exists(folder()));
    EXPECT_EQ(capture.sources.createCount(), 0);
}

TEST_F(MeetingSessionControllerTest, RunsLieOneAfterAnotherOnOneTimeline)
{
    MeetingSession session = consentedMeeting();
    MeetingTopic first;
    first.title = QStringLiteral("Budget");
    session.topics = {first, MeetingTopic()};
    open(session);
    transcripts = {{}, {}};

    drive(controller->startRecording());
    ASSERT_TRUE(controller->isRecording());
    EXPECT_EQ(controller->session().status, QStringLiteral("Live"));
    // Starting picks the first discussion point as the current one.
    EXPECT_EQ(controller->session().currentTopicID, first.id);
    EXPECT_EQ(controller->statusMessage(), QStringLiteral("Recording audio — transcription starts after Stop"));
    EXPECT_FALSE(controller->isBusy());
    EXPECT_FALSE(controller->isStarting());
    // The 0x0777 mask keeps the user, group and other permission bits and drops the owner ones.
    // Only the user's read, write and execute bits may remain, so the folder is private to its
    // user.
    EXPECT_EQ(QFileInfo(folder()).permissions() & 0x0777, QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
    const QString firstRun = controller->session().recordingFiles.value(0);
    // The first run starts at 0 on the meeting's timeline.
    EXPECT_EQ(timeline(), (QMap<QString, double>{{firstRun, 0}}));

    // The timer keeps the length current and saves it.
    capture.scheduler.advance(6000);
    // After 6 s on the manual clock, the stored duration has been kept up to date by the
    // controller's timer.
    EXPECT_GT(controller->session().durationSeconds, 4.5);
    EXPECT_EQ(controller->elapsedSeconds(), controller->recordingOffset() + controller->audio().elapsedSeconds());
    library.waitForWrites(controller->session().id); // the timer's saves run on the library's writer thread
    const std::optional<MeetingSession> onDisk = MeetingLibrary::decodeRecord(readFile(pathOf(QStringLiteral("meeting.json"))));
    ASSERT_TRUE(onDisk);
    EXPECT_GE(onDisk->durationSeconds, 4.0);
    drive(controller->stopRecording(false));
    ASSERT_FALSE(controller->isRecording());

    // The first run turns out to hold 754.25 s of audio: the next run starts there.
    writeLongWav(pathOf(firstRun), 12'068'000);
    drive(controller->startRecording());
    ASSERT_TRUE(controller->isRecording());
    EXPECT_EQ(controller->recordingOffset(), 754.25);
    const QList<QString> files = controller->session().recordingFiles;
    ASSERT_EQ(files.size(), 2);
    // The booked names come out sorted, and the new run is whichever of the two is not the first.
    EXPECT_TRUE(std::is_sorted(files.begin(), files.end()));
    const QString secondRun = files[0] == firstRun ? files[1] : files[0];
    EXPECT_EQ(timeline(), (QMap<QString, double>{{firstRun, 0}, {secondRun, 754.25}}));
    capture.scheduler.advance(1000);
    drive(controller->stopRecording(false));
    // About one more second on top of the 754.25 s offset.
    EXPECT_GT(controller->session().durationSeconds, 755.0);
    EXPECT_EQ(controller->elapsedSeconds(), controller->session().durationSeconds);
}

TEST_F(MeetingSessionControllerTest, AnUnreadableTimelineIsKeptAsideAndReplaced)
{
    MeetingSession session = consentedMeeting();
    session.durationSeconds = 42.5; // longer than any saved audio: the next run starts there
    open(session);
    QDir().mkpath(folder());
    QFile damaged(pathOf(QStringLiteral("recording-timeline.json")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // The JSON is cut short before its closing brace, so it cannot be parsed.
    damaged.write("{\"a.wav\": \"not a number\"");
    damaged.close();

    drive(controller->startRecording());
    ASSERT_TRUE(controller->isRecording());
    const QString run = controller->audio().recordingFiles().value(0);
    // The replacement holds only the new run at the session's 42.5 s; the damaged file's entry is
    // not carried over.
    EXPECT_EQ(timeline(), (QMap<QString, double>{{run, 42.5}}));
    const QStringList kept = QDir(folder()).entryList({QStringLiteral("recording-timeline.unreadable-*.json")}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    // The damaged file is kept aside byte for byte under an "unreadable" name, so nothing in it is
    // lost.
    EXPECT_EQ(readFile(pathOf(kept[0])), QByteArray("{\"a.wav\": \"not a number\""));
    drive(controller->stopRecording(false));
}

TEST_F(MeetingSessionControllerTest, AStopTranscribesWritesTheTranscriptAndSavesToHistoryOnce)
{
    open(consentedMeeting());
    // Passages arrive out of order, at 3700 s and then at 75.4 s; the session orders them by
    // start.
    transcripts = {{segment(QStringLiteral("Agreed"), 3700), segment(QStringLiteral("Hello"), 75.4)}};
    const QString run = recordRun(1500);

    const MeetingSession& session = controller->session();
    ASSERT_EQ(session.transcript.size(), 2);
    EXPECT_EQ(session.transcript[0].text, QStringLiteral("Hello"));
    EXPECT_EQ(session.transcript[1].text, QStringLiteral("Agreed"));
    EXPECT_EQ(readFile(pathOf(QStringLiteral("meeting-transcript.txt"))),
              QByteArray("Weekly sync\nNorth team\n\n[01:15] Me: Hello\n\n[61:40] Me: Agreed"));
    EXPECT_EQ(transcribed, (QList<QStringList>{{run}}));
    EXPECT_EQ(session.status, QStringLiteral("Completed"));
    EXPECT_EQ(controller->statusMessage(), QStringLiteral("Recording and transcript saved to Files and History"));
    EXPECT_EQ(controller->errorMessage(), std::nullopt);
    EXPECT_EQ(session.transcribedRecordingFiles, QList<QString>{run});
    EXPECT_EQ(session.historySavedRecordingFiles, QList<QString>{run});
    ASSERT_TRUE(session.recordingHistoryIDs && session.recordingHistoryIDs->contains(run));
    const QUuid historyID = session.recordingHistoryIDs->value(run);
    // Per-run ids keep the order in which the recogniser returned the passages ("Agreed" first),
    // which is the reverse of the transcript's order.
    EXPECT_EQ(session.recordingTranscriptIDs->value(run), (QList<QUuid>{session.transcript[1].id, session.transcript[0].id}));

    QList<LocalTranscription> rows = store.loadTranscriptions();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].id, historyID);
    // The History text joins the run's passages in start order, separated by spaces.
    EXPECT_EQ(rows[0].text, QStringLiteral("Hello Agreed"));
    EXPECT_EQ(rows[0].applicationContext, QStringLiteral("Meeting: Weekly sync"));
    ASSERT_TRUE(rows[0].audioFileURL);
    EXPECT_EQ(readFile(*rows[0].audioFileURL), readFile(pathOf(run)));
    // The History duration is the run's frame count at 16 kHz.
    EXPECT_NEAR(rows[0].duration, testsupport::readWavInfo(pathOf(run)).frames / 16000.0, 1e-9);

    // The saved record says the same.
    const std::optional<MeetingSession> onDisk = MeetingLibrary::decodeRecord(readFile(pathOf(QStringLiteral("meeting.json"))));
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(onDisk->historySavedRecordingFiles, QList<QString>{run});
    EXPECT_EQ(onDisk->transcript.size(), 2);

    // A second run whose History save fails keeps its id; the retry uses it and transcribes nothing again.
    transcripts = {{segment(QStringLiteral("Later"), 800)}};
    failNextHistorySave = true;
    const QString second = recordRun(1000);
    // A History failure is reported as a combined warning, with the audio kept.
    EXPECT_EQ(controller->errorMessage(), QStringLiteral("Original recording is saved. Transcription or History needs attention: History is unavailable."));
    EXPECT_EQ(controller->statusMessage(), QStringLiteral("Audio is safe in Files; retry transcription when ready"));
    ASSERT_TRUE(controller->session().recordingHistoryIDs->contains(second));
    const QUuid secondID = controller->session().recordingHistoryIDs->value(second);
    EXPECT_FALSE(controller->session().historySavedRecordingFiles->contains(second));
    EXPECT_EQ(store.loadTranscriptions().size(), 1);

    // The retry covers both runs. The first is already saved and is skipped; the second is saved
    // again under the id it kept.
    drive(controller->transcribeSavedRecordings({run, second}));
    EXPECT_EQ(transcribed.size(), 2);
    // One save for the first run, then the failed attempt and the retry for the second, both under
    // the same id.
    EXPECT_EQ(historyCalls, (QList<QUuid>{historyID, secondID, secondID}));
    EXPECT_EQ(controller->errorMessage(), std::nullopt);
    EXPECT_EQ(controller->statusMessage(), QStringLiteral("Recording and transcript saved to Files and History"));
    rows = store.loadTranscriptions();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[0].id == secondID || rows[1].id == secondID);
    // The second run's passage at 800 s (13:20) is merged into the transcript file between the
    // first run's two passages.
    EXPECT_EQ(readFile(pathOf(QStringLiteral("meeting-transcript.txt"))),
              QByteArray("Weekly sync\nNorth team\n\n[01:15] Me: Hello\n\n[13:20] Me: Later\n\n[61:40] Me: Agreed"));
}

TEST_F(MeetingSessionControllerTest, ATranscriptionFailureKeepsTheAudioAndTheNextFileGoesOn)
{
    open(consentedMeeting());
    const QString run = recordRun(1000); // no transcript scripted: the recogniser fails
    EXPECT_EQ(controller->errorMessage(), QStringLiteral("Original recording is saved. Transcription or History needs attention: The recogniser failed."));
    // A failed transcription leaves the meeting as Recorded rather than Completed, and no History
    // save is attempted.
    EXPECT_EQ(controller->session().status, QStringLiteral("Recorded"));
    EXPECT_FALSE(controller->session().transcribedRecordingFiles.value_or(QList<QString>()).contains(run));
    EXPECT_TRUE(historyCalls.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(pathOf(run)));

    // A name that leads out of the folder fails on its own; the real file after it is processed.
    transcripts = {{segment(QStringLiteral("Again"), 0.7)}};
    // The invalid name fails without stopping the loop. The warning shown is the invalid name's,
    // even though the real file after it succeeds.
    drive(controller->transcribeSavedRecordings({QStringLiteral("../x.wav"), run}));
    EXPECT_EQ(controller->errorMessage(),
              QStringLiteral("Original recording is saved. Transcription or History needs attention: The saved audio filename is invalid."));
    EXPECT_EQ(controller->session().historySavedRecordingFiles, QList<QString>{run});
    // The one passage at 0.7 s is shown as 00:00, and the transcript file now holds only it.
    EXPECT_EQ(readFile(pathOf(QStringLiteral("meeting-transcript.txt"))), QByteArray("Weekly sync\nNorth team\n\n[00:00] Me: Again"));
}

TEST_F(MeetingSessionControllerWithoutAudioTest, WithAudioSavingOffTheEntryIsSavedWithoutAudio)
{
    open(consentedMeeting());
    // One empty transcript is queued, so the run transcribes to nothing.
    transcripts = {{}};
    const QString run = recordRun(1000);
    EXPECT_EQ(controller->errorMessage(),
              QStringLiteral("The transcript is in History. Audio retention is off in Preferences; the meeting's original audio is still available in Files."));
    EXPECT_EQ(controller->statusMessage(), QStringLiteral("Recording and transcript saved to Files and History"));
    EXPECT_EQ(controller->session().historySavedRecordingFiles, QList<QString>{run});
    // With no passages, the run's list of ids is empty rather than missing.
    EXPECT_EQ(controller->session().recordingTranscriptIDs->value(run), QList<QUuid>());
    const QList<LocalTranscription> rows = store.loadTranscriptions();
    ASSERT_EQ(rows.size(), 1);
    // The entry is still saved with empty text and no audio, while the run's own file stays in the
    // meeting folder.
    EXPECT_EQ(rows[0].text, QString());
    EXPECT_FALSE(rows[0].audioFileURL);
    EXPECT_TRUE(QFileInfo::exists(pathOf(run)));
}

TEST_F(MeetingSessionControllerTest, AMicrophoneThatStallsEndsTheRunAsInterrupted)
{
    GeneratedAudioSource::Plan stalled;
    stalled.generator = GeneratedAudioSource::silence();
    // One chunk every 60 s means no audio reaches the recorder within the test.
    stalled.chunkMs = 60000; // no audio arrives
    capture.sources.queue({true, stalled});
    open(consentedMeeting());
    transcripts = {{}};

    drive(controller->startRecording());
    ASSERT_TRUE(controller->isRecording());
    const QString run = controller->audio().recordingFiles().value(0);
    // The recorder's time stands still; after more than 3 s it gives up on the run.
    settleUntil([&] { return !controller->isRecording() && !controller->isStopping() && !controller->isTranscribing(); });

    // More than 3 s of manual-clock time has to pass before the stall is acted on.
    EXPECT_GT(capture.scheduler.nowMs(), 3000);
    EXPECT_EQ(controller->session().status, QStringLiteral("Interrupted"));
    EXPECT_EQ(controller->errorMessage(), QStringLiteral("The microphone stopped unexpectedly. Captured audio is saved; start a new recording when ready."));
    EXPECT_EQ(controller->session().recordingFiles, QList<QString>{run});
    // The interrupted run is still transcribed once.
    EXPECT_EQ(transcribed, (QList<QStringList>{{run}}));
    EXPECT_EQ(controller->recordingStatusText(), QStringLiteral("Recording interrupted · check the warning"));
    bool reported = false;
    for (const MeetingActivityEvent& event : controller->activityEvents())
        reported = reported || event.title == QStringLiteral("Audio needs attention");
    EXPECT_TRUE(reported);
    // The duration follows the frames actually in the file, to within 10 ms.
    EXPECT_NEAR(controller->session().durationSeconds, testsupport::readWavInfo(pathOf(run)).frames / 16000.0, 0.01);
}

TEST_F(MeetingSessionControllerTest, CloseWaitsForAStartAndLeavesItsRunUnbooked)
{
    open(consentedMeeting());
    // The start is left pending: it cannot finish until the clock is moved on, so close() arrives
    // while the controller is starting.
    auto starting = testsupport::startTask(controller->startRecording());
    ASSERT_FALSE(starting->finished);
    ASSERT_TRUE(controller->isStarting());

    const auto closed = drive(controller->close());
    ASSERT_TRUE(closed->value);
    EXPECT_TRUE(*closed->value);
    // close() lets the start finish first.
    EXPECT_TRUE(starting->finished);
    EXPECT_FALSE(controller->isStarting());
    EXPECT_FALSE(controller->isRecording());
    EXPECT_FALSE(controller->isBusy());
    EXPECT_TRUE(controller->session().recordingFiles.isEmpty());
    // The start's file exists on disk but is not booked in the session, which stays a draft with
    // nothing transcribed.
    EXPECT_EQ(QDir(folder()).entryList({QStringLiteral("microphone-*.wav")}, QDir::Files).size(), 1);
    EXPECT_TRUE(QFileInfo::exists(pathOf(QStringLiteral("meeting.json"))));
    EXPECT_TRUE(transcribed.isEmpty());
    EXPECT_EQ(controller->session().status, QStringLiteral("Draft"));
}

TEST_F(MeetingSessionControllerTest, QuittingDuringARunBooksAndSavesIt)
{
    open(consentedMeeting());
    drive(controller->startRecording());
    capture.scheduler.advance(2000);
    const QString run = controller->audio().recordingFiles().value(0);

    // The call is synchronous: right after it returns, the record on disk already books the run.
    controller->handleApplicationWillTerminate();

    EXPECT_FALSE(controller->isRecording());
    const std::optional<MeetingSession> onDisk = MeetingLibrary::decodeRecord(readFile(pathOf(QStringLiteral("meeting.json"))));
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(onDisk->recordingFiles, QList<QString>{run});
    EXPECT_EQ(onDisk->status, QStringLiteral("Recorded"));
    const testsupport::WavInfo info = testsupport::readWavInfo(pathOf(run));
    // More than one second of audio reached the file during the 2 s run.
    ASSERT_GT(info.frames, 16000);
    // The saved duration may differ from the file's frame count by up to 0.3 s.
    EXPECT_NEAR(onDisk->durationSeconds, info.frames / 16000.0, 0.3);
}

TEST_F(MeetingSessionControllerTest, SavingWritesOnlyWhatChangedAndReportsAFailedWrite)
{
    open(consentedMeeting());
    const QString record = pathOf(QStringLiteral("meeting.json"));
    // The first save creates the meeting's folder and record.
    ASSERT_TRUE(controller->save());
    const QDateTime firstStamp = controller->session().updatedAt;
    ASSERT_TRUE(QFile::remove(record));
    stores.time.advance(0);
    ASSERT_TRUE(controller->save()); // nothing changed, but the file is gone: written again
    EXPECT_TRUE(QFileInfo::exists(record));
    const QByteArray bytes = readFile(record);
    // A second save with nothing changed and the file present leaves the bytes exactly as they
    // were.
    ASSERT_TRUE(controller->save());
    EXPECT_EQ(readFile(record), bytes);
    EXPECT_GE(controller->session().updatedAt, firstStamp);

    // A file where the meeting folder should be: the write fails and says so.
    MeetingSession other = consentedMeeting();
    open(other);
    // A plain file now sits where the new meeting's folder should go, so creating the folder and
    // writing the record fail.
    QFile blocker(folder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(controller->save());
    ASSERT_TRUE(controller->errorMessage());
    EXPECT_TRUE(controller->errorMessage()->startsWith(QStringLiteral("Meeting could not be saved: ")));
    EXPECT_EQ(controller->statusMessage(), QStringLiteral("Meeting has unsaved changes — check the storage location and save again"));
    const auto closed = drive(controller->close());
    // A failed save makes close() return false, and the controller stays open instead of closing.
    EXPECT_EQ(closed->value, false);
    EXPECT_FALSE(controller->isClosing());
}

TEST_F(MeetingSessionControllerTest, BackgroundSavesReportFailuresAndCloseWaitsForThem)
{
    MeetingSession session = consentedMeeting();
    session.topics = {MeetingTopic(), MeetingTopic(), MeetingTopic()};
    open(session);
    const QList<MeetingTopic> topics = session.topics;
    const QString record = pathOf(QStringLiteral("meeting.json"));

    // A burst of selections: what close() leaves on disk is the last one.
    for (int i = 0; i < 30; ++i)
        controller->selectTopic(topics[(i * 2) % 3].id, true);
    auto closed = drive(controller->close());
    ASSERT_EQ(closed->value, true);
    EXPECT_EQ(currentTopicIn(record), topics[(29 * 2) % 3].id);
    EXPECT_FALSE(controller->errorMessage());
    // reopen() makes the closed controller usable again for the rest of the test.
    controller->reopen();

    // A folder where meeting.json goes: the background write fails, and says so as a save does.
    ASSERT_TRUE(QFile::remove(record));
    // A folder with the record's name makes every write of meeting.json fail.
    ASSERT_TRUE(QDir().mkpath(record));
    controller->selectTopic(topics[0].id, true);
    // Background writes run on the library's writer thread; their failure is reported only once
    // they have run.
    library.waitForWrites(controller->session().id);
    ASSERT_TRUE(controller->errorMessage());
    // The message names the record's path after the opening quote.
    EXPECT_TRUE(controller->errorMessage()->startsWith(QStringLiteral("Meeting could not be saved: The file “") + record))
        << controller->errorMessage()->toStdString();
    EXPECT_EQ(controller->statusMessage(), QStringLiteral("Meeting has unsaved changes — check the storage location and save again"));

    // close() waits for the write it hands over and returns its real result; the controller stays.
    controller->selectTopic(topics[2].id, true);
    // Even with a newer selection pending, close() returns the failure of the write it handed
    // over.
    closed = drive(controller->close());
    EXPECT_EQ(closed->value, false);
    EXPECT_FALSE(controller->isClosing());

    // Once the folder is gone, the next close writes the meeting as it is now.
    ASSERT_TRUE(QDir(record).removeRecursively());
    // With the folder gone, this close writes the latest selection, topics[2].
    closed = drive(controller->close());
    EXPECT_EQ(closed->value, true);
    EXPECT_EQ(currentTopicIn(record), topics[2].id);
}

TEST_F(MeetingSessionControllerTest, CloseLetsTheWindowRunWhileItsWriteIsHeld)
{
    MeetingSession session = consentedMeeting();
    session.topics = {MeetingTopic(), MeetingTopic()};
    open(session);
    const QList<MeetingTopic> topics = session.topics;
    const QString record = pathOf(QStringLiteral("meeting.json"));
    // A first close and reopen make sure the record exists before the held writes.
    drive(controller->close());
    controller->reopen();

    // The writer stops before its next write until the test lets it go on. Should the main
    // thread wait for the write itself, the writer goes on by itself after a long while, and the
    // close is found to have ended before it was let go.
    std::atomic<bool> holding = true;
    std::binary_semaphore letGo(0);
    // The hook runs on the writer thread before every write. While holding is set, it blocks for
    // up to 20 s, or until the test releases it.
    library.setBeforeWrite([&] {
        if (holding)
            (void)letGo.try_acquire_for(std::chrono::seconds(20));
    });

    // The first pass keeps the controller through the close; the second destroys it while the
    // write is still held.
    for (const bool releaseFirst : {false, true}) {
        SCOPED_TRACE(releaseFirst ? "controller released before the write ends" : "controller kept");
        const QUuid id = controller->session().id;
        const QUuid chosen = topics[releaseFirst ? 0 : 1].id;
        controller->selectTopic(chosen, false);
        holding = true;
        auto closed = testsupport::startTask(controller->close());
        // Half a second on the manual clock, and the close is still pending and shown as closing,
        // because its write is held.
        capture.scheduler.advance(500);
        EXPECT_FALSE(closed->finished);
        EXPECT_TRUE(controller->isClosing());

        if (releaseFirst) {
            // The workspace is gone; the write it handed over still lands.
            controller.reset();
            letGo.release();
            library.waitForWrites(id);
            EXPECT_EQ(currentTopicIn(record), chosen);
            break;
        }
        letGo.release();
        settleUntil([&] { return closed->finished; });
        ASSERT_TRUE(closed->finished);
        EXPECT_EQ(closed->value, true);
        EXPECT_EQ(currentTopicIn(record), chosen);
        // Reopened for the second pass.
        controller->reopen();
    }
    holding = false;
    // The hook is cleared so later writes are not held.
    library.setBeforeWrite({});
}

TEST_F(MeetingSessionControllerTest, TheLogTheAISwitchAndTheHeaderTexts)
{
    MeetingSession session = consentedMeeting();
    session.cloudGuidanceEnabled = true;
    session.topics = {MeetingTopic(), MeetingTopic()};
    open(session);
    EXPECT_EQ(controller->aiStatus(), QStringLiteral("Ready for your questions about the documents and current discussion point"));
    EXPECT_EQ(controller->recordingStatusText(), QStringLiteral("Not recording · microphone ready when you start"));

    for (int i = 0; i < 41; ++i)
        controller->logActivity(QString(200, QLatin1Char('t')) + QString::number(i), QString(700, QLatin1Char('d')));
    // The log keeps 40 entries, cuts titles to 180 characters and cuts details to 600.
    ASSERT_EQ(controller->activityEvents().size(), 40);
    // Every title begins with 200 't' characters, so the first entry's title is 180 't's whichever
    // entry was dropped; this checks the cut, not the order.
    EXPECT_EQ(controller->activityEvents().first().title, QString(180, QLatin1Char('t')));
    EXPECT_EQ(controller->activityEvents().first().detail.size(), 600);

    const QUuid operation = controller->beginAIOperation(QStringLiteral("Thinking"), QString());
    EXPECT_TRUE(controller->isAIWorking());
    MeetingSession off = controller->session();
    off.cloudGuidanceEnabled = false;
    // Turning the AI switch off ends the AI work under way at once.
    controller->setSession(off);
    EXPECT_FALSE(controller->isAIWorking());
    EXPECT_EQ(controller->aiStatus(), QStringLiteral("Document chat is off"));
    // Finishing the ended operation later changes nothing that is shown.
    controller->finishAIOperation(operation, QStringLiteral("late"));
    EXPECT_EQ(controller->aiStatus(), QStringLiteral("Document chat is off"));

    // Reordering the points changes the guidance context; an equal value does not.
    const int revision = controller->guidanceRevision();
    MeetingSession reordered = controller->session();
    std::swap(reordered.topics[0], reordered.topics[1]);
    controller->setSession(reordered);
    // Setting the same value again does not bump the revision, so only the reorder counts.
    controller->setSession(reordered);
    EXPECT_EQ(controller->guidanceRevision(), revision + 1);
    EXPECT_FALSE(controller->discussionBriefNeedsPreparation());
    reordered.objective = QStringLiteral("Decide");
    // Changing the objective makes the discussion brief due again, while reordering the points did
    // not.
    controller->setSession(reordered);
    EXPECT_TRUE(controller->discussionBriefNeedsPreparation());

    MeetingSession withFiles = controller->session();
    withFiles.recordingFiles = {QStringLiteral("microphone-a.wav")};
    controller->setSession(withFiles);
    EXPECT_EQ(controller->recordingStatusText(), QStringLiteral("Not recording · saved audio available"));
}

TEST_F(MeetingSessionControllerTest, AMicrophoneThatDoesNotOpenLeavesTheMeetingSavedAndNotRecording)
{
    GeneratedAudioSource::Plan refused;
    refused.generator = GeneratedAudioSource::sine(440, 0.5, 16000);
    refused.starts = false;
    // Eight refusing sources are queued, so each source the start asks for, up to eight, fails to
    // open.
    for (int attempt = 0; attempt < 8; ++attempt)
        capture.sources.queue({true, refused});
    open(consentedMeeting());

    drive(controller->startRecording());

    EXPECT_FALSE(controller->isRecording());
    EXPECT_FALSE(controller->isBusy());
    EXPECT_FALSE(controller->isStarting());
    EXPECT_EQ(controller->statusMessage(), QStringLiteral("Recording did not start"));
    EXPECT_EQ(controller->errorMessage(),
              QStringLiteral("Microphone recording could not start. Check Quillvoice's microphone permission and input device."));
    EXPECT_EQ(controller->activityEvents().last().title, QStringLiteral("Recording did not start"));
    EXPECT_EQ(controller->activityEvents().last().detail, *controller->errorMessage());
    // A file the recorder made is booked and timed, and the meeting says the run was interrupted.
    const QList<QString> files = controller->session().recordingFiles;
    // Even a start that failed books the one file the recorder made, at offset 0.
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(controller->session().status, QStringLiteral("Interrupted"));
    EXPECT_EQ(timeline(), (QMap<QString, double>{{files[0], 0}}));
    EXPECT_EQ(controller->recordingStatusText(), QStringLiteral("Recording interrupted · check the warning"));
    // The failed start is saved to disk too.
    const std::optional<MeetingSession> onDisk = MeetingLibrary::decodeRecord(readFile(pathOf(QStringLiteral("meeting.json"))));
    ASSERT_TRUE(onDisk);
    EXPECT_EQ(onDisk->recordingFiles, files);
}

TEST_F(MeetingSessionControllerTest, TheFinalDocumentIsRefusedUntilThereIsSomethingToWriteFrom)
{
    MeetingSession session = consentedMeeting();
    open(session);
    drive(controller->createFinalDocument());
    // With the AI switch off, the refusal comes first, before any check for audio.
    EXPECT_EQ(controller->errorMessage(), MeetingIntelligenceError::cloudDisabled().localizedDescription());

    session.cloudGuidanceEnabled = true;
    controller->setSession(session);
    drive(controller->createFinalDocument());
    // With the switch on but no audio and no transcript, there is nothing to write from.
    EXPECT_EQ(controller->errorMessage(), QStringLiteral("Record a meeting before creating its final document."));

    drive(controller->startRecording());
    ASSERT_TRUE(controller->isRecording());
    drive(controller->createFinalDocument());
    // While recording, the request is refused before any transcription or document call is made.
    EXPECT_EQ(controller->errorMessage(), QStringLiteral("Stop and save the meeting before creating its final document."));
    EXPECT_TRUE(documentRequests.isEmpty());
    EXPECT_TRUE(transcribed.isEmpty());
    drive(controller->stopRecording(false));
}

TEST_F(MeetingSessionControllerTest, TheFinalDocumentRebuildsTheTranscriptFromEveryTrackFirst)
{
    MeetingSession session = consentedMeeting();
    session.cloudGuidanceEnabled = true;
    // These tracks do not exist on disk; the scripted hook never reads them, it only returns the
    // queued transcripts in order.
    session.recordingFiles = {QStringLiteral("microphone-a.wav"), QStringLiteral("microphone-b.wav")};
    session.transcript = {segment(QStringLiteral("old"), 0)};
    open(session);
    const QList<MeetingTranscriptSegment> a{segment(QStringLiteral("a2"), 10), segment(QStringLiteral("a1"), 0)};
    const QList<MeetingTranscriptSegment> b{segment(QStringLiteral("b1"), 5), segment(QStringLiteral("b2"), 15)};
    transcripts = {a, b};

    drive(controller->createFinalDocument());
    EXPECT_EQ(transcribed, (QList<QStringList>{{QStringLiteral("microphone-a.wav")}, {QStringLiteral("microphone-b.wav")}}));
    QStringList order;
    for (const MeetingTranscriptSegment& s : controller->session().transcript)
        order << s.text;
    // Both tracks are merged by start time: a1 at 0, b1 at 5, a2 at 10 and b2 at 15. The old
    // passage is replaced.
    EXPECT_EQ(order, (QStringList{QStringLiteral("a1"), QStringLiteral("b1"), QStringLiteral("a2"), QStringLiteral("b2")}));
    ASSERT_TRUE(controller->session().recordingTranscriptIDs);
    // Per-track ids keep the order the hook returned (a2 first).
    EXPECT_EQ(controller->session().recordingTranscriptIDs->value(QStringLiteral("microphone-a.wav")), (QList<QUuid>{a[0].id, a[1].id}));
    EXPECT_EQ(controller->session().transcribedRecordingFiles, session.recordingFiles);
    ASSERT_EQ(documentRequests.size(), 1);
    // The document is made from the rebuilt transcript, not from the old one.
    EXPECT_EQ(documentRequests[0].transcript, controller->session().transcript);
    // Four passages in the rebuilt transcript, as counted by the document hook.
    EXPECT_EQ(controller->session().finalDocument, QStringLiteral("# Notes of 4 segments\n"));
    EXPECT_EQ(controller->statusMessage(), QStringLiteral("Final document ready to export"));
    EXPECT_EQ(controller->activityEvents().last().title, QStringLiteral("Meeting document ready"));
    EXPECT_EQ(controller->aiStatus(), QStringLiteral("Ready for your questions about the documents and current discussion point"));
    EXPECT_FALSE(controller->isBusy());
    // What was stored is on disk.
    const std::optional<MeetingSession> saved = MeetingLibrary::decodeRecord(readFile(pathOf(QStringLiteral("meeting.json"))));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->finalDocument, controller->session().finalDocument);
}

TEST_F(MeetingSessionControllerTest, AFailedOrCancelledFinalDocumentKeepsWhatWasThere)
{
    MeetingSession session = consentedMeeting();
    session.cloudGuidanceEnabled = true;
    session.recordingFiles = {QStringLiteral("microphone-a.wav"), QStringLiteral("microphone-b.wav"), QStringLiteral("microphone-c.wav")};
    session.transcript = {segment(QStringLiteral("old"), 0)};
    session.finalDocument = QStringLiteral("previous");
    open(session);

    // The second track fails: nothing of the rebuild is written.
    transcripts = {{segment(QStringLiteral("a"), 0)}};
    drive(controller->createFinalDocument());
    EXPECT_EQ(controller->session().transcript, session.transcript);
    // The per-track ids stay unset and the old transcript stays, so nothing partial is kept.
    EXPECT_FALSE(controller->session().recordingTranscriptIDs);
    EXPECT_EQ(controller->errorMessage(), QStringLiteral("The recogniser failed."));
    EXPECT_EQ(controller->statusMessage(), QStringLiteral("Meeting saved; final document needs attention"));
    EXPECT_EQ(controller->aiStatus(), QStringLiteral("Meeting document needs attention"));
    EXPECT_TRUE(documentRequests.isEmpty());
    EXPECT_FALSE(controller->isBusy());

    // The AI switch goes off while the document is written: the rebuilt transcript stays.
    transcripts = {{segment(QStringLiteral("a"), 0)}, {segment(QStringLiteral("b"), 1)}, {segment(QStringLiteral("c"), 2)}};
    // Runs inside the document hook: the switch goes off after the transcripts are rebuilt but
    // before the answer is checked.
    whileWritingDocument = [this] {
        MeetingSession off = controller->session();
        off.cloudGuidanceEnabled = false;
        controller->setSession(off);
    };
    drive(controller->createFinalDocument());
    // The rebuilt three-passage transcript is kept, while the previous final document stays.
    EXPECT_EQ(controller->session().transcript.size(), 3);
    EXPECT_EQ(controller->session().finalDocument, QStringLiteral("previous"));
    EXPECT_EQ(controller->statusMessage(), QStringLiteral("Final document cancelled"));
    EXPECT_EQ(controller->aiStatus(), QStringLiteral("Document chat is off"));
    EXPECT_FALSE(controller->isBusy());
}

// The pass over the saved recordings of "Create meeting notes" or "Rebuild transcript" is stopped
// while the recogniser works, by each of the ways there are to stop it: the recogniser hears of it,
// the meeting is free again at once, nothing is saved and the meeting is as it was.
TEST_F(MeetingSessionControllerTest, AStoppedPassOverTheRecordingsSavesNothingAndLeavesTheMeetingAsItWas)
{
    enum class Pass { notes, rebuild };
    enum class Stop { cancel, aiOff, close };
    // The status shown afterwards; a closing meeting goes on to its own texts.
    const struct {
        Pass pass;
        Stop stop;
        std::optional<QString> status;
    } cases[] = {
        {Pass::notes, Stop::cancel, QStringLiteral("Final document cancelled")},
        {Pass::notes, Stop::aiOff, QStringLiteral("Final document cancelled")},
        {Pass::notes, Stop::close, std::nullopt},
        {Pass::rebuild, Stop::aiOff, QStringLiteral("Transcript rebuild cancelled; the previous transcript is preserved")},
        {Pass::rebuild, Stop::close, std::nullopt},
    };
    for (const auto& c : cases) {
        // A numeric tag for the case, for example 12 for a rebuild stopped by closing.
        SCOPED_TRACE(int(c.pass) * 10 + int(c.stop));
        MeetingSession session = consentedMeeting();
        session.cloudGuidanceEnabled = true;
        session.recordingFiles = {QStringLiteral("microphone-a.wav"), QStringLiteral("microphone-b.wav")};
        session.transcript = {segment(QStringLiteral("old"), 0)};
        // The first track is marked as already transcribed; the pass still starts by reading it.
        session.transcribedRecordingFiles = QList<QString>{QStringLiteral("microphone-a.wav")};
        session.finalDocument = QStringLiteral("previous");
        open(session);
        // Saved first, so the record's bytes can be compared after the stopped pass.
        ASSERT_TRUE(controller->save());
        const MeetingSession before = controller->session();
        const QByteArray stored = readFile(pathOf(QStringLiteral("meeting.json")));
        transcribed.clear();
        documentRequests.clear();
        transcribeUntilStopped = true;

        const auto outcome = testsupport::startTask(c.pass == Pass::notes ? controller->createFinalDocument() : controller->rebuildTranscript());
        // Waits until the hook is inside its loop for the first track.
        settleUntil([&] { return transcriptionsUnderWay == 1; });
        ASSERT_EQ(transcriptionsUnderWay, 1);
        ASSERT_TRUE(controller->isBusy());
        EXPECT_EQ(controller->isCreatingFinalDocument(), c.pass == Pass::notes);

        std::shared_ptr<testsupport::TaskOutcome<bool>> closed;
        switch (c.stop) {
        case Stop::cancel:
            controller->cancelFinalDocument();
            break;
        case Stop::aiOff: {
            MeetingSession off = controller->session();
            off.cloudGuidanceEnabled = false;
            controller->setSession(off);
            break;
        }
        case Stop::close:
            closed = testsupport::startTask(controller->close());
            break;
        }
        // Free at once, with the previous notes.
        EXPECT_FALSE(controller->isBusy());
        EXPECT_FALSE(controller->isCreatingFinalDocument());
        if (c.status) {
            EXPECT_EQ(controller->statusMessage(), *c.status);
        }
        // Everything is allowed to wind down: the pass, the hook's loop and, when closing, the
        // close itself.
        settleUntil([&] { return outcome->finished && transcriptionsUnderWay == 0 && (!closed || closed->finished); });
        EXPECT_TRUE(outcome->finished);
        EXPECT_EQ(transcriptionsUnderWay, 0);
        if (closed) {
            ASSERT_TRUE(closed->finished);
            EXPECT_TRUE(closed->value.value_or(false));
        }

        // Only the first recording was read; the second was never started.
        EXPECT_EQ(transcribed, (QList<QStringList>{{QStringLiteral("microphone-a.wav")}}));
        EXPECT_TRUE(documentRequests.isEmpty());
        EXPECT_EQ(controller->errorMessage(), std::nullopt);
        if (c.status) {
            EXPECT_EQ(controller->statusMessage(), *c.status);
        }
        MeetingSession kept = controller->session();
        // The AI-off case changed the switch on purpose; everything else must equal the session
        // from before.
        kept.cloudGuidanceEnabled = before.cloudGuidanceEnabled;
        EXPECT_TRUE(kept == before);
        // The record on disk is byte for byte as it was saved before the pass.
        EXPECT_EQ(readFile(pathOf(QStringLiteral("meeting.json"))), stored);
        EXPECT_FALSE(QFileInfo::exists(pathOf(QStringLiteral("meeting-transcript.txt"))));
        transcribeUntilStopped = false;
    }
}

// "Create meeting notes" waiting for a slow chat service is cancelled: the meeting is free at once,
// so a recording can start, and the answer that comes later changes nothing.
TEST_F(MeetingSessionControllerTest, CancelledMeetingNotesFreeTheMeetingAtOnceAndDropTheLateAnswer)
{
    MeetingSession session = consentedMeeting();
    session.cloudGuidanceEnabled = true;
    session.transcript = {segment(QStringLiteral("We agreed."), 0)};
    session.finalDocument = QStringLiteral("previous");
    open(session);
    // The document hook waits until this is cleared.
    holdDocument = true;
    const auto outcome = testsupport::startTask(controller->createFinalDocument());
    // Waits until the controller has asked for the document, so the cancel lands while the hook is
    // waiting.
    settleUntil([&] { return documentRequests.size() == 1; });
    ASSERT_EQ(documentRequests.size(), 1);
    EXPECT_TRUE(controller->isBusy());
    EXPECT_TRUE(controller->isAIWorking());

    controller->cancelFinalDocument();
    EXPECT_FALSE(controller->isBusy());
    EXPECT_FALSE(controller->isCreatingFinalDocument());
    EXPECT_FALSE(controller->isAIWorking());
    EXPECT_EQ(controller->statusMessage(), QStringLiteral("Final document cancelled"));
    // A recording can start while the cancelled request is still held.
    drive(controller->startRecording());
    EXPECT_TRUE(controller->isRecording());

    // Releasing the hook lets the late answer arrive. The hook finds the cancellation and throws,
    // so the previous document stays and no warning appears.
    holdDocument = false;
    settleUntil([&] { return outcome->finished; });
    EXPECT_TRUE(outcome->finished);
    EXPECT_EQ(controller->session().finalDocument, QStringLiteral("previous"));
    EXPECT_TRUE(controller->isRecording());
    EXPECT_EQ(controller->errorMessage(), std::nullopt);
    drive(controller->stopRecording(false));
}

// Closing the meeting while the run just stopped is transcribed stops the transcription: the
// close ends, the recording is kept and saved untranscribed for a later rebuild, and no warning
// is left.
TEST_F(MeetingSessionControllerTest, ClosingStopsTheTranscriptionOfTheLastRun)
{
    open(consentedMeeting());
    transcribeUntilStopped = true;
    drive(controller->startRecording());
    ASSERT_TRUE(controller->isRecording());
    capture.scheduler.advance(800);
    // Left pending so that the close arrives while the run is being transcribed.
    const auto stopped = testsupport::startTask(controller->stopRecording(false));
    settleUntil([&] { return transcriptionsUnderWay == 1; });
    ASSERT_EQ(transcriptionsUnderWay, 1);
    ASSERT_TRUE(controller->isTranscribing());
    const QString name = controller->session().recordingFiles.value(0);

    // The close sets the cancellation, so the transcription hook stops and the stop can finish.
    const auto closed = drive(controller->close());
    EXPECT_TRUE(closed->value.value_or(false));
    settleUntil([&] { return stopped->finished; });
    EXPECT_TRUE(stopped->finished);
    EXPECT_FALSE(controller->isTranscribing());
    EXPECT_EQ(transcriptionsUnderWay, 0);
    EXPECT_EQ(controller->errorMessage(), std::nullopt);
    // The run is saved untranscribed, and nothing is sent to History.
    EXPECT_EQ(controller->statusMessage(), QStringLiteral("Audio is safe in Files; retry transcription when ready"));
    const std::optional<MeetingSession> saved = MeetingLibrary::decodeRecord(readFile(pathOf(QStringLiteral("meeting.json"))));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->recordingFiles, QList<QString>{name});
    EXPECT_FALSE(saved->transcribedRecordingFiles.value_or(QList<QString>()).contains(name));
    EXPECT_TRUE(saved->transcript.isEmpty());
    EXPECT_TRUE(historyCalls.isEmpty());
}

TEST_F(MeetingSessionControllerTest, TheTranscriptIsRebuiltOnlyOnceEveryRecordingIsTranscribedAgain)
{
    open(consentedMeeting());
    drive(controller->rebuildTranscript());
    // Without any recording files, a rebuild is refused at once.
    EXPECT_EQ(controller->errorMessage(), QStringLiteral("This meeting has no saved audio to transcribe."));

    transcripts = {{segment(QStringLiteral("first"), 0)}, {segment(QStringLiteral("second"), 1)}};
    // Two runs, each using one of the queued transcripts in turn.
    recordRun(800);
    recordRun(800);
    // The tracks are transcribed in the meeting's order of its recording files.
    const QStringList files = controller->session().recordingFiles;
    ASSERT_EQ(files.size(), 2);
    const QList<MeetingTranscriptSegment> before = controller->session().transcript;
    ASSERT_EQ(before.size(), 2);

    // The second track fails: nothing changes.
    transcripts = {{segment(QStringLiteral("again"), 0)}};
    drive(controller->rebuildTranscript());
    EXPECT_EQ(controller->session().transcript, before);
    EXPECT_EQ(controller->statusMessage(), QStringLiteral("Saved audio is preserved; transcription needs attention"));
    EXPECT_EQ(controller->errorMessage(), QStringLiteral("The recogniser failed."));
    EXPECT_FALSE(controller->isBusy());

    // Both succeed: one transcript in start order, each recording's passages found by id.
    const QList<MeetingTranscriptSegment> one{segment(QStringLiteral("one late"), 20), segment(QStringLiteral("one early"), 2)};
    const QList<MeetingTranscriptSegment> two{segment(QStringLiteral("two"), 10)};
    transcripts = {one, two};
    drive(controller->rebuildTranscript());
    QStringList texts;
    for (const MeetingTranscriptSegment& s : controller->session().transcript)
        texts << s.text;
    // The passages are merged by start time: "one early" at 2, "two" at 10 and "one late" at 20.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("one early"), QStringLiteral("two"), QStringLiteral("one late")}));
    // Per-track ids keep the order the hook returned ("one late" first).
    EXPECT_EQ(controller->session().recordingTranscriptIDs->value(files[0]), (QList<QUuid>{one[0].id, one[1].id}));
    EXPECT_EQ(controller->session().recordingTranscriptIDs->value(files[1]), (QList<QUuid>{two[0].id}));
    // The last passage, at 20 s, shows as [00:20].
    EXPECT_TRUE(readFile(pathOf(QStringLiteral("meeting-transcript.txt"))).endsWith("[00:20] Me: one late"));
    EXPECT_FALSE(controller->isBusy());
}

TEST_F(MeetingSessionControllerTest, ExportsAndDownloadsGoWhereTheUserChooses)
{
    struct StemCase {
        QString title;
        QString stem;
    };
    // Separators and punctuation collapse into single hyphens, with none at either end. A title
    // that leaves nothing gives "Meeting", accented letters are kept, and 100 characters are cut
    // to 90.
    for (const StemCase& c : {StemCase{QStringLiteral("Q3 review: Acme / EU"), QStringLiteral("Q3-review-Acme-EU")},
                              StemCase{QStringLiteral("?!  --"), QStringLiteral("Meeting")},
                              StemCase{QStringLiteral("Caf\u00e9 d\u00e9j\u00e0-vu"), QStringLiteral("Caf\u00e9-d\u00e9j\u00e0-vu")},
                              StemCase{QString(100, QLatin1Char('a')), QString(90, QLatin1Char('a'))}})
        EXPECT_EQ(MeetingSessionController::exportFileStem(c.title), c.stem) << c.title.toStdString();

    MeetingSession session = consentedMeeting();
    session.title = QStringLiteral("Q3 review: Acme / EU");
    session.company.clear();
    open(session);
    controller->exportTranscript();
    EXPECT_EQ(controller->errorMessage(), QStringLiteral("There is no transcript to export yet."));
    controller->exportMeetingNotes();
    EXPECT_EQ(controller->errorMessage(), QStringLiteral("Create the final document first."));
    // Both refusals happen before any panel opens.
    EXPECT_TRUE(panels.isEmpty());

    MeetingSession withText = controller->session();
    withText.transcript = {segment(QStringLiteral("Hello"), 75.4)};
    withText.finalDocument = QStringLiteral("# Notes\n");
    controller->setSession(withText);

    // A cancelled panel writes nothing.
    controller->exportTranscript();
    EXPECT_EQ(panels.last(), QStringLiteral("Q3-review-Acme-EU-transcript.txt|Plain text (*.txt)"));

    saveDestination = capture.folder.filePath(QStringLiteral("out.txt"));
    controller->exportTranscript();
    const QList<QByteArray> lines = readFile(*saveDestination).split('\n');
    // Five lines, with the title first and the passage last.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], QByteArray("Q3 review: Acme / EU"));
    EXPECT_EQ(lines[1], QByteArray());
    EXPECT_EQ(lines[4], QByteArray("[01:15] Me: Hello"));
    EXPECT_EQ(controller->statusMessage(), QStringLiteral("Export saved"));

    saveDestination = capture.folder.filePath(QStringLiteral("notes.md"));
    controller->exportMeetingNotes();
    EXPECT_EQ(readFile(*saveDestination), QByteArray("# Notes\n"));
    saveDestination = capture.folder.filePath(QStringLiteral("missing-folder/notes.md"));
    controller->exportMeetingNotes();
    // A folder that does not exist makes the write fail, and the failure is reported.
    EXPECT_TRUE(controller->errorMessage()->startsWith(QStringLiteral("Export could not be saved: ")));

    // Audio: only the meeting's own recordings, never onto themselves.
    transcripts = {{segment(QStringLiteral("x"), 0)}};
    const QString run = recordRun(600);
    const qsizetype panelsBefore = panels.size();
    // A name leading out of the folder and a name the meeting does not own are both refused before
    // any panel opens.
    controller->downloadRecordingAudio(QStringLiteral("../") + run);
    controller->downloadRecordingAudio(QStringLiteral("elsewhere.wav"));
    EXPECT_EQ(panels.size(), panelsBefore);
    saveDestination = pathOf(run);
    const QString statusBefore = controller->statusMessage();
    // Choosing the recording itself as the destination does nothing, and the status is unchanged.
    controller->downloadRecordingAudio(run);
    EXPECT_EQ(controller->statusMessage(), statusBefore);
    saveDestination = capture.folder.filePath(QStringLiteral("copy.wav"));
    controller->downloadRecordingAudio(run);
    // The panel proposes the run's own file name, with a WAV filter.
    EXPECT_EQ(panels.last(), run + QStringLiteral("|Audio (*.wav)"));
    EXPECT_EQ(readFile(*saveDestination), readFile(pathOf(run)));
    EXPECT_EQ(controller->statusMessage(), QStringLiteral("Audio downloaded"));
}

TEST_F(MeetingSessionControllerTest, ALogoReplacesTheOldOneOnlyOnceTheMeetingNamesIt)
{
    open(consentedMeeting());
    const auto logos = [&] { return QDir(folder()).entryList({QStringLiteral("logo-*.png")}, QDir::Files); };

    openedFile = QStringLiteral("/pictures/photo.heic"); // cannot be decoded here
    controller->choosePresentationLogo();
    // The .heic path does not decode, so it is reported as unreadable and no logo is set.
    EXPECT_EQ(controller->errorMessage(), MeetingDocumentError(MeetingDocumentError::Kind::unreadable, QStringLiteral("photo.heic")).localizedDescription());
    EXPECT_FALSE(controller->session().logoFileName);

    openedFile = QStringLiteral("/pictures/logo.png");
    // One byte over the limit is refused as too large, and no logo file is written.
    pngBytes = QByteArray(MeetingSessionController::logoSizeLimit + 1, 'x');
    controller->choosePresentationLogo();
    EXPECT_EQ(controller->errorMessage(), MeetingDocumentError(MeetingDocumentError::Kind::tooLarge, QStringLiteral("logo.png")).localizedDescription());
    EXPECT_TRUE(logos().isEmpty());

    // Exactly at the limit, the logo is accepted and copied into the meeting folder.
    pngBytes.chop(1);
    controller->choosePresentationLogo();
    ASSERT_TRUE(controller->session().logoFileName);
    const QString firstLogo = *controller->session().logoFileName;
    EXPECT_EQ(logos(), QStringList{firstLogo});
    EXPECT_EQ(QFileInfo(pathOf(firstLogo)).size(), MeetingSessionController::logoSizeLimit);

    pngBytes = QByteArray("\x89PNG second");
    controller->choosePresentationLogo();
    const QString secondLogo = *controller->session().logoFileName;
    EXPECT_NE(secondLogo, firstLogo);
    // The new logo gets a new file name and the old file is removed, so one logo file remains, the
    // one the record names.
    EXPECT_EQ(logos(), QStringList{secondLogo});
    EXPECT_EQ(MeetingLibrary::decodeRecord(readFile(pathOf(QStringLiteral("meeting.json"))))->logoFileName, secondLogo);
}

TEST_F(MeetingSessionControllerTest, TheTabsDownloadsStayOutsideTheMeetingFolder)
{
    transcripts = {{segment(QStringLiteral("Hello"), 95.8)}};
    open(consentedMeeting());
    recordRun(700);
    QStringList alerts;
    // The downloads object is given a save panel that behaves like the fixture's, and an alert
    // callback that collects the messages.
    MeetingFilesDownloads downloads(*controller, {[this](QString name, QString filter) -> std::optional<QString> {
                                                      panels.append(name + QLatin1Char('|') + filter);
                                                      return saveDestination;
                                                  },
                                                  [&](QString message, QString) { alerts.append(message); }});
    const MeetingTranscriptSegment said = controller->session().transcript.value(0);

    // Inside the meeting folder: a word why, and nothing written.
    saveDestination = pathOf(QStringLiteral("copy.txt"));
    downloads.downloadPassageText(said);
    // The proposed name uses the passage start in whole seconds: 95.8 s gives 95.
    EXPECT_EQ(panels.last(), QStringLiteral("Passage-95-transcript.txt|Plain text (*.txt)"));
    // A destination inside the meeting folder is refused with an alert, and nothing is written.
    EXPECT_EQ(alerts, QStringList{QStringLiteral("Choose a download location outside the original meeting folder.")});
    EXPECT_FALSE(QFile::exists(*saveDestination));

    saveDestination = capture.folder.filePath(QStringLiteral("passage.txt"));
    downloads.downloadPassageText(said);
    // The passage runs from 95.8 to 96.8 s, written as 01:35 to 01:36.
    EXPECT_EQ(readFile(*saveDestination), QStringLiteral("[01:35\u201301:36] Me: Hello").toUtf8());

    // The archive is made on a worker thread, which may be done before the task first waits for
    // it; what the tab shows meanwhile is followed through its signal.
    saveDestination = capture.folder.filePath(QStringLiteral("all.zip"));
    QList<bool> exporting;
    QObject::connect(&downloads, &MeetingFilesDownloads::exportingChanged, [&] { exporting.append(downloads.isExporting()); });
    auto all = testsupport::startTask(downloads.downloadAllFiles());
    settleUntil([&] { return all->finished; });
    // The exporting flag goes on once and off once, and each change is seen through the signal.
    EXPECT_EQ(exporting, (QList<bool>{true, false}));
    EXPECT_FALSE(downloads.isExporting());
    EXPECT_EQ(controller->statusMessage(), QStringLiteral("Meeting files downloaded"));
    // A ZIP archive begins with the bytes "PK".
    EXPECT_TRUE(readFile(*saveDestination).startsWith("PK"));
}
