/*
 * Tests two parts of saved meeting recordings. savedMeetingAudioEnd works out where a meeting's
 * saved audio ends from its WAV files, the timeline file and the numbered recording manifests.
 * MeetingRecordingHistory saves a finished run into the transcription history through real storage
 * and database objects. WAV files are written byte by byte with the shared header helper,
 * including one whose sizes were never filled in.
 */
#include "AwaitTask.h"
#include "StoreEnvironment.h"

#include "meeting/audio/MeetingSavedRecordings.h"
#include "meeting/model/MeetingAudioError.h"
#include "storage/LocalStorageManager.h"
#include "storage/LocalTranscriptionDatabase.h"
#include "storage/LocalTranscriptionManager.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include "../WavBytes.h"

#include <gtest/gtest.h>

namespace {

using wavbytes::le16;
using wavbytes::le32;

// A 16 kHz mono 16-bit file of `frames` frames; `interrupted` leaves the sizes as a recorder that
// never closed it would.
void writeWav(const QString& path, int frames, bool interrupted = false)
{
    // Two bytes per frame, so 16000 frames give 32000 bytes; every sample byte is 0x01.
    const quint32 bytes = static_cast<quint32>(frames) * 2;
    // An interrupted file keeps the header a recorder writes before any samples, with RIFF size 36
    // and data size 0, even though the samples follow it.
    QByteArray file = wavbytes::header16kMono(interrupted ? 36 : 36 + bytes, interrupted ? 0 : bytes);
    file.append(QByteArray(static_cast<qsizetype>(bytes), '\x01'));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(file);
}

void writeText(const QString& path, const QByteArray& bytes)
{
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
}

using MeetingSavedRecordings::savedMeetingAudioEnd;

// The end's value, or the error's text.
QString endOf(const QString& folder, const QStringList& files, double atLeast)
{
    try {
        return QString::number(savedMeetingAudioEnd(folder, files, atLeast));
    } catch (const MeetingAudioError& error) {
        return error.localizedDescription();
    }
}

} // namespace

TEST(MeetingSavedRecordingsTest, WhereTheSavedAudioEnds)
{
    testsupport::TempFolder folder;
    const QString meeting = folder.filePath(QStringLiteral("meeting"));
    QDir().mkpath(meeting);
    writeWav(meeting + QStringLiteral("/a.wav"), 48000);            // 3 s
    writeWav(meeting + QStringLiteral("/cut.wav"), 16000, true);    // 1 s, header never completed
    writeText(meeting + QStringLiteral("/empty.wav"), QByteArray());
    writeWav(folder.filePath(QStringLiteral("outside.wav")), 160000);
    // A link inside the meeting folder that points to a file outside it.
    QFile::link(folder.filePath(QStringLiteral("outside.wav")), meeting + QStringLiteral("/link.wav"));
    QDir().mkpath(meeting + QStringLiteral("/sub"));
    writeWav(meeting + QStringLiteral("/sub/take.wav"), 16000);
    writeText(meeting + QStringLiteral("/recording-timeline.json"),
              R"({"a.wav": 100, "cut.wav": -5, "empty.wav": 7, "late.wav": 50})");
    writeText(meeting + QStringLiteral("/recordings-1.json"),
              R"([{"speaker":"Me","fileName":"late.wav","startOffsetSeconds":2,"durationSeconds":1,"sampleRate":16000,
                   "channels":1,"liveTranscriptIncomplete":false,"recordingIncomplete":false}])");
    // Neither this manifest nor the capitalised one below changes any result. The a.wav case still
    // ends at 103, not at 1000 plus its length.
    writeText(meeting + QStringLiteral("/recordings-old.json"), "[{\"speaker\":\"Me\"}]");
    writeText(meeting + QStringLiteral("/Recordings-2.json"),
              R"([{"speaker":"Me","fileName":"a.wav","startOffsetSeconds":1000,"durationSeconds":1,"sampleRate":16000,
                   "channels":1,"liveTranscriptIncomplete":false,"recordingIncomplete":false}])");
    writeWav(meeting + QStringLiteral("/late.wav"), 16000);

    struct Case {
        const char* name;
        QStringList files;
        double atLeast;
        QString expected;
    };
    // a.wav starts at 100 and lasts 3 s, giving 103, and a bound of 200 is later, giving 200.
    // late.wav adds its timeline 50 and manifest 2 to its 1 s, giving 53. cut.wav's -5 is raised
    // to 0, and its mended header yields 1 s. empty.wav counts 0 s at 7. A missing name is
    // skipped, while a folder part, ".." or a link leading out is an error.
    const QList<Case> cases = {
        {"no recordings", {}, 12.5, QStringLiteral("12.5")},
        {"a negative bound", {}, -3, QStringLiteral("0")},
        {"a bound that is not a number", {}, std::nan(""), QStringLiteral("0")},
        {"offset 100, 3 s", {QStringLiteral("a.wav")}, 0, QStringLiteral("103")},
        {"a later bound", {QStringLiteral("a.wav")}, 200, QStringLiteral("200")},
        {"a manifest adds its offset", {QStringLiteral("late.wav")}, 0, QStringLiteral("53")},
        {"a negative offset starts at 0; the header is mended first", {QStringLiteral("cut.wav")}, 0, QStringLiteral("1")},
        {"a file without audio counts 0 s", {QStringLiteral("empty.wav")}, 0, QStringLiteral("7")},
        {"a missing file changes nothing", {QStringLiteral("gone.wav"), QStringLiteral("cut.wav")}, 0, QStringLiteral("1")},
        {"a folder part", {QStringLiteral("sub/take.wav")}, 0, QStringLiteral("A saved recording has an invalid filename.")},
        {"a parent", {QStringLiteral("..")}, 0, QStringLiteral("A saved recording has an invalid filename.")},
        {"a link leading out", {QStringLiteral("link.wav")}, 0, QStringLiteral("A saved recording has an invalid filename.")},
    };
    for (const Case& testCase : cases)
        EXPECT_EQ(endOf(meeting, testCase.files, testCase.atLeast), testCase.expected) << testCase.name;

    writeText(meeting + QStringLiteral("/recording-timeline.json"), "not json");
    // Unreadable timeline JSON is ignored: a.wav starts at 0 and ends at 3.
    EXPECT_EQ(endOf(meeting, {QStringLiteral("a.wav")}, 0), QStringLiteral("3"));
}

