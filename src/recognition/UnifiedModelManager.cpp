/*
 * Keeps the model list, the selected model and the last local and last cloud choice. It saves each
 * of these to the database and mirrors the selection into the settings, the local coordinator and
 * the Whisper service. The constructor starts background key reads for providers that need an API
 * key, and queues the catalogue load and the restore of saved choices to run after it returns. A
 * cloud model can be selected only when its provider is marked verified and its key was found; a
 * local model only when it is downloaded. Database writes are queued, and their failures are only
 * logged.
 */
#include "recognition/UnifiedModelManager.h"

#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/UuidText.h"
#include "recognition/LocalTranscriptionCoordinator.h"
#include "recognition/RecognitionLog.h"
#include "recognition/WhisperService.h"
#include "names/NotificationNames.h"
#include "names/UserDefaultsKeys.h"
#include "storage/KeychainManager.h"
#include "storage/LocalTranscriptionDatabase.h"

#include <QDateTime>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace {

QString modelTypeText(const UnifiedModel& model)
{
    return unifiedModelTypeRawValue(model.type);
}

// Matches by substring in this order, so "large-v3" and "large-v2" are tested before plain
// "large". For example, "large-v3-turbo" gives largeV3, and an id containing none of these names
// counts as base.
WhisperModelType modelTypeFor(const QString& modelId)
{
    if (modelId.contains(QLatin1String("tiny")))
        return WhisperModelType::tiny;
    if (modelId.contains(QLatin1String("small")))
        return WhisperModelType::small;
    if (modelId.contains(QLatin1String("medium")))
        return WhisperModelType::medium;
    if (modelId.contains(QLatin1String("large-v3")))
        return WhisperModelType::largeV3;
    if (modelId.contains(QLatin1String("large-v2")))
        return WhisperModelType::largeV2;
    if (modelId.contains(QLatin1String("large")))
        return WhisperModelType::large;
    return WhisperModelType::base;
}

} // namespace

UnifiedModelManager::UnifiedModelManager(LocalTranscriptionDatabase& database, WhisperService& whisper,
                                         LocalTranscriptionCoordinator& coordinator, KeychainManager& keychain,
                                         UserDefaults& defaults, NotificationCenter& notifications, QList<UnifiedModel> catalogue,
                                         QObject* parent)
    : QObject(parent)
    , m_database(database)
    , m_whisper(whisper)
    , m_coordinator(coordinator)
    , m_keychain(keychain)
    , m_defaults(defaults)
    , m_notifications(notifications)
    , m_catalogue(std::move(catalogue))
{
    // A single-thread pool makes keychain reads run one at a time.
    m_keyring.setMaxThreadCount(1);
    m_keyring.setObjectName(QStringLiteral("ModelKeyring"));
    // The "openai" key is always read, even when no catalogue entry asks for it.
    QSet<QString> providers{QStringLiteral("openai")};
    for (const UnifiedModel& model : m_catalogue) {
        if (model.cloudConnection && model.cloudConnection->requiresAPIKey)
            providers.insert(model.cloudConnection->providerId);
    }
    for (const QString& provider : std::as_const(providers))
        readProviderKey(provider);
    // Queued, so the first catalogue load and the restores run once control returns to the event
    // loop, after the constructor and any connections made right after it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            loadCatalogue();
            restorePreviousModels();
            restoreSelectedModel();
        },
        Qt::QueuedConnection);
    // After a download the loading flag is raised at once and the catalogue is reloaded one
    // event-loop turn later. Observers therefore see isLoadingModels true before loadCatalogue
    // clears it.
    m_notifications.addObserver(QString::fromLatin1(NotificationNames::modelDownloadCompleted), this, [this](const Notification&) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_isLoadingModels = true;
                emit isLoadingModelsChanged();
                QMetaObject::invokeMethod(this, [this] { loadCatalogue(); }, Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
    });
    m_notifications.addObserver(QString::fromLatin1(NotificationNames::providerConfigurationChanged), this, [this](const Notification&) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Validation waits for the key reads started here; applyProviderKeyRead runs it
                // once no read is outstanding.
                m_validateAfterKeyRead = true;
                QSet<QString> providers{QStringLiteral("openai")};
                // Every provider whose key has ever been read is read again, plus "openai".
                for (auto known = m_keyFound.cbegin(); known != m_keyFound.cend(); ++known)
                    providers.insert(known.key());
                for (const QString& provider : std::as_const(providers))
                    readProviderKey(provider);
            },
            Qt::QueuedConnection);
    });
}

void UnifiedModelManager::loadCatalogue()
{
    // The available list is always reset to the catalogue given at construction.
    m_availableModels = m_catalogue;
    emit availableModelsChanged();
    if (m_isLoadingModels) {
        m_isLoadingModels = false;
        emit isLoadingModelsChanged();
    }
}

