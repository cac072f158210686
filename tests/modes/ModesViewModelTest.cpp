// The modes list of the editor on a real database: creating, editing, saving and deleting modes,
// the error toast, and the context read every two seconds, on a scheduler the test moves.
#include "StoreEnvironment.h"

#include "modes/ModeDatabase.h"
#include "modes/ModeSelectionCoordinator.h"
#include "modes/ModesViewModel.h"
#include "platform/ManualScheduler.h"
#include "platform/UuidText.h"
#include "storage/LocalTranscriptionDatabase.h"

#include <QFuture>

#include <gtest/gtest.h>

#include <memory>

namespace {

Mode makeMode(const QString& name, QStringList apps = {})
{
    return Mode{UuidText::make(), name, QStringLiteral("Rewrite"), std::move(apps), {}, std::nullopt};
}

QStringList names(const QList<Mode>& modes)
{
    QStringList result;
    for (const Mode& mode : modes)
        result.append(mode.name);
    return result;
}

class ModesViewModelTest : public ::testing::Test {
protected:
    // The store is built here, but the view model only in start, so tests can seed rows first.
    ModesViewModelTest()
        : store(*env.database, env.defaults, env.time.clock())
    {
    }

    // Each context read is counted. settle runs the work scheduled at construction, so after start
    // the first read has happened. Calling start again replaces the view model on the same store.
    ModesViewModel& start()
    {
        viewModel = std::make_unique<ModesViewModel>(store, [this] {
            ++contextReads;
            return QtFuture::makeReadyFuture(context);
        }, scheduler);
        scheduler.settle();
        return *viewModel;
    }

    // The list as the store returns it after a new start.
    QStringList storedNames() { return names(store.getAllModes()); }

