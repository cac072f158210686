/*
 * Keeps the notes screen's state: the lists read through NotesManager, the active list, the
 * filter, search and bookmark choices, and which sheets are open, and from these derives the notes
 * shown and the empty-state kind. Lists arrive either at once through loadLists or through the
 * reloadLists coroutine, and a generation counter makes only the newest load's result apply. Every
 * change to notes or lists goes to NotesManager first, then asks for a deferred reload through
 * refreshData. The view mode persists in user defaults, and the promptUsed notification triggers a
 * full reload.
 */
#include "notes/NotesViewModel.h"

#include "names/NotificationNames.h"
#include "notes/NotesLog.h"
#include "notes/NotesManager.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>

namespace {

const QString kViewModeKey = QStringLiteral("notesViewMode");
const QString kAll = QStringLiteral("all");
const QString kBookmarked = QStringLiteral("bookmarked");

} // namespace

NotesViewModel::NotesViewModel(NotesManager& notes, UserDefaults& defaults, NotificationCenter& notifications,
                               std::function<void()> ensureDefaultTags, QObject* parent)
    : QObject(parent)
    , m_notes(notes)
    , m_defaults(defaults)
{
    // Any stored value other than "list", none included, gives card mode, and setViewMode writes
    // the value back to defaults.
    setViewMode(m_defaults.stringValue(kViewModeKey) == QStringLiteral("list") ? ViewMode::list : ViewMode::card);
    // Thousands of notes are read off the main thread.
    reloadLists();
    // reloadLists runs only until its first await, so the lists are usually not loaded yet when
    // the tags are ensured.
    if (ensureDefaultTags)
        ensureDefaultTags();
    // A restored backup replaces every list.
    notifications.addObserver(QLatin1String(NotificationNames::promptUsed), this, [this](const Notification&) { reloadLists(); });
}

QString NotesViewModel::viewModeRawValue(ViewMode mode)
{
    return mode == ViewMode::list ? QStringLiteral("list") : QStringLiteral("card");
}

void NotesViewModel::setViewMode(ViewMode mode)
{
    // Stored before the equality check, so the key is written even when the mode is unchanged, as
    // in the constructor's first call.
    m_defaults.setString(kViewModeKey, viewModeRawValue(mode));
    if (mode == m_viewMode)
        return;
    m_viewMode = mode;
    emit viewModeChanged();
}

void NotesViewModel::setSelectedFilter(const QString& filter)
{
    if (filter == m_selectedFilter)
        return;
    m_selectedFilter = filter;
    emit filtersChanged();
}

void NotesViewModel::setSearchText(const QString& text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    emit filtersChanged();
}

void NotesViewModel::setShowBookmarked(bool show)
{
    if (show == m_showBookmarked)
        return;
    m_showBookmarked = show;
    emit filtersChanged();
}

// Emits even when nothing changed, unlike the setters above.
void NotesViewModel::chooseAll()
{
    m_selectedFilter = kAll;
    m_showBookmarked = false;
    emit filtersChanged();
}

void NotesViewModel::chooseBookmarked()
{
    m_showBookmarked = true;
    m_selectedFilter = kAll;
    emit filtersChanged();
}

// The bookmark toggle is left as it is.
void NotesViewModel::clearFilters()
{
    m_searchText.clear();
    m_selectedFilter = kAll;
    emit filtersChanged();
}

QList<NoteItem> NotesViewModel::filteredNotes() const
{
    return filteredNotes(m_activeList, m_selectedFilter, m_showBookmarked, m_searchText);
}

QList<NoteItem> NotesViewModel::filteredNotes(const std::optional<NotesList>& active, const QString& selectedFilter,
                                              bool showBookmarked, const QString& searchText)
{
    if (!active)
        return {};
    // "bookmarked" as a filter does not narrow by category; only showBookmarked filters on
    // bookmarks.
    const bool byCategory = selectedFilter != kAll && selectedFilter != kBookmarked;
    const QString needle = searchText.toLower();
    QList<NoteItem> shown;
    for (const NoteItem& note : active->notes) {
        if (byCategory && note.category != selectedFilter)
            continue;
        if (showBookmarked && !note.isBookmarked)
            continue;
        // Matching ignores case across the voice key, description and text: a search for "Milk"
        // keeps a note whose text is "buy milk". An empty search keeps every note.
        if (!needle.isEmpty() && !note.voiceKey.toLower().contains(needle) && !note.description.toLower().contains(needle)
            && !note.noteText.toLower().contains(needle))
            continue;
        shown.append(note);
    }
    return shown;
}

