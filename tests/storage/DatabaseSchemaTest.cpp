// The one schema: databases of every shape earlier versions left behind are brought forward step
// by step with their rows, a failed step leaves the version before it, and a database of a newer
// version is left as it is.
#include "DatabaseTestSupport.h"
#include "TestSupport.h"

#include "storage/DatabaseManager.h"
#include "storage/DatabaseSchema.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>

#include <sqlite3.h>

using testsupport::TempFolder;

namespace {

// The tables as the stores created them before the schema was versioned (unchanged since each
// store was added), by the commit that added them.
const char* const kHistoryAndModels =
    "CREATE TABLE files (id TEXT PRIMARY KEY, name TEXT, path TEXT, type TEXT, isIncluded INTEGER, createdAt TEXT, updatedAt TEXT);"
    "CREATE TABLE tool_settings (id TEXT PRIMARY KEY, tool_id TEXT UNIQUE, voice_key TEXT, is_enabled INTEGER DEFAULT 0,"
    " include_sources INTEGER DEFAULT 0, created_at TEXT, updated_at TEXT);"
    "INSERT INTO tool_settings (id, tool_id, voice_key) VALUES ('A', 'ai_edit', 'rewrite'), ('B', 'fast_mode', '');"
    "CREATE TABLE local_transcriptions (id TEXT PRIMARY KEY, text TEXT NOT NULL, audio_file_url TEXT, duration REAL DEFAULT 0,"
    " language TEXT DEFAULT 'en', model_used TEXT NOT NULL, created_at TEXT NOT NULL, updated_at TEXT NOT NULL,"
    " enhancement_prompt TEXT, enhanced_text TEXT, application_context TEXT, website_context TEXT, tags TEXT DEFAULT '[]',"
    " is_favorite INTEGER DEFAULT 0, source TEXT DEFAULT 'remote', sync INTEGER DEFAULT 0);"
    "INSERT INTO local_transcriptions (id, text, model_used, created_at, updated_at) VALUES ('T', 'kept words', 'm', 'a', 'b');"
    "CREATE TABLE local_whisper_models (id TEXT PRIMARY KEY, name TEXT NOT NULL, file_name TEXT NOT NULL, size INTEGER NOT NULL,"
    " download_url TEXT NOT NULL, coreml_url TEXT, is_downloaded INTEGER DEFAULT 0, download_progress REAL DEFAULT 0, local_path TEXT,"
    " language TEXT DEFAULT 'multilingual', model_type TEXT NOT NULL, performance_data TEXT NOT NULL, is_default INTEGER DEFAULT 0,"
    " last_used TEXT);"
    "CREATE TABLE local_settings (id INTEGER PRIMARY KEY AUTOINCREMENT, selected_model_id TEXT, selected_model_type TEXT,"
    " selected_model_data TEXT, last_stats_sync TEXT, stats_enabled INTEGER DEFAULT 1, updated_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP);"
    "CREATE TABLE selected_mode_override (id INTEGER PRIMARY KEY, mode_id TEXT, created_at TEXT NOT NULL, updated_at TEXT NOT NULL);"
    "CREATE TABLE model_language_settings (model_id TEXT PRIMARY KEY, input_language TEXT DEFAULT 'auto',"
    " translate_to_english INTEGER DEFAULT 0);";
const char* const kNotes =
    "CREATE TABLE note_lists (id TEXT PRIMARY KEY, name TEXT NOT NULL, created_at DATETIME NOT NULL, updated_at DATETIME NOT NULL);"
    "CREATE TABLE notes (id TEXT PRIMARY KEY, list_id TEXT NOT NULL, voice_key TEXT NOT NULL DEFAULT '',"
    " description TEXT NOT NULL DEFAULT '', note_text TEXT NOT NULL, category TEXT NOT NULL DEFAULT 'General',"
    " is_bookmarked INTEGER NOT NULL DEFAULT 0, created_at DATETIME NOT NULL, updated_at DATETIME NOT NULL,"
    " sort_order INTEGER NOT NULL DEFAULT 0, uses INTEGER NOT NULL DEFAULT 0,"
    " FOREIGN KEY (list_id) REFERENCES note_lists(id) ON DELETE CASCADE);"
    "INSERT INTO note_lists VALUES ('L', 'My Notes', 1, 1);"
    "INSERT INTO notes (id, list_id, note_text, created_at, updated_at) VALUES ('N', 'L', 'kept note', 1, 1);";
// Statistics as an older version made them: without the credits, the time saved and the notes
// counter.
const char* const kStatistics =
    "CREATE TABLE activity_stats (id INTEGER PRIMARY KEY AUTOINCREMENT, word_count INTEGER, recording_time_seconds INTEGER,"
    " times_saved INTEGER, transcriptions_count INTEGER, prompts_used INTEGER, parse_text_fixes INTEGER, assistant_edits INTEGER,"
    " assistant_calls INTEGER, tasks_created INTEGER, tasks_completed INTEGER, accuracy REAL, last_recording_date TEXT,"
    " active_project TEXT, usage_history TEXT, updated_at TEXT);"
    "INSERT INTO activity_stats (id, word_count) VALUES (1, 1234);"
    "CREATE TABLE daily_activity (id INTEGER PRIMARY KEY AUTOINCREMENT, date TEXT NOT NULL, word_count INTEGER DEFAULT 0,"
    " time_saved_seconds INTEGER DEFAULT 0, transcriptions_count INTEGER DEFAULT 0, recording_time_seconds INTEGER DEFAULT 0,"
    " created_at TEXT NOT NULL, updated_at TEXT NOT NULL, UNIQUE(date));";
// Task lists as an older version made them: without the prompt and the project plan.
const char* const kTasksAndTags =
    "CREATE TABLE task_lists (id TEXT PRIMARY KEY, name TEXT NOT NULL, created_at TEXT NOT NULL, updated_at TEXT NOT NULL);"
    "INSERT INTO task_lists VALUES ('K', 'Errands', 'a', 'b');"
    "CREATE TABLE tasks (id TEXT PRIMARY KEY, list_id TEXT NOT NULL, title TEXT NOT NULL, description TEXT, status TEXT NOT NULL,"
    " is_bookmarked INTEGER NOT NULL DEFAULT 0, sort_order INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL,"
    " updated_at TEXT NOT NULL, FOREIGN KEY (list_id) REFERENCES task_lists(id) ON DELETE CASCADE);"
    "INSERT INTO tasks (id, list_id, title, status, created_at, updated_at) VALUES ('X', 'K', 'Buy milk', 'todo', 'a', 'b');"
    "CREATE TABLE tags (id TEXT PRIMARY KEY, name TEXT NOT NULL, icon TEXT NOT NULL, color TEXT NOT NULL, created_at REAL NOT NULL,"
    " updated_at REAL NOT NULL);"
    "CREATE TABLE note_tags (note_id TEXT NOT NULL, tag_id TEXT NOT NULL, PRIMARY KEY (note_id, tag_id));"
    "CREATE TABLE task_tags (task_id TEXT NOT NULL, tag_id TEXT NOT NULL, PRIMARY KEY (task_id, tag_id));";
const char* const kModes =
    "CREATE TABLE modes (id TEXT PRIMARY KEY, name TEXT NOT NULL, prompt TEXT NOT NULL, apps TEXT NOT NULL, websites TEXT NOT NULL,"
    " created_at TEXT NOT NULL, updated_at TEXT NOT NULL, is_default INTEGER NOT NULL DEFAULT 0,"
    " sort_order INTEGER NOT NULL DEFAULT 0);"
    "INSERT INTO modes VALUES ('M', 'Formal', 'Be formal', '[]', '[]', 'a', 'b', 0, 0);";

const QStringList kAllTables = {
    "activity_stats", "daily_activity",   "files",      "local_settings", "local_transcriptions", "local_whisper_models",
    "model_language_settings", "modes",   "note_lists", "note_tags",      "notes",                "selected_mode_override",
    "tags",           "task_lists",       "task_tags",  "tasks",          "tool_settings",
};

// Returns the data folder inside the temporary home; writeDatabase puts app.sqlite there and each
// DatabaseManager in this file is opened on the same path, so the two must agree.
QString dataFolderIn(const TempFolder& folder)
{
    return folder.filePath(QStringLiteral(".quillvoice"));
}

// Writes app.sqlite as an earlier version left it.
void writeDatabase(const TempFolder& home, const QString& sql)
{
    // sqlite3_open does not create missing directories, so the data folder has to exist before the
    // file can be opened.
    QDir().mkpath(dataFolderIn(home));
    sqlite3* raw = nullptr;
    // ASSERT inside a void helper returns only from the helper; gtest still records the failure
    // and the calling test carries on.
    ASSERT_EQ(sqlite3_open((dataFolderIn(home) + QStringLiteral("/app.sqlite")).toUtf8().constData(), &raw), SQLITE_OK);
    char* message = nullptr;
    // sqlite3_exec runs every statement in the string in turn and stops at the first error,
    // leaving an error text in message.
    const int rc = sqlite3_exec(raw, sql.toUtf8().constData(), nullptr, nullptr, &message);
    // message stays null when every statement succeeds, so the error text is then empty.
    const QString error = QString::fromUtf8(message ? message : "");
    // The text is copied into a QString first, because it is gone once freed; freeing a null
    // pointer does nothing.
    sqlite3_free(message);
    // Closing before the assertion releases the file even when a statement failed.
    sqlite3_close(raw);
    ASSERT_EQ(rc, SQLITE_OK) << error.toStdString();
}

// Reads user_version, the number the schema steps advance and the tests compare against
// DatabaseSchema::latestVersion().
qint64 version(DatabaseManager& database)
{
    return dbtest::count(database, QStringLiteral("PRAGMA user_version;"));
}

} // namespace

