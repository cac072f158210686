/*
 * Builds the statistics screen's stores over the temporary environment's database, and gives tests
 * helpers that write data through those stores. The constructor creates notes before activity and
 * activity before tasks, because each later store takes the earlier one. The history and the file
 * storage share the same database and clock. dictate writes a history row and then the statistics,
 * the fill and change helpers add notes and tasks one clock step apart, and settle drives the
 * event loop until a model from makeModel is idle. The destructor finishes the worker before any
 * store goes away.
 */
#pragma once

// The statistics screen's stores over one real database file in a temporary home: notes, tasks,
// the statistics, the history and its recordings folder, with a clock the test moves.

#include "StoreEnvironment.h"

#include "activity/ActivityManager.h"
#include "activity/statistics/ActivityViewModel.h"
#include "notes/NotesManager.h"
#include "storage/LocalStorageConfiguration.h"
#include "storage/LocalStorageManager.h"
#include "storage/LocalTranscription.h"
#include "storage/LocalTranscriptionDatabase.h"
#include "tasks/TasksManager.h"

#include <gtest/gtest.h>

#include <QFile>

#include <memory>

class StatisticsFixture : public ::testing::Test {
protected:
    // Members are built in declaration order, not in the order written here. So env must stay
    // declared first, and notes before activity before tasks, because each later initialiser
    // dereferences an earlier pointer.
    StatisticsFixture()
        : notes(std::make_unique<NotesManager>(*env.database, env.worker, env.defaults, env.notifications, env.time.clock()))
        , activity(std::make_unique<ActivityManager>(*env.database, env.worker, env.defaults, env.notifications, *notes, env.time.clock()))
        , tasks(std::make_unique<TasksManager>(*env.database, env.worker, env.defaults, env.notifications, *activity, env.time.clock()))
        , history(*env.database)
        , storage(history,
                  LocalStorageConfiguration(env.folder.filePath(QStringLiteral("recordings")), env.folder.filePath(QStringLiteral("models"))),
                  env.time.clock())
    {
        // Noon of the current local date, so the short clock steps taken by addNote and addTask
        // stay on today.
        env.time.set(QDateTime(QDate::currentDate(), QTime(12, 0), Qt::LocalTime));
    }

    // The destructor body runs before any member is destroyed, so the worker finishes while the
    // stores handed to it still exist.
    ~StatisticsFixture() override { env.worker.finish(); }

    // Each call builds a fresh model over the same stores. Its two callbacks only bump
    // profileRefreshes and historyEmptied, which tests read to see whether the model asked for
    // them.
    std::unique_ptr<ActivityViewModel> makeModel()
    {
        return std::make_unique<ActivityViewModel>(*activity, *notes, *tasks, storage, env.worker, env.notifications,
                                                   [this] { ++profileRefreshes; }, [this] { ++historyEmptied; });
    }

    static QString words(int count)
    {
        // For example, words(3) gives "word word word".
        QStringList list;
        for (int i = 0; i < count; ++i)
            list << QStringLiteral("word");
        return list.join(QLatin1Char(' '));
    }

    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        // ASSERT_TRUE in a helper returns from the helper only, so a failed open marks the test
        // failed but the caller goes on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // A dictation as the application keeps it: a history row (with a saved recording when asked),
    // then the statistics. Answers the recording's path.
    QString dictate(const QString& text, double duration, bool withAudio = false)
    {
        LocalTranscription entry;
        entry.id = QUuid::createUuid();
        entry.text = text;
        entry.duration = duration;
        entry.source = TranscriptionSource::local;
        entry.createdAt = env.time.now();
        entry.updatedAt = env.time.now();
        QString saved;
        if (withAudio) {
            const QString source = env.folder.filePath(QStringLiteral("take.wav"));
            // A 44-byte file at the same path each time, so every call overwrites the previous
            // take; the row points at the copy whose path saveAudioFile returns.
            writeFile(source, QByteArray("RIFF") + QByteArray(40, '\0'));
            saved = storage.saveAudioFile(source, entry.id);
            entry.audioFileURL = saved;
        }
        // When withAudio is false the row has no recording and the empty saved path is returned.
        history.saveTranscription(entry);
        activity->recordTranscription(text, duration);
        return saved;
    }

