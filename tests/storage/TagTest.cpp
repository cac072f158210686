#include "storage/Tag.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

TEST(TagTest, DisplayColorMatchesColourNamesExactly)
{
    const struct {
        const char* color;
        QColor expected;
    } cases[] = {
        {"blue", QColor(0x4A, 0x7B, 0xA7)},   {"green", QColor(0x5A, 0x8B, 0x5A)},
        {"yellow", QColor(0xC5, 0xA5, 0x72)}, {"orange", QColor(0xB8, 0x95, 0x6A)},
        {"purple", QColor(0x8B, 0x6B, 0xB1)}, {"red", QColor(0xB8, 0x5A, 0x5A)},
        {"pink", QColor(0xB5, 0x77, 0x9B)},   {"gray", QColor(0x8A, 0x8A, 0x8A)},
    };
    for (const auto& c : cases) {
        Tag tag;
        tag.color = QString::fromLatin1(c.color);
        EXPECT_EQ(tag.displayColor().resolve(Appearance::dark), c.expected) << c.color;
        EXPECT_EQ(tag.displayColor().resolve(Appearance::light), c.expected) << c.color;
    }
    // "accent", an unknown name and a known name in another letter case show the accent colour.
    for (const char* name : {"accent", "indigo", "Blue", ""}) {
        Tag tag;
        tag.color = QString::fromLatin1(name);
        EXPECT_EQ(tag.displayColor().name(), QStringLiteral("AppAccentColor")) << name;
        EXPECT_EQ(tag.displayColor().resolve(Appearance::light), QColor(0x0E, 0x0E, 0x0E)) << name;
        EXPECT_EQ(tag.displayColor().resolve(Appearance::dark), QColor(0xF5, 0xF5, 0xF5)) << name;
    }
}

TEST(TagTest, AvailableColorsAgreeWithDisplayColor)
{
    const QList<TagColorChoice>& choices = Tag::availableColors();
    ASSERT_EQ(choices.size(), 9);
    EXPECT_EQ(choices.first().name, QStringLiteral("accent"));
    EXPECT_EQ(choices.at(3).label, QStringLiteral("Gold"));
    for (const TagColorChoice& choice : choices) {
        Tag tag;
        tag.color = choice.name;
        for (Appearance appearance : {Appearance::light, Appearance::dark})
            EXPECT_EQ(choice.color.resolve(appearance), tag.displayColor().resolve(appearance)) << qPrintable(choice.name);
    }
    EXPECT_EQ(Tag::availableIcons().size(), 20);
    EXPECT_EQ(Tag::availableIcons().first(), QStringLiteral("tag"));
    EXPECT_EQ(Tag::availableIcons().last(), QStringLiteral("info.circle"));
}

TEST(TagTest, DefaultTagsAreMadeAfreshEachTime)
{
    const QDateTime now(QDate(2024, 5, 1), QTime(9, 30), Qt::UTC);
    const QList<Tag> first = Tag::defaultTags(now);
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
    EXPECT_EQ(ids.size(), 10);
    EXPECT_EQ(first[0].icon, QStringLiteral("square.grid.2x2"));
    EXPECT_EQ(first[4].color, QStringLiteral("indigo"));
}

TEST(TagTest, EqualityAndJsonCoding)
{
    const QDateTime created(QDate(2024, 5, 1), QTime(9, 30, 0, 250), Qt::UTC);
    const Tag tag{QUuid::createUuid(), "Work", "folder", "blue", created, created.addSecs(60)};
    Tag later = tag;
    later.updatedAt = later.updatedAt.addSecs(1);
    EXPECT_NE(tag, later);

    const auto decoded = Tag::fromJson(tag.toJson());
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, tag);

    QJsonObject missing = tag.toJson();
    missing.remove(QStringLiteral("updatedAt"));
    EXPECT_FALSE(Tag::fromJson(missing).has_value());
}

} // namespace
