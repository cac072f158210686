/*
 * Exercises OnboardingManager and DefaultModelCheck over the first-run stores. It checks which
 * model folders count as installed or incomplete, and how the stored flag, the forced flag, the
 * model's presence and demo mode decide the state at start. It also checks when a refresh sends
 * the user back, and how completion writes both flags, switches to the local model and seeds
 * example content. The fixture builds a fresh manager on demand, counts each call of the
 * local-model switch and lets a test choose that switch's answer.
 */
#include "FirstRunStores.h"

#include "onboarding/DefaultModelCheck.h"
#include "onboarding/OnboardingManager.h"
#include "platform/AppEnvironment.h"
#include "storage/WhisperModelCatalog.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <memory>

namespace {

// Names under which the two completion flags live in the defaults; tests set, remove and read them
// directly.
const QString kStoredKey = QStringLiteral("HasCompletedOnboarding");
const QString kForcedKey = QStringLiteral("UserForcedOnboardingCompletion");

// Writes a model folder holding the given engine files, each with a little content.
void writeModelFolder(const QString& folder, const QStringList& files)
{
    QDir().mkpath(folder);
    for (const QString& name : files) {
        QFile file(QDir(folder).filePath(name));
        // ASSERT inside a void helper only returns from the helper; the calling test carries on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Two bytes of content, so each file is non-empty; the "an empty weights file" case shows
        // that a zero-length file does not count.
        file.write("{}");
    }
}

// The three files a complete model folder must hold; the cases below drop or empty one of them to
// make the folder incomplete.
const QStringList kEngineFiles{QStringLiteral("config.json"), QStringLiteral("model.safetensors"), QStringLiteral("parakeet_vocab.json")};

class OnboardingManagerTest : public ::testing::Test, public onboardingtest::FirstRunStores {
protected:
    // Several tests set the demo-mode override, so it is cleared after every test.
    ~OnboardingManagerTest() override { AppEnvironment::setDemoModeOverride(std::nullopt); }

    QString modelsFolder() const { return env.folder.filePath(QStringLiteral("models")); }
    QString resourcesFolder() const { return env.folder.filePath(QStringLiteral("resources")); }
    QString installedFolder() const { return QDir(modelsFolder()).filePath(QStringLiteral("parakeet-tdt-0.6b-v3-coreml")); }
    // Built afresh on each call, so every check looks at the folders as they are on disk at that
    // moment.
    DefaultModelCheck modelCheck() const { return DefaultModelCheck(modelsFolder(), resourcesFolder(), WhisperModelCatalog::defaultModels()); }
    void installModel() { writeModelFolder(installedFolder(), kEngineFiles); }

    std::unique_ptr<OnboardingManager> makeManager()
    {
        // The local-model switch counts its calls and answers with localModelAvailable, letting a
        // test make the switch fail.
        return std::make_unique<OnboardingManager>(env.defaults, modelCheck(), [this] {
            ++localSwitches;
            return localModelAvailable;
        }, *demo, scheduler);
    }

    int localSwitches = 0;
    bool localModelAvailable = true;
};

TEST_F(OnboardingManagerTest, TheModelCountsOnlyWhenItsFolderHoldsTheEnginesFiles)
{
    // The copy shipped with the application lives in the resources folder under a name ending in
    // ".bin".
    const QString bundled = QDir(resourcesFolder()).filePath(QStringLiteral("parakeet-tdt-0.6b-v3-coreml.bin"));
    const struct {
        const char* name;
        std::function<void()> arrange;
        bool installed;
        bool incomplete;
    } cases[] = {
        {"nothing", [] {}, false, false},
        {"empty folder", [&] { QDir().mkpath(installedFolder()); }, false, true},
        {"weights missing", [&] { writeModelFolder(installedFolder(), {kEngineFiles[0], kEngineFiles[2]}); }, false, true},
        {"an empty weights file", [&] {
             writeModelFolder(installedFolder(), kEngineFiles);
             // Truncates the weights file to zero bytes while the other two files keep their
             // content.
             QFile(QDir(installedFolder()).filePath(kEngineFiles[1])).resize(0);
         }, false, true},
        {"a file in place of the folder", [&] {
             QDir().mkpath(modelsFolder());
             // A plain file at the folder's path counts as an incomplete installation, not as
             // nothing.
             QFile file(installedFolder());
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         }, false, true},
        {"complete folder", [&] { installModel(); }, true, false},
        {"complete copy shipped with the application", [&] { writeModelFolder(bundled, kEngineFiles); }, true, false},
        {"empty copy shipped with the application", [&] { QDir().mkpath(bundled); }, false, false},
    };
    // Both folders are wiped before each case, so no case sees files left by the one before it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(modelsFolder()).removeRecursively();
        QDir(resourcesFolder()).removeRecursively();
        c.arrange();
        EXPECT_EQ(modelCheck().isInstalled(), c.installed);
        EXPECT_EQ(modelCheck().hasIncompleteInstallation(), c.incomplete);
    }
}

