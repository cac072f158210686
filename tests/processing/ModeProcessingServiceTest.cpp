/*
 * Runs ModeProcessingService on a real database-backed mode store, view model and selection
 * coordinator. Rewrites go through TasksAPI and OpenAIService to a FakeChatServer. The tests check
 * the prompt sent when the context's application matches a mode, the cases where nothing is sent,
 * the log line on failure, and ParserService handing its result to the engine.
 */
#include "AwaitTask.h"
#include "FakeChatServer.h"
#include "LogCapture.h"
#include "QStringPrinting.h"
#include "StoreEnvironment.h"

#include "activity/ActivityManager.h"
#include "modes/ModeDatabase.h"
#include "modes/ModeSelectionCoordinator.h"
#include "modes/ModesViewModel.h"
#include "notes/NotesManager.h"
#include "platform/ManualScheduler.h"
#include "platform/UuidText.h"
#include "processing/ModeProcessingService.h"
#include "processing/OpenAIService.h"
#include "processing/ParserService.h"
#include "processing/TasksAPI.h"
#include "names/UserDefaultsKeys.h"
#include "storage/LocalTranscriptionDatabase.h"
#include "tasks/TasksManager.h"

#include <gtest/gtest.h>

#include <QFuture>

using testsupport::awaitTask;

namespace {

// The engine on a real database, with the real modes list and override, and the edit request
// talking to a local fake chat server.
class ModeProcessingServiceTest : public ::testing::Test {
protected:
    // Members are built in the order they are declared: server comes before chat, which needs its
    // URL, and context comes before viewModel. The context lambda reads the member on every call,
    // so a test can switch applications by assigning to context.
    ModeProcessingServiceTest()
        : chat(env.defaults, [](const QString&) { return QStringLiteral("sk-test"); }, server.baseUrl())
        , edits(chat, env.defaults)
        , store(*env.database, env.defaults, env.time.clock())
        , transcriptions(*env.database)
        , viewModel(store, [this] { return QtFuture::makeReadyFuture(context); }, scheduler)
        , coordinator(transcriptions, viewModel, env.notifications)
        , engine(env.defaults, coordinator, edits)
    {
        // With this setting off, text passes through unchanged and nothing is sent to the server.
        env.defaults.setBool(QLatin1String(UserDefaultsKeys::stylesModuleEnabled), true);
        server.replyWith(QStringLiteral("Dear team, the build is green."));
    }

    // Saves the mode at the end of the current list and reloads the view model, so the coordinator
    // sees it at once.
    Mode add(const QString& name, const QString& prompt, QStringList apps = {})
    {
        const Mode mode{UuidText::make(), name, prompt, std::move(apps), {}, std::nullopt};
        EXPECT_TRUE(store.saveMode(mode, static_cast<int>(viewModel.modes().size())));
        viewModel.loadModes();
        return mode;
    }

    QString process(const QString& text)
    {
        const auto outcome = awaitTask(engine.processText(text));
        EXPECT_TRUE(outcome.finished);
        // A task that does not finish gives a string that cannot equal any expected text, so the
        // comparison fails visibly.
        return outcome.value.value_or(QStringLiteral("<unfinished>"));
    }

