/*
 * Tests how ModeSelectionCoordinator chooses the mode in use: a stored override first, then a mode
 * whose apps match the front application, then one whose websites match the site, otherwise none.
 * The fixture wires ModeDatabase, LocalTranscriptionDatabase, ModesViewModel and the coordinator
 * over one database. It feeds the view model a context the test assigns, and can tear everything
 * down and rebuild it to check what lasts across a start. Further tests cover a failing override
 * save, the mode menu's wrap-around index, and the removal of modes named "Default" at start.
 */
#include "StoreEnvironment.h"

#include "modes/ModeDatabase.h"
#include "modes/ModeSelectionCoordinator.h"
#include "modes/ModesViewModel.h"
#include "platform/ManualScheduler.h"
#include "platform/UuidText.h"
#include "storage/LocalTranscriptionDatabase.h"

#include <gtest/gtest.h>

#include <QFuture>

#include <memory>

namespace {

Mode makeMode(const QString& name, QStringList apps = {}, QStringList websites = {})
{
    return Mode{UuidText::make(), name, QStringLiteral("Rewrite"), std::move(apps), std::move(websites), std::nullopt};
}

// The modes list, the override store and the coordinator over one real database, with a context
// the test sets.
class ModeSelectionTest : public ::testing::Test {
protected:
    ModeSelectionTest() { start(); }

    // Builds everything anew on the same files, as a new start of the application.
    void start()
    {
        // Objects are released in reverse order of construction, since each later one is built on
        // the ones before it.
        coordinator.reset();
        viewModel.reset();
        transcriptions.reset();
        store.reset();
        store = std::make_unique<ModeDatabase>(*env.database, env.defaults, env.time.clock());
        transcriptions = std::make_unique<LocalTranscriptionDatabase>(*env.database);
        // The context callback returns a ready future of the fixture's context, so each read sees
        // whatever the test assigned last.
        viewModel = std::make_unique<ModesViewModel>(*store, [this] { return QtFuture::makeReadyFuture(context); }, scheduler);
        coordinator = std::make_unique<ModeSelectionCoordinator>(*transcriptions, *viewModel, env.notifications);
    }

    void restart()
    {
        coordinator.reset();
        viewModel.reset();
        transcriptions.reset();
        store.reset();
        // The database is reopened only once every object using it is gone.
        env.reopenDatabase();
        start();
    }

    Mode add(const Mode& mode)
    {
        // Using the current list size as the sort order appends the mode at the end; loadModes
        // refreshes the list the coordinator reads.
        EXPECT_TRUE(store->saveMode(mode, static_cast<int>(viewModel->modes().size())));
        viewModel->loadModes();
        return mode;
    }

    // The mode for the context of this moment, as the engine asks for it.
    QString effectiveName()
    {
        // effectiveMode answers asynchronously, so the loop runs until the future finishes; "Mode
        // OFF" stands for no mode.
        QFuture<std::optional<Mode>> mode = coordinator->effectiveMode();
        EXPECT_TRUE(testsupport::waitUntil([&] { return mode.isFinished(); }));
        const std::optional<Mode> result = mode.result();
        return result ? result->name : QStringLiteral("Mode OFF");
    }

