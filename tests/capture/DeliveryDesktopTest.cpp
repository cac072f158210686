// Delivery against real applications: a text pasted into another process's text field with the
// user's earlier clipboard (an image among it) back afterwards; xterm and lxterminal pasted with
// the keys they bind, with the primary selection given back after xterm's Shift+Insert; an editor
// that takes the clipboard over with the pasted text still gives the user's clipboard back, byte
// for byte; and a selection in another process captured through the
// accessibility bus and through its own copy command.
#include "PasteTargetProcess.h"
#include "TestSupport.h"

#include "capture/ClipboardService.h"
#include "capture/TerminalApplications.h"
#include "capture/TranscriptionService.h"
#include "platform/InMemoryFocusedTextReader.h"
#include "platform/UserDefaults.h"
#include "platform/linux/AtspiFocusedTextReader.h"
#include "platform/linux/QtPasteboard.h"
#include "platform/linux/X11FrontmostApplication.h"
#include "platform/linux/XTestKeystrokeSender.h"
#include "settings/SettingsManager.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QThread>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

using testsupport::TempFolder;
using testsupport::waitUntil;

namespace {

const QString earlierClipboard = QStringLiteral(
    "clipboard text=earlier text html=<b>earlier</b> image=8x6:#c81e28:#0adc1e uris=file:///tmp/earlier.txt");

// The real keys, then whatever the test makes happen right after them.
class KeysThen : public KeystrokeSender {
public:
    QString unavailableReason() const override { return m_keys.unavailableReason(); }
    bool send(Chord chord) override
    {
        const bool sent = m_keys.send(chord);
        ++sends;
        if (then)
            then();
        return sent;
    }

    std::function<void()> then;
    int sends = 0;

private:
    XTestKeystrokeSender m_keys;
};

struct Delivery {
    TempFolder folder;
    UserDefaults defaults{folder.filePath(QStringLiteral("defaults.ini"))};
    SettingsManager settings{defaults};
    QtPasteboard pasteboard;
    KeysThen keystrokes;
    X11FrontmostApplication frontmost;
    ClipboardService service{settings, defaults, pasteboard, keystrokes, frontmost};