    testsupport::StoreEnvironment env;
    ModeDatabase store;
    ManualScheduler scheduler;
    ModeContext context;
    int contextReads = 0;
    std::unique_ptr<ModesViewModel> viewModel;
};

TEST_F(ModesViewModelTest, CreatedModesAreNumberedStoredAtTheEndAndSelected)
{
    ASSERT_TRUE(store.saveMode(makeMode(QStringLiteral("Mode 1")), 0));
    ASSERT_TRUE(store.saveMode(makeMode(QStringLiteral("Mode 3")), 1));
    ASSERT_TRUE(store.saveMode(makeMode(QStringLiteral("mode 2")), 2));
    ModesViewModel& modes = start();
    const QUuid first = modes.modes().first().id;
    EXPECT_EQ(modes.selectedModeID(), first);

    modes.createMode();
    ASSERT_EQ(modes.modes().size(), 4);
    const Mode created = modes.modes().last();
    // "Mode 1" and "Mode 3" take 1 and 3, while lower-case "mode 2" takes nothing, so the smallest
    // free number, 2, is used. The new mode has an empty prompt, goes to the end and is selected.
    EXPECT_EQ(created.name, QStringLiteral("Mode 2"));
    EXPECT_TRUE(created.prompt.isEmpty());
    EXPECT_EQ(modes.selectedModeID(), created.id);
    EXPECT_EQ(storedNames(), (QStringList{"Mode 1", "Mode 3", "mode 2", "Mode 2"}));

    modes.createMode();
    // Now 1, 2 and 3 are taken, so the next is 4.
    EXPECT_EQ(modes.modes().last().name, QStringLiteral("Mode 4"));
    EXPECT_FALSE(modes.showToast());
}

TEST_F(ModesViewModelTest, NextModeNumberCountsOnlyExactDecimalNames)
{
    // The answer is the smallest positive number not taken. Wrong case, a missing or doubled
    // space, a trailing letter or no digits take nothing. "Mode +1" and "Mode 02" take 1 and 2,
    // giving 3; "Mode -1" takes nothing, giving 2.
    const struct {
        QStringList names;
        int expected;
    } cases[] = {
        {{}, 1},
        {{"Mode 1", "Mode 3"}, 2},
        {{"Mode 1", "Mode 2", "Mode 3"}, 4},
        {{"mode 1", "Mode1", "Mode 1a", "Mode  1", "Mode "}, 1},
        {{"Mode +1", "Mode 02"}, 3},
        {{"Mode -1", "Mode 1"}, 2},
    };
    for (const auto& c : cases) {
        // Each case clears the table, and start builds a new view model that sees only that case's
        // rows.
        env.execute(QStringLiteral("DELETE FROM modes"));
        for (const QString& name : c.names)
            ASSERT_TRUE(store.saveMode(makeMode(name)));
        EXPECT_EQ(start().nextModeNumber(), c.expected) << c.names.join(QLatin1Char('|')).toStdString();
    }
}

TEST_F(ModesViewModelTest, EditedModeIsSavedAtItsPositionAndSurvivesAReload)
{
    ASSERT_TRUE(store.saveMode(makeMode(QStringLiteral("Email")), 0));
    ASSERT_TRUE(store.saveMode(makeMode(QStringLiteral("Chat")), 1));
    ModesViewModel& modes = start();

    Mode chat = modes.modes().at(1);
    chat.name = QStringLiteral("Casual chat");
    chat.apps = QStringList{QStringLiteral("Signal")};
    modes.editMode(chat);
    modes.saveMode(chat);
    EXPECT_FALSE(modes.showToast());

    const std::optional<ModeWithTimestamps> stored = store.getMode(chat.id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->mode, chat);
    // The edited mode keeps its position 1 as its sort order.
    EXPECT_EQ(env.scalar("SELECT sort_order FROM modes WHERE name = 'Casual chat'"), 1);

    // A mode that is not in the list is not saved.
    const Mode stranger = makeMode(QStringLiteral("Stranger"));
    modes.saveMode(stranger);
    EXPECT_FALSE(store.getMode(stranger.id));
}

TEST_F(ModesViewModelTest, DeletingMovesTheSelectionToTheFirstModeAndTheLastLeavesNone)
{
    ASSERT_TRUE(store.saveMode(makeMode(QStringLiteral("Email")), 0));
    ASSERT_TRUE(store.saveMode(makeMode(QStringLiteral("Chat")), 1));
    ModesViewModel& modes = start();
    modes.setSelectedModeID(modes.modes().at(1).id);

    modes.deleteMode();
    EXPECT_EQ(names(modes.modes()), QStringList{"Email"});
    // Deleting the selected second mode moves the selection to the first remaining one; deleting
    // the last leaves nothing selected.
    EXPECT_EQ(modes.selectedModeID(), modes.modes().first().id);
    modes.deleteMode();
    EXPECT_TRUE(modes.modes().isEmpty());
    EXPECT_FALSE(modes.selectedModeID());
    EXPECT_TRUE(storedNames().isEmpty());
    // Nothing selected: nothing happens.
    modes.deleteMode();
    EXPECT_FALSE(modes.showToast());
}

TEST_F(ModesViewModelTest, ASelectedDefaultModeRemovedAtStartLeavesTheFirstRemainingOneSelected)
{
    // "Default" at position 0 is removed at start, so Email becomes the first mode and is
    // selected.
    ASSERT_TRUE(store.saveMode(makeMode(QStringLiteral("Default")), 0));
    ASSERT_TRUE(store.saveMode(makeMode(QStringLiteral("Email")), 1));
    ModesViewModel& modes = start();
    EXPECT_EQ(names(modes.modes()), QStringList{"Email"});
    EXPECT_EQ(modes.selectedModeID(), modes.modes().first().id);

    // The old view model is dropped before the rows change. Then only a "Default" row remains,
    // which the next start removes.
    viewModel.reset();
    ASSERT_TRUE(store.deleteMode(store.getAllModes().first().id));
    ASSERT_TRUE(store.saveMode(makeMode(QStringLiteral("Default")), 0));
    EXPECT_FALSE(start().selectedModeID()) << "nothing is left to select";
}

TEST_F(ModesViewModelTest, StoreFailuresShowTheirToastForOneAndAHalfSecondsAndChangeNothing)
{
    ASSERT_TRUE(store.saveMode(makeMode(QStringLiteral("Email")), 0));
    ModesViewModel& modes = start();
    const QList<Mode> before = modes.modes();
    // Without the table every store call below fails.
    ASSERT_TRUE(env.execute(QStringLiteral("DROP TABLE modes")));

    Mode changed = before.first();
    changed.prompt = QStringLiteral("Shorter");
    modes.saveMode(changed);
    EXPECT_TRUE(modes.showToast());
    EXPECT_EQ(modes.toastMessage(), QStringLiteral("Failed to save mode"));
    EXPECT_EQ(modes.modes(), before);

    // Timing: the first toast appears at 0 ms and hides at 1500 ms. The second error at 1000 ms
    // changes only the message: at 1499 the toast still shows, and at 1500 it is gone.
    scheduler.advance(1000);
    modes.createMode();
    EXPECT_EQ(modes.toastMessage(), QStringLiteral("Failed to create mode"));
    EXPECT_EQ(modes.modes(), before);
    // The first error's hide still ends the toast at its own time.
    scheduler.advance(499);
    EXPECT_TRUE(modes.showToast());
    scheduler.advance(1);
    EXPECT_FALSE(modes.showToast());

    // Deleting runs a statement that fails on the missing table.
    modes.deleteMode();
    EXPECT_TRUE(modes.showToast());
    EXPECT_EQ(modes.toastMessage(), QStringLiteral("Failed to delete mode"));
    EXPECT_EQ(modes.modes(), before);
    // A fresh error shows the toast again, and one full duration hides it.
    scheduler.advance(ModesViewModel::toastDurationMs);
    EXPECT_FALSE(modes.showToast());
}

TEST_F(ModesViewModelTest, ContextIsReadEveryTwoSecondsAndAfterEachChange)
{
    ASSERT_TRUE(store.saveMode(makeMode(QStringLiteral("Code"), {QStringLiteral("Visual Studio Code")}), 0));
    context = {QStringLiteral("Terminal"), QString()};
    ModesViewModel& modes = start();
    // Exactly one read happened during start.
    EXPECT_EQ(contextReads, 1);
    EXPECT_EQ(modes.currentContext(), context);
    EXPECT_FALSE(modes.matchedMode());

    context = {QStringLiteral("Code"), QString()};
    // The poll interval is 2000 ms: no read at 1999, the second read at 2000, and two more over
    // the next 4000, making 4.
    scheduler.advance(1999);
    EXPECT_EQ(contextReads, 1);
    scheduler.advance(1);
    EXPECT_EQ(contextReads, 2);
    ASSERT_TRUE(modes.matchedMode());
    EXPECT_EQ(modes.matchedMode()->name, QStringLiteral("Code"));
    scheduler.advance(4000);
    EXPECT_EQ(contextReads, 4);

    // A save and a creation read it again at once.
    modes.saveMode(modes.modes().first());
    modes.createMode();
    scheduler.settle();
    // Save and create each queue an immediate read; settle runs both, bringing the count to 6.
    EXPECT_EQ(contextReads, 6);
}

TEST_F(ModesViewModelTest, OverrideNameFallsBackToTheLastContextWhenItsModeIsDeleted)
{
    ASSERT_TRUE(store.saveMode(makeMode(QStringLiteral("Code"), {QStringLiteral("Kate")}), 0));
    ASSERT_TRUE(store.saveMode(makeMode(QStringLiteral("Formal")), 1));
    context = {QStringLiteral("Kate"), QString()};
    ModesViewModel& modes = start();
    LocalTranscriptionDatabase transcriptions(*env.database);
    // The coordinator is built on the same view model, so deletions made through the editor reach
    // it.
    ModeSelectionCoordinator coordinator(transcriptions, modes, env.notifications);

    coordinator.setModeOverride(modes.modes().at(1));
    EXPECT_EQ(coordinator.effectiveModeName(), QStringLiteral("Formal"));
    modes.setSelectedModeID(modes.modes().at(1).id);
    modes.deleteMode();
    EXPECT_EQ(coordinator.availableModes(), modes.modes());
    // With the override's mode gone, the effective name falls back to the mode matched from the
    // last context read, "Code".
    EXPECT_EQ(coordinator.effectiveModeName(), QStringLiteral("Code"));

    context = {QStringLiteral("Files"), QString()};
    scheduler.advance(ModesViewModel::contextPollIntervalMs);
    // After one poll the new context matches no mode, so the name becomes "Mode OFF".
    EXPECT_EQ(coordinator.effectiveModeName(), QStringLiteral("Mode OFF"));
}

} // namespace
