/*
 * Runs the parser on whole utterances and checks four things: what it returns, what it writes to
 * the note and task stores, what it posts on the notification center and what it sends to the fake
 * chat server. The fixture passes one shared clock field, one key field and one observer list to
 * every service, so a test moves time by assigning now and reads notifications from posted. Title
 * requests keep running after parse returns. Tests hold the fake server's reply, edit the item,
 * release the reply and wait for its notification, so the order of steps in each test matters.
 */
#include "AwaitTask.h"
#include "FakeChatServer.h"
#include "QStringPrinting.h"

#include "activity/ActivityManager.h"
#include "notes/NotesManager.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/UuidText.h"
#include "processing/OpenAIService.h"
#include "processing/ParserService.h"
#include "names/NotificationNames.h"
#include "navigation/SidebarTab.h"
#include "names/UserDefaultsKeys.h"
#include "storage/DatabaseManager.h"
#include "storage/DatabaseWorker.h"
#include "storage/SqlStatement.h"
#include "storage/VocabularyReplacement.h"
#include "tasks/TasksManager.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QThreadPool>

using testsupport::awaitTask;
using testsupport::waitUntil;

namespace {

// The parser on a real database in a temporary folder, with the real note, task and statistics
// stores, and a chat client that talks to a local fake chat server.
class ParserCommandsTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so the folder exists before the database and
    // defaults files, and the server exists before the chat client asks for its base URL. The
    // lambdas capture this, so every service sees later changes to apiKey and now on each call.
    ParserCommandsTest()
        : database(folder.path())
        , defaults(folder.filePath(QStringLiteral("defaults.ini")))
        , chat(defaults, [this](const QString&) { return apiKey; }, server.baseUrl())
        , notes(database, worker, defaults, center, [this] { return now; })
        , activity(database, worker, defaults, center, notes, [this] { return now; })
        , tasks(database, worker, defaults, center, activity, [this] { return now; })
        , parser(database, defaults, center, chat, notes, tasks, activity, [this] { return now; })
    {
        // An empty name with a null object is how this observer receives the notifications the
        // tests inspect; they are kept in posting order.
        center.addObserver(QString(), nullptr, [this](const Notification& notification) { posted.append(notification); });
    }

    // A late title request may still be reading the key on a worker when a test ends; the key
    // source reads this fixture, so wait for it before the members go.
    ~ParserCommandsTest() override { QThreadPool::globalInstance()->waitForDone(); }

    // Waits for the parse coroutine. If it never finishes, the expectation fails and the text
    // <unfinished> is returned; no test expects that text, so the caller's comparison fails too
    // instead of matching an empty result.
    QString parse(const QString& text)
    {
        const auto outcome = awaitTask(parser.parse(text));
        EXPECT_TRUE(outcome.finished);
        return outcome.value.value_or(QStringLiteral("<unfinished>"));
    }

    // Scans every recorded notification in posting order, so first() on the result is the earliest
    // one with that name.
    QList<Notification> postedNamed(const char* name) const
    {
        QList<Notification> result;
        for (const Notification& notification : posted) {
            if (notification.name == QLatin1String(name))
                result.append(notification);
        }
        return result;
    }

    // Dereferences with no check, so call it only while an active note list exists.
    NotesList activeNotes() { return *notes.getActiveList(); }

    // Puts a new note on the current active list with a fresh id, defaulting to the General
    // category, and returns the stored note that createNote gives back, dereferenced with no
    // check.
    NoteItem addNote(const QString& voiceKey, const QString& text, const QString& category = QStringLiteral("General"))
    {
        NoteItem note;
        note.id = UuidText::make();
        note.listId = activeNotes().id;
        note.voiceKey = voiceKey;
        note.noteText = text;
        note.category = category;
        return *notes.createNote(note);
    }

