// The Notes page as a user meets it, over a real database, the desktop session's clipboard and
// the loopback chat server: filters and layout, cards and rows with their buttons, a drag in the
// list, notes dictated while the page is shown, the note editor with its AI command, and the list
// dialogs; grid, list, editor and dialogs rendered to PNG in light and dark.
#include "FakeChatServer.h"
#include "ScreenRender.h"
#include "StoreEnvironment.h"
#include "TestSupport.h"

#include "library/TagsManager.h"
#include "names/NotificationNames.h"
#include "names/UserDefaultsKeys.h"
#include "notes/NotesManager.h"
#include "notes/views/NoteEditorSheetView.h"
#include "notes/views/NoteRows.h"
#include "notes/views/NotesListDialogs.h"
#include "notes/views/NotesListModel.h"
#include "notes/views/NotesView.h"
#include "notes/views/NotesWidgets.h"
#include "platform/ManualScheduler.h"
#include "platform/UuidText.h"
#include "platform/linux/QtPasteboard.h"
#include "processing/OpenAIService.h"
#include "processing/TasksAPI.h"
#include "ui/AppTheme.h"
#include "ui/kit/AppTextField.h"
#include "ui/kit/KitAppearance.h"
#include "ui/kit/KitLabel.h"
#include "ui/kit/LoftPillButton.h"
#include "ui/kit/StylableTextEditor.h"
#include "ui/kit/StylableTextField.h"

#include <QLineEdit>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QMenu>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using testsupport::processEvents;
using testsupport::waitUntil;

namespace {

// Gathers each note's text in order, so a test can compare what is shown or stored as one string
// list. An empty text stays as an empty entry; the cards test expects its first shown note to be
// "".
QStringList texts(const QList<NoteItem>& notes)
{
    QStringList result;
    for (const NoteItem& note : notes)
        result.append(note.noteText);
    return result;
}

// Each test gets a fresh environment, store, tag manager and fake chat server. Members are built
// in the order they are declared, so env comes before everything that reads it, and server comes
// before chat, which takes server.baseUrl(). page is declared last, so it is destroyed first,
// while the store, tags and services it was given still exist.
class NotesViewTest : public ::testing::Test {
protected:
    // The key lookup returns "sk-test" for whatever name it is asked about. Whether the editor's
    // AI command is offered is then decided by the verified flag that setVerified writes.
    NotesViewTest()
        : store(*env.database, env.worker, env.defaults, env.notifications, env.time.clock())
        , tags(*env.database, env.defaults, env.time.clock())
        , chat(env.defaults, [](const QString&) -> std::optional<QString> { return QStringLiteral("sk-test"); }, server.baseUrl())
        , edits(chat, env.defaults)
    {
        // The default tags are written first and then read into memory. The menus and symbols the
        // tests check come from them, such as "Idea" with "lightbulb.fill" and "Bug" with a count
        // of 0.
        tags.ensureDefaultTags();
        tags.loadTags();
        // A fresh database holds a single default list named "My Notes". It becomes the list that
        // addNote files notes into by default.
        list = store.getAllLists().first();
        // Records the object of every navigateToTab posting. The AI test uses this to check that
        // the disabled command row sends the user to Settings exactly once.
        env.notifications.addObserver(QLatin1String(NotificationNames::navigateToTab), nullptr,
                                      [this](const Notification& n) { navigations.append(n.object); });
    }

    // Builds a new page from the fixture's services, applies the appearance before showing it, and
    // settles so the first load has arrived before any assertion.
    NotesView& open(Appearance appearance = Appearance::light)
    {
        // The edit function captures a pointer to the fixture's TasksAPI. The page holding it is
        // destroyed before edits, because page is the last member.
        TasksAPI* api = &edits;
        NotesView::Services services{store,
                                     tags,
                                     env.defaults,
                                     env.notifications,
                                     pasteboard,
                                     scheduler,
                                     [api](QString text, QString instruction) -> QCoro::Task<QString> {
                                         // Awaits the edit, moves the text and instruction into
                                         // the call, and hands back only the reply's text field to
                                         // the editor.
                                         co_return (co_await api->editText(std::move(text), std::move(instruction))).text;
                                     },
                                     [this](QWidget* parent) {
                                         ++tagManagersOpened;
                                         return new QDialog(parent);
                                     }};
        page = std::make_unique<NotesView>(std::move(services));
        KitAppearance::apply(page.get(), appearance);
        // A fixed 1000 by 700 size keeps the rendered PNGs and the list panel's height the same
        // from one run to the next.
        page->resize(1000, 700);
        page->show();
        settle();
        return *page;
    }

    // Creates a note straight in the store and returns it as stored. The clock moves 1000 ms
    // first, so each later note has a newer creation time. Equal sort orders then show the newest
    // first: "a" then "b" are shown as b, a.
    NoteItem addNote(const QString& text, const QString& category = QStringLiteral("General"), bool bookmarked = false,
                     const QString& voiceKey = {}, const QUuid& listId = {})
    {
        NoteItem note;
        note.id = QUuid::createUuid();
        // A null id means the fixture's default list; other lists are passed explicitly.
        note.listId = listId.isNull() ? list.id : listId;
        note.noteText = text;
        note.category = category;
        note.isBookmarked = bookmarked;
        note.voiceKey = voiceKey;
        env.time.advance(1000);
        return *store.createNote(note);
    }

