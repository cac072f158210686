// The Notes page's state over a real database file: the layout kept across starts, the filter
// table with its empty states and counts, list deletion, the editor's save and a drag under a
// tag filter.
#include "AwaitTask.h"
#include "StoreEnvironment.h"

#include "names/NotificationNames.h"
#include "notes/NotesManager.h"
#include "notes/NotePreview.h"
#include "notes/NotesViewModel.h"

#include <gtest/gtest.h>

#include <memory>

using testsupport::processEvents;

namespace {

class NotesViewModelTest : public ::testing::Test {
protected:
    NotesViewModelTest()
        : store(*env.database, env.worker, env.defaults, env.notifications, env.time.clock())
    {
        list = store.getAllLists().first();
    }

    std::unique_ptr<NotesViewModel> makeModel()
    {
        auto model = std::make_unique<NotesViewModel>(store, env.defaults, env.notifications, [this] { ++tagChecks; });
        settle(*model);
        return model;
    }

    // Runs the event loop until the reloads under way have arrived.
    static void settle(NotesViewModel& model)
    {
        processEvents();
        EXPECT_TRUE(testsupport::waitUntil([&] { return !model.isLoading(); }));
    }

    NoteItem addNote(const QString& text, const QString& category = QStringLiteral("General"), bool bookmarked = false,
                     const QString& description = {}, const QString& voiceKey = {})
    {
        NoteItem note;
        note.id = QUuid::createUuid();
        note.listId = list.id;
        note.noteText = text;
        note.category = category;
        note.isBookmarked = bookmarked;
        note.description = description;
        note.voiceKey = voiceKey;
        env.time.advance(1000);
        return *store.createNote(note);
    }

    static QStringList texts(const QList<NoteItem>& notes)
    {
        QStringList result;
        for (const NoteItem& note : notes)
            result.append(note.noteText);
        return result;
    }

    QStringList storedTexts(const QUuid& listId) { return texts(store.getNotes(listId)); }