    qint64 notesUsedStatistic()
    {
        // Holds the database lock while reading the single statistics row; if the row is missing
        // the count is zero.
        auto lock = database.lock();
        SqlStatement statement(database.db(), "SELECT notes_used FROM activity_stats WHERE id = 1;");
        return statement.next() ? statement.int64(0) : 0;
    }

    qint64 usesOf(const NoteItem& note)
    {
        auto lock = database.lock();
        SqlStatement statement(database.db(), "SELECT uses FROM notes WHERE id = ?;");
        // Binds the id in its upper-case text form; a return of -1 tells a missing row apart from
        // a note with zero uses.
        statement.bindText(1, UuidText::upper(note.id));
        return statement.next() ? statement.int64(0) : -1;
    }

    // Stamps the task with the current clock and adds it to the active list. When sortOrder values
    // are equal, the task added last is listed first, as InsertTaskByNumber relies on.
    TaskItem addTask(const QString& title, const QString& description, qint64 sortOrder)
    {
        TaskItem task;
        task.id = UuidText::make();
        task.title = title;
        task.description = description;
        task.listId = tasks.activeList()->id;
        task.sortOrder = sortOrder;
        task.createdAt = now;
        task.updatedAt = now;
        tasks.addTask(task);
        return task;
    }

    void holdReplies(const QString& content)
    {
        // Every later chat request gets this content as its reply, but held: the server keeps the
        // response until releaseHeld. This lets a test act while a title request is in flight.
        server.setHandler([content](const FakeChatServer::Request&) {
            FakeChatServer::Response response = FakeChatServer::chatReply(content);
            response.hold = true;
            return response;
        });
    }

    // AI Edit is off until this flag is set. Before that, the edit phrase is treated as plain
    // dictation and nothing is sent to the server.
    void enableAIEdit() { defaults.setBool(QLatin1String(UserDefaultsKeys::toolAiEditEnabled), true); }

    testsupport::TempFolder folder;
    // Fixed UTC clock that every service reads through the lambdas. Tests advance it to order new
    // notes and to check when updatedAt was stamped.
    QDateTime now = QDateTime(QDate(2026, 3, 5), QTime(14, 7), Qt::UTC);
    DatabaseManager database;
    DatabaseWorker worker;
    UserDefaults defaults;
    NotificationCenter center;
    FakeChatServer server;
    // Read by the chat client through the key lambda on each request; reset() makes the key
    // missing for the calls that follow.
    std::optional<QString> apiKey = QStringLiteral("sk-test");
    OpenAIService chat;
    NotesManager notes;
    ActivityManager activity;
    TasksManager tasks;
    ParserService parser;
    QList<Notification> posted;
};

// Known filler phrases are dropped after trimming and give an empty result. A different final
// punctuation mark keeps the text, and blank input comes back exactly as given, spaces included.
TEST_F(ParserCommandsTest, HallucinationsEndTheParse)
{
    EXPECT_EQ(parse(QStringLiteral("  Thank you for watching.  ")), QString());
    EXPECT_EQ(parse(QStringLiteral(" so yeah ")), QString());
    EXPECT_EQ(parse(QStringLiteral("thank you for watching!")), QStringLiteral("thank you for watching!"));
    EXPECT_EQ(parse(QStringLiteral("   ")), QStringLiteral("   "));
}

