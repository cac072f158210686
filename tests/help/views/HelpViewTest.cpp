// The help page over a real database: the sections a search keeps, the task numbers, the links
// that move the main window, the pages it opens through the desktop (a recording double), the
// licence buttons with the files present and absent, and its pictures in both appearances.
#include "ScreenRender.h"
#include "StoreEnvironment.h"

#include "activity/ActivityManager.h"
#include "help/HelpViewModel.h"
#include "help/views/HelpView.h"
#include "help/views/HelpWidgets.h"
#include "help/views/ReferenceRow.h"
#include "navigation/SidebarTab.h"
#include "notes/NotesManager.h"
#include "platform/HotKeyCenter.h"
#include "platform/InMemoryHotKeyGrabber.h"
#include "platform/UrlOpener.h"
#include "processing/ToolSettingsManager.h"
#include "tasks/TasksManager.h"
#include "ui/kit/AppSection.h"
#include "ui/kit/KitAppearance.h"
#include "ui/kit/KitLabel.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QScrollArea>
#include <QTest>

namespace {

// The managers the help page's view model reads, all on one StoreEnvironment. Members are built in
// declaration order, not initializer order, so env must stay declared first and grabber before
// hotKeys, as the constructor hands each earlier member to the later ones.
struct PageFixture {
    // Passing false leaves the share folder empty, so a test can write exactly the licence files
    // it wants.
    explicit PageFixture(bool licenceFiles = true)
        : notes(*env.database, env.worker, env.defaults, env.notifications, env.time.clock())
        , activity(*env.database, env.worker, env.defaults, env.notifications, notes, env.time.clock())
        , tasks(*env.database, env.worker, env.defaults, env.notifications, activity, env.time.clock())
        , tools(*env.database)
        , hotKeys(env.defaults, grabber)
    {
        // The page gets this folder as its resource path (see open), and looks there for the
        // licence files.
        resources = env.folder.filePath(QStringLiteral("share"));
        // Created even without licence files, so the cases without them differ only in which files
        // exist.
        QDir().mkpath(resources);
        if (licenceFiles) {
            for (const char* name : {"LICENSE", "THIRD-PARTY-NOTICES.txt"}) {
                QFile file(resources + QLatin1Char('/') + QLatin1String(name));
                // A failed open is recorded here, but the fixture still finishes building.
                EXPECT_TRUE(file.open(QIODevice::WriteOnly));
                file.write("text");
            }
        }
        // Collects the SidebarTab of every NavigateToTab notification in arrival order;
        // LinksPostTheirTabsAndOpenTheirPages compares this list with the order of its clicks.
        env.notifications.addObserver(QStringLiteral("NavigateToTab"), nullptr,
                                      [this](const Notification& n) { tabs.append(n.object.value<SidebarTab>()); });
    }

    // One active list "Mine" with three notes: one with every field, one without a voice key, one
    // without a description, which the page titles "Unnamed Idea" after its category.
    void addNotes()
    {
        // A fatal assertion here returns only from addNotes, not from the test.
        const std::optional<NotesList> list = notes.createList(QStringLiteral("Mine"));
        ASSERT_TRUE(list);
        notes.setActiveList(*list);
        for (const auto& [description, key, category] :
             {std::tuple{"Greeting", "hello", "General"}, std::tuple{"Deploy", "", "Code"}, std::tuple{"", "ideas", "Idea"}}) {
            NoteItem note;
            note.id = QUuid::createUuid();
            note.listId = list->id;
            note.description = QString::fromUtf8(description);
            note.voiceKey = QString::fromUtf8(key);
            note.category = QString::fromUtf8(category);
            // The third note has no description, so its text is just the prefix.
            note.noteText = QStringLiteral("Text of ") + note.description;
            ASSERT_TRUE(notes.createNote(note));
        }
    }

