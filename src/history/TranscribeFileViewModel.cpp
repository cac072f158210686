/*
 * Backs the page that transcribes a dropped or chosen audio or video file. Intake validates the
 * file; startTranscription sets the running state and a timer-driven progress estimate;
 * runTranscription awaits the transcriber's import and records either the text or an error. A
 * tidy-up asks for speaker names when the text has speaker labels, then sends the text in chunks
 * to the chat service. The result can be copied or saved as a note. Every state change ends in
 * changed(). Runs are cancelled through a shared atomic flag, and each coroutine checks a QPointer
 * after every await.
 */
#include "history/TranscribeFileViewModel.h"

#include "history/HistoryLog.h"
#include "history/TranscriptNoteWriter.h"
#include "history/TranscriptTidyUp.h"
#include "platform/NotificationCenter.h"
#include "platform/Pasteboard.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "platform/UuidText.h"
#include "processing/ChatRequestError.h"
#include "processing/OpenAIService.h"
#include "recognition/DiarizationService.h"
#include "recognition/FFmpegError.h"
#include "recognition/RecordingTranscriber.h"
#include "recognition/UnifiedModelManager.h"
#include "recognition/WhisperServiceError.h"
#include "names/NotificationNames.h"
#include "navigation/SidebarTab.h"
#include "names/UserDefaultsKeys.h"
#include "storage/DatabaseError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QVariant>

#include <algorithm>
#include <exception>

namespace {

// The file system's limit for one name, in bytes.
constexpr int nameByteLimit = 255;

// Rethrows the stored exception and matches the known error types in order, each with its own
// user-facing text. Any other standard exception gives its what() text, and anything else gives
// "Unknown error".
QString describe(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const FFmpegError& e) {
        return e.localizedDescription();
    } catch (const WhisperServiceError& e) {
        return e.errorDescription();
    } catch (const ChatRequestError& e) {
        return e.localizedDescription();
    } catch (const DatabaseError& e) {
        return e.description();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("Unknown error");
}

// The same for the log, where a database error keeps SQLite's own words.
QString describeForLog(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const DatabaseError& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return describe(error);
    }
}

} // namespace

// validateDroppedFile compares these against the lowercased suffix, so every entry is written in
// lowercase.
const QStringList& TranscribeFileViewModel::acceptedExtensions()
{
    static const QStringList extensions{
        QStringLiteral("wav"), QStringLiteral("mp3"), QStringLiteral("m4a"), QStringLiteral("aiff"), QStringLiteral("aif"),
        QStringLiteral("aac"), QStringLiteral("flac"), QStringLiteral("ogg"), QStringLiteral("opus"), QStringLiteral("wma"),
        QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("m4v"), QStringLiteral("mpeg"), QStringLiteral("mpg"),
        QStringLiteral("mkv"), QStringLiteral("webm"), QStringLiteral("avi")};
    return extensions;
}

// setSelectedSourceLanguage refuses any code that is not in this list, so an import's language is
// always one of these.
const QStringList& TranscribeFileViewModel::supportedLanguages()
{
    static const QStringList languages{
        QStringLiteral("en"), QStringLiteral("es"), QStringLiteral("fr"), QStringLiteral("de"), QStringLiteral("it"),
        QStringLiteral("pt"), QStringLiteral("nl"), QStringLiteral("ja"), QStringLiteral("zh"), QStringLiteral("ru"),
        QStringLiteral("ko"), QStringLiteral("hi"), QStringLiteral("ar"), QStringLiteral("tr"), QStringLiteral("pl"),
        QStringLiteral("uk"), QStringLiteral("sv"), QStringLiteral("fi"), QStringLiteral("da"), QStringLiteral("no")};
    return languages;
}