    // Reads the texts from the page's own model of shown notes, the same source the grid and list
    // views draw from.
    QStringList shown() const { return texts(page->shownNotes().notes()); }
    // Runs the event loop until the page's reloads have arrived.
    void settle()
    {
        // Events are processed first so that reloads queued by the last action have started before
        // waiting on the loading flag.
        processEvents();
        // Waits until the view model is no longer loading. The check fails the test if that never
        // happens within waitUntil's limit.
        EXPECT_TRUE(waitUntil([&] { return !page->viewModel().isLoading(); }));
        // One more pass lets the page's widgets react to the data that just arrived before the
        // test reads them.
        processEvents();
    }
    // Writes the OpenAI provider's verified flag. The editor uses it to decide whether the AI
    // command row is live.
    void setVerified(bool verified) { env.defaults.setBool(QStringLiteral("quillvoice_provider_verified_openai"), verified); }
    // Some actions, such as a posted dictation, open the editor only after the event loop runs.
    // The editor is therefore waited for and then returned; the check fails if it never appears.
    NoteEditorSheetView& editor()
    {
        EXPECT_TRUE(waitUntil([&] { return page->editor() != nullptr; }));
        return *page->editor();
    }
    // keyClicks adds to whatever text the field already holds. Processing events afterwards lets
    // text-change handlers, such as the clear button and the search filter, run before the test
    // asserts.
    void type(QWidget* widget, const QString& text)
    {
        widget->setFocus();
        QTest::keyClicks(widget, text);
        processEvents();
    }
    // Renders the widget to a PNG and requires that no text is clipped and no control is left
    // unnamed. The combined listing must be the empty string.
    void save(const QString& name, QWidget* widget)
    {
        processEvents();
        EXPECT_TRUE(screenrender::savePng(widget, name)) << name.toStdString();
        EXPECT_EQ(screenrender::listed(screenrender::clippedTexts(widget) + screenrender::unnamedControls(widget)), "") << name.toStdString();
    }

