/*
 * Tests the task editor panel's model against a live board. The tests cover how Save's text and
 * enabling and the AI command field follow the key, texts and command, how a save trims and writes
 * through the board, how an AI rewrite replaces the description or keeps it on failure, that late
 * replies are dropped, and how a dictated task waits for its generated title. The fixture builds
 * each editor the way the page does, wiring its callbacks to the board and counting cancels.
 * Timing is driven by the manual scheduler and the loopback chat server, and the dictation
 * hand-over goes through the defaults that handOver writes.
 */
#include "TaskBoardTestSupport.h"

#include "platform/UuidText.h"
#include "tasks/board/TaskEditorModel.h"

#include <gtest/gtest.h>

namespace {

class TaskEditorModelTest : public BoardTestBase {
protected:
    // The board is opened before each test because every editor built here calls into it.
    TaskEditorModelTest() { openBoard(); }

    // An editor over the board, as the page builds it.
    std::unique_ptr<TaskEditorModel> openEditor(const TaskItem& task)
    {
        // Save goes to the board with the chosen tag, cancel only counts, and the last two let the
        // editor ask whether the board has titled a task and read back its stored title.
        TaskEditorModel::Board callbacks{
            [this](const TaskItem& edited, const QString& tag) { return board->saveEditedTask(edited, tag); },
            [this](const TaskItem&) { ++cancels; },
            [this](const QUuid& id) { return board->wasTitled(id); },
            [this](const QUuid& id) { return board->storedTitle(id); },
        };
        // A task the board does not contain opens as new, and the editor starts with the tag the
        // board keeps for that id.
        auto editor = std::make_unique<TaskEditorModel>(
            TaskEditorModel::Services{api, env.defaults, env.notifications, pasteboard, scheduler}, callbacks, task,
            !board->contains(task.id), board->editorTag(task.id));
        // Run right after construction so a hand-over written beforehand is seen; the title tests
        // show whether it starts the title wait and clears the generating flag.
        editor->checkPendingTitleGeneration();
        return editor;
    }

    TaskItem newItem(const QString& title, const QString& description)
    {
        // The sort order stays at its default of 0.
        TaskItem task = newTask(activeListId(), title);
        task.description = description;
        return task;
    }

    void titleGenerated(const QUuid& id, const QString& title)
    {
        // Shaped like a generator's notification: the task id as upper-case UUID text, the title,
        // and the generated flag set.
        env.notifications.post(QStringLiteral("TaskTitleGenerated"), {},
                               {{QStringLiteral("taskId"), UuidText::upper(id)},
                                {QStringLiteral("generatedTitle"), title},
                                {QStringLiteral("wasGenerated"), true}});
    }

    void handOver(const QUuid& id)
    {
        // The two defaults a dictation leaves behind: the task whose title is being generated, and
        // that generation is under way.
        env.defaults.setString(QStringLiteral("pendingTaskId"), UuidText::upper(id));
        env.defaults.setBool(QStringLiteral("pendingTaskIsGeneratingTitle"), true);
    }

