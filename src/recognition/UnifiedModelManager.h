#pragma once

#include "storage/UnifiedModel.h"
#include "storage/WhisperModel.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>

#include <optional>

class KeychainManager;
class LocalTranscriptionCoordinator;
class LocalTranscriptionDatabase;
class NotificationCenter;
class UserDefaults;
class WhisperService;

// The owner of the speech-model choice: which catalogue entry is selected, local or cloud, the
// last local and cloud choices, and the fall-back to a downloaded local model. Refuses a cloud
// model whose provider key is not verified and a local model that is not downloaded, stores every
// choice in the local settings row and restores it at start, and keeps the recogniser front and
// the local transcription coordinator in step. Lives on the main thread.
//
// Whether the vault holds a provider's key is read on a worker of its own, never on the main
// thread (a locked key-ring may keep a call waiting for its time-out): at creation, after every
// "providerConfigurationChanged" (the selection is checked once that read is in) and behind each
// isProviderVerified() that finds the flag set, which answers from the last read. A read that
// fails (a locked key-ring) keeps the last answer. The worker is waited for when the manager goes,
// so the key-ring is told to stop waiting before (KeychainManager::stopWaiting()).
class UnifiedModelManager : public QObject {
    Q_OBJECT

public:
    static constexpr char previousLocalSlot[] = "previousLocalModel";
    static constexpr char previousCloudSlot[] = "previousCloudModel";

    // Loads the catalogue and restores the choices on the main thread's queue, after creation.
    UnifiedModelManager(LocalTranscriptionDatabase& database, WhisperService& whisper, LocalTranscriptionCoordinator& coordinator,
                        KeychainManager& keychain, UserDefaults& defaults, NotificationCenter& notifications,
                        QList<UnifiedModel> catalogue, QObject* parent = nullptr);

    // The application's instance, built once by the composition root (app/AppServices); only
    // src/app/ calls it.
    static UnifiedModelManager& shared();

    const QList<UnifiedModel>& availableModels() const { return m_availableModels; }
    const std::optional<UnifiedModel>& selectedModel() const { return m_selectedModel; }
    bool isLoadingModels() const { return m_isLoadingModels; }
    const std::optional<QString>& modelSelectionError() const { return m_modelSelectionError; }
    const std::optional<UnifiedModel>& previousLocalModel() const { return m_previousLocalModel; }
    const std::optional<UnifiedModel>& previousCloudModel() const { return m_previousCloudModel; }

    // Selects the model, or clears the selection without one; a refusal only sets
    // modelSelectionError().
    void selectModel(const std::optional<UnifiedModel>& model);
    bool isSelectedModelDownloaded() const;
    // Selects a downloaded local model (the previous one first) and answers true, or answers false.
    bool switchToLocalMode();
    std::optional<UnifiedModel> defaultLocalModel() const;
    // Replaces a cloud selection whose key is no longer verified by a local model.
    void validateCurrentSelection();
    // The local-model record the recogniser front works with.
    std::optional<WhisperModel> whisperModel(const UnifiedModel& model) const;

    // The provider's key was validated (its flag is set) and the vault held it at the last read;
    // with the flag set, a new read starts behind the answer.
    bool isProviderVerified(const QString& providerId);

signals:
    void availableModelsChanged();
    void selectedModelChanged();
    void isLoadingModelsChanged();
    void modelSelectionErrorChanged();
    // A read of a provider's key ended, whatever it found.
    void providerKeyRead(const QString& providerId);

private:
    void loadCatalogue();
    void restorePreviousModels();
    void restoreSelectedModel();
    void applyRestoredModel(const UnifiedModel& model);
    void syncCoordinatorState(const UnifiedModel& model);
    void storePreviousModel(const QString& slot, const UnifiedModel& model);
    bool isDownloaded(const UnifiedModel& model) const;
    std::optional<UnifiedModel> catalogueEntry(const QString& idText) const;
    void setSelectedModel(const std::optional<UnifiedModel>& model);
    void setSelectionError(const QString& message);
    void readProviderKey(const QString& providerId);
    void applyProviderKeyRead(const QString& providerId, bool found, const QString& error);

    LocalTranscriptionDatabase& m_database;
    WhisperService& m_whisper;
    LocalTranscriptionCoordinator& m_coordinator;
    KeychainManager& m_keychain;
    UserDefaults& m_defaults;
    NotificationCenter& m_notifications;
    QList<UnifiedModel> m_catalogue;

    QList<UnifiedModel> m_availableModels;
    std::optional<UnifiedModel> m_selectedModel;
    bool m_isLoadingModels = false;
    std::optional<QString> m_modelSelectionError;
    std::optional<UnifiedModel> m_previousLocalModel;
    std::optional<UnifiedModel> m_previousCloudModel;

    // Main thread only: what the last read of each provider's key found, the providers whose read
    // runs, and those to be read again once it ends.
    QHash<QString, bool> m_keyFound;
    QSet<QString> m_keyReads;
    QSet<QString> m_keyReadsAgain;
    // The selection is checked once the reads started by a configuration change are in.
    bool m_validateAfterKeyRead = false;
    QString m_lastKeyReadError;
    // Declared last, so destroyed first: waits for the read still running.
    QThreadPool m_keyring;
};
