/*
 * Builds the Notes page, turning the text-edit request into the rewriter the note editor takes and
 * passing a factory for the tag management dialog.
 */
#include "app/NotesPage.h"

#include "app/AppServices.h"
#include "library/views/TagManagementView.h"
#include "notes/views/NotesView.h"
#include "platform/linux/QtPasteboard.h"
#include "processing/TasksAPI.h"

QWidget* makeNotesPage(AppServices& services, QWidget* parent)
{
    TasksAPI* edits = &services.modeEdits();
    // Captures raw pointers, not AppServices, and yields only the edited text of the result.
    NoteEditorSheetView::TextRewriter rewrite = [edits](QString text, QString instruction) -> QCoro::Task<QString> {
        const TasksAPI::TextEdit edit = co_await edits->editText(std::move(text), std::move(instruction));
        co_return edit.text;
    };
    TagsManager* tags = &services.tags();
    // Each call builds a new dialog with the parent it is given.
    auto makeTagManager = [tags](QWidget* parent) -> QDialog* { return new TagManagementView(*tags, parent); };
    NotesView::Services notesServices{services.notes(),      services.tags(),      services.userDefaults(), services.notificationCenter(),
                                      services.pasteboard(), services.scheduler(), std::move(rewrite),      std::move(makeTagManager)};
    return new NotesView(std::move(notesServices), parent);
}
