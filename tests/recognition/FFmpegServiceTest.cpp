/*
 * Tests FFmpegService, which turns an input file into a mono 16 kHz pcm_s16le WAV to work on and a
 * mono Opus Ogg archive, and also tests DiarizationService's speaker-label scan. One test runs the
 * system ffmpeg on generated audio and video and inspects the outputs with ffprobe. Another feeds
 * a file that is not media and checks that the error carries ffmpeg's last stderr line. Shell
 * scripts placed where the service looks for ffmpeg drive the retry and failure paths. A lookup
 * test fixes the order in which candidate binaries are tried.
 */
#include "AwaitTask.h"
#include "TestSupport.h"

#include "recognition/DiarizationService.h"
#include "recognition/FFmpegError.h"
#include "recognition/FFmpegService.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

using testsupport::awaitTask;

namespace {

// A search path with nothing in it. Passed as the second constructor argument, it leaves the
// resources folder as the only place a binary can come from, where omitting it finds the system
// ffmpeg.
const QStringList kNowhere{QStringLiteral("/nonexistent-folder")};

// The non-executable form lets the lookup test show that a file without the execute bit is passed
// over.
void writeExecutable(const QString& path, const QByteArray& script, bool executable = true)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(script);
    file.close();
    file.setPermissions(executable ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner : QFile::ReadOwner | QFile::WriteOwner);
}

// Runs the system's ffmpeg or ffprobe and answers its standard output.
QByteArray runTool(const QString& tool, const QStringList& arguments)
{
    // Waits up to 60 s. A nonzero exit fails the current test with the tool's stderr, but the
    // output is returned anyway.
    QProcess process;
    process.start(tool, arguments);
    process.waitForFinished(60000);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

// codec, sample rate and channels of the first audio stream.
QJsonObject audioStream(const QString& file)
{
    // ffprobe prints only the first audio stream's fields and the container's format name as JSON.
    // In that JSON sample_rate is a string and channels a number, hence toString and toInt below.
    const QByteArray json = runTool(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                                                QStringLiteral("a:0"), QStringLiteral("-show_entries"),
                                                                QStringLiteral("stream=codec_name,sample_rate,channels:format=format_name"),
                                                                QStringLiteral("-of"), QStringLiteral("json"), file});
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    QJsonObject stream = root.value(QStringLiteral("streams")).toArray().first().toObject();
    // The container name is copied into the stream object so that callers read one object.
    stream.insert(QStringLiteral("format"), root.value(QStringLiteral("format")).toObject().value(QStringLiteral("format_name")));
    return stream;
}

TEST(FFmpegServiceTest, NormalisesGeneratedAudioAndVideo)
{
    testsupport::TempFolder folder;
    const QString mp3 = folder.filePath(QStringLiteral("talk.mp3"));
    const QString mp4 = folder.filePath(QStringLiteral("clip.mp4"));
    // A two-second 44.1 kHz stereo MP3, then a video with a 48 kHz AAC track, so the normaliser
    // must both resample and pull audio out of video.
    runTool(QStringLiteral("ffmpeg"), {QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                                       QStringLiteral("-i"), QStringLiteral("sine=frequency=440:duration=2:sample_rate=44100"),
                                       QStringLiteral("-ac"), QStringLiteral("2"), mp3});
    runTool(QStringLiteral("ffmpeg"), {QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                                       QStringLiteral("-i"), QStringLiteral("testsrc=duration=2:size=160x120:rate=10"), QStringLiteral("-f"),
                                       QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=300:duration=2:sample_rate=48000"),
                                       QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                                       QStringLiteral("-shortest"), mp4});

    // This resources folder does not exist, so the system ffmpeg is used.
    FFmpegService service(folder.filePath(QStringLiteral("no-resources")));
    for (const QString& input : {mp3, mp4}) {
        SCOPED_TRACE(input.toStdString());
        // The base name passes through unchanged: the WAV lands in recordings/temp and the Ogg in
        // recordings, each named base plus its extension.
        const QString base = QStringLiteral("import-1234-") + QFileInfo(input).completeBaseName();
        const auto outcome = awaitTask(service.normalize(input, folder.filePath(QStringLiteral("recordings/temp")),
                                                         folder.filePath(QStringLiteral("recordings")), base),
                                       60000);
        ASSERT_TRUE(outcome.value);
        EXPECT_EQ(outcome.value->workingWAV, folder.filePath(QStringLiteral("recordings/temp/") + base + QStringLiteral(".wav")));
        EXPECT_EQ(outcome.value->archiveOgg, folder.filePath(QStringLiteral("recordings/") + base + QStringLiteral(".ogg")));
        const QJsonObject wav = audioStream(outcome.value->workingWAV);
        EXPECT_EQ(wav.value(QStringLiteral("codec_name")).toString(), QStringLiteral("pcm_s16le"));
        EXPECT_EQ(wav.value(QStringLiteral("sample_rate")).toString(), QStringLiteral("16000"));
        EXPECT_EQ(wav.value(QStringLiteral("channels")).toInt(), 1);
        const QJsonObject ogg = audioStream(outcome.value->archiveOgg);
        EXPECT_EQ(ogg.value(QStringLiteral("codec_name")).toString(), QStringLiteral("opus"));
        EXPECT_EQ(ogg.value(QStringLiteral("format")).toString(), QStringLiteral("ogg"));
        EXPECT_EQ(ogg.value(QStringLiteral("channels")).toInt(), 1);
    }
}

