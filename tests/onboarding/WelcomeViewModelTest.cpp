/*
 * Drives the welcome view-model through first-run scenarios on the WelcomeStack services. These
 * are a full pass from download through both permissions to one completion, a machine without an
 * input device, and a failed download retried over an incomplete folder. They also cover progress
 * notifications filtered by model and value type and then clamped, and the automatic-updates
 * switch. Timed steps move with the manual scheduler, while the download itself runs against the
 * local server and is awaited by polling.
 */
#include "WelcomeStack.h"

#include "onboarding/DefaultModelCheck.h"
#include "platform/UuidText.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>

#include <limits>

using namespace onboardingtest;

namespace {

class WelcomeViewModelTest : public ::testing::Test, public WelcomeStack {
protected:
    // The model's id as upper-case UUID text; only progress carrying exactly this text is read.
    QString modelId() const { return UuidText::upper(model.id); }
    void postProgress(const QVariant& id, const QVariant& progress)
    {
        // Posts a progress notification whose id and progress fields take any variant type, so the
        // cases below can test wrong types.
        fixture.env.notifications.post(QStringLiteral("modelDownloadProgress"), {},
                                       {{QStringLiteral("modelId"), id}, {QStringLiteral("progress"), progress}});
    }
};

TEST_F(WelcomeViewModelTest, AFirstRunWalksFromTheDownloadThroughBothPermissionsToOneCompletion)
{
    serveTinyModel();
    WelcomeViewModel& vm = *viewModel;
    vm.appeared();
    EXPECT_EQ(vm.modelDownloadStatus(), ModelDownloadStatus::pending);
    EXPECT_EQ(vm.primaryButtonTitle(), QStringLiteral("Grant Microphone Access"));

    // Half a second after the screen appears the download starts and holds the button.
    scheduler.advance(500);
    EXPECT_EQ(vm.modelDownloadStatus(), ModelDownloadStatus::downloading);
    EXPECT_EQ(vm.primaryButtonTitle(), QStringLiteral("Downloading Transcription Model..."));
    EXPECT_FALSE(vm.isPrimaryButtonEnabled());
    EXPECT_EQ(vm.downloadPercentText(), QStringLiteral("Downloading: 0%"));

    ASSERT_TRUE(waitForDownloadEnd());
    // An assertion, since every later step needs the model in place.
    ASSERT_EQ(vm.modelDownloadStatus(), ModelDownloadStatus::completed);
    EXPECT_EQ(vm.modelStatusLine(), QStringLiteral("Ready for Whisper AI transcription"));
    EXPECT_TRUE(DefaultModelCheck::holdsModelFiles(fixture.installedModelFolder()));
    // Exactly one request reached the server, for the model's checkpoint path.
    EXPECT_EQ(server.requestedPaths(), QStringList{nemoPath()});
    // The model is selected asynchronously after the download, so the test polls for it.
    ASSERT_TRUE(testsupport::waitUntil([&] { return manager->selectedModel().has_value(); }));
    EXPECT_EQ(manager->selectedModel()->id, UnifiedModelRegistry::models().first().id);

    // Step 1: the microphone (an input device exists).
    EXPECT_EQ(vm.primaryButtonTitle(), QStringLiteral("Grant Microphone Access"));
    EXPECT_EQ(vm.primaryButtonSymbol(), QStringLiteral("1.circle.fill"));
    EXPECT_FALSE(vm.isSkipAccessibilityOffered());
    // The fixture lists an input device, so the microphone is granted at once without an alert.
    vm.handlePrimaryAction();
    EXPECT_EQ(vm.microphoneStatus(), PermissionStatus::granted);

    // Step 2: accessibility, refused: the request waits a second, then the alert.
    EXPECT_EQ(vm.primaryButtonTitle(), QStringLiteral("Grant Accessibility Access"));
    EXPECT_EQ(vm.primaryButtonSymbol(), QStringLiteral("2.circle.fill"));
    EXPECT_TRUE(vm.isSkipAccessibilityOffered());
    vm.handlePrimaryAction();
    EXPECT_EQ(vm.buttonState(), WelcomeButtonState::requesting);
    EXPECT_EQ(vm.primaryButtonTitle(), QStringLiteral("Processing..."));
    EXPECT_FALSE(vm.isPrimaryButtonEnabled());
    EXPECT_FALSE(vm.isSkipAccessibilityOffered());
    // The request waits one second, finds accessibility untrusted and shows the alert, which
    // DeclineAlerts refuses.
    scheduler.advance(1000);
    EXPECT_EQ(vm.accessibilityStatus(), PermissionStatus::requiresManualSetup);
    EXPECT_EQ(alerts.shown, QStringList{QStringLiteral("Accessibility Access Required")});
    EXPECT_EQ(vm.buttonState(), WelcomeButtonState::ready);

    // Granted in the desktop's settings: coming back completes the screen a second later.
    accessibility.trusted = true;
    // Rereads both permissions, as when the user comes back from the settings.
    vm.refreshPermissions();
    EXPECT_EQ(vm.accessibilityStatus(), PermissionStatus::granted);
    EXPECT_EQ(vm.buttonState(), WelcomeButtonState::complete);
    EXPECT_EQ(vm.primaryButtonTitle(), QStringLiteral("Get Started"));
    // 999 ms is one short of the one-second pause, so no completion has been requested yet.
    scheduler.advance(999);
    EXPECT_EQ(completions, 0);
    // A press during the pause, further activations and the timer: one completion in all.
    vm.handlePrimaryAction();
    vm.refreshPermissions();
    scheduler.advance(5000);
    vm.handlePrimaryAction();
    // The press during the pause, a refresh and 5000 ms more still yield a single completion
    // request.
    EXPECT_EQ(completions, 1);
}

TEST_F(WelcomeViewModelTest, WithoutAnInputDeviceTheUserIsToldAndMayFinish)
{
    fixture.installTinyModel();
    // An empty device list makes the microphone request end denied, with an alert.
    inputs.setInputNames({});
    accessibility.trusted = true;
    WelcomeViewModel& vm = *viewModel;
    vm.appeared();
    // The model check after 500 ms finds the installed copy, so no download starts.
    scheduler.advance(500);
    ASSERT_EQ(vm.modelDownloadStatus(), ModelDownloadStatus::completed);
    // The model found installed does not complete the screen by itself.
    EXPECT_EQ(vm.buttonState(), WelcomeButtonState::ready);

    vm.handlePrimaryAction();
    EXPECT_EQ(vm.microphoneStatus(), PermissionStatus::denied);
    EXPECT_EQ(alerts.shown, QStringList{QStringLiteral("Microphone Access Required")});
    EXPECT_TRUE(vm.microphoneDescription().startsWith(QLatin1String("No microphone found")));
    EXPECT_EQ(vm.primaryButtonTitle(), QStringLiteral("Grant Microphone Access"));
    ASSERT_TRUE(vm.isSkipMicrophoneOffered());

    // Skipping the microphone removes the offer and moves on to the accessibility step.
    vm.skipMicrophone();
    EXPECT_FALSE(vm.isSkipMicrophoneOffered());
    // Accessibility is trusted already: the next press finds it and the screen completes.
    vm.handlePrimaryAction();
    EXPECT_EQ(vm.accessibilityStatus(), PermissionStatus::granted);
    scheduler.advance(1000);
    EXPECT_EQ(completions, 1);
    // Nothing was downloaded, since the model was already installed.
    EXPECT_TRUE(server.requestedPaths().isEmpty());
}

TEST_F(WelcomeViewModelTest, AFailedDownloadIsRetriedFromNothingAndAnIncompleteFolderIsReplaced)
{
    QDir().mkpath(fixture.installedModelFolder()); // a folder without the model's files
    // Responses are served in order; the test expects the first attempt to end failed and the
    // retry to get the file.
    server.serve(nemoPath(), {{404, "gone"}, {404, "gone"}, {200, tinyNemo()}});
    inputs.setInputNames({QStringLiteral("Mic")});
    accessibility.trusted = true;
    WelcomeViewModel& vm = *viewModel;
    // Both permissions are settled before the download starts, so only the download stands between
    // the screen and completion.
    vm.refreshPermissions();
    vm.appeared();
    scheduler.advance(500);
    ASSERT_TRUE(waitForDownloadEnd());
    ASSERT_EQ(vm.modelDownloadStatus(), ModelDownloadStatus::failed);
    EXPECT_EQ(vm.modelStatusLine(), QStringLiteral("Download failed, retry required"));
    EXPECT_EQ(vm.primaryButtonTitle(), QStringLiteral("Retry Download"));
    EXPECT_EQ(vm.primaryButtonSymbol(), QStringLiteral("arrow.clockwise"));
    EXPECT_EQ(completions, 0);

    // While the download has failed, the primary action retries it from zero progress.
    vm.handlePrimaryAction();
    EXPECT_EQ(vm.modelDownloadStatus(), ModelDownloadStatus::downloading);
    EXPECT_EQ(vm.downloadProgress(), 0.0);
    ASSERT_TRUE(waitForDownloadEnd());
    ASSERT_EQ(vm.modelDownloadStatus(), ModelDownloadStatus::completed);
    EXPECT_TRUE(DefaultModelCheck::holdsModelFiles(fixture.installedModelFolder()));
    // Both permissions were settled: the end of the download completes the screen.
    scheduler.advance(1000);
    EXPECT_EQ(completions, 1);
}

TEST_F(WelcomeViewModelTest, ProgressIsReadOnceFromTheDefaultModelsNotificationsAndHeldToTheBar)
{
    server.serve(nemoPath(), {{404, "gone"}});
    WelcomeViewModel& vm = *viewModel;
    // Two failed downloads and a third start: the observers are still one set.
    for (int attempt = 0; attempt < 2; ++attempt) {
        vm.startModelDownload();
        ASSERT_TRUE(waitForDownloadEnd());
        ASSERT_EQ(vm.modelDownloadStatus(), ModelDownloadStatus::failed);
    }
    // The third start is checked while it is still downloading, so the notifications below reach
    // an active view-model.
    server.serve(nemoPath(), {});
    vm.startModelDownload();
    ASSERT_EQ(vm.modelDownloadStatus(), ModelDownloadStatus::downloading);
    QSignalSpy changes(&vm, &WelcomeViewModel::changed);

    // Infinities and NaN are doubles, so they count as read and show how the value is clamped.
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        QVariant id;
        QVariant progress;
        double expected;
        QString text;
    } cases[] = {
        {"a fraction", modelId(), 0.429, 0.429, QStringLiteral("Downloading: 42%")},
        {"another model", QStringLiteral("00000000-0000-0000-0000-0000000000AA"), 0.9, 0.429, QStringLiteral("Downloading: 42%")},
        {"a progress that is not a number type", modelId(), QStringLiteral("0.9"), 0.429, QStringLiteral("Downloading: 42%")},
        {"an id that is not text", QVariant(20), 0.9, 0.429, QStringLiteral("Downloading: 42%")},
        {"not a number", modelId(), std::numeric_limits<double>::quiet_NaN(), 0.0, QStringLiteral("Downloading: 0%")},
        {"infinite", modelId(), inf, 1.0, QStringLiteral("Downloading: 100%")},
        {"negative infinity", modelId(), -inf, 0.0, QStringLiteral("Downloading: 0%")},
        {"above one", modelId(), 3.5, 1.0, QStringLiteral("Downloading: 100%")},
        {"below zero", modelId(), -0.2, 0.0, QStringLiteral("Downloading: 0%")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        changes.clear();
        postProgress(c.id, c.progress);
        EXPECT_EQ(vm.downloadProgress(), c.expected);
        EXPECT_EQ(vm.downloadPercentText(), c.text);
        // A change is expected only for a string id equal to modelId() with a double progress; NaN
        // passes this test and resets the bar to 0.
        const bool read = c.id.typeId() == QMetaType::QString && c.id.toString() == modelId() && c.progress.typeId() == QMetaType::Double;
        EXPECT_EQ(changes.size(), read ? 1 : 0);
    }

    // A completion for another model is ignored; the view-model's end stops every observer.
    fixture.env.notifications.post(QStringLiteral("modelDownloadCompleted"), QStringLiteral("00000000-0000-0000-0000-0000000000AA"));
    EXPECT_EQ(vm.modelDownloadStatus(), ModelDownloadStatus::downloading);
    // The downloader is shut down and the view-model destroyed. The notifications posted
    // afterwards check that no observer still reaches the destroyed view-model.
    downloader->shutDown();
    viewModel.reset();
    postProgress(modelId(), 0.5);
    fixture.env.notifications.post(QStringLiteral("modelDownloadCompleted"), modelId());
}

TEST_F(WelcomeViewModelTest, TheUpdatesSwitchWritesThroughAfterItsFirstReading)
{
    automaticUpdates = false;
    WelcomeViewModel& vm = *viewModel;
    // Before appeared the view-model reports updates as on without reading the setting; appeared
    // reads the stored false.
    EXPECT_TRUE(vm.autoUpdatesEnabled());
    vm.appeared();
    EXPECT_FALSE(vm.autoUpdatesEnabled());
    EXPECT_EQ(vm.updatesDescription(), QStringLiteral("You'll need to check for updates manually"));
    // Each set writes through to the setting.
    vm.setAutoUpdatesEnabled(true);
    EXPECT_TRUE(automaticUpdates);
    EXPECT_EQ(vm.updatesDescription(), QStringLiteral("Quillvoice will stay up to date automatically"));
    vm.setAutoUpdatesEnabled(true);
    // Two writes: setting the same value again is not skipped.
    EXPECT_EQ(updateWrites, 2);
}

} // namespace