// Each shape is written to its own fresh home, opened through DatabaseManager alone, and then must
// show the latest version, the full table list, the added columns and the user's rows.
TEST(DatabaseSchema, EveryEarlierShapeIsBroughtForwardWithItsRows)
{
    // name labels failures through SCOPED_TRACE; an empty sql means no database file is written at
    // all.
    struct Shape {
        const char* name;
        QString sql;
    };
    const QString history = QString::fromLatin1(kHistoryAndModels);
    // The shapes build on each other, each adding the next group of tables; the last has only the
    // history tables but already claims version 2, so the steps above 2 must still add everything
    // else.
    const Shape shapes[] = {
        {"empty file", QString()},
        {"history and models", history},
        {"with notes", history + QLatin1String(kNotes)},
        {"with statistics", history + QLatin1String(kNotes) + QLatin1String(kStatistics)},
        {"with tasks and tags", history + QLatin1String(kNotes) + QLatin1String(kStatistics) + QLatin1String(kTasksAndTags)},
        {"with modes, unversioned",
         history + QLatin1String(kNotes) + QLatin1String(kStatistics) + QLatin1String(kTasksAndTags) + QLatin1String(kModes)},
        {"at version 2, notes to come", history + QStringLiteral("PRAGMA user_version = 2;")},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        // A new TempFolder per shape, so no shape sees a file left by the one before.
        TempFolder home;
        if (!shape.sql.isEmpty())
            writeDatabase(home, shape.sql);
        // Opening is all the test does: the expectations below require the constructor itself to
        // bring the schema up to date.
        DatabaseManager database(dataFolderIn(home));
        ASSERT_TRUE(database.isOpen());
        EXPECT_TRUE(database.startupProblem().isEmpty()) << database.startupProblem().toStdString();
        EXPECT_EQ(version(database), DatabaseSchema::latestVersion());
        // The negative lookahead drops SQLite's own tables, such as sqlite_sequence, which the
        // AUTOINCREMENT tables in the written SQL create.
        EXPECT_EQ(dbtest::tableNames(database).filter(QRegularExpression(QStringLiteral("^(?!sqlite_)"))), kAllTables);
        // project_plan and notes_used are columns that the older shapes lack, so finding them
        // shows the column-adding steps ran.
        EXPECT_TRUE(dbtest::columnNames(database, QStringLiteral("task_lists")).contains(QStringLiteral("project_plan")));
        EXPECT_TRUE(dbtest::columnNames(database, QStringLiteral("activity_stats")).contains(QStringLiteral("notes_used")));

        const auto rows = [&](const char* sql) { return dbtest::count(database, QString::fromLatin1(sql)); };
        if (shape.sql.isEmpty()) {
            // A new file has no user rows, so only the seeded tool with voice_key 'edit' is
            // checked and the row checks below are skipped.
            EXPECT_EQ(rows("SELECT COUNT(*) FROM tool_settings WHERE voice_key = 'edit';"), 1);
            continue;
        }
        // The user's tools are kept, not seeded over.
        EXPECT_EQ(rows("SELECT COUNT(*) FROM tool_settings;"), 2);
        // The old 'rewrite' key on ai_edit survives, so seeding did not overwrite existing tools.
        EXPECT_EQ(dbtest::text(database, QStringLiteral("SELECT voice_key FROM tool_settings WHERE tool_id = 'ai_edit';")),
                  QStringLiteral("rewrite"));
        EXPECT_EQ(dbtest::text(database, QStringLiteral("SELECT text FROM local_transcriptions;")), QStringLiteral("kept words"));
        // Row checks run only where the shape wrote that table; for the version 2 shape the notes
        // table is created empty and is not checked.
        if (shape.sql.contains(QLatin1String("CREATE TABLE notes"))) {
            EXPECT_EQ(dbtest::text(database, QStringLiteral("SELECT note_text FROM notes;")), QStringLiteral("kept note"));
        }
        if (shape.sql.contains(QLatin1String("CREATE TABLE activity_stats"))) {
            // The old row keeps word_count 1234 and gets 0 in the new notes_used column, so the
            // joined text is "1234/0".
            EXPECT_EQ(dbtest::text(database, QStringLiteral("SELECT word_count || '/' || notes_used FROM activity_stats;")),
                      QStringLiteral("1234/0"));
        }
        if (shape.sql.contains(QLatin1String("CREATE TABLE tasks"))) {
            EXPECT_EQ(dbtest::text(database, QStringLiteral("SELECT title FROM tasks WHERE list_id = 'K';")), QStringLiteral("Buy milk"));
        }
        if (shape.sql.contains(QLatin1String("CREATE TABLE modes"))) {
            EXPECT_EQ(rows("SELECT COUNT(*) FROM modes;"), 1);
            // voice_trigger is a column added to a modes table that was created without it.
            EXPECT_EQ(rows("SELECT COUNT(*) FROM pragma_table_info('modes') WHERE name = 'voice_trigger';"), 1);
            EXPECT_EQ(rows("SELECT COUNT(*) FROM modes WHERE voice_trigger IS NULL;"), 1) << "older rows have no trigger";
        }
    }
}

