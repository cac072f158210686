#pragma once

#include "notes/NoteItem.h"
#include "notes/NotesList.h"

#include <QDialog>

#include <optional>

class AppTextField;
class KitLabel;
class LoftPillButton;
class NoteSymbolButton;
class NoteTextButton;
class QVBoxLayout;

// The frame of the Notes page's small dialogs: a card of fixed size on a see-through backdrop,
// with a header row of symbol, title and (when asked for) a close button.
class NotesDialog : public QDialog {
    Q_OBJECT
public:
    NotesDialog(const QString& objectName, const QString& title, const QString& symbol, bool closeButton, QSize size,
                int spacing, QMargins padding, QWidget* parent);

    KitLabel* titleLabel() const { return m_title; }
    NoteSymbolButton* closeButton() const { return m_close; }

protected:
    QVBoxLayout* column() const { return m_column; }
    // The name section of the new-list and edit-list dialogs.
    AppTextField* addNameField(const QString& text);
    // A row of the leading (cancelling) and trailing (confirming) buttons.
    void addButtonRow(QWidget* leading, QWidget* middle, QWidget* trailing);
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_column;
    KitLabel* m_title;
    NoteSymbolButton* m_close = nullptr;
};

// Names a new note list. "Create List" is on only for a name that is not blank and hands on the
// trimmed name; the dialog does not close itself.
class NotesNewListView : public NotesDialog {
    Q_OBJECT
public:
    explicit NotesNewListView(QWidget* parent = nullptr);

    AppTextField* nameField() const { return m_name; }
    LoftPillButton* createButton() const { return m_create; }
    LoftPillButton* cancelButton() const { return m_cancel; }

    void reject() override;

signals:
    void createRequested(const QString& name);
    void cancelRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    AppTextField* m_name;
    LoftPillButton* m_create;
    LoftPillButton* m_cancel;
};

// Renames a note list, or deletes it when it is not the only one. Closes itself.
class NotesEditListView : public NotesDialog {
    Q_OBJECT
public:
    NotesEditListView(const NotesList& list, int totalLists, QWidget* parent = nullptr);

    AppTextField* nameField() const { return m_name; }
    LoftPillButton* saveButton() const { return m_save; }
    LoftPillButton* cancelButton() const { return m_cancel; }
    // Only with two lists or more.
    LoftPillButton* deleteButton() const { return m_delete; }

signals:
    void saveRequested(const QString& name);
    void deleteRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    AppTextField* m_name;
    LoftPillButton* m_save;
    LoftPillButton* m_cancel;
    LoftPillButton* m_delete = nullptr;
};

// Chooses the list the page shows, or starts a new one. Closes itself.
class NotesListSelectorDialog : public NotesDialog {
    Q_OBJECT
public:
    NotesListSelectorDialog(const QList<NotesList>& lists, const std::optional<NotesList>& activeList, QWidget* parent = nullptr);

    const QList<NoteTextButton*>& rows() const { return m_rows; }
    LoftPillButton* createFirstButton() const { return m_createFirst; }
    LoftPillButton* createNewButton() const { return m_createNew; }

signals:
    void listSelected(const NotesList& list);
    void createRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QList<NoteTextButton*> m_rows;
    LoftPillButton* m_createFirst = nullptr;
    LoftPillButton* m_createNew;
};

// Asks before a note is deleted. Return confirms, Escape cancels; the caller closes it.
class NoteDeleteConfirmationView : public NotesDialog {
    Q_OBJECT
public:
    NoteDeleteConfirmationView(const NoteItem& note, QWidget* parent = nullptr);

    const NoteItem& note() const { return m_note; }
    LoftPillButton* deleteButton() const { return m_delete; }
    LoftPillButton* cancelButton() const { return m_cancel; }

    void reject() override;

signals:
    void confirmed();
    void cancelled();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    NoteItem m_note;
    LoftPillButton* m_delete;
    LoftPillButton* m_cancel;
};
