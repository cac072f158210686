/*
 * Tests the dialogs around task lists: the new-list dialog creating a list by name or from an AI
 * prompt through the board, the list picker's search and selection, and the AI specifications
 * dialog's editing, copying and saving. The fixture opens a board, builds the new-list dialog on
 * it and spies on its close request, which only a successful creation emits. Chat replies come
 * from the loopback server, which answerWith sets to return the project write-up for every request
 * except the action-plan one.
 */
#include "TaskBoardTestSupport.h"

#include "platform/UuidText.h"
#include "tasks/board/TaskListDialogModels.h"

#include <QSignalSpy>

namespace {

// The project write-up reply, compared as stored on the new list.
const QString kProjectPlan = QStringLiteral("# Plan\nShip it.");
// A fenced JSON array of three tasks, which a generation stores as three tasks in array order.
const QString kFencedTasks = QStringLiteral("```json\n[{\"title\":\"one\",\"description\":\"1\"},{\"title\":\"two\",\"description\":\"2\"},"
                                            "{\"title\":\"three\",\"description\":\"3\"}]\n```");

class TaskListDialogModelsTest : public BoardTestBase {
protected:
    TaskListDialogModelsTest()
    {
        openBoard();
        dialog = std::make_unique<NewTaskListModel>(*board, env.defaults, env.notifications);
        closes = std::make_unique<QSignalSpy>(dialog.get(), &NewTaskListModel::closeRequested);
    }

    // The project write-up first, then `planReply` for the tasks.
    void answerWith(FakeChatServer::Response planReply)
    {
        // The reply is chosen by whether the first message is the action-plan system prompt; any
        // other request gets the write-up.
        server.setHandler([planReply](const FakeChatServer::Request& request) {
            if (request.messageContent(0) == TasksAPI::actionPlanSystemPrompt())
                return planReply;
            return FakeChatServer::chatReply(kProjectPlan);
        });
    }

    void waitForTheGeneration()
    {
        // Stops when generation ends or the dialog closes; the long limit covers the two chat
        // round trips.
        ASSERT_TRUE(testsupport::waitUntil([&] { return !dialog->isGenerating() || !closes->isEmpty(); }, 10000));
    }

    std::unique_ptr<NewTaskListModel> dialog;
    std::unique_ptr<QSignalSpy> closes;
};

TEST_F(TaskListDialogModelsTest, ANameAloneCreatesTheListOnlyWhenItIsStored)
{
    // An empty name cannot create, and calling create anyway adds nothing to the board's one list.
    EXPECT_FALSE(dialog->canCreate());
    dialog->createNewList();
    EXPECT_EQ(board->taskLists().size(), 1);

    // A blank is a name, stored as typed, and the new list is the active one.
    dialog->setName(QStringLiteral(" "));
    ASSERT_TRUE(dialog->canCreate());
    dialog->createNewList();
    // Nothing starts a second list while the store writes this one.
    EXPECT_TRUE(dialog->isSaving());
    EXPECT_FALSE(dialog->canCreate());
    // The close request comes only after the list is stored.
    ASSERT_TRUE(closes->wait());
    EXPECT_EQ(closes->size(), 1);
    ASSERT_EQ(board->taskLists().size(), 2);
    EXPECT_EQ(tasks->activeList()->name, QStringLiteral(" "));
    EXPECT_EQ(board->activeTaskList()->name, QStringLiteral(" "));

    // A refused insert keeps the dialog open with its error and activates nothing.
    ASSERT_TRUE(env.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON task_lists BEGIN SELECT RAISE(ABORT, 'full'); END;")));
    const QUuid before = activeListId();
    dialog->setName(QStringLiteral("Refused"));
    dialog->createNewList();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !dialog->isSaving(); }));
    // The close count stays at one, so the dialog stays open.
    EXPECT_EQ(closes->size(), 1);
    EXPECT_EQ(dialog->errorMessage(), NewTaskListModel::savingFailedMessage());
    EXPECT_EQ(activeListId(), before);
    // The active id kept in the defaults, as upper-case UUID text, is untouched too.
    EXPECT_EQ(storedActiveId(), UuidText::upper(before));
    EXPECT_EQ(board->taskLists().size(), 2);
}