// Creating a note stores the spoken content at once as both its key and its text, then asks the
// chat server for a title and a key. When the reply lands, only the key, the description and
// updatedAt change, so edits the user made in the meantime survive.
TEST_F(ParserCommandsTest, VoiceNoteIsTitledLaterAndTheUsersEditsSurvive)
{
    holdReplies(QStringLiteral(R"({"title": "Groceries", "voiceKey": "milk list"})"));
    // Matching ignores case and the comma and period in the spoken command. The command takes the
    // whole utterance, so the result is empty and nothing is typed.
    EXPECT_EQ(parse(QStringLiteral("Talvo, create note. Buy milk and eggs.")), QString());

    QList<NoteItem> made = notes.getNotes(activeNotes().id);
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(made[0].voiceKey, QStringLiteral("Buy milk and eggs."));
    EXPECT_EQ(made[0].noteText, QStringLiteral("Buy milk and eggs."));
    EXPECT_EQ(made[0].description, QString());
    EXPECT_EQ(made[0].category, QStringLiteral("General"));

    // The title request is in flight; meanwhile the user edits the note.
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    const FakeChatServer::Request request = server.requests().last();
    EXPECT_EQ(request.messageContent(0), ParserService::noteMetadataSystemPrompt());
    EXPECT_EQ(request.messageContent(1), QStringLiteral("Buy milk and eggs."));
    // The metadata request asks for a JSON object reply; the task title request further down sends
    // no response_format.
    EXPECT_EQ(request.json().value(QLatin1String("response_format")).toObject().value(QLatin1String("type")).toString(), QStringLiteral("json_object"));
    NoteItem edited = made[0];
    edited.noteText = QStringLiteral("Buy milk, eggs and bread.");
    edited.category = QStringLiteral("Shopping");
    edited.isBookmarked = true;
    ASSERT_TRUE(notes.updateNote(edited));
    // Nothing has been posted yet, because createNoteWithText only comes after the title work
    // ends.
    EXPECT_TRUE(postedNamed(NotificationNames::createNoteWithText).isEmpty());

    // Moving the clock before the release shows that updatedAt is stamped when the title arrives,
    // not when the note was made.
    now = now.addSecs(30);
    server.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return !postedNamed(NotificationNames::createNoteWithText).isEmpty(); }));

    const NoteItem titled = *notes.getNote(edited.id);
    EXPECT_EQ(titled.voiceKey, QStringLiteral("milk list"));
    EXPECT_EQ(titled.description, QStringLiteral("Groceries"));
    EXPECT_EQ(titled.noteText, QStringLiteral("Buy milk, eggs and bread."));
    EXPECT_EQ(titled.category, QStringLiteral("Shopping"));
    EXPECT_TRUE(titled.isBookmarked);
    EXPECT_EQ(titled.updatedAt, now);

    const QVariantMap info = postedNamed(NotificationNames::createNoteWithText).first().userInfo;
    // The notification carries the text as it was spoken, not the edited text, together with the
    // upper-case id.
    EXPECT_EQ(info.value(QLatin1String(NotificationUserInfoKeys::noteText)).toString(), QStringLiteral("Buy milk and eggs."));
    EXPECT_EQ(info.value(QLatin1String(NotificationUserInfoKeys::noteId)).toString(), UuidText::upper(edited.id));
}