std::optional<UnifiedModel> UnifiedModelManager::catalogueEntry(const QString& idText) const
{
    for (const UnifiedModel& model : m_availableModels) {
        // Ids are compared in their upper-case text form, the same form that is saved to the
        // database.
        if (UuidText::upper(model.id) == idText)
            return model;
    }
    return std::nullopt;
}

void UnifiedModelManager::restorePreviousModels()
{
    // A database error for one slot is logged and leaves that slot unset; the other slot is still
    // read.
    const auto restore = [this](const char* slot, std::optional<UnifiedModel>& into) {
        try {
            if (const std::optional<StoredModelChoice> stored = m_database.loadPreviousModel(QString::fromLatin1(slot))) {
                if (const std::optional<UnifiedModel> entry = catalogueEntry(stored->id))
                    into = entry;
            }
        } catch (const std::exception& error) {
            qCWarning(lcRecognition).noquote()
                << "[UnifiedModelManager] Failed to read the previous model of" << QLatin1String(slot) + QStringLiteral(":") << error.what();
        }
    };
    restore(previousLocalSlot, m_previousLocalModel);
    restore(previousCloudSlot, m_previousCloudModel);
}

void UnifiedModelManager::restoreSelectedModel()
{
    try {
        if (const std::optional<StoredModelChoice> stored = m_database.loadSelectedModel()) {
            // Looks up the stored id first. Failing that, it uses the modelId inside the stored
            // JSON, which finds an entry whose id differs from the stored one but whose modelId
            // matches.
            if (const std::optional<UnifiedModel> entry = catalogueEntry(stored->id)) {
                applyRestoredModel(*entry);
                return;
            }
            if (stored->data) {
                if (const std::optional<UnifiedModel> decoded = UnifiedModel::fromJsonBytes(*stored->data)) {
                    for (const UnifiedModel& model : m_availableModels) {
                        if (model.modelId == decoded->modelId) {
                            applyRestoredModel(model);
                            return;
                        }
                    }
                }
            }
        }
    } catch (const std::exception& error) {
        qCWarning(lcRecognition).noquote() << "[UnifiedModelManager] Error restoring model: " + QString::fromUtf8(error.what());
    }
    // When nothing was restored, the default downloaded local model is chosen through selectModel,
    // which also saves it. When no local model is downloaded, the selection stays empty.
    if (!m_selectedModel) {
        if (const std::optional<UnifiedModel> fallback = defaultLocalModel())
            selectModel(fallback);
    }
}

// Unlike selectModel, this checks neither the key nor the download state, and it saves nothing,
// updates no previous slot and posts no notification.
void UnifiedModelManager::applyRestoredModel(const UnifiedModel& model)
{
    setSelectedModel(model);
    syncCoordinatorState(model);
    if (model.type != UnifiedModelType::local)
        return;
    const std::optional<WhisperModel> record = whisperModel(model);
    if (!record)
        return;
    m_whisper.selectModel(*record);
    // Deferred by one turn. The coroutine stores the local model with the coordinator and then
    // preloads it; a failed store is logged and does not stop the preload.
    QMetaObject::invokeMethod(
        this,
        [this, record] {
            // The lambda takes its references as parameters rather than captures, so the coroutine
            // frame does not depend on the lambda object, which is destroyed once the call
            // returns.
            [](LocalTranscriptionCoordinator& coordinator, WhisperService& whisper, WhisperModel chosen) -> QCoro::Task<> {
                try {
                    co_await coordinator.setCurrentLocalModel(chosen);
                } catch (const std::exception& error) {
                    qCWarning(lcRecognition).noquote() << "[UnifiedModelManager] Failed to store the current local model:" << error.what();
                }
                co_await whisper.preloadModel();
            }(m_coordinator, m_whisper, *record);
        },
        Qt::QueuedConnection);
}

