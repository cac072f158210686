// Post-processing and delivery: fast mode or the full parser, the free clean-ups in a fixed
// order, then the text announced, put on the clipboard and pasted into the application in front,
// with the user's clipboard restored afterwards. Wake-word create commands are done by the parser
// and pasted nowhere. Every step first checks that its dictation is still the current one.
#include "app/AppCoordinator.h"

#include "app/DictationLog.h"

#include "capture/ClipboardService.h"
#include "capture/TranscriptionService.h"
#include "platform/NotificationCenter.h"
#include "platform/Pasteboard.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "processing/DictionaryManager.h"
#include "processing/FillerWordRemoval.h"
#include "processing/ParserService.h"
#include "processing/PunctuationCleanup.h"
#include "processing/TextPatterns.h"
#include "processing/ToolSettingsManager.h"
#include "recognition/LocalTranscriptionCoordinator.h"
#include "names/NotificationNames.h"
#include "names/UserDefaultsKeys.h"
#include "storage/DatabaseManager.h"
#include "storage/LocalTranscriptionDatabase.h"

#include <QRegularExpression>

const QStringList AppCoordinator::copyNoteCommandPhrases = {
    QStringLiteral("talvo copy note"), QStringLiteral("talvo, copy note"), QStringLiteral("talvo copy, note"),
    QStringLiteral("talvo, copy, note")};
const QStringList AppCoordinator::createNoteCommandPhrases = {
    QStringLiteral("talvo create note"), QStringLiteral("talvo, create note"), QStringLiteral("talvo create, note"),
    QStringLiteral("talvo, create, note")};
const QStringList AppCoordinator::createTaskCommandPhrases = {
    QStringLiteral("talvo create task"), QStringLiteral("talvo, create task"), QStringLiteral("talvo create, task"),
    QStringLiteral("talvo, create, task")};

namespace {

const QString separatorClass = QStringLiteral("[ \\t\\n\\r\\f.,:;!?-]*");
const QString failureMarker = QStringLiteral("❌");

// The clipboard service takes its delays in seconds.
double inSeconds(std::chrono::milliseconds delay)
{
    return std::chrono::duration<double>(delay).count();
}

} // namespace

bool AppCoordinator::textBeginsWithAnyPhrase(const QStringList& phrases, const QString& text)
{
    QStringList ordered = phrases;
    TextPatterns::sortByLengthDescending(ordered);
    for (const QString& phrase : std::as_const(ordered)) {
        const QRegularExpression pattern =
            TextPatterns::cached(QStringLiteral("^") + QRegularExpression::escape(phrase.trimmed()) + separatorClass, true);
        if (!pattern.isValid())
            continue;
        const QRegularExpressionMatch match = pattern.match(text);
        if (match.hasMatch() && match.capturedStart() == 0)
            return true;
    }
    return false;
}

bool AppCoordinator::isOutputSessionCurrent(int generation) const
{
    return m_outputSession.generation == generation && !m_outputSession.isCancelled;
}

bool AppCoordinator::isFastModeEnabled() const
{
    const std::optional<ToolSetting> setting = m_services.toolSettings.getToolSetting(QStringLiteral("fast_mode"));
    return setting && setting->isEnabled;
}

bool AppCoordinator::isAIEditCaptureActive() const
{
    return m_services.selection.originalClipboardBeforeAIEdit().has_value() && m_services.selection.successfullyCapturedSelectedText();
}

void AppCoordinator::clearAIEditCapture()
{
    m_services.selection.clearCapture();
}

QCoro::Task<QString> AppCoordinator::parseWithCapturedSelection(QString text)
{
    ParserService& parser = m_services.parser;
    parser.capturedSelectedText = m_services.selection.capturedSelectedTextForCopy();
    co_return co_await parser.parse(text);
}