int NotesViewModel::notesCount(const QString& category) const
{
    if (!m_activeList)
        return 0;
    int count = 0;
    for (const NoteItem& note : m_activeList->notes) {
        // Counts an exact category match and honours the bookmark toggle but ignores the search
        // text.
        if (note.category == category && (!m_showBookmarked || note.isBookmarked))
            ++count;
    }
    return count;
}

NotesViewModel::EmptyState NotesViewModel::emptyState(const QList<Tag>& tags) const
{
    // Checked in order: any shown note, then typed search, then an unfiltered view; a category
    // filter whose tag no longer exists gives blank.
    if (!filteredNotes().isEmpty())
        return EmptyState::none;
    if (!m_searchText.isEmpty())
        return EmptyState::search;
    if (m_selectedFilter == kAll || m_selectedFilter == kBookmarked)
        return EmptyState::noNotes;
    return tagNamed(tags, m_selectedFilter) ? EmptyState::category : EmptyState::blank;
}

std::optional<Tag> NotesViewModel::tagNamed(const QList<Tag>& tags, const QString& name)
{
    for (const Tag& tag : tags) {
        if (tag.name == name)
            return tag;
    }
    return std::nullopt;
}

void NotesViewModel::askToDelete(const NoteItem& note)
{
    m_noteToDelete = note;
    m_showingDeleteConfirmation = true;
    emit sheetsChanged();
}

void NotesViewModel::setShowingDeleteConfirmation(bool showing)
{
    if (showing == m_showingDeleteConfirmation)
        return;
    m_showingDeleteConfirmation = showing;
    emit sheetsChanged();
}

void NotesViewModel::setShowingNewList(bool showing)
{
    if (showing == m_showingNewList)
        return;
    m_showingNewList = showing;
    // A new-list sheet starts with an empty name, whereas editActiveList pre-fills it.
    if (showing)
        m_newListName.clear();
    emit sheetsChanged();
}

void NotesViewModel::setShowingListSelector(bool showing)
{
    if (showing == m_showingListSelector)
        return;
    m_showingListSelector = showing;
    emit sheetsChanged();
}

void NotesViewModel::editActiveList()
{
    // Without an active list the sheet still opens, keeping the previous m_listToEdit and name.
    if (m_activeList) {
        m_listToEdit = m_activeList;
        m_newListName = m_activeList->name;
    }
    m_showingEditList = true;
    emit sheetsChanged();
}

void NotesViewModel::setShowingEditList(bool showing)
{
    if (showing == m_showingEditList)
        return;
    m_showingEditList = showing;
    emit sheetsChanged();
}

void NotesViewModel::setShowingTagManager(bool showing)
{
    if (showing == m_showingTagManager)
        return;
    m_showingTagManager = showing;
    emit sheetsChanged();
}

void NotesViewModel::loadLists()
{
    // Whatever a reload under way brings is older than this.
    ++m_loadGeneration;
    // Runs on the caller's thread; the bumped generation makes any reload still awaiting drop its
    // result.
    m_lists = m_notes.getAllLists();
    m_activeList = m_notes.getActiveList();
    emit listsChanged();
}

QCoro::Task<> NotesViewModel::reloadLists()
{
    const QPointer<NotesViewModel> self(this);
    const quint64 generation = ++m_loadGeneration;
    ++m_pendingLoads;
    // The QPointer catches the view model being destroyed during the await, in which case nothing
    // of it is touched.
    const QList<NotesList> lists = co_await m_notes.getAllListsAsync();
    if (!self)
        co_return;
    --m_pendingLoads;
    // Only the newest load applies: if reload A takes generation 1 and reload B generation 2, A
    // finishing last sees 1 ≠ 2 and is dropped.
    if (generation != m_loadGeneration)
        co_return;
    m_lists = lists;
    // May store the newest list as the active one when no stored id is found.
    m_activeList = m_notes.activeListIn(lists);
    emit listsChanged();
}

void NotesViewModel::refreshData()
{
    // Deferred to the next event-loop turn so the reload starts after the current call returns;
    // several calls in one turn each start a reload, and only the last one applies.
    QTimer::singleShot(0, this, [this] {
        ++m_refreshCounter;
        reloadLists();
    });
}

