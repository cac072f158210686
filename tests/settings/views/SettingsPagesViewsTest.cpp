// The Updates page against an update feed served from 127.0.0.1, and the Privacy and storage page
// over a temporary home with real folders, database and autostart folder; both rendered in the
// light and the dark appearance.
#include "ManualOneShotTimer.h"
#include "ModelFileServer.h"
#include "ScreenRender.h"
#include "SettingsPagesFixture.h"

#include "appcore/RecordingRetention.h"
#include "appcore/SoftwareUpdater.h"
#include "appcore/UpdateManager.h"
#include "platform/NetworkAccess.h"
#include "names/UserDefaultsKeys.h"
#include "settings/pages/UpdatesViewModel.h"
#include "settings/views/PermissionStatusCard.h"
#include "settings/views/PrivacyStorageSettingsView.h"
#include "settings/views/SettingsToggle.h"
#include "settings/views/UpdatesSettingsView.h"
#include "storage/KeychainManager.h"
#include "ui/kit/AccentSwitchToggleStyle.h"
#include "ui/kit/KitAppearance.h"
#include "ui/kit/StyledButton.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using settingstest::SettingsPagesFixture;
using testsupport::waitUntil;

namespace {

// Finds a child by object name and records a non-fatal failure when it is absent. It still returns
// null, so callers test the pointer, as labelText and shown do.
template <typename T>
T* child(QWidget* root, const char* name)
{
    T* found = root->findChild<T*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

QString labelText(QWidget* root, const char* name)
{
    QLabel* label = child<QLabel>(root, name);
    return label ? label->text() : QString();
}

// isVisibleTo(root) asks whether the widget would show if root did, so it answers correctly even
// before the window is shown.
bool shown(QWidget* root, const char* name)
{
    QWidget* widget = child<QWidget>(root, name);
    return widget && widget->isVisibleTo(root);
}

// Renders the page in both appearances and checks what a person would: every text fits, every
// control is named and reachable by Tab.
void renderAndInspect(QWidget& page, const QString& name)
{
    // Makes the widget fill its background from its palette, so the saved images are opaque in
    // both appearances.
    page.setAutoFillBackground(true);
    // Switches just flipped finish their knob's movement first.
    testsupport::advanceAnimations(AccentSwitchToggleStyle::springMs);
    const auto switches = page.findChildren<AccentSwitchToggleStyle*>();
    EXPECT_TRUE(std::all_of(switches.begin(), switches.end(),
                            [](AccentSwitchToggleStyle* toggle) { return qFuzzyCompare(toggle->knobOffset(), toggle->isChecked() ? 8.0 : -8.0); }));
    // Light and then dark; each is saved as "<name>-light.png" or "<name>-dark.png". Light is
    // applied again at the end, so later checks and renders start from the light appearance.
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        KitAppearance::apply(&page, appearance);
        testsupport::processEvents();
        const QString suffix = appearance == Appearance::dark ? QStringLiteral("dark") : QStringLiteral("light");
        EXPECT_TRUE(screenrender::savePng(&page, QStringLiteral("%1-%2.png").arg(name, suffix)));
        EXPECT_EQ(screenrender::listed(screenrender::clippedTexts(&page)), "") << name.toStdString();
        EXPECT_EQ(screenrender::listed(screenrender::unnamedControls(&page)), "") << name.toStdString();
    }
    KitAppearance::apply(&page, Appearance::light);
}

// Every %1 is replaced by the same version, so the title, link and version element always agree.
QByteArray releaseFeed(const QString& version)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                          "<rss version=\"2.0\" xmlns:qv=\"http://example.invalid/xml-namespaces/updates\"><channel><title>Quillvoice</title>"
                          "<item><title>Quillvoice %1</title><link>https://quillvoice.app/releases/%1</link>"
                          "<qv:version>%1</qv:version></item></channel></rss>")
        .arg(version)
        .toUtf8();
}

