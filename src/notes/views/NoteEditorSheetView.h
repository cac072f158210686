#pragma once

#include "notes/NoteItem.h"
#include "notes/views/NotesListDialogs.h"
#include "storage/Tag.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class AILoadingSpinner;
class AppTextField;
class KitLabel;
class LoftPillButton;
class NoteDeleteConfirmationView;
class NoteSymbolButton;
class NoteTextButton;
class NotificationCenter;
class Pasteboard;
class QMenu;
class Scheduler;
class StylableTextEditor;
class UserDefaults;

// The sheet in which a note is created or edited: title, voice key, category (one of the tags),
// bookmark and text, with copy and delete, Cancel and Save, and the AI command that rewrites the
// text by a typed instruction. It edits copies of the note's fields and stores nothing itself:
// Save hands the trimmed note to `onSave`, which answers whether it was stored; while it was not,
// the sheet stays open with its edits and says so.
class NoteEditorSheetView : public QDialog {
    Q_OBJECT
public:
    // Rewrites a text by an instruction; throws the chat client's errors.
    using TextRewriter = std::function<QCoro::Task<QString>(QString text, QString instruction)>;

    struct Services {
        std::function<QList<Tag>()> tags;
        Pasteboard& pasteboard;
        Scheduler& scheduler;
        UserDefaults& defaults;
        NotificationCenter& notifications;
        TextRewriter rewrite;
    };

    struct Callbacks {
        // Answers whether the note was stored; the sheet closes only then (the page closes it).
        std::function<bool(const NoteItem&)> onSave;
        std::function<void(const NoteItem&)> onCancel;
        std::function<void()> onDelete;
        std::function<void()> onShowTagManager;
        std::function<int(const QString&)> notesCount;
    };

    static constexpr qint64 copyConfirmationMs = 1500;

    NoteEditorSheetView(const NoteItem& note, bool isNew, Services services, Callbacks callbacks, QWidget* parent = nullptr);
    ~NoteEditorSheetView() override;

    bool isNew() const { return m_isNew; }
    // The note as the current edits make it (untrimmed).
    NoteItem currentNote() const;

    void copyNoteText();
    void saveEdits();
    void cancelEdits();
    void toggleBookmark();
    void askToDelete();
    void chooseCategory(const QString& name);
    // The AI request; Save starts it while a command is typed.
    void runAICommand();
    void openProviderSettings();
    // Reads the verified flag again and redraws the state of every control.
    void refresh();

    bool isSaving() const { return m_isSaving; }
    bool isProcessingAI() const { return m_isProcessingAI; }
    const std::optional<QString>& aiError() const { return m_aiError; }
    bool isShowingCopied() const { return m_copies > 0; }
    bool isVerified() const;

    KitLabel* titleLabel() const { return m_title; }
    NoteTextButton* categoryButton() const { return m_categoryButton; }
    // The category menu as it is built each time it opens.
    QMenu* categoryMenu() const { return m_categoryMenu; }
    void rebuildCategoryMenu();
    NoteSymbolButton* copyButton() const { return m_copy; }
    NoteSymbolButton* bookmarkButton() const { return m_bookmark; }
    NoteSymbolButton* deleteButton() const { return m_delete; }
    AppTextField* titleField() const { return m_titleField; }
    AppTextField* voiceKeyField() const { return m_voiceKeyField; }
    StylableTextEditor* textEditor() const { return m_text; }
    AppTextField* commandField() const { return m_command; }
    QWidget* commandSection() const { return m_commandSection; }
    QWidget* commandCover() const { return m_cover; }
    KitLabel* commandError() const { return m_commandError; }
    KitLabel* saveError() const { return m_saveError; }
    LoftPillButton* cancelButton() const { return m_cancel; }
    NoteTextButton* saveButton() const { return m_save; }
    NoteDeleteConfirmationView* deleteConfirmation() const { return m_confirmation; }

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<> rewrite(QString text, QString instruction);
    bool noteTextPresent() const;
    void updateState();

    NoteItem m_note;
    bool m_isNew;
    Services m_services;
    Callbacks m_callbacks;

    QString m_editedVoiceKey;
    QString m_editedDescription;
    QString m_editedNoteText;
    QString m_editedCategory;
    bool m_isBookmarked;
    bool m_isSaving = false;
    int m_copies = 0;
    QString m_aiCommand;
    bool m_isProcessingAI = false;
    std::optional<QString> m_aiError;

    KitLabel* m_title;
    NoteTextButton* m_categoryButton;
    QMenu* m_categoryMenu;
    NoteSymbolButton* m_copy;
    NoteSymbolButton* m_bookmark;
    NoteSymbolButton* m_delete;
    AppTextField* m_titleField;
    AppTextField* m_voiceKeyField;
    StylableTextEditor* m_text;
    QWidget* m_commandSection;
    AppTextField* m_command;
    KitLabel* m_commandError;
    QWidget* m_cover;
    KitLabel* m_saveError;
    LoftPillButton* m_cancel;
    NoteTextButton* m_save;
    AILoadingSpinner* m_spinner;
    QPointer<NoteDeleteConfirmationView> m_confirmation;
    // Lets a reply that comes after the sheet is gone find nothing to write into.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