void NotesViewModel::selectList(const NotesList& list)
{
    m_notes.setActiveList(list);
    // Shown at once, before the reload brings the list's fresh notes.
    m_activeList = list;
    emit listsChanged();
    refreshData();
}

bool NotesViewModel::createList(const QString& name)
{
    const std::optional<NotesList> list = m_notes.createList(name);
    if (!list)
        return false;
    // Loaded first so the new list is in m_lists before selectList stores it as active and
    // refreshes.
    loadLists();
    selectList(*list);
    return true;
}

bool NotesViewModel::renameList(const NotesList& list, const QString& name)
{
    NotesList renamed = list;
    renamed.name = name;
    if (!m_notes.updateList(renamed))
        return false;
    loadLists();
    return true;
}

bool NotesViewModel::deleteList(const NotesList& list)
{
    // Taken before the delete and reload, since m_activeList is replaced by loadLists.
    const bool wasActive = m_activeList && m_activeList->id == list.id;
    if (!m_notes.deleteList(list))
        return false;
    loadLists();
    if (wasActive && !m_lists.isEmpty())
        selectList(m_lists.first());
    return true;
}

bool NotesViewModel::deleteNote(const NoteItem& note)
{
    if (!m_notes.deleteNote(note.id))
        return false;
    refreshData();
    return true;
}

bool NotesViewModel::toggleBookmark(const NoteItem& note)
{
    if (!m_notes.toggleBookmark(note.id))
        return false;
    refreshData();
    return true;
}

QCoro::Task<> NotesViewModel::moveNotes(QList<NoteItem> shown, QList<int> fromOffsets, int toOffset)
{
    const QPointer<NotesViewModel> self(this);
    // The reordered array is not used; the screen reloads whether or not the write succeeded.
    co_await m_notes.reorderNotesAsync(std::move(shown), std::move(fromOffsets), toOffset);
    if (self)
        refreshData();
}

bool NotesViewModel::isStored(const QUuid& noteId) const
{
    return m_notes.getNote(noteId).has_value();
}

NoteItem NotesViewModel::makeNewNote(const QString& text, const QString& category) const
{
    NoteItem note;
    note.id = QUuid::createUuid();
    // With no active list the id matches no list, so saveNote moves the note to the newest list or
    // a new "My Notes".
    note.listId = m_activeList ? m_activeList->id : QUuid::createUuid();
    note.voiceKey = text;
    note.noteText = text;
    note.category = category;
    note.createdAt = QDateTime::currentDateTime();
    note.updatedAt = note.createdAt;
    return note;
}

NotesViewModel::SaveResult NotesViewModel::saveNote(const NoteItem& note)
{
    // Asked of the store, not of the list in memory: a stored note of another list is updated
    // where it lives instead of failing on its id.
    if (isStored(note.id)) {
        // updateNote answers nothing when the row vanished between the lookup and the write.
        if (!m_notes.updateNote(note)) {
            qCWarning(lcNotes) << "The note" << note.id << "could not be updated.";
            return SaveResult::failed;
        }
        refreshData();
        return SaveResult::stored;
    }
    // Blank text is refused only for new notes; a stored note may be saved blank.
    if (note.noteText.trimmed().isEmpty())
        return SaveResult::blank;

    // A note goes only into a list that exists: without its own, into the newest list, or a new
    // "My Notes" when there is none; that list becomes the active one.
    NoteItem toStore = note;
    if (!m_notes.getList(note.listId)) {
        const QList<NotesList> lists = m_notes.getAllLists();
        // getAllLists is newest first, so an existing list is always preferred over creating one.
        std::optional<NotesList> target = lists.isEmpty() ? m_notes.createList(QStringLiteral("My Notes")) : lists.first();
        if (!target) {
            qCWarning(lcNotes) << "No list could be made for a new note.";
            return SaveResult::failed;
        }
        m_notes.setActiveList(*target);
        toStore.listId = target->id;
    }
    if (!m_notes.createNote(toStore)) {
        qCWarning(lcNotes) << "The note" << note.id << "could not be stored.";
        return SaveResult::failed;
    }
    refreshData();
    return SaveResult::stored;
}

#include "moc_NotesViewModel.cpp"