    // `waitForTheRead`: the decision waits for the target's read, however long a loaded machine
    // makes it; a target that does not read is a case of its own.
    explicit Delivery(bool waitForTheRead = true)
    {
        ClipboardService::resetSharedState();
        if (!waitForTheRead)
            return;
        service.scheduleAfter = [base = service.scheduleAfter](double seconds, std::function<void()> block) {
            base(seconds == ClipboardService::restoreDecisionLatest ? unreadLimitSeconds : seconds, std::move(block));
        };
    }
    static constexpr double unreadLimitSeconds = 30;
};

// The target holds the user's earlier clipboard and has `selection` selected in its field.
bool startWithSelection(PasteTargetProcess& target, const QString& selection)
{
    return target.start() && target.command(QStringLiteral("set-clipboard"), QStringLiteral("clipboard-set"))
        && target.command(QStringLiteral("select ") + selection, QStringLiteral("selected"));
}

// The capture ends by itself: the wait is longer than the copy's limit (copyWaitLimit below), so
// that the service's own limit decides, not this wait.
bool captureSelection(TranscriptionService& service, bool allowFallback)
{
    bool done = false;
    [](TranscriptionService& capture, bool allow, bool& finished) -> QCoro::Task<> {
        co_await capture.captureSelectedText(allow);
        finished = true;
    }(service, allowFallback, done);
    return waitUntil([&] { return done; }, 60000);
}

// How long the accessibility bus's calls to the application in front wait for its answer: however
// long a loaded machine makes it, not the application's one second.
constexpr std::chrono::milliseconds accessibilityCallTimeout = std::chrono::seconds(30);

// The desktop's accessibility switched on (org.a11y.Status IsEnabled) for one test, and back to
// what it was after it.
class AccessibilitySwitchedOn {
public:
    AccessibilitySwitchedOn()
    {
        QDBusMessage get = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                          QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get.setArguments({QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled")});
        const QDBusMessage was = QDBusConnection::sessionBus().call(get);
        if (was.type() == QDBusMessage::ReplyMessage)
            m_was = was.arguments().value(0).value<QDBusVariant>().variant().toBool();
        const QDBusMessage reply = set(true);
        m_on = reply.type() == QDBusMessage::ReplyMessage;
        m_error = reply.errorMessage();
    }
    ~AccessibilitySwitchedOn()
    {
        if (m_was)
            set(*m_was);
    }
    bool isOn() const { return m_on; }
    QString error() const { return m_error; }

private:
    static QDBusMessage set(bool enabled)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                           QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
        call.setArguments({QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled"), QVariant::fromValue(QDBusVariant(enabled))});
        return QDBusConnection::sessionBus().call(call);
    }

    std::optional<bool> m_was;
    bool m_on = false;
    QString m_error;
};

// A program of the desktop started for one test and ended with it. It must stay in the foreground:
// what it leaves running in the background outlives the test.
class DesktopProgram {
public:
    DesktopProgram(const QString& program, const QStringList& arguments)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(program, arguments);
    }
    ~DesktopProgram()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool started() { return m_process.waitForStarted(5000); }

private:
    QProcess m_process;
};

// xclip's arguments to serve `file` on `selection` ("clipboard", "primary") until another program
// takes it over, in the foreground: by default it goes on in the background, past the test.
QStringList xclipServing(const QString& selection, const QString& file, const QStringList& options = {})
{
    return QStringList{QStringLiteral("-quiet"), QStringLiteral("-selection"), selection} + options + QStringList{file};
}

bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Runs a program to its end with the event loop running, so this process keeps serving the
// clipboard meanwhile; its standard output, or nothing when it failed.
std::optional<QByteArray> runServing(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(5000) || !waitUntil([&] { return process.state() == QProcess::NotRunning; }, 10000))
        return std::nullopt;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}

// The clipboard as another client reads it: every target it offers (the selection protocol's own
// aside) with its bytes.
QMap<QString, QByteArray> clipboardOfferedToOthers()
{
    QMap<QString, QByteArray> offered;
    const std::optional<QByteArray> targets =
        runServing(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                                             QStringLiteral("TARGETS"), QStringLiteral("-o")});
    if (!targets)
        return offered;
    const QStringList protocol{QStringLiteral("TARGETS"), QStringLiteral("MULTIPLE"), QStringLiteral("TIMESTAMP"),
                               QStringLiteral("SAVE_TARGETS")};
    for (const QString& target : QString::fromUtf8(*targets).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (protocol.contains(target))
            continue;
        offered.insert(target, runServing(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                                                    QStringLiteral("-t"), target, QStringLiteral("-o")})
                                   .value_or(QByteArrayLiteral("<unreadable>")));
    }
    return offered;
}

// Another program's copy of `text`: xclip takes the clipboard when copy() is called, and serves it
// until the test ends.
class AnotherProgramsCopy {
public:
    AnotherProgramsCopy(const QString& file, const QByteArray& text)
        : m_file(file)
        , m_written(writeFile(file, text))
    {
    }

    // Waits until the X server names xclip the clipboard's owner, without running this process's
    // events: Qt has not heard of it when this returns.
    bool copy()
    {
        Display* other = XOpenDisplay(nullptr);
        if (!other || !m_written)
            return false;
        const Atom clipboard = XInternAtom(other, "CLIPBOARD", False);
        const Window before = XGetSelectionOwner(other, clipboard);
        m_program.emplace(QStringLiteral("xclip"), xclipServing(QStringLiteral("clipboard"), m_file));
        const QDeadlineTimer deadline(60000);
        bool taken = false;
        while (m_program->started() && !(taken = XGetSelectionOwner(other, clipboard) != before) && !deadline.hasExpired())
            QThread::msleep(2);
        XCloseDisplay(other);
        return taken;
    }

private:
    QString m_file;
    bool m_written;
    std::optional<DesktopProgram> m_program;
};