    testsupport::StoreEnvironment env;
    FakeChatServer server;
    OpenAIService chat;
    TasksAPI edits;
    ModeDatabase store;
    LocalTranscriptionDatabase transcriptions;
    ModeContext context{QStringLiteral("Thunderbird"), QString()};
    ManualScheduler scheduler;
    ModesViewModel viewModel;
    ModeSelectionCoordinator coordinator;
    ModeProcessingService engine;
};

TEST_F(ModeProcessingServiceTest, RewritesWithTheMatchingModesPrompt)
{
    // The mode's application is in lower case while the context says "Thunderbird", and the two
    // still match.
    add(QStringLiteral("Email"), QStringLiteral("Write it as an email."), {QStringLiteral("thunderbird")});

    EXPECT_EQ(process(QStringLiteral("build is green")), QStringLiteral("Dear team, the build is green."));
    ASSERT_EQ(server.requests().size(), 1);
    // Message 1 is the user turn and message 0 is the system prompt. The doubled period comes from
    // the prompt's own period followed by the template's.
    const QString user = server.requests()[0].messageContent(1);
    EXPECT_EQ(user, QStringLiteral("Text: build is green\n\nInstruction: Process the input text according to this instruction: "
                                   "Write it as an email.. IMPORTANT: Only return the processed version of the input text. "
                                   "Do NOT engage in conversation or respond as a chatbot."));
    EXPECT_EQ(server.requests()[0].messageContent(0), TasksAPI::editSystemPrompt());
}

// Three paths leave the text as it is, surrounding spaces included: an override whose prompt is
// empty, the module turned off, and an application ("Kate") that matches no mode. None of them
// sends a request.
TEST_F(ModeProcessingServiceTest, TextPassesUnchangedWithoutARewrite)
{
    const Mode silent = add(QStringLiteral("Silent"), QString());
    add(QStringLiteral("Email"), QStringLiteral("Email"), {QStringLiteral("Thunderbird")});
    const QString text = QStringLiteral("  keep me as I am ");

    // An override with an empty prompt: the application rule is not consulted.
    coordinator.setModeOverride(silent);
    EXPECT_EQ(process(text), text);
    coordinator.clearModeOverride();

    env.defaults.setBool(QLatin1String(UserDefaultsKeys::stylesModuleEnabled), false);
    EXPECT_EQ(process(text), text);
    env.defaults.setBool(QLatin1String(UserDefaultsKeys::stylesModuleEnabled), true);

    context = {QStringLiteral("Kate"), QString()};
    EXPECT_EQ(process(text), text);
    EXPECT_TRUE(server.requests().isEmpty());
}

// A status-500 reply still gives back the input. Exactly one log line names the mode and carries
// the server's message.
TEST_F(ModeProcessingServiceTest, FailedRewriteLeavesTheTextAndLogsTheMode)
{
    add(QStringLiteral("Email"), QStringLiteral("Email"), {QStringLiteral("Thunderbird")});
    server.setHandler([](const FakeChatServer::Request&) {
        FakeChatServer::Response response;
        response.status = 500;
        response.body = R"({"error":{"message":"overloaded"}})";
        return response;
    });
    testsupport::LogCapture log;
    EXPECT_EQ(process(QStringLiteral("build is green")), QStringLiteral("build is green"));
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines()[0].contains(QStringLiteral("Failed to process text with mode Email:"))) << log.lines()[0].toStdString();
    EXPECT_TRUE(log.lines()[0].contains(QStringLiteral("overloaded"))) << log.lines()[0].toStdString();
}

TEST_F(ModeProcessingServiceTest, TheParserEndsWithTheModes)
{
    add(QStringLiteral("Email"), QStringLiteral("Email"), {QStringLiteral("Thunderbird")});
    // The managers are built on the same database and environment as the engine, and the parser
    // shares the chat service with it.
    NotesManager notes(*env.database, env.worker, env.defaults, env.notifications, env.time.clock());
    ActivityManager activity(*env.database, env.worker, env.defaults, env.notifications, notes, env.time.clock());
    TasksManager tasks(*env.database, env.worker, env.defaults, env.notifications, activity, env.time.clock());
    ParserService parser(*env.database, env.defaults, env.notifications, chat, notes, tasks, activity, env.time.clock());
    parser.setModeProcessor([this](QString text) { return engine.processText(std::move(text)); });

    const auto outcome = awaitTask(parser.parse(QStringLiteral("build is green")));
    EXPECT_EQ(outcome.value, QStringLiteral("Dear team, the build is green."));
    // The only request the server sees is the mode rewrite.
    EXPECT_EQ(server.requests().size(), 1);
}

} // namespace
