/*
 * Keeps history entries, installed speech models, model choices, the mode override and the stats
 * settings in SQLite through a DatabaseManager. Each call prepares one of the fixed SQL texts
 * below with SqlStatement, binds values by 1-based position and reads rows by column position.
 * Most methods take the manager's lock first; markTranscriptionsSynced goes through its
 * transaction instead. Settings live in the single row with id 1 of local_settings, which the
 * writers create with INSERT OR IGNORE before updating it. Failures either throw a DatabaseError
 * of a given kind or answer false or nothing, depending on the method.
 */
#include "storage/LocalTranscriptionDatabase.h"

#include "platform/AppLog.h"
#include "platform/IsoDate.h"
#include "platform/UuidText.h"
#include "storage/DatabaseError.h"
#include "storage/DatabaseManager.h"
#include "storage/SqlStatement.h"
#include "storage/StorageLog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringDecoder>

#include <sqlite3.h>

namespace {

// OR REPLACE turns a conflict on a unique key into replacing the old row, so saving an entry again
// rewrites it instead of failing. The 15 placeholders follow the bind order in saveTranscription.
const char* const kInsertTranscription =
    "    INSERT OR REPLACE INTO local_transcriptions\n"
    "    (id, text, audio_file_url, duration, language, model_used, created_at,\n"
    "     updated_at, enhancement_prompt, enhanced_text, application_context,\n"
    "     website_context, tags, is_favorite, source)\n"
    "    VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);";

const char* const kInsertModel =
    "    INSERT OR REPLACE INTO local_whisper_models\n"
    "    (id, name, file_name, size, download_url, coreml_url, is_downloaded,\n"
    "     download_progress, local_path, language, model_type, performance_data,\n"
    "     is_default, last_used)\n"
    "    VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);";

// An UPDATE ... WHERE id = 1 changes nothing when that row is missing. Running this first gives
// the setting updates a row to change, and leaves an existing row untouched.
const char* const kEnsureSettingsRow = "INSERT OR IGNORE INTO local_settings (id) VALUES (1);";

const char* const kUpdateSelectedModel =
    "    UPDATE local_settings SET\n"
    "        selected_model_id = ?,\n"
    "        selected_model_type = ?,\n"
    "        selected_model_data = ?,\n"
    "        updated_at = CURRENT_TIMESTAMP\n"
    "    WHERE id = 1;";

const char* const kUpdatePreviousLocal =
    "    UPDATE local_settings SET\n"
    "        previous_local_model_id = ?,\n"
    "        previous_local_model_type = ?,\n"
    "        previous_local_model_data = ?,\n"
    "        updated_at = CURRENT_TIMESTAMP\n"
    "    WHERE id = 1;";

const char* const kUpdatePreviousCloud =
    "    UPDATE local_settings SET\n"
    "        previous_cloud_model_id = ?,\n"
    "        previous_cloud_model_type = ?,\n"
    "        previous_cloud_model_data = ?,\n"
    "        updated_at = CURRENT_TIMESTAMP\n"
    "    WHERE id = 1;";

const char* const kSelectSelectedModel =
    "    SELECT selected_model_id, selected_model_type, selected_model_data\n"
    "    FROM local_settings\n"
    "    WHERE id = 1;";

const char* const kSelectPreviousLocal =
    "    SELECT previous_local_model_id, previous_local_model_type, previous_local_model_data\n"
    "    FROM local_settings\n"
    "    WHERE id = 1;";

const char* const kSelectPreviousCloud =
    "    SELECT previous_cloud_model_id, previous_cloud_model_type, previous_cloud_model_data\n"
    "    FROM local_settings\n"
    "    WHERE id = 1;";

// COALESCE turns NULL columns into 'auto' and 0, but a model with no row at all still yields no
// result.
const char* const kSelectLanguageSettings =
    "    SELECT\n"
    "        COALESCE(input_language, 'auto') as input_language,\n"
    "        COALESCE(translate_to_english, 0) as translate_to_english\n"
    "    FROM model_language_settings\n"
    "    WHERE model_id = ?;";

// Rows are read by position in these explicit column lists (see transcriptionFromRow() and
// modelFromRow()); the tables may hold further columns, in any order.
const char* const kSelectTranscriptions =
    "SELECT id, text, audio_file_url, duration, language, model_used, created_at, updated_at, enhancement_prompt,\n"
    "    enhanced_text, application_context, website_context, tags, is_favorite, source\n"
    "FROM local_transcriptions ORDER BY created_at DESC;";

// A row whose sync is NULL is not picked up, because NULL = 0 is not true in SQL.
const char* const kSelectUnsyncedTranscriptions =
    "SELECT id, text, audio_file_url, duration, language, model_used, created_at, updated_at, enhancement_prompt,\n"
    "    enhanced_text, application_context, website_context, tags, is_favorite, source\n"
    "FROM local_transcriptions WHERE sync = 0;";

const char* const kSelectModels =
    "SELECT id, name, file_name, size, download_url, coreml_url, is_downloaded, download_progress, local_path, language,\n"
    "    model_type, performance_data, is_default, last_used\n"
    "FROM local_whisper_models ORDER BY name;";

// Logged, not thrown, by the mode-override methods when there is no connection.
const char* const kNoConnection = "ERROR: No database connection for mode override";

// The model-choice data column holds the UTF-8 text of the bytes; bytes that are not UTF-8 are
// stored as the empty text.
QString dataAsText(const QByteArray& bytes)
{
    // Stateless decoding of the whole buffer at once, so hasError reflects every byte. A buffer
    // holding an invalid byte such as 0xFF yields the empty text.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return decoder.hasError() ? QString() : text;
}

QDateTime readDate(const SqlStatement& row, int column)
{
    if (const auto parsed = IsoDate::parse(row.text(column)))
        return *parsed;
    // A date that is NULL or not ISO 8601 reads as the current UTC time, so such a row looks new
    // and its time changes on every read.
    return QDateTime::currentDateTimeUtc();
}

// A row of kSelectTranscriptions.
std::optional<LocalTranscription> transcriptionFromRow(const SqlStatement& row)
{
    // A row with a NULL id or text, or an id UuidText cannot parse, is skipped; the caller drops
    // it silently.
    if (row.isNull(0) || row.isNull(1))
        return std::nullopt;
    const auto id = UuidText::parse(row.text(0));
    if (!id)
        return std::nullopt;
    LocalTranscription entry;
    entry.id = *id;
    entry.text = row.text(1);
    entry.audioFileURL = row.optionalText(2);
    entry.duration = row.real(3);
    // Missing language and model columns get the same defaults a new entry would show: "en" and
    // "unknown".
    entry.language = row.optionalText(4).value_or(QStringLiteral("en"));
    entry.modelUsed = row.optionalText(5).value_or(QStringLiteral("unknown"));
    entry.createdAt = readDate(row, 6);
    entry.updatedAt = readDate(row, 7);
    entry.enhancementPrompt = row.optionalText(8);
    entry.enhancedText = row.optionalText(9);
    entry.applicationContext = row.optionalText(10);
    entry.websiteContext = row.optionalText(11);
    // A NULL column counts as "[]". Text that is not a JSON array gives no tags, and non-string
    // elements are dropped: ["a",1,"b"] gives a and b.
    const QJsonDocument tags = QJsonDocument::fromJson(row.optionalText(12).value_or(QStringLiteral("[]")).toUtf8());
    if (tags.isArray()) {
        for (const QJsonValue& tag : tags.array()) {
            if (tag.isString())
                entry.tags.append(tag.toString());
        }
    }
    // Only the stored integer 1 counts as a favourite; 2, 0 or NULL read as false.
    entry.isFavorite = row.int64(13) == 1 && !row.isNull(13);
    entry.source = transcriptionSourceFromStored(row.text(14));
    return entry;
}

// A row of kSelectModels.
std::optional<WhisperModel> modelFromRow(const SqlStatement& row)
{
    if (row.isNull(0))
        return std::nullopt;
    const auto id = UuidText::parse(row.text(0));
    if (!id)
        return std::nullopt;
    WhisperModel model;
    model.id = *id;
    model.name = row.text(1);
    model.fileName = row.text(2);
    model.size = row.int64(3);
    model.downloadURL = row.text(4);
    model.coreMLURL = row.optionalText(5);
    model.isDownloaded = !row.isNull(6) && row.int64(6) == 1;
    model.downloadProgress = row.real(7);
    model.localPath = row.optionalText(8);
    model.language = row.text(9);
    // An unknown stored model type falls back to base.
    model.modelType = whisperModelTypeFromRawValue(row.text(10)).value_or(WhisperModelType::base);
    const QJsonDocument performance = QJsonDocument::fromJson(row.text(11).toUtf8());
    // Performance data that is not a JSON object, or that ModelPerformance rejects, becomes the
    // fallback figures.
    model.performance = performance.isObject() ? ModelPerformance::fromJson(performance.object()).value_or(ModelPerformance::fallback())
                                               : ModelPerformance::fallback();
    model.isDefault = !row.isNull(12) && row.int64(12) == 1;
    // A last-used text that IsoDate cannot parse also reads as nothing.
    model.lastUsed = row.isNull(13) ? std::nullopt : IsoDate::parse(row.text(13));
    // These values are not read from the row, and saveModel does not store them; every loaded
    // model gets them.
    model.isMultilingual = true;
    model.supportedLanguages = {QStringLiteral("en")};
    model.architecture = UnifiedModelArchitecture::parakeet;
    return model;
}

} // namespace