QCoro::Task<> AppCoordinator::postProcess(QString text, std::optional<QString> audioFile, std::optional<double> duration,
                                          int expectedGeneration)
{
    if (!isOutputSessionCurrent(expectedGeneration))
        co_return;
    // The selection read at the recording's start may still be on its way.
    const QPointer<AppCoordinator> alive(this);
    co_await selectionCaptured(expectedGeneration);
    if (!alive || !isOutputSessionCurrent(expectedGeneration))
        co_return;
    m_lockedTranscriptionMode.reset();
    const bool fastMode = isFastModeEnabled();
    QString working = text;
    if (m_pendingTalvoEdit) {
        working = QStringLiteral("talvo edit ") + text;
        m_pendingTalvoEdit = false;
    }
    const bool removeFillers = m_services.defaults.boolValue(QLatin1String(UserDefaultsKeys::cleanUpDictation));

    QString processed;
    if (!fastMode) {
        // The parser answers "" for a known hallucination and for a repetition loop alike; the
        // user is told which.
        if (!ParserService::isKnownHallucination(working) && ParserService::isRepetitiveHallucination(TextPatterns::lowerCased(working.trimmed())))
            m_droppedAsLoopGeneration = expectedGeneration;
        const bool skipPunctuation = isAIEditCaptureActive();
        const QPointer<AppCoordinator> self(this);
        const QString parsed = co_await parseWithCapturedSelection(working);
        if (!self || !isOutputSessionCurrent(expectedGeneration))
            co_return;
        processed = cleanUpPunctuation(parsed, skipPunctuation);
        if (removeFillers)
            processed = removeFillerWords(processed);
    } else {
        processed = removeFillers ? removeFillerWords(working) : working;
    }
    processed = DictionaryManager::correctDictionaryWords(processed, m_services.defaults);
    m_stageTimes.postProcessed = m_services.scheduler.nowMs();

    if (isOutputSessionCurrent(expectedGeneration))
        deliverResult(text, processed, audioFile, duration, expectedGeneration);
}

void AppCoordinator::restoreAfterDelivery(bool captureActive)
{
    // What the user copied during the recording is newer than the clipboard the capture kept:
    // the clipboard service puts that back instead.
    if (captureActive && !m_services.clipboard.userCopiedSinceBackup()) {
        m_services.selection.restoreOriginalClipboard();
        return;
    }
    if (captureActive)
        clearAIEditCapture();
    m_services.clipboard.restoreGlobalClipboard(inSeconds(clipboardRestoreDelay));
}

void AppCoordinator::showHistoryNotSaved(const QString& reason)
{
    const QString problem = m_services.transcriptionDatabase.database().startupProblem();
    const QString whatToDo = problem.isEmpty()
        ? QStringLiteral("What to do: make sure the folder ~/.quillvoice and the files in it are yours and may be written, then quit and "
                         "reopen Quillvoice.")
        : problem;
    showAlert(QStringLiteral("Not Saved to History"),
              QStringLiteral("Your dictation was pasted, but it could not be saved in History (%1).\n\n%2").arg(reason, whatToDo));
}