// Stores the current model's id as uppercase text, so later change signals can be compared against
// it.
TranscribeFileViewModel::TranscribeFileViewModel(Services services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
    if (const auto& model = m_services.modelManager.selectedModel())
        m_selectedModelId = UuidText::upper(model->id);
    connect(&m_services.modelManager, &UnifiedModelManager::selectedModelChanged, this, &TranscribeFileViewModel::onSelectedModelChanged);
}

TranscribeFileViewModel::~TranscribeFileViewModel()
{
    // Raises the running import's cancel flag, so the transcriber can stop work for a page that is
    // going away.
    cancelRun();
}

void TranscribeFileViewModel::setDragging(bool dragging)
{
    if (m_isDragging == dragging)
        return;
    m_isDragging = dragging;
    changed();
}

void TranscribeFileViewModel::setSelectedSourceLanguage(const QString& code)
{
    if (m_selectedSourceLanguage == code || !supportedLanguages().contains(code))
        return;
    m_selectedSourceLanguage = code;
    changed();
}

void TranscribeFileViewModel::setTranslateToEnglish(bool on)
{
    if (m_translateToEnglish == on)
        return;
    m_translateToEnglish = on;
    changed();
}

void TranscribeFileViewModel::setIdentifySpeakers(bool on)
{
    if (m_identifySpeakers == on)
        return;
    m_identifySpeakers = on;
    changed();
}

// Seconds since the current run started, on the scheduler's clock. The value stays available after
// the run ends, until clearResult drops the start.
std::optional<double> TranscribeFileViewModel::elapsedSeconds() const
{
    if (!m_transcriptionStartMs)
        return std::nullopt;
    return static_cast<double>(m_services.scheduler.nowMs() - *m_transcriptionStartMs) / 1000.0;
}

// A linear search in insertion order; an unknown label gives an empty name.
QString TranscribeFileViewModel::speakerName(const QString& label) const
{
    for (const auto& [known, name] : m_speakerNameMappings) {
        if (known == label)
            return name;
    }
    return {};
}

// Updates an existing entry for the label in place, or appends a new one, so the list keeps the
// order in which labels first appeared.
void TranscribeFileViewModel::setSpeakerName(const QString& label, const QString& name)
{
    for (auto& entry : m_speakerNameMappings) {
        if (entry.first == label) {
            if (entry.second == name)
                return;
            entry.second = name;
            changed();
            return;
        }
    }
    m_speakerNameMappings.append({label, name});
    changed();
}

void TranscribeFileViewModel::clearTidyUpError()
{
    if (!m_tidyUpError)
        return;
    m_tidyUpError.reset();
    changed();
}

void TranscribeFileViewModel::setShowAPIKeyModal(bool shown)
{
    if (m_showAPIKeyModal == shown)
        return;
    m_showAPIKeyModal = shown;
    changed();
}

std::optional<QString> TranscribeFileViewModel::selectedModelShortName() const
{
    if (const auto& model = m_services.modelManager.selectedModel())
        return model->shortName;
    return std::nullopt;
}

bool TranscribeFileViewModel::selectedModelSupportsTranslation() const
{
    const auto& model = m_services.modelManager.selectedModel();
    return model && model->capabilities.supportsTranslation;
}

// The manager may signal without the id changing, and the page is refreshed anyway. Translation is
// switched off only when a different model is chosen that cannot translate.
void TranscribeFileViewModel::onSelectedModelChanged()
{
    const auto& model = m_services.modelManager.selectedModel();
    const std::optional<QString> id = model ? std::optional<QString>(UuidText::upper(model->id)) : std::nullopt;
    if (id == m_selectedModelId) {
        changed();
        return;
    }
    m_selectedModelId = id;
    if (!selectedModelSupportsTranslation())
        m_translateToEnglish = false;
    changed();
}

// MARK: Intake

