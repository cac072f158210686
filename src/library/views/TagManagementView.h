#pragma once

#include "library/views/TagEditView.h"

#include <QDialog>
#include <QMessageBox>
#include <QPointer>

class QVBoxLayout;
class TagPlainButton;
class TagSymbolButton;
class TagManagementViewModel;
class TagRowView;
class TagsManager;

// "Manage Tags": the sheet in which the user sees every tag and adds, edits and deletes tags. It
// shows the store's list as it stands (no reload when it opens) and redraws on every change of
// it; "Add" and a row's edit button open TagEditView over it, a row's delete button asks first
// ("Delete Category"). The notes and tasks pages open it from their own button:
//
//     auto* sheet = new TagManagementView(tagsManager, window());
//     sheet->setAttribute(Qt::WA_DeleteOnClose);
//     sheet->open();          // window-modal; the close button and Escape close it
//
// finished() tells the presenter it closed. Build it anew for every showing.
class TagManagementView : public QDialog {
    Q_OBJECT
public:
    TagManagementView(TagsManager& tags, QWidget* parent = nullptr);

    TagManagementViewModel& viewModel() const { return *m_model; }
    TagPlainButton* addButton() const { return m_add; }
    TagSymbolButton* closeButton() const { return m_close; }
    // The rows, in list order.
    QList<TagRowView*> rows() const;
    // The open editor or confirmation, if any.
    TagEditView* editor() const { return m_editor; }
    QMessageBox* deleteConfirmation() const { return m_confirmation; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuildRows();
    void syncAddEditor();
    void syncEditEditor();
    void syncConfirmation();
    void openEditor(bool isNew);

    TagManagementViewModel* m_model;
    TagPlainButton* m_add;
    TagSymbolButton* m_close;
    QWidget* m_list;
    QVBoxLayout* m_rows;
    QPointer<TagEditView> m_editor;
    QPointer<QMessageBox> m_confirmation;
};