void AppCoordinator::deliverResult(const QString& rawText, const QString& text, const std::optional<QString>& audioFile,
                                   const std::optional<double>& duration, int expectedGeneration)
{
    if (!isOutputSessionCurrent(expectedGeneration))
        return;

    // Only the wake-word command forms are consumed by the parser; a dictation that merely
    // begins with "create" is delivered like any other.
    const QString raw = rawText.trimmed();
    const bool isCreateCommand = textBeginsWithAnyPhrase(copyNoteCommandPhrases, raw)
        || textBeginsWithAnyPhrase(createNoteCommandPhrases, raw) || textBeginsWithAnyPhrase(createTaskCommandPhrases, raw);

    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(failureMarker)) {
        const QString message = trimmed.mid(failureMarker.size()).trimmed();
        restoreAfterDelivery(isAIEditCaptureActive());
        setAppState(AppState::error(message));
        showAlert(QStringLiteral("Quillvoice Couldn't Complete That"), message);
        return;
    }

    setTranscribedText(text);
    const QString notSaved = m_historySaveFailure.generation == expectedGeneration ? m_historySaveFailure.reason : QString();
    if (!m_services.localTranscription.isLocalTranscriptionReady())
        saveRemoteTranscription(text, audioFile, duration.value_or(0));
    announceTranscription(text, duration);

    const bool captureActive = isAIEditCaptureActive();
    m_deliveryNotSaved = notSaved;
    m_copiedOverDictation = false;
    if (isCreateCommand) {
        if (!finishCreateCommand(trimmed, notSaved, captureActive))
            return;
    } else if (trimmed.isEmpty()) {
        finishWithNothingToPaste(rawText, m_droppedAsLoopGeneration == expectedGeneration, notSaved);
        return;
    } else if (isOutputSessionCurrent(expectedGeneration) && m_services.clipboard.copyToClipboard(text)) {
        schedulePaste(expectedGeneration, captureActive, notSaved);
    } else if (!m_copiedOverDictation) {
        showNotCopied(text, notSaved);
    }
    returnToIdleAfterDelivery();
}

void AppCoordinator::saveRemoteTranscription(const QString& text, const std::optional<QString>& audioFile, double duration)
{
    [](QPointer<AppCoordinator> self, LocalTranscriptionCoordinator& store, QString saved, std::optional<QString> file,
       double seconds) -> QCoro::Task<> {
        QString failure;
        try {
            co_await store.saveTranscription(saved, file, true, seconds);
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        } catch (...) {
            failure = QStringLiteral("Unknown error");
        }
        // The text was delivered; the user learns that it is not in the history.
        if (!failure.isEmpty()) {
            qCWarning(lcDictation).noquote() << "The dictation could not be saved to the history:" << failure;
            if (self)
                self->showHistoryNotSaved(failure);
        }
    }(this, m_services.localTranscription, text, audioFile, duration);
}

void AppCoordinator::announceTranscription(const QString& text, const std::optional<double>& duration)
{
    LocalTranscriptionCoordinator& local = m_services.localTranscription;
    QVariantMap info{{QLatin1String(NotificationUserInfoKeys::text), text},
                     {QLatin1String(NotificationUserInfoKeys::isLocalTranscription), local.isLocalModeEnabled()}};
    if (duration)
        info.insert(QLatin1String(NotificationUserInfoKeys::duration), *duration);
    m_services.notifications.post(QLatin1String(NotificationNames::transcriptionReceived), {}, info);
    if (local.isLocalTranscriptionReady())
        m_services.notifications.post(QLatin1String(NotificationNames::localProcessingCompleted));
    setAppState(AppState::success(text));
}

bool AppCoordinator::finishCreateCommand(const QString& trimmedText, const QString& notSaved, bool captureActive)
{
    // The parser did the command's work and left nothing to paste. A command it did not consume
    // did not complete: the user is told, and the dictation stays in the history.
    if (m_services.defaults.boolValue(QLatin1String(UserDefaultsKeys::alsoKeepOnClipboard))) {
        m_services.clipboard.clearGlobalClipboardBackup();
        clearAIEditCapture();
    } else {
        restoreAfterDelivery(captureActive);
    }
    if (trimmedText.isEmpty())
        return true;
    const QString message = notSaved.isEmpty()
        ? QStringLiteral("The voice command couldn't be completed. Your dictation is saved in History.")
        : QStringLiteral("The voice command couldn't be completed, and your dictation could not be saved in History (%1).").arg(notSaved);
    setAppState(AppState::error(message));
    showAlert(QStringLiteral("Quillvoice Couldn't Complete That"), message);
    return false;
}

