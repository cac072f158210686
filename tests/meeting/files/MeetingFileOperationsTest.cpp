/*
 * Tests the meeting file helpers against real files in temporary folders: which transcript
 * passages belong to which recording, recording start offsets, resolving saved file names, time
 * and transcript formatting, cutting a passage out of a WAV, and building the zip archive. Small
 * helpers write and read files, write a ramp WAV through libsndfile so that every cut sample's
 * position can be checked, turn a thrown MeetingAudioError into its message text, and hash a whole
 * folder to show an operation left it untouched. Each failure case also checks that the earlier
 * destination keeps its bytes and that no temporary files matching the download or export patterns
 * are left behind.
 */
#include "TestSupport.h"

#include "meeting/files/MeetingFileOperations.h"
#include "meeting/files/MeetingRecordingSections.h"
#include "meeting/model/MeetingAudioError.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

MeetingTranscriptSegment passage(const QString& text, double start, double end)
{
    MeetingTranscriptSegment s;
    s.speaker = QStringLiteral("Me");
    s.text = text;
    s.startTime = start;
    s.endTime = end;
    return s;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A failing ASSERT here only returns from this helper, not from the calling test, so the test
    // goes on with whatever was written.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A missing file reads as "<missing>" rather than empty, so it never compares equal to an
    // empty file's contents.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A 16 kHz mono 16-bit WAV whose sample n holds n (mod 30000).
void writeRamp(const QString& path, int frames)
{
    SF_INFO info{};
    info.samplerate = 16000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    // With 16000 frames a second, a time t seconds into the file holds the value 16000·t, e.g. 0.5
    // s is frame 8000 and holds 8000; wrapping at 30000 keeps every value inside a short.
    std::vector<short> samples(static_cast<std::size_t>(frames));
    for (int n = 0; n < frames; ++n)
        samples[std::size_t(n)] = short(n % 30000);
    sf_writef_short(file, samples.data(), frames);
    sf_close(file);
}

// Returns an empty string when the work throws nothing. MeetingAudioError is caught first so that
// its own message is returned; any other exception gets an "other: " prefix so a mismatch shows up
// plainly in the test output.
std::string errorOf(const std::function<void()>& work)
{
    try {
        work();
    } catch (const MeetingAudioError& error) {
        return error.message().toStdString();
    } catch (const std::exception& error) {
        return std::string("other: ") + error.what();
    }
    return "";
}

// One digest of every file's name and bytes in the folder.
QByteArray folderDigest(const QString& folder)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Hidden files are included so that a stray dot-named temporary file changes the digest, and
    // names are sorted so the digest does not depend on directory order.
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& name : names)
        hash.addData((name + QLatin1Char('\n')).toUtf8() + readFile(QDir(folder).filePath(name)));
    return hash.result().toHex();
}

QStringList leftovers(const QString& folder, const QString& pattern)
{
    // Dirs and Hidden are both listed because the temporary names being looked for start with a
    // dot and may be folders.
    return QDir(folder).entryList({pattern}, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

TEST(MeetingRecordingSections, PassagesBelongToOneRecordingAndLieWithinIt)
{
    MeetingRecordingSections sections;
    const MeetingTranscriptSegment late = passage(QStringLiteral("late"), 130, 135);
    const MeetingTranscriptSegment early = passage(QStringLiteral("early"), 101, 104);
    const MeetingTranscriptSegment shared = passage(QStringLiteral("shared"), 110, 112);
    const MeetingTranscriptSegment before = passage(QStringLiteral("before"), 90, 95);
    const MeetingTranscriptSegment backwards = passage(QStringLiteral("backwards"), 120, 120);
    const MeetingTranscriptSegment unknown = passage(QStringLiteral("unknown"), 5, 6);
    sections.session.transcript = {late, early, shared, before, backwards, unknown};
    sections.session.recordingFiles = {QStringLiteral("a.wav"), QStringLiteral("b.wav"), QStringLiteral("c.wav")};
    sections.session.recordingTranscriptIDs = QMap<QString, QList<QUuid>>{
        {QStringLiteral("a.wav"), {late.id, early.id, shared.id, before.id, backwards.id, late.id}}, // late listed twice, still one claim
        {QStringLiteral("b.wav"), {shared.id}},
        {QStringLiteral("c.wav"), {unknown.id}}};
    // a.wav starts 100 s into the meeting, so meeting times in a.wav are shifted back by 100;
    // c.wav's start is NaN.
    sections.offsets = {{QStringLiteral("a.wav"), 100}, {QStringLiteral("b.wav"), 0}, {QStringLiteral("c.wav"), NAN}};

    QStringList texts;
    for (const MeetingTranscriptSegment& s : sections.segments(QStringLiteral("a.wav")))
        texts << s.text;
    // Passages come back ordered by start time (90, 101, 110, 120, 130), and late, listed twice
    // for a.wav, appears only once.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("before"), QStringLiteral("early"), QStringLiteral("shared"), QStringLiteral("backwards"),
                                  QStringLiteral("late")}));
    EXPECT_TRUE(sections.segments(QStringLiteral("missing.wav")).isEmpty());

    // early runs from 101 to 104 s in the meeting; minus a.wav's offset of 100 that gives 1 to 4 s
    // in the file.
    EXPECT_EQ(sections.audioLink(early), (PassageAudioLink{QStringLiteral("a.wav"), 1, 4}));
    EXPECT_FALSE(sections.audioLink(shared));    // claimed twice
    EXPECT_FALSE(sections.audioLink(before));    // before its recording began
    EXPECT_FALSE(sections.audioLink(backwards)); // no length
    EXPECT_FALSE(sections.audioLink(unknown));   // its recording's start is not a number

    // The links of the whole transcript at once are the same, passage by passage.
    const QList<MeetingTranscriptSegment>& transcript = sections.session.transcript;
    const QList<std::optional<PassageAudioLink>> links = sections.audioLinks(transcript);
    ASSERT_EQ(links.size(), transcript.size());
    for (qsizetype i = 0; i < transcript.size(); ++i)
        EXPECT_EQ(links[i], sections.audioLink(transcript[i])) << transcript[i].text.toStdString();
    // late (130 to 135 s) links to 30 to 35 s in a.wav; every other passage fails one of the rules
    // checked above.
    EXPECT_EQ(std::count_if(links.cbegin(), links.cend(), [](const auto& link) { return link.has_value(); }), 2); // early and late
}

