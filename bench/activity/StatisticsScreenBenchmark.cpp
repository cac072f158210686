// The statistics screen over 10,000 history entries, 14 days of statistics (or as many as
// --days=N gives, the history spread over them), 500 notes and 500 tasks: how long the main
// thread is held while the screen opens (build, first load, fade), while it re-reads after a
// dictation, and while it is shown again (load and fade once more).
//
// A "frame" is one stretch the main thread spends between two turns of its event loop, measured
// by a zero-interval timer. The program prints the number of frames and the slowest, per phase,
// in milliseconds of wall-clock time.
//
//   bash scripts/test-session.sh build/release/bench/activity/qv_statistics_screen_benchmark [--days=400]
#include "activity/ActivityManager.h"
#include "activity/statistics/ActivityViewModel.h"
#include "activity/views/ActivityView.h"
#include "notes/NotesManager.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/UuidText.h"
#include "storage/DatabaseManager.h"
#include "storage/DatabaseWorker.h"
#include "storage/LocalStorageConfiguration.h"
#include "storage/LocalStorageManager.h"
#include "storage/LocalTranscription.h"
#include "storage/LocalTranscriptionDatabase.h"
#include "tasks/TasksManager.h"

#include "../PageFrames.h"

#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using benchframes::Frames;
using benchframes::runUntil;
using benchframes::settle;

namespace {

constexpr int kEntries = 10'000;

QString sentence(int i)
{
    static const char* const words[] = {"meeting", "deploy", "the", "report", "tomorrow", "numbers", "quarterly", "customer"};
    QString text;
    const int count = 8 + (i * 37) % 73;
    for (int w = 0; w < count; ++w) {
        if (w)
            text += QLatin1Char(' ');
        text += QLatin1String(words[(i * 7 + w * 3) % 8]);
    }
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int days = 14;
    for (const QString& argument : app.arguments().mid(1)) {
        if (argument.startsWith(QStringLiteral("--days=")))
            days = std::max(1, argument.mid(7).toInt());
    }
    QTemporaryDir folder;
    DatabaseManager database(folder.filePath(QStringLiteral("data")));
    DatabaseWorker worker;
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.ini")));
    NotificationCenter notifications;
    NotesManager notes(database, worker, defaults, notifications);
    // The day the statistics are recorded on: moved back to fill the days before today.
    QDateTime recordedAt = QDateTime::currentDateTime();
    ActivityManager activity(database, worker, defaults, notifications, notes, [&recordedAt] { return recordedAt; });
    TasksManager tasks(database, worker, defaults, notifications, activity);
    LocalTranscriptionDatabase history(database);
    LocalStorageManager storage(history, LocalStorageConfiguration(folder.filePath(QStringLiteral("recordings")),
                                                                   folder.filePath(QStringLiteral("models"))));

    const QDateTime now = QDateTime::currentDateTime();
    database.transaction([&] {
        for (int i = 0; i < kEntries; ++i) {
            LocalTranscription entry;
            entry.id = UuidText::make();
            entry.text = sentence(i);
            entry.duration = 5 + i % 40;
            entry.source = TranscriptionSource::local;
            // Spread over the days, at least 97 seconds apart.
            entry.createdAt = now.addSecs(-std::max<qint64>(97, qint64(days) * 86400 / kEntries) * i);
            entry.updatedAt = entry.createdAt;
            history.saveTranscription(entry);
        }
        return true;
    });
    for (int day = 0; day < days; ++day) {
        recordedAt = now.addDays(-day);
        for (int i = 0; i < 20; ++i)
            activity.recordTranscription(sentence(day * 20 + i), 10.0);
    }
    recordedAt = now;
    const QUuid noteList = notes.getActiveList()->id;
    const QUuid taskList = tasks.activeList()->id;
    for (int i = 0; i < 500; ++i) {
        NoteItem note;
        note.id = UuidText::make();
        note.listId = noteList;
        note.voiceKey = QStringLiteral("key %1").arg(i);
        note.description = QStringLiteral("note %1").arg(i);
        note.noteText = sentence(i);
        notes.createNote(note);
        tasks.addTask(TaskItem{UuidText::make(), QStringLiteral("task %1").arg(i), sentence(i), TaskStatus::todo, false, now, now, taskList,
                               i, false});
    }

    QWidget window;
    window.resize(920, 620);
    window.show();
    settle(300);

    Frames frames;
    frames.reset();
    auto model = std::make_unique<ActivityViewModel>(activity, notes, tasks, storage, worker, notifications);
    ActivityViewModel* state = model.get();
    auto* view = new ActivityView(std::move(model), &window);
    view->resize(window.size());
    view->show();
    if (!runUntil([&] { return state->isDataLoaded() && !state->isBusy(); }, 30000)) {
        std::fprintf(stderr, "the statistics never loaded\n");
        return 1;
    }
    settle(600);
    frames.report("open");
    double slowest = frames.slowest();

    // A dictation lands: its history row and its statistics (the pipeline's own work, not timed
    // here), then the screen's re-reads on the notifications it posts.
    LocalTranscription entry;
    entry.id = UuidText::make();
    entry.text = sentence(7);
    entry.duration = 12;
    entry.source = TranscriptionSource::local;
    entry.createdAt = QDateTime::currentDateTime();
    entry.updatedAt = entry.createdAt;
    history.saveTranscription(entry);
    activity.recordTranscription(entry.text, entry.duration);
    frames.reset();
    settle(50);
    runUntil([&] { return !state->isBusy(); }, 30000);
    settle(300);
    frames.report("re-read");
    slowest = std::max(slowest, frames.slowest());

    // Shown again, the screen reads everything again and fades in again.
    view->hide();
    settle(300);
    frames.reset();
    view->show();
    settle(50);
    runUntil([&] { return !state->isBusy(); }, 30000);
    settle(600);
    frames.report("open again");
    std::printf("slowest main-thread frame overall: %.2f ms\n", std::max(slowest, frames.slowest()));
    return 0;
}
