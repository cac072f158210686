/*
 * Keeps the local-transcription flags and view as notifying properties, reading the enabled and
 * setup flags from user defaults at construction. Setup counts as complete once any model row is
 * downloaded, which is checked on a later event-loop turn. Readiness follows the unified model
 * choice when one is selected and the recogniser's own selection otherwise. Choosing a model
 * rewrites the default marks in the model table before publishing it. Saving a transcription
 * awaits the history store, then records statistics and queues the usage sync.
 */
#include "recognition/LocalTranscriptionCoordinator.h"

#include "activity/ActivityManager.h"
#include "platform/AppEnvironment.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/UuidText.h"
#include "recognition/RecognitionLog.h"
#include "recognition/UnifiedModelManager.h"
#include "recognition/WhisperService.h"
#include "names/UserDefaultsKeys.h"
#include "storage/LocalStorageManager.h"
#include "storage/LocalTranscription.h"
#include "storage/LocalTranscriptionDatabase.h"
#include "storage/LocalTranscriptionManager.h"

#include <QPointer>
#include <QTimer>

#include <qcoro/qcorofuture.h>

namespace {

const QString kEnabledKey = QString::fromLatin1(UserDefaultsKeys::localTranscriptionEnabled);
const QString kSetupKey = QString::fromLatin1(UserDefaultsKeys::localTranscriptionSetupCompleted);

} // namespace

// Each view's text form, sent in the navigation notification; viewFromRawValue maps it back.
QString LocalTranscriptionCoordinator::rawValue(LocalTranscriptionView view)
{
    switch (view) {
    case LocalTranscriptionView::transcriptionHistory:
        return QStringLiteral("Local History");
    case LocalTranscriptionView::modelManagement:
        return QStringLiteral("Model Management");
    case LocalTranscriptionView::settings:
        return QStringLiteral("Local Settings");
    case LocalTranscriptionView::miniRecorder:
        return QStringLiteral("Mini Recorder");
    }
    return {};
}

std::optional<LocalTranscriptionCoordinator::LocalTranscriptionView> LocalTranscriptionCoordinator::viewFromRawValue(const QString& text)
{
    // A linear match against every view's text; any other text, an empty one included, gives
    // nullopt.
    for (LocalTranscriptionView view : allViews()) {
        if (rawValue(view) == text)
            return view;
    }
    return std::nullopt;
}

QList<LocalTranscriptionCoordinator::LocalTranscriptionView> LocalTranscriptionCoordinator::allViews()
{
    return {LocalTranscriptionView::transcriptionHistory, LocalTranscriptionView::modelManagement, LocalTranscriptionView::settings,
            LocalTranscriptionView::miniRecorder};
}

LocalTranscriptionCoordinator::LocalTranscriptionCoordinator(
    LocalTranscriptionDatabase& database, LocalTranscriptionManager& transcriptionManager, LocalStorageManager& storageManager,
    WhisperService& whisper, ActivityManager& activity, UserDefaults& defaults, NotificationCenter& notifications,
    std::function<UnifiedModelManager*()> modelManager, std::function<void()> usageSync, Clock clock, QObject* parent)
    : QObject(parent)
    , m_database(database)
    , m_transcriptionManager(transcriptionManager)
    , m_storageManager(storageManager)
    , m_whisper(whisper)
    , m_activity(activity)
    , m_defaults(defaults)
    , m_notifications(notifications)
    , m_modelManager(std::move(modelManager))
    , m_usageSync(std::move(usageSync))
    , m_clock(std::move(clock))
{
    // Reads the stored flags before anything can observe the properties.
    loadSettings();
    // Queued, so checkSetup runs on a later event-loop turn, after construction has returned and
    // connections can be made.
    QMetaObject::invokeMethod(this, [this] { checkSetup(); }, Qt::QueuedConnection);
}

void LocalTranscriptionCoordinator::loadSettings()
{
    m_isLocalModeEnabled = m_defaults.boolValue(kEnabledKey);
    m_hasCompletedLocalSetup = m_defaults.boolValue(kSetupKey);
    // Makes sure the speech-model choice exists (and restores the last choice) soon after start.
    QTimer::singleShot(500, this, [this] {
        if (m_modelManager)
            m_modelManager();
    });
}

void LocalTranscriptionCoordinator::checkSetup()
{
    QList<WhisperModel> rows;
    try {
        rows = m_database.loadModels();
    } catch (const std::exception& error) {
        qCWarning(lcRecognition).noquote() << "[LocalTranscriptionCoordinator] Failed to read the model table:" << error.what();
        // A read failure is only logged; setup stays as stored.
        return;
    }
    const bool anyDownloaded = std::any_of(rows.cbegin(), rows.cend(), [](const WhisperModel& row) { return row.isDownloaded; });
    // With no downloaded row the stored setup flag is left alone; it is never cleared here.
    if (!anyDownloaded)
        return;
    // Written on every check that finds a downloaded model, while the signal fires only on the
    // change from false to true.
    m_defaults.setBool(kSetupKey, true);
    if (!m_hasCompletedLocalSetup) {
        m_hasCompletedLocalSetup = true;
        emit hasCompletedLocalSetupChanged();
    }
}