std::optional<QString> TranscribeFileViewModel::validateDroppedFile(const QUrl& url)
{
    // The checks run in order and the first failure is the message: not a local file, missing, a
    // folder or bundle, too large, then an unsupported extension.
    if (!url.isLocalFile())
        return QStringLiteral("That doesn't look like a file on this computer.");
    const QString path = url.toLocalFile();
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (!info.exists())
        return QStringLiteral("Can't find ") + name + QStringLiteral(" — it may have moved or been deleted.");
    if (info.isDir() || info.isBundle())
        return name + QStringLiteral(" is a folder or bundle, not an audio file.");
    const qint64 size = info.size();
    // The size in the message is truncated to whole MiB; for example, a file of 1.9 MiB reads as 1
    // MB.
    if (size > importSizeLimitBytes) {
        return name + QStringLiteral(" is ") + QString::number(size / 1048576) + QStringLiteral(" MB which exceeds the ")
            + QString::number(importSizeLimitMB) + QStringLiteral(" MB import limit.");
    }
    if (!acceptedExtensions().contains(info.suffix().toLower()))
        return name + QStringLiteral(" isn't a supported audio or video file. Try MP3, WAV, M4A, MP4, MOV, or similar.");
    return std::nullopt;
}

void TranscribeFileViewModel::handleDroppedItem(const QUrl& url)
{
    // Drops while a run is going are ignored, with no message.
    if (m_isTranscribing)
        return;
    if (const auto message = validateDroppedFile(url)) {
        m_errorMessage = message;
        changed();
        return;
    }
    startTranscription(url.toLocalFile());
}

void TranscribeFileViewModel::handleChosenFile(const QString& path)
{
    handleDroppedItem(QUrl::fromLocalFile(path));
}

QString TranscribeFileViewModel::makeBaseName(const QString& fileName)
{
    // Example: for "Meeting notes.m4a", completeBaseName gives "Meeting notes", and the result is
    // "import-", an uppercase UUID, "-" and that stem. completeBaseName keeps inner dots, so
    // "a.b.wav" gives "a.b". The stem is chopped one UTF-16 unit at a time until the prefix, the
    // stem and a four-byte extension fit within 255 UTF-8 bytes.
    const QString prefix = QStringLiteral("import-") + UuidText::makeUpper() + QStringLiteral("-");
    QString stem = QFileInfo(fileName).completeBaseName();
    // Room for the prefix and the ".wav" or ".ogg" that follows the base name.
    const int room = nameByteLimit - static_cast<int>(prefix.toUtf8().size()) - 4;
    while (stem.toUtf8().size() > room) {
        stem.chop(1);
        // Never keep half of a surrogate pair.
        if (!stem.isEmpty() && stem.back().isHighSurrogate())
            stem.chop(1);
    }
    return prefix + stem;
}

void TranscribeFileViewModel::startTranscription(const QString& path)
{
    // One import at a time: the page disables its drop target and button meanwhile, and a call
    // that slips through is refused here.
    if (m_isTranscribing)
        return;
    // Clearing the old text bumps the text generation, so a tidy-up still running for the previous
    // text is dropped when its answer arrives.
    m_errorMessage.reset();
    setTranscribedText(QString());
    m_selectedFileName = QFileInfo(path).fileName();

    // This check comes before any state switches to transcribing, so a refused start leaves the
    // page idle, showing only the message.
    if (m_translateToEnglish) {
        if (const auto& model = m_services.modelManager.selectedModel(); model && !model->capabilities.supportsTranslation) {
            m_errorMessage = QStringLiteral("The selected model (") + model->name
                + QStringLiteral(") doesn't support translation. Switch to a Whisper multilingual model (e.g. Small/Medium/Large Multilingual) in Settings → Models.");
            changed();
            return;
        }
    }

    m_isTranscribing = true;
    m_progress = 0;
    m_transcriptionTime.reset();
    // This start time feeds elapsedSeconds while the run is going, and transcriptionTime once the
    // run has saved.
    m_transcriptionStartMs = m_services.scheduler.nowMs();
    startProgressTimer();
    changed();

    // Each run gets a fresh flag. cancelRun sets the flag and then forgets it, so a later run
    // never shares a flag with a cancelled one.
    m_runCancelled = std::make_shared<std::atomic<bool>>(false);
    runTranscription(path, m_runCancelled);
}

