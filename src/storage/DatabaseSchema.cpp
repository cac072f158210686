#include "storage/DatabaseSchema.h"

#include "platform/IsoDate.h"
#include "platform/UuidText.h"
#include "storage/DatabaseManager.h"
#include "storage/SqlStatement.h"
#include "storage/StorageLog.h"

#include <QDateTime>

#include <array>
#include <initializer_list>

namespace {

// Runs the statements in order and stops at the first that fails.
bool run(DatabaseManager& database, QString* error, std::initializer_list<const char*> statements)
{
    // The message of the failing statement goes into `error` through execute. When called from
    // bringUpToDate, the statements that already ran are undone by the step's rollback.
    for (const char* sql : statements) {
        if (!database.execute(QString::fromUtf8(sql), error))
            return false;
    }
    // An empty list answers true.
    return true;
}

// Statements whose failure does not decide the step (an index, a retired table): logged by the
// connection and passed over.
void runOptional(DatabaseManager& database, std::initializer_list<const char*> statements)
{
    // Every statement runs even after an earlier one failed; execute has already logged the
    // failure, and the step's result does not change.
    for (const char* sql : statements)
        database.execute(QString::fromUtf8(sql));
}

// The migration of a column an older shape of a table lacks: PRAGMA table_info, then ALTER TABLE.
bool addColumn(DatabaseManager& database, QString* error, const char* table, const char* column, const char* definition)
{
    // The table and column names are plain ASCII literals, so Latin-1 reads them exactly.
    const QString tableName = QString::fromLatin1(table);
    const QString columnName = QString::fromLatin1(column);
    // columnExists also answers false when the table cannot be inspected; the ALTER TABLE then
    // runs, and its failure decides the step.
    if (database.columnExists(tableName, columnName))
        return true;
    // Unlike addColumnIfNeeded, this passes `error` on, so a failed step reports SQLite's message.
    // Rows that already exist take the column's DEFAULT, for example 0 for sync.
    return database.execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3;").arg(tableName, columnName, QString::fromLatin1(definition)),
                            error);
}

