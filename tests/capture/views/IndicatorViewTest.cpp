/*
 * Tests drive UnifiedRecordingIndicatorView through its state object, a level source set by hand
 * and a scheduler advanced by hand, so every delay is stepped rather than waited out. Fixture
 * wires these together and keeps each toggle-recording request posted. The tests change the state,
 * send enter and mouse events, then read back the shown level, accessible names, button targets,
 * bubble visibility and the pill's geometry. Two of them save pictures to the artefact folder. The
 * last test checks that a failed paste opens the clipboard alert without blocking, and that its
 * message box goes with the alert.
 */
#include "TestSupport.h"

#include "capture/ClipboardService.h"
#include "capture/ManualRecordingLevelSource.h"
#include "capture/UnifiedRecordingIndicatorState.h"
#include "capture/views/ClipboardAccessibilityAlert.h"
#include "capture/views/RecorderBubbleButton.h"
#include "capture/views/UnifiedRecordingIndicatorView.h"
#include "platform/FixedFrontmostApplication.h"
#include "platform/InMemoryPasteboard.h"
#include "platform/ManualScheduler.h"
#include "platform/NotificationCenter.h"
#include "platform/RecordingKeystrokeSender.h"
#include "platform/UserDefaults.h"
#include "settings/SettingsManager.h"
#include "names/NotificationNames.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QMessageBox>
#include <QTest>

#include <cmath>
#include <limits>

using testsupport::waitUntil;
using Mode = UnifiedRecordingIndicatorState::TranscriptionMode;

namespace {

struct Fixture {
    UnifiedRecordingIndicatorState state;
    ManualRecordingLevelSource monitor;
    NotificationCenter notifications;
    ManualScheduler scheduler;
    // Members are built in declaration order, so the view, which takes the four members above, is
    // built after them.
    UnifiedRecordingIndicatorView view{state, monitor, notifications, scheduler};
    // The userInfo of each toggle request, in the order posted, so tests can compare the exact
    // sequence.
    QList<QVariantMap> requests;

    Fixture()
    {
        notifications.addObserver(QLatin1String(NotificationNames::toggleRecordingRequest), nullptr,
                                  [this](const Notification& n) { requests << n.userInfo; });
        // Shown at once: a view built while recording starts its monitor only when shown.
        view.show();
    }
    // Recording and not processing, in local mode; process() is the reverse, in cloud mode.
    void record() { state.update(true, false, Mode::local); }
    void process() { state.update(false, true, Mode::cloud); }
    // The bubble counts as open once the stop button no longer lets mouse events through; returns
    // false if waitUntil gives up first.
    bool openBubble()
    {
        state.setHovering(true);
        return waitUntil([&] { return !view.stopButton()->testAttribute(Qt::WA_TransparentForMouseEvents); });
    }
};

// The userInfo a stop (false) or cancel (true) request is expected to carry.
QVariantMap cancelled(bool value)
{
    return {{QLatin1String(NotificationUserInfoKeys::userCancelled), value}};
}

// Creates the artefact folder if needed, then joins the name to it.
QString artefactPath(const QString& name)
{
    QDir().mkpath(QStringLiteral(QV_ARTEFACT_DIR));
    return QStringLiteral(QV_ARTEFACT_DIR "/") + name;
}

} // namespace

TEST(UnifiedRecordingIndicatorView, TheMeterShowsTheLevelLimitedToZeroToOneOnlyWhileRecording)
{
    Fixture f;
    f.record();
    const struct {
        float level;
        double shown;
    } cases[] = {{-0.2F, 0.0}, {1.7F, 1.0}, {std::numeric_limits<float>::quiet_NaN(), 0.0}, {0.427F, 0.427}, {0.0F, 0.0}};
    for (const auto& c : cases) {
        f.monitor.setLevel(c.level);
        EXPECT_NEAR(f.view.displayLevel(), c.shown, 1e-6) << c.level;
    }
    f.monitor.setLevel(0.427F);
    EXPECT_EQ(f.view.pillAccessibleName(), QStringLiteral("Recording"));
    // 0.427 is read as 42 percent, not 43: the percentage is cut, not rounded.
    EXPECT_EQ(f.view.pillAccessibleValue(), QStringLiteral("Sound level 42 percent"));
    EXPECT_EQ(f.view.findChild<QWidget*>(QStringLiteral("recordingIndicator.pill"))->accessibleName(),
              QStringLiteral("Recording"));

    f.process();
    // While processing the meter shows 0 whatever the monitor still reports.
    EXPECT_EQ(f.view.displayLevel(), 0.0);
    EXPECT_EQ(f.view.pillAccessibleName(), QStringLiteral("Transcribing"));
    EXPECT_EQ(f.view.stopButton()->accessibleName(), QStringLiteral("Stop recording"));
    EXPECT_EQ(f.view.cancelButton()->accessibleName(), QStringLiteral("Cancel recording"));
}