    testsupport::StoreEnvironment env;
    ModeContext context;
    ManualScheduler scheduler;
    std::unique_ptr<ModeDatabase> store;
    std::unique_ptr<LocalTranscriptionDatabase> transcriptions;
    std::unique_ptr<ModesViewModel> viewModel;
    std::unique_ptr<ModeSelectionCoordinator> coordinator;
};

TEST_F(ModeSelectionTest, OverrideThenApplicationThenWebsite)
{
    // List order matters: the website mode comes first, then one with an empty app entry, "Lower",
    // the mail mode with an empty website entry, and one with no lists.
    add(makeMode(QStringLiteral("Web"), {}, {QStringLiteral("github.com")}));
    add(makeMode(QStringLiteral("Sticky"), {QStringLiteral("Sticky Notes"), QString()}));
    add(makeMode(QStringLiteral("Lower"), {QStringLiteral("notes")}));
    add(makeMode(QStringLiteral("Mail"), {QStringLiteral("Thunderbird")}, {QString()}));
    const Mode forced = add(makeMode(QStringLiteral("Forced")));

    struct Case {
        const char* label;
        std::optional<Mode> override;
        ModeContext context;
        QString expected;
    };
    // Trace of the third case: the name "Notes" is found inside Sticky's entry "Sticky Notes", and
    // Sticky comes before Lower, so Sticky wins. In the fourth case the mail mode's entry is found
    // inside "thunderbird-esr". Website hosts match regardless of case.
    const QList<Case> cases{
        {"override beats an application match", forced, {"Thunderbird", "https://github.com/x"}, "Forced"},
        {"application beats an earlier website mode", std::nullopt, {"Thunderbird", "https://GitHub.com/x"}, "Mail"},
        {"entry containing the name, first in list order", std::nullopt, {"Notes", ""}, "Sticky"},
        {"name containing the entry", std::nullopt, {"thunderbird-esr", ""}, "Mail"},
        {"website when no application matches", std::nullopt, {"Firefox", "https://GITHUB.com/pulls"}, "Web"},
        {"empty application skips the application rule", std::nullopt, {"", "github.com"}, "Web"},
        {"empty entries match nothing", std::nullopt, {"Kate", "https://example.org"}, "Mode OFF"},
        {"nothing in front", std::nullopt, {"", ""}, "Mode OFF"},
    };
    for (const Case& c : cases) {
        if (c.override)
            coordinator->setModeOverride(*c.override);
        else
            coordinator->clearModeOverride();
        context = c.context;
        EXPECT_EQ(effectiveName(), c.expected) << c.label;
    }
}

TEST_F(ModeSelectionTest, OverrideSurvivesARestartAndStopsApplyingWhenItsModeIsGone)
{
    add(makeMode(QStringLiteral("Mail"), {QStringLiteral("Thunderbird")}));
    const Mode formal = add(makeMode(QStringLiteral("Formal")));
    coordinator->setModeOverride(formal);
    // A successful override save posts exactly one notification.
    EXPECT_EQ(env.postedNames(), QStringList{QStringLiteral("ModeOverrideDidChange")});

    restart();
    // The override id was read back from the database by the rebuilt coordinator.
    EXPECT_EQ(coordinator->selectedModeOverride(), formal.id);
    context = {QStringLiteral("Thunderbird"), QString()};
    EXPECT_EQ(effectiveName(), QStringLiteral("Formal"));

    ASSERT_TRUE(store->deleteMode(formal.id));
    viewModel->loadModes();
    EXPECT_EQ(coordinator->availableModes().size(), 1);
    EXPECT_EQ(effectiveName(), QStringLiteral("Mail"));
    // With its mode deleted the override is skipped, yet it stays stored until cleared.
    EXPECT_EQ(coordinator->selectedModeOverride(), formal.id);

    coordinator->clearModeOverride();
    restart();
    EXPECT_FALSE(coordinator->selectedModeOverride());
}

TEST_F(ModeSelectionTest, FailedSaveKeepsTheOverrideAndPostsNothing)
{
    const Mode formal = add(makeMode(QStringLiteral("Formal")));
    // Without the override table the save fails, so the selection stays as it was (here none) and
    // nothing is posted.
    ASSERT_TRUE(env.execute(QStringLiteral("DROP TABLE selected_mode_override")));
    coordinator->setModeOverride(formal);
    EXPECT_FALSE(coordinator->selectedModeOverride());
    EXPECT_TRUE(env.postedNames().isEmpty());
}

TEST_F(ModeSelectionTest, MenuWrapsAndConfirmsTheHighlightedEntry)
{
    // With no modes, moving up stays at 0 and confirming sets no override.
    coordinator->moveSelectionUp();
    EXPECT_EQ(coordinator->selectedIndex(), 0);
    coordinator->confirmSelection();
    EXPECT_FALSE(coordinator->selectedModeOverride());

    add(makeMode(QStringLiteral("One")));
    const Mode two = add(makeMode(QStringLiteral("Two")));
    add(makeMode(QStringLiteral("Three")));
    env.posted.clear();
    coordinator->moveSelectionUp();
    // Up from 0 wraps to 3 and down from 3 wraps to 0: four positions for three modes.
    // selectIndex(4) falls back to 0, and index 2 is the second mode, Two.
    EXPECT_EQ(coordinator->selectedIndex(), 3);
    coordinator->moveSelectionDown();
    EXPECT_EQ(coordinator->selectedIndex(), 0);
    coordinator->selectIndex(4);
    EXPECT_EQ(coordinator->selectedIndex(), 0);
    coordinator->selectIndex(2);
    coordinator->confirmSelection();
    EXPECT_EQ(coordinator->selectedModeOverride(), two.id);
    // Confirming posts the override change first and then the menu visibility change.
    EXPECT_EQ(env.postedNames(), (QStringList{"ModeOverrideDidChange", "ModeMenuVisibilityChanged"}));
}

TEST_F(ModeSelectionTest, ModesNamedDefaultAreRemovedAtStart)
{
    // Only the exact-case name "Default" is removed at start; "default" stays, and the coordinator
    // sees the same list.
    add(makeMode(QStringLiteral("Default")));
    add(makeMode(QStringLiteral("default")));
    restart();
    ASSERT_EQ(viewModel->modes().size(), 1);
    EXPECT_EQ(viewModel->modes()[0].name, QStringLiteral("default"));
    EXPECT_EQ(coordinator->availableModes(), viewModel->modes());
}

} // namespace