// Each row is parsed in turn against the same store. getNotes lists the newest note first, so
// after.first() is the note just made.
TEST_F(ParserCommandsTest, CreateNoteVariants)
{
    struct Case {
        const char* text;
        const char* noteText; // nullptr: no note, the text goes on
    };
    // Text before the wake word is dropped. "notes" matches as "note" and leaves the s in the
    // content. With two commands, only the text after the longer, punctuated variant is kept.
    // Content that is empty or only punctuation makes no note, and the utterance comes back as
    // typed.
    const Case cases[] = {
        {"Remind me: talvo create note call the dentist", "call the dentist"},
        {"talvo create notes about the launch", "s about the launch"},
        {"talvo create note first, talvo, create, note. second", "second"},
        {"🙂 talvo create note with emoji", "with emoji"},
        {"talvo create note", nullptr},
        {"talvo create note ... !", nullptr},
    };
    // Every title reply is unreadable here, so each note keeps its spoken content as its key.
    server.replyWith(QStringLiteral("not json"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        now = now.addSecs(1); // the newest note comes first
        const qsizetype before = notes.getNotes(activeNotes().id).size();
        const QString result = parse(QString::fromUtf8(c.text));
        const QList<NoteItem> after = notes.getNotes(activeNotes().id);
        if (c.noteText) {
            EXPECT_EQ(result, QString());
            ASSERT_EQ(after.size(), before + 1);
            EXPECT_EQ(after.first().noteText, QString::fromUtf8(c.noteText));
        } else {
            EXPECT_EQ(result, QString::fromUtf8(c.text));
            EXPECT_EQ(after.size(), before);
        }
    }
    // Titles that are not a JSON object of texts leave the content as the voice key.
    ASSERT_TRUE(waitUntil([&] { return postedNamed(NotificationNames::createNoteWithText).size() == 4; }));
    for (const NoteItem& note : notes.getNotes(activeNotes().id)) {
        EXPECT_EQ(note.voiceKey, note.noteText);
        EXPECT_EQ(note.description, QString());
    }
}

// Each failure still posts createNoteWithText and leaves the note as it was made: the key is the
// spoken content and there is no description. The three failures are a missing key, a title that
// is not a string, and a 500 reply.
TEST_F(ParserCommandsTest, TitleFailuresKeepTheNoteAsMade)
{
    const std::pair<const char*, std::function<void()>> failures[] = {
        {"no key", [this] { apiKey.reset(); }},
        {"number as title", [this] { apiKey = QStringLiteral("sk"); server.replyWith(QStringLiteral(R"({"title": 5, "voiceKey": "x"})")); }},
        {"server error", [this] {
             server.setHandler([](const FakeChatServer::Request&) {
                 FakeChatServer::Response response;
                 response.status = 500;
                 return response;
             });
         }},
    };
    // Counts notifications across cases, so each case waits for its own title attempt to end
    // before the next failure is set up.
    int expectedNotifications = 0;
    for (const auto& [name, arrange] : failures) {
        SCOPED_TRACE(name);
        arrange();
        now = now.addSecs(1);
        // The case name is the note content, so the key check below can compare the key against
        // it.
        EXPECT_EQ(parse(QStringLiteral("talvo create note ") + QString::fromUtf8(name)), QString());
        ++expectedNotifications;
        ASSERT_TRUE(waitUntil([&] { return postedNamed(NotificationNames::createNoteWithText).size() == expectedNotifications; }));
        // first() is this case's note, because the clock moved one second ahead for it.
        const NoteItem note = notes.getNotes(activeNotes().id).first();
        EXPECT_EQ(note.voiceKey, QString::fromUtf8(name));
        EXPECT_EQ(note.description, QString());
    }
}

TEST_F(ParserCommandsTest, WithoutANoteListTheCommandIsDictated)
{
    // With the active note list deleted there is nowhere to store the note, so the command is
    // returned as dictation and no title request is sent.
    ASSERT_TRUE(notes.deleteList(activeNotes()));
    EXPECT_EQ(parse(QStringLiteral("talvo create note buy milk")), QStringLiteral("talvo create note buy milk"));
    EXPECT_TRUE(server.requests().isEmpty());
}

// A copy command must be the whole utterance apart from spacing and punctuation; trailing words
// turn it into dictation. A matched command saves the selection as a note, with spaces and edge
// commas trimmed, and clears the captured selection. A selection that trims to nothing also falls
// back to dictation.
TEST_F(ParserCommandsTest, CopyNoteUsesTheCapturedSelection)
{
    server.replyWith(QStringLiteral("{}"));
    parser.capturedSelectedText = QStringLiteral(", quarterly numbers ,");
    EXPECT_EQ(parse(QStringLiteral("talvo copy note please")), QStringLiteral("talvo copy note please"));
    EXPECT_TRUE(notes.getNotes(activeNotes().id).isEmpty());

    parser.capturedSelectedText = QStringLiteral(", quarterly numbers ,");
    EXPECT_EQ(parse(QStringLiteral("  Talvo, copy note. ")), QString());
    EXPECT_FALSE(parser.capturedSelectedText.has_value());
    ASSERT_EQ(notes.getNotes(activeNotes().id).size(), 1);
    EXPECT_EQ(notes.getNotes(activeNotes().id).first().noteText, QStringLiteral("quarterly numbers"));

    // Nothing selected: the phrase is dictated.
    parser.capturedSelectedText = QStringLiteral(" , ");
    EXPECT_EQ(parse(QStringLiteral("talvo copy note")), QStringLiteral("talvo copy note"));
    EXPECT_EQ(notes.getNotes(activeNotes().id).size(), 1);
}

TEST_F(ParserCommandsTest, InsertNoteByVoiceKey)
{
    // Inserting replaces the command and everything after it with the note's text, and keeps what
    // came before it. Each insertion adds one to the note's uses and to notes_used, and posts
    // noteUsed once.
    const NoteItem shortKey = addNote(QStringLiteral("address"), QStringLiteral("12 Short Street"));
    addNote(QStringLiteral("home address"), QStringLiteral("1 Long Road"));
    // Both keys match "home address"; the row that comes first wins.
    EXPECT_EQ(parse(QStringLiteral("Send it to talvo insert note home address thanks")), QStringLiteral("Send it to 12 Short Street"));
    EXPECT_EQ(usesOf(shortKey), 1);
    EXPECT_EQ(notesUsedStatistic(), 1);
    EXPECT_EQ(postedNamed(NotificationNames::noteUsed).size(), 1);

    // No key matches, so the utterance is returned unchanged.
    EXPECT_EQ(parse(QStringLiteral("talvo insert note nothing like it")), QStringLiteral("talvo insert note nothing like it"));
}

// Substitute notes are replaced wherever their key appears, in any case, with no wake word. The
// result goes through punctuation spacing, which removes the space before a period and can add a
// closing period.
TEST_F(ParserCommandsTest, SubstituteNotesAreReplacedWithoutTheWakeWord)
{
    const NoteItem address = addNote(QStringLiteral("my address"), QStringLiteral("1 Main Street"), QStringLiteral("Substitute"));
    addNote(QStringLiteral("sig"), QStringLiteral("S."), QStringLiteral("Substitute"));
    addNote(QStringLiteral("signature"), QStringLiteral("Kind regards, Ann"), QStringLiteral("Substitute"));
    const NoteItem mail = addNote(QStringLiteral("e-mail"), QStringLiteral("ann@example.com"), QStringLiteral("Substitute"));
    addNote(QStringLiteral("my name"), QStringLiteral("Ann"), QStringLiteral("General"));

    EXPECT_EQ(parse(QStringLiteral("Please insert My Address .")), QStringLiteral("Please insert 1 Main Street."));
    EXPECT_EQ(usesOf(address), 1);
    // "sig" is also a key, yet "signature" is replaced as a whole rather than as "S." followed by
    // "nature".
    EXPECT_EQ(parse(QStringLiteral("thanks signature")), QStringLiteral("thanks Kind regards, Ann."));
    // The hyphen-less spelling matches the key, but the key as written is not in the text.
    EXPECT_EQ(parse(QStringLiteral("send my email")), QStringLiteral("send my email."));
    EXPECT_EQ(usesOf(mail), 0);
    // Only "Substitute" notes are replaced without the wake word.
    EXPECT_EQ(parse(QStringLiteral("this is my name")), QStringLiteral("this is my name"));
    // Two insertions were counted, the address and the signature; the unmatched e-mail and the
    // General note add nothing.
    EXPECT_EQ(notesUsedStatistic(), 2);
}

TEST_F(ParserCommandsTest, InsertTaskByNumber)
{
    // Inserted at the top each, so the list reads: first, second, third.
    addTask(QStringLiteral("Third"), QStringLiteral("costs $5 \\ each"), 0);
    addTask(QStringLiteral("Second"), QString(), 0);
    addTask(QStringLiteral("First"), QStringLiteral("Start"), 0);
    // Tasks are numbered from 1 in list order. A number in digits, with "#", as a word, or joined
    // to "task" picks a task. The command and the number become "title: description", or just the
    // title when the description is empty, and text around them is kept. Every command in the
    // utterance is replaced. A number past the end of the list leaves the utterance as typed. "$"
    // and backslashes in the description come through literally.
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"talvo insert task 3", "Third: costs $5 \\ each"},
        {"Next: talvo, insert task #3.", "Next: Third: costs $5 \\ each."},
        {"Talvo insert, task three", "Third: costs $5 \\ each"},
        {"talvo, insert, task 1 and talvo insert task two", "First: Start and Second"},
        {"talvo insert task 12", "talvo insert task 12"},
        {"talvo insert task 4", "talvo insert task 4"},
        {"talvo insert task1", "First: Start"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
}

TEST_F(ParserCommandsTest, VoiceTaskIsTitledLaterAndTheUsersEditsSurvive)
{
    holdReplies(QStringLiteral("Send invoice to Anna"));
    EXPECT_EQ(parse(QStringLiteral("Talvo, create task. Send the invoice to Anna.")), QString());
    // Added after the voice task with a higher sortOrder, so it must still be last once the title
    // arrives.
    const TaskItem older = addTask(QStringLiteral("Older"), QString(), 5);

    QList<TaskItem> listed = tasks.fetchTasks(tasks.activeList()->id);
    ASSERT_EQ(listed.size(), 2);
    TaskItem made = listed.first();
    EXPECT_EQ(made.title, QStringLiteral("Send the invoice to Anna."));
    EXPECT_EQ(made.description, QStringLiteral("Send the invoice to Anna."));
    EXPECT_EQ(made.status, TaskStatus::todo);
    ASSERT_TRUE(waitUntil([&] { return !postedNamed(NotificationNames::navigateToTab).isEmpty(); }));
    EXPECT_EQ(postedNamed(NotificationNames::navigateToTab).first().object.value<SidebarTab>(), SidebarTab::tasks);

    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    EXPECT_EQ(server.requests().last().messageContent(0), ParserService::taskTitleSystemPrompt());
    // The task title request asks for plain text; no JSON format is set.
    EXPECT_FALSE(server.requests().last().json().contains(QLatin1String("response_format")));
    made.status = TaskStatus::inProgress;
    made.description = QStringLiteral("Invoice 42, due Friday");
    made.isBookmarked = true;
    ASSERT_TRUE(tasks.updateTask(made));

    now = now.addSecs(60);
    server.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return !postedNamed(NotificationNames::taskTitleGenerated).isEmpty(); }));

    const TaskItem titled = tasks.fetchTasks(made.listId).first();
    EXPECT_EQ(titled.title, QStringLiteral("Send invoice to Anna"));
    EXPECT_EQ(titled.description, QStringLiteral("Invoice 42, due Friday"));
    EXPECT_EQ(titled.status, TaskStatus::inProgress);
    EXPECT_TRUE(titled.isBookmarked);
    // Setting the title does not reorder the list.
    EXPECT_EQ(tasks.fetchTasks(made.listId).last().id, older.id);

    const QVariantMap info = postedNamed(NotificationNames::taskTitleGenerated).first().userInfo;
    EXPECT_EQ(info.value(QLatin1String(NotificationUserInfoKeys::taskId)).toString(), UuidText::upper(made.id));
    EXPECT_EQ(info.value(QLatin1String(NotificationUserInfoKeys::generatedTitle)).toString(), QStringLiteral("Send invoice to Anna"));
    EXPECT_TRUE(info.value(QLatin1String(NotificationUserInfoKeys::wasGenerated)).toBool());
}