// 1: the dictation history, the speech models, the local settings, the mode override and the
// models' language settings.
bool historyAndModels(DatabaseManager& database, QString* error)
{
    // CREATE TABLE IF NOT EXISTS leaves an existing table of an older shape as it is, which is why
    // the addColumn calls below follow. A fresh database gets every column here, and those calls
    // then find the columns already there.
    const bool made = run(database, error,
                          {"CREATE TABLE IF NOT EXISTS local_transcriptions (\n"
                           "    id TEXT PRIMARY KEY,\n"
                           "    text TEXT NOT NULL,\n"
                           "    audio_file_url TEXT,\n"
                           "    duration REAL DEFAULT 0,\n"
                           "    language TEXT DEFAULT 'en',\n"
                           "    model_used TEXT NOT NULL,\n"
                           "    created_at TEXT NOT NULL,\n"
                           "    updated_at TEXT NOT NULL,\n"
                           "    enhancement_prompt TEXT,\n"
                           "    enhanced_text TEXT,\n"
                           "    application_context TEXT,\n"
                           "    website_context TEXT,\n"
                           "    tags TEXT DEFAULT '[]',\n"
                           "    is_favorite INTEGER DEFAULT 0,\n"
                           "    source TEXT DEFAULT 'remote',\n"
                           "    sync INTEGER DEFAULT 0\n"
                           ");",
                           "CREATE TABLE IF NOT EXISTS local_whisper_models (\n"
                           "    id TEXT PRIMARY KEY,\n"
                           "    name TEXT NOT NULL,\n"
                           "    file_name TEXT NOT NULL,\n"
                           "    size INTEGER NOT NULL,\n"
                           "    download_url TEXT NOT NULL,\n"
                           "    coreml_url TEXT,\n"
                           "    is_downloaded INTEGER DEFAULT 0,\n"
                           "    download_progress REAL DEFAULT 0,\n"
                           "    local_path TEXT,\n"
                           "    language TEXT DEFAULT 'multilingual',\n"
                           "    model_type TEXT NOT NULL,\n"
                           "    performance_data TEXT NOT NULL,\n"
                           "    is_default INTEGER DEFAULT 0,\n"
                           "    last_used TEXT\n"
                           ");",
                           "CREATE TABLE IF NOT EXISTS local_settings (\n"
                           "    id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
                           "    selected_model_id TEXT,\n"
                           "    selected_model_type TEXT,\n"
                           "    selected_model_data TEXT,\n"
                           "    recordings_directory TEXT,\n"
                           "    models_directory TEXT,\n"
                           "    max_recording_age REAL DEFAULT 2592000,\n"
                           "    auto_cleanup INTEGER DEFAULT 1,\n"
                           "    save_audio_files INTEGER DEFAULT 1,\n"
                           "    previous_local_model_id TEXT,\n"
                           "    previous_local_model_type TEXT,\n"
                           "    previous_local_model_data TEXT,\n"
                           "    previous_cloud_model_id TEXT,\n"
                           "    previous_cloud_model_type TEXT,\n"
                           "    previous_cloud_model_data TEXT,\n"
                           "    input_mode TEXT DEFAULT 'systemDefault',\n"
                           "    selected_device_id INTEGER,\n"
                           "    input_device TEXT,\n"
                           "    sample_rate REAL DEFAULT 16000,\n"
                           "    channels INTEGER DEFAULT 1,\n"
                           "    format TEXT DEFAULT 'wav',\n"
                           "    enable_vad INTEGER DEFAULT 1,\n"
                           "    vad_sensitivity REAL DEFAULT 0.5,\n"
                           "    silence_threshold REAL DEFAULT 0.1,\n"
                           "    silence_duration REAL DEFAULT 2.0,\n"
                           "    noise_suppression_enabled INTEGER DEFAULT 0,\n"
                           "    noise_suppression_strength TEXT DEFAULT 'medium',\n"
                           "    input_gain REAL DEFAULT 0.0,\n"
                           "    use_mono INTEGER DEFAULT 1,\n"
                           "    language TEXT DEFAULT 'auto',\n"
                           "    translate_to_english INTEGER DEFAULT 0,\n"
                           "    last_stats_sync TEXT,\n"
                           "    stats_enabled INTEGER DEFAULT 1,\n"
                           "    updated_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP\n"
                           ");",
                           "CREATE TABLE IF NOT EXISTS selected_mode_override (\n"
                           "    id INTEGER PRIMARY KEY,\n"
                           "    mode_id TEXT,\n"
                           "    created_at TEXT NOT NULL,\n"
                           "    updated_at TEXT NOT NULL\n"
                           ");",
                           "CREATE TABLE IF NOT EXISTS model_language_settings (\n"
                           "    model_id TEXT PRIMARY KEY,\n"
                           "    input_language TEXT DEFAULT 'auto',\n"
                           "    translate_to_english INTEGER DEFAULT 0\n"
                           ");"});
    // A failed create fails the whole step; its transaction rolls back everything run so far.
    if (!made)
        return false;
    // INSERT OR IGNORE keeps a row for 'ggml-medium' that is already there, together with its
    // language settings.
    runOptional(database, {"INSERT OR IGNORE INTO model_language_settings (model_id, input_language, translate_to_english)\n"
                           "VALUES ('ggml-medium', 'en', 0);"});
    // Evaluated left to right, so the first column that cannot be added stops the step, with its
    // message in `error`.
    if (!addColumn(database, error, "local_transcriptions", "sync", "INTEGER DEFAULT 0")
        || !addColumn(database, error, "local_settings", "last_stats_sync", "TEXT")
        || !addColumn(database, error, "local_settings", "stats_enabled", "INTEGER DEFAULT 1"))
        return false;
    // Retired tables are dropped and lookup indexes made; any of these may fail without failing
    // the step.
    runOptional(database,
                {"DROP TABLE IF EXISTS local_storage_config;", "DROP TABLE IF EXISTS local_audio_settings;", "DROP TABLE IF EXISTS app_settings;",
                 "CREATE INDEX IF NOT EXISTS idx_local_transcriptions_created_at ON local_transcriptions(created_at DESC);",
                 "CREATE INDEX IF NOT EXISTS idx_local_transcriptions_is_favorite ON local_transcriptions(is_favorite);",
                 "CREATE INDEX IF NOT EXISTS idx_local_transcriptions_source ON local_transcriptions(source);",
                 "CREATE INDEX IF NOT EXISTS idx_local_models_is_downloaded ON local_whisper_models(is_downloaded);",
                 "CREATE INDEX IF NOT EXISTS idx_local_models_is_default ON local_whisper_models(is_default);"});
    return true;
}

