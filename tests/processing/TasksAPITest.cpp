/*
 * Tests TasksAPI against a local fake chat server, reached through an OpenAIService whose key
 * lookup returns a fixed string and whose defaults live in an ini file in a temporary folder.
 * Task-list generation makes two chat requests. The first asks for a specification of the
 * description. The second sends that specification back under the action-plan system prompt and
 * decodes the reply as a JSON array of tasks. The other tests cover decoding failures, provider
 * errors passed through to the caller, trimming of edited text, and how makeTaskItem repairs
 * fields it cannot parse.
 */
#include "AwaitTask.h"
#include "FakeChatServer.h"
#include "QStringPrinting.h"

#include "platform/UserDefaults.h"
#include "processing/ChatReplyDecodingError.h"
#include "processing/OpenAIService.h"
#include "processing/ProviderError.h"
#include "processing/TasksAPI.h"
#include "names/UserDefaultsKeys.h"
#include "tasks/TaskItem.h"

#include <gtest/gtest.h>

using testsupport::awaitTask;

namespace {

// Members are built in declaration order. The folder must exist before the defaults file inside
// it, and the server before the chat service that takes its base URL, so reordering the fields
// below breaks construction.
class TasksAPITest : public ::testing::Test {
protected:
    TasksAPITest()
        : defaults(folder.filePath(QStringLiteral("defaults.ini")))
        , chat(defaults, [](const QString&) { return QStringLiteral("sk-test"); }, server.baseUrl())
        , api(chat, defaults)
    {
    }

    // Answers the project plan first, then `plan`.
    void answer(const QString& projectPlan, const QString& plan)
    {
        // Each call replaces the handler, so the replies hold for every later request until the
        // next call. A request whose first message is not the action-plan system prompt is
        // answered with the project plan.
        server.setHandler([projectPlan, plan](const FakeChatServer::Request& request) {
            const bool second = request.messageContent(0) == TasksAPI::actionPlanSystemPrompt();
            return FakeChatServer::chatReply(second ? plan : projectPlan);
        });
    }

    testsupport::TempFolder folder;
    UserDefaults defaults;
    FakeChatServer server;
    OpenAIService chat;
    TasksAPI api;
};

TEST_F(TasksAPITest, PlansATaskListInTwoRequests)
{
    defaults.setString(QLatin1String(UserDefaultsKeys::quillvoiceProviderModelOpenai), QStringLiteral("gpt-4o-mini"));
    // The leading spaces and trailing newline show that the specification is not trimmed: it must
    // come back in the result, and in the second request, byte for byte.
    const QString projectPlan = QStringLiteral("  # Spec\n\nBuild it.\n");
    // The reply is wrapped in a json fence and its first task has an extra field; two tasks still
    // come out, so both are tolerated.
    answer(projectPlan, QStringLiteral("```json\n[{\"title\":\"Set up\",\"description\":\"Create the repo\",\"extra\":1},"
                                         "{\"title\":\"Ship\",\"description\":\"Release it\"}]\n```"));

    const auto outcome = awaitTask(api.generateTaskList(QStringLiteral("Launch"), QStringLiteral("a landing page")));
    ASSERT_TRUE(outcome.value);
    const TasksAPI::TaskListGeneration& result = *outcome.value;
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.listName, QStringLiteral("Launch"));
    EXPECT_EQ(result.projectPlan, projectPlan);
    ASSERT_EQ(result.tasks.size(), 2);
    EXPECT_EQ(result.tasks[1].title, QStringLiteral("Ship"));
    EXPECT_EQ(result.tasks[1].description, QStringLiteral("Release it"));
    // Each decoded task gets the To Do status and its array index as sort order.
    EXPECT_EQ(result.tasks[1].status, QStringLiteral("To Do"));
    EXPECT_EQ(result.tasks[1].sortOrder, 1);
    // The first task's creation time equals the second task's update time, so one timestamp serves
    // the whole batch, while ids still differ.
    EXPECT_EQ(result.tasks[0].createdAt, result.tasks[1].updatedAt);
    EXPECT_NE(result.tasks[0].id, result.tasks[1].id);

    ASSERT_EQ(server.requests().size(), 2);
    // The first request's user message is the description after a fixed prefix; the second is the
    // unchanged specification.
    EXPECT_EQ(server.requests()[0].messageContent(1), QStringLiteral("Create a detailed technical specification for: a landing page"));
    EXPECT_EQ(server.requests()[1].messageContent(1), projectPlan);
    for (const FakeChatServer::Request& request : server.requests()) {
        EXPECT_EQ(request.json().value(QLatin1String("model")).toString(), QStringLiteral("gpt-4o-mini"));
        // Neither request asks for a structured response format, so the array is read from plain
        // reply text.
        EXPECT_FALSE(request.json().contains(QLatin1String("response_format")));
    }
    // Generating also stores this provider as the preferred one in the defaults.
    EXPECT_EQ(defaults.stringValue(QLatin1String(UserDefaultsKeys::quillvoicePreferredLlmProvider)), QStringLiteral("openai"));
}