// The application's update manager over a feed on 127.0.0.1; the running version is 1.0.
struct UpdatesFixture {
    explicit UpdatesFixture(QList<ModelFileServer::Response> feed, bool demoMode = false)
    {
        // The feed responses are handed out to successive requests in list order: the second
        // test's second check receives the second response.
        server.serve(QStringLiteral("/updates/appcast.xml"), std::move(feed));
        SoftwareUpdater::Configuration configuration;
        configuration.feedUrl = server.url(QStringLiteral("/updates/appcast.xml"));
        configuration.currentVersion = QStringLiteral("1.0");
        // The updater is given the manual clock and a manual one-shot timer, so dates only move
        // when the test advances the clock.
        auto updater = std::make_unique<SoftwareUpdater>(defaults, configuration, &NetworkAccess::createManager,
                                                         std::make_unique<ManualOneShotTimer>(), clock.clock());
        // demoMode goes into the run mode; the demo case expects the check to end in a failure
        // mentioning "not available".
        manager = std::make_unique<UpdateManager>(std::move(updater), UpdateManager::RunMode{demoMode, true}, [] {});
        model = std::make_unique<UpdatesViewModel>(*manager, clock.clock());
        view = std::make_unique<UpdatesSettingsView>(*model);
        view->resize(760, 900);
    }

    // Counts every request for the feed path made so far, so tests compare it against a saved
    // earlier value.
    int feedRequests() const { return int(server.requestedPaths().count(QStringLiteral("/updates/appcast.xml"))); }

    // Reverse destruction order takes down the view, then the model, then the manager, then the
    // server, so each goes before what it depends on.
    testsupport::TempFolder folder;
    UserDefaults defaults{folder.filePath(QStringLiteral("defaults.ini"))};
    testsupport::ManualClock clock;
    ModelFileServer server;
    std::unique_ptr<UpdateManager> manager;
    std::unique_ptr<UpdatesViewModel> model;
    std::unique_ptr<UpdatesSettingsView> view;
};

} // namespace

// Each case serves one response and states which of the three result rows must show afterwards.
// detail is an exact label for an update, a substring for a failure, and unused for up to date.
TEST(UpdatesSettingsViewTest, ShowsWhatTheCheckFoundAndNeverUpToDateAfterAFailure)
{
    enum class Outcome { update, upToDate, failure };
    struct Case {
        const char* name;
        ModelFileServer::Response response;
        bool demoMode;
        Outcome expected;
        const char* detail;
    };
    const Case cases[] = {
        {"update-available", {200, releaseFeed(QStringLiteral("1.1"))}, false, Outcome::update, "Version 1.1 is ready to install"},
        {"up-to-date", {200, releaseFeed(QStringLiteral("1.0"))}, false, Outcome::upToDate, ""},
        {"server-error", {500, "Internal error"}, false, Outcome::failure, "500"},
        {"not-a-feed", {200, "<html><body>maintenance</body></html>"}, false, Outcome::failure, "no channel"},
        {"demo-mode", {200, releaseFeed(QStringLiteral("1.1"))}, true, Outcome::failure, "not available"},
    };
    for (const Case& c : cases) {
        // Failures inside the loop are tagged with the case name.
        SCOPED_TRACE(c.name);
        // A new fixture per case gives each case its own server, defaults file and clock.
        UpdatesFixture f({c.response}, c.demoMode);
        QWidget* view = f.view.get();
        view->show();

        // Showing the page starts a check; it runs until the updater answers.
        if (!c.demoMode) {
            EXPECT_TRUE(f.model->isCheckingForUpdates());
            EXPECT_TRUE(shown(view, "updatesSettings.checkingRow"));
            EXPECT_TRUE(shown(view, "updatesSettings.headerSpinner"));
            EXPECT_FALSE(shown(view, "updatesSettings.upToDateRow"));
            auto* button = child<QAbstractButton>(view, "updatesSettings.checkButton");
            EXPECT_EQ(button->text(), QStringLiteral("Checking..."));
            EXPECT_FALSE(button->isEnabled());
            // The checking state is rendered once, in the first case only.
            if (std::string(c.name) == "update-available")
                renderAndInspect(*view, QStringLiteral("updates-checking"));
        }
        // waitUntil processes events until the check ends. The ASSERT abandons the case if it
        // never does, since every later line assumes a finished check.
        ASSERT_TRUE(waitUntil([&] { return !f.model->isCheckingForUpdates(); }));

        EXPECT_FALSE(shown(view, "updatesSettings.checkingRow"));
        // Exactly one result row should show for each outcome, and the checking row should be
        // gone.
        EXPECT_EQ(shown(view, "updatesSettings.updateRow"), c.expected == Outcome::update);
        EXPECT_EQ(shown(view, "updatesSettings.upToDateRow"), c.expected == Outcome::upToDate);
        EXPECT_EQ(shown(view, "updatesSettings.failureRow"), c.expected == Outcome::failure);
        if (c.expected == Outcome::update) {
            EXPECT_EQ(labelText(view, "updatesSettings.updateVersion"), QLatin1String(c.detail));
        } else if (c.expected == Outcome::failure) {
            EXPECT_TRUE(labelText(view, "updatesSettings.failureText").contains(QLatin1String(c.detail)))
                << labelText(view, "updatesSettings.failureText").toStdString();
        } else {
            // The manual clock has not moved, so the label must match the text formatted from its
            // current time.
            EXPECT_EQ(labelText(view, "updatesSettings.lastChecked"), UpdatesSettingsView::lastCheckedText(f.clock.now()));
        }
        auto* button = child<QAbstractButton>(view, "updatesSettings.checkButton");
        EXPECT_EQ(button->text(), QStringLiteral("Check for Updates"));
        EXPECT_TRUE(button->isEnabled());
        renderAndInspect(*view, QStringLiteral("updates-") + QLatin1String(c.name));
    }
}