TEST(MeetingFileOperations, OffsetsNamesAndTexts)
{
    testsupport::TempFolder folder;
    // The timeline gives a.wav 60 s, and recordings-1.json adds a startOffsetSeconds of 2 for it,
    // so the expected offset is 62.
    writeFile(folder.filePath(QStringLiteral("recording-timeline.json")), "{\"a.wav\": 60, \"b.wav\": 125.5}");
    writeFile(folder.filePath(QStringLiteral("recordings-1.json")), "[{\"speaker\":\"Me\",\"fileName\":\"a.wav\",\"startOffsetSeconds\":2,\"durationSeconds\":9,"
              "\"sampleRate\":16000,\"channels\":1,\"liveTranscriptIncomplete\":false,\"recordingIncomplete\":false}]");
    // An unreadable recordings file must not stop the offsets coming from the other files.
    writeFile(folder.filePath(QStringLiteral("recordings-2.json")), "not json");
    const QMap<QString, double> offsets =
        meetingdownloads::recordingStartOffsets(folder.path(), {QStringLiteral("a.wav"), QStringLiteral("b.wav"), QStringLiteral("c.wav")});
    // c.wav appears in neither file and gets 0.
    EXPECT_EQ(offsets, (QMap<QString, double>{{QStringLiteral("a.wav"), 62}, {QStringLiteral("b.wav"), 125.5}, {QStringLiteral("c.wav"), 0}}));

    writeFile(folder.filePath(QStringLiteral("take.wav")), "RIFF");
    testsupport::TempFolder outside;
    writeFile(outside.filePath(QStringLiteral("secret.wav")), "RIFF");
    // The symlink points to a file outside the meeting folder; it must be reported as unavailable,
    // the same as a file that does not exist.
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("secret.wav")), folder.filePath(QStringLiteral("link.wav"))));
    const std::string invalid = "The saved audio filename is invalid.";
    const std::string unavailable = "The original recording is not available in this meeting folder.";
    // Empty names, dot names and names with a path part are rejected as invalid before any lookup.
    // Names that are absent or leave the folder are unavailable. take.wav resolves without an
    // error even though it holds only four bytes.
    for (const auto& [name, expected] : std::vector<std::pair<QString, std::string>>{{QString(), invalid},
                                                                                    {QStringLiteral("."), invalid},
                                                                                    {QStringLiteral(".."), invalid},
                                                                                    {QStringLiteral("../take.wav"), invalid},
                                                                                    {QStringLiteral("missing.wav"), unavailable},
                                                                                    {QStringLiteral("link.wav"), unavailable},
                                                                                    {QStringLiteral("take.wav"), ""}})
        EXPECT_EQ(errorOf([&] { meetingdownloads::resolveRecordingFile(name, folder.path()); }), expected) << name.toStdString();

    // Minutes do not roll over into hours (4500 s is 75:00), fractions are cut off rather than
    // rounded (95.8 gives 01:35), and negative times show as 00:00.
    EXPECT_EQ(meetingdownloads::formatPlaybackTime(4500), QStringLiteral("75:00"));
    EXPECT_EQ(meetingdownloads::formatPlaybackTime(95.8), QStringLiteral("01:35"));
    EXPECT_EQ(meetingdownloads::formatPlaybackTime(-3), QStringLiteral("00:00"));
    // Each passage becomes "[start–end] speaker: text", with passages separated by a blank line;
    // 3600 s shows as 60:00.
    EXPECT_EQ(meetingdownloads::passageTranscriptText({passage(QStringLiteral("Hi"), 95.8, 97), passage(QStringLiteral("Bye"), 3600, 3601)}),
              QStringLiteral("[01:35\u201301:37] Me: Hi\n\n[60:00\u201360:01] Me: Bye"));
    // A negative start is clamped to second 0.
    EXPECT_EQ(meetingdownloads::passageSecond(passage(QString(), -4, 0)), 0);

    EXPECT_TRUE(meetingdownloads::isInsideMeetingFolder(folder.filePath(QStringLiteral("new.txt")), folder.path()));
    // The meeting folder itself counts as inside.
    EXPECT_TRUE(meetingdownloads::isInsideMeetingFolder(folder.path(), folder.path()));
    EXPECT_FALSE(meetingdownloads::isInsideMeetingFolder(outside.filePath(QStringLiteral("new.txt")), folder.path()));
    // A path whose text merely starts with the folder path, like the folder name plus "-sibling",
    // is outside.
    EXPECT_FALSE(meetingdownloads::isInsideMeetingFolder(folder.path() + QStringLiteral("-sibling/new.txt"), folder.path()));
}

