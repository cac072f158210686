/*
 * Exercises LocalTranscriptionDatabase against a real SQLite file under a temporary home folder.
 * It covers schema creation and seeding, in-place migration of an older layout, reading rows by
 * column name, lenient mapping of odd stored values, sync flags, model choices, the mode override,
 * statistics state, and how each call fails when no connection exists. The fixture builds a
 * DatabaseManager over the data folder and a store over that manager, and open() rebuilds both so
 * a test can act out a restart against the same file. Several tests first write the file with the
 * raw sqlite3 API, so start-up meets that file exactly as written.
 */
#include "DatabaseTestSupport.h"
#include "LogCapture.h"
#include "TestSupport.h"

#include "platform/IsoDate.h"
#include "platform/UuidText.h"
#include "storage/DatabaseError.h"
#include "storage/DatabaseManager.h"
#include "storage/LocalTranscriptionDatabase.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <memory>

using testsupport::TempFolder;

namespace {

// Gives each test a fresh temporary home, a manager and a store that SetUp opens before the test
// body runs.
class LocalTranscriptionDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override { open(); }

    // The old store is dropped before the manager is replaced, so a store never outlives the
    // manager it was built over. The new store is then made over the new manager, and both point
    // at the same file as before.
    void open()
    {
        store.reset();
        database = std::make_unique<DatabaseManager>(dataFolder());
        store = std::make_unique<LocalTranscriptionDatabase>(*database);
    }

    // Tests that write the database by hand put app.sqlite in this folder, so it must be the
    // folder the manager opens.
    QString dataFolder() const { return home.filePath(QStringLiteral(".quillvoice")); }

    // Fills every optional field and gives each column a distinct value, so equality checks after
    // a reload test each column. updatedAt is five seconds after created, so swapping the two
    // dates would show. The audio path contains a space, so path text must survive unchanged.
    // Callers reset or clear fields to test the null and empty forms.
    static LocalTranscription entry(const QString& text, const QDateTime& created)
    {
        LocalTranscription item;
        item.id = UuidText::make();
        item.text = text;
        item.duration = 2.5;
        item.language = QStringLiteral("de");
        item.modelUsed = QStringLiteral("Parakeet TDT 0.6b");
        item.createdAt = created;
        item.updatedAt = created.addSecs(5);
        item.tags = {QStringLiteral("work"), QStringLiteral("idea")};
        item.isFavorite = true;
        item.source = TranscriptionSource::local;
        item.audioFileURL = QStringLiteral("/tmp/a b/audio.wav");
        item.applicationContext = QStringLiteral("org.kde.kate");
        return item;
    }

    // Temporary home; the data folder and its app.sqlite live inside it for the whole test.
    TempFolder home;
    std::unique_ptr<DatabaseManager> database;
    std::unique_ptr<LocalTranscriptionDatabase> store;
};

// Fixed UTC creation time with non-zero seconds, used as the base time of saved entries; tests add
// days to it to order entries.
const QDateTime kMarch = QDateTime(QDate(2024, 3, 1), QTime(14, 5, 9), Qt::UTC);

} // namespace