    // Tells a cancel that reached the board from one the editor ignored.
    int cancels = 0;
};

// The Save button's text and the enabling of Save and the AI field, by key, description and command.
TEST_F(TaskEditorModelTest, SaveAndAIFieldFollowKeyDescriptionAndCommand)
{
    // One row per editor set-up: whether the task is new, whether the key is verified, the three
    // texts typed, and the expected button text, enabling and placeholder.
    struct Case {
        bool isNew;
        bool verified;
        QString title;
        QString description;
        QString command;
        QString saveText;
        bool canSave;
        bool aiEnabled;
        QString placeholder;
    };
    const QString noKey = QStringLiteral("Add your OpenAI key in Settings to run AI enhancements");
    const QString first = QStringLiteral("Add description first...");
    const QString ready = QStringLiteral("AI Command (e.g., 'Expand, make more concise or reword')");
    // Traces: an unverified new task with a description and command reads "Create with AI" but
    // cannot save; a description of only spaces and a newline blocks Enhance and asks for a
    // description first; a command of one space still turns Save into Enhance; a blank title
    // blocks saving a stored task while the AI field stays on.
    const QList<Case> cases = {
        {true, false, "t", "", "", "Create", true, false, noKey},
        {true, true, "t", "d", "x", "Create with AI", true, true, ready},
        {true, false, "t", "d", "x", "Create with AI", false, false, noKey},
        {false, true, "t", "d", "", "Save", true, true, ready},
        {false, true, "t", " \n ", "x", "Enhance", false, false, first},
        {false, true, "t", " d ", " ", "Enhance", true, true, ready},
        {false, true, " \n", "d", "", "Save", false, true, ready},
    };
    // Rows that are not new all reopen this one stored task; loading the board makes it count as
    // existing.
    const TaskItem stored = storeTask(QStringLiteral("stored"));
    board->loadTasks();
    for (const Case& c : cases) {
        // Verification is set per row, so each editor reads the state its row expects.
        setVerified(c.verified);
        TaskItem task = c.isNew ? newItem(c.title, c.description) : stored;
        auto editor = openEditor(task);
        editor->setTitle(c.title);
        editor->setDescription(c.description);
        editor->setAiCommand(c.command);
        EXPECT_EQ(editor->saveButtonText(), c.saveText);
        EXPECT_EQ(editor->canSave(), c.canSave) << qPrintable(c.saveText);
        EXPECT_EQ(editor->isAiFieldEnabled(), c.aiEnabled) << qPrintable(c.saveText);
        EXPECT_EQ(editor->aiPlaceholder(), c.placeholder);
    }
}

// Checks that save trims both texts and keeps the bookmark and tag, that cancel writes nothing,
// and that a refused write keeps the panel's texts.
TEST_F(TaskEditorModelTest, SaveStoresTrimmedTextsAndCancelStoresNothing)
{
    auto editor = openEditor(newItem(QString(), QString()));
    editor->setTitle(QStringLiteral("  Title "));
    editor->setDescription(QStringLiteral("\n body \n"));
    editor->toggleBookmark();
    editor->setSelectedTag(QStringLiteral("Research"));
    editor->save();
    // The panel waits in its saving state until the store has written the task.
    EXPECT_TRUE(editor->isSaving());
    EXPECT_FALSE(editor->canCancel());
    // The write completes asynchronously, so the test polls until the saving state ends.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !editor->isSaving(); }));
    EXPECT_FALSE(editor->saveError());
    ASSERT_EQ(board->tasks().size(), 1);
    EXPECT_EQ(board->tasks().first().title, QStringLiteral("Title"));
    EXPECT_EQ(board->tasks().first().description, QStringLiteral("body"));
    EXPECT_TRUE(board->tasks().first().isBookmarked);
    // The selected tag is read back through the board by the editor's id.
    EXPECT_EQ(board->editorTag(editor->editedId()), QStringLiteral("Research"));

    // An edit that is cancelled leaves the stored task as it was.
    auto again = openEditor(board->tasks().first());
    EXPECT_FALSE(again->isNew());
    EXPECT_EQ(again->selectedTag(), QStringLiteral("Research"));
    again->toggleBookmark();
    again->setTitle(QStringLiteral("changed"));
    // Cancel calls the board's cancel callback once and writes nothing; reloading from the store
    // shows the old title and bookmark.
    again->cancel();
    EXPECT_EQ(cancels, 1);
    board->loadTasks();
    EXPECT_EQ(board->tasks().first().title, QStringLiteral("Title"));
    EXPECT_TRUE(board->tasks().first().isBookmarked);

    // A refused save keeps the panel's texts and says so.
    ASSERT_TRUE(env.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON tasks BEGIN SELECT RAISE(ABORT, 'full'); END;")));
    auto refused = openEditor(newItem(QStringLiteral("new"), QString()));
    refused->save();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !refused->isSaving(); }));
    EXPECT_EQ(refused->saveError(), TaskEditorModel::notSavedMessage());
    EXPECT_FALSE(refused->isSaving());
    // The typed title stays in the panel after the failure.
    EXPECT_EQ(refused->title(), QStringLiteral("new"));
}

