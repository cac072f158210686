// Delivery in a session where synthetic keys cannot be sent (no X server: a Wayland session
// without X): the text stays on the clipboard and the user is told why.
#include "TestSupport.h"

#include "capture/ClipboardService.h"
#include "platform/UserDefaults.h"
#include "platform/linux/QtPasteboard.h"
#include "platform/linux/X11FrontmostApplication.h"
#include "platform/linux/XTestKeystrokeSender.h"
#include "settings/SettingsManager.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

// The keystroke sender and frontmost-application lookup are the real X11 ones, so the outcome
// depends on the session the test runs in, not on a fake.
TEST(DeliveryWithoutX11, TheTextStaysOnTheClipboardWithAClearMessage)
{
    testsupport::TempFolder folder;
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.ini")));
    SettingsManager settings(defaults);
    QtPasteboard pasteboard;
    XTestKeystrokeSender keystrokes;
    X11FrontmostApplication frontmost;
    // Shared ClipboardService state is cleared before the service is built, so state left by an
    // earlier test in the same process cannot change this outcome.
    ClipboardService::resetSharedState();
    ClipboardService service(settings, defaults, pasteboard, keystrokes, frontmost);
    QSignalSpy alerts(&service, &ClipboardService::accessibilityAlertRequested);

    ASSERT_TRUE(pasteboard.setText(QStringLiteral("earlier")));
    // The preserved "earlier" text is what the restore callback would put back; the expectation
    // below on the clipboard shows it never replaces the dictated text.
    service.preserveGlobalClipboard();
    ASSERT_TRUE(service.copyToClipboard(QStringLiteral("dictated")));
    QList<bool> completions;
    service.performScheduledPaste(
        pasteboard.changeCount(), [] { return true; },
        [&] { service.restoreGlobalClipboard(ClipboardService::restoreDelay); },
        [&](bool leftOnClipboard) { completions << leftOnClipboard; });

    // The completion and the alert may both arrive after performScheduledPaste returns, so the
    // test runs the event loop until it has seen both.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !completions.isEmpty() && alerts.size() == 1; }));
    EXPECT_EQ(completions, QList<bool>{true});
    EXPECT_EQ(pasteboard.text(), QStringLiteral("dictated "));
    // The message is the second argument of accessibilityAlertRequested.
    const QString message = alerts.at(0).at(1).toString();
    EXPECT_TRUE(message.contains(QStringLiteral("left on the clipboard"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("need an X11 session"))) << message.toStdString();
}