TEST_F(LocalTranscriptionDatabaseTest, FreshDatabaseHasEveryTableColumnAndTheSeedRowOnce)
{
    // A fresh start must create all seven tables. sync must sit at index 15, the sixteenth and
    // last column of local_transcriptions, and exactly five idx_local_ indexes must exist.
    const QStringList tables = dbtest::tableNames(*database);
    for (const char* table : {"local_transcriptions", "local_whisper_models", "local_settings", "selected_mode_override",
                              "model_language_settings", "files", "tool_settings"})
        EXPECT_TRUE(tables.contains(QLatin1String(table))) << table;
    EXPECT_EQ(dbtest::columnNames(*database, QStringLiteral("local_transcriptions")).indexOf(QStringLiteral("sync")), 15);
    EXPECT_TRUE(dbtest::columnNames(*database, QStringLiteral("local_settings")).contains(QStringLiteral("stats_enabled")));
    EXPECT_EQ(dbtest::count(*database, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_local_%';")), 5);

    // Reopening runs start-up again over the same file. The counts below show that seed rows are
    // not inserted twice (one language row, two tool rows) and no column is added twice (still
    // 16).
    open(); // a second start
    EXPECT_EQ(dbtest::count(*database, QStringLiteral("SELECT COUNT(*) FROM model_language_settings;")), 1);
    EXPECT_EQ(dbtest::count(*database, QStringLiteral("SELECT COUNT(*) FROM tool_settings;")), 2);
    EXPECT_EQ(dbtest::columnNames(*database, QStringLiteral("local_transcriptions")).size(), 16);
    // The seed maps its model to English with no translation. A model without a row gives nullopt
    // rather than a default value.
    EXPECT_EQ(store->getModelLanguageSettings(QStringLiteral("ggml-medium")), (ModelLanguageSettings{QStringLiteral("en"), false}));
    EXPECT_EQ(store->getModelLanguageSettings(QStringLiteral("other")), std::nullopt);
}

// A database written by an older version: no sync / statistics columns, retired tables present,
// a hand-edited seed row. Start-up migrates it in place and keeps every row.
TEST_F(LocalTranscriptionDatabaseTest, OlderSchemaIsMigratedInPlaceWithRowsKept)
{
    // Both objects are dropped and the folder removed, so the hand-written file below is the only
    // database the next open() sees.
    store.reset();
    database.reset();
    QDir(dataFolder()).removeRecursively();
    QDir().mkpath(dataFolder());
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open((dataFolder() + QStringLiteral("/app.sqlite")).toUtf8().constData(), &raw), SQLITE_OK);
        // The legacy layout lacks sync and the statistics columns, keeps three tables the current
        // schema drops, and holds a seed row changed to 'de' with translation on. Migration must
        // keep that row rather than replace it with the default seed.
        const char* legacy =
            "CREATE TABLE local_transcriptions (id TEXT PRIMARY KEY, text TEXT NOT NULL, audio_file_url TEXT, duration REAL DEFAULT 0,"
            " language TEXT DEFAULT 'en', model_used TEXT NOT NULL, created_at TEXT NOT NULL, updated_at TEXT NOT NULL,"
            " enhancement_prompt TEXT, enhanced_text TEXT, application_context TEXT, website_context TEXT, tags TEXT DEFAULT '[]',"
            " is_favorite INTEGER DEFAULT 0, source TEXT DEFAULT 'remote');"
            "INSERT INTO local_transcriptions (id, text, model_used, created_at, updated_at, source)"
            " VALUES ('11111111-2222-3333-4444-555555555555', 'kept words', 'm', '2024-03-01T14:05:09Z', '2024-03-01T14:05:09Z', 'local');"
            "CREATE TABLE local_settings (id INTEGER PRIMARY KEY AUTOINCREMENT, selected_model_id TEXT, selected_model_type TEXT,"
            " selected_model_data TEXT, updated_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP);"
            "INSERT INTO local_settings (id, selected_model_id, selected_model_type) VALUES (1, 'abc', 'local');"
            "CREATE TABLE model_language_settings (model_id TEXT PRIMARY KEY, input_language TEXT DEFAULT 'auto', translate_to_english INTEGER DEFAULT 0);"
            "INSERT INTO model_language_settings VALUES ('ggml-medium', 'de', 1);"
            "CREATE TABLE local_storage_config (x TEXT); INSERT INTO local_storage_config VALUES ('old');"
            "CREATE TABLE local_audio_settings (x TEXT);"
            "CREATE TABLE app_settings (x TEXT);";
        ASSERT_EQ(sqlite3_exec(raw, legacy, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(raw);
    }
    // This start finds the legacy tables and migrates them in place.
    open();

    const QStringList tables = dbtest::tableNames(*database);
    // Each retired table must be dropped during migration.
    for (const char* retired : {"local_storage_config", "local_audio_settings", "app_settings"})
        EXPECT_FALSE(tables.contains(QLatin1String(retired))) << retired;
    EXPECT_EQ(dbtest::columnNames(*database, QStringLiteral("local_transcriptions")).indexOf(QStringLiteral("sync")), 15);
    EXPECT_TRUE(dbtest::columnNames(*database, QStringLiteral("local_settings")).contains(QStringLiteral("last_stats_sync")));
    // The added sync column gives the existing row 0, so it counts as unsynced (see the count of 1
    // at the end).
    EXPECT_EQ(dbtest::text(*database, QStringLiteral("SELECT sync FROM local_transcriptions;")), QStringLiteral("0"));

    const QList<LocalTranscription> rows = store->loadTranscriptions();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].text, QStringLiteral("kept words"));
    EXPECT_EQ(rows[0].source, TranscriptionSource::local);
    // A row that predates the data column reads back with no data rather than empty data.
    EXPECT_EQ(store->loadSelectedModel(), (StoredModelChoice{QStringLiteral("abc"), QStringLiteral("local"), std::nullopt}));
    // The migrated row 1 reads with statistics enabled, although its table had no stats_enabled
    // column before.
    EXPECT_TRUE(store->isStatsEnabled());
    // The hand-edited seed values survive: 'de' and translation on, not the default English with
    // no translation.
    EXPECT_EQ(store->getModelLanguageSettings(QStringLiteral("ggml-medium")), (ModelLanguageSettings{QStringLiteral("de"), true}));
    EXPECT_EQ(store->getUnsyncedTranscriptions().size(), 1);
}