void AppCoordinator::finishWithNothingToPaste(const QString& rawText, bool droppedAsLoop, const QString& notSaved)
{
    // Everything was filtered away (a hallucination, say): nothing is pasted, and the indicator
    // says so before it goes. A text dropped as a repetition loop was speech all the same: the
    // user learns where it is, or reads it in an alert when the history could not keep it.
    setAppState(AppState::error(emptyTranscription));
    if (!droppedAsLoop) {
        showIndicatorNotice(noSpeechRecognised);
    } else if (notSaved.isEmpty()) {
        showIndicatorNotice(recognitionLoopNotPasted);
    } else {
        showAlert(QStringLiteral("Transcription Not Saved"),
                  QStringLiteral("The text looked like a recognition loop, so it was not pasted, and it could not be saved in History "
                                 "(%1). Your text:\n\n%2")
                      .arg(notSaved, rawText));
    }
    m_services.clipboard.restoreGlobalClipboard(inSeconds(clipboardRestoreDelay));
}

void AppCoordinator::schedulePaste(int expectedGeneration, bool captureActive, const QString& notSaved)
{
    const qint64 changeCount = m_services.clipboard.pasteboard().changeCount();
    const QPointer<ClipboardService> clipboard(&m_services.clipboard);
    const QPointer<AppCoordinator> self(this);
    auto isCurrent = [self, expectedGeneration] { return self && self->isOutputSessionCurrent(expectedGeneration); };
    auto restore = [self, captureActive] {
        if (self)
            self->restoreAfterDelivery(captureActive);
    };
    auto finished = [self](bool kept) {
        if (self && kept)
            self->clearAIEditCapture();
    };
    m_services.clipboard.scheduleAfter(ClipboardService::pasteDelayAfterCopy,
                                       [clipboard, self, changeCount, isCurrent, restore, finished, notSaved] {
        if (!clipboard)
            return;
        if (self && isCurrent())
            self->m_stageTimes.delivered = self->m_services.scheduler.nowMs();
        clipboard->performScheduledPaste(changeCount, isCurrent, restore, finished);
        // After the keystroke went out: the alert (itself queued) never takes it. A copy over the
        // dictation before the keystroke was told with the text already.
        if (self && !notSaved.isEmpty() && !self->m_copiedOverDictation)
            self->showHistoryNotSaved(notSaved);
    });
}

void AppCoordinator::showNotCopied(const QString& text, const QString& notSaved)
{
    if (notSaved.isEmpty()) {
        showAlert(QStringLiteral("Transcription Saved"),
                  QStringLiteral("Could not copy the completed transcription to the clipboard. It remains available in History."));
        return;
    }
    // Neither pasted nor kept: the text itself is in the alert.
    showAlert(QStringLiteral("Transcription Not Saved"),
              QStringLiteral("Could not copy the completed transcription to the clipboard, and it could not be saved in History (%1). "
                             "Your text:\n\n%2")
                  .arg(notSaved, text));
}

void AppCoordinator::tellCopiedOverDictation(const QString& text)
{
    m_copiedOverDictation = true;
    if (m_deliveryNotSaved.isEmpty()) {
        showIndicatorNotice(ClipboardService::copiedOverDictationMessage);
        return;
    }
    // Not in the history either: the text itself is in the alert.
    showAlert(QStringLiteral("Transcription Not Saved"),
              QStringLiteral("Something else was copied while your dictation was being pasted, and it stays on the clipboard. Your "
                             "dictation may not have been pasted, and it could not be saved in History (%1). Your text:\n\n%2")
                  .arg(m_deliveryNotSaved, text.trimmed()));
}

void AppCoordinator::returnToIdleAfterDelivery()
{
    setAppState(AppState::idle());
    cancelHideIndicatorTask();
    if (!m_services.localTranscription.isLocalTranscriptionReady()) {
        runAfter(remoteIndicatorCheck, [this] {
            if (m_appState.is(AppState::Case::idle))
                hideRecordingIndicator();
        });
    }
}