TEST(MeetingFileOperations, APassageIsCutFromItsRecordingAndReplacesTheDestinationWhole)
{
    testsupport::TempFolder folder;
    const QString recording = folder.filePath(QStringLiteral("take.wav"));
    // A 2-second recording: 32000 frames at 16 kHz.
    writeRamp(recording, 32000);
    const QString destination = folder.filePath(QStringLiteral("Passage-1.wav"));
    // The destination already exists, so the export has to replace it completely rather than write
    // into it.
    writeFile(destination, "an older file");

    // 0.5 s to 1.25 s is frames 8000 to 20000, which is 12000 frames.
    meetingdownloads::exportPassageAudio(recording, destination, 0.5, 1.25);
    SF_INFO info{};
    SNDFILE* cut = sf_open(QFile::encodeName(destination).constData(), SFM_READ, &info);
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(info.frames, 12000);
    EXPECT_EQ(info.samplerate, 16000);
    // The cut is written as a float WAV, even though the source is 16-bit PCM.
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    std::vector<float> samples(12000);
    ASSERT_EQ(sf_readf_float(cut, samples.data(), 12000), 12000);
    sf_close(cut);
    // libsndfile scales 16-bit values by 1/32768 when reading floats, so the first frame, 8000,
    // becomes 8000/32768, and the last, 19999, becomes 19999/32768.
    EXPECT_FLOAT_EQ(samples.front(), 8000.0F / 32768.0F);
    EXPECT_FLOAT_EQ(samples.back(), 19999.0F / 32768.0F);

    // A long passage crosses several reads: 200,000 frames in four chunks, every sample in place.
    const QString longRecording = folder.filePath(QStringLiteral("long.wav"));
    writeRamp(longRecording, 210000);
    const QString longCut = folder.filePath(QStringLiteral("long-cut.wav"));
    meetingdownloads::exportPassageAudio(longRecording, longCut, 0.5, 0.5 + 200000.0 / 16000);
    SF_INFO longInfo{};
    SNDFILE* longFile = sf_open(QFile::encodeName(longCut).constData(), SFM_READ, &longInfo);
    ASSERT_NE(longFile, nullptr);
    std::vector<float> all(200000);
    ASSERT_EQ(sf_readf_float(longFile, all.data(), 200000), 200000);
    sf_close(longFile);
    int misplaced = 0;
    for (int n = 0; n < 200000; ++n)
        misplaced += all[std::size_t(n)] != float((8000 + n) % 30000) / 32768.0F;
    EXPECT_EQ(misplaced, 0);

    // A span past the end is clipped; one wholly outside is refused and changes nothing.
    meetingdownloads::exportPassageAudio(recording, destination, 1.5, 9);
    SF_INFO clipped{};
    SNDFILE* reopened = sf_open(QFile::encodeName(destination).constData(), SFM_READ, &clipped);
    ASSERT_NE(reopened, nullptr);
    sf_close(reopened);
    EXPECT_EQ(clipped.frames, 8000);
    const QByteArray kept = readFile(destination);
    // 2.5 s starts after the recording's 2-second end, so nothing of it overlaps.
    EXPECT_EQ(errorOf([&] { meetingdownloads::exportPassageAudio(recording, destination, 2.5, 3); }),
              "This passage is outside the saved recording.");
    EXPECT_EQ(readFile(destination), kept);
    // The recording and the destination share this folder, so any temporary file from the refused
    // export would show up here.
    EXPECT_TRUE(leftovers(folder.path(), QStringLiteral(".Meeting-download-*")).isEmpty());
}

