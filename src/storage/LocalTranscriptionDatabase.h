#pragma once

#include "storage/LocalTranscription.h"
#include "storage/ModelLanguageSettings.h"
#include "storage/StoredModelChoice.h"
#include "storage/WhisperModel.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

class DatabaseManager;

// The store behind the dictation history, the local speech-model list, the single-row local
// settings (model choice and statistics-sync state), the manual mode override and the per-model
// language settings.
//
// Its tables are created and migrated when the connection opens (storage/DatabaseSchema), so an
// operation issued right after start-up never meets a database without them. Throwing operations
// throw DatabaseError; the others fall back as documented and never stop the caller. Every
// operation holds the connection lock for its whole statement sequence.
class LocalTranscriptionDatabase {
public:
    static constexpr const char* previousLocalModelSlot = "previousLocalModel";
    static constexpr const char* previousCloudModelSlot = "previousCloudModel";

    explicit LocalTranscriptionDatabase(DatabaseManager& database);

    // The application's instance, built once by the composition root (app/AppServices); only
    // src/app/ calls it.
    static LocalTranscriptionDatabase& shared();

    DatabaseManager& database() const { return m_database; }

    // History.
    // Tries to save an entry in a transaction that is always rolled back; when that fails (a
    // newer program's table with columns this one does not fill, for one), tells the user
    // through DatabaseManager::reportStartupProblem(). Does nothing when a problem of the
    // database is known already.
    void checkSaving();
    QList<LocalTranscription> loadTranscriptions();
    // The figures of the history rows whose source is 'local', for the statistics: how many, their
    // words (spaces plus one per row) and their seconds of audio; nothing when they cannot be read.
    struct HistoryFigures {
        qint64 count = 0;
        qint64 words = 0;
        double seconds = 0;
    };
    static std::optional<HistoryFigures> localHistoryFigures(DatabaseManager& database);
    // Empties the history (the statistics' reset, inside its transaction); false when it fails.
    static bool deleteAllTranscriptions(DatabaseManager& database);
    void saveTranscription(const LocalTranscription& transcription);
    void deleteTranscription(const QUuid& id);

    // Speech models.
    QList<WhisperModel> loadModels();
    void saveModel(const WhisperModel& model);

    // Model choice (local settings row 1).
    void saveSelectedModel(const QString& id, const QString& type, const std::optional<QByteArray>& data);
    std::optional<StoredModelChoice> loadSelectedModel();
    void savePreviousModel(const QString& slot, const QString& id, const QString& modelType, const std::optional<QByteArray>& data);
    std::optional<StoredModelChoice> loadPreviousModel(const QString& slot);

    // Language settings: absent when there is no row for the model.
    std::optional<ModelLanguageSettings> getModelLanguageSettings(const QString& modelId);

    // Manual mode override.
    std::optional<QUuid> getSelectedModeOverride();
    bool clearSelectedModeOverride();
    bool saveSelectedModeOverride(const std::optional<QUuid>& modeId);

    // Statistics-sync state.
    bool isStatsEnabled();
    // Creates row 1 when missing and stores the choice; a failure is only diagnosed.
    void setStatsEnabled(bool enabled);
    std::optional<QDateTime> getLastStatsSync();
    QList<LocalTranscription> getUnsyncedTranscriptions();
    void updateLastStatsSync(const QDateTime& time);
    void markTranscriptionsSynced(const QList<QUuid>& ids);

private:
    QList<LocalTranscription> readTranscriptions(const char* sql);
    // Writes one id/type/data triple of settings row 1 (creating the row first); a null statement
    // stands for an unknown slot and fails after the row exists.
    void writeModelChoice(const char* updateSql, const QString& id, const QString& type, const std::optional<QByteArray>& data);
    std::optional<StoredModelChoice> readModelChoice(const char* selectSql);
    void log(const QString& message, const char* function);

    DatabaseManager& m_database;
};