TEST_F(OnboardingManagerTest, StartDecidesFromTheFlagsAndTheModel)
{
    // A nullopt flag means the key is removed before the manager starts. forcedAfter is the forced
    // flag expected after start: "model gone" starts with both flags true, but the forced flag
    // ends false while the stored flag is left untouched.
    const struct {
        const char* name;
        std::optional<bool> stored;
        std::optional<bool> forced;
        bool model;
        bool demo;
        bool expected;
        std::optional<bool> forcedAfter;
    } cases[] = {
        {"first launch", std::nullopt, std::nullopt, true, false, false, std::nullopt},
        {"stored flag alone", true, std::nullopt, true, false, true, std::nullopt},
        {"forced flag alone", false, true, true, false, true, true},
        {"model gone", true, true, false, false, false, false},
        {"demo mode without a model, nothing stored", std::nullopt, std::nullopt, false, true, false, std::nullopt},
        {"demo mode without a model, completed before", true, std::nullopt, false, true, true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Writes each flag that the case gives and removes each one it leaves empty.
        for (const auto& [key, value] : {std::pair{kStoredKey, c.stored}, std::pair{kForcedKey, c.forced}}) {
            if (value)
                env.defaults.setBool(key, *value);
            else
                env.defaults.remove(key);
        }
        QDir(modelsFolder()).removeRecursively();
        if (c.model)
            installModel();
        // Demo mode lets a stored completion stand even without a model, but it does not complete
        // a first launch.
        AppEnvironment::setDemoModeOverride(c.demo);

        const auto manager = makeManager();
        EXPECT_EQ(manager->hasCompletedOnboarding(), c.expected);
        EXPECT_EQ(env.defaults.optionalBool(kForcedKey), c.forcedAfter);
        // The start's own decision is not written back.
        EXPECT_EQ(env.defaults.optionalBool(kStoredKey), c.stored);
    }
}

TEST_F(OnboardingManagerTest, RefreshSendsTheUserBackOnlyWhenTheModelIsGone)
{
    installModel();
    env.defaults.setBool(kStoredKey, true);
    const auto manager = makeManager();
    // Counts change signals, so the test can show that a refresh which changes nothing emits
    // nothing.
    QSignalSpy changes(manager.get(), &OnboardingManager::hasCompletedOnboardingChanged);
    ASSERT_TRUE(manager->hasCompletedOnboarding());

    manager->refreshOnboardingState();
    EXPECT_TRUE(manager->hasCompletedOnboarding());
    EXPECT_EQ(changes.size(), 0);

    // Demo mode never reports the model missing.
    QDir(installedFolder()).removeRecursively();
    // With the model folder gone but demo mode on, the refresh keeps the user past the welcome
    // screen.
    AppEnvironment::setDemoModeOverride(true);
    manager->refreshOnboardingState();
    EXPECT_TRUE(manager->hasCompletedOnboarding());

    AppEnvironment::setDemoModeOverride(false);
    QDir().mkpath(installedFolder()); // an empty folder is no model
    manager->refreshOnboardingState();
    EXPECT_FALSE(manager->hasCompletedOnboarding());
    EXPECT_EQ(changes.size(), 1);
    // Unlike a start, a refresh that sends the user back writes both flags to false.
    EXPECT_EQ(env.defaults.optionalBool(kStoredKey), false);
    EXPECT_EQ(env.defaults.optionalBool(kForcedKey), false);
}

TEST_F(OnboardingManagerTest, CompletionStoresTheFlagsLetsTheModelSettleAndSeedsTheExamples)
{
    installModel();
    auto manager = makeManager();
    ASSERT_FALSE(manager->hasCompletedOnboarding());

    bool finished = false;
    // The coroutine runs at once until its first suspension; done turns true only after
    // completeOnboarding has finished.
    [](OnboardingManager& m, bool& done) -> QCoro::Task<> {
        co_await m.completeOnboarding();
        done = true;
    }(*manager, finished);
    // The flags and the model switch happen before the first suspension, so they are visible with
    // the scheduler still at zero.
    EXPECT_TRUE(manager->hasCompletedOnboarding());
    EXPECT_EQ(env.defaults.optionalBool(kStoredKey), true);
    EXPECT_EQ(env.defaults.optionalBool(kForcedKey), true);
    EXPECT_EQ(localSwitches, 1);
    // The example content waits for the model switch to settle.
    scheduler.advance(499);
    EXPECT_FALSE(finished);
    EXPECT_FALSE(env.defaults.boolValue(QStringLiteral("hasDemoDataBeenCreated")));
    scheduler.advance(1);
    EXPECT_TRUE(finished);
    EXPECT_TRUE(env.defaults.boolValue(QStringLiteral("hasDemoDataBeenCreated")));
    EXPECT_EQ(env.scalar("SELECT COUNT(*) FROM notes"), 1);

    // The next start goes straight past the welcome screen.
    manager = makeManager();
    EXPECT_TRUE(manager->hasCompletedOnboarding());
}

TEST_F(OnboardingManagerTest, CompletionWithoutALocalModelSeedsAtOnceAndTheNextStartRevertsIt)
{
    // With the local model unavailable, completion skips the 500 ms wait.
    localModelAvailable = false;
    auto manager = makeManager();
    bool finished = false;
    [](OnboardingManager& m, bool& done) -> QCoro::Task<> {
        co_await m.completeOnboarding();
        done = true;
    }(*manager, finished);
    // The coroutine finished without the scheduler moving, so seeding ran at once.
    EXPECT_TRUE(finished);
    EXPECT_TRUE(manager->hasCompletedOnboarding());
    EXPECT_TRUE(env.defaults.boolValue(QStringLiteral("hasDemoDataBeenCreated")));

    // The next start finds no model and reverts completion, rewriting the forced flag to false.
    manager = makeManager();
    EXPECT_FALSE(manager->hasCompletedOnboarding());
    EXPECT_EQ(env.defaults.optionalBool(kForcedKey), false);
}

} // namespace
