/*
 * Tests ModeDatabase on the store environment's database, defaults and settable clock: saving and
 * resaving modes with their timestamps, list order, rows that cannot be read, the import of modes
 * held as JSON under a defaults key, and the voice trigger column across schema versions. Each
 * test builds its store through makeStore, and column reads single values straight from the modes
 * table. A final test covers Mode's JSON form on its own.
 */
#include "StoreEnvironment.h"

#include "modes/ModeDatabase.h"
#include "platform/UuidText.h"
#include "names/UserDefaultsKeys.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Each call gets a new id and a prompt built from the name, with no voice trigger.
Mode makeMode(const QString& name, QStringList apps = {}, QStringList websites = {})
{
    return Mode{UuidText::make(), name, QStringLiteral("Rewrite as ") + name, std::move(apps), std::move(websites), std::nullopt};
}

QStringList names(const QList<Mode>& modes)
{
    QStringList result;
    for (const Mode& mode : modes)
        result.append(mode.name);
    return result;
}

class ModeDatabaseTest : public ::testing::Test {
protected:
    ModeDatabase makeStore() { return ModeDatabase(*env.database, env.defaults, env.time.clock()); }

    // Reads one integer column by raw SQL. The id is matched as upper-case uuid text, the same
    // form toJson writes, so the lookup upper-cases it too.
    qint64 column(const char* column, const Mode& mode)
    {
        const QByteArray sql = QByteArray("SELECT ") + column + " FROM modes WHERE id = '" + UuidText::upper(mode.id).toLatin1() + "'";
        return env.scalar(sql.constData());
    }

    testsupport::StoreEnvironment env;
};

TEST_F(ModeDatabaseTest, ResaveKeepsCreationTimeAndReplacesTheRest)
{
    env.time.set(QDateTime(QDate(2025, 1, 2), QTime(9, 0), Qt::UTC));
    ModeDatabase store = makeStore();
    Mode mode = makeMode(QStringLiteral("Notes"), {QStringLiteral("Kate")});
    mode.voiceTrigger = QStringLiteral("formal");
    // Saved with sort order 3; the mode is named "Notes" here, and its is_default reads 0.
    ASSERT_TRUE(store.saveMode(mode, 3));
    std::optional<ModeWithTimestamps> first = store.getMode(mode.id);
    ASSERT_TRUE(first);
    // Timestamps are UTC ISO text ending in Z. On a first save createdAt and updatedAt are equal.
    EXPECT_EQ(first->createdAt, QStringLiteral("2025-01-02T09:00:00Z"));
    EXPECT_EQ(first->createdAt, first->updatedAt);
    EXPECT_EQ(first->mode.voiceTrigger, QStringLiteral("formal"));
    EXPECT_EQ(column("is_default", mode), 0);

    env.time.advance(60 * 1000);
    mode.name = QStringLiteral("Voice");
    mode.prompt = QStringLiteral("Shorter");
    mode.apps = {QStringLiteral("Firefox"), QStringLiteral("Thunderbird")};
    mode.websites = {QStringLiteral("mail.example.org")};
    // Resaved after one minute with no sort order. Below, sort_order reads 999 and is_default
    // reads 1 for the name "Voice".
    ASSERT_TRUE(store.saveMode(mode));
    const std::optional<ModeWithTimestamps> second = store.getMode(mode.id);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->createdAt, QStringLiteral("2025-01-02T09:00:00Z"));
    EXPECT_EQ(second->updatedAt, QStringLiteral("2025-01-02T09:01:00Z"));
    // Name, prompt, apps and websites are all replaced, while createdAt stays at the first save.
    EXPECT_EQ(second->mode, mode);
    EXPECT_EQ(column("is_default", mode), 1);
    EXPECT_EQ(column("sort_order", mode), 999);
}