// 2: the indexed files and the voice tools' settings, with the two tools a new table starts with.
bool filesAndTools(DatabaseManager& database, QString* error)
{
    // The tool_id column is UNIQUE, so a second row for the same tool is refused by the table
    // itself.
    const bool made = run(database, error,
                          {"CREATE TABLE IF NOT EXISTS files (\n"
                           "    id TEXT PRIMARY KEY,\n"
                           "    name TEXT,\n"
                           "    path TEXT,\n"
                           "    type TEXT,\n"
                           "    isIncluded INTEGER,\n"
                           "    createdAt TEXT,\n"
                           "    updatedAt TEXT\n"
                           ");",
                           "CREATE TABLE IF NOT EXISTS tool_settings (\n"
                           "    id TEXT PRIMARY KEY,\n"
                           "    tool_id TEXT UNIQUE,\n"
                           "    voice_key TEXT,\n"
                           "    is_enabled INTEGER DEFAULT 0,\n"
                           "    include_sources INTEGER DEFAULT 0,\n"
                           "    created_at TEXT,\n"
                           "    updated_at TEXT\n"
                           ");"});
    if (!made)
        return false;
    {
        // Seeds only an empty table. When the count cannot be read, or rows are already there, the
        // step answers true without inserting, so tool settings already stored are kept as they
        // are.
        SqlStatement count(database.db(), "SELECT COUNT(*) FROM tool_settings;");
        if (!count.isValid() || !count.next() || count.int64(0) != 0)
            return true;
    }
    // One tool to seed: its tool_id and its voice key.
    struct Seed {
        const char* toolId;
        const char* voiceKey;
    };
    // Two rows are seeded; the second has an empty voice key.
    for (const Seed& seed : {Seed{"ai_edit", "edit"}, Seed{"fast_mode", ""}}) {
        // Taken anew for each seed, so within a row created_at and updated_at are equal, while the
        // two rows may differ slightly.
        const QString now = IsoDate::format(QDateTime::currentDateTimeUtc());
        SqlStatement insert(database.db(), "INSERT INTO tool_settings (id, tool_id, voice_key, is_enabled, include_sources, created_at, "
                                           "updated_at)\nVALUES (?, ?, ?, ?, ?, ?, ?);");
        insert.bindText(1, UuidText::makeUpper());
        insert.bindText(2, QString::fromUtf8(seed.toolId));
        insert.bindText(3, QString::fromUtf8(seed.voiceKey));
        // Both seeded tools start disabled and without sources.
        insert.bindInt64(4, 0);
        insert.bindInt64(5, 0);
        insert.bindText(6, now);
        insert.bindText(7, now);
        // On failure the connection's last message becomes the step's error. Answering false rolls
        // back the whole step, including the two tables created above.
        if (!insert.exec()) {
            *error = database.lastError();
            return false;
        }
    }
    return true;
}

