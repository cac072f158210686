// A dictation whose process is killed while it records: the real program, started twice in a
// private home inside the desktop session. The first start records from the session's
// microphone after the hold-to-record shortcut and is killed mid-recording; the second start
// transcribes the left recording with the tiny speech model and saves it to the history with its
// audio, and nothing is left in the recordings folder of the dictation. A program told to quit
// while it records ends cleanly.
#include "AppProcess.h"
#include "FinishedHome.h"
#include "TestSupport.h"

#include "capture/RecordingsFolder.h"
#include "platform/linux/X11Session.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <sqlite3.h>
#include <sys/stat.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

void key(KeySym keysym, bool down)
{
    Display* display = X11Session::display();
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, keysym), down ? True : False, CurrentTime);
    XFlush(display);
}

QByteArray logText(const testsupport::TempFolder& home)
{
    QFile file(home.filePath(QStringLiteral("Documents/Logs/quillvoice.log")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The history rows' texts and audio files.
QList<QPair<QString, QString>> historyRows(const testsupport::TempFolder& home)
{
    QList<QPair<QString, QString>> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(home.filePath(QStringLiteral(".quillvoice/app.sqlite")).toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return rows;
    }
    sqlite3_busy_timeout(db, 2000);
    sqlite3_stmt* query = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT text, IFNULL(audio_file_url, '') FROM local_transcriptions;", -1, &query, nullptr) == SQLITE_OK) {
        while (sqlite3_step(query) == SQLITE_ROW)
            rows.append({QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(query, 0))),
                          QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(query, 1)))});
    }
    sqlite3_finalize(query);
    sqlite3_close(db);
    return rows;
}

// The real program in a finished home on the desktop session, its dictation recording into a
// private runtime folder.
class DictatingProgram {
public:
    DictatingProgram()
    {
        EXPECT_EQ(::chmod(QFile::encodeName(runtime.path()).constData(), 0700), 0);
        prepareFinishedHome(home);
        environment = appEnvironment(home);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("QUILLVOICE_TESTS_FULL_APP"), QStringLiteral("1"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    }

    // Starts `process`; true once its shortcut is registered.
    bool start(QProcess& process)
    {
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        process.start(QStringLiteral(QUILLVOICE_BINARY), {});
        return process.waitForStarted(10000)
            && testsupport::waitUntil([&] { return logText(home).contains("Hold-to-record shortcut registered successfully"); }, 60000);
    }

    // Latches a dictation on with a short press of the shortcut; true once `process` has recorded
    // 1.5 seconds of it.
    bool record(const QProcess& process)
    {
        key(XK_Control_L, true);
        key(XK_period, true);
        key(XK_period, false);
        key(XK_Control_L, false);
        const QString recording = dictations().filePath(QStringLiteral("recording-%1.wav").arg(process.processId()));
        return testsupport::waitUntil([&] { return RecordingsFolder::audioFrameCount(recording) > 24000; }, 30000);
    }

    QDir dictations() const { return QDir(runtime.filePath(QStringLiteral("Quillvoice-Recordings"))); }

    testsupport::TempFolder home;
    testsupport::TempFolder runtime; // the dictation's recordings, away from other tests
    QProcessEnvironment environment;
};

} // namespace

TEST(InterruptedDictation, AKilledDictationIsTranscribedIntoTheHistoryAtTheNextStart)
{
    ASSERT_NE(X11Session::display(), nullptr) << "needs the desktop session";
    DictatingProgram program;
    if (HasFailure())
        return;
    const testsupport::TempFolder& home = program.home;
    const QDir dictations = program.dictations();

    // The first start records after the shortcut and is killed mid-recording.
    QProcess first;
    ASSERT_TRUE(program.start(first)) << logText(home).toStdString();
    const bool recorded = program.record(first);
    ::kill(pid_t(first.processId()), SIGKILL);
    ASSERT_TRUE(first.waitForFinished(10000));
    ASSERT_TRUE(recorded) << logText(home).toStdString();
    EXPECT_TRUE(historyRows(home).isEmpty());

    // The second start brings it back into the history with its audio; the left file is gone.
    QProcess second;
    second.setProcessEnvironment(program.environment);
    second.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    second.start(QStringLiteral(QUILLVOICE_BINARY), {});
    ASSERT_TRUE(second.waitForStarted(10000));
    const bool recovered = testsupport::waitUntil([&] { return logText(home).contains("Recovered interrupted dictation"); }, 60000);
    const QList<QPair<QString, QString>> rows = historyRows(home);
    second.terminate();
    ASSERT_TRUE(second.waitForFinished(30000));
    ASSERT_TRUE(recovered) << logText(home).toStdString();

    ASSERT_EQ(rows.size(), 1);
    const QString audio = rows.first().second;
    EXPECT_TRUE(audio.startsWith(home.filePath(QStringLiteral(".quillvoice/recordings/")))) << audio.toStdString();
    EXPECT_GT(RecordingsFolder::audioFrameCount(audio), 24000);
    EXPECT_EQ(dictations.entryList(QDir::Files), QStringList()) << "nothing left to recover again";
    EXPECT_FALSE(logText(home).contains("it holds no audio"));
}

// Quitting (SIGTERM, as a log-out sends it) while a dictation records ends the program cleanly
// and in order: the recording indicator's level monitor samples thirty times a second, and no
// sample may reach the recorder while its stream closes (the stream runs the event loop then).
// The sanitizers end the program with another status otherwise.
TEST(InterruptedDictation, QuittingWhileADictationRecordsEndsCleanly)
{
    ASSERT_NE(X11Session::display(), nullptr) << "needs the desktop session";
    DictatingProgram program;
    if (HasFailure())
        return;
    QProcess app;
    ASSERT_TRUE(program.start(app)) << logText(program.home).toStdString();
    const bool recorded = program.record(app);
    app.terminate();
    ASSERT_TRUE(app.waitForFinished(60000));
    ASSERT_TRUE(recorded) << logText(program.home).toStdString();
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
    EXPECT_TRUE(logText(program.home).trimmed().endsWith("] [APP] [~AppServices()] Application stopped"));
}