std::optional<QByteArray> clipboardTextOfferedToOthers()
{
    return runServing(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o")});
}

bool frontIs(const X11FrontmostApplication& frontmost, const QString& instance)
{
    const std::optional<FrontmostApplication::Identity> front = frontmost.frontmost();
    return front && front->bundleIdentifier == instance;
}

QByteArray fileContent(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Copies, pastes and decides as the coordinator does; the completions arrive in `completions`.
void deliver(Delivery& d, const QString& text, QList<bool>& completions)
{
    ASSERT_TRUE(d.service.copyToClipboard(text));
    d.service.performScheduledPaste(
        d.pasteboard.changeCount(), [] { return true; }, [&d] { d.service.restoreGlobalClipboard(ClipboardService::restoreDelay); },
        [&completions](bool leftOnClipboard) { completions << leftOnClipboard; });
}

bool restoreFinished()
{
    const ClipboardService::SharedState& state = ClipboardService::sharedState();
    return !state.globalRestoreScheduled && !state.globalClipboardBackup;
}

} // namespace

TEST(DeliveryDesktop, TerminalsArePastedWithTheKeyTheyBind)
{
    const struct {
        QString program;
        QStringList arguments;
        QString instance;
        KeystrokeSender::Chord chord;
    } terminals[] = {
        // xterm binds no key to the clipboard; Shift+Insert pastes the primary selection.
        {QStringLiteral("xterm"), {QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("%1")}, QStringLiteral("xterm"),
         KeystrokeSender::Chord::primaryPaste},
        {QStringLiteral("lxterminal"), {QStringLiteral("--no-remote"), QStringLiteral("--command=sh %1")}, QStringLiteral("lxterminal"),
         KeystrokeSender::Chord::terminalPaste},
    };
    for (const auto& terminal : terminals) {
        SCOPED_TRACE(terminal.program.toStdString());
        // The terminal's program writes every byte it gets, as it gets it, to a file.
        TempFolder folder;
        const QString typed = folder.filePath(QStringLiteral("typed"));
        const QString script = folder.filePath(QStringLiteral("read.sh"));
        QFile scriptFile(script);
        ASSERT_TRUE(scriptFile.open(QIODevice::WriteOnly));
        scriptFile.write(QStringLiteral("stty -icanon -echo\nexec cat > '%1'\n").arg(typed).toUtf8());
        scriptFile.close();

        // The user's clipboard: a text of another program.
        const QString earlierWords = folder.filePath(QStringLiteral("earlier"));
        ASSERT_TRUE(writeFile(earlierWords, "earlier words"));
        DesktopProgram owner(QStringLiteral("xclip"), xclipServing(QStringLiteral("clipboard"), earlierWords));
        Delivery d;
        ASSERT_TRUE(waitUntil([&] { return d.pasteboard.text() == QStringLiteral("earlier words"); }));
        // And words selected in another program, which Shift+Insert would paste.
        const QString selectedWords = folder.filePath(QStringLiteral("selected"));
        ASSERT_TRUE(writeFile(selectedWords, "selected words"));
        DesktopProgram selector(QStringLiteral("xclip"), xclipServing(QStringLiteral("primary"), selectedWords));
        ASSERT_TRUE(waitUntil([&] { return d.pasteboard.primarySnapshot().text() == QStringLiteral("selected words"); }));

        QStringList arguments;
        for (const QString& argument : terminal.arguments)
            arguments << QString(argument).replace(QStringLiteral("%1"), script);
        DesktopProgram program(terminal.program, arguments);
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(waitUntil([&] { return QFile::exists(typed) && frontIs(d.frontmost, terminal.instance); }, 20000));
        EXPECT_EQ(TerminalApplications::pasteChord(d.frontmost.frontmost()), terminal.chord);

        d.service.preserveGlobalClipboard();
        QList<bool> completions;
        deliver(d, QStringLiteral("typed by voice"), completions);
        EXPECT_TRUE(waitUntil([&] { return fileContent(typed) == "typed by voice "; }, 10000)) << fileContent(typed).toStdString();
        ASSERT_TRUE(waitUntil([&] { return !completions.isEmpty(); }));
        EXPECT_EQ(completions, QList<bool>{false});
        ASSERT_TRUE(waitUntil(restoreFinished));
        EXPECT_EQ(d.pasteboard.text(), QStringLiteral("earlier words"));
        // The selection comes back too, as another program reads it.
        const auto primaryOffered = [] {
            return runServing(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("primary"), QStringLiteral("-o")});
        };
        EXPECT_TRUE(waitUntil([&] { return primaryOffered() == QByteArray("selected words"); }, 5000))
            << primaryOffered().value_or("<unreadable>").toStdString();
        // xclip serves until another program takes the selection over.
        d.pasteboard.setPrimaryText(QString());
    }
}