TEST(MeetingFileOperations, TheArchiveHoldsTheTranscriptsNotesAndRecordingsInTheOrderRecorded)
{
    testsupport::TempFolder folder;
    testsupport::TempFolder downloads;
    // By name the system audio comes first; on the timeline it was recorded second.
    writeFile(folder.filePath(QStringLiteral("microphone-B.wav")), "mic audio");
    writeFile(folder.filePath(QStringLiteral("teams-A.wav")), "system audio");
    // On the timeline the microphone recording starts at 0 and the other at 300, and the archive
    // numbers the recordings in that order.
    writeFile(folder.filePath(QStringLiteral("recording-timeline.json")), "{\"microphone-B.wav\": 0, \"teams-A.wav\": 300}");
    MeetingSession session;
    session.title = QStringLiteral("Weekly");
    const MeetingTranscriptSegment said = passage(QStringLiteral("Hello"), 75, 76);
    session.transcript = {said};
    session.finalDocument = QStringLiteral("# Notes\n");
    session.recordingFiles = {QStringLiteral("microphone-B.wav"), QStringLiteral("teams-A.wav")};
    std::sort(session.recordingFiles.begin(), session.recordingFiles.end());
    // Only the microphone recording has a linked passage, so only it gets its own transcript file
    // in the archive.
    session.recordingTranscriptIDs = QMap<QString, QList<QUuid>>{{QStringLiteral("microphone-B.wav"), {said.id}}};
    const QString destination = downloads.filePath(QStringLiteral("Meeting-files.zip"));
    // The archive is put together in the temporary folder. Other test programs running at the
    // same time make and remove their own there, so this one gets a temporary folder of its own.
    testsupport::TempFolder temporary;
    // QDir::tempPath reads TMPDIR on Unix. The guard puts back the old value, or unsets the
    // variable when it was unset before (isNull tells unset apart from empty).
    const QByteArray temporaryBefore = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    const auto restoreTemporary = qScopeGuard([&] {
        if (temporaryBefore.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", temporaryBefore);
    });
    // Checks that the redirect took effect, so the leftover check below looks in the right folder.
    ASSERT_EQ(QDir::tempPath(), temporary.path());
    // The digest taken before shows later that neither the archive build nor the failed attempt
    // changed the meeting folder.
    const QByteArray folderBefore = folderDigest(folder.path());

    meetingdownloads::buildMeetingArchive(session, folder.path(), destination);
    QProcess unzip;
    // -Z1 lists only entry names, one per line, in the order they are stored in the archive.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), destination});
    ASSERT_TRUE(unzip.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(unzip.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
              (QStringList{QStringLiteral("Meeting files/"), QStringLiteral("Meeting files/Complete transcript.txt"),
                           QStringLiteral("Meeting files/Meeting notes.md"), QStringLiteral("Meeting files/Recording 1 - Microphone.wav"),
                           QStringLiteral("Meeting files/Recording 1 - Microphone transcript.txt"),
                           QStringLiteral("Meeting files/Recording 2 - System audio.wav")}));
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), destination, QStringLiteral("Meeting files/Complete transcript.txt")});
    ASSERT_TRUE(unzip.waitForFinished(30000));
    // The complete transcript is the title, a blank line, then each passage with its start time
    // only: 75 s shows as 01:15.
    EXPECT_EQ(unzip.readAllStandardOutput(), QByteArray("Weekly\n\n[01:15] Me: Hello"));

    // A recording that went missing fails the archive; the earlier download stays as it was and
    // nothing is left behind.
    const QByteArray earlier = readFile(destination);
    // Removing the second recording makes the archive fail only after earlier entries could
    // already have been written.
    QFile::remove(folder.filePath(QStringLiteral("teams-A.wav")));
    EXPECT_EQ(errorOf([&] { meetingdownloads::buildMeetingArchive(session, folder.path(), destination); }),
              "The original recording is not available in this meeting folder.");
    EXPECT_EQ(readFile(destination), earlier);
    EXPECT_EQ(leftovers(temporary.path(), QStringLiteral("Meeting-export-*")), QStringList());
    EXPECT_EQ(leftovers(downloads.path(), QStringLiteral(".Meeting-download-*")), QStringList());
    // The removed file is written back with the same bytes, so a matching digest shows the failed
    // build changed nothing else in the folder.
    writeFile(folder.filePath(QStringLiteral("teams-A.wav")), "system audio");
    EXPECT_EQ(folderDigest(folder.path()), folderBefore);
}
