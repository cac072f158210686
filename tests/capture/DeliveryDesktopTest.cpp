// Delivery against real applications: a text pasted into another process's text field with the
// user's earlier clipboard (an image among it) back afterwards, and a selection in that process
// captured through the accessibility bus and through its own copy command.
#include "PasteTargetProcess.h"
#include "TestSupport.h"

#include "capture/ClipboardService.h"
#include "capture/TranscriptionService.h"
#include "platform/InMemoryFocusedTextReader.h"
#include "platform/UserDefaults.h"
#include "platform/linux/AtspiFocusedTextReader.h"
#include "platform/linux/QtPasteboard.h"
#include "platform/linux/X11FrontmostApplication.h"
#include "platform/linux/XTestKeystrokeSender.h"
#include "settings/SettingsManager.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

#include <qcoro/qcorotask.h>

using testsupport::TempFolder;
using testsupport::waitUntil;

namespace {

const QString earlierClipboard = QStringLiteral(
    "clipboard text=earlier text html=<b>earlier</b> image=8x6:#c81e28:#0adc1e uris=file:///tmp/earlier.txt");

struct Delivery {
    TempFolder folder;
    UserDefaults defaults{folder.filePath(QStringLiteral("defaults.ini"))};
    SettingsManager settings{defaults};
    QtPasteboard pasteboard;
    XTestKeystrokeSender keystrokes;
    X11FrontmostApplication frontmost;
    ClipboardService service{settings, defaults, pasteboard, keystrokes, frontmost};

    Delivery() { ClipboardService::resetSharedState(); }
};

// The target holds the user's earlier clipboard and has `selection` selected in its field.
bool startWithSelection(PasteTargetProcess& target, const QString& selection)
{
    return target.start() && target.command(QStringLiteral("set-clipboard"), QStringLiteral("clipboard-set"))
        && target.command(QStringLiteral("select ") + selection, QStringLiteral("selected"));
}

bool captureSelection(TranscriptionService& service, bool allowFallback)
{
    bool done = false;
    [](TranscriptionService& capture, bool allow, bool& finished) -> QCoro::Task<> {
        co_await capture.captureSelectedText(allow);
        finished = true;
    }(service, allowFallback, done);
    return waitUntil([&] { return done; }, 10000);
}

} // namespace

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
    QDBusMessage enable = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                         QStringLiteral("org.freedesktop.DBus.Properties"),
                                                         QStringLiteral("Set"));
    enable.setArguments({QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled"),
                         QVariant::fromValue(QDBusVariant(true))});
    const QDBusMessage enabled = QDBusConnection::sessionBus().call(enable);
    ASSERT_EQ(enabled.type(), QDBusMessage::ReplyMessage) << enabled.errorMessage().toStdString();

    PasteTargetProcess target;
    ASSERT_TRUE(startWithSelection(target, QStringLiteral("chosen words"))) << target.errors().toStdString();

    QtPasteboard pasteboard;
    XTestKeystrokeSender keystrokes;
    AtspiFocusedTextReader accessibility;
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
    PasteTargetProcess target;
    ASSERT_TRUE(startWithSelection(target, QStringLiteral("copied by keys"))) << target.errors().toStdString();

    QtPasteboard pasteboard;
    XTestKeystrokeSender keystrokes;
    InMemoryFocusedTextReader accessibility; // answers, but finds no selection
    X11FrontmostApplication frontmost;
    TranscriptionService service(pasteboard, keystrokes, accessibility, frontmost);
    ASSERT_TRUE(waitUntil([&] { return pasteboard.text() == QStringLiteral("earlier text"); }));
    ASSERT_TRUE(captureSelection(service, true));
    EXPECT_EQ(service.capturedSelectedTextForCopy(), QStringLiteral("copied by keys"));

    service.restoreOriginalClipboard();
    EXPECT_EQ(target.command(QStringLiteral("report-clipboard"), QStringLiteral("clipboard")), earlierClipboard);
}