// Checks that a command makes save run a rewrite of the description instead of storing, and that
// an API error leaves description and command in place.
TEST_F(TaskEditorModelTest, EnhanceRewritesTheDescriptionAndAFailureKeepsEverything)
{
    setVerified(true);
    // The reply comes wrapped in quotes; the editor's description comes out without them.
    server.replyWith(QStringLiteral("\"Shorter text.\""));
    auto editor = openEditor(newItem(QStringLiteral("t"), QStringLiteral(" long text ")));
    editor->setAiCommand(QStringLiteral("shorter"));
    editor->save();
    EXPECT_TRUE(editor->isProcessingAI());
    EXPECT_FALSE(editor->canCancel());
    // Cancel while the rewrite runs is ignored: the cancel callback is never reached.
    editor->cancel();
    EXPECT_EQ(cancels, 0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !editor->isProcessingAI(); }));
    EXPECT_EQ(editor->description(), QStringLiteral("Shorter text."));
    // After a rewrite the command is cleared, so the button falls back to Create and nothing has
    // been stored.
    EXPECT_EQ(editor->aiCommand(), QString());
    EXPECT_EQ(editor->saveButtonText(), QStringLiteral("Create"));
    EXPECT_FALSE(editor->isSaving());
    EXPECT_TRUE(board->tasks().isEmpty());
    ASSERT_EQ(server.requests().size(), 1);
    // The second message carries the untrimmed description and the command; the double space is
    // the format's space plus the description's own leading one.
    EXPECT_TRUE(server.requests().first().messageContent(1).contains(QStringLiteral("Text:  long text \n\nInstruction: shorter")));

    // A 401 reply with an error body; the editor shows the status with the message and stays ready
    // to save again.
    server.setHandler([](const FakeChatServer::Request&) {
        FakeChatServer::Response response;
        response.status = 401;
        response.body = R"({"error":{"message":"Invalid key"}})";
        return response;
    });
    editor->setAiCommand(QStringLiteral("longer"));
    editor->save();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !editor->isProcessingAI(); }));
    EXPECT_EQ(editor->aiError(), QStringLiteral("API Error (401): Invalid key"));
    EXPECT_EQ(editor->description(), QStringLiteral("Shorter text."));
    EXPECT_EQ(editor->aiCommand(), QStringLiteral("longer"));
    EXPECT_TRUE(editor->canSave());
}

TEST_F(TaskEditorModelTest, ALateReplyNeverWritesIntoAClosedPanel)
{
    setVerified(true);
    server.setHandler([](const FakeChatServer::Request&) {
        FakeChatServer::Response response = FakeChatServer::chatReply(QStringLiteral("late"));
        // A held reply waits in the server until released, so the panel can be closed while the
        // request is open.
        response.hold = true;
        return response;
    });
    auto editor = openEditor(newItem(QStringLiteral("t"), QStringLiteral("text")));
    editor->setAiCommand(QStringLiteral("shorter"));
    editor->save();
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.heldCount() == 1; }));
    // The panel is closed before the reply comes; processing still ends but the description stays
    // as typed.
    editor->close();
    server.releaseHeld();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !editor->isProcessingAI(); }));
    EXPECT_EQ(editor->description(), QStringLiteral("text"));

    // One that outlives its panel altogether goes nowhere.
    auto gone = openEditor(newItem(QStringLiteral("t"), QStringLiteral("text")));
    gone->setAiCommand(QStringLiteral("shorter"));
    gone->save();
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.heldCount() == 1; }));
    // Here the editor is destroyed while its request is held; releasing the reply and running
    // events must reach nothing.
    gone.reset();
    server.releaseHeld();
    testsupport::processEvents();
}

TEST_F(TaskEditorModelTest, WithoutAKeyTheAISectionLeadsToOpenAIsSettings)
{
    auto editor = openEditor(newItem(QStringLiteral("t"), QStringLiteral("d")));
    // Opening settings writes the tab and provider to the defaults and posts the navigation
    // notification.
    editor->openProviderSettings();
    EXPECT_EQ(env.defaults.stringValue(QStringLiteral("pendingSettingsTab")), QStringLiteral("providers"));
    EXPECT_EQ(env.defaults.stringValue(QStringLiteral("pendingProviderSelection")), QStringLiteral("openai"));
    EXPECT_TRUE(env.postedNames().contains(QStringLiteral("NavigateToTab")));
}

// Trace: the indicator starts with the copy at 0 ms, a second copy at 1000 ms does not restart it,
// and it is off at 1500 ms.
TEST_F(TaskEditorModelTest, TheCopyConfirmationEndsOneAndAHalfSecondsAfterTheFirstCopy)
{
    auto editor = openEditor(newItem(QStringLiteral("t"), QString()));
    // An empty description copies nothing and shows no indicator.
    editor->copyDescription();
    EXPECT_FALSE(editor->showCopiedIndicator());
    editor->setDescription(QStringLiteral(" as typed "));
    editor->copyDescription();
    // The text is copied as typed, spaces included.
    EXPECT_EQ(pasteboard.text(), QStringLiteral(" as typed "));
    scheduler.advance(1000);
    editor->copyDescription();
    scheduler.advance(500);
    EXPECT_FALSE(editor->showCopiedIndicator());
}

