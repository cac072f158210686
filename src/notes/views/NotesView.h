#pragma once

#include "notes/NoteItem.h"
#include "notes/NotesViewModel.h"
#include "notes/views/NoteEditorSheetView.h"
#include "notes/views/NotesListDialogs.h"
#include "platform/NotificationCenter.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class AppTextField;
class KitLabel;
class LoftPillButton;
class NoteDeleteConfirmationView;
class NoteSymbol;
class NoteSymbolButton;
class NoteTextButton;
class NotesCardRow;
class NotesEditListView;
class NotesListModel;
class NotesListRow;
class NotesListSelectorDialog;
class NotesManager;
class NotesNewListView;
class Pasteboard;
class QDialog;
class QLineEdit;
class QListView;
class QMenu;
class QStackedWidget;
class Scheduler;
class TagsManager;
class UserDefaults;

// The Notes page: the active list's notes as a grid of cards or a list of rows, filtered by the
// "All" / "Bookmarked" switch, a tag and the search text; the list selector and the buttons that
// edit the list, make a list and make a note; and the sheets in which notes and lists are edited.
// While it is shown, a note dictated by voice ("CreateNoteWithText") opens in the note editor.
class NotesView : public QWidget {
    Q_OBJECT
public:
    struct Services {
        NotesManager& notes;
        TagsManager& tags;
        UserDefaults& defaults;
        NotificationCenter& notifications;
        Pasteboard& pasteboard;
        Scheduler& scheduler;
        NoteEditorSheetView::TextRewriter rewrite;
        // The tag management sheet over a window; none leaves "Manage" without effect.
        std::function<QDialog*(QWidget* parent)> makeTagManager;
    };

    static constexpr int listRowHeight = 68;
    static constexpr qint64 rowCopyConfirmationMs = 1000;

    explicit NotesView(Services services, QWidget* parent = nullptr);
    ~NotesView() override;

    NotesViewModel& viewModel() const { return *m_viewModel; }
    NotesListModel& shownNotes() const { return *m_model; }

    // Opens the editor on a note; a new one when the store does not hold it.
    void openEditor(const NoteItem& note);
    void closeEditor();
    // "Note": the editor on a new blank note of the active list.
    void newNote();
    NoteEditorSheetView* editor() const { return m_editor; }
    const std::optional<NoteItem>& selectedNoteForEditing() const { return m_selectedNote; }
    bool isObservingDictatedNotes() const { return m_observer.has_value(); }

    NoteTextButton* listSelectorButton() const { return m_listSelector; }
    LoftPillButton* editButton() const { return m_edit; }
    LoftPillButton* newListButton() const { return m_newList; }
    LoftPillButton* newNoteButton() const { return m_newNote; }
    NoteTextButton* allSegment() const { return m_all; }
    NoteTextButton* bookmarkedSegment() const { return m_bookmarked; }
    NoteTextButton* tagsButton() const { return m_tagsButton; }
    QMenu* tagsMenu() const { return m_tagsMenu; }
    void rebuildTagsMenu();
    NoteSymbolButton* layoutSwitch() const { return m_layoutSwitch; }
    QLineEdit* searchField() const { return m_search; }
    NoteSymbolButton* clearSearchButton() const { return m_clearSearch; }

    QStackedWidget* content() const { return m_stack; }
    QWidget* emptyState() const { return m_empty; }
    KitLabel* emptyTitle() const { return m_emptyTitle; }
    KitLabel* emptyExplanation() const { return m_emptyExplanation; }
    LoftPillButton* emptyButton() const { return m_emptyButton; }
    QListView* grid() const { return m_grid; }
    QWidget* listPanel() const { return m_listPanel; }
    QListView* list() const { return m_list; }
    NotesCardRow& cards() const { return *m_cards; }
    NotesListRow& rows() const { return *m_rows; }

    QDialog* tagManager() const { return m_tagManager; }
    NoteDeleteConfirmationView* deleteConfirmation() const { return m_deleteDialog; }
    NotesNewListView* newListDialog() const { return m_newListDialog; }
    NotesListSelectorDialog* listSelectorDialog() const { return m_selectorDialog; }
    NotesEditListView* editListDialog() const { return m_editListDialog; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildHeader(class QVBoxLayout* column);
    void buildFilterBar(class QVBoxLayout* column);
    void buildContent(class QVBoxLayout* column);
    void listsChanged();
    void filtersChanged();
    void showNotes();
    void updateHeader();
    void updateFilterBar();
    void updateContent();
    void placeListPanel();
    void layOutGrid();
    void syncSheets();
    void openTagManager(QWidget* over, bool fromEditor);
    void dictatedNote(const Notification& notification);

    Services m_services;
    NotesViewModel* m_viewModel;
    NotesListModel* m_model;
    std::optional<NoteItem> m_selectedNote;
    QPointer<NoteEditorSheetView> m_editor;
    std::optional<NotificationCenter::ObserverToken> m_observer;

    NoteTextButton* m_listSelector;
    LoftPillButton* m_edit;
    LoftPillButton* m_newList;
    LoftPillButton* m_newNote;
    NoteTextButton* m_all;
    NoteTextButton* m_bookmarked;
    NoteTextButton* m_tagsButton;
    QMenu* m_tagsMenu;
    NoteSymbolButton* m_layoutSwitch;
    QLineEdit* m_search;
    NoteSymbolButton* m_clearSearch;

    QStackedWidget* m_stack;
    QWidget* m_empty;
    NoteSymbol* m_emptySymbol;
    KitLabel* m_emptyTitle;
    KitLabel* m_emptyExplanation;
    LoftPillButton* m_emptyButton;
    QListView* m_grid;
    NotesCardRow* m_cards;
    QWidget* m_listArea;
    QWidget* m_listPanel;
    QListView* m_list;
    NotesListRow* m_rows;

    QPointer<QDialog> m_tagManager;
    QPointer<NoteDeleteConfirmationView> m_deleteDialog;
    QPointer<NotesNewListView> m_newListDialog;
    QPointer<NotesListSelectorDialog> m_selectorDialog;
    QPointer<NotesEditListView> m_editListDialog;
};
