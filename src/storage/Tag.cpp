/*
 * Gives tags their colours, their defaults and their JSON form. One table of eight colour names
 * drives both displayColor and the editor's colour choices, so a row added there appears in both;
 * defaultTags seeds fresh tags, and toJson and fromJson carry every field under fixed keys.
 */
#include "storage/Tag.h"

#include "platform/UuidText.h"
#include "storage/JsonFields.h"

namespace {

// name is the text stored in Tag::color, label the text shown in the editor, hex the colour
// itself.
struct NamedHex {
    const char* name;
    const char* label;
    const char* hex;
};

// The colour names with a colour of their own; every other name shows in the accent colour.
const NamedHex kHexColors[] = {
    {"blue", "Blue", "4A7BA7"},
    {"green", "Green", "5A8B5A"},
    {"yellow", "Gold", "C5A572"},
    {"orange", "Bronze", "B8956A"},
    {"purple", "Purple", "8B6BB1"},
    {"red", "Burgundy", "B85A5A"},
    {"pink", "Rose", "B5779B"},
    {"gray", "Gray", "8A8A8A"},
};

} // namespace

ColorValue Tag::displayColor() const
{
    // Linear, case-sensitive scan: "blue" finds its entry, while "Blue" or "accent" fall through
    // to the accent colour.
    for (const NamedHex& entry : kHexColors) {
        if (color == QLatin1String(entry.name))
            return ColorValue::fixed(QString::fromLatin1(entry.hex));
    }
    return ColorValue::accent();
}

QList<Tag> Tag::defaultTags(const QDateTime& now)
{
    struct Seed {
        const char* name;
        const char* icon;
        const char* color;
    };
    // "indigo" has no row in the colour table, so the Research tag is drawn in the accent colour.
    static const Seed seeds[] = {
        {"General", "square.grid.2x2", "gray"},
        {"Idea", "lightbulb.fill", "yellow"},
        {"Prompt", "bubble.left.and.bubble.right", "green"},
        {"Bug", "ant", "red"},
        {"Research", "magnifyingglass.circle", "indigo"},
    };
    QList<Tag> tags;
    for (const Seed& seed : seeds) {
        // Each call makes a new id per tag, so tags from two calls differ in their ids.
        tags.append(Tag{UuidText::make(), QString::fromLatin1(seed.name), QString::fromLatin1(seed.icon),
                        QString::fromLatin1(seed.color), now, now});
    }
    return tags;
}

const QList<TagColorChoice>& Tag::availableColors()
{
    // Built once on the first call, after which the same list is returned; accent comes first,
    // then the table rows in their order.
    static const QList<TagColorChoice> choices = [] {
        QList<TagColorChoice> list;
        list.append(TagColorChoice{QStringLiteral("accent"), QStringLiteral("Accent"), ColorValue::accent()});
        for (const NamedHex& entry : kHexColors) {
            list.append(TagColorChoice{QString::fromLatin1(entry.name), QString::fromLatin1(entry.label),
                                       ColorValue::fixed(QString::fromLatin1(entry.hex))});
        }
        return list;
    }();
    return choices;
}

const QStringList& Tag::availableIcons()
{
    static const QStringList icons = {
        QStringLiteral("tag"), QStringLiteral("square.grid.2x2"), QStringLiteral("person.3"),
        QStringLiteral("lightbulb"), QStringLiteral("checklist"), QStringLiteral("magnifyingglass"),
        QStringLiteral("bookmark"), QStringLiteral("star"), QStringLiteral("flag"),
        QStringLiteral("bell"), QStringLiteral("calendar"), QStringLiteral("clock"),
        QStringLiteral("folder"), QStringLiteral("doc.text"), QStringLiteral("paperclip"),
        QStringLiteral("link"), QStringLiteral("bubble.left"), QStringLiteral("quote.bubble"),
        QStringLiteral("exclamationmark.triangle"), QStringLiteral("info.circle"),
    };
    return icons;
}

QJsonObject Tag::toJson() const
{
    // The id goes through UuidText::upper, the same form UnifiedModel uses for its id.
    return QJsonObject{
        {QStringLiteral("id"), UuidText::upper(id)},
        {QStringLiteral("name"), name},
        {QStringLiteral("icon"), icon},
        {QStringLiteral("color"), color},
        {QStringLiteral("createdAt"), JsonFields::dateText(createdAt)},
        {QStringLiteral("updatedAt"), JsonFields::dateText(updatedAt)},
    };
}

std::optional<Tag> Tag::fromJson(const QJsonObject& object)
{
    // Every key is read before the single ok() check, so one missing or mistyped key discards the
    // whole tag.
    JsonFields fields(object);
    Tag tag;
    tag.id = fields.requiredUuid("id");
    tag.name = fields.requiredString("name");
    tag.icon = fields.requiredString("icon");
    tag.color = fields.requiredString("color");
    tag.createdAt = fields.requiredDate("createdAt");
    tag.updatedAt = fields.requiredDate("updatedAt");
    if (!fields.ok())
        return std::nullopt;
    return tag;
}