    testsupport::StoreEnvironment env;
    NotesManager store;
    TagsManager tags;
    NotesList list;
    QtPasteboard pasteboard;
    ManualScheduler scheduler;
    FakeChatServer server;
    OpenAIService chat;
    TasksAPI edits;
    QVariantList navigations;
    int tagManagersOpened = 0;
    std::unique_ptr<NotesView> page;
};

TEST_F(NotesViewTest, FilterBarLayoutSwitchAndEmptyStates)
{
    // Two notes are added one second apart, so "plain" is newer and shown before "an idea".
    addNote(QStringLiteral("an idea"), QStringLiteral("Idea"), true);
    addNote(QStringLiteral("plain"), QStringLiteral("General"), false, QStringLiteral("plain key"));
    open();
    EXPECT_EQ(page->listSelectorButton()->text(), QStringLiteral("My Notes"));
    EXPECT_TRUE(page->editButton()->isVisible());
    EXPECT_EQ(shown(), (QStringList{"plain", "an idea"}));

    // The Tags menu counts the active list's notes by tag, following only the bookmark filter.
    auto menuTexts = [&] {
        page->rebuildTagsMenu();
        QStringList entries;
        for (QAction* action : page->tagsMenu()->actions())
            entries.append(action->text());
        return entries;
    };
    // The one Idea note counts 1, and Bug has no notes, so it shows 0.
    EXPECT_TRUE(menuTexts().contains(QStringLiteral("Idea\t(1)")));
    EXPECT_TRUE(menuTexts().contains(QStringLiteral("Bug\t(0)")));
    EXPECT_EQ(menuTexts().last(), QStringLiteral("Manage"));

    // Choosing a tag with "Bookmarked" on: both apply, the label shows the tag.
    QTest::mouseClick(page->bookmarkedSegment(), Qt::LeftButton);
    // With Bookmarked on, only the bookmarked Idea note remains.
    EXPECT_EQ(shown(), QStringList{"an idea"});
    // The counts now follow the bookmark filter. The General note is not bookmarked, so General
    // reads 0 although the note exists.
    EXPECT_TRUE(menuTexts().contains(QStringLiteral("General\t(0)")));
    page->rebuildTagsMenu();
    // Entries carry a count suffix, so the Idea action is found by its prefix rather than its full
    // text.
    for (QAction* action : page->tagsMenu()->actions()) {
        if (action->text().startsWith(QStringLiteral("Idea")))
            action->trigger();
    }
    EXPECT_EQ(page->tagsButton()->text(), QStringLiteral("Idea"));
    EXPECT_EQ(page->tagsButton()->symbol(), QStringLiteral("lightbulb.fill"));
    // Choosing a tag leaves the bookmark filter on; both filters apply together.
    EXPECT_TRUE(page->viewModel().showBookmarked());
    // "Bookmarked" while a tag is chosen: the tag filter goes back to all.
    QTest::mouseClick(page->bookmarkedSegment(), Qt::LeftButton);
    // The unselected label is exactly "Tags " with a trailing space, so the comparison includes
    // it.
    EXPECT_EQ(page->tagsButton()->text(), QStringLiteral("Tags "));
    // Returns to All so that the search below starts from every note.
    QTest::mouseClick(page->allSegment(), Qt::LeftButton);

    // The search: the clear button from the first character on.
    EXPECT_FALSE(page->clearSearchButton()->isVisible());
    // The search is case-insensitive and matches the voice key: "PLAIN K" finds "plain key".
    type(page->searchField(), QStringLiteral("PLAIN K"));
    EXPECT_TRUE(page->clearSearchButton()->isVisible());
    EXPECT_EQ(shown(), QStringList{"plain"});
    // These keys are appended, so the field reads "PLAIN Kzzz", which matches nothing and brings
    // up the search empty state.
    type(page->searchField(), QStringLiteral("zzz"));
    // An empty result swaps the content stack to the empty-state widget instead of an empty grid.
    EXPECT_EQ(page->content()->currentWidget(), page->emptyState());
    EXPECT_EQ(page->emptyTitle()->text(), QStringLiteral("No matching notes found"));
    save(QStringLiteral("notes-empty-search.png"), page.get());
    // After "Clear Filters" the field is empty again, so the clear button hides as well.
    QTest::mouseClick(page->emptyButton(), Qt::LeftButton); // "Clear Filters"
    EXPECT_TRUE(page->searchField()->text().isEmpty());
    EXPECT_FALSE(page->clearSearchButton()->isVisible());

    // A tag without notes: its empty state makes a note of that tag.
    page->viewModel().setSelectedFilter(QStringLiteral("Research"));
    // The title lowercases the tag's name, while the button below keeps its case.
    EXPECT_EQ(page->emptyTitle()->text(), QStringLiteral("No research notes found"));
    EXPECT_EQ(page->emptyButton()->text(), QStringLiteral("Create Research Note"));
    // The empty state's button opens a new note already set to the filtered tag.
    QTest::mouseClick(page->emptyButton(), Qt::LeftButton);
    EXPECT_EQ(editor().currentNote().category, QStringLiteral("Research"));
    EXPECT_TRUE(editor().isNew());
    // A note not stored yet offers no delete.
    EXPECT_FALSE(editor().deleteButton()->isVisibleTo(&editor()));
    // Cancelling closes the sheet, and the page drops its editor pointer back to null.
    editor().cancelEdits();
    EXPECT_EQ(page->editor(), nullptr);
    page->viewModel().chooseAll();

    // The layout switch, stored for the next start.
    EXPECT_EQ(page->layoutSwitch()->symbol(), QStringLiteral("list.bullet"));
    // The symbol and tooltip name the layout the switch leads to, not the one on screen.
    EXPECT_EQ(page->layoutSwitch()->toolTip(), QStringLiteral("Switch to list view"));
    save(QStringLiteral("notes-grid-light.png"), page.get());
    QTest::mouseClick(page->layoutSwitch(), Qt::LeftButton);
    EXPECT_EQ(page->layoutSwitch()->symbol(), QStringLiteral("square.grid.2x2"));
    EXPECT_EQ(page->layoutSwitch()->toolTip(), QStringLiteral("Switch to card view"));
    // In the list layout the stack shows the container two levels above the list view itself.
    EXPECT_EQ(page->content()->currentWidget(), page->list()->parentWidget()->parentWidget());
    // The panel is sized to its rows: two notes give 2 * listRowHeight + 2.
    EXPECT_EQ(page->listPanel()->height(), 2 * NotesView::listRowHeight + 2);
    // The chosen layout is written to the defaults at once, so the next start reads "list".
    EXPECT_EQ(env.defaults.stringValue(QStringLiteral("notesViewMode")), QStringLiteral("list"));
    save(QStringLiteral("notes-list-light.png"), page.get());
    KitAppearance::apply(page.get(), Appearance::dark);
    save(QStringLiteral("notes-list-dark.png"), page.get());
    // Setting the mode through the view model switches the page the same way a click does.
    page->viewModel().setViewMode(NotesViewModel::ViewMode::card);
    save(QStringLiteral("notes-grid-dark.png"), page.get());

    // No list at all: "Select List", no Edit and no Note, the no-notes state.
    ASSERT_TRUE(page->viewModel().deleteList(list));
    // Deleting the list reloads asynchronously, so the page is settled before its buttons are
    // checked.
    settle();
    EXPECT_EQ(page->listSelectorButton()->text(), QStringLiteral("Select List"));
    EXPECT_FALSE(page->editButton()->isVisible());
    EXPECT_FALSE(page->newNoteButton()->isVisible());
    EXPECT_TRUE(page->newListButton()->isVisible());
    // With no list the page shows the no-notes state, not a search or category state.
    EXPECT_EQ(page->emptyTitle()->text(), QStringLiteral("No notes added yet"));
}

TEST_F(NotesViewTest, CardsAndRowsCopyBookmarkDeleteAndOpen)
{
    // The spaced text has a voice key and the Idea tag. The second note is empty and tagged "idea"
    // in lowercase, and it is created later, so it is shown first.
    const NoteItem first = addNote(QStringLiteral("  spaced  "), QStringLiteral("Idea"), false, QStringLiteral("key"));
    const NoteItem second = addNote(QString(), QStringLiteral("idea"));
    open();
    // The order is index 0 for the empty note and index 1 for "  spaced  ", which the presses
    // below rely on.
    ASSERT_EQ(shown(), (QStringList{"", "  spaced  "}));
    NotesCardRow& cards = page->cards();
    EXPECT_EQ(cards.categorySymbol(QStringLiteral("Idea")), QStringLiteral("lightbulb.fill"));
    // Symbols are looked up by exact tag name; "idea" finds no tag and falls back to "tag".
    EXPECT_EQ(cards.categorySymbol(QStringLiteral("idea")), QStringLiteral("tag")) << "tags are matched exactly";

    // Copy: the whole text, and a confirmation for one second per copy.
    cards.press(1, NoteRowDelegate::Button::copy);
    // The copy keeps the text exactly, including its surrounding spaces.
    EXPECT_EQ(pasteboard.text(), QStringLiteral("  spaced  "));
    EXPECT_EQ(cards.toolTip(1, NoteRowDelegate::Button::copy), QStringLiteral("Copied!"));
    // Time runs only when the manual scheduler is advanced. A second copy at 500 ms starts a new
    // second. At 1000 ms the first second is over but the confirmation still shows; at 1500 ms the
    // second copy's second is over too.
    scheduler.advance(500);
    cards.press(1, NoteRowDelegate::Button::copy);
    scheduler.advance(500);
    EXPECT_TRUE(cards.isShowingCopied(1)) << "the second copy keeps its own second";
    scheduler.advance(500);
    EXPECT_FALSE(cards.isShowingCopied(1));
    EXPECT_EQ(cards.toolTip(1, NoteRowDelegate::Button::copy), QStringLiteral("Copy note text"));
    // An empty text copies nothing.
    pasteboard.setText(QStringLiteral("before"));
    // Copying an empty text leaves the clipboard at "before" and shows no confirmation.
    cards.press(0, NoteRowDelegate::Button::copy);
    EXPECT_EQ(pasteboard.text(), QStringLiteral("before"));
    EXPECT_FALSE(cards.isShowingCopied(0));

    // Bookmark: stored, and the refresh makes every card anew.
    EXPECT_EQ(cards.toolTip(1, NoteRowDelegate::Button::bookmark), QStringLiteral("Add bookmark"));
    // The counter is read before the press, so a single bookmark change can be checked to refresh
    // exactly once.
    const int counter = page->viewModel().refreshCounter();
    cards.press(1, NoteRowDelegate::Button::bookmark);
    settle();
    EXPECT_EQ(page->viewModel().refreshCounter(), counter + 1);
    EXPECT_TRUE(store.getNote(first.id)->isBookmarked);
    // The bookmark tooltip now offers removal, read from the refreshed card.
    EXPECT_EQ(cards.toolTip(1, NoteRowDelegate::Button::bookmark), QStringLiteral("Remove bookmark"));

    // A click on a card's button does not open the editor; a click elsewhere on it does.
    const QRect card = page->grid()->visualRect(page->shownNotes().index(1));
    // The click lands on the card's bookmark button in viewport coordinates. It toggles the
    // bookmark back off without opening the editor.
    QTest::mouseClick(page->grid()->viewport(), Qt::LeftButton, {}, cards.buttonRect(card, NoteRowDelegate::Button::bookmark).center());
    settle();
    EXPECT_EQ(page->editor(), nullptr);
    EXPECT_FALSE(store.getNote(first.id)->isBookmarked);
    // A click in the middle of the same card, away from its buttons, opens that note in the
    // editor.
    QTest::mouseClick(page->grid()->viewport(), Qt::LeftButton, {}, card.center());
    EXPECT_EQ(editor().currentNote().id, first.id);
    EXPECT_EQ(editor().titleLabel()->text(), QStringLiteral("Edit Note"));
    EXPECT_TRUE(editor().deleteButton()->isVisibleTo(&editor()));
    // A stored note's editor offers delete, visible and enabled.
    EXPECT_TRUE(editor().deleteButton()->isEnabled());

    // Delete asks first; confirming deletes the note and closes its open editor.
    page->rows().press(1, NoteRowDelegate::Button::remove);
    // Pressing remove on the list rows' delegate, while the grid is shown, still asks through the
    // page's confirmation dialog.
    ASSERT_NE(page->deleteConfirmation(), nullptr);
    save(QStringLiteral("notes-delete-confirmation.png"), page->deleteConfirmation());
    // Return accepts the confirmation.
    QTest::keyClick(page->deleteConfirmation(), Qt::Key_Return);
    settle();
    EXPECT_FALSE(store.getNote(first.id).has_value());
    EXPECT_EQ(page->editor(), nullptr);
    EXPECT_EQ(page->deleteConfirmation(), nullptr);
    // Only the empty note is left, and the editor that was open on the deleted note is closed.
    EXPECT_EQ(shown(), QStringList{""});

    // In the list row, the text block opens the editor; the drag handle does not.
    page->viewModel().setViewMode(NotesViewModel::ViewMode::list);
    // Settling after the switch lets the list view lay out its rows before visualRect is used.
    settle();
    const QRect row = page->list()->visualRect(page->shownNotes().index(0));
    // Twenty pixels in from the row's left edge is the drag handle, which leaves the editor
    // closed.
    QTest::mouseClick(page->list()->viewport(), Qt::LeftButton, {}, QPoint(row.left() + 20, row.center().y()));
    settle();
    EXPECT_EQ(page->editor(), nullptr);
    // The click goes 5 px inside the right edge of the text block, so it lands on text, not on
    // another control.
    const QRect block = page->rows().textBlockRect(row, 0);
    QTest::mouseClick(page->list()->viewport(), Qt::LeftButton, {}, QPoint(block.right() - 5, row.center().y()));
    EXPECT_EQ(editor().currentNote().id, second.id);
}

TEST_F(NotesViewTest, DragInTheListUnderATagFilterStoresTheShownOrderFirst)
{
    addNote(QStringLiteral("idea one"), QStringLiteral("Idea"));
    addNote(QStringLiteral("hidden"));
    addNote(QStringLiteral("idea two"), QStringLiteral("Idea"));
    // The layout is stored before the page opens, so the page starts in list mode.
    env.defaults.setString(QStringLiteral("notesViewMode"), QStringLiteral("list"));
    open();
    page->viewModel().setSelectedFilter(QStringLiteral("Idea"));
    ASSERT_EQ(shown(), (QStringList{"idea two", "idea one"}));
    // What the list does when a row is dropped below the last one.
    ASSERT_TRUE(page->shownNotes().moveRow({}, 0, {}, 2));
    EXPECT_EQ(shown(), (QStringList{"idea one", "idea two"})) << "the row moves at once";
    // The store is written on the worker, so the test waits for the new first note before reading
    // the full order.
    ASSERT_TRUE(waitUntil([&] { return texts(store.getNotes(list.id)).first() == QStringLiteral("idea one"); }));
    // The shown notes are renumbered first, and the hidden note follows them.
    EXPECT_EQ(texts(store.getNotes(list.id)), (QStringList{"idea one", "idea two", "hidden"}));
    // After the reload, the order the page shows matches the one it stored.
    settle();
    EXPECT_EQ(shown(), (QStringList{"idea one", "idea two"}));
}

TEST_F(NotesViewTest, DictatedNotesOpenInTheEditorOnlyWhileThePageIsShown)
{
    // "here" is in the fixture list, and "elsewhere" is in a second list created a second later.
    const NoteItem here = addNote(QStringLiteral("stored here"));
    env.time.advance(1000);
    const NotesList other = *store.createList(QStringLiteral("Other"));
    const NoteItem elsewhere = addNote(QStringLiteral("stored elsewhere"), QStringLiteral("General"), false, {}, other.id);
    // The active list is set explicitly, so the page opens on the fixture list whichever list is
    // newest.
    store.setActiveList(list);
    open();
    // Each posting is followed by a settle, so any editor it opens, or refuses to open, is in
    // place before the checks.
    auto post = [&](const QVariantMap& info) {
        env.notifications.post(QLatin1String(NotificationNames::createNoteWithText), {}, info);
        settle();
    };
    const QString text = QLatin1String(NotificationUserInfoKeys::noteText);
    const QString id = QLatin1String(NotificationUserInfoKeys::noteId);

    // A dictation with an empty text opens nothing.
    post({{text, QString()}});
    EXPECT_EQ(page->editor(), nullptr) << "an empty text is ignored";

    struct Case {
        const char* name;
        QVariant noteId;
        std::optional<NoteItem> stored;
    };
    const Case cases[] = {
        {"a note of this list", UuidText::upper(here.id), here},
        {"a note of another list", UuidText::upper(elsewhere.id), elsewhere},
        {"no id", QVariant(), std::nullopt},
        {"an id that names no note", UuidText::upper(QUuid::createUuid()), std::nullopt},
    };
    for (const Case& c : cases) {
        QVariantMap info{{text, QStringLiteral("spoken words")}};
        // The id key is added only when the case has one, so the "no id" case carries no id key at
        // all.
        if (c.noteId.isValid())
            info.insert(id, c.noteId);
        post(info);
        NoteEditorSheetView& sheet = editor();
        // Ids naming a stored note, in this list or another, open that note for editing. The other
        // cases open a new note filled from the spoken words.
        if (c.stored) {
            EXPECT_EQ(sheet.currentNote().id, c.stored->id) << c.name;
            EXPECT_EQ(sheet.titleLabel()->text(), QStringLiteral("Edit Note")) << c.name;
        } else {
            EXPECT_EQ(sheet.titleLabel()->text(), QStringLiteral("Create Note")) << c.name;
            EXPECT_EQ(sheet.voiceKeyField()->text(), QStringLiteral("spoken words")) << c.name;
            EXPECT_EQ(sheet.textEditor()->text(), QStringLiteral("spoken words")) << c.name;
            EXPECT_EQ(sheet.currentNote().category, QStringLiteral("General")) << c.name;
        }
        sheet.cancelEdits();
        EXPECT_EQ(page->editor(), nullptr) << c.name;
    }
    // Every editor above was cancelled, so the fixture list still holds only its one note.
    EXPECT_EQ(texts(store.getNotes(list.id)), QStringList{"stored here"}) << "cancelling stores nothing";

    // A stored note of another list is saved where it lives.
    post({{text, QStringLiteral("x")}, {id, UuidText::upper(elsewhere.id)}});
    // The text is replaced outright, and the note being edited lives in the other list.
    editor().textEditor()->setPlainText(QStringLiteral("edited elsewhere"));
    QTest::mouseClick(editor().saveButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(page->editor(), nullptr);
    // The save lands in the note's own list, not in the active one.
    EXPECT_EQ(texts(store.getNotes(other.id)), QStringList{"edited elsewhere"});
    // A new dictated note saved lands in the active list.
    post({{text, QStringLiteral("brand new")}});
    // A new dictated note saved without changes keeps its spoken text.
    QTest::mouseClick(editor().saveButton(), Qt::LeftButton);
    settle();
    // The new note is the newest, so it comes before the older stored note.
    EXPECT_EQ(texts(store.getNotes(list.id)), (QStringList{"brand new", "stored here"}));

    // Another page in front: the Notes page does nothing.
    page->hide();
    // Hiding the page stops its observation of dictated notes, so a posting now opens no editor.
    EXPECT_FALSE(page->isObservingDictatedNotes());
    post({{text, QStringLiteral("while hidden")}});
    EXPECT_EQ(page->editor(), nullptr);
    page->show();
    // Showing the page again resumes the observation.
    EXPECT_TRUE(page->isObservingDictatedNotes());
}

TEST_F(NotesViewTest, EditorSavesTrimmedCancelsUntouchedAndKeepsARefusedSave)
{
    const NoteItem stored = addNote(QStringLiteral("old text"), QStringLiteral("General"), false, QStringLiteral("old key"));
    open();
    page->openEditor(stored);
    NoteEditorSheetView& sheet = editor();
    // An existing note's editor labels its button "Save"; a new note's reads "Create".
    EXPECT_EQ(sheet.saveButton()->text(), QStringLiteral("Save"));

    // Bookmark and cancel: nothing stored.
    sheet.toggleBookmark();
    // The bookmark changes only in the sheet until it is saved.
    EXPECT_EQ(sheet.bookmarkButton()->symbol(), QStringLiteral("bookmark.fill"));
    sheet.cancelEdits();
    // Cancelling discards the toggled bookmark; the store still holds false.
    EXPECT_FALSE(store.getNote(stored.id)->isBookmarked);

    // Save trims the title, voice key and text at both ends only.
    page->openEditor(stored);
    // The title field is stored as the note's description, as the check below shows.
    editor().titleField()->input()->setText(QStringLiteral("  My  Title \n"));
    editor().voiceKeyField()->input()->setText(QStringLiteral(" Voice  Key "));
    editor().textEditor()->setPlainText(QStringLiteral("\n  new  text \n "));
    // The category menu is rebuilt before it is read. Bug is chosen by prefix, as its entry may
    // carry more than the name.
    editor().rebuildCategoryMenu();
    for (QAction* action : editor().categoryMenu()->actions()) {
        if (action->text().startsWith(QStringLiteral("Bug")))
            action->trigger();
    }
    EXPECT_EQ(editor().categoryButton()->text(), QStringLiteral("Bug"));
    editor().categoryMenu()->actions().last()->trigger(); // "Manage Tags", over the editor
    EXPECT_EQ(tagManagersOpened, 1);
    ASSERT_NE(page->tagManager(), nullptr);
    // The tag manager opens over the editor, parented to it rather than to the page.
    EXPECT_EQ(page->tagManager()->parentWidget(), page->editor());
    page->tagManager()->close();
    // Settling after closing the manager lets the editor regain its state before it is rendered.
    settle();
    save(QStringLiteral("notes-editor-light.png"), page->editor());
    QTest::mouseClick(editor().saveButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(page->editor(), nullptr);
    const NoteItem saved = *store.getNote(stored.id);
    // Only the ends are trimmed. "  My  Title \n" becomes "My  Title", and the double space inside
    // stays.
    EXPECT_EQ(saved.description, QStringLiteral("My  Title"));
    EXPECT_EQ(saved.voiceKey, QStringLiteral("Voice  Key"));
    EXPECT_EQ(saved.noteText, QStringLiteral("new  text"));
    EXPECT_EQ(saved.category, QStringLiteral("Bug"));

    // "Note": a blank new note whose Save is off until there is text; a category of no tag reads "Tag".
    QTest::mouseClick(page->newNoteButton(), Qt::LeftButton);
    NoteEditorSheetView& fresh = editor();
    EXPECT_EQ(fresh.titleLabel()->text(), QStringLiteral("Create Note"));
    EXPECT_EQ(fresh.saveButton()->text(), QStringLiteral("Create"));
    // A new note's Create stays off while there is no text.
    EXPECT_FALSE(fresh.saveButton()->isEnabled());
    fresh.textEditor()->setPlainText(QStringLiteral(" \n "));
    // Blanks do not count as text here, though Copy still accepts them.
    EXPECT_FALSE(fresh.saveButton()->isEnabled());
    EXPECT_TRUE(fresh.copyButton()->isEnabled()) << "blanks can be copied";
    fresh.chooseCategory(QStringLiteral("general"));
    // "general" matches no tag exactly, so the button falls back to "Tag".
    EXPECT_EQ(fresh.categoryButton()->text(), QStringLiteral("Tag"));
    KitAppearance::apply(page->editor(), Appearance::dark);
    save(QStringLiteral("notes-editor-dark.png"), page->editor());

    // A store that refuses keeps the sheet open with the edits and says so.
    fresh.textEditor()->setPlainText(QStringLiteral("keep me"));
    // Dropping the table makes the next save fail inside the store.
    ASSERT_TRUE(env.execute(QStringLiteral("DROP TABLE notes")));
    QTest::mouseClick(fresh.saveButton(), Qt::LeftButton);
    settle();
    ASSERT_NE(page->editor(), nullptr);
    EXPECT_TRUE(fresh.saveError()->isVisible());
    EXPECT_EQ(fresh.saveError()->text(), QStringLiteral("The note could not be saved."));
    // After the failed save the sheet stays open with its edits and shows the error text.
    EXPECT_EQ(fresh.textEditor()->text(), QStringLiteral("keep me"));
    // Escape is Cancel.
    QTest::keyClick(page->editor(), Qt::Key_Escape);
    settle();
    // Escape closes the sheet like Cancel.
    EXPECT_EQ(page->editor(), nullptr);
}

TEST_F(NotesViewTest, AICommandRewritesTheTextThroughTheChatModel)
{
    const NoteItem stored = addNote(QStringLiteral("draft text"));
    open();

    // Without a verified key: the row leads to the provider settings.
    setVerified(false);
    page->openEditor(stored);
    NoteEditorSheetView& sheet = editor();
    // Without a verified key the command field is disabled and its placeholder points to Settings.
    EXPECT_EQ(sheet.commandField()->input()->placeholderText(), QStringLiteral("Add your OpenAI key in Settings to run AI enhancements"));
    EXPECT_TRUE(sheet.commandField()->isDisabled());
    // Save stays on, since there is no command to run.
    EXPECT_TRUE(sheet.saveButton()->isEnabled());
    // The cover over the disabled field writes the pending settings tab and provider, then posts
    // one navigation.
    QTest::mouseClick(sheet.commandCover(), Qt::LeftButton);
    EXPECT_EQ(env.defaults.stringValue(QLatin1String(UserDefaultsKeys::pendingSettingsTab)), QStringLiteral("providers"));
    EXPECT_EQ(env.defaults.stringValue(QLatin1String(UserDefaultsKeys::pendingProviderSelection)), QStringLiteral("openai"));
    EXPECT_EQ(navigations.size(), 1);
    ASSERT_NE(page->editor(), nullptr) << "the editor stays open";

    // The placeholders and Save's wording, as tables.
    setVerified(true);
    // Each row sets the verified flag and the text, then checks the placeholder. A text of only
    // blanks counts as no content.
    struct Placeholder {
        bool verified;
        QString text;
        QString placeholder;
    };
    const Placeholder placeholders[] = {
        {false, QStringLiteral("x"), QStringLiteral("Add your OpenAI key in Settings to run AI enhancements")},
        {true, QStringLiteral(" \n"), QStringLiteral("Add note content first...")},
        {true, QStringLiteral("x"), QStringLiteral("AI Command (e.g., 'Expand, make more concise or reword')")},
    };
    for (const Placeholder& p : placeholders) {
        setVerified(p.verified);
        sheet.textEditor()->setPlainText(p.text);
        // The sheet is refreshed after each change, so it re-evaluates the flag and the text
        // before its placeholder is read.
        sheet.refresh();
        EXPECT_EQ(sheet.commandField()->input()->placeholderText(), p.placeholder);
    }
    setVerified(true);
    sheet.textEditor()->setPlainText(QStringLiteral("draft text"));
    // A command made only of spaces still turns Save into Enhance.
    sheet.commandField()->input()->setText(QStringLiteral("  "));
    EXPECT_EQ(sheet.saveButton()->text(), QStringLiteral("Enhance")) << "a command of spaces is a command";
    setVerified(false);
    sheet.refresh();
    // With a command present but no verified key, the button is off.
    EXPECT_FALSE(sheet.saveButton()->isEnabled());
    setVerified(true);
    sheet.refresh();

    // Success: the text is replaced, the command cleared; nothing is stored yet.
    server.replyWith(QStringLiteral("\"Polished text.\""));
    sheet.commandField()->input()->setText(QStringLiteral("Polish it"));
    // With a command in the field, the button runs the AI edit instead of saving.
    QTest::mouseClick(sheet.saveButton(), Qt::LeftButton);
    EXPECT_TRUE(sheet.isProcessingAI());
    EXPECT_FALSE(sheet.cancelButton()->isEnabled());
    // While the request runs, Cancel is off and the text cannot be edited.
    EXPECT_TRUE(sheet.textEditor()->isReadOnly());
    ASSERT_TRUE(waitUntil([&] { return !sheet.isProcessingAI(); }));
    ASSERT_EQ(server.requests().size(), 1);
    // The second message sent carries the note's text and the command in this fixed layout.
    EXPECT_EQ(server.requests().first().messageContent(1), QStringLiteral("Text: draft text\n\nInstruction: Polish it"));
    // The reply "\"Polished text.\"" arrives without its surrounding quotes.
    EXPECT_EQ(sheet.textEditor()->text(), QStringLiteral("Polished text."));
    EXPECT_TRUE(sheet.commandField()->text().isEmpty());
    EXPECT_EQ(sheet.saveButton()->text(), QStringLiteral("Save"));
    // An edit replaces only the editor's text; the store keeps "draft text" until Save.
    EXPECT_EQ(store.getNote(stored.id)->noteText, QStringLiteral("draft text"));

    // Failures keep text and command: the service's error, and an empty reply.
    server.setHandler([](const FakeChatServer::Request&) {
        // A 401 reply with the service's error message makes the request fail.
        return FakeChatServer::Response{401, "application/json", R"({"error":{"message":"Incorrect API key provided"}})"};
    });
    sheet.commandField()->input()->setText(QStringLiteral("Shorter"));
    QTest::mouseClick(sheet.saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !sheet.isProcessingAI(); }));
    ASSERT_TRUE(sheet.aiError().has_value());
    EXPECT_TRUE(sheet.commandError()->isVisible());
    // The error shown under the command is the same non-empty text that aiError reports.
    EXPECT_EQ(sheet.commandError()->text(), *sheet.aiError());
    EXPECT_FALSE(sheet.aiError()->isEmpty());
    EXPECT_EQ(sheet.commandField()->text(), QStringLiteral("Shorter"));
    // The failure keeps both the command and the text from before.
    EXPECT_EQ(sheet.textEditor()->text(), QStringLiteral("Polished text."));
    // A reply of only spaces counts as no text and reports its own error.
    server.replyWith(QStringLiteral("  "));
    QTest::mouseClick(sheet.saveButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !sheet.isProcessingAI(); }));
    EXPECT_EQ(sheet.aiError(), QStringLiteral("The AI returned no text."));
    EXPECT_EQ(sheet.textEditor()->text(), QStringLiteral("Polished text."));

    // A reply that comes after the editor is gone is dropped.
    server.setHandler([](const FakeChatServer::Request&) {
        // The reply is held by the server, so it stays unanswered until it is released.
        FakeChatServer::Response held = FakeChatServer::chatReply(QStringLiteral("too late"));
        held.hold = true;
        return held;
    });
    QTest::mouseClick(sheet.saveButton(), Qt::LeftButton);
    // The test waits until the request is held, so the editor closes while the request is still in
    // flight.
    ASSERT_TRUE(waitUntil([&] { return server.heldCount() == 1; }));
    page->closeEditor();
    settle();
    server.releaseHeld();
    processEvents();
    // The late reply is dropped, and the stored text is untouched.
    EXPECT_EQ(store.getNote(stored.id)->noteText, QStringLiteral("draft text"));
}

