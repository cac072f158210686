#pragma once

#include "library/TagDraft.h"
#include "platform/Clock.h"
#include "storage/Tag.h"

#include <QList>
#include <QObject>

#include <optional>

class TagsManager;

// The state of the tag management sheet: which editor or confirmation is open, for which tag,
// and the shared draft both editors show. It lists the store's tags as they stand (no reload when
// the sheet opens) and follows the store's changes; adding, editing and deleting go to the store,
// which publishes the reloaded list.
//
//     TagManagementViewModel model(tagsManager);
//     model.beginAdd();                       // the add editor opens on model.draft()
//     model.addTag("Ideas", "star", "blue");  // its save action
class TagManagementViewModel : public QObject {
    Q_OBJECT
public:
    TagManagementViewModel(TagsManager& tags, Clock clock = systemClock(), QObject* parent = nullptr);

    // The store's tags, in its order (by name).
    QList<Tag> tags() const;
    TagDraft& draft() { return m_draft; }

    bool showingAddTag() const { return m_showingAddTag; }
    std::optional<Tag> editingTag() const { return m_editingTag; }
    bool showingDeleteConfirmation() const { return m_showingDeleteConfirmation; }
    std::optional<Tag> tagToDelete() const { return m_tagToDelete; }
    // "Are you sure you want to delete '<name>'? ...", or empty without a tag to delete.
    QString deleteConfirmationMessage() const;

    // The add button: opens the add editor on the draft as it stands.
    void beginAdd();
    // The add editor's save: creates a new tag; a success resets the draft.
    void addTag(const QString& name, const QString& icon, const QString& color);
    // The add editor closed.
    void closeAddEditor();

    // A row's edit button: fills the draft from the tag and opens the edit editor for it.
    void beginEdit(const Tag& tag);
    // The edit editor's save: writes the values into the tag being edited; a success ends editing.
    void saveEdit(const QString& name, const QString& icon, const QString& color);
    // The edit editor closed.
    void closeEditEditor();

    // A row's delete button: asks for confirmation about the tag.
    void requestDelete(const Tag& tag);
    // "Delete" in the confirmation.
    void confirmDelete();
    // The confirmation closed, by either button.
    void closeDeleteConfirmation();

signals:
    void tagsChanged();
    void showingAddTagChanged();
    void editingTagChanged();
    void deleteConfirmationChanged();

private:
    void setShowingAddTag(bool showing);
    void setEditingTag(const std::optional<Tag>& tag);

    TagsManager& m_tags;
    Clock m_clock;
    TagDraft m_draft;
    bool m_showingAddTag = false;
    std::optional<Tag> m_editingTag;
    bool m_showingDeleteConfirmation = false;
    std::optional<Tag> m_tagToDelete;
};