LocalTranscriptionDatabase::LocalTranscriptionDatabase(DatabaseManager& database)
    : m_database(database)
{
}

// `function` is passed on to AppLog to name the caller, in the storage log category.
void LocalTranscriptionDatabase::log(const QString& message, const char* function)
{
    AppLog::write(lcStorage(), function, message);
}

// Shared by both history queries. The lock is held for the whole walk over the rows. Only a failed
// prepare throws; rows transcriptionFromRow rejects are left out.
QList<LocalTranscription> LocalTranscriptionDatabase::readTranscriptions(const char* sql)
{
    auto lock = m_database.lock();
    SqlStatement statement(m_database.db(), sql);
    if (!statement.isValid())
        throw DatabaseError(DatabaseError::Kind::prepareFailed, m_database.lastError());
    QList<LocalTranscription> entries;
    while (statement.next()) {
        if (auto entry = transcriptionFromRow(statement))
            entries.append(std::move(*entry));
    }
    return entries;
}

QList<LocalTranscription> LocalTranscriptionDatabase::loadTranscriptions()
{
    return readTranscriptions(kSelectTranscriptions);
}

QList<LocalTranscription> LocalTranscriptionDatabase::getUnsyncedTranscriptions()
{
    return readTranscriptions(kSelectUnsyncedTranscriptions);
}

