#pragma once

#include <QUuid>
#include <QWidget>

#include <functional>

class KitLabel;
class LoftPillButton;
class OutlinedCard;
class DropZone;
class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QMessageBox;
class QPlainTextEdit;
class QTimer;
class QToolButton;
class TranscribeFileViewModel;
class TidyUpDialogView;

// The Import page: the transcription options, the drop zone beside the result, and the actions
// below them (history, reset, the last error, copy, format, create note), with the tidy-up
// dialog, the "Tidy Up Failed" alert and the "API Key Required" sheet. Everything shown follows
// the view-model's state; leaving the page cancels a running import.
class TranscribeFileView : public QWidget {
    Q_OBJECT

public:
    // Makes the "API Key Required" sheet for the OpenAI provider over `parent`.
    using ApiKeySheetFactory = std::function<QDialog*(QWidget* parent)>;

    TranscribeFileView(TranscribeFileViewModel& viewModel, ApiKeySheetFactory apiKeySheet, QWidget* parent = nullptr);
    ~TranscribeFileView() override;

    // The caption beside "Identify speakers".
    static QString speakerCaption();

    TranscribeFileViewModel& viewModel() const { return m_viewModel; }
    DropZone& dropZone() const { return *m_dropZone; }
    QComboBox& languagePicker() const { return *m_language; }
    QCheckBox& translateOption() const { return *m_translate; }
    QCheckBox& identifySpeakersOption() const { return *m_identifySpeakers; }
    QPlainTextEdit& transcript() const { return *m_transcript; }
    QLabel& errorLabel() const;
    LoftPillButton& copyButton() const { return *m_copy; }
    LoftPillButton& formatButton() const { return *m_format; }
    LoftPillButton& createNoteButton() const { return *m_createNote; }
    QToolButton& resetButton() const { return *m_reset; }
    QWidget& progressPanel() const { return *m_progressPanel; }
    QWidget& completionBar() const { return *m_completionBar; }
    TidyUpDialogView* tidyUpDialog() const { return m_tidyUpDialog; }
    QMessageBox* tidyUpFailedAlert() const { return m_tidyUpAlert; }
    QDialog* apiKeySheet() const { return m_apiKeySheet; }

    // The open dialog of "Choose File".
    void chooseFile();

protected:
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void sync();
    void syncPresentations();
    void updateElapsed();
    void applyColors();

    TranscribeFileViewModel& m_viewModel;
    ApiKeySheetFactory m_makeApiKeySheet;

    QComboBox* m_language;
    QCheckBox* m_translate;
    QCheckBox* m_identifySpeakers;
    QLabel* m_caption;
    QLabel* m_modelChip;
    DropZone* m_dropZone;
    QLabel* m_placeholder;
    OutlinedCard* m_transcriptCard;
    QPlainTextEdit* m_transcript;
    QWidget* m_progressPanel;
    QLabel* m_elapsed;
    class ProgressBar* m_progressBar;
    QWidget* m_completionBar;
    QLabel* m_completionTime;
    QLabel* m_completionModel;
    QToolButton* m_reset;
    QWidget* m_errorRow;
    KitLabel* m_errorText;
    LoftPillButton* m_copy;
    LoftPillButton* m_format;
    LoftPillButton* m_createNote;
    QTimer* m_elapsedTimer;

    TidyUpDialogView* m_tidyUpDialog = nullptr;
    QUuid m_shownSheetId;
    QMessageBox* m_tidyUpAlert = nullptr;
    QDialog* m_apiKeySheet = nullptr;
};