TEST(UpdatesSettingsViewTest, CheckAndInstallButtonsAskTheUpdaterAgain)
{
    // The first response makes the check on showing find nothing new; the second makes the next
    // check find 1.2.
    UpdatesFixture f({{200, releaseFeed(QStringLiteral("1.0"))}, {200, releaseFeed(QStringLiteral("1.2"))}});
    f.view->show();
    ASSERT_TRUE(waitUntil([&] { return !f.model->isCheckingForUpdates(); }));
    const QString firstCheck = labelText(f.view.get(), "updatesSettings.lastChecked");
    const int requests = f.feedRequests();

    // A release published meanwhile: the next check finds it, at a later time.
    f.clock.advance(10 * 60 * 1000);
    QTest::mouseClick(child<QAbstractButton>(f.view.get(), "updatesSettings.checkButton"), Qt::LeftButton);
    EXPECT_TRUE(f.model->isCheckingForUpdates());
    ASSERT_TRUE(waitUntil([&] { return !f.model->isCheckingForUpdates(); }));
    // Exactly one more feed request was made, by the button.
    EXPECT_EQ(f.feedRequests(), requests + 1);
    EXPECT_TRUE(shown(f.view.get(), "updatesSettings.updateRow"));
    EXPECT_EQ(labelText(f.view.get(), "updatesSettings.updateVersion"), QStringLiteral("Version 1.2 is ready to install"));
    EXPECT_EQ(f.model->downloadPage(), QUrl(QStringLiteral("https://quillvoice.app/releases/1.2")));
    // The last check date must fall within the last second of the manual clock, that is, at the
    // advanced time.
    EXPECT_GT(f.model->lastCheckDate(), f.clock.now().addSecs(-1));
    EXPECT_NE(UpdatesSettingsView::lastCheckedText(f.model->lastCheckDate()), firstCheck);

    // "Install Update" hands over to the updater's check, whose alert offers the download.
    QTest::mouseClick(child<QAbstractButton>(f.view.get(), "updatesSettings.installButton"), Qt::LeftButton);
    // Install is expected to cause one further feed request beyond the two checks.
    EXPECT_TRUE(waitUntil([&] { return f.feedRequests() == requests + 2; }));
}

TEST(UpdatesSettingsViewTest, AutomaticChecksSwitchFollowsAndWritesTheUpdatersSetting)
{
    UpdatesFixture f({{200, releaseFeed(QStringLiteral("1.0"))}});
    SoftwareUpdater& updater = *f.manager->updaterController();
    // Turned off before the page exists, so the page must read the stored choice rather than
    // impose its default.
    updater.setAutomaticallyChecksForUpdates(false);
    f.view->show();
    auto* toggle = child<AccentSwitchToggleStyle>(f.view.get(), "updatesSettings.automaticChecks");
    EXPECT_FALSE(toggle->isChecked()) << "an earlier choice of off shows as off";
    EXPECT_FALSE(updater.automaticallyChecksForUpdates()) << "and showing the page leaves it off";

    // A click turns the setting on, writing it under the updater's key; Space on the focused
    // switch turns it off again.
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_TRUE(updater.automaticallyChecksForUpdates());
    EXPECT_EQ(f.defaults.optionalBool(QLatin1String(SoftwareUpdater::automaticChecksKey)), std::optional<bool>(true));
    QTest::keyClick(toggle, Qt::Key_Space);
    EXPECT_FALSE(updater.automaticallyChecksForUpdates());
}