// The id is bound as upper-case text, the same form deleteTranscription and
// markTranscriptionsSynced look for. Tags go in as compact JSON, e.g. ["a","b"].
void LocalTranscriptionDatabase::saveTranscription(const LocalTranscription& entry)
{
    auto lock = m_database.lock();
    SqlStatement statement(m_database.db(), kInsertTranscription);
    if (!statement.isValid())
        throw DatabaseError(DatabaseError::Kind::prepareFailed, m_database.lastError());
    statement.bindText(1, UuidText::upper(entry.id));
    statement.bindText(2, entry.text);
    statement.bindOptionalText(3, entry.audioFileURL);
    statement.bindDouble(4, entry.duration);
    statement.bindText(5, entry.language);
    statement.bindText(6, entry.modelUsed);
    statement.bindText(7, IsoDate::format(entry.createdAt));
    statement.bindText(8, IsoDate::format(entry.updatedAt));
    statement.bindOptionalText(9, entry.enhancementPrompt);
    statement.bindOptionalText(10, entry.enhancedText);
    statement.bindOptionalText(11, entry.applicationContext);
    statement.bindOptionalText(12, entry.websiteContext);
    statement.bindText(13, QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(entry.tags)).toJson(QJsonDocument::Compact)));
    statement.bindInt64(14, entry.isFavorite ? 1 : 0);
    statement.bindText(15, transcriptionSourceRawValue(entry.source));
    if (!statement.exec())
        throw DatabaseError(DatabaseError::Kind::insertFailed, m_database.lastError());
}

