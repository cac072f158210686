#pragma once

#include "storage/UnifiedModel.h"
#include "storage/WhisperModel.h"

#include <QList>
#include <QObject>
#include <QString>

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

    // The provider's key was validated (its flag is set) and the vault still holds it.
    static bool isProviderVerified(const QString& providerId, UserDefaults& defaults, KeychainManager& keychain);
    bool isProviderVerified(const QString& providerId) const;

signals:
    void availableModelsChanged();
    void selectedModelChanged();
    void isLoadingModelsChanged();
    void modelSelectionErrorChanged();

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
};
