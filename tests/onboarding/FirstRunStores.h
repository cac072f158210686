#pragma once

// The stores the first run writes to, over one real database file, built as the application
// builds them, with the example-content manager on a scheduler the test moves by hand.

#include "StoreEnvironment.h"

#include "activity/ActivityManager.h"
#include "modes/ModeDatabase.h"
#include "modes/ModesViewModel.h"
#include "notes/NotesManager.h"
#include "onboarding/DemoDataManager.h"
#include "platform/ManualScheduler.h"
#include "storage/SqlStatement.h"
#include "tasks/TasksManager.h"

#include <QStringList>

#include <memory>

namespace onboardingtest {

struct FirstRunStores {
    FirstRunStores() { start(); }

    // A new start of the application over the same file.
    void restart()
    {
        stop();
        env.reopenDatabase();
        start();
    }

    void start()
    {
        notes = std::make_unique<NotesManager>(*env.database, env.worker, env.defaults, env.notifications, env.time.clock());
        activity = std::make_unique<ActivityManager>(*env.database, env.worker, env.defaults, env.notifications, *notes, env.time.clock());
        tasks = std::make_unique<TasksManager>(*env.database, env.worker, env.defaults, env.notifications, *activity, env.time.clock());
        modes = std::make_unique<ModeDatabase>(*env.database, env.defaults, env.time.clock());
        modesList = std::make_unique<ModesViewModel>(*modes, [] { return QtFuture::makeReadyFuture(ModeContext{}); }, scheduler);
        demo = std::make_unique<DemoDataManager>(env.defaults, *notes, *tasks, *modes, *modesList, scheduler);
    }

    void stop()
    {
        demo.reset();
        modesList.reset();
        modes.reset();
        tasks.reset();
        activity.reset();
        notes.reset();
    }

    // One row per line: the columns of a query joined by '|'.
    QStringList rows(const char* sql)
    {
        auto lock = env.database->lock();
        SqlStatement statement(env.database->db(), sql);
        QStringList result;
        while (statement.next()) {
            QStringList columns;
            for (int i = 0; i < statement.columnCount(); ++i)
                columns.append(statement.text(i));
            result.append(columns.join(QLatin1Char('|')));
        }
        return result;
    }

    testsupport::StoreEnvironment env;
    ManualScheduler scheduler;
    std::unique_ptr<NotesManager> notes;
    std::unique_ptr<ActivityManager> activity;
    std::unique_ptr<TasksManager> tasks;
    std::unique_ptr<ModeDatabase> modes;
    std::unique_ptr<ModesViewModel> modesList;
    std::unique_ptr<DemoDataManager> demo;
};

} // namespace onboardingtest
