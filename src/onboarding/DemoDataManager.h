#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <utility>

class ModeDatabase;
class ModesViewModel;
class NotesManager;
class Scheduler;
class TasksManager;
class UserDefaults;

// Fills the stores once per installation with one example of each kind of personal content: a
// note with a voice key, a task, the "Email" AI mode and the spoken-punctuation replacements.
// Guarded by the user-defaults flag "hasDemoDataBeenCreated"; each step that finds its example
// present, or fails, ends only itself, and the flag is written in any case.
//
// Runs on the main thread.
class DemoDataManager : public QObject {
    Q_OBJECT

public:
    static constexpr const char* exampleNoteVoiceKey = "voice key";
    static constexpr const char* exampleNoteDescription = "Example Note";
    static constexpr const char* exampleTaskTitle = "Example Task";
    static constexpr const char* exampleModeName = "Email";

    DemoDataManager(UserDefaults& defaults, NotesManager& notes, TasksManager& tasks, ModeDatabase& modes,
                    ModesViewModel& modesList, Scheduler& scheduler, QObject* parent = nullptr);

    // The application's instance, built once by the composition root (app/AppServices); only
    // src/app/ calls it.
    static DemoDataManager& shared();

    const QString demoDataKey;

    void createDemoDataIfNeeded();

    // The 34 spoken words and the punctuation each one is written as, in order.
    static const QList<std::pair<QString, QString>>& exampleReplacements();

private:
    void createExampleNote();
    void createExampleTask();
    void createEmailMode();
    void addExampleReplacements();

    UserDefaults& m_defaults;
    NotesManager& m_notes;
    TasksManager& m_tasks;
    ModeDatabase& m_modes;
    ModesViewModel& m_modesList;
    Scheduler& m_scheduler;
};