// A view in place of a table makes one step fail; the version must stop before that step, later
// steps must not run, and reopening must retry once the obstacle is removed.
TEST(DatabaseSchema, AFailedStepLeavesTheVersionBeforeItAndIsRetried)
{
    TempFolder home;
    // A view where the statistics table belongs: its missing columns cannot be added.
    writeDatabase(home, QString::fromLatin1(kHistoryAndModels) + QStringLiteral("CREATE VIEW activity_stats AS SELECT 1 AS id;"));
    {
        // The constructor already meets the failure; bringUpToDate is then called again and fails
        // the same way because the view is still there.
        DatabaseManager database(dataFolderIn(home));
        const DatabaseSchema::Outcome again = DatabaseSchema::bringUpToDate(database);
        EXPECT_EQ(again.kind, DatabaseSchema::Outcome::Kind::failed);
        EXPECT_EQ(again.failedStep, QStringLiteral("statistics"));
        EXPECT_TRUE(again.error.contains(QLatin1String("view"))) << again.error.toStdString();
        // The version stays at 5, the value left by the last step that succeeded, so the
        // statistics step runs again on the next open.
        EXPECT_EQ(version(database), 5);
        // tags, made by an earlier step, is kept, while modes, made by a later one, is absent.
        EXPECT_TRUE(dbtest::tableNames(database).contains(QStringLiteral("tags")));
        EXPECT_FALSE(dbtest::tableNames(database).contains(QStringLiteral("modes"))) << "no step runs after a failed one";
        // The one transcription row written before is still there after the failure.
        EXPECT_EQ(dbtest::count(database, QStringLiteral("SELECT COUNT(*) FROM local_transcriptions;")), 1);
        // The view is dropped inside the scope, so this manager is gone before the next one opens
        // the same file.
        ASSERT_TRUE(database.execute(QStringLiteral("DROP VIEW activity_stats;")));
    }
    // Reopening starts again from version 5, and this time every remaining step succeeds.
    DatabaseManager reopened(dataFolderIn(home));
    EXPECT_EQ(version(reopened), DatabaseSchema::latestVersion());
    EXPECT_TRUE(dbtest::tableNames(reopened).contains(QStringLiteral("modes")));
}