TEST(DeliveryDesktop, AnEditorThatTakesThePastedTextOverStillGetsTheUserClipboardBackByteForByte)
{
    TempFolder folder;
    // An image as a program offers it: one target, bytes Qt would not write the same way.
    const QString picture = folder.filePath(QStringLiteral("picture.png"));
    {
        QImage image(7, 5, QImage::Format_RGB32);
        image.fill(QColor(30, 90, 200));
        QImageWriter writer(picture, "png");
        writer.setQuality(100); // stored without compression
        writer.setText(QStringLiteral("Comment"), QStringLiteral("as offered"));
        ASSERT_TRUE(writer.write(image));
    }
    const QByteArray pictureBytes = fileContent(picture);

    DesktopProgram editor(QStringLiteral("l3afpad"), {folder.filePath(QStringLiteral("notes.txt"))});
    ASSERT_TRUE(editor.started());
    Delivery d;
    ASSERT_TRUE(waitUntil([&] { return frontIs(d.frontmost, QStringLiteral("l3afpad")); }, 20000));

    DesktopProgram owner(QStringLiteral("xclip"),
                         xclipServing(QStringLiteral("clipboard"), picture, {QStringLiteral("-t"), QStringLiteral("image/png")}));
    ASSERT_TRUE(waitUntil([&] { return clipboardOfferedToOthers().value(QStringLiteral("image/png")) == pictureBytes; }));
    const QMap<QString, QByteArray> before = clipboardOfferedToOthers();

    d.service.preserveGlobalClipboard();
    QList<bool> completions;
    int takenOver = 0;
    QObject::connect(&d.pasteboard, &Pasteboard::changed, [&] { ++takenOver; });
    deliver(d, QStringLiteral("noted by voice"), completions);
    ASSERT_TRUE(waitUntil([&] { return !completions.isEmpty(); }));
    EXPECT_EQ(completions, QList<bool>{false});
    ASSERT_TRUE(waitUntil(restoreFinished));
    // l3afpad takes the clipboard over with the text it was pasted, right after the paste.
    EXPECT_GE(takenOver, 1);

    // Every target back, each with the bytes it was offered in, and nothing added.
    EXPECT_EQ(clipboardOfferedToOthers(), before);
    EXPECT_EQ(before.keys(), QStringList{QStringLiteral("image/png")});
}