TEST(UnifiedRecordingIndicatorView, StopAndCancelPostOneRequestEachWhileRecordingAndNothingWhileProcessing)
{
    Fixture f;
    f.record();
    // A closed bubble takes no clicks.
    QTest::mouseClick(f.view.stopButton(), Qt::LeftButton);
    EXPECT_TRUE(f.requests.isEmpty());

    // Once open, stop posts userCancelled false and cancel posts true, one request per click.
    ASSERT_TRUE(f.openBubble());
    QTest::mouseClick(f.view.stopButton(), Qt::LeftButton);
    EXPECT_EQ(f.requests, QList<QVariantMap>{cancelled(false)});
    QTest::mouseClick(f.view.cancelButton(), Qt::LeftButton);
    EXPECT_EQ(f.requests, (QList<QVariantMap>{cancelled(false), cancelled(true)}));

    f.process();
    // Both buttons are disabled while processing, so the clicks below leave the count at 2.
    EXPECT_FALSE(f.view.stopButton()->isEnabled());
    EXPECT_FALSE(f.view.cancelButton()->isEnabled());
    QTest::mouseClick(f.view.stopButton(), Qt::LeftButton);
    QTest::mouseClick(f.view.cancelButton(), Qt::LeftButton);
    EXPECT_EQ(f.requests.size(), 2);
}