TEST_F(ParserCommandsTest, VoiceTaskWithoutAKeyKeepsItsSentence)
{
    // With no key, the title stays as the words after the command, and taskTitleGenerated is still
    // posted, with wasGenerated false. "Before lunch" is dropped with the text before the wake
    // word.
    apiKey.reset();
    EXPECT_EQ(parse(QStringLiteral("Before lunch talvo create task call the bank")), QString());
    ASSERT_TRUE(waitUntil([&] { return !postedNamed(NotificationNames::taskTitleGenerated).isEmpty(); }));
    const QVariantMap info = postedNamed(NotificationNames::taskTitleGenerated).first().userInfo;
    EXPECT_EQ(info.value(QLatin1String(NotificationUserInfoKeys::generatedTitle)).toString(), QStringLiteral("call the bank"));
    EXPECT_FALSE(info.value(QLatin1String(NotificationUserInfoKeys::wasGenerated)).toBool());
    EXPECT_EQ(tasks.fetchTasks(tasks.activeList()->id).first().title, QStringLiteral("call the bank"));
}

TEST_F(ParserCommandsTest, TaskDeletedBeforeItsTitleStaysDeleted)
{
    // A title that arrives for a deleted task must not bring the task back, even though the
    // notification is still posted.
    holdReplies(QStringLiteral("Late title"));
    EXPECT_EQ(parse(QStringLiteral("talvo create task water the plants")), QString());
    const TaskItem made = tasks.fetchTasks(tasks.activeList()->id).first();
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    ASSERT_TRUE(tasks.deleteTask(made.id));
    server.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return !postedNamed(NotificationNames::taskTitleGenerated).isEmpty(); }));
    EXPECT_TRUE(tasks.fetchTasks(made.listId).isEmpty());
}

