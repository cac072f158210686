/*
 * Tests the Tag record. A colour name maps to its display colour only on an exact, case-sensitive
 * match, and every other name falls back to the accent colour. The colour choices list agrees with
 * that mapping. Each call of defaultTags builds new tags with fresh ids. Equality and JSON coding
 * cover every field.
 */
#include "storage/Tag.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

TEST(TagTest, DisplayColorMatchesColourNamesExactly)
{
    const struct {
        const char* color;
        const char* hex;
    } cases[] = {
        {"blue", "4A7BA7"},   {"green", "5A8B5A"}, {"yellow", "C5A572"}, {"orange", "B8956A"},
        {"purple", "8B6BB1"}, {"red", "B85A5A"},   {"pink", "B5779B"},   {"gray", "8A8A8A"},
    };
    for (const auto& c : cases) {
        Tag tag;
        tag.color = QString::fromLatin1(c.color);
        // Each known name maps to exactly one fixed hex value.
        EXPECT_EQ(tag.displayColor(), ColorValue::fixed(QString::fromLatin1(c.hex))) << c.color;
    }
    // "accent", an unknown name and a known name in another letter case show the accent colour.
    for (const char* name : {"accent", "indigo", "Blue", ""}) {
        Tag tag;
        tag.color = QString::fromLatin1(name);
        EXPECT_EQ(tag.displayColor(), ColorValue::accent()) << name;
        // The accent colour carries the name "AppAccentColor".
        EXPECT_EQ(tag.displayColor().name(), QStringLiteral("AppAccentColor")) << name;
    }
}

TEST(TagTest, AvailableColorsAgreeWithDisplayColor)
{
    const QList<TagColorChoice>& choices = Tag::availableColors();
    // Nine choices: accent first, then the eight fixed colours tested above.
    ASSERT_EQ(choices.size(), 9);
    EXPECT_EQ(choices.first().name, QStringLiteral("accent"));
    // Only the label is checked here; the fourth choice is shown as "Gold".
    EXPECT_EQ(choices.at(3).label, QStringLiteral("Gold"));
    for (const TagColorChoice& choice : choices) {
        Tag tag;
        tag.color = choice.name;
        // Every choice's colour equals what displayColor gives for its name, so the list and the
        // mapping cannot drift apart.
        EXPECT_EQ(choice.color, tag.displayColor()) << qPrintable(choice.name);
    }
    EXPECT_EQ(Tag::availableIcons().size(), 20);
    EXPECT_EQ(Tag::availableIcons().first(), QStringLiteral("tag"));
    EXPECT_EQ(Tag::availableIcons().last(), QStringLiteral("info.circle"));
}

TEST(TagTest, DefaultTagsAreMadeAfreshEachTime)
{
    const QDateTime now(QDate(2024, 5, 1), QTime(9, 30), Qt::UTC);
    const QList<Tag> first = Tag::defaultTags(now);
    // Both calls get the same time, so only the ids may differ.
    const QList<Tag> second = Tag::defaultTags(now);
    ASSERT_EQ(first.size(), 5);
    const QStringList names = {"General", "Idea", "Prompt", "Bug", "Research"};
    QSet<QUuid> ids;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(first[i].name, names[i]);
        EXPECT_EQ(first[i].name, second[i].name);
        EXPECT_EQ(first[i].icon, second[i].icon);
        EXPECT_EQ(first[i].color, second[i].color);
        EXPECT_EQ(first[i].createdAt, now);
        EXPECT_EQ(first[i].updatedAt, now);
        ids.insert(first[i].id);
        ids.insert(second[i].id);
    }
    // Ten distinct ids from two calls of five tags means every tag gets its own fresh UUID.
    EXPECT_EQ(ids.size(), 10);
    EXPECT_EQ(first[0].icon, QStringLiteral("square.grid.2x2"));
    // "indigo" is not a known colour name, so displayColor shows the accent colour for this tag.
    EXPECT_EQ(first[4].color, QStringLiteral("indigo"));
}

TEST(TagTest, EqualityAndJsonCoding)
{
    // The 250 ms make the round trip prove that milliseconds survive coding.
    const QDateTime created(QDate(2024, 5, 1), QTime(9, 30, 0, 250), Qt::UTC);
    // Fields in aggregate order: id, name, icon, color, createdAt, updatedAt.
    const Tag tag{QUuid::createUuid(), "Work", "folder", "blue", created, created.addSecs(60)};
    Tag later = tag;
    later.updatedAt = later.updatedAt.addSecs(1);
    // Equality includes updatedAt; one second apart is enough to differ.
    EXPECT_NE(tag, later);

    const auto decoded = Tag::fromJson(tag.toJson());
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, tag);

    QJsonObject missing = tag.toJson();
    missing.remove(QStringLiteral("updatedAt"));
    // updatedAt is required, so without it decoding fails.
    EXPECT_FALSE(Tag::fromJson(missing).has_value());
}

} // namespace