// Probes once whether a history row can be written: it inserts a throwaway entry inside an
// immediate transaction, then always rolls back, so the sample never stays. It is skipped when the
// database is closed or a startup problem is already reported. A refused insert is reported as a
// startup problem naming the database file and SQLite's message.
void LocalTranscriptionDatabase::checkSaving()
{
    auto lock = m_database.lock();
    if (!m_database.isOpen() || !m_database.startupProblem().isEmpty())
        return;
    QString refusal;
    if (!m_database.execute(QStringLiteral("BEGIN IMMEDIATE;"), &refusal)) {
        // Busy or refused; a real save will say what it meets.
        return;
    }
    LocalTranscription sample;
    sample.id = UuidText::make();
    sample.text = QStringLiteral("check");
    sample.createdAt = QDateTime::currentDateTimeUtc();
    sample.updatedAt = sample.createdAt;
    try {
        saveTranscription(sample);
    } catch (const DatabaseError& error) {
        // The SQLite message becomes the reason shown to the user; an empty message counts as
        // success below.
        refusal = error.sqliteMessage();
    }
    // Runs whether or not the insert succeeded, so neither the sample nor the open transaction
    // outlives this call.
    m_database.execute(QStringLiteral("ROLLBACK;"));
    if (refusal.isEmpty())
        return;
    m_database.reportStartupProblem(
        QStringLiteral("New dictations cannot be saved to the history in %1 (%2); a newer version of Quillvoice may have changed its "
                       "tables. Dictations are still pasted. What to do: use the newer Quillvoice, or quit Quillvoice and move the "
                       "file away to start with an empty database.")
            .arg(m_database.databasePath(), refusal));
}

// Static, so it works on any DatabaseManager. Words are counted per row as spaces plus one: "a  b"
// gives 3 here, while wordCount() gives 2, and an empty text gives 1. With no local rows, COUNT is
// 0 and COALESCE turns the NULL sums into 0. Answers nothing only when no result row comes back.
std::optional<LocalTranscriptionDatabase::HistoryFigures> LocalTranscriptionDatabase::localHistoryFigures(DatabaseManager& database)
{
    auto lock = database.lock();
    SqlStatement select(database.db(),
                        "SELECT\n"
                        "COUNT(*) as count,\n"
                        "COALESCE(SUM(LENGTH(text) - LENGTH(REPLACE(text, ' ', '')) + 1), 0) as word_count,\n"
                        "COALESCE(SUM(duration), 0) as total_duration\n"
                        "FROM local_transcriptions\n"
                        "WHERE source = 'local';");
    if (!select.next())
        return std::nullopt;
    return HistoryFigures{select.int64(0), select.int64(1), select.real(2)};
}

// Answers what execute answers. Only the rows go; the recordings on disk are not touched.
bool LocalTranscriptionDatabase::deleteAllTranscriptions(DatabaseManager& database)
{
    return database.execute(QStringLiteral("DELETE FROM local_transcriptions;"));
}

// An id with no row deletes nothing and is not an error. Throws only when prepare or execution
// fails.
void LocalTranscriptionDatabase::deleteTranscription(const QUuid& id)
{
    auto lock = m_database.lock();
    SqlStatement statement(m_database.db(), "DELETE FROM local_transcriptions WHERE id = ?;");
    if (!statement.isValid())
        throw DatabaseError(DatabaseError::Kind::prepareFailed, m_database.lastError());
    statement.bindText(1, UuidText::upper(id));
    if (!statement.exec())
        throw DatabaseError(DatabaseError::Kind::deleteFailed, m_database.lastError());
}