TEST(UnifiedRecordingIndicatorView, ButtonsGrowAndTurnOnHoverAndShrinkWhilePressedOnlyWhenEnabled)
{
    Fixture f;
    f.record();
    ASSERT_TRUE(f.openBubble());
    RecorderBubbleButton* cancel = f.view.cancelButton();
    // Enter at (18, 18) in the button's own coordinates: the cancel button aims for scale 1.12 and
    // a 90 degree turn, and a press pulls it to 0.94.
    QEnterEvent enter(QPointF(18, 18), QPointF(18, 18), QPointF(18, 18));
    QCoreApplication::sendEvent(cancel, &enter);
    EXPECT_TRUE(cancel->isHovering());
    EXPECT_DOUBLE_EQ(cancel->targetScale(), 1.12);
    EXPECT_DOUBLE_EQ(cancel->targetRotation(), 90.0);
    QTest::mousePress(cancel, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(cancel->targetScale(), 0.94);
    QTest::mouseRelease(cancel, Qt::LeftButton);
    // The stop button was never entered, so it keeps rotation 0.
    EXPECT_DOUBLE_EQ(f.view.stopButton()->targetRotation(), 0.0);

    f.process();
    // Processing clears the hover, and a later enter is ignored, leaving scale at 1.0.
    EXPECT_FALSE(cancel->isHovering());
    QCoreApplication::sendEvent(cancel, &enter);
    EXPECT_FALSE(cancel->isHovering());
    EXPECT_DOUBLE_EQ(cancel->targetScale(), 1.0);
}

TEST(UnifiedRecordingIndicatorView, TheBubbleStaysOpenWhenThePointerComesBackInTime)
{
    Fixture f;
    f.record();
    constexpr int delayMs = UnifiedRecordingIndicatorView::bubbleCloseDelayMs;
    ASSERT_TRUE(f.openBubble());
    // Back just before the delay ends: still open once the delay has passed.
    f.state.setHovering(false);
    // Leaving starts the close delay; coming back 1 ms before its end means the full delay that
    // follows closes nothing.
    f.scheduler.advance(delayMs - 1);
    f.state.setHovering(true);
    f.scheduler.advance(delayMs);
    EXPECT_TRUE(f.view.showBubble());

    // Away for the whole delay: closed at its end.
    f.state.setHovering(false);
    f.scheduler.advance(delayMs - 1);
    EXPECT_TRUE(f.view.showBubble());
    // Away for delayMs - 1 the bubble is still open; the final millisecond closes it.
    f.scheduler.advance(1);
    EXPECT_FALSE(f.view.showBubble());

    // Hidden with the bubble open: closed at once, and the monitor stops when not recording.
    ASSERT_TRUE(f.openBubble());
    // Neither recording nor processing, with the monitor started by hand, so hide() must stop it.
    f.state.update(false, false, Mode::local);
    f.monitor.startMonitoring();
    f.view.hide();
    EXPECT_FALSE(f.view.showBubble());
    EXPECT_FALSE(f.view.isHoveringPill());
    EXPECT_FALSE(f.monitor.isMonitoring());
}

TEST(UnifiedRecordingIndicatorView, TheLevelMonitorRunsWhileRecording)
{
    Fixture f;
    EXPECT_FALSE(f.monitor.isMonitoring());
    f.record();
    EXPECT_TRUE(f.monitor.isMonitoring());
    f.record();
    // A second identical update starts nothing: the count stays at 1.
    EXPECT_EQ(f.monitor.starts, 1);
    f.process();
    EXPECT_FALSE(f.monitor.isMonitoring());

    // Shown while already recording: started then.
    UnifiedRecordingIndicatorState state;
    state.update(true, false, Mode::local);
    ManualRecordingLevelSource monitor;
    NotificationCenter notifications;
    // Only the scheduler is shared with the fixture; this view is not shown yet.
    UnifiedRecordingIndicatorView view(state, monitor, notifications, f.scheduler);
    EXPECT_FALSE(monitor.isMonitoring());
    view.show();
    EXPECT_TRUE(monitor.isMonitoring());
}

// A notice is drawn whole inside its pill, which grows for as many lines as it needs and stays
// inside the window.
TEST(UnifiedRecordingIndicatorView, ANoticeFitsItsPillWhateverItsLength)
{
    for (const QString& notice : {QStringLiteral("No speech recognised"), QStringLiteral("Text is on the clipboard: paste it with Ctrl+V"),
                                  QStringLiteral("Not pasted: it looked like a recognition loop. It's in History."),
                                  ClipboardService::copiedOverDictationMessage}) {
        SCOPED_TRACE(notice.toStdString());
        // A fresh fixture per notice, so no pill height carries over.
        Fixture f;
        f.state.setNotice(notice);
        const QRectF pill = f.view.currentPillRect();
        // The pill must stay inside the 200 by 116 window.
        EXPECT_TRUE(QRectF(0, 0, 200, 116).contains(pill));
        // The notice is measured in the label font, centred and wrapped in the pill less 14 on
        // each side.
        const QRectF text = QFontMetricsF(f.view.labelFont())
                                .boundingRect(pill.adjusted(14, 0, -14, 0), Qt::AlignCenter | Qt::TextWordWrap, notice);
        EXPECT_TRUE(pill.contains(text)) << text.height() << " in " << pill.height();
        // The pill grows upward: its bottom stays at 104 whatever its height.
        EXPECT_DOUBLE_EQ(pill.bottom(), 104);
    }
}

TEST(UnifiedRecordingIndicatorView, ScreenshotsOfRecordingAndTranscribing)
{
    Fixture f;
    f.record();
    f.monitor.setLevel(0.6F);
    ASSERT_TRUE(f.openBubble());
    // 400 ms lets the opening animation finish before the grab.
    testsupport::advanceAnimations(400); // the opening animation
    const QImage recording = f.view.grab().toImage();
    // The grab is in device pixels, so the expected size is scaled by the ratio.
    EXPECT_EQ(recording.size(), QSize(200, 116) * recording.devicePixelRatio());
    EXPECT_TRUE(recording.save(artefactPath(QStringLiteral("recording-indicator-recording.png"))));

    f.process();
    f.state.setHovering(false);
    // Leaving hover and advancing the full delay closes the bubble before the picture.
    f.scheduler.advance(UnifiedRecordingIndicatorView::bubbleCloseDelayMs);
    ASSERT_FALSE(f.view.showBubble());
    testsupport::advanceAnimations(300); // the closing animation
    const QImage transcribing = f.view.grab().toImage();
    EXPECT_TRUE(transcribing.save(artefactPath(QStringLiteral("recording-indicator-transcribing.png"))));
    // The pill is drawn opaque; the corners stay transparent.
    EXPECT_EQ(qAlpha(transcribing.pixel(1, 1)), 0);
    // (100, 88) lies inside the pill.
    EXPECT_EQ(qAlpha(transcribing.pixel(100, 88)), 255);
}

TEST(ClipboardAccessibilityAlert, ShowsTheDeliveryMessageWithoutBlocking)
{
    testsupport::TempFolder folder;
    // Defaults live in a temporary folder, so nothing is kept from one run to the next.
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.ini")));
    SettingsManager settings(defaults);
    InMemoryPasteboard pasteboard;
    RecordingKeystrokeSender keystrokes;
    // The alert's informative text is expected to include this reason.
    keystrokes.reason = QStringLiteral("Pasting at the cursor needs an X11 session.");
    FixedFrontmostApplication frontmost;
    // Resets the state ClipboardService shares, so earlier tests cannot change this one.
    ClipboardService::resetSharedState();
    ClipboardService service(settings, defaults, pasteboard, keystrokes, frontmost);
    // A QPointer turns null when its box is deleted, so the box can be checked after the alert's
    // scope ends.
    QPointer<QMessageBox> box;
    {
        ClipboardAccessibilityAlert alert(service);
        // pasteAtCursor returns its error before the alert is seen; the alert is then awaited,
        // which is what not blocking means here.
        EXPECT_EQ(service.pasteAtCursor(), ClipboardError::accessibilityPermissionDenied);
        ASSERT_TRUE(waitUntil([&] { return alert.openAlert() && alert.openAlert()->isVisible(); }));
        EXPECT_EQ(alert.openAlert()->text(), QStringLiteral("Accessibility Access Required"));
        EXPECT_TRUE(alert.openAlert()->informativeText().contains(keystrokes.reason));
        box = alert.openAlert();
    }
    // Still open when the program ends: it goes with the alert's owner, and leaves nothing behind.
    EXPECT_TRUE(box.isNull());
}