void UnifiedModelManager::selectModel(const std::optional<UnifiedModel>& chosen)
{
    // Clearing the selection saves an empty id and type with no data.
    if (!chosen) {
        setSelectedModel(std::nullopt);
        QMetaObject::invokeMethod(
            this,
            [this] {
                try {
                    m_database.saveSelectedModel(QString(), QString(), std::nullopt);
                } catch (const std::exception& error) {
                    qCWarning(lcRecognition).noquote() << "[UnifiedModelManager] Failed to clear selected model: " + QString::fromUtf8(error.what());
                }
            },
            Qt::QueuedConnection);
        return;
    }
    const UnifiedModel model = *chosen;
    // A refused choice only sets the selection error and returns. The current selection, the
    // previous slots and the database stay untouched.
    if (model.type == UnifiedModelType::cloud) {
        // A cloud model that needs no key skips the verification check.
        if (model.cloudConnection && model.cloudConnection->requiresAPIKey && !isProviderVerified(model.cloudConnection->providerId)) {
            setSelectionError(QStringLiteral("API Key required for ") + model.name + QStringLiteral(". Please configure in Settings > Providers."));
            return;
        }
        m_previousCloudModel = model;
        storePreviousModel(QString::fromLatin1(previousCloudSlot), model);
    } else {
        if (!isDownloaded(model)) {
            setSelectionError(QStringLiteral("Please download this model before selecting it"));
            return;
        }
        m_previousLocalModel = model;
        storePreviousModel(QString::fromLatin1(previousLocalSlot), model);
    }
    // The new selection is published before its queued database save runs.
    setSelectedModel(model);
    QMetaObject::invokeMethod(
        this,
        [this, model] {
            try {
                m_database.saveSelectedModel(UuidText::upper(model.id), modelTypeText(model), model.toJsonBytes());
            } catch (const std::exception& error) {
                qCWarning(lcRecognition).noquote() << "[UnifiedModelManager] Failed to save selected model: " + QString::fromUtf8(error.what());
            }
        },
        Qt::QueuedConnection);
    syncCoordinatorState(model);
    if (model.type == UnifiedModelType::local) {
        if (const std::optional<WhisperModel> record = whisperModel(model)) {
            m_whisper.selectModel(*record);
            QMetaObject::invokeMethod(
                this,
                [this, record] {
                    // Unlike the restore path, this path does not preload the model.
                    [](LocalTranscriptionCoordinator& coordinator, WhisperModel chosenRecord) -> QCoro::Task<> {
                        try {
                            co_await coordinator.setCurrentLocalModel(chosenRecord);
                        } catch (const std::exception& error) {
                            qCWarning(lcRecognition).noquote()
                                << "[UnifiedModelManager] Failed to store the current local model:" << error.what();
                        }
                    }(m_coordinator, *record);
                },
                Qt::QueuedConnection);
        }
    }
    // Posted on every successful selection, local or cloud, and carries the chosen model.
    m_notifications.post(QStringLiteral("transcriptionModelChanged"), {}, {{QStringLiteral("unifiedModel"), QVariant::fromValue(model)}});
}

void UnifiedModelManager::storePreviousModel(const QString& slot, const UnifiedModel& model)
{
    QMetaObject::invokeMethod(
        this,
        [this, slot, model] {
            try {
                m_database.savePreviousModel(slot, UuidText::upper(model.id), modelTypeText(model), model.toJsonBytes());
            } catch (const std::exception& error) {
                qCWarning(lcRecognition).noquote() << "[UnifiedModelManager] Failed to save prev model: " + QString::fromUtf8(error.what());
            }
        },
        Qt::QueuedConnection);
}

void UnifiedModelManager::syncCoordinatorState(const UnifiedModel& model)
{
    const bool local = model.type == UnifiedModelType::local;
    // Any cloud selection turns local transcription off, and any local selection turns it on.
    m_defaults.setBool(QString::fromLatin1(UserDefaultsKeys::localTranscriptionEnabled), local);
    m_coordinator.setLocalModeEnabled(local);
}

bool UnifiedModelManager::isDownloaded(const UnifiedModel& model) const
{
    return m_whisper.isModelDownloaded(UuidText::upper(model.id));
}

bool UnifiedModelManager::isSelectedModelDownloaded() const
{
    // False for a cloud selection, whatever is on disk.
    return m_selectedModel && m_selectedModel->type == UnifiedModelType::local && isDownloaded(*m_selectedModel);
}

std::optional<UnifiedModel> UnifiedModelManager::defaultLocalModel() const
{
    // Two passes: a downloaded local model flagged as default wins; otherwise the first downloaded
    // local model in catalogue order is chosen.
    for (const UnifiedModel& model : m_availableModels) {
        if (model.type == UnifiedModelType::local && model.isDefault && isDownloaded(model))
            return model;
    }
    for (const UnifiedModel& model : m_availableModels) {
        if (model.type == UnifiedModelType::local && isDownloaded(model))
            return model;
    }
    return std::nullopt;
}

bool UnifiedModelManager::switchToLocalMode()
{
    // The remembered local model is preferred, but only while it is still downloaded.
    if (m_previousLocalModel && isDownloaded(*m_previousLocalModel)) {
        selectModel(m_previousLocalModel);
        return true;
    }
    if (const std::optional<UnifiedModel> fallback = defaultLocalModel()) {
        selectModel(fallback);
        return true;
    }
    // False means no local model is downloaded, and the selection is left as it was.
    return false;
}

void UnifiedModelManager::validateCurrentSelection()
{
    // Only a cloud selection whose required key is not verified is replaced. If no local model is
    // downloaded, that selection stays.
    if (m_selectedModel && m_selectedModel->type == UnifiedModelType::cloud && m_selectedModel->cloudConnection
        && m_selectedModel->cloudConnection->requiresAPIKey && !isProviderVerified(m_selectedModel->cloudConnection->providerId)) {
        switchToLocalMode();
    }
}