TEST_F(LocalTranscriptionDatabaseTest, HistoryAndModelRowsRoundTripThroughTheFileAcrossReopen)
{
    const LocalTranscription older = entry(QStringLiteral("first words"), kMarch);
    LocalTranscription newer = entry(QStringLiteral("second"), kMarch.addDays(1));
    // The newer entry nulls the optionals the older one fills and fills those it leaves null.
    // Together the two cover each nullable column both as null and as a value.
    newer.audioFileURL.reset();
    newer.applicationContext.reset();
    newer.enhancedText = QStringLiteral("Second.");
    newer.enhancementPrompt = QStringLiteral("Tidy");
    newer.websiteContext = QStringLiteral("example.org");
    newer.tags.clear();
    newer.isFavorite = false;
    newer.source = TranscriptionSource::remote;
    store->saveTranscription(older);
    store->saveTranscription(newer);

    WhisperModel model;
    model.id = UuidText::make();
    model.name = QStringLiteral("Parakeet");
    model.fileName = QStringLiteral("parakeet-tdt-0.6b-v3-coreml");
    // The size, 2,493,747,421, is above the 32-bit signed limit of 2,147,483,647, so the stored
    // value must keep all 64 bits to compare equal after the reload.
    model.size = 2'493'747'421;
    model.downloadURL = QStringLiteral("https://example.invalid/m.zip");
    model.isDownloaded = true;
    model.downloadProgress = 1.0;
    model.localPath = QStringLiteral("/home/u/.quillvoice/models/parakeet-tdt-0.6b-v3-coreml");
    model.modelType = WhisperModelType::largeV3;
    // Performance is written as one structure; equality after the reload checks every one of its
    // four fields.
    model.performance = ModelPerformance{3.5, 0.95, 2'700'000'000, false};
    model.isDefault = true;
    model.lastUsed = kMarch;
    model.isMultilingual = false;
    model.supportedLanguages = {QStringLiteral("de")};
    store->saveModel(model);

    // Reopening makes the loads below read from the file rather than from anything the earlier
    // store held.
    open();
    const QList<LocalTranscription> loaded = store->loadTranscriptions();
    ASSERT_EQ(loaded.size(), 2);
    EXPECT_EQ(loaded[0], newer); // newest first
    EXPECT_EQ(loaded[1], older);
    // Tags are stored as a JSON array in the text column, in their original order.
    EXPECT_EQ(dbtest::text(*database, QStringLiteral("SELECT tags FROM local_transcriptions WHERE text = 'first words';")),
              QStringLiteral("[\"work\",\"idea\"]"));

    const QList<WhisperModel> models = store->loadModels();
    ASSERT_EQ(models.size(), 1);
    WhisperModel expected = model;
    expected.isMultilingual = true; // not stored: every read model is multilingual, English, Parakeet
    expected.supportedLanguages = {QStringLiteral("en")};
    EXPECT_EQ(models[0], expected);
}

// A table laid out otherwise than this version creates it (an extra column first, the known
// columns in reverse order) is still read column by column.
TEST_F(LocalTranscriptionDatabaseTest, RowsAreReadByColumnNameWhateverTheTableLayout)
{
    // Same reset as in the migration test: the hand-made layout below is the only database open()
    // will find.
    store.reset();
    database.reset();
    QDir(dataFolder()).removeRecursively();
    QDir().mkpath(dataFolder());
    {
        // Each list has every current column with its type and default. Only the order is changed
        // below.
        const QStringList transcriptionColumns{
            "id TEXT PRIMARY KEY", "text TEXT NOT NULL", "audio_file_url TEXT", "duration REAL DEFAULT 0", "language TEXT",
            "model_used TEXT NOT NULL", "created_at TEXT NOT NULL", "updated_at TEXT NOT NULL", "enhancement_prompt TEXT",
            "enhanced_text TEXT", "application_context TEXT", "website_context TEXT", "tags TEXT DEFAULT '[]'",
            "is_favorite INTEGER DEFAULT 0", "source TEXT DEFAULT 'remote'", "sync INTEGER DEFAULT 0"};
        const QStringList modelColumns{
            "id TEXT PRIMARY KEY", "name TEXT NOT NULL", "file_name TEXT NOT NULL", "size INTEGER NOT NULL",
            "download_url TEXT NOT NULL", "coreml_url TEXT", "is_downloaded INTEGER DEFAULT 0", "download_progress REAL DEFAULT 0",
            "local_path TEXT", "language TEXT", "model_type TEXT NOT NULL", "performance_data TEXT NOT NULL",
            "is_default INTEGER DEFAULT 0", "last_used TEXT"};
        // Builds a layout with added_later first and the known columns reversed. For
        // local_transcriptions that gives added_later, sync, source, … , id, so no known column
        // sits where this version would create it. Reading by position would therefore mix up the
        // fields.
        const auto reversedWithExtraFirst = [](const QStringList& columns) {
            QStringList layout{QStringLiteral("added_later TEXT DEFAULT 'x'")};
            for (auto column = columns.crbegin(); column != columns.crend(); ++column)
                layout.append(*column);
            return layout.join(QStringLiteral(", "));
        };
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open((dataFolder() + QStringLiteral("/app.sqlite")).toUtf8().constData(), &raw), SQLITE_OK);
        const QString create = QStringLiteral("CREATE TABLE local_transcriptions (%1); CREATE TABLE local_whisper_models (%2);")
                                   .arg(reversedWithExtraFirst(transcriptionColumns), reversedWithExtraFirst(modelColumns));
        ASSERT_EQ(sqlite3_exec(raw, create.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(raw);
    }
    // Start-up runs over this layout. The save and loads that follow only match if each value is
    // written and read by its column name.
    open();

    LocalTranscription saved = entry(QStringLiteral("kept in its columns"), kMarch);
    saved.enhancedText = QStringLiteral("Kept in its columns.");
    store->saveTranscription(saved);
    const QList<LocalTranscription> loaded = store->loadTranscriptions();
    ASSERT_EQ(loaded.size(), 1);
    EXPECT_EQ(loaded[0], saved);
    // The unsynced query over the same layout must give the same list, so it maps columns by name
    // too; the new row counts as unsynced.
    EXPECT_EQ(store->getUnsyncedTranscriptions(), loaded);

    WhisperModel model;
    model.id = UuidText::make();
    model.name = QStringLiteral("Parakeet");
    model.fileName = QStringLiteral("parakeet");
    model.size = 42;
    model.downloadURL = QStringLiteral("https://example.invalid/m.zip");
    // Unlike the round-trip test, coreMLURL and language are set here, so the moved coreml_url and
    // language columns are checked as well.
    model.coreMLURL = QStringLiteral("https://example.invalid/c.zip");
    model.isDownloaded = true;
    model.downloadProgress = 0.5;
    model.localPath = QStringLiteral("/models/parakeet");
    model.language = QStringLiteral("multilingual");
    model.modelType = WhisperModelType::small;
    model.performance = ModelPerformance{3.5, 0.95, 2'700'000'000, false};
    model.lastUsed = kMarch;
    store->saveModel(model);
    const QList<WhisperModel> models = store->loadModels();
    ASSERT_EQ(models.size(), 1);
    EXPECT_EQ(models[0], model);
}

TEST_F(LocalTranscriptionDatabaseTest, RowMappingOfStoredOddities)
{
    store->saveTranscription(entry(QStringLiteral("good"), kMarch));
    // Each raw row probes one mapping rule. 'not-a-uuid' has an id that is not a UUID and is
    // skipped, so five stored rows load as four. The others carry SQLite's own date format, a NULL
    // source, tags that are not JSON, is_favorite 2, a capitalised source, an unreadable date and
    // a UTC offset.
    ASSERT_TRUE(database->execute(QStringLiteral(
        "INSERT INTO local_transcriptions (id, text, model_used, created_at, updated_at, source, tags, is_favorite, language) VALUES"
        " ('not-a-uuid', 'skipped', 'm', 'x', 'x', 'local', '[]', 0, 'en'),"
        " ('AAAAAAAA-0000-0000-0000-000000000001', 'sqlite time', 'm', '2024-05-06 07:08:09', '2024-05-06 07:08:09.250', NULL, 'not json', 2, NULL),"
        " ('AAAAAAAA-0000-0000-0000-000000000002', 'odd source', 'm', 'garbage', '2024-05-06T07:08:09Z', 'Remote', NULL, 1, 'fr'),"
        " ('AAAAAAAA-0000-0000-0000-000000000003', 'cloud', 'm', '2024-05-06T07:08:09+02:00', '2024-05-06T07:08:09Z', 'cloud', '[]', 0, 'en');")));

    // Taken before the load, so the "now" used for an unreadable date must be at or after it.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    QList<LocalTranscription> rows = store->loadTranscriptions();
    ASSERT_EQ(rows.size(), 4);
    // Dereferences the match without a check; the size assertion above and the unique texts ensure
    // every looked-up text is present.
    auto find = [&](const QString& text) {
        return *std::find_if(rows.begin(), rows.end(), [&](const LocalTranscription& row) { return row.text == text; });
    };
    const LocalTranscription sqliteTime = find(QStringLiteral("sqlite time"));
    // SQLite's space-separated form is read as UTC. The updated time's .250 fraction is kept as
    // 250 milliseconds.
    EXPECT_EQ(sqliteTime.createdAt, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC));
    EXPECT_EQ(sqliteTime.updatedAt, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 250), Qt::UTC));
    // A NULL source reads as remote, tags that are not JSON read as none, and a NULL language
    // reads as "en".
    EXPECT_EQ(sqliteTime.source, TranscriptionSource::remote);
    EXPECT_TRUE(sqliteTime.tags.isEmpty());
    EXPECT_FALSE(sqliteTime.isFavorite); // only exactly 1 is true
    EXPECT_EQ(sqliteTime.language, QStringLiteral("en"));

    const LocalTranscription oddSource = find(QStringLiteral("odd source"));
    // Only the exact text 'local' maps to local; 'Remote' with a capital letter still ends up as
    // remote.
    EXPECT_EQ(oddSource.source, TranscriptionSource::remote);
    EXPECT_GE(oddSource.createdAt, before); // unreadable date reads as now
    EXPECT_TRUE(oddSource.isFavorite);
    // An explicit offset is converted: 07:08:09 at +02:00 becomes 05:08:09 UTC.
    EXPECT_EQ(find(QStringLiteral("cloud")).createdAt, QDateTime(QDate(2024, 5, 6), QTime(5, 8, 9), Qt::UTC));

    // One model row has model_type 'turbo' and performance_data that is not JSON. The other has an
    // id that is not a UUID and is skipped, so one model loads.
    ASSERT_TRUE(database->execute(QStringLiteral(
        "INSERT INTO local_whisper_models (id, name, file_name, size, download_url, model_type, performance_data) VALUES"
        " ('BBBBBBBB-0000-0000-0000-000000000001', 'Turbo', 'f', 1, 'u', 'turbo', 'not json'),"
        " ('broken', 'Skipped', 'f', 1, 'u', 'base', '{}');")));
    const QList<WhisperModel> models = store->loadModels();
    ASSERT_EQ(models.size(), 1);
    // The stored type 'turbo' reads back as base.
    EXPECT_EQ(models[0].modelType, WhisperModelType::base);
    // performance_data that cannot be parsed falls back to these defaults instead of failing the
    // row.
    EXPECT_EQ(models[0].performance, (ModelPerformance{1.0, 0.9, 0, true}));
    // A NULL language reads back as "multilingual".
    EXPECT_EQ(models[0].language, QStringLiteral("multilingual"));
}