void LocalTranscriptionCoordinator::setLocalModeEnabled(bool enabled)
{
    // Unchanged values emit nothing; the same holds for the recording and processing setters.
    if (m_isLocalModeEnabled == enabled)
        return;
    m_isLocalModeEnabled = enabled;
    emit isLocalModeEnabledChanged();
}

void LocalTranscriptionCoordinator::setRecording(bool recording)
{
    if (m_isRecording == recording)
        return;
    m_isRecording = recording;
    emit isRecordingChanged();
}

void LocalTranscriptionCoordinator::setProcessing(bool processing)
{
    if (m_isProcessing == processing)
        return;
    m_isProcessing = processing;
    emit isProcessingChanged();
}

bool LocalTranscriptionCoordinator::isLocalTranscriptionReady() const
{
    if (!m_isLocalModeEnabled)
        return false;
    UnifiedModelManager* manager = m_modelManager ? m_modelManager() : nullptr;
    // A selection in the unified manager decides. A selected non-local model makes local
    // transcription unavailable even when a local model is installed. Only with no manager or no
    // selection does the recogniser's own selected model decide.
    if (manager && manager->selectedModel()) {
        const UnifiedModel& model = *manager->selectedModel();
        if (model.type != UnifiedModelType::local)
            return false;
        // The model is looked up by its id as UuidText::upper renders it.
        return m_whisper.isModelDownloaded(UuidText::upper(model.id));
    }
    const std::optional<WhisperModel>& selected = m_whisper.selectedModel();
    return selected && m_whisper.isModelDownloaded(UuidText::upper(selected->id));
}

void LocalTranscriptionCoordinator::showView(LocalTranscriptionView view)
{
    // The signal fires only on a change, but the navigation notification is posted every time, so
    // showing the current view again still navigates.
    if (m_selectedView != view) {
        m_selectedView = view;
        emit selectedViewChanged();
    }
    m_notifications.post(QStringLiteral("navigateToLocalTranscription"), {}, {{QStringLiteral("view"), rawValue(view)}});
}

QCoro::Task<> LocalTranscriptionCoordinator::setCurrentLocalModel(WhisperModel model)
{
    // An unreadable table leaves rows empty and skips clearing the other marks; the chosen row is
    // still saved.
    std::optional<QList<WhisperModel>> rows;
    try {
        rows = m_database.loadModels();
    } catch (const std::exception& error) {
        qCWarning(lcRecognition).noquote() << "[LocalTranscriptionCoordinator] Failed to read the model table:" << error.what();
    }
    if (rows) {
        for (WhisperModel row : *rows) {
            // The chosen row is skipped here and saved last with its mark set.
            if (row.id == model.id)
                continue;
            // Every other row is written, even one that was not marked, one write per row.
            row.isDefault = false;
            try {
                m_database.saveModel(row);
            } catch (const std::exception& error) {
                // The other rows still lose their default mark.
                qCWarning(lcRecognition).noquote()
                    << "[LocalTranscriptionCoordinator] Failed to clear the default mark of" << row.name + QStringLiteral(":") << error.what();
            }
        }
    }
    WhisperModel current = model;
    current.isDefault = true;
    // Unlike the loop, a failure here propagates, and then nothing is published or selected.
    m_database.saveModel(current);
    m_currentLocalModel = current;
    emit currentLocalModelChanged();
    m_whisper.selectModel(current);
    co_return;
}

QCoro::Task<> LocalTranscriptionCoordinator::saveTranscription(QString text, std::optional<QString> audioFile, bool remote, double duration,
                                                               QString language)
{
    LocalTranscription entry;
    entry.id = UuidText::make();
    entry.text = text;
    entry.audioFileURL = audioFile;
    entry.duration = duration;
    // An empty language falls back to "en", like an omitted one.
    entry.language = language.isEmpty() ? QStringLiteral("en") : language;
    // Remote text is credited to "Remote API" and local text to the current model, or to "Unknown"
    // before a model is set.
    entry.modelUsed = remote ? QStringLiteral("Remote API") : (m_currentLocalModel ? m_currentLocalModel->name : QStringLiteral("Unknown"));
    // The clock is read twice, once for each timestamp.
    entry.createdAt = m_clock();
    entry.updatedAt = m_clock();
    entry.source = remote ? TranscriptionSource::remote : TranscriptionSource::local;

    // The coordinator can be destroyed while the save is awaited; this guard then stops the
    // coroutine before it touches any member.
    const QPointer<LocalTranscriptionCoordinator> self(this);
    // A throwing save propagates from here, before the statistics are counted.
    co_await m_transcriptionManager.saveTranscription(entry);
    if (!self)
        co_return;

    m_activity.recordTranscription(text, duration);
    // Queued with this as its context, so the sync starts after the coroutine returns and is
    // dropped if the coordinator is destroyed first.
    if (!AppEnvironment::isDemoMode() && !AppEnvironment::isRunningUnitTests() && m_usageSync)
        QMetaObject::invokeMethod(this, [this] { m_usageSync(); }, Qt::QueuedConnection);
}

#include "moc_LocalTranscriptionCoordinator.cpp"