TEST(DatabaseSchema, ADatabaseOfANewerVersionIsLeftAsItIs)
{
    TempFolder home;
    // One above the latest version the code knows, whatever that is.
    const int newer = DatabaseSchema::latestVersion() + 1;
    // The notes table here has a shape no step creates, so any change made by a step would show.
    writeDatabase(home, QStringLiteral("CREATE TABLE notes (id TEXT, body TEXT); INSERT INTO notes VALUES ('N', 'future');"
                                       "PRAGMA user_version = %1;")
                            .arg(newer));
    DatabaseManager database(dataFolderIn(home));
    ASSERT_TRUE(database.isOpen());
    // The manager stays open but reports a startup problem that names the newer version.
    EXPECT_TRUE(database.startupProblem().contains(QLatin1String("newer version"))) << database.startupProblem().toStdString();
    EXPECT_EQ(version(database), newer);
    // Only the written table exists, so no step added a table.
    EXPECT_EQ(dbtest::tableNames(database), QStringList{QStringLiteral("notes")});
    // A write through the manager is expected to fail, and the count below confirms the row was
    // not added.
    EXPECT_FALSE(database.execute(QStringLiteral("INSERT INTO notes VALUES ('M', 'written');")));
    EXPECT_EQ(dbtest::count(database, QStringLiteral("SELECT COUNT(*) FROM notes;")), 1);
}