    // Adds a list of count tasks named "Step 1" to "Step n", kept in order by their position i,
    // and makes it the active list. Only the fourth task (i == 3) has the detail "the fourth one",
    // which the "fourth" search finds; count 0 gives an empty list.
    void addTasks(const QString& name, int count)
    {
        TaskList list{QUuid::createUuid(), name, {}, env.time.now(), env.time.now(), std::nullopt, std::nullopt};
        ASSERT_TRUE(tasks.insertTaskList(list));
        for (int i = 0; i < count; ++i) {
            TaskItem task{QUuid::createUuid(), QStringLiteral("Step %1").arg(i + 1), i == 3 ? QStringLiteral("the fourth one") : QString(),
                          TaskStatus::todo, false, env.time.now(), env.time.now(), list.id, i, false};
            ASSERT_TRUE(tasks.insertTaskRow(task));
        }
        // The store starts with a "Default" list of its own; this one becomes the active list.
        tasks.setActiveList(list.id);
    }

    // Replaces any earlier page, so a reference from an earlier call no longer points at a live
    // page. The page takes ownership of its view model.
    HelpView& open()
    {
        auto model = std::make_unique<HelpViewModel>(notes, tasks, tools, hotKeys, env.worker);
        page = std::make_unique<HelpView>(std::move(model), HelpView::Services{env.notifications, env.defaults, opener, resources, QString()});
        page->resize(820, 600);
        page->show();
        // The page loads its data on the worker; both flags must be up before rows can be counted.
        // EXPECT, not ASSERT, because this helper returns a reference, so a timeout is recorded
        // and the test goes on.
        EXPECT_TRUE(testsupport::waitUntil([&] { return page->isSettled() && page->viewModel().toolsLoaded(); }));
        // Let the last change reach every nested layout.
        for (int turn = 0; turn < 10; ++turn)
            testsupport::processEvents();
        return *page;
    }

    // The titles of the rows the page currently lists in a section, in the page's order.
    QStringList rowTitles(QWidget* section)
    {
        QStringList titles;
        for (const ReferenceRowData& row : page->visibleRows(section))
            titles << row.title;
        return titles;
    }

