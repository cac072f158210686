#pragma once

#include "notes/NoteItem.h"
#include "notes/NotesList.h"
#include "storage/Tag.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class NotesManager;
class NotificationCenter;
class UserDefaults;

// The state of the Notes page: the note lists with the active one, the layout, the filters and
// the flags with which the page opens its dialogs. It loads everything from the notes store and
// wraps the store's list and note operations in the reload that keeps the page current. The
// page makes one when it is built; main thread only.
class NotesViewModel : public QObject {
    Q_OBJECT
public:
    enum class ViewMode { card, list };

    // What the content area shows when no note is shown.
    enum class EmptyState {
        none,    // notes are shown
        search,  // "No matching notes found"
        noNotes, // "No notes added yet"
        category, // "No <tag> notes found", for emptyStateTag()
        blank,   // a tag filter that names no tag
    };

    // The outcome of a save from the note editor.
    enum class SaveResult {
        stored,
        blank,  // a new note without text: nothing to store
        failed, // the store refused; the editor keeps the edits
    };

    // `ensureDefaultTags` runs once at start (the tag store's check of its default tags).
    NotesViewModel(NotesManager& notes, UserDefaults& defaults, NotificationCenter& notifications,
                   std::function<void()> ensureDefaultTags = {}, QObject* parent = nullptr);

    static QString viewModeRawValue(ViewMode mode);

    const QList<NotesList>& lists() const { return m_lists; }
    const std::optional<NotesList>& activeList() const { return m_activeList; }
    int refreshCounter() const { return m_refreshCounter; }

    ViewMode viewMode() const { return m_viewMode; }
    // Stores the layout under "notesViewMode" at every call, also when it does not change.
    void setViewMode(ViewMode mode);

    // "all", "bookmarked" or the name of a tag.
    const QString& selectedFilter() const { return m_selectedFilter; }
    void setSelectedFilter(const QString& filter);
    const QString& searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    // Only bookmarked notes are shown and counted; never stored.
    bool showBookmarked() const { return m_showBookmarked; }
    void setShowBookmarked(bool show);
    // The two segments of the bookmark switch.
    void chooseAll();
    void chooseBookmarked();
    // "Clear Filters": the search and the tag filter, not the bookmark filter.
    void clearFilters();

    // The active list's notes that the filters let through, in the list's order.
    QList<NoteItem> filteredNotes() const;
    static QList<NoteItem> filteredNotes(const std::optional<NotesList>& active, const QString& selectedFilter,
                                         bool showBookmarked, const QString& searchText);
    // How many of the active list's notes carry the category (only bookmarked ones while the
    // bookmark filter is on); the tag filter and the search do not count.
    int notesCount(const QString& category) const;
    EmptyState emptyState(const QList<Tag>& tags) const;
    // The tag of the category empty state.
    static std::optional<Tag> tagNamed(const QList<Tag>& tags, const QString& name);

    // Sheets the page shows; the page sets and clears them.
    bool showingDeleteConfirmation() const { return m_showingDeleteConfirmation; }
    const std::optional<NoteItem>& noteToDelete() const { return m_noteToDelete; }
    void askToDelete(const NoteItem& note);
    void setShowingDeleteConfirmation(bool showing);
    bool showingNewList() const { return m_showingNewList; }
    void setShowingNewList(bool showing);
    bool showingListSelector() const { return m_showingListSelector; }
    void setShowingListSelector(bool showing);
    bool showingEditList() const { return m_showingEditList; }
    const std::optional<NotesList>& listToEdit() const { return m_listToEdit; }
    const QString& newListName() const { return m_newListName; }
    // "Edit": the active list into the edit-list dialog.
    void editActiveList();
    void setShowingEditList(bool showing);
    bool showingTagManager() const { return m_showingTagManager; }
    void setShowingTagManager(bool showing);

    // lists = every list, then the active list, read at once.
    void loadLists();
    // The same, read on the database worker while the main thread goes on; a later reload
    // supersedes one still under way.
    QCoro::Task<> reloadLists();
    // Whether a reload is under way.
    bool isLoading() const { return m_pendingLoads > 0; }
    // One reload after this turn of the event loop, which also raises the refresh counter.
    void refreshData();
    void selectList(const NotesList& list);
    // Creates the list and makes it active; false when the store refused.
    bool createList(const QString& name);
    bool renameList(const NotesList& list, const QString& name);
    // Deletes the list with its notes; when it was the active one, the newest remaining list
    // becomes active.
    bool deleteList(const NotesList& list);
    bool deleteNote(const NoteItem& note);
    bool toggleBookmark(const NoteItem& note);
    // Moves the shown notes and renumbers the active list, then reloads in any case.
    QCoro::Task<> moveNotes(QList<NoteItem> shown, QList<int> fromOffsets, int toOffset);

    // Whether the store holds a note with this id, in any list.
    bool isStored(const QUuid& noteId) const;
    // A new note, not stored, for the editor: in the active list (a fresh list id without one).
    NoteItem makeNewNote(const QString& text = {}, const QString& category = QStringLiteral("General")) const;
    // The editor's save: a stored note is updated wherever it lives; a new one is created when
    // its text is not blank, in its own list when that exists, else in the newest list (or a new
    // "My Notes"), which becomes active. Reloads when something was stored.
    SaveResult saveNote(const NoteItem& note);

signals:
    // lists, activeList or refreshCounter changed (also at the end of every reload).
    void listsChanged();
    void viewModeChanged();
    // selectedFilter, searchText or showBookmarked changed.
    void filtersChanged();
    // One of the sheet flags changed.
    void sheetsChanged();

private:
    NotesManager& m_notes;
    UserDefaults& m_defaults;
    QList<NotesList> m_lists;
    std::optional<NotesList> m_activeList;
    int m_refreshCounter = 0;
    int m_pendingLoads = 0;
    quint64 m_loadGeneration = 0;
    ViewMode m_viewMode = ViewMode::card;
    QString m_selectedFilter = QStringLiteral("all");
    QString m_searchText;
    bool m_showBookmarked = false;
    bool m_showingDeleteConfirmation = false;
    std::optional<NoteItem> m_noteToDelete;
    bool m_showingNewList = false;
    bool m_showingListSelector = false;
    bool m_showingEditList = false;
    std::optional<NotesList> m_listToEdit;
    QString m_newListName;
    bool m_showingTagManager = false;
};