// Models come back in name order; rows modelFromRow rejects are left out.
QList<WhisperModel> LocalTranscriptionDatabase::loadModels()
{
    auto lock = m_database.lock();
    SqlStatement statement(m_database.db(), kSelectModels);
    if (!statement.isValid())
        throw DatabaseError(DatabaseError::Kind::prepareFailed, m_database.lastError());
    QList<WhisperModel> models;
    while (statement.next()) {
        if (auto model = modelFromRow(statement))
            models.append(std::move(*model));
    }
    return models;
}

void LocalTranscriptionDatabase::saveModel(const WhisperModel& model)
{
    auto lock = m_database.lock();
    SqlStatement statement(m_database.db(), kInsertModel);
    if (!statement.isValid())
        throw DatabaseError(DatabaseError::Kind::prepareFailed, m_database.lastError());
    statement.bindText(1, UuidText::upper(model.id));
    statement.bindText(2, model.name);
    statement.bindText(3, model.fileName);
    statement.bindInt64(4, model.size);
    statement.bindText(5, model.downloadURL);
    statement.bindOptionalText(6, model.coreMLURL);
    statement.bindInt64(7, model.isDownloaded ? 1 : 0);
    statement.bindDouble(8, model.downloadProgress);
    statement.bindOptionalText(9, model.localPath);
    statement.bindText(10, model.language);
    statement.bindText(11, whisperModelTypeRawValue(model.modelType));
    statement.bindText(12, QString::fromUtf8(QJsonDocument(model.performance.toJson()).toJson(QJsonDocument::Compact)));
    statement.bindInt64(13, model.isDefault ? 1 : 0);
    // A model that was never used stores NULL, which modelFromRow reads back as nothing.
    if (model.lastUsed)
        statement.bindText(14, IsoDate::format(*model.lastUsed));
    else
        statement.bindNull(14);
    if (!statement.exec())
        throw DatabaseError(DatabaseError::Kind::insertFailed, m_database.lastError());
}

void LocalTranscriptionDatabase::saveSelectedModel(const QString& id, const QString& type, const std::optional<QByteArray>& data)
{
    writeModelChoice(kUpdateSelectedModel, id, type, data);
}

std::optional<StoredModelChoice> LocalTranscriptionDatabase::loadSelectedModel()
{
    return readModelChoice(kSelectSelectedModel);
}

// `slot` picks which pair of previous-model columns in row 1 is written.
void LocalTranscriptionDatabase::savePreviousModel(const QString& slot, const QString& id, const QString& modelType, const std::optional<QByteArray>& data)
{
    if (slot == QLatin1String(previousLocalModelSlot)) {
        writeModelChoice(kUpdatePreviousLocal, id, modelType, data);
    } else if (slot == QLatin1String(previousCloudModelSlot)) {
        writeModelChoice(kUpdatePreviousCloud, id, modelType, data);
    } else {
        // Row 1 is created before the slot is looked at, as for a known slot.
        writeModelChoice(nullptr, id, modelType, data);
    }
}

std::optional<StoredModelChoice> LocalTranscriptionDatabase::loadPreviousModel(const QString& slot)
{
    if (slot == QLatin1String(previousLocalModelSlot))
        return readModelChoice(kSelectPreviousLocal);
    if (slot == QLatin1String(previousCloudModelSlot))
        return readModelChoice(kSelectPreviousCloud);
    // For an unknown slot, a missing connection still throws; otherwise the answer is nothing.
    if (!m_database.db())
        throw DatabaseError(DatabaseError::Kind::queryFailed, m_database.lastError());
    return std::nullopt;
}