    testsupport::StoreEnvironment env;
    NotesManager store;
    NotesList list;
    int tagChecks = 0;
};

TEST_F(NotesViewModelTest, LayoutIsStoredAtOnceAndSurvivesARestart)
{
    const QString key = QStringLiteral("notesViewMode");
    struct Case {
        std::optional<QString> stored;
        NotesViewModel::ViewMode expected;
        QString written;
    };
    const Case cases[] = {
        {std::nullopt, NotesViewModel::ViewMode::card, QStringLiteral("card")},
        {QStringLiteral("list"), NotesViewModel::ViewMode::list, QStringLiteral("list")},
        {QStringLiteral("card"), NotesViewModel::ViewMode::card, QStringLiteral("card")},
        {QStringLiteral("List"), NotesViewModel::ViewMode::card, QStringLiteral("card")},
    };
    for (const Case& c : cases) {
        if (c.stored)
            env.defaults.setString(key, *c.stored);
        else
            env.defaults.remove(key);
        auto model = makeModel();
        EXPECT_EQ(model->viewMode(), c.expected) << c.stored.value_or(QStringLiteral("<none>")).toStdString();
        EXPECT_EQ(env.defaults.stringValue(key), c.written);
    }

    auto model = makeModel();
    model->setViewMode(NotesViewModel::ViewMode::list);
    EXPECT_EQ(env.defaults.stringValue(key), QStringLiteral("list"));
    model.reset();
    EXPECT_EQ(makeModel()->viewMode(), NotesViewModel::ViewMode::list) << "the next start shows the list";
    EXPECT_GE(tagChecks, 1) << "the default tags are checked at start";
}

TEST_F(NotesViewModelTest, FiltersDecideTheShownNotesAndTheEmptyState)
{
    addNote(QStringLiteral("plain general"), QStringLiteral("General"));
    addNote(QStringLiteral("bright idea"), QStringLiteral("Idea"), true, QStringLiteral("An IDEA about tea"));
    addNote(QStringLiteral("dull idea"), QStringLiteral("Idea"), false);
    addNote(QStringLiteral("no_space"), QStringLiteral("Research"), false, {}, QStringLiteral("research key"));
    auto model = makeModel();
    const QList<Tag> tags = {Tag{QUuid::createUuid(), QStringLiteral("Idea"), QStringLiteral("lightbulb"), {}, {}, {}},
                             Tag{QUuid::createUuid(), QStringLiteral("Bug"), QStringLiteral("ant"), {}, {}, {}}};
    using Empty = NotesViewModel::EmptyState;
    struct Case {
        QString filter;
        bool bookmarked;
        QString search;
        QStringList shown; // newest first, as the list holds them
        Empty empty;
    };
    const Case cases[] = {
        {"all", false, "", {"no_space", "dull idea", "bright idea", "plain general"}, Empty::none},
        {"bookmarked", false, "", {"no_space", "dull idea", "bright idea", "plain general"}, Empty::none},
        {"Idea", false, "", {"dull idea", "bright idea"}, Empty::none},
        {"idea", false, "", {}, Empty::blank},   // exact comparison, and no tag is named "idea"
        {"Bug", false, "", {}, Empty::category}, // a tag without notes
        {"Idea", true, "", {"bright idea"}, Empty::none},
        {"all", true, "TEA", {"bright idea"}, Empty::none}, // the description, any case
        {"all", false, " ", {"no_space", "dull idea", "bright idea", "plain general"}, Empty::none}, // voice key, description or text
        {"all", false, "Research", {"no_space"}, Empty::none}, // by its voice key, not its category
        {"General", false, "Idea", {}, Empty::search},
        {"Research", true, "", {}, Empty::blank}, // no tag is named Research here
        {"all", true, "", {"bright idea"}, Empty::none},
    };
    for (const Case& c : cases) {
        model->setSelectedFilter(c.filter);
        model->setShowBookmarked(c.bookmarked);
        model->setSearchText(c.search);
        const std::string name = (c.filter + "/" + (c.bookmarked ? "bookmarked" : "any") + "/'" + c.search + "'").toStdString();
        EXPECT_EQ(texts(model->filteredNotes()), c.shown) << name;
        EXPECT_EQ(model->emptyState(tags), c.empty) << name;
    }

    // Only the bookmark filter hides every note: the no-notes state.
    store.toggleBookmark(store.getNotes(list.id).at(2).id);
    model->loadLists();
    model->chooseBookmarked();
    EXPECT_EQ(model->selectedFilter(), QStringLiteral("all"));
    EXPECT_TRUE(model->filteredNotes().isEmpty());
    EXPECT_EQ(model->emptyState(tags), Empty::noNotes);

    // The counts of the Tags menu follow the bookmark filter, not the tag filter or the search.
    addNote(QStringLiteral("second bright"), QStringLiteral("Idea"), true);
    model->loadLists();
    model->setSelectedFilter(QStringLiteral("Research"));
    model->setSearchText(QStringLiteral("zzz"));
    EXPECT_EQ(model->notesCount(QStringLiteral("Idea")), 1);
    EXPECT_EQ(model->notesCount(QStringLiteral("Bug")), 0);
    model->chooseAll();
    EXPECT_EQ(model->notesCount(QStringLiteral("Idea")), 3);
    EXPECT_EQ(model->notesCount(QStringLiteral("idea")), 0);

    // "Clear Filters" keeps the bookmark filter.
    model->setShowBookmarked(true);
    model->clearFilters();
    EXPECT_TRUE(model->searchText().isEmpty());
    EXPECT_EQ(model->selectedFilter(), QStringLiteral("all"));
    EXPECT_TRUE(model->showBookmarked());
}

TEST_F(NotesViewModelTest, DeletingListsKeepsAnActiveListWhileOneRemains)
{
    auto model = makeModel();
    env.time.advance(1000);
    ASSERT_TRUE(model->createList(QStringLiteral("Second")));
    env.time.advance(1000);
    ASSERT_TRUE(model->createList(QStringLiteral("Third")));
    ASSERT_EQ(model->activeList()->name, QStringLiteral("Third"));

    // Another list: the active one stays.
    ASSERT_TRUE(model->deleteList(model->lists().at(1)));
    EXPECT_EQ(model->activeList()->name, QStringLiteral("Third"));
    // The active list: the newest remaining one becomes active and is stored.
    ASSERT_TRUE(model->deleteList(*model->activeList()));
    settle(*model);
    ASSERT_TRUE(model->activeList());
    EXPECT_EQ(model->activeList()->id, list.id);
    EXPECT_EQ(store.getActiveList()->id, list.id);
    // The only list: nothing is active.
    ASSERT_TRUE(model->deleteList(list));
    settle(*model);
    EXPECT_TRUE(model->lists().isEmpty());
    EXPECT_FALSE(model->activeList());

    ASSERT_TRUE(model->renameList(list, QStringLiteral("Gone"))) << "a rename of a missing row completes";
}

TEST_F(NotesViewModelTest, SaveStoresOnlyWhatTheUserMeant)
{
    const NoteItem stored = addNote(QStringLiteral("stored text"));
    auto model = makeModel();
    using Result = NotesViewModel::SaveResult;

    // A new note of blanks is not stored and nothing reloads.
    NoteItem blank = model->makeNewNote();
    blank.noteText = QStringLiteral("  \n\t ");
    const int counter = model->refreshCounter();
    EXPECT_EQ(model->saveNote(blank), Result::blank);
    settle(*model);
    EXPECT_EQ(model->refreshCounter(), counter);
    EXPECT_EQ(storedTexts(list.id), QStringList{"stored text"});

    // A new note keeps its blanks around the text; an existing one may be emptied.
    NoteItem fresh = model->makeNewNote(QStringLiteral(" dictated "));
    EXPECT_EQ(fresh.voiceKey, QStringLiteral(" dictated "));
    EXPECT_EQ(fresh.listId, list.id);
    env.time.advance(1000);
    EXPECT_EQ(model->saveNote(fresh), Result::stored);
    NoteItem emptied = stored;
    emptied.noteText.clear();
    EXPECT_EQ(model->saveNote(emptied), Result::stored);
    settle(*model);
    EXPECT_EQ(storedTexts(list.id), (QStringList{" dictated ", ""}));
    EXPECT_GT(model->refreshCounter(), counter);

    // A stored note of another list is updated where it lives.
    env.time.advance(1000);
    const NotesList other = *store.createList(QStringLiteral("Other"));
    NoteItem elsewhere = stored;
    elsewhere.id = QUuid::createUuid();
    elsewhere.listId = other.id;
    elsewhere.noteText = QStringLiteral("elsewhere");
    ASSERT_TRUE(store.createNote(elsewhere));
    model->selectList(list);
    elsewhere.noteText = QStringLiteral("edited elsewhere");
    EXPECT_TRUE(model->isStored(elsewhere.id));
    EXPECT_EQ(model->saveNote(elsewhere), Result::stored);
    EXPECT_EQ(storedTexts(other.id), QStringList{"edited elsewhere"});

    // A new note whose list is gone goes into the newest list, which becomes active.
    NoteItem orphan = model->makeNewNote(QStringLiteral("orphan"));
    orphan.listId = QUuid::createUuid();
    EXPECT_EQ(model->saveNote(orphan), Result::stored);
    settle(*model);
    EXPECT_EQ(store.getNote(orphan.id)->listId, other.id);
    EXPECT_EQ(model->activeList()->id, other.id);

    // Without any list, into a new "My Notes".
    ASSERT_TRUE(model->deleteList(list));
    ASSERT_TRUE(model->deleteList(other));
    settle(*model);
    ASSERT_FALSE(model->activeList());
    NoteItem first = model->makeNewNote(QStringLiteral("first of all"));
    EXPECT_EQ(model->saveNote(first), Result::stored);
    settle(*model);
    ASSERT_TRUE(model->activeList());
    EXPECT_EQ(model->activeList()->name, QStringLiteral("My Notes"));
    EXPECT_EQ(texts(model->activeList()->notes), QStringList{"first of all"});

    // A store that refuses: the editor is told.
    ASSERT_TRUE(env.execute(QStringLiteral("DROP TABLE notes")));
    EXPECT_EQ(model->saveNote(model->makeNewNote(QStringLiteral("lost?"))), Result::failed);
}

TEST_F(NotesViewModelTest, DragUnderATagFilterPutsTheShownNotesFirst)
{
    addNote(QStringLiteral("idea one"), QStringLiteral("Idea"));
    addNote(QStringLiteral("hidden one"));
    addNote(QStringLiteral("idea two"), QStringLiteral("Idea"));
    addNote(QStringLiteral("hidden two"));
    addNote(QStringLiteral("idea three"), QStringLiteral("Idea"));
    auto model = makeModel();
    model->setSelectedFilter(QStringLiteral("Idea"));
    const QList<NoteItem> shown = model->filteredNotes();
    ASSERT_EQ(texts(shown), (QStringList{"idea three", "idea two", "idea one"}));

    const int counter = model->refreshCounter();
    ASSERT_TRUE(testsupport::awaitTask(model->moveNotes(shown, {0}, 3)).finished);
    ASSERT_TRUE(testsupport::waitUntil([&] { return model->refreshCounter() > counter; }));
    settle(*model);
    EXPECT_EQ(texts(model->filteredNotes()), (QStringList{"idea two", "idea one", "idea three"}));
    EXPECT_EQ(storedTexts(list.id), (QStringList{"idea two", "idea one", "idea three", "hidden two", "hidden one"}));

    // A restored backup posted as "PromptUsed" reloads.
    addNote(QStringLiteral("from elsewhere"), QStringLiteral("Idea"));
    env.notifications.post(QLatin1String(NotificationNames::promptUsed));
    settle(*model);
    EXPECT_TRUE(texts(model->filteredNotes()).contains(QStringLiteral("from elsewhere")));
}

} // namespace

namespace {

// The card's 200 and the row's 40 characters count what a reader sees as one character.
TEST(NotePreview, CutsAtUserPerceivedCharacters)
{
    const QString accented = QStringLiteral("e\u0301");         // é as a letter and a combining accent
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"); // one emoji of three people
    struct Case {
        QString text;
        int limit;
        QString expected;
    };
    const Case cases[] = {
        {QString(200, QLatin1Char('a')), 200, QString(200, QLatin1Char('a'))},
        {QString(201, QLatin1Char('a')), 200, QString(200, QLatin1Char('a')) + "..."},
        {accented.repeated(40), 40, accented.repeated(40)},
        {accented.repeated(41), 40, accented.repeated(40) + "..."},
        {family.repeated(41), 40, family.repeated(40) + "..."},
        {QString(), 40, QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NotePreview::cut(c.text, c.limit), c.expected) << c.text.size() << " code units";
    EXPECT_EQ(NotePreview::listDescription(QString()), QStringLiteral("No description"));
    EXPECT_EQ(NotePreview::cardText(QString(201, QLatin1Char('b'))).size(), 203);
}

} // namespace