TEST_F(ParserCommandsTest, CreateTaskThatCannotCompleteIsDictated)
{
    // A command with no content, or with no task list to add to, comes back as dictation.
    // processEvents lets queued posts arrive before the test checks that no navigation was posted
    // and no request was sent.
    EXPECT_EQ(parse(QStringLiteral("talvo create task")), QStringLiteral("talvo create task"));
    ASSERT_TRUE(tasks.deleteTaskList(tasks.activeList()->id));
    EXPECT_EQ(parse(QStringLiteral("talvo create task buy milk")), QStringLiteral("talvo create task buy milk"));
    testsupport::processEvents();
    EXPECT_TRUE(postedNamed(NotificationNames::navigateToTab).isEmpty());
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(ParserCommandsTest, AIEditRewritesTheSelection)
{
    // The reply is fenced, so this test also checks that the fence and its language line are
    // stripped.
    server.replyWith(QStringLiteral("```text\nBonjour à tous.\n```"));
    EXPECT_EQ(parse(QStringLiteral("talvo edit make it formal")), QStringLiteral("talvo edit make it formal"));
    EXPECT_TRUE(server.requests().isEmpty());

    enableAIEdit();
    parser.capturedSelectedText = QStringLiteral("Hello everyone.");
    // The instruction after the phrase and the captured selection are sent to the server. The
    // reply replaces the whole utterance, text before the wake word included. The selection is
    // used up, and the provider preference is recorded.
    EXPECT_EQ(parse(QStringLiteral("Hello there, talvo, edit translate to French")), QStringLiteral("Bonjour à tous."));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().messageContent(0), ParserService::aiEditSystemPrompt());
    // The user message holds the instruction, a blank line, then the selected text.
    EXPECT_EQ(server.requests().first().messageContent(1), QStringLiteral("Instruction: translate to French\n\nText: Hello everyone."));
    EXPECT_FALSE(parser.capturedSelectedText.has_value());
    EXPECT_EQ(defaults.stringValue(QLatin1String(UserDefaultsKeys::quillvoicePreferredLlmProvider)), QStringLiteral("openai"));

    // The previous call used up the selection, so this call gets the select-first error message
    // instead of a request.
    EXPECT_EQ(parse(QStringLiteral("talvo edit shorter")),
              QStringLiteral("❌ AI Edit: Please select the text you want to edit first, then use the voice command"));
    // "editor" is not the phrase "edit", so nothing is sent.
    EXPECT_EQ(parse(QStringLiteral("talvo editor fix this")), QStringLiteral("talvo editor fix this"));
}