void TranscribeFileViewModel::startProgressTimer()
{
    // Stopping first bumps the generation, so any ticks scheduled by an earlier timer see a stale
    // generation and end.
    stopProgressTimer();
    m_progress = 0;
    m_progressTimerActive = true;
    scheduleProgressTick(m_timerGeneration);
}

void TranscribeFileViewModel::stopProgressTimer()
{
    m_progressTimerActive = false;
    ++m_timerGeneration;
}

void TranscribeFileViewModel::scheduleProgressTick(quint64 timerGeneration)
{
    // Each tick schedules the next one. The chain ends at the first tick after stopProgressTimer,
    // because the captured generation no longer matches.
    m_services.scheduler.callAfter(progressIntervalMs, this, [this, timerGeneration] {
        if (!m_progressTimerActive || timerGeneration != m_timerGeneration)
            return;
        advanceProgress();
        scheduleProgressTick(timerGeneration);
    });
}

void TranscribeFileViewModel::advanceProgress()
{
    // Each tick moves progress 2% of the way to 0.95. From 0 the values go 0.019, then 0.03762,
    // and so on. Progress never reaches 0.95, and ticks stop emitting once the remaining gap is at
    // most 0.001.
    const double gap = 0.95 - m_progress;
    if (gap > 0.001) {
        m_progress += gap * 0.02;
        changed();
    }
}

QCoro::Task<> TranscribeFileViewModel::runTranscription(QString path, std::shared_ptr<std::atomic<bool>> cancelled)
{
    const QPointer<TranscribeFileViewModel> self(this);
    // The import's settings are read here, so changes made on the page during the run do not
    // affect it.
    RecordingTranscriber::Import import;
    import.sourceFile = path;
    import.recordingsFolder = m_services.recordingsFolder;
    import.baseName = makeBaseName(QFileInfo(path).fileName());
    import.language = m_selectedSourceLanguage;
    import.translate = m_translateToEnglish;
    import.cancelled = cancelled;

    ++m_runsInFlight;
    // Nothing here reads the page once it may be gone: the page cancels the run when it goes.
    const RecordingTranscriber::Outcome outcome = co_await m_services.transcriber.importFile(std::move(import));
    if (!self)
        co_return;
    --m_runsInFlight;
    using Status = RecordingTranscriber::Outcome::Status;
    // A cancelled outcome, or a failure after the flag was raised, ends silently, because the
    // cancelling side has already set the page's state. A saved outcome is still applied, even
    // when the flag was raised after the save.
    if (outcome.status == Status::cancelled || (outcome.status != Status::saved && cancelled->load()))
        co_return;
    if (outcome.status != Status::saved) {
        qCWarning(lcHistory).noquote() << "[TranscribeFileView] Transcription failed:" << describeForLog(outcome.error);
        m_errorMessage = QStringLiteral("Failed to transcribe: ") + describe(outcome.error);
        m_isTranscribing = false;
        stopProgressTimer();
        m_progress = 0;
        m_runCancelled.reset();
        changed();
        co_return;
    }
    setTranscribedText(outcome.result.text);
    m_progress = 1.0;
    m_isTranscribing = false;
    // Elapsed time is taken on the same clock as the start; with no start time it stays unset.
    if (m_transcriptionStartMs)
        m_transcriptionTime = static_cast<double>(m_services.scheduler.nowMs() - *m_transcriptionStartMs) / 1000.0;
    stopProgressTimer();
    m_runCancelled.reset();
    changed();
}

void TranscribeFileViewModel::cancelRun()
{
    // The running coroutine holds its own copy of the shared pointer, so after the reset it still
    // sees the raised value.
    if (m_runCancelled) {
        m_runCancelled->store(true);
        m_runCancelled.reset();
    }
}