// The steps run in a fixed order: check the connection, make sure row 1 exists (its result is
// ignored), reject a missing statement, then prepare, bind and run. Every failure throws
// insertFailed. Absent data is stored as NULL, and present data as its UTF-8 text (empty when the
// bytes are not UTF-8).
void LocalTranscriptionDatabase::writeModelChoice(const char* updateSql, const QString& id, const QString& type, const std::optional<QByteArray>& data)
{
    auto lock = m_database.lock();
    if (!m_database.db())
        throw DatabaseError(DatabaseError::Kind::insertFailed, m_database.lastError());
    m_database.execute(QString::fromUtf8(kEnsureSettingsRow));
    if (!updateSql)
        throw DatabaseError(DatabaseError::Kind::insertFailed, m_database.lastError());
    SqlStatement statement(m_database.db(), updateSql);
    if (!statement.isValid())
        throw DatabaseError(DatabaseError::Kind::insertFailed, m_database.lastError());
    statement.bindText(1, id);
    statement.bindText(2, type);
    if (data)
        statement.bindText(3, dataAsText(*data));
    else
        statement.bindNull(3);
    if (!statement.exec())
        throw DatabaseError(DatabaseError::Kind::insertFailed, m_database.lastError());
}

std::optional<StoredModelChoice> LocalTranscriptionDatabase::readModelChoice(const char* selectSql)
{
    auto lock = m_database.lock();
    if (!m_database.db())
        throw DatabaseError(DatabaseError::Kind::queryFailed, m_database.lastError());
    SqlStatement statement(m_database.db(), selectSql);
    if (!statement.isValid())
        throw DatabaseError(DatabaseError::Kind::queryFailed, m_database.lastError());
    // No row, or a NULL id or type, means no stored choice; a NULL data column leaves data absent.
    if (!statement.next() || statement.isNull(0) || statement.isNull(1))
        return std::nullopt;
    StoredModelChoice choice{statement.text(0), statement.text(1), std::nullopt};
    if (!statement.isNull(2))
        choice.data = statement.text(2).toUtf8();
    return choice;
}

std::optional<ModelLanguageSettings> LocalTranscriptionDatabase::getModelLanguageSettings(const QString& modelId)
{
    auto lock = m_database.lock();
    if (!m_database.db())
        throw DatabaseError(DatabaseError::Kind::queryFailed, m_database.lastError());
    SqlStatement statement(m_database.db(), kSelectLanguageSettings);
    // Unlike a missing connection, a failed prepare gives nothing instead of throwing.
    if (!statement.isValid())
        return std::nullopt;
    statement.bindText(1, modelId);
    if (!statement.next())
        return std::nullopt;
    // Any non-zero stored value turns translation on.
    return ModelLanguageSettings{statement.text(0), statement.int64(1) != 0};
}

std::optional<QUuid> LocalTranscriptionDatabase::getSelectedModeOverride()
{
    auto lock = m_database.lock();
    if (!m_database.db()) {
        log(QString::fromLatin1(kNoConnection), "getSelectedModeOverride()");
        return std::nullopt;
    }
    SqlStatement statement(m_database.db(), "SELECT mode_id FROM selected_mode_override LIMIT 1");
    if (!statement.isValid() || !statement.next() || statement.isNull(0))
        return std::nullopt;
    const QString stored = statement.text(0);
    log(QStringLiteral("Mode override loaded: ") + stored, "getSelectedModeOverride()");
    // The stored text is logged before parsing; text UuidText cannot parse answers nothing.
    return UuidText::parse(stored);
}

bool LocalTranscriptionDatabase::clearSelectedModeOverride()
{
    auto lock = m_database.lock();
    if (!m_database.db()) {
        log(QString::fromLatin1(kNoConnection), "clearSelectedModeOverride()");
        return false;
    }
    SqlStatement statement(m_database.db(), "DELETE FROM selected_mode_override");
    if (!statement.isValid()) {
        log(QStringLiteral("ERROR: Failed to prepare mode override delete statement"), "clearSelectedModeOverride()");
        return false;
    }
    // A failed delete answers false without a log line.
    if (!statement.exec())
        return false;
    log(QStringLiteral("Mode override cleared"), "clearSelectedModeOverride()");
    return true;
}

