// The Notes page over 5,000 notes in 20 lists, the shown one holding 1,000: how long the main
// thread is held while the page opens, while the layout is switched, while a search is typed,
// while bookmarks are flipped and while rows are dragged in the list.
//
// A "frame" is one stretch the main thread spends between two turns of its event loop (a timer of
// zero interval ticks whenever the loop is free). Per phase the program prints the number of
// stretches and the slowest in wall-clock and in the main thread's CPU time, in milliseconds.
//
//   bash scripts/test-session.sh build/release/bench/notes/qv_notes_page_benchmark
#include "../PageFrames.h"

#include "library/TagsManager.h"
#include "notes/NotesManager.h"
#include "notes/views/NoteRows.h"
#include "notes/views/NotesListModel.h"
#include "notes/views/NotesView.h"
#include "notes/views/NotesWidgets.h"
#include "platform/InMemoryPasteboard.h"
#include "platform/NotificationCenter.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "storage/DatabaseManager.h"
#include "storage/DatabaseWorker.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <ctime>

using benchframes::Frames;
using benchframes::settle;
using benchframes::threadCpuMs;

namespace {

constexpr int kLists = 20;
constexpr int kNotes = 5'000;
constexpr int kShown = 1'000;

QString text(int i)
{
    return benchframes::sampleText(i, 6, 60);
}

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
    TagsManager tags(database, defaults);
    InMemoryPasteboard pasteboard;
    SystemScheduler scheduler;

    static const char* const categories[] = {"General", "Idea", "Prompt", "Bug", "Research"};
    std::optional<NotesList> shown;
    database.transaction([&] {
        int made = 0;
        for (int l = 0; l < kLists; ++l) {
            const std::optional<NotesList> list = notes.createList(QStringLiteral("List %1").arg(l));
            if (!list)
                return false;
            const int count = l == 0 ? kShown : (kNotes - kShown) / (kLists - 1);
            for (int n = 0; n < count; ++n, ++made) {
                NoteItem note;
                note.id = QUuid::createUuid();
                note.listId = list->id;
                note.voiceKey = QStringLiteral("key %1").arg(made);
                note.description = n % 3 ? QStringLiteral("Note %1").arg(made) : QString();
                note.noteText = text(made);
                note.category = QLatin1String(categories[made % 5]);
                note.isBookmarked = made % 4 == 0;
                notes.createNote(note);
            }
            if (l == 0)
                shown = list;
        }
        return true;
    });
    notes.setActiveList(*shown);
    tags.ensureDefaultTags();
    // The one-time link-up of old notes to their tags happens once per database, at the first
    // opening of a notes or tasks page; it is timed on its own.
    {
        QElapsedTimer linkUp;
        linkUp.start();
        const double cpu = threadCpuMs();
        tags.migrateToTagsOnce();
        std::printf("first link-up of %d notes to their tags: %lld ms (%.2f ms CPU)\n", kNotes, static_cast<long long>(linkUp.elapsed()),
                    threadCpuMs() - cpu);
    }

    QWidget window;
    window.resize(1020, 720);
    window.show();
    settle(300);

    Frames frames;
    frames.reset();
    NotesView page(NotesView::Services{notes, tags, defaults, notifications, pasteboard, scheduler,
                                       [](QString text, QString) -> QCoro::Task<QString> { co_return text; }, {}},
                   &window);
    page.resize(window.size());
    page.show();
    settle(1000);
    double slowest = frames.report("open");
    if (page.shownNotes().rowCount() != kShown) {
        std::fprintf(stderr, "the page shows %d notes, not %d\n", page.shownNotes().rowCount(), kShown);
        return 1;
    }

    frames.reset();
    for (int i = 0; i < 4; ++i) {
        QTest::mouseClick(page.layoutSwitch(), Qt::LeftButton);
        settle(300);
    }
    slowest = std::max(slowest, frames.report("layout"));

    frames.reset();
    QTest::keyClicks(page.searchField(), QStringLiteral("budget"), Qt::NoModifier, 60);
    settle(300);
    for (int i = 0; i < 6; ++i)
        QTest::keyClick(page.searchField(), Qt::Key_Backspace, Qt::NoModifier, 60);
    settle(300);
    slowest = std::max(slowest, frames.report("search"));

    frames.reset();
    for (int i = 0; i < 5; ++i) {
        page.cards().press(i * 3, NoteRowDelegate::Button::bookmark);
        settle(300);
    }
    slowest = std::max(slowest, frames.report("bookmark"));

    page.viewModel().setViewMode(NotesViewModel::ViewMode::list);
    settle(300);
    frames.reset();
    for (int i = 0; i < 5; ++i) {
        page.shownNotes().moveRow({}, i * 10, {}, i * 10 + 500);
        settle(500);
    }
    slowest = std::max(slowest, frames.report("drag"));

    std::printf("slowest frame overall %.2f ms\n", slowest);
    return 0;
}