    testsupport::StoreEnvironment env;
    NotesManager notes;
    ActivityManager activity;
    TasksManager tasks;
    ToolSettingsManager tools;
    InMemoryHotKeyGrabber grabber;
    HotKeyCenter hotKeys;
    RecordingUrlOpener opener;
    QString resources;
    QList<SidebarTab> tabs;
    std::unique_ptr<HelpView> page;
};

// Visibility relative to the page, so a section the search hid counts as hidden whatever the
// window's own state.
bool shown(QWidget* widget, QWidget* page)
{
    return widget->isVisibleTo(page);
}

TEST(HelpView, TheSearchKeepsMatchingSectionsAndTaskNumbers)
{
    PageFixture f;
    f.addNotes();
    f.addTasks(QStringLiteral("Sprint"), 5);
    HelpView& page = f.open();

    EXPECT_TRUE(shown(page.communityBlock(), &page));
    EXPECT_TRUE(shown(page.recordingSection(), &page));
    EXPECT_EQ(page.hotkeyLabel()->text(), QStringLiteral("Not Set"));
    // Three fixed note commands come before the notes, which follow in the order they were
    // created.
    EXPECT_EQ(f.rowTitles(page.notesSection()),
              (QStringList{QStringLiteral("Insert Note"), QStringLiteral("Create New Note"), QStringLiteral("Create Note from Highlighted Text"),
                           QStringLiteral("Greeting"), QStringLiteral("Deploy"), QStringLiteral("Unnamed Idea")}));
    EXPECT_EQ(page.tasksSection()->titleLabel()->text(), QStringLiteral("Sprint Tasks"));
    // Two fixed rows plus one row for each of the five tasks.
    EXPECT_EQ(f.rowTitles(page.tasksSection()).size(), 2 + 5);
    EXPECT_TRUE(shown(page.toolsSection(), &page));

    // "fourth" appears only in the fourth task's detail, so the other sections drop out.
    page.setSearchText(QStringLiteral("fourth"));
    EXPECT_FALSE(shown(page.communityBlock(), &page));
    EXPECT_FALSE(shown(page.notesSection(), &page));
    EXPECT_FALSE(shown(page.toolsSection(), &page));
    const QList<ReferenceRowData> rows = page.visibleRows(page.tasksSection());
    ASSERT_EQ(rows.size(), 3);
    // The matching task comes last, and its shortcut ends in 4: the one-based number of position
    // 3.
    EXPECT_EQ(rows.last().shortcut, QStringLiteral("talvo insert task 4"));
    EXPECT_TRUE(page.searchField()->clearButton()->isVisibleTo(&page));

    // Project files and acknowledgments stay visible even when the search matches nothing.
    page.setSearchText(QStringLiteral("nothing like it"));
    EXPECT_FALSE(shown(page.recordingSection(), &page));
    EXPECT_FALSE(shown(page.tasksSection(), &page));
    EXPECT_TRUE(shown(page.projectFilesSection(), &page));
    EXPECT_TRUE(shown(page.acknowledgmentsSection(), &page));

    // The clear button empties the search and, with it, hides itself again.
    QTest::mouseClick(page.searchField()->clearButton(), Qt::LeftButton);
    EXPECT_EQ(page.searchText(), QString());
    EXPECT_FALSE(page.searchField()->clearButton()->isVisibleTo(&page));
    EXPECT_TRUE(shown(page.communityBlock(), &page));
    EXPECT_TRUE(shown(page.notesSection(), &page));

    // Another list becomes active elsewhere: the page reloads with its name.
    f.addTasks(QStringLiteral("Later"), 0);
    // The page reloads asynchronously after the active list changes, so the new title is awaited.
    ASSERT_TRUE(testsupport::waitUntil([&] { return page.tasksSection()->titleLabel()->text() == QStringLiteral("Later Tasks"); }));
    // A list with no tasks hides the section while there is no search; a search for it shows the
    // empty state instead.
    EXPECT_FALSE(shown(page.tasksSection(), &page));
    page.setSearchText(QStringLiteral("my tasks"));
    EXPECT_TRUE(shown(page.tasksSection(), &page));
    EXPECT_EQ(page.tasksEmptyStateTitle(), QStringLiteral("No tasks found"));
}

TEST(HelpView, LinksPostTheirTabsAndOpenTheirPages)
{
    PageFixture f;
    f.addNotes();
    f.addTasks(QStringLiteral("Sprint"), 1);
    HelpView& page = f.open();
    // A failed ASSERT returns only from this lambda; the name it streams identifies the missing
    // button.
    auto click = [&](const char* name) {
        auto* button = page.findChild<QAbstractButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    };
    click("helpView.promptsLink");
    click("helpView.tasksLink");
    click("helpView.toolsLink");
    // One tab per link, in the same order as the clicks.
    EXPECT_EQ(f.tabs, (QList<SidebarTab>{SidebarTab::notesV4, SidebarTab::tasks, SidebarTab::localTranscription}));
    EXPECT_EQ(f.env.defaults.stringValue(QStringLiteral("pendingSettingsTab")), std::nullopt);
    click("helpView.settingsLink");
    EXPECT_EQ(f.tabs.last(), SidebarTab::localTranscription);
    // tabs.last() is unchanged, whether the settings link posts the same tab again or none at all;
    // what changes is the pendingSettingsTab default, now "preferences".
    EXPECT_EQ(f.env.defaults.stringValue(QStringLiteral("pendingSettingsTab")), QStringLiteral("preferences"));

    for (const char* name : {"helpView.viewChangelog", "helpView.joinDiscord", "helpView.visitWebsite", "helpView.reportBug",
                             "helpView.ffmpegReleases", "helpView.lgpl", "helpView.opus"})
        click(name);
    QStringList opened;
    for (const QUrl& url : f.opener.opened)
        opened << url.toString();
    // The opener records the pages in the order of the clicks above.
    EXPECT_EQ(opened, (QStringList{QStringLiteral("https://quillvoice.app/"), QStringLiteral("https://discord.gg/quillvoice"),
                                   QStringLiteral("https://quillvoice.app/"), QStringLiteral("https://quillvoice.app/support.html"),
                                   QStringLiteral("https://ffmpeg.org/releases/"), QStringLiteral("https://www.gnu.org/licenses/lgpl-2.1.html"),
                                   QStringLiteral("https://opus-codec.org/")}));
    // The ffmpeg and opus buttons show a shortened text rather than their full address.
    EXPECT_EQ(page.findChild<QAbstractButton*>(QStringLiteral("helpView.ffmpegReleases"))->text(), QStringLiteral("ffmpeg.org/releases"));
    EXPECT_EQ(page.findChild<QAbstractButton*>(QStringLiteral("helpView.opus"))->text(), QStringLiteral("opus-codec.org"));

    // The licence files open in the desktop's application for them.
    f.opener.opened.clear();
    const QList<HelpButton*> licences = page.licenceButtons();
    // Both files exist, so there are two buttons: the application's own licence first, then the
    // third-party notices.
    ASSERT_EQ(licences.size(), 2);
    EXPECT_EQ(licences.first()->text(), QStringLiteral("Quillvoice licence"));
    EXPECT_EQ(licences.last()->text(), QStringLiteral("Third-party licences"));
    QTest::mouseClick(licences.last(), Qt::LeftButton);
    ASSERT_EQ(f.opener.opened.size(), 1);
    // A licence opens as a local file URL under the resources folder.
    EXPECT_EQ(f.opener.opened.first(), QUrl::fromLocalFile(f.resources + QStringLiteral("/THIRD-PARTY-NOTICES.txt")));
}

TEST(HelpView, LicenceButtonsFollowTheFilesThatAreThere)
{
    // Which licence files exist, and the button texts the page must show for them. The name must
    // match exactly: "LICENSE.txt" gives no button.
    const struct {
        QStringList files;
        QStringList buttons;
    } cases[] = {
        {{}, {}},
        {{QStringLiteral("THIRD-PARTY-NOTICES.txt")}, {QStringLiteral("Third-party licences")}},
        {{QStringLiteral("LICENSE.txt")}, {}},
        {{QStringLiteral("LICENSE")}, {QStringLiteral("Quillvoice licence")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.files.join(QLatin1Char(',')).toStdString());
        // No licence files from the fixture; the files here are created empty, so only their
        // presence decides.
        PageFixture f(false);
        for (const QString& name : c.files) {
            QFile file(f.resources + QLatin1Char('/') + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        HelpView& page = f.open();
        QStringList buttons;
        for (HelpButton* button : page.licenceButtons())
            buttons << button->text();
        EXPECT_EQ(buttons, c.buttons);
    }
}

TEST(HelpView, RendersInBothAppearancesWithEveryTextInPlace)
{
    PageFixture f;
    f.addNotes();
    f.addTasks(QStringLiteral("Sprint"), 4);
    HelpView& page = f.open();
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        KitAppearance::apply(&page, appearance);
        testsupport::processEvents();
        const QString name = QStringLiteral("help-page-%1.png").arg(appearance == Appearance::dark ? QStringLiteral("dark") : QStringLiteral("light"));
        // The visible part of the page, saved once for each appearance.
        EXPECT_TRUE(screenrender::savePng(&page, name));
        // The whole length of the page, for people to read.
        EXPECT_TRUE(screenrender::savePng(page.scrollArea()->widget(), QStringLiteral("full-") + name));
        // Any clipped text or control without a name ends up in the listing, so an empty string
        // means none of either.
        EXPECT_EQ(screenrender::listed(screenrender::clippedTexts(&page) + screenrender::unnamedControls(&page)), "");
    }
}

} // namespace