bool LocalTranscriptionDatabase::saveSelectedModeOverride(const std::optional<QUuid>& modeId)
{
    auto lock = m_database.lock();
    if (!m_database.db()) {
        log(QString::fromLatin1(kNoConnection), "saveSelectedModeOverride(modeId:)");
        return false;
    }
    // Clearing first means the table afterwards holds only the new row, or no row when `modeId` is
    // absent.
    if (!clearSelectedModeOverride())
        return false;
    if (!modeId)
        return true;
    SqlStatement statement(m_database.db(), "INSERT INTO selected_mode_override (mode_id, created_at, updated_at)\nVALUES (?, ?, ?)");
    if (!statement.isValid()) {
        log(QStringLiteral("ERROR: Failed to prepare mode override insert statement"), "saveSelectedModeOverride(modeId:)");
        return false;
    }
    // Both timestamps get the same moment.
    const QString now = IsoDate::format(QDateTime::currentDateTimeUtc());
    statement.bindText(1, UuidText::upper(*modeId));
    statement.bindText(2, now);
    statement.bindText(3, now);
    if (!statement.exec())
        return false;
    log(QStringLiteral("Mode override saved: ") + UuidText::upper(*modeId), "saveSelectedModeOverride(modeId:)");
    return true;
}

bool LocalTranscriptionDatabase::isStatsEnabled()
{
    auto lock = m_database.lock();
    SqlStatement statement(m_database.db(), "SELECT COALESCE(stats_enabled, 1) FROM local_settings WHERE id = 1;");
    // When there is no row 1, no readable table, or a NULL column, stats count as enabled.
    if (!statement.isValid() || !statement.next())
        return true;
    return statement.int64(0) != 0;
}

void LocalTranscriptionDatabase::setStatsEnabled(bool enabled)
{
    auto lock = m_database.lock();
    // Creates row 1 so the update below has a row to change; the result of this insert is ignored.
    SqlStatement(m_database.db(), "INSERT OR IGNORE INTO local_settings (id) VALUES (1);").exec();
    SqlStatement statement(m_database.db(), "UPDATE local_settings SET stats_enabled = ?, updated_at = CURRENT_TIMESTAMP WHERE id = 1;");
    if (!statement.isValid()) {
        log(QStringLiteral("ERROR: Failed to prepare stats setting statement"), "setStatsEnabled(_:)");
        return;
    }
    statement.bindInt64(1, enabled ? 1 : 0);
    statement.exec();
}

std::optional<QDateTime> LocalTranscriptionDatabase::getLastStatsSync()
{
    auto lock = m_database.lock();
    SqlStatement statement(m_database.db(), "SELECT last_stats_sync FROM local_settings WHERE id = 1;");
    if (!statement.isValid() || !statement.next() || statement.isNull(0))
        return std::nullopt;
    // A stored text that is not ISO 8601 answers nothing, the same as never synced.
    return IsoDate::parse(statement.text(0));
}

void LocalTranscriptionDatabase::updateLastStatsSync(const QDateTime& time)
{
    auto lock = m_database.lock();
    SqlStatement statement(m_database.db(), "UPDATE local_settings SET last_stats_sync = ?, updated_at = CURRENT_TIMESTAMP WHERE id = 1;");
    // Unlike setStatsEnabled, this does not create row 1, so without that row the update changes
    // nothing.
    if (!statement.isValid())
        return;
    statement.bindText(1, IsoDate::format(time));
    statement.exec();
}

void LocalTranscriptionDatabase::markTranscriptionsSynced(const QList<QUuid>& ids)
{
    // An empty list returns before any transaction starts.
    if (ids.isEmpty())
        return;
    bool prepared = true;
    // One prepared statement serves every id: it is bound, stepped and reset each turn, and the
    // result of each step is not checked.
    m_database.transaction([&] {
        SqlStatement statement(m_database.db(), "UPDATE local_transcriptions SET sync = 1 WHERE id = ?;");
        if (!statement.isValid()) {
            prepared = false;
            return false;
        }
        for (const QUuid& id : ids) {
            statement.bindText(1, UuidText::upper(id));
            statement.step();
            statement.reset();
        }
        return true;
    });
    // The prepare failure is raised only after transaction() has returned, since the lambda can
    // only answer false.
    if (!prepared)
        throw DatabaseError(DatabaseError::Kind::prepareFailed, m_database.lastError());
}