TEST(FFmpegServiceTest, ABrokenInputFailsWithFfmpegsLastLine)
{
    testsupport::TempFolder folder;
    const QString broken = folder.filePath(QStringLiteral("broken.mp3"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("this is not audio at all");
    file.close();
    FFmpegService service(folder.filePath(QStringLiteral("no-resources")));
    const auto outcome = awaitTask(service.normalize(broken, folder.filePath(QStringLiteral("temp")), folder.path(), QStringLiteral("b")), 60000);
    // The failure surfaces as an FFmpegError of kind conversionFailed. Its user-facing text starts
    // with a fixed prefix, and its detail is ffmpeg's final stderr line.
    const auto error = outcome.errorAs<FFmpegError>();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), FFmpegError::Kind::conversionFailed);
    EXPECT_TRUE(error->localizedDescription().startsWith(QLatin1String("Audio conversion failed: ")));
    // ffmpeg's last line names the input and what is wrong with it.
    EXPECT_TRUE(error->detail().startsWith(broken + QStringLiteral(": "))) << error->detail().toStdString();
}

// Scripts standing in for ffmpeg: each logs its arguments; $15 is the WAV and $29 the archive.
TEST(FFmpegServiceTest, ScriptedRunsRetryWithTheBuiltInOpusEncoderAndReportFailures)
{
    // failure is the expected start of the error detail, and runs is the number of invocations the
    // log must show. The libopus case fails whenever libopus is among the arguments, so a second
    // run is needed. Exit 3 with no stderr gives a generic message. Trailing blank lines and edge
    // whitespace are dropped from the last line. A clean exit that leaves either output missing is
    // an error. The stale case fails if either output already exists, so one successful run shows
    // the old outputs are removed first.
    const struct {
        const char* name;
        QByteArray body;
        const char* failure; // empty: success
        int runs;
    } cases[] = {
        {"libopus missing", "case \" $* \" in *\" libopus \"*) echo \"[ogg] Unknown encoder 'libopus'\" >&2; exit 1;; esac\n"
                            "touch \"${15}\" \"${29}\"\n",
         "", 2},
        {"silent exit 3", "exit 3\n", "ffmpeg exited with code 3", 1},
        {"trimmed last line", "printf 'first line\\n \\t last words \\t\\n\\n\\n' >&2\nexit 1\n", "last words", 1},
        {"no working wav", "touch \"${29}\"\n", "ffmpeg did not produce the working WAV at ", 1},
        {"no archive", "touch \"${15}\"\n", "ffmpeg did not produce the archive ogg at ", 1},
        {"stale outputs", "[ -e \"${15}\" ] || [ -e \"${29}\" ] && { echo stale >&2; exit 1; }\ntouch \"${15}\" \"${29}\"\n", "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder per case keeps the logs and outputs of earlier cases apart.
        testsupport::TempFolder folder;
        const QString log = folder.filePath(QStringLiteral("runs.log"));
        // The script appends its whole argument list to the log before running the case body, so
        // each invocation is one log line.
        writeExecutable(folder.filePath(QStringLiteral("resources/ffmpeg")),
                        "#!/bin/sh\necho \"$*\" >> '" + log.toUtf8() + "'\n" + c.body);
        // Empty files are left at both output paths before every run.
        for (const char* stale : {"work/in.wav", "in.ogg"}) {
            QDir().mkpath(folder.filePath(QStringLiteral("work")));
            QFile file(folder.filePath(QString::fromLatin1(stale)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        // kNowhere makes the scripted resources/ffmpeg the only binary that can be found.
        FFmpegService service(folder.filePath(QStringLiteral("resources")), kNowhere);
        const auto outcome = awaitTask(service.normalize(QStringLiteral("/media/input.m4a"), folder.filePath(QStringLiteral("work")), folder.path(),
                                                         QStringLiteral("in")));
        if (QByteArray(c.failure).isEmpty()) {
            EXPECT_TRUE(outcome.value);
        } else {
            const auto error = outcome.errorAs<FFmpegError>();
            ASSERT_TRUE(error);
            EXPECT_TRUE(error->detail().startsWith(QString::fromUtf8(c.failure))) << error->detail().toStdString();
        }
        QFile logFile(log);
        ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
        const QStringList runs = QString::fromUtf8(logFile.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(runs.size(), c.runs);
        // normalizeArguments is static, so the expected command line is built on its own and
        // joined with single spaces, the way echo "$*" prints it.
        const QStringList first = FFmpegService::normalizeArguments(QStringLiteral("/media/input.m4a"), folder.filePath(QStringLiteral("work/in.wav")),
                                                                    folder.filePath(QStringLiteral("in.ogg")));
        EXPECT_EQ(runs.first(), first.join(QLatin1Char(' ')));
        if (c.runs == 2) {
            QStringList second = first;
            // The retry differs from the first run only in the argument at index 21, which becomes
            // the built-in opus encoder.
            second[21] = QStringLiteral("opus");
            EXPECT_EQ(runs.at(1), second.join(QLatin1Char(' ')));
        }
    }
}

TEST(FFmpegServiceTest, TheProgramIsLookedForInOrder)
{
    testsupport::TempFolder folder;
    const QString resources = folder.filePath(QStringLiteral("resources"));
    // Neither resources nor the empty search path hold a binary, so the lookup throws FFmpegError
    // with a reinstall message.
    EXPECT_THROW(FFmpegService(resources, kNowhere).locateBinary(), FFmpegError);
    try {
        FFmpegService(resources, kNowhere).locateBinary();
    } catch (const FFmpegError& error) {
        EXPECT_EQ(error.localizedDescription(), QStringLiteral("Bundled ffmpeg binary is missing from the app bundle. Please reinstall Quillvoice."));
    }
    // With the default search path the system binary is found.
    EXPECT_EQ(QFileInfo(FFmpegService(resources).locateBinary()).fileName(), QStringLiteral("ffmpeg")); // the system's

    writeExecutable(QDir(resources).filePath(QStringLiteral("Binaries/ffmpeg")), "#!/bin/sh\n");
    writeExecutable(QDir(resources).filePath(QStringLiteral("ffmpeg")), "#!/bin/sh\n", false);
    // Binaries/ffmpeg is chosen while the top-level resources/ffmpeg exists but is not executable;
    // once that file is executable, it wins.
    EXPECT_EQ(FFmpegService(resources, kNowhere).locateBinary(), QDir(resources).filePath(QStringLiteral("Binaries/ffmpeg")));
    writeExecutable(QDir(resources).filePath(QStringLiteral("ffmpeg")), "#!/bin/sh\n");
    EXPECT_EQ(FFmpegService(resources, kNowhere).locateBinary(), QDir(resources).filePath(QStringLiteral("ffmpeg")));
}

TEST(DiarizationServiceTest, LabelsInOrderOfFirstAppearance)
{
    // Labels are Speaker, a space and digits, matched case-sensitively even right after a letter,
    // and listed once each in order of first appearance. The digits are kept as written, so
    // Speaker 01 and Speaker 1 are distinct. Emoji and Cyrillic around them do not disturb the
    // scan.
    const struct {
        QString text;
        QStringList labels;
    } cases[] = {
        {QString(), {}},
        {QStringLiteral("no labels here, speaker 1 and Speaker without digits"), {}},
        {QStringLiteral("Speaker 2: hi\nSpeaker 1: hello\nSpeaker 2: bye"), {QStringLiteral("Speaker 2"), QStringLiteral("Speaker 1")}},
        {QStringLiteral("Speaker 10 talks"), {QStringLiteral("Speaker 10")}},
        {QStringLiteral("🎙 Привет Speaker 01 then xSpeaker 1 и 😀"), {QStringLiteral("Speaker 01"), QStringLiteral("Speaker 1")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DiarizationService::speakerLabels(c.text), c.labels) << c.text.toStdString();
}

} // namespace