TEST(UpdatesSettingsViewTest, VersionLineReadsTheProgramsVersion)
{
    // The application version is process-wide, so it is saved here and restored after the cases.
    const QString saved = QCoreApplication::applicationVersion();
    const std::pair<const char*, const char*> cases[] = {
        {"2.3.41", "Version 2.3 (41)"},
        {"1.4", "Version 1.4 (Unknown)"},
        {"", "Version Unknown (Unknown)"},
    };
    for (const auto& [version, expected] : cases) {
        QCoreApplication::setApplicationVersion(QLatin1String(version));
        // A new fixture per version; the label is read without showing the page, so it is filled
        // in when the page is built.
        UpdatesFixture f({{200, releaseFeed(QStringLiteral("1.0"))}});
        EXPECT_EQ(labelText(f.view.get(), "updatesSettings.version"), QLatin1String(expected)) << version;
    }
    QCoreApplication::setApplicationVersion(saved);
}

namespace {

struct PrivacyViewFixture : SettingsPagesFixture {
    // Drops the view explicitly before the base fixture's page and folders are torn down.
    ~PrivacyViewFixture() { m_view.reset(); }

    // The view is built on first use, so a test can store settings or write files before the page
    // reads them.
    PrivacyStorageSettingsView& view()
    {
        if (!m_view) {
            m_view = std::make_unique<PrivacyStorageSettingsView>(page());
            m_view->resize(760, 1500);
        }
        return *m_view;
    }
    QString models() const { return folder.filePath(QStringLiteral("models")); }

    std::unique_ptr<PrivacyStorageSettingsView> m_view;
};

} // namespace

