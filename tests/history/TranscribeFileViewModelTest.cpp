/*
 * Exercises the file-import page's view-model end to end: intake checks and base names as static
 * functions, then whole imports through an ImportFixture that runs the system ffmpeg, a scripted
 * or windowed recogniser, the history database and a manual scheduler. A run goes from
 * handleChosenFile or handleDroppedItem through validation and conversion to a working WAV in
 * recordings/temp, then recognition, and then saving an entry with an .ogg archive beside the
 * other recordings. Held imports stop a run midway, with a named pipe or a gated recogniser, so
 * progress ticks, refusal of a second file and cancellation on pageDisappeared can be checked.
 * Those tests also confirm that no files or history entries are left. The last group saves the
 * text as a note and reads the notes table directly.
 */
#include "ImportFixture.h"

#include "recognition/engine/ParakeetRecognizer.h"
#include "recognition/engine/SpeechRecognizerError.h"

#include "AwaitTask.h"
#include "LogCapture.h"
#include "platform/EpochSeconds.h"
#include "platform/UuidText.h"
#include "names/NotificationNames.h"
#include "navigation/SidebarTab.h"
#include "storage/SqlStatement.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using historytest::ImportFixture;
using historytest::makeMedia;
using testsupport::waitUntil;

namespace {

// A sparse file of `size` bytes: the size the intake reads without taking the disk space.
QString sparseFile(const QString& path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // resize grows the empty file to `size` without writing data; a failure is reported, but the
    // path is still returned.
    EXPECT_TRUE(file.resize(size));
    return path;
}

TEST(ImportIntakeTest, DroppedAndChosenFilesAreCheckedInOrder)
{
    testsupport::TempFolder folder;
    // 2147483648 bytes is exactly 2048 MB and is accepted. One byte more is refused, yet it still
    // shows as 2048 MB because 2147483649 / 1048576 rounds down. 3000000000 / 1048576 = 2861.02
    // shows as 2861 MB.
    const QString exact = sparseFile(folder.filePath(QStringLiteral("exact.wav")), 2147483648LL);
    const QString over = sparseFile(folder.filePath(QStringLiteral("over.wav")), 2147483649LL);
    const QString huge = sparseFile(folder.filePath(QStringLiteral("huge.mov")), 3000000000LL);
    // An upper-case extension is accepted, so the extension check ignores case.
    const QString upper = sparseFile(folder.filePath(QStringLiteral("Interview.MP3")), 10);
    const QString text = sparseFile(folder.filePath(QStringLiteral("notes.txt")), 10);
    const QString bare = sparseFile(folder.filePath(QStringLiteral("noextension")), 10);
    // A folder whose name ends in .mp3 must be refused as a folder, not taken as audio.
    QDir().mkpath(folder.filePath(QStringLiteral("album.mp3")));

    struct Case {
        QUrl url;
        QString message; // empty: accepted
    };
    // Each URL is checked alone, and an empty message means accepted. A missing file, a folder, a
    // wrong or missing extension and a non-file URL each get their own message naming the file.
    const QList<Case> cases{
        {QUrl::fromLocalFile(exact), {}},
        {QUrl::fromLocalFile(over), QStringLiteral("over.wav is 2048 MB which exceeds the 2048 MB import limit.")},
        {QUrl::fromLocalFile(huge), QStringLiteral("huge.mov is 2861 MB which exceeds the 2048 MB import limit.")},
        {QUrl::fromLocalFile(upper), {}},
        {QUrl::fromLocalFile(text), QStringLiteral("notes.txt isn't a supported audio or video file. Try MP3, WAV, M4A, MP4, MOV, or similar.")},
        {QUrl::fromLocalFile(bare), QStringLiteral("noextension isn't a supported audio or video file. Try MP3, WAV, M4A, MP4, MOV, or similar.")},
        {QUrl::fromLocalFile(folder.filePath(QStringLiteral("album.mp3"))), QStringLiteral("album.mp3 is a folder or bundle, not an audio file.")},
        {QUrl::fromLocalFile(folder.filePath(QStringLiteral("gone.mp3"))), QStringLiteral("Can't find gone.mp3 — it may have moved or been deleted.")},
        {QUrl(QStringLiteral("https://example.com/talk.mp3")), QStringLiteral("That doesn't look like a file on this computer.")},
    };
    for (const Case& c : cases) {
        const auto message = TranscribeFileViewModel::validateDroppedFile(c.url);
        EXPECT_EQ(message.value_or(QString()), c.message) << c.url.toString().toStdString();
    }
}

TEST(ImportIntakeTest, ABaseNameFitsTheFileSystemAndKeepsTheFileName)
{
    const QString shortName = TranscribeFileViewModel::makeBaseName(QStringLiteral("Team call.m4a"));
    EXPECT_TRUE(shortName.startsWith(QStringLiteral("import-")));
    EXPECT_TRUE(shortName.endsWith(QStringLiteral("-Team call")));
    // "import-" (7) + a 36-character UUID + "-" + "Team call" (9) = 53; the extension is dropped.
    EXPECT_EQ(shortName.size(), 7 + 36 + 1 + 9);
    // A second call for the same name differs, because the UUID part is new each time.
    EXPECT_NE(TranscribeFileViewModel::makeBaseName(QStringLiteral("Team call.m4a")), shortName);

    // 300 three-byte characters: the name is cut, never in the middle of a character.
    const QString longName = QString(300, QChar(0x20AC)) + QStringLiteral(".mp3");
    const QString cut = TranscribeFileViewModel::makeBaseName(longName);
    // 300 € signs are 900 bytes in UTF-8. The cut leaves room for a four-byte extension within a
    // 255-byte file name, losing at most a few bytes to whole characters.
    EXPECT_LE((cut + QStringLiteral(".wav")).toUtf8().size(), 255);
    EXPECT_GT((cut + QStringLiteral(".wav")).toUtf8().size(), 250);
    // A round trip through UTF-8 gives the same string only if no character was cut in half.
    EXPECT_EQ(QString::fromUtf8(cut.toUtf8()), cut);
    // Emoji (surrogate pairs) are never split.
    const QString emoji = TranscribeFileViewModel::makeBaseName(QString(120, QChar(0xD83D)).replace(QChar(0xD83D), QStringLiteral("😀")) + QStringLiteral(".wav"));
    EXPECT_FALSE(emoji.back().isHighSurrogate());
    EXPECT_LE((emoji + QStringLiteral(".ogg")).toUtf8().size(), 255);
}

class TranscribeFileViewModelTest : public ::testing::Test {
protected:
    ImportFixture f;
    TranscribeFileViewModel& vm() { return *f.viewModel; }
};

TEST_F(TranscribeFileViewModelTest, GeneratedAudioAndVideoAreTranscribedAndSavedWithTheirArchive)
{
    const QString mp3 = f.mediaPath(QStringLiteral("talk.mp3"));
    const QString mp4 = f.mediaPath(QStringLiteral("clip.mp4"));
    QDir().mkpath(QFileInfo(mp3).absolutePath());
    ASSERT_TRUE(makeMedia({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=2"), mp3}));
    // A two-second MP4 with a test picture in MPEG-4 and a tone in AAC, cut to the shorter stream.
    ASSERT_TRUE(makeMedia({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("testsrc=duration=2:size=160x120:rate=10"),
                           QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=300:duration=2"),
                           QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-shortest"), mp4}));

    // Set once; both imports must record "de" as their language.
    vm().setSelectedSourceLanguage(QStringLiteral("de"));
    int imported = 0;
    for (const QString& media : {mp3, mp4}) {
        // A different text per file lets each history entry be told apart.
        f.script->text = QStringLiteral("text of ") + QFileInfo(media).fileName();
        vm().handleChosenFile(media);
        EXPECT_TRUE(vm().isTranscribing());
        EXPECT_EQ(vm().selectedFileName(), QFileInfo(media).fileName());
        ASSERT_TRUE(f.waitForImport());
        ++imported;
        EXPECT_EQ(vm().errorMessage().value_or(QString()), QString());
        EXPECT_EQ(vm().transcribedText(), f.script->text);
        EXPECT_EQ(vm().progress(), 1.0);
        ASSERT_TRUE(vm().transcriptionTime().has_value());
        // The working WAV is gone, its folder stays; the archive stays beside the other recordings.
        EXPECT_TRUE(f.recordingsIn(QStringLiteral("temp")).isEmpty());
        EXPECT_TRUE(QDir(f.recordingsFolder()).exists(QStringLiteral("temp")));
        ASSERT_TRUE(waitUntil([&] { return f.recognition.history.transcriptions().size() == imported; }));
        // Two imports within one second may be listed in either order: the entry is found by its text.
        const QList<LocalTranscription> entries = f.recognition.history.transcriptions();
        const auto found = std::find_if(entries.begin(), entries.end(),
                                        [&](const LocalTranscription& e) { return e.text == f.script->text; });
        ASSERT_NE(found, entries.end());
        const LocalTranscription entry = *found;
        EXPECT_EQ(entry.language, QStringLiteral("de"));
        // 2.0 is the duration the scripted recogniser always returns.
        EXPECT_EQ(entry.duration, 2.0);
        // (The test's home lies in the temporary folder, so the history keeps a copy of the
        // archive; under the user's home it keeps the archive's own path.)
        ASSERT_TRUE(entry.audioFileURL);
        EXPECT_TRUE(QFileInfo::exists(*entry.audioFileURL));
        const QStringList archives = f.recordingsIn();
        // One archive per import so far, whose name ends with "-" plus the original base name and
        // ".ogg".
        ASSERT_EQ(archives.size(), imported);
        EXPECT_TRUE(archives.last().startsWith(QStringLiteral("import-")) || archives.first().startsWith(QStringLiteral("import-")));
        EXPECT_EQ(archives.filter(QStringLiteral("-") + QFileInfo(media).completeBaseName() + QStringLiteral(".ogg")).size(), 1);
    }
    // The recogniser was handed the working WAV of the temp folder.
    EXPECT_TRUE(f.script->files.first().contains(QStringLiteral("/recordings/temp/import-")));
}

TEST_F(TranscribeFileViewModelTest, ACorruptFileFailsAndLeavesNoFileOfTheRun)
{
    const QString corrupt = f.mediaPath(QStringLiteral("broken.mp3"));
    QDir().mkpath(QFileInfo(corrupt).absolutePath());
    QFile file(corrupt);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 4096 copies of one byte under an .mp3 name, which ffmpeg cannot decode.
    file.write(QByteArray(4096, '\x5a'));
    file.close();

    // Dropped rather than chosen, so the drop path runs the same conversion.
    vm().handleDroppedItem(QUrl::fromLocalFile(corrupt));
    ASSERT_TRUE(f.waitForImport());
    ASSERT_TRUE(vm().errorMessage());
    EXPECT_TRUE(vm().errorMessage()->startsWith(QStringLiteral("Failed to transcribe: Audio conversion failed: "))) << vm().errorMessage()->toStdString();
    // On failure the bar returns to 0 and no time is shown.
    EXPECT_EQ(vm().progress(), 0.0);
    EXPECT_FALSE(vm().transcriptionTime());
    EXPECT_TRUE(vm().transcribedText().isEmpty());
    // Neither an archive nor a working WAV is left behind.
    EXPECT_TRUE(f.recordingsIn().isEmpty());
    EXPECT_TRUE(f.recordingsIn(QStringLiteral("temp")).isEmpty());
    // Lets queued history updates arrive before checking that none was saved.
    testsupport::processEvents();
    EXPECT_TRUE(f.recognition.history.transcriptions().isEmpty());
}

TEST_F(TranscribeFileViewModelTest, AChosenFileOverTheLimitIsRefusedLikeADroppedOne)
{
    // Over the limit by one byte: a chosen file goes through the same size check as a drop.
    const QString over = sparseFile(f.mediaPath(QStringLiteral("long.wav")), 2147483649LL);
    vm().handleChosenFile(over);
    EXPECT_FALSE(vm().isTranscribing());
    EXPECT_EQ(vm().errorMessage().value_or(QString()), QStringLiteral("long.wav is 2048 MB which exceeds the 2048 MB import limit."));
    // The run never started, so not even the temp folder was made.
    EXPECT_FALSE(QDir(f.recordingsFolder()).exists(QStringLiteral("temp")));
}

// ffmpeg reading a named pipe waits for data that never comes while the test holds the pipe's
// writing end open, so the run is held in the conversion for as long as the test wants.
class HeldImportTest : public TranscribeFileViewModelTest {
protected:
    void SetUp() override
    {
        fifo = f.mediaPath(QStringLiteral("stream.wav"));
        QDir().mkpath(QFileInfo(fifo).absolutePath());
        // The pipe stands where a media file would be, under an audio extension so the view-model
        // takes it as input.
        ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
        // Read and write: opens at once and keeps a writer, so the reader never sees the end.
        writer = ::open(fifo.toLocal8Bit().constData(), O_RDWR | O_NONBLOCK);
        ASSERT_GE(writer, 0);
    }
    void TearDown() override
    {
        // Closing the writer lets any ffmpeg still reading see the end of its input.
        if (writer >= 0)
            ::close(writer);
    }
    // Whether an ffmpeg process is running on the pipe.
    bool ffmpegRunning() const
    {
        // Directories without a readable cmdline are skipped at open.
        for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile cmdline(QStringLiteral("/proc/") + pid + QStringLiteral("/cmdline"));
            if (!cmdline.open(QIODevice::ReadOnly))
                continue;
            // cmdline holds the arguments separated by NUL bytes, and the text before the first
            // NUL is the program. A match needs a program ending in ffmpeg with the pipe's path
            // among its arguments.
            const QByteArray arguments = cmdline.readAll();
            const QByteArray program = arguments.left(arguments.indexOf('\0'));
            if (program.endsWith("ffmpeg") && arguments.contains(fifo.toLocal8Bit()))
                return true;
        }
        return false;
    }
    QString fifo;
    int writer = -1;
};

TEST_F(HeldImportTest, ProgressCreepsTowardTheEndAndOneImportRunsAtATime)
{
    // Started directly, skipping intake; the pipe gives ffmpeg no data, so the run waits in
    // conversion.
    vm().startTranscription(fifo);
    ASSERT_TRUE(waitUntil([&] { return ffmpegRunning(); }, 20000));
    // No tick has run yet, because only the test moves the scheduler.
    EXPECT_EQ(vm().progress(), 0.0);
    for (int tick : {5, 50, 200}) {
        // Advances 5, then 45, then 150 intervals, for running totals of 5, 50 and 200 ticks. Each
        // tick closes 2% of the gap to 0.95: after 5 ticks 0.95 × (1 − 0.98^5) ≈ 0.0913, after 50
        // ≈ 0.604, after 200 ≈ 0.933.
        f.scheduler.advance(TranscribeFileViewModel::progressIntervalMs * (tick == 5 ? 5 : (tick == 50 ? 45 : 150)));
        EXPECT_NEAR(vm().progress(), 0.95 * (1 - std::pow(0.98, tick)), 1e-9) << tick;
    }
    // 1000 more intervals make 1200 in all, and 0.98^1200 is negligible, so progress sits just
    // under 0.95 without reaching it; the elapsed time reads those 1200 intervals as 120 s.
    f.scheduler.advance(TranscribeFileViewModel::progressIntervalMs * 1000);
    EXPECT_LT(vm().progress(), 0.95);
    EXPECT_GT(vm().progress(), 0.948);
    EXPECT_NEAR(*vm().elapsedSeconds(), 120.0, 1e-9);

    // A second file while the first runs is refused and changes nothing.
    const QString other = sparseFile(f.mediaPath(QStringLiteral("other.mp3")), 10);
    // Both the drop and the direct start are ignored: the file name and error stay those of the
    // running import.
    vm().handleDroppedItem(QUrl::fromLocalFile(other));
    vm().startTranscription(other);
    EXPECT_EQ(vm().selectedFileName(), QStringLiteral("stream.wav"));
    EXPECT_FALSE(vm().errorMessage());

    // Reset while running empties the text but the run goes on.
    vm().clearResult();
    EXPECT_TRUE(vm().isTranscribing());
    // Cancels the held run; otherwise the fixture's destructor would wait, up to its time limit,
    // for a run the pipe never lets finish.
    vm().pageDisappeared();
}

TEST_F(HeldImportTest, LeavingThePageKillsFfmpegAndRemovesTheRunsFiles)
{
    vm().startTranscription(fifo);
    ASSERT_TRUE(waitUntil([&] { return ffmpegRunning(); }, 20000));
    // Cancelling ends the page's run at once, before ffmpeg is gone; the process and the files are
    // checked afterwards.
    vm().pageDisappeared();
    EXPECT_FALSE(vm().isTranscribing());
    EXPECT_EQ(vm().errorMessage().value_or(QString()), QStringLiteral("The transcription of stream.wav was cancelled."));
    // The process is killed within its tenth-of-a-second look-out, and its files go with it.
    ASSERT_TRUE(waitUntil([&] { return !ffmpegRunning(); }, 10000));
    ASSERT_TRUE(waitUntil([&] { return f.recordingsIn().isEmpty() && f.recordingsIn(QStringLiteral("temp")).isEmpty(); }, 10000));
    // Ticks no longer move the bar.
    f.scheduler.advance(1000);
    EXPECT_EQ(vm().progress(), 0.0);
    testsupport::processEvents();
    EXPECT_TRUE(f.recognition.history.transcriptions().isEmpty());
    // The recogniser was never reached, because the run ended in conversion.
    EXPECT_TRUE(f.script->files.isEmpty());
}

// The engine over the tiny model read in windows of four encoder frames; on the recogniser's
// thread it holds still after its first window until the test lets it go on.
class HeldAfterFirstWindow final : public SpeechRecognizer {
public:
    // Shared between the test thread and the recogniser thread; every field is read or written
    // under `mutex`, and `changed` wakes the held recogniser once `released` is set.
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool held = false;
        bool released = false;
        std::vector<double> fractions;
        std::optional<SpeechRecognizerError::Kind> error;

        bool isHeld()
        {
            std::lock_guard lock(mutex);
            return held;
        }
        void release()
        {
            {
                std::lock_guard lock(mutex);
                released = true;
            }
            changed.notify_all();
        }
    };

    // `folder` receives a copy of the model, so its config can be edited without touching the tiny
    // model other tests load.
    HeldAfterFirstWindow(std::shared_ptr<Gate> gate, QString folder)
        : m_gate(std::move(gate))
        , m_folder(std::move(folder))
    {
    }
    void loadModels(const QString& modelFolder) override
    {
        recognitiontest::copyFolder(modelFolder, m_folder);
        QFile file(QDir(m_folder).filePath(QStringLiteral("config.json")));
        file.open(QIODevice::ReadOnly);
        QJsonObject config = QJsonDocument::fromJson(file.readAll()).object();
        file.close();
        // Windows of 4 frames with a context of 3 make even a twelve-second file take many
        // windows.
        config.insert(QStringLiteral("long_audio"), QJsonObject{{QStringLiteral("window_frames"), 4}, {QStringLiteral("context_frames"), 3}});
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(QJsonDocument(config).toJson());
        file.close();
        // The engine loads from the edited copy.
        m_engine.loadModels(m_folder);
    }
    bool isReady() const override { return m_engine.isReady(); }
    SpeechRecognitionResult transcribe(const QString& file, SpeechAudioSource source) override { return m_engine.transcribe(file, source); }
    SpeechRecognitionResult transcribe(std::span<const float> samples, SpeechAudioSource source) override
    {
        return m_engine.transcribe(samples, source);
    }
    void release() override { m_engine.release(); }
    using SpeechRecognizer::transcribeWithControl;
    SpeechRecognitionResult transcribeWithControl(const QString& file, SpeechAudioSource source, const RecognitionControl& control) override
    {
        // Copies the caller's control and replaces only its progress callback; the rest of the
        // control is kept as given.
        RecognitionControl held = control;
        // Forwards each report to the caller, records the fraction, marks the gate held and blocks
        // the recogniser thread until release(). After that, `released` stays true and later
        // reports no longer block.
        held.progress = [this, &control](double fraction) {
            control.report(fraction);
            std::unique_lock lock(m_gate->mutex);
            m_gate->fractions.push_back(fraction);
            m_gate->held = true;
            m_gate->changed.wait(lock, [this] { return m_gate->released; });
        };
        // A SpeechRecognizerError's kind is noted for the test and the error is rethrown, so the
        // front sees the same failure.
        try {
            return m_engine.transcribeWithControl(file, source, held);
        } catch (const SpeechRecognizerError& error) {
            std::lock_guard lock(m_gate->mutex);
            m_gate->error = error.kind();
            throw;
        }
    }

private:
    std::shared_ptr<Gate> m_gate;
    QString m_folder;
    ParakeetRecognizer m_engine{1};
};

TEST(CancelledImportTest, LeavingThePageStopsTheRecogniserAndSavesNothing)
{
    testsupport::TempFolder models;
    auto gate = std::make_shared<HeldAfterFirstWindow::Gate>();
    // The fixture loads the windowed engine, from a copy in its own temporary folder, instead of
    // the scripted recogniser.
    ImportFixture f([gate, folder = models.filePath(QStringLiteral("windowed"))] { return std::make_unique<HeldAfterFirstWindow>(gate, folder); });
    // Twelve seconds: 150 encoder frames, 38 windows.
    const QString mp3 = f.mediaPath(QStringLiteral("talk.mp3"));
    QDir().mkpath(QFileInfo(mp3).absolutePath());
    ASSERT_TRUE(makeMedia({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=12"), mp3}));

    f.viewModel->handleChosenFile(mp3);
    // The recogniser is now blocked inside its first progress report.
    ASSERT_TRUE(waitUntil([&] { return gate->isHeld(); }, 30000));
    // Cancel first, then release, so the engine meets the cancel at its next check instead of
    // finishing.
    f.viewModel->pageDisappeared();
    gate->release();
    ASSERT_TRUE(waitUntil([&] { return !f.viewModel->hasRunInFlight(); }, 30000));

    // The recogniser ended at the cancel, after one window of many, and said so.
    {
        std::lock_guard lock(gate->mutex);
        // Exactly one report: with 38 windows the first is about 1/38 ≈ 0.026, below 0.1, and no
        // second window ran.
        ASSERT_EQ(gate->fractions.size(), 1u);
        EXPECT_LT(gate->fractions.front(), 0.1);
        EXPECT_EQ(gate->error, SpeechRecognizerError::Kind::cancelled);
    }
    EXPECT_EQ(f.viewModel->errorMessage().value_or(QString()), QStringLiteral("The transcription of talk.mp3 was cancelled."));
    EXPECT_TRUE(f.viewModel->transcribedText().isEmpty());
    testsupport::processEvents();
    EXPECT_TRUE(f.recognition.history.transcriptions().isEmpty());
    // Neither the in-memory history nor the stored rows hold an entry.
    EXPECT_TRUE(f.recognition.store.loadTranscriptions().isEmpty());
    EXPECT_TRUE(f.recordingsIn().isEmpty());
    EXPECT_TRUE(f.recordingsIn(QStringLiteral("temp")).isEmpty());
    // The recogniser front is not left busy, and the cancel was no failure.
    EXPECT_FALSE(f.recognition.whisper->isTranscribing());
    EXPECT_TRUE(f.recognition.postedNamed(QStringLiteral("whisperTranscriptionFailed")).isEmpty());
}

TEST_F(TranscribeFileViewModelTest, AudioDeletedDuringTheImportIsReportedNotSavedAsAnEntry)
{
    const QString mp3 = f.mediaPath(QStringLiteral("talk.mp3"));
    QDir().mkpath(QFileInfo(mp3).absolutePath());
    ASSERT_TRUE(makeMedia({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=2"), mp3}));
    // "Delete all audio" of the storage settings while the recogniser works.
    f.script->hook = [this](const QString&) { f.recognition.storage.deleteAllRecordings(); };

    vm().handleChosenFile(mp3);
    ASSERT_TRUE(f.waitForImport());
    // The audio vanished between recognition and saving, so the run fails with this message.
    EXPECT_EQ(vm().errorMessage().value_or(QString()),
              QStringLiteral("Failed to transcribe: The imported audio was deleted while it was being transcribed."));
    testsupport::processEvents();
    EXPECT_TRUE(f.recognition.history.transcriptions().isEmpty());
}

TEST_F(TranscribeFileViewModelTest, AnImportTheHistoryRefusesIsReportedAndLoggedWithSQLitesWords)
{
    const QString mp3 = f.mediaPath(QStringLiteral("talk.mp3"));
    QDir().mkpath(QFileInfo(mp3).absolutePath());
    ASSERT_TRUE(makeMedia({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=2"), mp3}));
    // A trigger that aborts every insert into local_transcriptions makes the history refuse the
    // entry with SQLite's own message.
    ASSERT_TRUE(f.recognition.env.execute(QStringLiteral(
        "CREATE TRIGGER refuse BEFORE INSERT ON local_transcriptions BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;")));

    testsupport::LogCapture log;
    vm().handleChosenFile(mp3);
    ASSERT_TRUE(f.waitForImport());
    // The page shows only the generic insert failure; the SQLite message goes to the log.
    EXPECT_EQ(vm().errorMessage().value_or(QString()), QStringLiteral("Failed to transcribe: Failed to insert data"));
    const QString lines = log.lines().join(QLatin1Char('\n'));
    EXPECT_TRUE(lines.contains(QStringLiteral("Transcription failed: Failed to insert data: refused by the test"))) << lines.toStdString();
}

TEST_F(TranscribeFileViewModelTest, CopyAndNoteConfirmationsLastOneAndAHalfSeconds)
{
    const QString mp3 = f.mediaPath(QStringLiteral("talk.mp3"));
    QDir().mkpath(QFileInfo(mp3).absolutePath());
    ASSERT_TRUE(makeMedia({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=2"), mp3}));
    vm().handleChosenFile(mp3);
    ASSERT_TRUE(f.waitForImport());

    vm().copyTranscription();
    // The scripted default text, since this import set no other.
    EXPECT_EQ(f.pasteboard.text().value_or(QString()), QStringLiteral("hello from the file"));
    EXPECT_TRUE(vm().showCopiedFeedback());
    // The confirmation lasts exactly 1500 ms of scheduler time: it is still shown at 1499 and gone
    // at 1500.
    f.scheduler.advance(1499);
    EXPECT_TRUE(vm().showCopiedFeedback());
    f.scheduler.advance(1);
    EXPECT_FALSE(vm().showCopiedFeedback());

    // clearResult resets the text, the file name and the time together.
    vm().clearResult();
    EXPECT_TRUE(vm().transcribedText().isEmpty());
    EXPECT_TRUE(vm().selectedFileName().isEmpty());
    EXPECT_FALSE(vm().transcriptionTime());
}

TEST_F(TranscribeFileViewModelTest, NavigationWritesTheSettingsTabAndPostsThePage)
{
    vm().viewModels();
    // Opening the models settings stores the tab to show in the pendingSettingsTab setting.
    EXPECT_EQ(f.recognition.env.defaults.stringValue(QStringLiteral("pendingSettingsTab")).value_or(QString()), QStringLiteral("models"));
    vm().viewHistory();
    QList<SidebarTab> tabs;
    // Collects every posted navigateToTab in order; the two calls post the localTranscription tab
    // and then the history tab.
    for (const auto& posted : f.recognition.postedNamed(QString::fromLatin1(NotificationNames::navigateToTab)))
        tabs.append(posted.object.value<SidebarTab>());
    EXPECT_EQ(tabs, (QList<SidebarTab>{SidebarTab::localTranscription, SidebarTab::history}));
}

TEST_F(TranscribeFileViewModelTest, TranslationIsRefusedForAModelWithoutItAndSwitchedOffWithTheModel)
{
    // Set before the model changes, to show the new selection switching it off.
    vm().setTranslateToEnglish(true);
    // The registry's first model, which the checks below show cannot translate.
    f.modelManager->selectModel(UnifiedModelRegistry::models().first());
    testsupport::processEvents();
    ASSERT_TRUE(f.modelManager->selectedModel());
    // A new selection that cannot translate switches the option off.
    EXPECT_FALSE(vm().translateToEnglish());
    EXPECT_FALSE(vm().selectedModelSupportsTranslation());

    // Set again after the switch; starting now refuses the run, keeps the file name and names the
    // model in the error.
    vm().setTranslateToEnglish(true);
    vm().startTranscription(f.mediaPath(QStringLiteral("talk.mp3")));
    EXPECT_FALSE(vm().isTranscribing());
    EXPECT_EQ(vm().selectedFileName(), QStringLiteral("talk.mp3"));
    EXPECT_EQ(vm().errorMessage().value_or(QString()),
              QStringLiteral("The selected model (") + f.modelManager->selectedModel()->name
                  + QStringLiteral(") doesn't support translation. Switch to a Whisper multilingual model (e.g. Small/Medium/Large Multilingual) in Settings → Models."));
    // Refused before any work, so no temp folder exists.
    EXPECT_FALSE(QDir(f.recordingsFolder()).exists(QStringLiteral("temp")));
}

// MARK: Save as a note

class SaveAsNoteTest : public TranscribeFileViewModelTest {
protected:
    // One row of the notes table as stored, column for column.
    struct StoredNote {
        QString listId, voiceKey, description, text, category;
        qint64 bookmarked, sortOrder, uses;
        double createdAt, updatedAt;
    };
    QList<StoredNote> notes()
    {
        // Reads under the database's lock, in insertion order by rowid.
        auto lock = f.recognition.env.database->lock();
        SqlStatement select(f.recognition.env.database->db(),
                            "SELECT list_id, voice_key, description, note_text, category, is_bookmarked, sort_order, uses, created_at, updated_at "
                            "FROM notes ORDER BY rowid");
        QList<StoredNote> rows;
        while (select.next())
            rows.append({select.text(0), select.text(1), select.text(2), select.text(3), select.text(4), select.int64(5), select.int64(6),
                         select.int64(7), select.real(8), select.real(9)});
        return rows;
    }
    void setText(const QString& text)
    {
        // Sets the page's text without an import: a tidy-up of the current text, whose reply from
        // the chat server becomes the text.
        f.server.replyWith(text);
        vm().startTidyUp({});
        ASSERT_TRUE(waitUntil([&] { return !vm().isTidyingUp(); }));
    }
};

TEST_F(SaveAsNoteTest, WithoutAnyListADefaultListIsMadeActiveAndHoldsTheNote)
{
    // No lists and no active-list setting, so the save must create a list.
    f.recognition.env.execute(QStringLiteral("DELETE FROM notes; DELETE FROM note_lists;"));
    f.recognition.env.defaults.remove(QStringLiteral("activeNotesList"));
    setText(QStringLiteral("Meeting with the design team\nWe agreed on the colours."));

    ASSERT_FALSE(testsupport::awaitTask(vm().saveAsNote()).error);
    EXPECT_TRUE(vm().showNoteCreatedFeedback());
    const auto lists = f.recognition.notes.getAllLists();
    ASSERT_EQ(lists.size(), 1);
    EXPECT_EQ(lists.first().name, QStringLiteral("Default List"));
    // The active list is stored as upper-case UUID text, the same form as the note's list_id.
    EXPECT_EQ(f.recognition.env.defaults.stringValue(QStringLiteral("activeNotesList")).value_or(QString()), UuidText::upper(lists.first().id));
    ASSERT_EQ(notes().size(), 1);
    const StoredNote note = notes().first();
    EXPECT_EQ(note.listId, UuidText::upper(lists.first().id));
    // The description is the text's first line.
    EXPECT_EQ(note.description, QStringLiteral("Meeting with the design team"));
    EXPECT_EQ(note.text, QStringLiteral("Meeting with the design team\nWe agreed on the colours."));
    EXPECT_EQ(note.category, QStringLiteral("General"));
    EXPECT_EQ(note.voiceKey, QString());
    EXPECT_EQ(note.bookmarked, 0);
    EXPECT_EQ(note.sortOrder, 0);
    EXPECT_EQ(note.uses, 0);
    // Creation time is the fixture clock's now in epoch seconds; the clock has not moved.
    EXPECT_EQ(note.createdAt, EpochSeconds::fromDate(f.recognition.env.time.now()));

    // The second save uses the same list; the feedback of the first still ends 1.5 s after it.
    f.scheduler.advance(1000);
    ASSERT_FALSE(testsupport::awaitTask(vm().saveAsNote()).error);
    EXPECT_EQ(f.recognition.notes.getAllLists().size(), 1);
    EXPECT_EQ(notes().size(), 2);
    f.scheduler.advance(500);
    // 1500 ms after the first save the feedback is off, even though the second save was only 500
    // ms ago.
    EXPECT_FALSE(vm().showNoteCreatedFeedback());
}

TEST_F(SaveAsNoteTest, TheDescriptionIsTheFirstLineCutToSixtyCharacters)
{
    struct Case {
        QString text;
        QString description;
    };
    const QString seventyFive = QString(75, QLatin1Char('a'));
    const QString emoji = QString(70, QLatin1Char('x')).replace(QLatin1Char('x'), QStringLiteral("👍🏽"));
    // "\r\n" and the U+2028 line separator both end the first line, and 75 letters are cut to 60.
    // Each 👍🏽 is two code points in four UTF-16 units, so 60 of them are 240 units, which shows
    // the cut counts whole visible characters. Empty text gives an empty description.
    const QList<Case> cases{
        {QStringLiteral("First\r\nSecond"), QStringLiteral("First")},
        {QStringLiteral("One\u2028Two"), QStringLiteral("One")},
        {seventyFive + QStringLiteral("\nmore"), seventyFive.left(60)},
        {emoji, emoji.left(60 * 4)},
        {QString(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TranscriptNoteWriter::description(c.text), c.description) << c.text.toStdString();
}

TEST_F(SaveAsNoteTest, NoConfirmationWhenTheRowIsNotWritten)
{
    setText(QStringLiteral("Keep me"));
    // With the table gone the insert fails, though the save task itself ends without an error.
    f.recognition.env.execute(QStringLiteral("DROP TABLE notes;"));
    ASSERT_FALSE(testsupport::awaitTask(vm().saveAsNote()).error);
    EXPECT_FALSE(vm().showNoteCreatedFeedback());
    // The failure shows as the page's error, and the text stays.
    EXPECT_EQ(vm().errorMessage().value_or(QString()), QStringLiteral("The note could not be saved. Your transcription is still here; try again."));
    EXPECT_EQ(vm().transcribedText(), QStringLiteral("Keep me"));
}

} // namespace