// A 401 status and a missing key give the same missing-key message. Other statuses report their
// code. A 200 reply with no string content reports the read error. Cases run in order and build on
// each other: the 502 case puts back the key removed by the case before it.
TEST_F(ParserCommandsTest, AIEditFailuresBecomeMessages)
{
    enableAIEdit();
    const auto failWith = [this](int status, const QByteArray& body) {
        server.setHandler([status, body](const FakeChatServer::Request&) {
            FakeChatServer::Response response;
            response.status = status;
            response.body = body;
            return response;
        });
    };
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString expected;
    };
    const Case cases[] = {
        {"401", [&] { failWith(401, R"({"error":{"message":"bad key"}})"); },
         QStringLiteral("❌ AI Edit: Missing API key. Add your OpenAI key in Settings → AI Assistant.")},
        {"no key", [&] { apiKey.reset(); }, QStringLiteral("❌ AI Edit: Missing API key. Add your OpenAI key in Settings → AI Assistant.")},
        {"502", [&] { apiKey = QStringLiteral("sk"); failWith(502, "<html>bad gateway</html>"); }, QStringLiteral("❌ AI Edit: API Error (502): API Error")},
        {"unreadable reply", [&] { failWith(200, R"({"choices":[{"message":{"content":null}}]})"); },
         QStringLiteral("❌ AI Edit failed: The chat reply could not be read: choices[0].message.content is missing or not a string.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        // Set before every call so each case has a selection, whatever the previous call did with
        // it.
        parser.capturedSelectedText = QStringLiteral("Some text");
        EXPECT_EQ(parse(QStringLiteral("talvo edit make it shorter")), c.expected);
    }
}

// Vocabulary replacements run after command handling and before the mode processor. AI Edit output
// gets the replacements but skips the mode processor. A create command ends the parse before
// either stage and leaves the selection alone.
TEST_F(ParserCommandsTest, StagesRunInOrder)
{
    QStringList modeInputs;
    // Records each text that reaches the style stage, so the test can check both what arrived and
    // how many times.
    parser.setModeProcessor([&modeInputs](QString text) -> QCoro::Task<QString> {
        modeInputs.append(text);
        co_return QStringLiteral("[styled] ") + text;
    });
    // "shorter" is rewritten in the dictated command; "Rewritten" is rewritten in the AI reply.
    const QList<VocabularyReplacement> rules{{UuidText::make(), QStringLiteral("shorter"), QStringLiteral("more concise")},
                                             {UuidText::make(), QStringLiteral("Rewritten"), QStringLiteral("Edited")}};
    defaults.setData(QLatin1String(UserDefaultsKeys::localVocabularyReplacements), VocabularyReplacement::encodeList(rules));

    // AI Edit off: the command is plain text, replaced, then styled.
    EXPECT_EQ(parse(QStringLiteral("talvo edit make it shorter")), QStringLiteral("[styled] talvo edit make it more concise"));
    EXPECT_EQ(modeInputs, QStringList{QStringLiteral("talvo edit make it more concise")});

    // AI Edit on: its result passes the replacements but is never restyled.
    enableAIEdit();
    server.replyWith(QStringLiteral("Rewritten text"));
    parser.capturedSelectedText = QStringLiteral("Original text");
    EXPECT_EQ(parse(QStringLiteral("talvo edit make it shorter")), QStringLiteral("Edited text"));
    EXPECT_EQ(modeInputs.size(), 1);

    // A create command ends the parse before anything else and keeps the selection.
    parser.capturedSelectedText = QStringLiteral("kept");
    EXPECT_EQ(parse(QStringLiteral("talvo create note alpha then talvo insert note beta")), QString());
    EXPECT_EQ(parser.capturedSelectedText, QStringLiteral("kept"));
    // Everything after the first create command, including a second command, becomes the note
    // text.
    EXPECT_EQ(notes.getNotes(activeNotes().id).first().noteText, QStringLiteral("alpha then talvo insert note beta"));
}

} // namespace