// The title of a dictated task that is stored already: only the notification naming it fills it
// in; without one the stored title comes back after the chat client's time-out.
TEST_F(TaskEditorModelTest, ADictatedTaskTakesOnlyItsOwnGeneratedTitle)
{
    // Stored the way a dictation stores it, with the title equal to the description.
    const TaskItem stored = storeTask(QStringLiteral("buy milk"), TaskStatus::todo, false, QStringLiteral("buy milk"));
    board->loadTasks();
    handOver(stored.id);
    auto editor = openEditor(*board->pendingVoiceTask(QStringLiteral("buy milk")));
    EXPECT_FALSE(editor->isNew());
    EXPECT_TRUE(editor->isTitleLoading());
    EXPECT_FALSE(editor->isTitleEditable());
    // Opening the editor on the handed-over task consumed the generating flag.
    EXPECT_FALSE(env.defaults.hasStoredValue(QStringLiteral("pendingTaskIsGeneratingTitle")));
    QObject context;
    // Notifications do not reach the editor by themselves; the observer forwards them, and the
    // context object bounds its lifetime.
    env.notifications.addObserver(QStringLiteral("TaskTitleGenerated"), &context,
                                  [&](const Notification& n) { editor->handleTitleGenerated(n.userInfo); });

    // A title for another task and one without the generated flag are both ignored, so the editor
    // keeps waiting.
    titleGenerated(QUuid::createUuid(), QStringLiteral("Someone else's"));
    env.notifications.post(QStringLiteral("TaskTitleGenerated"), {},
                           {{QStringLiteral("taskId"), UuidText::upper(stored.id)}, {QStringLiteral("generatedTitle"), QStringLiteral("No flag")}});
    testsupport::processEvents();
    EXPECT_TRUE(editor->isTitleLoading());
    titleGenerated(stored.id, QStringLiteral("Milk"));
    testsupport::processEvents();
    EXPECT_FALSE(editor->isTitleLoading());
    EXPECT_EQ(editor->title(), QStringLiteral("Milk"));
    editor->save();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !editor->isSaving(); }));
    EXPECT_EQ(titles(board->tasks()), QStringList{"Milk"});

    // No title comes: the stored one is read back once the wait is over.
    const TaskItem other = storeTask(QStringLiteral("call Bo"), TaskStatus::todo, false, QStringLiteral("call Bo"));
    board->loadTasks();
    handOver(other.id);
    auto waiting = openEditor(other);
    EXPECT_TRUE(waiting->isTitleLoading());
    TaskItem fallback = other;
    fallback.title = QStringLiteral("Fallback");
    // The stored title changes behind the editor; when the wait ends the editor reads it back
    // through the board.
    ASSERT_TRUE(tasks->updateTask(fallback));
    scheduler.advance(TaskEditorModel::titleWaitMs);
    EXPECT_FALSE(waiting->isTitleLoading());
    EXPECT_EQ(waiting->title(), QStringLiteral("Fallback"));

    // The title came before the panel opened: no waiting, the stored title.
    handOver(stored.id);
    auto late = openEditor(stored);
    EXPECT_FALSE(late->isTitleLoading());
    EXPECT_EQ(late->title(), QStringLiteral("Milk"));
}

TEST_F(TaskEditorModelTest, ANewTaskWaitsForATitleOnlyWhenItHasNone)
{
    const QUuid id = QUuid::createUuid();
    handOver(id);
    // A new task that has a title starts no wait and leaves the hand-over flag stored.
    auto titled = openEditor(newItem(QStringLiteral("has one"), QStringLiteral("text")));
    EXPECT_FALSE(titled->isTitleLoading());
    EXPECT_TRUE(env.defaults.hasStoredValue(QStringLiteral("pendingTaskIsGeneratingTitle")));

    // The same hand-over is still pending, so a new task without a title waits and cannot be
    // saved.
    auto editor = openEditor(newItem(QString(), QStringLiteral("text")));
    EXPECT_TRUE(editor->isTitleLoading());
    EXPECT_FALSE(editor->canSave());
    // The id matches the hand-over; even with the flag false, the new task takes the title and can
    // be saved.
    editor->handleTitleGenerated({{QStringLiteral("taskId"), UuidText::upper(id)},
                                  {QStringLiteral("generatedTitle"), QStringLiteral("Text")},
                                  {QStringLiteral("wasGenerated"), false}});
    testsupport::processEvents();
    EXPECT_EQ(editor->title(), QStringLiteral("Text"));
    EXPECT_TRUE(editor->canSave());
}

} // namespace