TEST_F(TaskListDialogModelsTest, WithoutAVerifiedKeyThePromptLeadsToTheProviderSettings)
{
    setVerified(false);
    EXPECT_FALSE(dialog->isPromptEnabled());
    EXPECT_EQ(dialog->promptPlaceholder(), QStringLiteral("Add your OpenAI key in Settings > Providers to use this feature"));
    dialog->openProviderSettings();
    EXPECT_EQ(env.defaults.stringValue(QStringLiteral("pendingSettingsTab")), QStringLiteral("providers"));
    EXPECT_EQ(env.defaults.stringValue(QStringLiteral("pendingProviderSelection")), QStringLiteral("openai"));
    EXPECT_TRUE(env.postedNames().contains(QStringLiteral("NavigateToTab")));

    // Read each time: a key verified meanwhile unlocks it.
    setVerified(true);
    EXPECT_TRUE(dialog->isPromptEnabled());
    EXPECT_EQ(dialog->promptPlaceholder(), QStringLiteral("e.g., 'Build a website' or 'Plan a marketing campaign'"));
}

TEST_F(TaskListDialogModelsTest, APromptGeneratesTheListAndAFailureKeepsWhatWasTyped)
{
    setVerified(true);
    // The chat model's answers fail first: a server error, then a reply that is not a list.
    struct Failure {
        int status;
        QString content;
        QString expected;
    };
    // Traces: a 500 reply gives some non-empty message with no text checked; a 200 reply holding
    // an object instead of an array gives a message containing "not a JSON array".
    const Failure failures[] = {
        {500, QString(), QString()},
        {200, QStringLiteral("{\"tasks\": []}"), QStringLiteral("not a JSON array")},
    };
    dialog->setName(QStringLiteral("Launch"));
    // A command of only spaces still sends the dialog down the generation path and is stored as
    // the prompt.
    dialog->setAICommand(QStringLiteral("  "));
    for (const Failure& failure : failures) {
        FakeChatServer::Response reply = FakeChatServer::chatReply(failure.content);
        reply.status = failure.status;
        if (failure.status != 200)
            reply.body = R"({"error":{"message":"Server exploded"}})";
        answerWith(reply);
        dialog->createNewList();
        // A new attempt clears the previous error before the reply arrives.
        EXPECT_FALSE(dialog->errorMessage()) << "a new attempt clears the error";
        waitForTheGeneration();
        EXPECT_TRUE(closes->isEmpty());
        ASSERT_TRUE(dialog->errorMessage());
        EXPECT_FALSE(dialog->errorMessage()->isEmpty());
        if (!failure.expected.isEmpty()) {
            EXPECT_TRUE(dialog->errorMessage()->contains(failure.expected)) << qPrintable(*dialog->errorMessage());
        }
        EXPECT_EQ(dialog->name(), QStringLiteral("Launch"));
        EXPECT_EQ(dialog->aiCommand(), QStringLiteral("  "));
        EXPECT_TRUE(dialog->canCreate());
        // A failed generation stores no list.
        EXPECT_EQ(board->taskLists().size(), 1);
    }

    // A held reply: the dialog is generating and takes no second creation or edit.
    FakeChatServer::Response held = FakeChatServer::chatReply(kFencedTasks);
    held.hold = true;
    answerWith(held);
    dialog->createNewList();
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.heldCount() == 1; }, 10000));
    EXPECT_TRUE(dialog->isGenerating());
    EXPECT_FALSE(dialog->canCreate());
    EXPECT_FALSE(dialog->isPromptEnabled());
    // Edits are refused while generating, so the name stays as it was.
    dialog->setName(QStringLiteral("Changed"));
    EXPECT_EQ(dialog->name(), QStringLiteral("Launch"));
    server.releaseHeld();
    waitForTheGeneration();
    EXPECT_EQ(closes->size(), 1);
    ASSERT_TRUE(board->activeTaskList());
    EXPECT_EQ(board->activeTaskList()->name, QStringLiteral("Launch"));
    EXPECT_EQ(board->activeTaskList()->originalPrompt, QStringLiteral("  "));
    EXPECT_EQ(board->activeTaskList()->projectPlan, kProjectPlan);
    EXPECT_EQ(titles(board->tasks()), (QStringList{"one", "two", "three"}));
    // Sort orders follow the array order from zero.
    EXPECT_EQ(sortOrders(board->tasks()), (QList<qint64>{0, 1, 2}));
}