TEST_F(ModeDatabaseTest, ListsBySortOrderThenCreationAndDefaultFlagIsCaseSensitive)
{
    ModeDatabase store = makeStore();
    const Mode unordered = makeMode(QStringLiteral("voice"));
    const Mode early = makeMode(QStringLiteral("Message"));
    const Mode late = makeMode(QStringLiteral("Late"));
    const Mode first = makeMode(QStringLiteral("First"));
    ASSERT_TRUE(store.saveMode(unordered));
    ASSERT_TRUE(store.saveMode(early, 1));
    env.time.advance(1000);
    ASSERT_TRUE(store.saveMode(late, 1));
    ASSERT_TRUE(store.saveMode(first, 0));

    // Ordered by sort order, then creation time. "First" has 0; "Message" and "Late" both have 1,
    // but Message was created 1 s earlier. "voice" was saved without a sort order and comes last.
    EXPECT_EQ(names(store.getAllModes()), (QStringList{"First", "Message", "Late", "voice"}));
    EXPECT_EQ(column("is_default", unordered), 0);
    // Lower-case "voice" reads 0 and "Message" reads 1.
    EXPECT_EQ(column("is_default", early), 1);

    EXPECT_TRUE(store.deleteMode(late.id));
    EXPECT_TRUE(store.deleteMode(late.id)); // no such row any more: still a success
    EXPECT_EQ(names(store.getAllModes()), (QStringList{"First", "Message", "voice"}));
}

TEST_F(ModeDatabaseTest, DamagedRowsAreAbsorbed)
{
    ModeDatabase store = makeStore();
    const Mode mode = makeMode(QStringLiteral("Chat"), {QStringLiteral("Slack")}, {QStringLiteral("example.org")});
    ASSERT_TRUE(store.saveMode(mode, 0));
    // The row with unparsable apps is kept with empty apps, while the row whose id is not a uuid
    // is left out of the list entirely.
    ASSERT_TRUE(env.execute(QStringLiteral("UPDATE modes SET apps = 'not json'")));
    ASSERT_TRUE(env.execute(QStringLiteral("INSERT INTO modes (id, name, prompt, apps, websites, created_at, updated_at) "
                                           "VALUES ('not-a-uuid', 'Broken', '', '[]', '[]', 'x', 'x')")));

    const QList<Mode> modes = store.getAllModes();
    ASSERT_EQ(modes.size(), 1);
    EXPECT_TRUE(modes[0].apps.isEmpty());
    EXPECT_EQ(modes[0].websites, QStringList{QStringLiteral("example.org")});
    EXPECT_EQ(modes[0].prompt, mode.prompt);
}

TEST_F(ModeDatabaseTest, LegacyImport)
{
    const QString done = QLatin1String(UserDefaultsKeys::modesDatabaseMigrationCompleted);
    { // nothing to import: tried again at the next start
        ModeDatabase store = makeStore();
        EXPECT_FALSE(env.defaults.hasStoredValue(done));
    }
    QList<Mode> legacy{makeMode(QStringLiteral("B")), makeMode(QStringLiteral("A"))};
    legacy[0].voiceTrigger = QStringLiteral("bee");
    QJsonArray array;
    for (const Mode& mode : legacy)
        array.append(mode.toJson());
    // The legacy modes are stored as a JSON array of toJson objects, B before A; B carries a
    // trigger.
    env.defaults.setData(QLatin1String(UserDefaultsKeys::userModes), QJsonDocument(array).toJson());

    // A save that fails (here the table refuses one of the names) leaves the import for the next start.
    ASSERT_TRUE(env.execute(QStringLiteral("DROP TABLE modes; CREATE TABLE modes (id TEXT PRIMARY KEY, name TEXT NOT NULL CHECK (name = 'A'),"
                                           " prompt TEXT NOT NULL, apps TEXT NOT NULL, websites TEXT NOT NULL,"
                                           " created_at TEXT NOT NULL, updated_at TEXT NOT NULL,"
                                           " is_default INTEGER NOT NULL DEFAULT 0, sort_order INTEGER NOT NULL DEFAULT 0, voice_trigger TEXT)")));
    {
        ModeDatabase store = makeStore();
        // The flag stays false, yet A was written, so a failed import can leave some rows behind.
        EXPECT_FALSE(env.defaults.boolValue(done));
        EXPECT_EQ(names(store.getAllModes()), QStringList{QStringLiteral("A")});
    }
    // The next start finds the table as the schema makes it.
    ASSERT_TRUE(env.execute(QStringLiteral("DROP TABLE modes; PRAGMA user_version = 6;")));
    env.reopenDatabase();

    ModeDatabase store = makeStore();
    EXPECT_TRUE(env.defaults.boolValue(done));
    // The import keeps the array order and uses each position as the sort order: B gets 0, A gets
    // 1.
    EXPECT_EQ(names(store.getAllModes()), (QStringList{"B", "A"}));
    EXPECT_EQ(column("sort_order", legacy[1]), 1);
    EXPECT_EQ(store.getMode(legacy[0].id)->mode.voiceTrigger, QStringLiteral("bee"));
    // The legacy JSON is left in defaults after a successful import.
    EXPECT_FALSE(env.defaults.dataValue(QLatin1String(UserDefaultsKeys::userModes)).isEmpty());
}