void TranscribeFileViewModel::pageDisappeared()
{
    // The timer stops even when no run is going, which ends any remaining tick chain.
    stopProgressTimer();
    if (!m_isTranscribing)
        return;
    cancelRun();
    m_isTranscribing = false;
    m_progress = 0;
    m_errorMessage = QStringLiteral("The transcription of ") + m_selectedFileName + QStringLiteral(" was cancelled.");
    changed();
}

// Each replacement of the transcript goes through here, so the generation moves with it. The
// tidy-up's own final write bypasses this and keeps the generation unchanged.
void TranscribeFileViewModel::setTranscribedText(const QString& text)
{
    ++m_textGeneration;
    m_transcribedText = text;
}

void TranscribeFileViewModel::copyTranscription()
{
    // The pasteboard is cleared before the text is written, so only the text remains on it.
    m_services.pasteboard.clearContents();
    m_services.pasteboard.setText(m_transcribedText);
    m_showCopiedFeedback = true;
    changed();
    m_services.scheduler.callAfter(feedbackDurationMs, this, [this] {
        m_showCopiedFeedback = false;
        changed();
    });
}

// Returns the page to its empty state. The language, translation and speaker settings and the
// speaker names are kept.
void TranscribeFileViewModel::clearResult()
{
    setTranscribedText(QString());
    m_selectedFileName.clear();
    m_errorMessage.reset();
    m_progress = 0;
    m_tidyUpError.reset();
    m_transcriptionTime.reset();
    m_transcriptionStartMs.reset();
    changed();
}

// MARK: Tidy-up

QCoro::Task<> TranscribeFileViewModel::requestTidyUp()
{
    const QPointer<TranscribeFileViewModel> self(this);
    // Verified before the speaker sheet opens, so an unconfigured service brings up the key dialog
    // instead.
    const bool verified = co_await m_services.isOpenAIVerified();
    if (!self)
        co_return;
    if (verified)
        beginTidyUp();
    else
        setShowAPIKeyModal(true);
}

void TranscribeFileViewModel::beginTidyUp()
{
    // With no speaker labels, the tidy-up starts at once without the sheet. Otherwise, labels not
    // yet named are added with an empty name, and names given before are kept.
    const QStringList labels = DiarizationService::speakerLabels(m_transcribedText);
    if (labels.isEmpty()) {
        startTidyUp({});
        return;
    }
    for (const QString& label : labels) {
        const bool known = std::any_of(m_speakerNameMappings.cbegin(), m_speakerNameMappings.cend(),
                                       [&label](const auto& entry) { return entry.first == label; });
        if (!known)
            m_speakerNameMappings.append({label, QString()});
    }
    // A fresh id for each opening makes the sheet data differ even when the speaker list is the
    // same.
    m_formatSheetData = FormatSheetData{UuidText::make(), labels};
    changed();
}

void TranscribeFileViewModel::applyFormatSheet()
{
    if (!m_formatSheetData)
        return;
    // Copied out, because startTidyUp resets the sheet data that a reference would otherwise point
    // into.
    const QStringList speakers = m_formatSheetData->speakers;
    startTidyUp(speakers);
}

void TranscribeFileViewModel::dismissFormatSheet()
{
    if (!m_formatSheetData)
        return;
    m_formatSheetData.reset();
    changed();
}

void TranscribeFileViewModel::startTidyUp(const QStringList& speakers)
{
    m_formatSheetData.reset();
    m_isTidyingUp = true;
    m_tidyUpError.reset();
    changed();
    startTidyUpChecked(speakers);
}