TEST(PrivacyStorageSettingsViewTest, StorageFiguresAndDeleteAllWithAnUndeletableRecording)
{
    PrivacyViewFixture f;
    settingstest::writeFile(f.recordings() + QStringLiteral("/a.wav"), QByteArray(4000, 'a'));
    settingstest::writeFile(f.recordings() + QStringLiteral("/z/audio.wav"), QByteArray(4000, 'z'));
    // The folder "m" is made undeletable; the test is skipped where the file system cannot do
    // that.
    settingstest::UndeletableFolder stuck(f.recordings() + QStringLiteral("/m"));
    if (!stuck.ready())
        GTEST_SKIP() << "this file system cannot make a folder undeletable";
    // The models folder gets two top-level entries, one folder and one loose file, and is expected
    // to count as "2 Models".
    settingstest::writeFile(f.models() + QStringLiteral("/parakeet-tdt-0.6b-v3/encoder.bin"), QByteArray(2000, 'e'));
    settingstest::writeFile(f.models() + QStringLiteral("/notes.txt"), QByteArray(1000, 'n'));

    PrivacyStorageSettingsView& view = f.view();
    view.show();
    // Three recordings match the three top-level entries: a.wav, z and m.
    ASSERT_TRUE(waitUntil([&] { return labelText(&view, "privacyStorageSettings.recordingCount") == QStringLiteral("3 Recordings"); }));
    EXPECT_EQ(labelText(&view, "privacyStorageSettings.modelCount"), QStringLiteral("2 Models"));
    // The total is compared in the same form the page uses: SI units with one decimal.
    EXPECT_EQ(labelText(&view, "privacyStorageSettings.totalSize"), QLocale().formattedDataSize(11005, 1, QLocale::DataSizeSIFormat));
    renderAndInspect(view, QStringLiteral("privacy-storage"));

    // "Cancel" removes nothing.
    QTest::mouseClick(child<QAbstractButton>(&view, "privacyStorageSettings.deleteAudio"), Qt::LeftButton);
    QMessageBox* confirmation = view.deleteAudioConfirmation();
    ASSERT_NE(confirmation, nullptr);
    EXPECT_EQ(confirmation->windowTitle(), QStringLiteral("Delete All Audio?"));
    EXPECT_EQ(confirmation->text(), QStringLiteral("This will remove all audio files to free up space. Transcriptions will be kept."));
    // The cancel button is found by its text, since only the confirm button is looked up by object
    // name.
    QAbstractButton* cancel = nullptr;
    for (QAbstractButton* button : confirmation->buttons())
        if (button->text() == QStringLiteral("Cancel"))
            cancel = button;
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    EXPECT_TRUE(waitUntil([&] { return view.deleteAudioConfirmation() == nullptr; }));
    // After Cancel, all three entries remain.
    EXPECT_EQ(QDir(f.recordings()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 3);

    // "Delete Audio Files" goes on past the folder it cannot remove and says what is left.
    QTest::mouseClick(child<QAbstractButton>(&view, "privacyStorageSettings.deleteAudio"), Qt::LeftButton);
    ASSERT_NE(view.deleteAudioConfirmation(), nullptr);
    child<QAbstractButton>(view.deleteAudioConfirmation(), "privacyStorageSettings.confirmDeleteAudio")->click();
    ASSERT_TRUE(waitUntil([&] { return labelText(&view, "privacyStorageSettings.recordingCount") == QStringLiteral("1 Recording"); }));
    // The delete goes on past the undeletable folder: only "m" remains, the count drops to one,
    // and the message names what was left.
    EXPECT_EQ(QDir(f.recordings()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("m")});
    EXPECT_TRUE(shown(&view, "privacyStorageSettings.deleteMessageRow"));
    EXPECT_EQ(labelText(&view, "privacyStorageSettings.deleteMessage"),
              QStringLiteral("1 of 3 recordings could not be deleted and are still on disk: m"));
    // Deleting audio must not touch the models folder.
    EXPECT_EQ(labelText(&view, "privacyStorageSettings.modelCount"), QStringLiteral("2 Models")) << "models stay";
    renderAndInspect(view, QStringLiteral("privacy-storage-delete-left"));
}

TEST(PrivacyStorageSettingsViewTest, RetentionShowsAndUsesThirtyDaysUntilAPeriodIsPicked)
{
    const QString retentionKey = QLatin1String(UserDefaultsKeys::recordingRetentionDays);
    PrivacyViewFixture f;
    PrivacyStorageSettingsView& view = f.view();
    view.show();
    // The retention row stays hidden while automatic deletion is off.
    EXPECT_FALSE(shown(&view, "privacyStorageSettings.retentionRow"));

    QTest::mouseClick(child<SettingsToggle>(&view, "privacyStorageSettings.autoDelete")->toggle(), Qt::LeftButton);
    EXPECT_TRUE(f.defaults.boolValue(QLatin1String(UserDefaultsKeys::autoDeleteOldRecordings)));
    ASSERT_TRUE(shown(&view, "privacyStorageSettings.retentionRow"));
    auto* picker = child<QComboBox>(&view, "privacyStorageSettings.retention");
    // The picker shows 30 days without storing it, and effectiveDays also yields 30 while nothing
    // is stored.
    EXPECT_EQ(picker->currentText(), QStringLiteral("30 days"));
    EXPECT_FALSE(f.defaults.hasStoredValue(retentionKey)) << "nothing is written before the user picks";
    EXPECT_EQ(RecordingRetention::effectiveDays(f.defaults), 30) << "the clean-up at launch applies what the page shows";
    renderAndInspect(view, QStringLiteral("privacy-storage-retention"));

    // Picking 7 days, two options above 30 days, with the keyboard.
    picker->setFocus();
    QTest::keyClick(picker, Qt::Key_Up);
    QTest::keyClick(picker, Qt::Key_Up);
    EXPECT_EQ(picker->currentText(), QStringLiteral("7 days"));
    EXPECT_EQ(f.defaults.integerValue(retentionKey), 7);
    EXPECT_EQ(RecordingRetention::effectiveDays(f.defaults), 7);

    // Off hides the row and keeps the period.
    QTest::mouseClick(child<SettingsToggle>(&view, "privacyStorageSettings.autoDelete")->toggle(), Qt::LeftButton);
    // Turning automatic deletion off hides the row but leaves the stored 7 in place.
    EXPECT_FALSE(shown(&view, "privacyStorageSettings.retentionRow"));
    EXPECT_EQ(f.defaults.integerValue(retentionKey), 7);

    // A stored period that is none of the options shows none, and stays stored.
    PrivacyViewFixture other;
    other.defaults.setBool(QLatin1String(UserDefaultsKeys::autoDeleteOldRecordings), true);
    other.defaults.setInteger(retentionKey, 45);
    other.view().show();
    // A stored 45 matches no option, so nothing is selected, and showing the page does not
    // overwrite it.
    EXPECT_EQ(child<QComboBox>(&other.view(), "privacyStorageSettings.retention")->currentIndex(), -1);
    EXPECT_EQ(other.defaults.integerValue(retentionKey), 45);
}

TEST(PrivacyStorageSettingsViewTest, KeySyncOffAsksFirstAndWritesOnlyAfterTheMove)
{
    const QString syncKey = QLatin1String(UserDefaultsKeys::quillvoiceIcloudSyncEnabled);
    const QString vault = QLatin1String(KeychainManager::vaultAccount);
    PrivacyViewFixture f;
    // A vault entry is stored first, so stopping sync has something to move.
    ASSERT_TRUE(f.secrets->write(vault, QStringLiteral("{\"openai\":\"sk-1\"}"), true));
    PrivacyStorageSettingsView& view = f.view();
    view.show();
    auto* toggle = child<AccentSwitchToggleStyle>(&view, "privacyStorageSettings.sync");
    // With no sync setting stored, the switch starts on.
    EXPECT_TRUE(toggle->isChecked());

    // Clicks the alert button with the given text and waits for the alert to close. An ASSERT
    // failure inside this lambda returns only from the lambda, not from the test.
    const auto answer = [&](const QString& buttonText) {
        QMessageBox* alert = view.stopSyncAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->windowTitle(), QStringLiteral("Stop syncing API keys?"));
        for (QAbstractButton* button : alert->buttons())
            if (button->text() == buttonText)
                button->click();
        EXPECT_TRUE(waitUntil([&] { return view.stopSyncAlert() == nullptr; }));
    };

    // "Cancel": the switch is on again and nothing was written or moved.
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_FALSE(toggle->isChecked()) << "the switch stays where the user put it while the alert asks";
    EXPECT_FALSE(f.defaults.hasStoredValue(syncKey));
    answer(QStringLiteral("Cancel"));
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_TRUE(f.secrets->read(vault, true).has_value());

    // "Stop Syncing" with a keyring that refuses: the message shows and the switch is on again.
    *f.failLocalWrites = true;
    QTest::mouseClick(toggle, Qt::LeftButton);
    answer(QStringLiteral("Stop Syncing"));
    ASSERT_TRUE(waitUntil([&] { return shown(&view, "privacyStorageSettings.syncErrorRow"); }));
    EXPECT_TRUE(labelText(&view, "privacyStorageSettings.syncError").contains(QStringLiteral("the keyring is locked")));
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_FALSE(f.defaults.hasStoredValue(syncKey));
    renderAndInspect(view, QStringLiteral("privacy-storage-sync-error"));

    // Again with a working keyring: the message goes, the vault moves, then the setting is off.
    *f.failLocalWrites = false;
    QTest::mouseClick(toggle, Qt::LeftButton);
    answer(QStringLiteral("Stop Syncing"));
    // The setting turns false only after the move, so the test waits on the stored value itself.
    ASSERT_TRUE(waitUntil([&] { return f.defaults.optionalBool(syncKey) == std::optional<bool>(false); }));
    // The test waits until the switch is enabled again before reading its state.
    EXPECT_TRUE(waitUntil([&] { return toggle->isEnabled(); }));
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(shown(&view, "privacyStorageSettings.syncErrorRow"));
    EXPECT_EQ(labelText(&view, "privacyStorageSettings.syncSubtitle"), QStringLiteral("API keys are stored only on this computer"));
    // The vault now reads back with the other flag, holding the same content it held before.
    EXPECT_EQ(f.secrets->read(vault, false), std::optional<QString>(QStringLiteral("{\"openai\":\"sk-1\"}")));
}