namespace {

class MeetingRecordingHistoryTest : public ::testing::Test {
protected:
    // Members are built in declaration order with env first, so the store, storage, history and
    // saver all use the test environment's database, folder, worker and clock. A 1 s microphone
    // file is written before each test.
    explicit MeetingRecordingHistoryTest(bool saveAudio = true)
        : store(*env.database)
        , storage(store, configuration(saveAudio))
        , history(store, storage, env.worker, env.time.clock())
        , saver(storage, history, env.time.clock())
    {
        QDir().mkpath(env.folder.filePath(QStringLiteral("meeting")));
        writeWav(meetingFile(), 16000);
    }

    LocalStorageConfiguration configuration(bool saveAudio)
    {
        // History copies go under "recordings" in the temporary folder; saveAudio decides whether
        // audio is copied at all.
        LocalStorageConfiguration configuration(env.folder.filePath(QStringLiteral("recordings")), env.folder.filePath(QStringLiteral("models")));
        configuration.saveAudioFiles = saveAudio;
        return configuration;
    }

    QString meetingFile() const { return env.folder.filePath(QStringLiteral("meeting/microphone-1.wav")); }

    // Returns the saver's result, or nothing if the task did not finish.
    std::optional<bool> save(const QUuid& id, const QString& text, const QString& audio, const QString& title)
    {
        return testsupport::awaitTask(saver.saveMeetingRecordingToHistory(id, text, audio, 1.0, title)).value;
    }

    testsupport::StoreEnvironment env;
    LocalTranscriptionDatabase store;
    LocalStorageManager storage;
    LocalTranscriptionManager history;
    MeetingRecordingHistory saver;
};

class MeetingRecordingHistoryWithoutAudioTest : public MeetingRecordingHistoryTest {
protected:
    MeetingRecordingHistoryWithoutAudioTest()
        : MeetingRecordingHistoryTest(false)
    {
    }
};

} // namespace

TEST_F(MeetingRecordingHistoryTest, ARunBecomesOneHistoryEntryWithACopyOfItsAudio)
{
    const QUuid id = QUuid::createUuid();
    const QByteArray original = [&] {
        QFile file(meetingFile());
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    // Two saves under one id leave a single row holding the second text.
    ASSERT_EQ(save(id, QStringLiteral("first words"), meetingFile(), QStringLiteral("Review")), true);
    ASSERT_EQ(save(id, QStringLiteral("second words"), meetingFile(), QStringLiteral("Review")), true);

    const QList<LocalTranscription> rows = store.loadTranscriptions();
    ASSERT_EQ(rows.size(), 1);
    const LocalTranscription& row = rows[0];
    EXPECT_EQ(row.id, id);
    EXPECT_EQ(row.text, QStringLiteral("second words"));
    EXPECT_EQ(row.modelUsed, QStringLiteral("Parakeet v3"));
    EXPECT_EQ(row.applicationContext, QStringLiteral("Meeting: Review"));
    EXPECT_EQ(row.language, QStringLiteral("en"));
    // The copy lives at recordings/<id in upper case without braces>/audio.wav.
    const QString copy = env.folder.filePath(QStringLiteral("recordings/")) + id.toString(QUuid::WithoutBraces).toUpper() + QStringLiteral("/audio.wav");
    EXPECT_EQ(row.audioFileURL, copy);
    QFile copied(copy);
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), original);
    QFile meeting(meetingFile());
    ASSERT_TRUE(meeting.open(QIODevice::ReadOnly));
    EXPECT_EQ(meeting.readAll(), original); // the meeting's own file stays

    // Handed the stored copy itself, the copy stays.
    ASSERT_EQ(save(id, QStringLiteral("third"), copy, QStringLiteral("Review")), true);
    EXPECT_TRUE(QFile::exists(copy));
    EXPECT_EQ(QFileInfo(copy).size(), original.size());
}

TEST_F(MeetingRecordingHistoryWithoutAudioTest, WithAudioSavingOffOnlyTheEntryIsWritten)
{
    const QUuid id = QUuid::createUuid();
    // With audio off the save reports false and the row has no audio URL. An empty title still
    // yields the "Meeting: " prefix, and no folder is created for the id.
    ASSERT_EQ(save(id, QStringLiteral("words"), meetingFile(), QString()), false);
    const QList<LocalTranscription> rows = store.loadTranscriptions();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_FALSE(rows[0].audioFileURL);
    EXPECT_EQ(rows[0].applicationContext, QStringLiteral("Meeting: "));
    EXPECT_FALSE(QDir(env.folder.filePath(QStringLiteral("recordings/")) + id.toString(QUuid::WithoutBraces).toUpper()).exists());
}