    // Runs `action` and waits until the model's reads, and those of the notifications they
    // caused, have landed.
    template<typename Action>
    void settle(ActivityViewModel& model, Action action)
    {
        action();
        // Three rounds, because a finished read can post notifications that start another read. A
        // failed wait returns from settle only, as in writeFile.
        for (int round = 0; round < 3; ++round) {
            testsupport::processEvents();
            ASSERT_TRUE(testsupport::waitUntil([&] { return !model.isBusy(); }));
        }
    }

    // Two note lists with three notes; the task list with three tasks, one done.
    void fillNotesAndTasks()
    {
        // Personal is whichever list is already active; Work is created here, giving two lists
        // holding two notes and one note.
        const QUuid personal = notes->getActiveList()->id;
        const QUuid work = notes->createList(QStringLiteral("Work"))->id;
        addNote(personal, QStringLiteral("Address"));
        addNote(personal, QStringLiteral("Phone"));
        addNote(work, QStringLiteral("Standup"));
        const QUuid list = tasks->activeList()->id;
        // Only "sand" is done, so one of the three tasks is complete.
        for (const char* title : {"paint", "sand", "measure"})
            addTask(list, QString::fromLatin1(title), QLatin1String(title) == QLatin1String("sand"));
    }

    // One more note and one more task.
    void changeNotesAndTasks()
    {
        addNote(notes->getActiveList()->id, QStringLiteral("Extra"));
        addTask(tasks->activeList()->id, QStringLiteral("extra"), false);
    }

    // One line per list, as "name: text, text", compared before and after a restore.
    QString notesShape()
    {
        QStringList lines;
        for (const NotesList& list : notes->getAllLists()) {
            QStringList texts;
            for (const NoteItem& note : list.notes)
                texts << note.noteText;
            lines << list.name + QStringLiteral(": ") + texts.join(QStringLiteral(", "));
        }
        return lines.join(QLatin1Char('\n'));
    }

    QString tasksShape()
    {
        QStringList lines;
        for (const TaskList& list : tasks->fetchTaskLists()) {
            QStringList titles;
            for (const TaskItem& task : list.tasks)
                titles << task.title;
            lines << list.name + QStringLiteral(": ") + titles.join(QStringLiteral(", "));
        }
        return lines.join(QLatin1Char('\n'));
    }

    testsupport::StoreEnvironment env;
    std::unique_ptr<NotesManager> notes;
    std::unique_ptr<ActivityManager> activity;
    std::unique_ptr<TasksManager> tasks;
    LocalTranscriptionDatabase history;
    LocalStorageManager storage;
    int profileRefreshes = 0;
    int historyEmptied = 0;

private:
    void addNote(const QUuid& listId, const QString& text)
    {
        // Each note is created 1000 clock units after the previous one, so no two creations share
        // a clock time.
        env.time.advance(1000);
        NoteItem note;
        note.id = QUuid::createUuid();
        note.listId = listId;
        note.voiceKey = text.toLower();
        note.description = QStringLiteral("about ") + text;
        note.noteText = text;
        ASSERT_TRUE(notes->createNote(note).has_value());
    }

    void addTask(const QUuid& listId, const QString& title, bool done)
    {
        env.time.advance(1000);
        const QDateTime time = env.time.now();
        ASSERT_TRUE(tasks->addTask(TaskItem{QUuid::createUuid(), title, QStringLiteral("about ") + title,
                                            done ? TaskStatus::done : TaskStatus::todo, false, time, time, listId, 0, false}));
    }
};