// 3: the notes and their lists.
bool notes(DatabaseManager& database, QString* error)
{
    // ON DELETE CASCADE works because the connection enforces foreign keys: deleting a note list
    // deletes its notes. A note whose list_id names no list is refused.
    return run(database, error,
               {"CREATE TABLE IF NOT EXISTS note_lists (\n"
                "    id TEXT PRIMARY KEY,\n"
                "    name TEXT NOT NULL,\n"
                "    created_at DATETIME NOT NULL,\n"
                "    updated_at DATETIME NOT NULL\n"
                ");",
                "CREATE TABLE IF NOT EXISTS notes (\n"
                "    id TEXT PRIMARY KEY,\n"
                "    list_id TEXT NOT NULL,\n"
                "    voice_key TEXT NOT NULL DEFAULT '',\n"
                "    description TEXT NOT NULL DEFAULT '',\n"
                "    note_text TEXT NOT NULL,\n"
                "    category TEXT NOT NULL DEFAULT 'General',\n"
                "    is_bookmarked INTEGER NOT NULL DEFAULT 0,\n"
                "    created_at DATETIME NOT NULL,\n"
                "    updated_at DATETIME NOT NULL,\n"
                "    sort_order INTEGER NOT NULL DEFAULT 0,\n"
                "    uses INTEGER NOT NULL DEFAULT 0,\n"
                "    FOREIGN KEY (list_id) REFERENCES note_lists(id) ON DELETE CASCADE\n"
                ");"});
}

// 4: the task lists (an older shape lacks the prompt and the specification) and their tasks.
bool tasks(DatabaseManager& database, QString* error)
{
    // The && chain stops at the first failure. On a fresh database the CREATE already makes
    // original_prompt and specification, so both addColumn calls find them. Step 9 later renames
    // specification.
    return run(database, error,
               {"CREATE TABLE IF NOT EXISTS task_lists (\n"
                "    id TEXT PRIMARY KEY,\n"
                "    name TEXT NOT NULL,\n"
                "    created_at TEXT NOT NULL,\n"
                "    updated_at TEXT NOT NULL,\n"
                "    original_prompt TEXT,\n"
                "    specification TEXT\n"
                ");"})
        && addColumn(database, error, "task_lists", "original_prompt", "TEXT")
        && addColumn(database, error, "task_lists", "specification", "TEXT")
        && run(database, error,
               {"CREATE TABLE IF NOT EXISTS tasks (\n"
                "    id TEXT PRIMARY KEY,\n"
                "    list_id TEXT NOT NULL,\n"
                "    title TEXT NOT NULL,\n"
                "    description TEXT,\n"
                "    status TEXT NOT NULL,\n"
                "    is_bookmarked INTEGER NOT NULL DEFAULT 0,\n"
                "    sort_order INTEGER NOT NULL DEFAULT 0,\n"
                "    created_at TEXT NOT NULL,\n"
                "    updated_at TEXT NOT NULL,\n"
                "    FOREIGN KEY (list_id) REFERENCES task_lists(id) ON DELETE CASCADE\n"
                ");"});
}

// 5: the tags and which notes and tasks carry them.
bool tags(DatabaseManager& database, QString* error)
{
    // The composite primary keys keep one row per note and tag pair, and one per task and tag
    // pair. These tables declare no foreign keys, so the schema itself does not carry deletions
    // into them.
    return run(database, error,
               {"CREATE TABLE IF NOT EXISTS tags (\n"
                "    id TEXT PRIMARY KEY,\n"
                "    name TEXT NOT NULL,\n"
                "    icon TEXT NOT NULL,\n"
                "    color TEXT NOT NULL,\n"
                "    created_at REAL NOT NULL,\n"
                "    updated_at REAL NOT NULL\n"
                ");",
                "CREATE TABLE IF NOT EXISTS note_tags (\n"
                "    note_id TEXT NOT NULL,\n"
                "    tag_id TEXT NOT NULL,\n"
                "    PRIMARY KEY (note_id, tag_id)\n"
                ");",
                "CREATE TABLE IF NOT EXISTS task_tags (\n"
                "    task_id TEXT NOT NULL,\n"
                "    tag_id TEXT NOT NULL,\n"
                "    PRIMARY KEY (task_id, tag_id)\n"
                ");"});
}