TEST_F(LocalTranscriptionDatabaseTest, SavingAgainResetsSyncAndDeleteOfUnknownIdSucceeds)
{
    const LocalTranscription item = entry(QStringLiteral("hello"), kMarch);
    store->saveTranscription(item);
    // One known id and one never stored: the unknown id is ignored and the known row is marked,
    // leaving nothing unsynced.
    store->markTranscriptionsSynced({item.id, UuidText::make()});
    EXPECT_TRUE(store->getUnsyncedTranscriptions().isEmpty());
    // Saving the same id again writes sync back to 0, so the entry counts as unsynced once more.
    store->saveTranscription(item);
    EXPECT_EQ(store->getUnsyncedTranscriptions().size(), 1);

    // A delete that matches no row, and marking an empty id list, are both accepted without an
    // exception.
    EXPECT_NO_THROW(store->deleteTranscription(UuidText::make()));
    store->deleteTranscription(item.id);
    EXPECT_TRUE(store->loadTranscriptions().isEmpty());
    EXPECT_NO_THROW(store->markTranscriptionsSynced({}));
}

TEST_F(LocalTranscriptionDatabaseTest, ModelChoiceAndPreviousModels)
{
    // A fresh database has no row 1 in local_settings, so both reads give nullopt.
    EXPECT_EQ(store->loadSelectedModel(), std::nullopt);
    EXPECT_EQ(store->loadPreviousModel(QStringLiteral("previousCloudModel")), std::nullopt);

    // The key is neither of the previous-model keys used below, and the save throws. Row 1 exists
    // afterwards, so the call creates that row before it fails on the key, and the row is kept.
    EXPECT_THROW(store->savePreviousModel(QStringLiteral("elsewhere"), QStringLiteral("x"), QStringLiteral("local"), std::nullopt), DatabaseError);
    EXPECT_EQ(dbtest::count(*database, QStringLiteral("SELECT COUNT(*) FROM local_settings WHERE id = 1;")), 1);
    EXPECT_EQ(store->loadPreviousModel(QStringLiteral("elsewhere")), std::nullopt);

    // The data goes in as bytes and comes back byte-for-byte equal.
    store->saveSelectedModel(QStringLiteral("id-1"), QStringLiteral("local"), QByteArray("{\"a\":1}"));
    EXPECT_EQ(store->loadSelectedModel(), (StoredModelChoice{QStringLiteral("id-1"), QStringLiteral("local"), QByteArray("{\"a\":1}")}));

    // Clearing stores empty texts and no data: that reads back as an empty choice, not as none.
    store->saveSelectedModel(QString(), QString(), std::nullopt);
    EXPECT_EQ(store->loadSelectedModel(), (StoredModelChoice{QString(), QString(), std::nullopt}));

    // Bytes that are not UTF-8 are stored as the empty text.
    store->saveSelectedModel(QStringLiteral("id-2"), QStringLiteral("cloud"), QByteArray("\xff\xfe\x80", 3));
    EXPECT_EQ(store->loadSelectedModel()->data, QByteArray(""));

    // The local and cloud choices are kept apart under their keys; data given as nullopt reads
    // back as nullopt, not as empty bytes.
    store->savePreviousModel(QStringLiteral("previousLocalModel"), QStringLiteral("L"), QStringLiteral("local"), QByteArray("{}"));
    store->savePreviousModel(QStringLiteral("previousCloudModel"), QStringLiteral("C"), QStringLiteral("cloud"), std::nullopt);
    EXPECT_EQ(store->loadPreviousModel(QStringLiteral("previousLocalModel")), (StoredModelChoice{"L", "local", QByteArray("{}")}));
    EXPECT_EQ(store->loadPreviousModel(QStringLiteral("previousCloudModel")), (StoredModelChoice{"C", "cloud", std::nullopt}));
}

