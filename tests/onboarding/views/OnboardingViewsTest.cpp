/*
 * Drives the onboarding screens through the flows a user sees and saves PNG renders of their
 * states in light and dark. WelcomeViewTest builds a WelcomeView over the view model from the
 * WelcomeStack fixture. Tests script that fixture's input list, manual scheduler and model server,
 * and find the view's children by object name. Other tests check how strongly permission badges
 * contrast with their card, the loading view's tutorial timing and stored tick, and which action
 * each button of the accessibility helper sheet runs. Most captures go through renderBoth, which
 * first ends a welcome view's entrance.
 */
#include "ScreenRender.h"
#include "WelcomeStack.h"

#include "onboarding/views/AccessibilityHelperView.h"
#include "onboarding/views/EnhancedPermissionRow.h"
#include "onboarding/views/InstructionStep.h"
#include "onboarding/views/LoadingView.h"
#include "onboarding/views/StatusBadge.h"
#include "onboarding/views/TranscriptionModelCard.h"
#include "onboarding/views/WelcomePrimaryButton.h"
#include "onboarding/views/WelcomeView.h"
#include "onboarding/TutorialKeyCaps.h"
#include "platform/ManualScheduler.h"
#include "ui/kit/KitAppearance.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QTest>

using namespace onboardingtest;

namespace {

// Gives the file-name suffix; every value other than dark reads as "light".
const char* appearanceName(Appearance appearance)
{
    return appearance == Appearance::dark ? "dark" : "light";
}

void renderBoth(QWidget& widget, const QString& name)
{
    // A welcome view's entrance is finished before capture so the PNG shows the settled layout.
    // Any other widget is captured as it is.
    if (auto* welcome = qobject_cast<WelcomeView*>(&widget))
        welcome->finishEntrance();
    // Light comes first, then dark, so the widget is left in dark. Later assertions in the same
    // test run against the dark appearance.
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        KitAppearance::apply(&widget, appearance);
        // Lets the appearance change lay out and repaint before the grab.
        testsupport::processEvents();
        // For example, "welcome-ready" produces welcome-ready-light.png and
        // welcome-ready-dark.png. A failed save fails the test but the loop still renders the
        // other appearance.
        EXPECT_TRUE(screenrender::savePng(&widget, QStringLiteral("%1-%2.png").arg(name, QLatin1String(appearanceName(appearance)))));
    }
}

// WelcomeStack is a base class, so it is built before the view member. That order is what lets the
// initialiser dereference viewModel.
class WelcomeViewTest : public ::testing::Test, public WelcomeStack {
protected:
    WelcomeViewTest()
        : view(*viewModel)
    {
        // Counts completed signals so the flow test can check that completion happens exactly
        // once.
        QObject::connect(&view, &WelcomeView::completed, [this] { ++viewCompletions; });
        // A fixed size keeps renders and the clipped-text check comparable from run to run.
        view.resize(1020, 640);
    }

    // Returns nullptr when no child has that name, which is why the first use is guarded by
    // ASSERT_NE.
    WelcomePrimaryButton* primary() { return view.findChild<WelcomePrimaryButton*>(QStringLiteral("welcomeView.primaryButton")); }
    template<typename T>
    T* child(const char* name) { return view.findChild<T*>(QString::fromLatin1(name)); }

    WelcomeView view;
    int viewCompletions = 0;
};