// 6: the statistics counters (an older shape lacks the credits, the time saved and the notes
// counter) and the day rows.
bool statistics(DatabaseManager& database, QString* error)
{
    const bool made = run(database, error,
                          {"CREATE TABLE IF NOT EXISTS activity_stats (\n"
                           "    id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
                           "    word_count INTEGER,\n"
                           "    recording_time_seconds INTEGER,\n"
                           "    times_saved INTEGER,\n"
                           "    transcriptions_count INTEGER,\n"
                           "    prompts_used INTEGER,\n"
                           "    parse_text_fixes INTEGER,\n"
                           "    assistant_edits INTEGER,\n"
                           "    assistant_calls INTEGER,\n"
                           "    tasks_created INTEGER,\n"
                           "    tasks_completed INTEGER,\n"
                           "    accuracy REAL,\n"
                           "    last_recording_date TEXT,\n"
                           "    active_project TEXT,\n"
                           "    usage_history TEXT,\n"
                           "    updated_at TEXT,\n"
                           "    ai_credits_used INTEGER DEFAULT 0\n"
                           ");",
                           "CREATE TABLE IF NOT EXISTS daily_activity (\n"
                           "    id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
                           "    date TEXT NOT NULL,\n"
                           "    word_count INTEGER DEFAULT 0,\n"
                           "    time_saved_seconds INTEGER DEFAULT 0,\n"
                           "    transcriptions_count INTEGER DEFAULT 0,\n"
                           "    recording_time_seconds INTEGER DEFAULT 0,\n"
                           "    created_at TEXT NOT NULL,\n"
                           "    updated_at TEXT NOT NULL,\n"
                           "    UNIQUE(date)\n"
                           ");"});
    // Without both tables the step fails, and nothing of it stays.
    if (!made)
        return false;
    // The date index is optional; the UNIQUE(date) constraint already keeps one row per day.
    runOptional(database, {"CREATE INDEX IF NOT EXISTS idx_daily_activity_date ON daily_activity(date DESC);"});
    // On a fresh database the CREATE above already has ai_credits_used, so only the next three
    // columns are added by ALTER TABLE. Older rows get their defaults: 0, 0, '{}' and 0.
    return addColumn(database, error, "activity_stats", "ai_credits_used", "INTEGER DEFAULT 0")
        && addColumn(database, error, "activity_stats", "time_saved_total_seconds", "INTEGER DEFAULT 0")
        && addColumn(database, error, "activity_stats", "time_saved_breakdown", "TEXT DEFAULT '{}'")
        // The counter of notes inserted by voice.
        && addColumn(database, error, "activity_stats", "notes_used", "INTEGER DEFAULT 0");
}

// 7: the AI modes.
bool modes(DatabaseManager& database, QString* error)
{
    // is_default and sort_order default to 0, so a row inserted without them is neither the
    // default nor ordered ahead of others.
    return run(database, error,
               {"CREATE TABLE IF NOT EXISTS modes (\n"
                "id TEXT PRIMARY KEY,\n"
                "name TEXT NOT NULL,\n"
                "prompt TEXT NOT NULL,\n"
                "apps TEXT NOT NULL,\n"
                "websites TEXT NOT NULL,\n"
                "created_at TEXT NOT NULL,\n"
                "updated_at TEXT NOT NULL,\n"
                "is_default INTEGER NOT NULL DEFAULT 0,\n"
                "sort_order INTEGER NOT NULL DEFAULT 0\n"
                ")"});
}

// 8: a mode's voice trigger, which earlier versions kept in memory only (no trigger in older rows).
bool modeVoiceTrigger(DatabaseManager& database, QString* error)
{
    // Rows stored before this step get a NULL voice_trigger, since the column has no default.
    return addColumn(database, error, "modes", "voice_trigger", "TEXT");
}

// 9: a task list's project plan under the name the code gives it; the plan of every list is kept.
bool taskListProjectPlan(DatabaseManager& database, QString* error)
{
    // Already renamed means nothing to do; this guard keeps a second run from failing on the
    // missing specification column.
    const QString table = QStringLiteral("task_lists");
    if (database.columnExists(table, QStringLiteral("project_plan")))
        return true;
    // RENAME COLUMN keeps each row's value, so every list's stored specification becomes its
    // project_plan. A table with neither column fails the step.
    return database.execute(QStringLiteral("ALTER TABLE task_lists RENAME COLUMN specification TO project_plan;"), error);
}