TEST_F(ModeDatabaseTest, VoiceTriggerSurvivesARestartAndOlderRowsHaveNone)
{
    // A table of the version before triggers were stored, with one row in it.
    const Mode older = makeMode(QStringLiteral("Older"));
    {
        ModeDatabase store = makeStore();
        ASSERT_TRUE(store.saveMode(older, 0));
    }
    // Drops voice_trigger and sets version 7 so the table looks like the older schema; reopening
    // has to bring the column back.
    ASSERT_TRUE(env.execute(QStringLiteral("ALTER TABLE modes DROP COLUMN voice_trigger; PRAGMA user_version = 7;")));
    env.reopenDatabase();

    ModeDatabase store = makeStore();
    EXPECT_FALSE(store.getMode(older.id)->mode.voiceTrigger);
    Mode spoken = makeMode(QStringLiteral("Spoken"));
    spoken.voiceTrigger = QStringLiteral("  use formal ");
    ASSERT_TRUE(store.saveMode(spoken, 1));
    env.reopenDatabase();

    ModeDatabase reopened = makeStore();
    const QList<Mode> modes = reopened.getAllModes();
    ASSERT_EQ(names(modes), (QStringList{"Older", "Spoken"}));
    EXPECT_FALSE(modes[0].voiceTrigger);
    EXPECT_EQ(modes[1].voiceTrigger, QStringLiteral("  use formal ")) << "stored as typed";
    spoken.voiceTrigger.reset();
    ASSERT_TRUE(reopened.saveMode(spoken, 1));
    EXPECT_FALSE(reopened.getMode(spoken.id)->mode.voiceTrigger) << "a removed trigger is removed in the row too";
}

TEST(ModeJson, RequiredKeysAndOptionalTrigger)
{
    Mode mode = makeMode(QStringLiteral("Mail"), {QStringLiteral("Thunderbird")});
    // toJson leaves voiceTrigger out when there is none, and fromJson restores a present one.
    EXPECT_FALSE(mode.toJson().contains(QStringLiteral("voiceTrigger")));
    mode.voiceTrigger = QStringLiteral("mail");
    EXPECT_EQ(Mode::fromJson(mode.toJson()), mode);
    EXPECT_EQ(mode.toJson().value(QStringLiteral("id")).toString(), UuidText::upper(mode.id));
    // Each of these five keys is required: removing any one makes fromJson return nothing.
    for (const char* key : {"id", "name", "prompt", "apps", "websites"}) {
        QJsonObject missing = mode.toJson();
        missing.remove(QLatin1String(key));
        EXPECT_FALSE(Mode::fromJson(missing)) << key;
    }
}

} // namespace