TEST_F(LocalTranscriptionDatabaseTest, ModeOverrideKeepsAtMostOneRow)
{
    // Captures log output from here on, so the two messages checked at the end are caught.
    testsupport::LogCapture log;
    EXPECT_EQ(store->getSelectedModeOverride(), std::nullopt);
    const QUuid first = UuidText::make();
    const QUuid second = UuidText::make();
    EXPECT_TRUE(store->saveSelectedModeOverride(first));
    // The second save replaces the first instead of adding a row; the count below stays at 1.
    EXPECT_TRUE(store->saveSelectedModeOverride(second));
    EXPECT_EQ(store->getSelectedModeOverride(), second);
    EXPECT_EQ(dbtest::count(*database, QStringLiteral("SELECT COUNT(*) FROM selected_mode_override;")), 1);
    // Saving nullopt clears the override, and that is logged under clearSelectedModeOverride
    // rather than as a save.
    EXPECT_TRUE(store->saveSelectedModeOverride(std::nullopt));
    EXPECT_EQ(store->getSelectedModeOverride(), std::nullopt);

    const QStringList lines = log.lines();
    // The saved id appears in the log as upper-case UUID text.
    EXPECT_TRUE(lines.contains(QStringLiteral("[qv.storage] [saveSelectedModeOverride(modeId:)] Mode override saved: ") + UuidText::upper(second)));
    EXPECT_TRUE(lines.contains(QStringLiteral("[qv.storage] [clearSelectedModeOverride()] Mode override cleared")));
}