// Versions must be unique and ascending in this order. bringUpToDate skips by comparing with the
// version reached, and latestVersion reads the last entry. A new step goes at the end, with the
// next number.
const std::array<DatabaseSchema::Step, 9> kSteps = {{
    {1, "history and models", historyAndModels},
    {2, "files and tools", filesAndTools},
    {3, "notes", notes},
    {4, "tasks", tasks},
    {5, "tags", tags},
    {6, "statistics", statistics},
    {7, "modes", modes},
    {8, "mode voice triggers", modeVoiceTrigger},
    {9, "task list project plans", taskListProjectPlan},
}};

} // namespace

namespace DatabaseSchema {

std::span<const Step> steps()
{
    // A view of the static array, valid for the whole run of the program.
    return kSteps;
}

int latestVersion()
{
    // The last step's number, 9 with the table above.
    return kSteps.back().version;
}

int versionOf(DatabaseManager& database)
{
    // The lock is recursive, so taking it here works also from bringUpToDate, which already holds
    // it.
    auto lock = database.lock();
    SqlStatement version(database.db(), "PRAGMA user_version;");
    // A fresh SQLite file reports user_version 0, so every step runs. -1 means the statement could
    // not be prepared or gave no row, for example when the connection is not open.
    return version.next() ? int(version.int64(0)) : -1;
}

Outcome bringUpToDate(DatabaseManager& database)
{
    Outcome outcome;
    // Held for the whole run, so no other thread's statements land between the version read and
    // the steps.
    auto lock = database.lock();
    outcome.foundVersion = versionOf(database);
    outcome.version = outcome.foundVersion;
    // Without a known version no step is attempted, since a wrong guess could rerun a step or skip
    // one.
    if (outcome.foundVersion < 0) {
        outcome.kind = Outcome::Kind::failed;
        outcome.failedStep = QStringLiteral("reading the version");
        outcome.error = database.lastError();
        qCWarning(lcStorage).noquote() << "The database's schema version could not be read:" << outcome.error;
        return outcome;
    }
    // Example: a database found at version 10, while the latest here is 9, is reported as newer
    // and left untouched. The caller then decides what to do, and no step runs.
    if (outcome.foundVersion > latestVersion()) {
        outcome.kind = Outcome::Kind::newer;
        qCWarning(lcStorage).noquote() << "The database has schema version" << outcome.foundVersion << "of a newer Quillvoice; this one knows"
                                       << latestVersion() << "and leaves it untouched";
        return outcome;
    }
    for (const Step& step : kSteps) {
        // Example: found at version 4, steps 1 to 4 are skipped and steps 5 to 9 run, each in
        // turn.
        if (step.version <= outcome.version)
            continue;
        QString error;
        // The step's statements and the new user_version commit together. When either fails, both
        // roll back, so the stored version never names a step whose tables are missing.
        const bool done = database.transaction([&] {
            if (!step.run(database, &error))
                return false;
            return database.execute(QStringLiteral("PRAGMA user_version = %1;").arg(step.version), &error);
        });
        // The first failed step ends the run; later steps are not tried, and outcome.version stays
        // at the last step that committed.
        if (!done) {
            outcome.kind = Outcome::Kind::failed;
            outcome.failedStep = QString::fromLatin1(step.name);
            // `error` is empty when the step failed without a message of its own, or when COMMIT
            // failed, since transaction passes none on. The connection's last message stands in
            // then.
            outcome.error = error.isEmpty() ? database.lastError() : error;
            qCWarning(lcStorage).noquote() << "Schema step" << step.version << QStringLiteral("(%1)").arg(outcome.failedStep)
                                           << "failed:" << outcome.error << "- the database stays at version" << outcome.version;
            return outcome;
        }
        // Advanced only after the commit, so it always names a version the file really has.
        outcome.version = step.version;
    }
    // Logged only when at least one step ran.
    if (outcome.version != outcome.foundVersion)
        qCInfo(lcStorage).noquote() << "Database schema brought from version" << outcome.foundVersion << "to" << outcome.version;
    return outcome;
}

} // namespace DatabaseSchema