TEST(PrivacyStorageSettingsViewTest, PermissionCardsLoginItemAndStatisticsSwitch)
{
    PrivacyViewFixture f;
    // No audio inputs are listed, so the microphone is expected to be ungranted, while
    // accessibility is trusted.
    f.inputs.setInputNames({});
    f.accessibility.trusted = true;
    PrivacyStorageSettingsView& view = f.view();
    auto* microphone = child<PermissionStatusCard>(&view, "privacyStorageSettings.microphone");
    auto* accessibility = child<PermissionStatusCard>(&view, "privacyStorageSettings.accessibility");
    // Before the first check answers, both cards show "Required".
    EXPECT_EQ(microphone->statusText(), QStringLiteral("Required")) << "until the first check answered";
    EXPECT_EQ(accessibility->statusText(), QStringLiteral("Required"));
    // The symbols this desktop reads as the permissions: a microphone and the accessibility figure.
    EXPECT_EQ(microphone->symbol(), QStringLiteral("mic.fill"));
    EXPECT_EQ(accessibility->symbol(), QStringLiteral("figure.wave.circle"));
    view.show();
    // Showing the page runs the first permission check.
    ASSERT_TRUE(waitUntil([&] { return accessibility->isGranted(); }));
    EXPECT_EQ(accessibility->statusText(), QStringLiteral("Granted"));
    EXPECT_FALSE(accessibility->enableButton()->isVisibleTo(&view));
    EXPECT_FALSE(microphone->isGranted());
    EXPECT_TRUE(microphone->enableButton()->isVisibleTo(&view));
    renderAndInspect(view, QStringLiteral("privacy-storage-permission-required"));

    // The microphone's "Enable" opens the sound settings; the accessibility helper's "Open
    // System Settings" opens the accessibility settings and checks again two seconds later.
    QTest::mouseClick(microphone->enableButton(), Qt::LeftButton);
    EXPECT_EQ(f.launcher.opened, std::vector<SettingsLauncher::Page>{SettingsLauncher::Page::Sound});
    f.accessibility.trusted = false;
    // The changed trust is picked up only when permissions are refreshed, which the test calls
    // directly.
    f.page().refreshPermissions();
    ASSERT_TRUE(waitUntil([&] { return !accessibility->isGranted(); }));
    QTest::mouseClick(accessibility->enableButton(), Qt::LeftButton);
    ASSERT_NE(view.accessibilityHelper(), nullptr);
    // An input is listed before the click, so the check after the delay finds a microphone too.
    f.inputs.setInputNames({QStringLiteral("USB microphone")});
    view.accessibilityHelper()->openSettingsButton()->click();
    EXPECT_TRUE(waitUntil([&] { return view.accessibilityHelper() == nullptr; }));
    EXPECT_EQ(f.launcher.opened.back(), SettingsLauncher::Page::Accessibility);
    // Advancing the manual scheduler by the recheck delay runs the delayed check; the microphone
    // card turning granted shows that it rechecked both permissions.
    f.scheduler.advance(PrivacyStorageViewModel::accessibilityRecheckDelayMs);
    EXPECT_TRUE(waitUntil([&] { return microphone->isGranted(); }));

    // The login item and the statistics switch write where their readers look.
    QTest::mouseClick(child<QAbstractButton>(&view, "privacyStorageSettings.launchAtLogin"), Qt::LeftButton);
    // Turning on launch at login creates the autostart entry file at its path.
    EXPECT_TRUE(QFileInfo::exists(f.launchAtLogin.entryPath()));
    EXPECT_TRUE(child<QAbstractButton>(&view, "privacyStorageSettings.launchAtLogin")->isChecked());
    auto* stats = child<QAbstractButton>(&view, "privacyStorageSettings.stats");
    // Statistics start on; turning them off must reach the store, and no installation report is
    // made.
    EXPECT_TRUE(stats->isChecked());
    QTest::mouseClick(stats, Qt::LeftButton);
    EXPECT_FALSE(f.store.isStatsEnabled());
    EXPECT_FALSE(stats->isChecked());
    EXPECT_EQ(f.installationReports, 0);
}