TEST_F(LocalTranscriptionDatabaseTest, StatisticsSyncState)
{
    // With no row 1 yet, statistics still read as enabled.
    EXPECT_TRUE(store->isStatsEnabled());
    const QDateTime time(QDate(2024, 3, 1), QTime(10, 0, 0), Qt::UTC);
    store->updateLastStatsSync(time); // no row 1 yet: nothing is stored
    EXPECT_EQ(store->getLastStatsSync(), std::nullopt);

    // Saving a model choice creates row 1, so the next sync time has a row to land on.
    store->saveSelectedModel(QStringLiteral("m"), QStringLiteral("local"), std::nullopt);
    store->updateLastStatsSync(time.addMSecs(700));
    // The 700 milliseconds are dropped: 10:00:00.700 reads back as 10:00:00.
    EXPECT_EQ(store->getLastStatsSync(), time); // to the second

    // Setting the flag to 0 directly in row 1 reads back as disabled.
    ASSERT_TRUE(database->execute(QStringLiteral("UPDATE local_settings SET stats_enabled = 0 WHERE id = 1;")));
    EXPECT_FALSE(store->isStatsEnabled());
}

// A plain file is created where the data folder should be, so the manager cannot create the folder
// or the database. Every call then runs without a connection.
TEST(LocalTranscriptionDatabaseWithoutConnection, OperationsReportTheirFailure)
{
    TempFolder home;
    QFile blocker(home.filePath(QStringLiteral(".quillvoice")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    DatabaseManager database(home.filePath(QStringLiteral(".quillvoice")));
    LocalTranscriptionDatabase store(database);

    // Runs the call and returns the kind of any DatabaseError it throws, or nullopt when it throws
    // none.
    auto kindOf = [](const std::function<void()>& call) {
        try {
            call();
        } catch (const DatabaseError& error) {
            return std::optional<DatabaseError::Kind>(error.kind());
        }
        return std::optional<DatabaseError::Kind>();
    };
    using Kind = DatabaseError::Kind;
    // Reads and writes of transcriptions fail at statement preparation.
    EXPECT_EQ(kindOf([&] { store.loadTranscriptions(); }), Kind::prepareFailed);
    EXPECT_EQ(kindOf([&] { store.saveTranscription(LocalTranscription{}); }), Kind::prepareFailed);
    EXPECT_EQ(kindOf([&] { store.deleteTranscription(QUuid()); }), Kind::prepareFailed);
    // Saving a model choice fails as an insert, while reading it back or reading language settings
    // fails as a query.
    EXPECT_EQ(kindOf([&] { store.saveSelectedModel("a", "local", std::nullopt); }), Kind::insertFailed);
    EXPECT_EQ(kindOf([&] { store.loadSelectedModel(); }), Kind::queryFailed);
    EXPECT_EQ(kindOf([&] { store.getModelLanguageSettings("x"); }), Kind::queryFailed);
    EXPECT_EQ(DatabaseError::description(Kind::prepareFailed), QStringLiteral("Failed to prepare database statement"));
    // These calls do not throw. The override save returns false, the getters give nullopt, and
    // statistics fall back to enabled.
    EXPECT_FALSE(store.saveSelectedModeOverride(QUuid::createUuid()));
    EXPECT_EQ(store.getSelectedModeOverride(), std::nullopt);
    EXPECT_TRUE(store.isStatsEnabled());
    EXPECT_EQ(store.getLastStatsSync(), std::nullopt);
}