TEST_F(NotesViewTest, ListDialogsCheckNamesAndCloseAsTheirCallersExpect)
{
    open();
    // New list: a blank name keeps "Create List" off; the name goes on trimmed.
    QTest::mouseClick(page->newListButton(), Qt::LeftButton);
    NotesNewListView* create = page->newListDialog();
    ASSERT_NE(create, nullptr);
    // An empty name, spaces and a tab with a newline each keep Create off.
    for (const QString& blank : {QString(), QStringLiteral("  "), QStringLiteral("\t\n")}) {
        create->nameField()->input()->setText(blank);
        // The blank's length is printed so a failure shows which case it was.
        EXPECT_FALSE(create->createButton()->isEnabled()) << blank.size();
    }
    create->nameField()->input()->setText(QStringLiteral("  Work  list "));
    // Return in the name field creates nothing; only the button does.
    QTest::keyClick(create->nameField()->input(), Qt::Key_Return);
    EXPECT_EQ(store.getAllLists().size(), 1) << "Return in the name field does nothing";
    save(QStringLiteral("notes-new-list.png"), create);
    QTest::mouseClick(create->createButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(page->newListDialog(), nullptr);
    ASSERT_TRUE(page->viewModel().activeList());
    // The name is trimmed at its ends only: "  Work  list " becomes "Work  list".
    EXPECT_EQ(page->viewModel().activeList()->name, QStringLiteral("Work  list"));

    // Edit: "Delete" only with two lists or more; Save closes.
    QTest::mouseClick(page->editButton(), Qt::LeftButton);
    NotesEditListView* edit = page->editListDialog();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->nameField()->text(), QStringLiteral("Work  list"));
    // Two lists exist, so the edit dialog offers Delete.
    ASSERT_NE(edit->deleteButton(), nullptr);
    save(QStringLiteral("notes-edit-list.png"), edit);
    edit->nameField()->input()->setText(QStringLiteral(" Renamed "));
    QTest::mouseClick(edit->saveButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(page->listSelectorButton()->text(), QStringLiteral("Renamed"));
    // Saving the rename closes the edit dialog.
    EXPECT_FALSE(page->viewModel().showingEditList());
    QTest::mouseClick(page->editButton(), Qt::LeftButton);
    // Deleting the active "Work  list" leaves "My Notes" as the one list and the active one.
    QTest::mouseClick(page->editListDialog()->deleteButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(page->viewModel().lists().size(), 1);
    EXPECT_EQ(page->listSelectorButton()->text(), QStringLiteral("My Notes"));
    QTest::mouseClick(page->editButton(), Qt::LeftButton);
    // With one list left, the dialog has no Delete button at all.
    EXPECT_EQ(page->editListDialog()->deleteButton(), nullptr) << "the only list cannot be deleted";
    QTest::mouseClick(page->editListDialog()->cancelButton(), Qt::LeftButton);
    settle();

    // The selector: the active row is marked; a row selects its list; "Create New List" hands over.
    env.time.advance(1000);
    // Time is advanced first, so "Second" is the newest list and is listed first.
    ASSERT_TRUE(page->viewModel().createList(QStringLiteral("Second")));
    settle();
    QTest::mouseClick(page->listSelectorButton(), Qt::LeftButton);
    NotesListSelectorDialog* selector = page->listSelectorDialog();
    ASSERT_NE(selector, nullptr);
    // A selector with lists is 600 by 360; the empty one below is 280 high.
    EXPECT_EQ(selector->size(), QSize(600, 360));
    ASSERT_EQ(selector->rows().size(), 2);
    EXPECT_EQ(selector->rows().first()->text(), QStringLiteral("Second"));
    KitAppearance::apply(selector, Appearance::dark);
    save(QStringLiteral("notes-list-selector-dark.png"), selector);
    // The last row is "My Notes"; clicking it makes that list active and closes the selector.
    QTest::mouseClick(selector->rows().last(), Qt::LeftButton);
    settle();
    EXPECT_EQ(page->viewModel().activeList()->name, QStringLiteral("My Notes"));
    EXPECT_EQ(page->listSelectorDialog(), nullptr);
    QTest::mouseClick(page->listSelectorButton(), Qt::LeftButton);
    // "Create New List" closes the selector and opens the new-list dialog in its place.
    QTest::mouseClick(page->listSelectorDialog()->createNewButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(page->listSelectorDialog(), nullptr);
    ASSERT_NE(page->newListDialog(), nullptr);
    QTest::keyClick(page->newListDialog(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(page->newListDialog(), nullptr);

    // An empty selector.
    NotesListSelectorDialog empty({}, std::nullopt, page.get());
    // A selector built with no lists and no active list offers a button for the first list.
    EXPECT_EQ(empty.size(), QSize(600, 280));
    EXPECT_NE(empty.createFirstButton(), nullptr);

    // "Manage" in the Tags menu opens the tag management sheet.
    page->rebuildTagsMenu();
    page->tagsMenu()->actions().last()->trigger();
    settle();
    // This test opens the manager only here, so the count is 1.
    EXPECT_EQ(tagManagersOpened, 1);
}

// A card shows its text in whole lines: the last line it has room for is as tall as the first,
// not cut through its descenders by the box around the text.
TEST_F(NotesViewTest, CardsShowTheirTextInWholeLines)
{
    // Letters with a descender and no ascender, so that every line's ink is one band of rows.
    QString text;
    // Eighty copies of "gyqp " make 399 characters once trimmed, enough to fill more lines than
    // the card shows.
    for (int word = 0; word < 80; ++word)
        text += QStringLiteral("gyqp ");
    addNote(text.trimmed());
    // A note with no text gives a card that differs from the full one only where the text is
    // drawn.
    addNote(QString());
    open();
    const QList<NoteItem> notes = page->shownNotes().notes();
    ASSERT_EQ(notes.size(), 2);
    const QRect card(0, 0, 420, NotesCardRow::height);
    // Each card is painted by the grid's delegate onto a white image of the same size, so the two
    // images can be compared pixel by pixel.
    const auto render = [&](int row) {
        QImage image(card.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.initFrom(page->grid());
        option.widget = page->grid();
        option.rect = card;
        page->cards().paint(&painter, option, page->shownNotes().index(row, 0));
        return image;
    };
    // The empty note was created later, so it sits first. The text card's row is picked by
    // checking the first note rather than assumed.
    const int withText = notes.first().noteText.isEmpty() ? 1 : 0;
    const QImage full = render(withText);
    const QImage empty = render(1 - withText);
    // The rows where the two cards differ, in bands: one band per line of the text.
    QList<int> bands;
    bool inBand = false;
    // Each run of rows where the images differ forms one band, holding its height in rows. For
    // example, differing rows 30 to 37 and 50 to 57 give bands {8, 8}.
    for (int y = 0; y < card.height(); ++y) {
        bool differs = false;
        for (int x = 0; x < card.width() && !differs; ++x)
            differs = full.pixel(x, y) != empty.pixel(x, y);
        if (differs && !inBand)
            bands.append(0);
        if (differs)
            ++bands.last();
        inBand = differs;
    }
    ASSERT_GE(bands.size(), 2) << "the text takes more than one line";
    // If the box cut the last line, its band would be shorter than the first.
    EXPECT_EQ(bands.last(), bands.first()) << "the last line is cut";
}

// In the list layout a long voice key gives way: the description keeps the room it needs and the
// key's chip stays clear of the category symbol.
TEST_F(NotesViewTest, ALongVoiceKeyLeavesTheListRowsTextItsRoom)
{
    NoteItem note;
    note.id = QUuid::createUuid();
    note.listId = list.id;
    note.description = QStringLiteral("Quarterly numbers");
    note.noteText = QStringLiteral("Revenue grew in every region.");
    // The voice key is far wider than the row can hold beside the description.
    note.voiceKey = QStringLiteral("customer spreadsheet interdepartmental-synchronisation review of the quarterly numbers");
    ASSERT_TRUE(store.createNote(note));
    open();
    ASSERT_EQ(page->shownNotes().rowCount(), 1);
    const QRect item(0, 0, 600, NotesListRow::height);
    const QRect text = page->rows().textBlockRect(item, 0);
    // The description's width is measured in the row's 14-point demi-bold font.
    const int description = QFontMetrics(AppTheme::font(14, QFont::DemiBold)).horizontalAdvance(note.description);
    // Twenty pixels of the text block are set aside, and the rest must still fit the whole
    // description.
    EXPECT_GE(text.width() - 20, description) << "the description is cut for the voice key";
    EXPECT_GT(text.left(), NotesListRow::padding + 26 + 24) << "the text starts after the category symbol";
}

} // namespace
