#pragma once

#include "history/FormatSheetData.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class NotificationCenter;
class OpenAIService;
class Pasteboard;
class RecordingTranscriber;
class Scheduler;
class TranscriptNoteWriter;
class UnifiedModelManager;
class UserDefaults;

// The state and the operations of the Import page: a dropped or chosen audio or video file is
// checked, normalised by ffmpeg into a 16 kHz working WAV and an Ogg archive, transcribed on the
// device and saved to the history with the archive as its audio; the text can then be copied,
// tidied up by the chat model (with names for its speaker labels) and saved as a note.
//
// The run itself is the recording transcriber's import. One import runs at a time. Leaving the
// page cancels a running import: the ffmpeg process is killed or the recogniser stopped, nothing
// is saved and every file the run made is removed. The progress
// value is an estimate that creeps toward 0.95 while the run lasts. Everything here runs on the
// main thread; the heavy work is awaited in the services.
class TranscribeFileViewModel : public QObject {
    Q_OBJECT

public:
    // Answers whether the OpenAI provider is verified and its key stored. The answer may need the
    // key-ring, so it is awaited.
    using VerifiedCheck = std::function<QCoro::Task<bool>()>;

    struct Services {
        // ffmpeg, the recogniser and the history save.
        RecordingTranscriber& transcriber;
        UnifiedModelManager& modelManager;
        OpenAIService& chat;
        TranscriptNoteWriter& noteWriter;
        Pasteboard& pasteboard;
        UserDefaults& defaults;
        NotificationCenter& notifications;
        Scheduler& scheduler;
        // ~/.quillvoice/recordings; the working files go to its folder "temp".
        QString recordingsFolder;
        VerifiedCheck isOpenAIVerified;
    };

    // Limits and choices of the intake.
    static constexpr qint64 importSizeLimitBytes = 2147483648LL;
    static constexpr int importSizeLimitMB = 2048;
    static constexpr int progressIntervalMs = 100;
    static constexpr int feedbackDurationMs = 1500;
    static const QStringList& acceptedExtensions();
    static const QStringList& supportedLanguages();

    explicit TranscribeFileViewModel(Services services, QObject* parent = nullptr);
    ~TranscribeFileViewModel() override;

    // The state record.
    bool isDragging() const { return m_isDragging; }
    void setDragging(bool dragging);
    bool isTranscribing() const { return m_isTranscribing; }
    double progress() const { return m_progress; }
    const QString& transcribedText() const { return m_transcribedText; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    const QString& selectedFileName() const { return m_selectedFileName; }
    bool showCopiedFeedback() const { return m_showCopiedFeedback; }
    bool showNoteCreatedFeedback() const { return m_showNoteCreatedFeedback; }
    const QString& selectedSourceLanguage() const { return m_selectedSourceLanguage; }
    void setSelectedSourceLanguage(const QString& code);
    bool translateToEnglish() const { return m_translateToEnglish; }
    void setTranslateToEnglish(bool on);
    bool identifySpeakers() const { return m_identifySpeakers; }
    void setIdentifySpeakers(bool on);
    const std::optional<double>& transcriptionTime() const { return m_transcriptionTime; }
    // Seconds since the current or last run started; nothing before the first run.
    std::optional<double> elapsedSeconds() const;
    const std::optional<FormatSheetData>& formatSheetData() const { return m_formatSheetData; }
    // Speaker label to the name the user typed, in the order the labels were first offered.
    const QList<QPair<QString, QString>>& speakerNameMappings() const { return m_speakerNameMappings; }
    QString speakerName(const QString& label) const;
    void setSpeakerName(const QString& label, const QString& name);
    bool isTidyingUp() const { return m_isTidyingUp; }
    const std::optional<QString>& tidyUpError() const { return m_tidyUpError; }
    void clearTidyUpError();
    bool showAPIKeyModal() const { return m_showAPIKeyModal; }
    void setShowAPIKeyModal(bool shown);

    // The selected speech model, as the page shows it.
    std::optional<QString> selectedModelShortName() const;
    bool selectedModelSupportsTranslation() const;

    // Intake. A dropped item and a file chosen in the open dialog are checked alike.
    static std::optional<QString> validateDroppedFile(const QUrl& url);
    void handleDroppedItem(const QUrl& url);
    void handleChosenFile(const QString& path);
    // Starts a run unless one is running; the translation check may refuse it.
    void startTranscription(const QString& path);
    // One tick of the progress estimate.
    void advanceProgress();
    void copyTranscription();
    void clearResult();
    // The page left the screen: the progress timer stops and a running import is cancelled.
    void pageDisappeared();
    // Whether a run has not wound up yet: after a cancellation, until its ffmpeg process has
    // ended and its files are removed.
    bool hasRunInFlight() const { return m_runsInFlight > 0; }

    // The base name of a run's two files: "import-<UUID>-<file name without extension>", the
    // name shortened so that "<base name>.wav" fits the file system's 255-byte limit.
    static QString makeBaseName(const QString& fileName);

    // Tidy-up.
    QCoro::Task<> requestTidyUp();
    void beginTidyUp();
    void startTidyUp(const QStringList& speakers);
    void applyFormatSheet();
    void dismissFormatSheet();

    // Save as a note.
    QCoro::Task<> saveAsNote();

    // Navigation.
    void viewModels();
    void viewHistory();

signals:
    // Any field of the state record changed.
    void stateChanged();

private:
    QCoro::Task<> runTranscription(QString path, std::shared_ptr<std::atomic<bool>> cancelled);
    QCoro::Task<> runTidyUp(bool hasSpeakers, QString speakerInstructions, quint64 textGeneration);
    QCoro::Task<> startTidyUpChecked(QStringList speakers);
    void startProgressTimer();
    void stopProgressTimer();
    void scheduleProgressTick(quint64 timerGeneration);
    void cancelRun();
    void setTranscribedText(const QString& text);
    void onSelectedModelChanged();
    void changed() { emit stateChanged(); }

    Services m_services;

    bool m_isDragging = false;
    bool m_isTranscribing = false;
    double m_progress = 0;
    QString m_transcribedText;
    std::optional<QString> m_errorMessage;
    QString m_selectedFileName;
    bool m_showCopiedFeedback = false;
    bool m_showNoteCreatedFeedback = false;
    QString m_selectedSourceLanguage = QStringLiteral("en");
    bool m_translateToEnglish = false;
    bool m_identifySpeakers = false;
    std::optional<double> m_transcriptionTime;
    std::optional<qint64> m_transcriptionStartMs;
    std::optional<FormatSheetData> m_formatSheetData;
    QList<QPair<QString, QString>> m_speakerNameMappings;
    bool m_isTidyingUp = false;
    std::optional<QString> m_tidyUpError;
    bool m_showAPIKeyModal = false;

    // The running import's cancellation; none when no import runs.
    std::shared_ptr<std::atomic<bool>> m_runCancelled;
    // Moves on whenever a stopped timer must not tick again.
    quint64 m_timerGeneration = 0;
    bool m_progressTimerActive = false;
    // Moves on whenever a transcription replaces the text, so a late tidy-up is dropped.
    quint64 m_textGeneration = 0;
    std::optional<QString> m_selectedModelId;
    int m_runsInFlight = 0;
};