TEST_F(TasksAPITest, TaskListReplies)
{
    struct Case {
        const char* name;
        QString plan;
        int tasks; // -1: the planning fails
    };
    // A bare array and a plainly fenced array both decode, and an empty array gives zero tasks
    // without error. An object, a task without a description, or prose fail with
    // ChatReplyDecodingError instead of giving an empty list.
    const Case cases[] = {
        {"bare array", QStringLiteral(R"([{"title":"A","description":"B"}])"), 1},
        {"plain fence", QStringLiteral("```\n[{\"title\":\"A\",\"description\":\"B\"}]\n```"), 1},
        {"empty array", QStringLiteral("[]"), 0},
        {"object", QStringLiteral(R"({"title":"A","description":"B"})"), -1},
        {"missing description", QStringLiteral(R"([{"title":"A"}])"), -1},
        {"not JSON", QStringLiteral("Here are your tasks"), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One fixture serves every case; answer swaps the handler, so earlier replies do not carry
        // over.
        answer(QStringLiteral("spec"), c.plan);
        const auto outcome = awaitTask(api.generateTaskList(QStringLiteral("L"), QStringLiteral("p")));
        if (c.tasks < 0) {
            EXPECT_FALSE(outcome.value);
            EXPECT_TRUE(outcome.errorAs<ChatReplyDecodingError>());
        } else {
            ASSERT_TRUE(outcome.value);
            EXPECT_EQ(outcome.value->tasks.size(), c.tasks);
        }
    }
}

TEST_F(TasksAPITest, ChatFailuresReachTheCaller)
{
    // Every request gets HTTP 401 with an error body.
    server.setHandler([](const FakeChatServer::Request&) {
        FakeChatServer::Response response;
        response.status = 401;
        response.body = R"({"error":{"message":"Invalid key"}})";
        return response;
    });
    // The ProviderError reaches the editText caller with its status code. The single recorded
    // request shows it was sent once.
    const auto error = awaitTask(api.editText(QStringLiteral("text"), QStringLiteral("shorter"))).errorAs<ProviderError>();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->statusCode(), 401);
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(TasksAPITest, EditTextTrimsQuotesAndBlanks)
{
    struct Case {
        QString reply;
        QString expected;
    };
    // Quotes that wrap the whole reply are stripped, along with surrounding spaces and newlines. A
    // reply of only quotes and blanks becomes empty, tabs at the ends survive, and quotes inside
    // the text are kept.
    const Case cases[] = {
        {QStringLiteral("\"Hello there.\""), QStringLiteral("Hello there.")},
        {QStringLiteral(" ' \"\n "), QString()},
        {QStringLiteral("\tIndented\t"), QStringLiteral("\tIndented\t")},
        {QStringLiteral("It's \"quoted\" inside\n"), QStringLiteral("It's \"quoted\" inside")},
    };
    for (const Case& c : cases) {
        server.replyWith(c.reply);
        const auto outcome = awaitTask(api.editText(QStringLiteral("hello there"), QStringLiteral("capitalise")));
        ASSERT_TRUE(outcome.value);
        // Success stays true even when the trimmed text is empty.
        EXPECT_TRUE(outcome.value->success);
        EXPECT_EQ(outcome.value->text, c.expected);
    }
    // Only the last request is checked: every case sends the same text and instruction, joined
    // under Text and Instruction labels with a blank line between.
    EXPECT_EQ(server.requests().last().messageContent(0), TasksAPI::editSystemPrompt());
    EXPECT_EQ(server.requests().last().messageContent(1), QStringLiteral("Text: hello there\n\nInstruction: capitalise"));
    // This fixture sets no model in the defaults, and editing sends the model name asserted here.
    EXPECT_EQ(server.requests().last().json().value(QLatin1String("model")).toString(), QStringLiteral("gpt-4o"));
}

TEST_F(TasksAPITest, MakeTaskItemReplacesWhatItCannotRead)
{
    const QDateTime now(QDate(2026, 6, 1), QTime(9, 0), Qt::UTC);
    const QUuid listId = QUuid::createUuid();
    TaskItemResponse response;
    response.id = QStringLiteral("not-a-uuid");
    response.title = QStringLiteral("Title");
    response.description = QStringLiteral("Description");
    response.status = QStringLiteral("done");
    response.isBookmarked = true;
    response.sortOrder = 4;
    response.createdAt = QStringLiteral("2026-03-05T14:07:00Z");
    response.updatedAt = QStringLiteral("2026-03-05T14:07:00.123Z");

    const TaskItem task = TasksAPI::makeTaskItem(response, listId, now);
    EXPECT_EQ(task.status, TaskStatus::todo);
    EXPECT_EQ(task.createdAt, QDateTime(QDate(2026, 3, 5), QTime(14, 7), Qt::UTC));
    EXPECT_EQ(task.updatedAt, now);
    EXPECT_FALSE(task.id.isNull());
    EXPECT_EQ(task.listId, listId);
    EXPECT_TRUE(task.isBookmarked);
    EXPECT_EQ(task.sortOrder, 4);
    EXPECT_FALSE(task.isHighlighted);

    // In Progress maps to inProgress where done above did not. An id written in upper-case hex
    // parses to the same uuid as the lower-case form.
    response.status = QStringLiteral("In Progress");
    response.id = QStringLiteral("00000000-0000-0000-0000-00000000002A");
    const TaskItem second = TasksAPI::makeTaskItem(response, listId, now);
    EXPECT_EQ(second.status, TaskStatus::inProgress);
    EXPECT_EQ(second.id, QUuid(QStringLiteral("00000000-0000-0000-0000-00000000002a")));
}

} // namespace
