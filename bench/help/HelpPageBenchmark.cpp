// The help page over 5,000 notes and 5,000 tasks, each in 20 lists: how long the main thread is
// held while the page opens (the view-model's load, the rows of the active note list and of the
// current task list) and while a search is typed one key at a time.
//
// A "frame" is one stretch the main thread spends between two turns of its event loop: a
// zero-interval timer ticks whenever the loop is free, and the gap between two ticks is the work
// in between. The program prints the number of frames and the slowest, in wall-clock and in the
// main thread's CPU time, for the opening and for every keystroke.
//
//   bash scripts/test-session.sh build/release/bench/help/qv_help_page_benchmark
#include "../PageFrames.h"

#include "activity/ActivityManager.h"
#include "help/HelpViewModel.h"
#include "help/views/HelpView.h"
#include "help/views/HelpWidgets.h"
#include "notes/NotesManager.h"
#include "platform/HotKeyCenter.h"
#include "platform/InMemoryHotKeyGrabber.h"
#include "platform/NotificationCenter.h"
#include "platform/UrlOpener.h"
#include "platform/UserDefaults.h"
#include "processing/ToolSettingsManager.h"
#include "storage/DatabaseManager.h"
#include "storage/DatabaseWorker.h"
#include "tasks/TasksManager.h"
#include "ui/kit/StylableTextField.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>

using benchframes::Frames;
using benchframes::runUntil;
using benchframes::settle;

namespace {

constexpr int kLists = 20;
constexpr int kPerList = 250;


} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir folder;
    DatabaseManager database(folder.filePath(QStringLiteral("data")));
    DatabaseWorker worker;
    UserDefaults defaults(folder.filePath(QStringLiteral("defaults.ini")));
    NotificationCenter notifications;
    NotesManager notes(database, worker, defaults, notifications);
    ActivityManager activity(database, worker, defaults, notifications, notes);
    TasksManager tasks(database, worker, defaults, notifications, activity);
    ToolSettingsManager tools(database);
    InMemoryHotKeyGrabber grabber;
    HotKeyCenter hotKeys(defaults, grabber);
    RecordingUrlOpener opener;

    static const char* const words[] = {"deploy", "budget", "review", "meeting", "draft", "release", "customer", "design"};
    const QString categories[] = {QStringLiteral("General"), QStringLiteral("Code"), QStringLiteral("Idea"), QStringLiteral("Note")};
    QUuid firstNotes;
    database.transaction([&] {
        for (int l = 0; l < kLists; ++l) {
            const std::optional<NotesList> list = notes.createList(QStringLiteral("Notes %1").arg(l));
            if (l == 0)
                firstNotes = list->id;
            for (int i = 0; i < kPerList; ++i) {
                NoteItem note;
                note.id = QUuid::createUuid();
                note.listId = list->id;
                note.description = QStringLiteral("%1 note %2").arg(QLatin1String(words[i % 8])).arg(i);
                note.voiceKey = i % 3 ? QStringLiteral("key %1").arg(i) : QString();
                note.category = categories[i % 4];
                note.noteText = QStringLiteral("The %1 of the %2 for the %3 team, written out at some length so that it is cut.")
                                    .arg(QLatin1String(words[i % 8]), QLatin1String(words[(i + 3) % 8]), QLatin1String(words[(i + 5) % 8]));
                notes.insertNote(note);
            }
            TaskList taskList{QUuid::createUuid(), QStringLiteral("Tasks %1").arg(l), {}, QDateTime::currentDateTime(),
                              QDateTime::currentDateTime(), std::nullopt, std::nullopt};
            tasks.insertTaskList(taskList);
            for (int i = 0; i < kPerList; ++i) {
                TaskItem task{QUuid::createUuid(), QStringLiteral("%1 task %2").arg(QLatin1String(words[(i + 1) % 8])).arg(i),
                              i % 2 ? QStringLiteral("About the %1").arg(QLatin1String(words[i % 8])) : QString(),
                              TaskStatus(i % 3), false, QDateTime::currentDateTime(), QDateTime::currentDateTime(), taskList.id, i, false};
                tasks.insertTaskRow(task);
            }
            if (l == 0)
                tasks.setActiveList(taskList.id);
        }
        return true;
    });
    notes.setActiveList(*notes.getList(firstNotes));

    QWidget window;
    window.resize(920, 620);
    window.show();
    settle(300);

    Frames frames;
    settle(300);
    frames.reset();
    // The page is made, shown and drawn within one turn of the event loop, as when the user opens
    // it; that turn is one of the frames measured.
    auto model = std::make_unique<HelpViewModel>(notes, tasks, tools, hotKeys, worker);
    HelpViewModel* viewModel = model.get();
    HelpView* page = nullptr;
    QTimer::singleShot(0, [&] {
        page = new HelpView(std::move(model), HelpView::Services{notifications, defaults, opener, folder.path(), QString()}, &window);
        page->resize(window.size());
        page->show();
        page->repaint();
    });
    if (!runUntil([&] { return page && page->isComplete() && viewModel->toolsLoaded() && viewModel->customNotes().size() == kPerList; }, 60000)) {
        std::fprintf(stderr, "the page never loaded\n");
        return 1;
    }
    settle(1000);
    frames.report(QStringLiteral("open"));
    double slowest = frames.slowest();

    const QString typed = QStringLiteral("deploy task");
    for (int i = 1; i <= typed.size(); ++i) {
        frames.reset();
        QTest::keyClick(page->searchField()->input(), typed.at(i - 1).toLatin1());
        settle(300);
        frames.report(QStringLiteral("key \"%1\"").arg(typed.left(i)));
        slowest = std::max(slowest, frames.slowest());
    }
    frames.reset();
    QTest::mouseClick(page->searchField()->clearButton(), Qt::LeftButton);
    settle(300);
    frames.report(QStringLiteral("clear"));
    slowest = std::max(slowest, frames.slowest());
    std::printf("slowest main-thread frame overall: %.2f ms\n", slowest);
    return 0;
}