// Another program takes the clipboard, and this process copies before it has handled the news:
// Qt's claim carries the time of the last event it handled, which is older, and the X server
// refuses it. The copy is not lost: the clipboard is claimed again. When yet another program
// copies right after Qt's refused claim, that newer copy is not claimed over.
TEST(DeliveryDesktop, ACopyRightAfterAnotherProgramTookTheClipboardIsNotLost)
{
    for (const bool copiedInTheGap : {false, true}) {
        SCOPED_TRACE(copiedInTheGap ? "another program copies in the gap" : "nobody copies in the gap");
        TempFolder folder;
        Delivery d;
        ASSERT_TRUE(d.service.copyToClipboard(QStringLiteral("first")));

        Display* other = XOpenDisplay(nullptr);
        ASSERT_NE(other, nullptr);
        const auto close = qScopeGuard([other] { XCloseDisplay(other); });
        const Window window = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0);
        // The server's clock counts milliseconds: the claim comes once it has moved on from its
        // reading now, which is later than any event Qt has handled.
        XSelectInput(other, window, PropertyChangeMask);
        const Atom tick = XInternAtom(other, "_QV_TEST_TICK", False);
        const auto serverTime = [&] {
            XChangeProperty(other, window, tick, XA_INTEGER, 32, PropModeAppend, nullptr, 0);
            XEvent event;
            do
                XNextEvent(other, &event);
            while (event.type != PropertyNotify || event.xproperty.window != window);
            return event.xproperty.time;
        };
        const Time reading = serverTime();
        while (serverTime() == reading) {
        }
        XSetSelectionOwner(other, XInternAtom(other, "CLIPBOARD", False), window, CurrentTime);
        XSync(other, False);

        AnotherProgramsCopy copier(folder.filePath(QStringLiteral("copied")), "copied just then");
        bool copied = false;
        d.pasteboard.afterQtClaim = [&](int) {
            if (copiedInTheGap)
                copied = copier.copy();
        };
        // At the first attempt (the delivery's retry would hide a lost first copy), and served after.
        EXPECT_TRUE(d.pasteboard.setText(QStringLiteral("second")));
        EXPECT_EQ(copied, copiedInTheGap);
        EXPECT_EQ(d.pasteboard.ownsContent(), !copiedInTheGap);
        EXPECT_EQ(clipboardTextOfferedToOthers(), std::optional<QByteArray>(copiedInTheGap ? "copied just then" : "second"));
        XDestroyWindow(other, window);
    }
}

// Another program takes the clipboard right after this process wrote to it. Qt believes it owns
// the clipboard until it handles the news; the delivery, which reads the clipboard back at once,
// learns of the other owner all the same, and does not write over that newer copy.
TEST(DeliveryDesktop, AnotherProgramsCopyRightAfterAWriteIsSeenAtOnce)
{
    TempFolder folder;
    Delivery d;
    ASSERT_TRUE(d.pasteboard.setText(QStringLiteral("dictated ")));
    ASSERT_TRUE(d.pasteboard.ownsContent());
    const qint64 changeCount = d.pasteboard.changeCount();

    AnotherProgramsCopy copier(folder.filePath(QStringLiteral("copied")), "copied just then");
    ASSERT_TRUE(copier.copy());
    EXPECT_FALSE(d.pasteboard.ownsContent());
    EXPECT_NE(d.pasteboard.changeCount(), changeCount);
    EXPECT_EQ(d.pasteboard.text(), QStringLiteral("copied just then"));
}

