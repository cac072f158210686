// The home of a long-time user for the activity benchmarks: 10,000 history entries spread over
// `days` days (at least 97 seconds apart), 20 recorded dictations on each of those days, and on
// request 500 notes and 500 tasks. Everything lives in a temporary folder.
#pragma once

#include "activity/ActivityManager.h"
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

#include <QDateTime>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>

namespace benchactivity {

constexpr int kEntries = 10'000;

// Sample sentence `i`: 8 to 80 words.
inline QString sentence(int i)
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

// The `--days=N` argument, else 14.
inline int daysArgument(const QStringList& arguments)
{
    int days = 14;
    for (const QString& argument : arguments.mid(1)) {
        if (argument.startsWith(QStringLiteral("--days=")))
            days = std::max(1, argument.mid(7).toInt());
    }
    return days;
}

struct LargeActivityHome {
    QTemporaryDir folder;
    DatabaseManager database{folder.filePath(QStringLiteral("data"))};
    DatabaseWorker worker;
    UserDefaults defaults{folder.filePath(QStringLiteral("defaults.ini"))};
    NotificationCenter notifications;
    NotesManager notes{database, worker, defaults, notifications};
    // The moment the statistics are recorded at: moved back while the days before today are filled.
    QDateTime recordedAt = QDateTime::currentDateTime();
    ActivityManager activity{database, worker, defaults, notifications, notes, [this] { return recordedAt; }};
    TasksManager tasks{database, worker, defaults, notifications, activity};
    LocalTranscriptionDatabase history{database};
    LocalStorageManager storage{history, LocalStorageConfiguration(folder.filePath(QStringLiteral("recordings")),
                                                                   folder.filePath(QStringLiteral("models")))};

    void fill(int days, bool withNotesAndTasks)
    {
        const QDateTime now = QDateTime::currentDateTime();
        database.transaction([&] {
            for (int i = 0; i < kEntries; ++i)
                history.saveTranscription(entry(i, now.addSecs(-std::max<qint64>(97, qint64(days) * 86400 / kEntries) * i)));
            return true;
        });
        for (int day = 0; day < days; ++day) {
            recordedAt = now.addDays(-day);
            for (int i = 0; i < 20; ++i)
                activity.recordTranscription(sentence(day * 20 + i), 10.0);
        }
        recordedAt = now;
        if (!withNotesAndTasks)
            return;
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
            tasks.addTask(TaskItem{UuidText::make(), QStringLiteral("task %1").arg(i), sentence(i), TaskStatus::todo, false, now, now,
                                   taskList, i, false});
        }
    }

    // A dictation lands now: its history row and its statistics (the pipeline's own work), which
    // post the notifications the pages re-read on.
    void dictate()
    {
        const LocalTranscription row = entry(7, QDateTime::currentDateTime());
        history.saveTranscription(row);
        activity.recordTranscription(row.text, row.duration);
    }

    static LocalTranscription entry(int i, const QDateTime& at)
    {
        LocalTranscription row;
        row.id = UuidText::make();
        row.text = sentence(i);
        row.duration = 5 + i % 40;
        row.source = TranscriptionSource::local;
        row.createdAt = at;
        row.updatedAt = at;
        return row;
    }
};

} // namespace benchactivity