TEST_F(TaskListDialogModelsTest, AGenerationWhosePageWentAwayStillStoresItsList)
{
    setVerified(true);
    FakeChatServer::Response held = FakeChatServer::chatReply(kFencedTasks);
    held.hold = true;
    answerWith(held);
    dialog->setName(QStringLiteral("Orphan"));
    dialog->setAICommand(QStringLiteral("plan a party"));
    dialog->createNewList();
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.heldCount() == 1; }, 10000));
    // Both the dialog and the board are destroyed while the reply is held; the generation still
    // finishes against the store.
    dialog.reset();
    board.reset();
    server.releaseHeld();
    // The profile is refreshed once the list and its tasks are stored.
    ASSERT_TRUE(testsupport::waitUntil([&] { return profileRefreshes == 1; }, 10000));
    ASSERT_TRUE(tasks->activeList());
    EXPECT_EQ(tasks->activeList()->name, QStringLiteral("Orphan"));
    // Checked through the task store directly, since the board is gone.
    EXPECT_EQ(titles(tasks->activeListTasks()), (QStringList{"one", "two", "three"}));
}

TEST_F(TaskListDialogModelsTest, ThePickerSearchesNamesAndActivatesTheClickedList)
{
    const TaskList homework = newList(QStringLiteral("Homework"));
    const TaskList items = newList(QStringLiteral("WORK ITEMS"));
    const TaskList garden = newList(QStringLiteral("Garden"));
    const QList<TaskList> lists{homework, items, garden};
    // Matching ignores case and keeps the search's spaces: " work" matches nothing because no name
    // has a space before "work", while " items" matches "WORK ITEMS"; an empty search keeps every
    // list in its order.
    const struct {
        const char* search;
        QStringList names;
    } cases[] = {
        {"", {"Homework", "WORK ITEMS", "Garden"}},
        {"work", {"Homework", "WORK ITEMS"}},
        {" work", {}},
        {" items", {"WORK ITEMS"}},
        {"zzz", {}},
    };
    for (const auto& searchCase : cases) {
        QStringList names;
        for (const TaskList& list : TaskListPicker::filteredLists(lists, QString::fromUtf8(searchCase.search)))
            names.append(list.name);
        EXPECT_EQ(names, searchCase.names) << searchCase.search;
    }

    // Clicking the active list activates it again, with its notification.
    const TaskList active = *board->activeTaskList();
    // Selecting the list that is already active still posts the change notification.
    TaskListPicker::selectList(*board, active);
    EXPECT_TRUE(env.postedNames().contains(QStringLiteral("ActiveTaskListChanged")));
    EXPECT_EQ(board->activeTaskList()->id, active.id);
}

TEST_F(TaskListDialogModelsTest, TheSpecificationsAreEditedCopiedAndSavedAsAbsentWhenEmptied)
{
    TaskList list = newList(QStringLiteral("Generated"));
    list.originalPrompt = QStringLiteral("plan a party");
    list.projectPlan = kProjectPlan;
    AISpecificationsModel dialog(list, pasteboard);
    EXPECT_EQ(dialog.projectPlan(), kProjectPlan);
    EXPECT_FALSE(dialog.hasChanges());

    // Each tab edits its own text; Copy takes the shown tab's unsaved text.
    dialog.editText(AISpecificationsModel::projectPlanTab, QString());
    dialog.selectTab(AISpecificationsModel::originalPromptTab);
    dialog.editText(AISpecificationsModel::originalPromptTab, QStringLiteral("  "));
    dialog.copyCurrentText();
    EXPECT_EQ(pasteboard.text(), QStringLiteral("  "));
    dialog.selectTab(AISpecificationsModel::projectPlanTab);
    dialog.copyCurrentText();
    EXPECT_EQ(pasteboard.text(), QString());
    EXPECT_TRUE(dialog.hasChanges());

    // The saved copy has the emptied plan as absent, the blank prompt kept as typed, and the name
    // and creation time unchanged, with a new update time.
    const std::optional<TaskList> saved = dialog.saveChanges();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->projectPlan, std::nullopt);
    EXPECT_EQ(saved->originalPrompt, QStringLiteral("  "));
    EXPECT_EQ(saved->createdAt, list.createdAt);
    EXPECT_NE(saved->updatedAt, list.updatedAt);
    EXPECT_EQ(saved->name, list.name);

    // Without a list there is nothing to save; an edit back to the old text still counts.
    AISpecificationsModel empty(std::nullopt, pasteboard);
    EXPECT_EQ(empty.projectPlan(), QString());
    empty.editText(AISpecificationsModel::projectPlanTab, QStringLiteral("x"));
    empty.editText(AISpecificationsModel::projectPlanTab, QString());
    EXPECT_TRUE(empty.hasChanges());
    EXPECT_FALSE(empty.saveChanges());
}

} // namespace