// Another program copies at one moment of a delivery over the user's clipboard: right after Qt
// claimed the clipboard for the dictation and before that claim is checked, before the paste
// keystroke, while the application in front pastes, or right after the write that puts the user's
// clipboard back. Its copy is what the clipboard holds afterwards, and nothing older comes back
// over it. Up to the end of the paste the user is told, once, that the dictation may not have been
// pasted; after it the dictation was pasted, and there is nothing to tell.
TEST(DeliveryDesktop, AnotherProgramsCopyAtAnyMomentOfTheDeliveryStays)
{
    enum class Moment { afterQtsClaim, beforeTheKeystroke, duringThePaste, afterTheRestoresWrite };
    const struct {
        const char* name;
        Moment moment;
        int keystrokes;
        bool told;
    } cases[] = {
        {"between Qt's claim and its check", Moment::afterQtsClaim, 0, true},
        {"before the keystroke", Moment::beforeTheKeystroke, 0, true},
        {"during the paste", Moment::duringThePaste, 1, true},
        {"right after the restore's write", Moment::afterTheRestoresWrite, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        // The user's clipboard: a text of another program.
        const QString earlierWords = folder.filePath(QStringLiteral("earlier"));
        ASSERT_TRUE(writeFile(earlierWords, "earlier words"));
        DesktopProgram owner(QStringLiteral("xclip"), xclipServing(QStringLiteral("clipboard"), earlierWords));
        PasteTargetProcess target;
        ASSERT_TRUE(target.start()) << target.errors().toStdString();
        // During the paste the target may read the other program's copy, which this process
        // never hears of: the decision comes at its latest time, after the copy all the same.
        Delivery d(c.moment != Moment::duringThePaste);
        ASSERT_TRUE(waitUntil([&] { return d.pasteboard.text() == QStringLiteral("earlier words"); }));
        QSignalSpy told(&d.service, &ClipboardService::copiedOverDictation);

        AnotherProgramsCopy copier(folder.filePath(QStringLiteral("copied")), "copied just then");
        bool copied = false;
        bool restoring = false;
        d.pasteboard.afterQtClaim = [&](int mode) {
            const bool now = c.moment == Moment::afterQtsClaim || (c.moment == Moment::afterTheRestoresWrite && restoring);
            if (now && mode == QClipboard::Clipboard && !std::exchange(copied, true))
                copied = copier.copy();
        };
        if (c.moment == Moment::duringThePaste)
            d.keystrokes.then = [&] { copied = copier.copy(); };

        d.service.preserveGlobalClipboard();
        const bool written = d.service.copyToClipboard(QStringLiteral("dictated words"));
        EXPECT_EQ(written, c.moment != Moment::afterQtsClaim);
        // As the coordinator does, the change count right after the copy.
        const qint64 changeCount = d.pasteboard.changeCount();
        if (c.moment == Moment::beforeTheKeystroke)
            copied = copier.copy();
        QList<bool> completions;
        if (written) {
            d.service.performScheduledPaste(
                changeCount, [] { return true; },
                [&] {
                    restoring = true;
                    d.service.restoreGlobalClipboard(ClipboardService::restoreDelay);
                },
                [&](bool leftOnClipboard) { completions << leftOnClipboard; });
        }
        ASSERT_TRUE(waitUntil([&] { return c.told ? !told.isEmpty() : restoring && restoreFinished(); }));
        ASSERT_TRUE(copied);
        // A restore asked for now finds nothing older to put back.
        d.service.restoreGlobalClipboard(ClipboardService::restoreDelay);
        ASSERT_TRUE(waitUntil(restoreFinished));
        EXPECT_EQ(clipboardTextOfferedToOthers(), std::optional<QByteArray>("copied just then"));
        EXPECT_EQ(d.pasteboard.text(), QStringLiteral("copied just then"));
        EXPECT_EQ(told.size(), c.told ? 1 : 0);
        EXPECT_EQ(d.keystrokes.sends, c.keystrokes);
        EXPECT_EQ(completions, c.told ? QList<bool>{} : QList<bool>{false});
        if (c.moment == Moment::afterTheRestoresWrite) {
            EXPECT_TRUE(target.waitForFieldText(QStringLiteral("dictated words ")));
        }
    }
}

TEST(DeliveryDesktop, ATextIsPastedIntoTheApplicationInFrontAndTheEarlierClipboardComesBackWhole)
{
    PasteTargetProcess target;
    ASSERT_TRUE(target.start()) << target.errors().toStdString();
    ASSERT_TRUE(target.command(QStringLiteral("set-clipboard"), QStringLiteral("clipboard-set")));

    Delivery d;
    ASSERT_TRUE(waitUntil([&] { return d.pasteboard.text() == QStringLiteral("earlier text"); }));
    const std::optional<FrontmostApplication::Identity> front = d.frontmost.frontmost();
    ASSERT_TRUE(front);
    EXPECT_TRUE(front->bundleIdentifier.contains(QStringLiteral("paste"), Qt::CaseInsensitive))
        << front->bundleIdentifier.toStdString();
    EXPECT_FALSE(d.service.isTerminalFrontmost());

    d.service.preserveGlobalClipboard();
    const std::optional<ClipboardSnapshot> backup = ClipboardService::sharedState().globalClipboardBackup;
    ASSERT_TRUE(backup);
    EXPECT_TRUE(backup->hasFormat(QStringLiteral("image/png")));
    EXPECT_TRUE(backup->hasFormat(QStringLiteral("text/html")));
    EXPECT_TRUE(backup->hasFormat(QStringLiteral("text/uri-list")));

    ASSERT_TRUE(d.service.copyToClipboard(QStringLiteral("dictated words")));
    QList<bool> completions;
    d.service.performScheduledPaste(
        d.pasteboard.changeCount(), [] { return true; },
        [&] { d.service.restoreGlobalClipboard(ClipboardService::restoreDelay); },
        [&](bool leftOnClipboard) { completions << leftOnClipboard; });

    EXPECT_TRUE(target.waitForFieldText(QStringLiteral("dictated words ")));
    ASSERT_TRUE(waitUntil([&] { return !completions.isEmpty(); }));
    EXPECT_EQ(completions, QList<bool>{false});
    ASSERT_TRUE(waitUntil([] {
        const ClipboardService::SharedState& state = ClipboardService::sharedState();
        return !state.globalRestoreScheduled && !state.globalClipboardBackup;
    }));
    EXPECT_EQ(target.command(QStringLiteral("report-clipboard"), QStringLiteral("clipboard")), earlierClipboard);
}

TEST(DeliveryDesktop, TheSelectionOfTheApplicationInFrontIsReadThroughTheAccessibilityBus)
{
    // The user has accessibility switched on.
    AccessibilitySwitchedOn accessible;
    ASSERT_TRUE(accessible.isOn()) << accessible.error().toStdString();

    PasteTargetProcess target;
    ASSERT_TRUE(startWithSelection(target, QStringLiteral("chosen words"))) << target.errors().toStdString();

    QtPasteboard pasteboard;
    XTestKeystrokeSender keystrokes;
    AtspiFocusedTextReader accessibility(accessibilityCallTimeout);
    X11FrontmostApplication frontmost;
    TranscriptionService service(pasteboard, keystrokes, accessibility, frontmost);
    ASSERT_TRUE(captureSelection(service, false));
    EXPECT_EQ(service.capturedSelectedTextForCopy(), QStringLiteral("chosen words"));
    EXPECT_EQ(pasteboard.text(), QStringLiteral("chosen words"));
    EXPECT_EQ(service.originalClipboardBeforeAIEdit(), QStringLiteral("earlier text"));

    service.restoreOriginalClipboard();
    EXPECT_EQ(target.command(QStringLiteral("report-clipboard"), QStringLiteral("clipboard")), earlierClipboard);
}

TEST(DeliveryDesktop, WithoutAnAccessibleSelectionTheApplicationsOwnCopyIsUsed)
{
    QtPasteboard pasteboard;
    const qint64 changesBefore = pasteboard.changeCount();
    PasteTargetProcess target;
    ASSERT_TRUE(startWithSelection(target, QStringLiteral("copied by keys"))) << target.errors().toStdString();

    XTestKeystrokeSender keystrokes;
    InMemoryFocusedTextReader accessibility; // answers, but finds no selection
    X11FrontmostApplication frontmost;
    TranscriptionService service(pasteboard, keystrokes, accessibility, frontmost);
    // The capture ends when the application's copy arrives, however long a loaded machine makes it.
    service.copyWaitLimit = std::chrono::seconds(30);
    // The target answers for its clipboard before this process has handled the news of that
    // claim. A capture started in between takes the late news for the copy it asked for, and
    // reads the clipboard with the time of that older event, which the target refuses once it
    // has copied. In the application the capture follows the shortcut's key press, which the X
    // server orders after any earlier change of the clipboard.
    ASSERT_TRUE(waitUntil([&] {
        return pasteboard.changeCount() > changesBefore && pasteboard.text() == QStringLiteral("earlier text");
    }));
    ASSERT_TRUE(captureSelection(service, true));
    EXPECT_EQ(service.capturedSelectedTextForCopy(), QStringLiteral("copied by keys"));

    service.restoreOriginalClipboard();
    EXPECT_EQ(target.command(QStringLiteral("report-clipboard"), QStringLiteral("clipboard")), earlierClipboard);
}
