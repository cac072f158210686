#pragma once

#include "TasksTestSupport.h"

#include "FakeChatServer.h"
#include "library/TagsManager.h"
#include "names/UserDefaultsKeys.h"
#include "platform/InMemoryPasteboard.h"
#include "platform/ManualScheduler.h"
#include "processing/OpenAIService.h"
#include "processing/TasksAPI.h"
#include "tasks/board/TasksViewModel.h"

#include <memory>

// The board over one real database file: the task and tag stores, the chat client talking to a
// loopback chat server, an in-memory clipboard and a scheduler the test moves on by hand.
class BoardTestBase : public TasksTestBase {
protected:
    BoardTestBase()
        : tags(*env.database, env.defaults, env.time.clock())
        , chat(env.defaults, [](const QString&) { return QStringLiteral("sk-test"); }, server.baseUrl())
        , api(chat, env.defaults)
    {
        tags.ensureDefaultTags();
    }

    ~BoardTestBase() override
    {
        // The store's reads on the database worker must end before the store does.
        if (board)
            testsupport::waitUntil([&] { return !board->isReloading() && !board->isWriting(); });
    }

    TasksViewModel::Services services()
    {
        return TasksViewModel::Services{*tasks, tags, api, env.defaults, env.notifications, pasteboard, scheduler, env.worker,
                                        [this] { ++profileRefreshes; }};
    }

    void openBoard() { board = std::make_unique<TasksViewModel>(services()); }

    QUuid activeListId() { return tasks->activeList()->id; }

    // Adds a task straight to the store (bypassing the board), at the end of the active list.
    TaskItem storeTask(const QString& title, TaskStatus status = TaskStatus::todo, bool bookmarked = false,
                       const QString& description = QString())
    {
        TaskItem task = newTask(activeListId(), title, tasks->activeListTasks().size());
        task.status = status;
        task.isBookmarked = bookmarked;
        task.description = description;
        EXPECT_TRUE(tasks->insertTaskRow(task));
        return task;
    }

    Tag tagNamed(const QString& name)
    {
        tags.invalidateCache();
        tags.loadTags();
        for (const Tag& tag : tags.tags()) {
            if (tag.name == name)
                return tag;
        }
        ADD_FAILURE() << "no tag " << qPrintable(name);
        return {};
    }

    void setVerified(bool verified)
    {
        env.defaults.setBool(QString::fromLatin1(UserDefaultsKeys::providerVerifiedPrefix) + QStringLiteral("openai"), verified);
    }

    TagsManager tags;
    FakeChatServer server;
    OpenAIService chat;
    TasksAPI api;
    InMemoryPasteboard pasteboard;
    ManualScheduler scheduler;
    int profileRefreshes = 0;
    std::unique_ptr<TasksViewModel> board;
};