TEST_F(WelcomeViewTest, TheScreenShowsEachStepAndItsButtonPerformsIt)
{
    // An empty input list is what makes the microphone step below report that no device was found.
    inputs.setInputNames({});
    serveTinyModel();
    view.show();
    renderBoth(view, QStringLiteral("welcome-first-start"));
    ASSERT_NE(primary(), nullptr);
    EXPECT_EQ(primary()->text(), QStringLiteral("Grant Microphone Access"));
    EXPECT_EQ(child<TranscriptionModelCard>("welcomeView.modelCard")->statusLine(), QStringLiteral("Preparing download..."));
    // The links under the button appear and go without moving anything above them.
    const auto primaryTop = [this] { return primary()->mapTo(&view, QPoint(0, 0)).y(); };
    // The button's top is taken before any step so later checks can show that the skip links
    // appearing and going leave it in place.
    const int firstTop = primaryTop();

    // After 500 ms of scheduler time the download is under way: the primary button names it and is
    // disabled until it ends.
    scheduler.advance(500);
    EXPECT_EQ(primary()->text(), QStringLiteral("Downloading Transcription Model..."));
    EXPECT_FALSE(primary()->isEnabled());
    renderBoth(view, QStringLiteral("welcome-downloading"));
    // Asserted so that nothing below runs against a download that never finished.
    ASSERT_TRUE(waitForDownloadEnd());
    EXPECT_EQ(child<TranscriptionModelCard>("welcomeView.modelCard")->statusLine(), QStringLiteral("Ready for Whisper AI transcription"));

    // No microphone: told so on the row, and the way on is offered.
    QTest::mouseClick(primary(), Qt::LeftButton);
    // With no inputs, the click on the primary button ends with the row marked denied instead of
    // asking for access.
    auto* microphone = child<EnhancedPermissionRow>("welcomeView.microphoneRow");
    EXPECT_EQ(microphone->status(), PermissionStatus::denied);
    EXPECT_TRUE(microphone->description().startsWith(QLatin1String("No microphone found")));
    auto* skipMicrophone = child<QPushButton>("welcomeView.skipMicrophone");
    ASSERT_TRUE(skipMicrophone->isVisibleTo(&view));
    testsupport::processEvents();
    // Compared after processing events, so a layout pass caused by the link showing would already
    // have moved the button.
    EXPECT_EQ(primaryTop(), firstTop);
    renderBoth(view, QStringLiteral("welcome-no-microphone"));
    QTest::mouseClick(skipMicrophone, Qt::LeftButton);
    // Skipping hides its own link and moves the flow on to the accessibility step.
    EXPECT_FALSE(skipMicrophone->isVisibleTo(&view));

    auto* skipAccessibility = child<QPushButton>("welcomeView.skipAccessibility");
    EXPECT_TRUE(skipAccessibility->isVisibleTo(&view));
    // It names the settings page where auto-paste is turned on later, as the settings call it.
    EXPECT_EQ(skipAccessibility->toolTip(), QStringLiteral("You can turn on auto-paste later in Settings > Privacy & Storage"));
    testsupport::processEvents();
    EXPECT_EQ(primaryTop(), firstTop);
    EXPECT_EQ(primary()->text(), QStringLiteral("Grant Accessibility Access"));
    QTest::mouseClick(skipAccessibility, Qt::LeftButton);
    // With both permissions passed by, the last step is "Get Started".
    EXPECT_EQ(primary()->text(), QStringLiteral("Get Started"));
    renderBoth(view, QStringLiteral("welcome-ready"));
    // Two clicks and 2000 ms later the completion count is still 1, so a repeated click does not
    // complete the view twice.
    QTest::mouseClick(primary(), Qt::LeftButton);
    QTest::mouseClick(primary(), Qt::LeftButton);
    scheduler.advance(2000);
    EXPECT_EQ(viewCompletions, 1);
    // The clipped texts are printed on failure so the message shows which ones are cut off.
    EXPECT_TRUE(screenrender::clippedTexts(&view).isEmpty()) << screenrender::clippedTexts(&view).join(QLatin1Char('\n')).toStdString();
}

TEST_F(WelcomeViewTest, AFailedDownloadOffersTheRetryOnTheCard)
{
    // Two 404 answers are queued before a 200. The view's own download ends failed, and the retry
    // clicked below reaches completion.
    server.serve(nemoPath(), {{404, "gone"}, {404, "gone"}, {200, tinyNemo()}});
    view.show();
    scheduler.advance(500);
    ASSERT_TRUE(waitForDownloadEnd());
    auto* card = child<TranscriptionModelCard>("welcomeView.modelCard");
    EXPECT_EQ(card->statusLine(), QStringLiteral("Download failed, retry required"));
    ASSERT_TRUE(card->retryButton()->isVisibleTo(&view));
    renderBoth(view, QStringLiteral("welcome-download-failed"));
    QTest::mouseClick(card->retryButton(), Qt::LeftButton);
    // The status reads downloading right after the click, so the retry starts at once and not on a
    // later tick.
    EXPECT_EQ(viewModel->modelDownloadStatus(), ModelDownloadStatus::downloading);
    ASSERT_TRUE(waitForDownloadEnd());
    EXPECT_EQ(viewModel->modelDownloadStatus(), ModelDownloadStatus::completed);
}

// A decided permission's symbol stands out at 3:1 from the card tinted in its own colour, as
// drawn in both appearances.
TEST(EnhancedPermissionRowTest, StatusSymbolsReadOnTheirTintedCard)
{
    // Each of the three decided statuses is drawn in both appearances, each time in a fresh
    // window.
    for (const PermissionStatus status : {PermissionStatus::granted, PermissionStatus::denied, PermissionStatus::requiresManualSetup}) {
        for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
            QWidget window;
            // Auto-fill puts the appearance's background into the grab behind the row.
            window.setAutoFillBackground(true);
            KitAppearance::apply(&window, appearance);
            auto* row = new EnhancedPermissionRow(QStringLiteral("mic.fill"), QStringLiteral("Microphone"),
                                                  QStringLiteral("Required for recording audio"), status, &window);
            row->resize(560, 96);
            window.resize(560, 96);
            window.show();
            QApplication::processEvents();
            const QWidget* badge = row->badge();
            // Grabs only the badge's rectangle, mapped into window coordinates, from the whole
            // window so the painted card is included.
            const QImage picture = window.grab(QRect(badge->mapTo(&window, QPoint()), badge->size())).toImage();
            // Pixel (1,1), just inside the badge's corner, is taken as the tinted card colour that
            // every other pixel is compared with.
            const QColor card = picture.pixelColor(1, 1);
            // 1 is the lowest contrast ratio, that of a colour with itself, so any symbol pixel
            // can only raise it.
            qreal strongest = 1;
            for (int y = 0; y < picture.height(); ++y) {
                for (int x = 0; x < picture.width(); ++x)
                    strongest = std::max(strongest, screenrender::contrast(picture.pixelColor(x, y), card));
            }
            EXPECT_GE(strongest, 3.0) << int(status) << (appearance == Appearance::dark ? " dark" : " light");
        }
    }
}