QCoro::Task<> TranscribeFileViewModel::startTidyUpChecked(QStringList speakers)
{
    // The instructions are built before the await, from the names as they stand at this moment.
    const QString instructions = TranscriptTidyUp::speakerInstructions(m_speakerNameMappings);
    const QPointer<TranscribeFileViewModel> self(this);
    // Verified again, because time may pass between requestTidyUp and this point while the sheet
    // is open.
    const bool verified = co_await m_services.isOpenAIVerified();
    if (!self)
        co_return;
    if (!verified) {
        m_isTidyingUp = false;
        m_tidyUpError = QStringLiteral("OpenAI is not configured. Add your API key in Settings → Providers.");
        changed();
        co_return;
    }
    // The current text generation travels with the run, so a reply for text that has since been
    // replaced can be recognised.
    co_await runTidyUp(!speakers.isEmpty(), instructions, m_textGeneration);
}

QCoro::Task<> TranscribeFileViewModel::runTidyUp(bool hasSpeakers, QString speakerInstructions, quint64 textGeneration)
{
    const QPointer<TranscribeFileViewModel> self(this);
    OpenAIService& chat = m_services.chat;
    // The chunks are taken from the text as it is when the run starts. Each prompt numbers its
    // chunk as part n of count.
    const QStringList chunks = TranscriptTidyUp::splitIntoChunks(m_transcribedText);
    const int count = static_cast<int>(chunks.size());
    QStringList replies;
    std::exception_ptr failure;
    try {
        // Chunks are sent one after another, each awaited before the next. The first error thrown
        // stops the loop, and the replies gathered so far are discarded.
        for (int part = 1; part <= count; ++part) {
            const QString prompt = TranscriptTidyUp::prompt(chunks.at(part - 1), part, count, hasSpeakers, speakerInstructions);
            QList<ChatMessage> messages;
            messages.append(makeChatMessage(QStringLiteral("user"), prompt));
            QCoro::Task<QString> request = chat.chat(messages);
            const QString reply = co_await std::move(request);
            if (!self)
                co_return;
            const QString trimmed = reply.trimmed();
            // Blank replies are skipped, so they add no empty paragraphs to the joined text.
            if (!trimmed.isEmpty())
                replies.append(trimmed);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_isTidyingUp = false;
    if (failure) {
        m_tidyUpError = QStringLiteral("Format failed: ") + describe(failure);
        changed();
        co_return;
    }
    const QString joined = replies.join(QStringLiteral("\n\n"));
    // A newer transcription replaced the text meanwhile: this answer is for text that is gone.
    if (textGeneration != m_textGeneration) {
        qCInfo(lcHistory).noquote() << "[TranscribeFileView] Dropped a tidy-up of an earlier transcript";
        changed();
        co_return;
    }
    // When every reply was blank, the text stays as it was.
    if (!joined.isEmpty())
        m_transcribedText = joined;
    changed();
}

// MARK: Note

QCoro::Task<> TranscribeFileViewModel::saveAsNote()
{
    const QPointer<TranscribeFileViewModel> self(this);
    const bool stored = co_await m_services.noteWriter.saveAsNote(m_transcribedText);
    if (!self)
        co_return;
    if (!stored) {
        m_errorMessage = QStringLiteral("The note could not be saved. Your transcription is still here; try again.");
        changed();
        co_return;
    }
    m_showNoteCreatedFeedback = true;
    changed();
    m_services.scheduler.callAfter(feedbackDurationMs, this, [this] {
        m_showNoteCreatedFeedback = false;
        changed();
    });
}

// MARK: Navigation

void TranscribeFileViewModel::viewModels()
{
    // The wanted settings tab is written first, and only then is navigation requested.
    m_services.defaults.setString(QString::fromLatin1(UserDefaultsKeys::pendingSettingsTab), QStringLiteral("models"));
    m_services.notifications.post(QString::fromLatin1(NotificationNames::navigateToTab), QVariant::fromValue(SidebarTab::localTranscription));
}

void TranscribeFileViewModel::viewHistory()
{
    // Only asks for the history tab; nothing on this page changes.
    m_services.notifications.post(QString::fromLatin1(NotificationNames::navigateToTab), QVariant::fromValue(SidebarTab::history));
}

#include "moc_TranscribeFileViewModel.cpp"