bool UnifiedModelManager::isProviderVerified(const QString& providerId)
{
    // Returns the answer of the last completed read while a new read starts in the background. A
    // key removed from the keychain therefore shows up only on a later call, and a provider never
    // read yet counts as keyless.
    if (!m_defaults.boolValue(QString::fromLatin1(UserDefaultsKeys::providerVerifiedPrefix) + providerId))
        return false;
    readProviderKey(providerId);
    return m_keyFound.value(providerId, false);
}

void UnifiedModelManager::readProviderKey(const QString& providerId)
{
    // A second read for a provider already being read is not started. Instead the provider is
    // marked to be read once more when the current read ends, so a change made during that read is
    // still picked up.
    if (m_keyReads.contains(providerId)) {
        m_keyReadsAgain.insert(providerId);
        return;
    }
    m_keyReads.insert(providerId);
    // The worker captures only the keychain pointer and the provider, not this. The result returns
    // on this object's thread through then.
    KeychainManager* keychain = &m_keychain;
    QtConcurrent::run(&m_keyring, [keychain, providerId] {
        QString error;
        const bool found = keychain->getAPIKey(providerId, &error).has_value();
        return std::pair<bool, QString>(found, error);
    }).then(this, [this, providerId](const std::pair<bool, QString>& read) { applyProviderKeyRead(providerId, read.first, read.second); });
}

void UnifiedModelManager::applyProviderKeyRead(const QString& providerId, bool found, const QString& error)
{
    m_keyReads.remove(providerId);
    // A failed read keeps the last known answer; only a provider with no answer yet is recorded as
    // keyless.
    if (error.isEmpty())
        m_keyFound.insert(providerId, found);
    else if (!m_keyFound.contains(providerId))
        m_keyFound.insert(providerId, false);
    // Each distinct error is logged once until it changes, so repeated failures do not flood the
    // log.
    if (error != m_lastKeyReadError) {
        if (!error.isEmpty())
            qCWarning(lcRecognition).noquote() << "[UnifiedModelManager] The provider key could not be read; the last answer stands: " + error;
        m_lastKeyReadError = error;
    }
    // A read requested during this one starts now. That keeps m_keyReads non-empty and so delays
    // validation until that read ends too.
    if (m_keyReadsAgain.remove(providerId))
        readProviderKey(providerId);
    if (m_validateAfterKeyRead && m_keyReads.isEmpty()) {
        m_validateAfterKeyRead = false;
        validateCurrentSelection();
    }
    emit providerKeyRead(providerId);
}

std::optional<WhisperModel> UnifiedModelManager::whisperModel(const UnifiedModel& model) const
{
    if (model.type == UnifiedModelType::cloud || !model.download)
        return std::nullopt;
    WhisperModel record;
    record.id = model.id;
    record.name = model.name;
    record.fileName = model.download->fileName;
    // A missing size or memory value defaults to 0.
    record.size = model.performance.size.value_or(0);
    record.downloadURL = model.download->downloadURL;
    record.coreMLURL = std::nullopt;
    record.isDownloaded = isDownloaded(model);
    record.downloadProgress = 0;
    record.localPath = std::nullopt;
    // A primary language of "all" is recorded as "multilingual".
    record.language = model.languages.primaryLanguage == QLatin1String("all") ? QStringLiteral("multilingual") : model.languages.primaryLanguage;
    record.modelType = modelTypeFor(model.modelId);
    // A speed of 80 gives 80 / 100 * 2.5 = 2.0, and an accuracy of 90 gives 0.9.
    record.performance = ModelPerformance{model.performance.speed / 100.0 * 2.5, model.performance.accuracy / 100.0,
                                          model.performance.memoryUsage.value_or(0), model.capabilities.supportsCoreML};
    record.isDefault = model.isDefault;
    record.lastUsed = QDateTime::currentDateTimeUtc();
    record.isMultilingual = model.capabilities.supportsMultilingual;
    record.supportedLanguages = model.languages.supportedLanguages;
    // Every record built here is marked with the parakeet architecture, whatever modelTypeFor
    // found.
    record.architecture = UnifiedModelArchitecture::parakeet;
    return record;
}

void UnifiedModelManager::setSelectedModel(const std::optional<UnifiedModel>& model)
{
    m_selectedModel = model;
    // Emitted on every call, even when the value is unchanged.
    emit selectedModelChanged();
}

void UnifiedModelManager::setSelectionError(const QString& message)
{
    m_modelSelectionError = message;
    // The error text stays until another refusal replaces it; nothing here clears it.
    emit modelSelectionErrorChanged();
}

#include "moc_UnifiedModelManager.cpp"