TEST(LoadingViewTest, ContinueStoresTheTickOnlyWhenGivenAndTheCapsFollowTheShortcut)
{
    testsupport::TempFolder folder;
    // One defaults file serves both passes and the final view. The tick stored in the second pass
    // is what the "seen" view reads.
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.ini")));
    for (const bool tick : {false, true}) {
        SCOPED_TRACE(tick);
        int completions = 0;
        // A fresh scheduler per pass, so each view's delays count from zero.
        ManualScheduler scheduler;
        // Key code 40 with the shift and command modifiers is expected to show as the caps Ctrl,
        // Shift, K, in that order.
        LoadingView view(defaults, scheduler,
                         TutorialKeyCaps::caps(GlobalShortcut{40, GlobalShortcut::shiftModifier | GlobalShortcut::commandModifier}), true,
                         [&] { ++completions; });
        view.resize(1020, 640);
        view.show();
        const QStringList caps = [&] {
            QStringList names;
            // findChildren searches recursively, so every widget under the caps container
            // contributes its accessible name.
            for (QWidget* cap : view.findChild<QWidget*>(QStringLiteral("loadingView.keyCaps"))->findChildren<QWidget*>())
                names.append(cap->accessibleName());
            return names;
        }();
        EXPECT_EQ(caps, (QStringList{QStringLiteral("Ctrl"), QStringLiteral("Shift"), QStringLiteral("K")}));
        // The tutorial follows the logo after its delay.
        scheduler.advance(LoadingView::tutorialDelayMs - 1);
        EXPECT_FALSE(view.isTutorialShown());
        scheduler.advance(1);
        ASSERT_TRUE(view.isTutorialShown());
        // The tutorial is rendered on the first pass only.
        if (!tick) {
            view.showTutorialNow();
            renderBoth(view, QStringLiteral("start-tutorial"));
        }
        view.dontShowAgainBox()->setChecked(tick);
        QTest::mouseClick(view.continueButton(), Qt::LeftButton);
        EXPECT_EQ(completions, 1);
        // The stored flag follows the box: false after the first pass, true after the second.
        EXPECT_EQ(defaults.boolValue(QStringLiteral("hasSeenOnboardingTutorial")), tick);
    }
    // Seen once: the logo alone, with no tutorial to come.
    ManualScheduler scheduler;
    // The second pass has stored true by now. The view gets no caps, no tutorial flag and an empty
    // completion callback.
    LoadingView seen(defaults, scheduler, {}, false, {});
    seen.show();
    // With the tutorial already seen, showing the view schedules nothing at all.
    EXPECT_EQ(scheduler.pendingCount(), 0u);
    scheduler.advance(LoadingView::buttonDelayMs);
    EXPECT_FALSE(seen.isTutorialShown());
}

TEST(AccessibilityHelperViewTest, EachButtonRunsOnlyItsOwnActionAndTheStepsDescribeThisDesktop)
{
    int opened = 0;
    int dismissed = 0;
    // The first callback is the open-settings action, the second the dismissal. The counters show
    // which one each button runs.
    AccessibilityHelperView sheet([&] { ++opened; }, [&] { ++dismissed; });
    sheet.show();
    QTest::mouseClick(sheet.skipButton(), Qt::LeftButton);
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(opened, 0);
    QTest::mouseClick(sheet.openSettingsButton(), Qt::LeftButton);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(dismissed, 1);

    // Children come back in creation order, so the numbers must run 1 to 4 in the order the steps
    // were added.
    const QList<InstructionStep*> steps = sheet.findChildren<InstructionStep*>();
    ASSERT_EQ(steps.size(), 4);
    for (int i = 0; i < steps.size(); ++i)
        EXPECT_EQ(steps[i]->number(), i + 1);
    // The static step texts are checked for this desktop's terms, and for the absence of the
    // settings-page name used in the welcome tooltip.
    const QString all = AccessibilityHelperView::steps().join(QLatin1Char(' '));
    EXPECT_TRUE(all.contains(QLatin1String("accessibility bus")));
    EXPECT_TRUE(all.contains(QLatin1String("X11")));
    EXPECT_FALSE(all.contains(QLatin1String("Privacy")));
    // The sheet draws itself dark in every appearance: its texts are near-white.
    EXPECT_TRUE(screenrender::savePng(&sheet, QStringLiteral("accessibility-helper.png")));
}

} // namespace
