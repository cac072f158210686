/*
 * Converts modes to and from JSON objects and arrays. Decoding is all or nothing: one malformed
 * field rejects the mode, and one rejected mode rejects the whole list.
 */
#include "modes/Mode.h"

#include "platform/UuidText.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

// An empty array gives an empty list. A value that is not an array, or an array with any
// non-string element such as ["Mail", 3], gives nothing.
std::optional<QStringList> stringArray(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList result;
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isString())
            return std::nullopt;
        result.append(element.toString());
    }
    return result;
}

} // namespace

QJsonObject Mode::toJson() const
{
    QJsonObject object;
    object.insert(QStringLiteral("id"), UuidText::upper(id));
    object.insert(QStringLiteral("name"), name);
    object.insert(QStringLiteral("prompt"), prompt);
    object.insert(QStringLiteral("apps"), QJsonArray::fromStringList(apps));
    object.insert(QStringLiteral("websites"), QJsonArray::fromStringList(websites));
    // When there is no trigger, the key is left out rather than written as null.
    if (voiceTrigger)
        object.insert(QStringLiteral("voiceTrigger"), *voiceTrigger);
    return object;
}

std::optional<Mode> Mode::fromJson(const QJsonObject& object)
{
    const QJsonValue name = object.value(QLatin1String("name"));
    const QJsonValue prompt = object.value(QLatin1String("prompt"));
    if (!name.isString() || !prompt.isString())
        return std::nullopt;
    const std::optional<QUuid> id = UuidText::parse(object.value(QLatin1String("id")).toString());
    const std::optional<QStringList> apps = stringArray(object.value(QLatin1String("apps")));
    const std::optional<QStringList> websites = stringArray(object.value(QLatin1String("websites")));
    if (!id || !apps || !websites)
        return std::nullopt;
    Mode mode{*id, name.toString(), prompt.toString(), *apps, *websites, std::nullopt};
    // A missing or null trigger leaves the mode without one. Any type other than string or null
    // rejects the whole mode.
    if (object.contains(QLatin1String("voiceTrigger"))) {
        const QJsonValue trigger = object.value(QLatin1String("voiceTrigger"));
        if (trigger.isString())
            mode.voiceTrigger = trigger.toString();
        else if (!trigger.isNull())
            return std::nullopt;
    }
    return mode;
}

std::optional<QList<Mode>> Mode::listFromJson(const QByteArray& data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    // A parse error or a top-level object gives nothing, while an empty array gives an empty list.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<Mode> modes;
    for (const QJsonValue& element : document.array()) {
        if (!element.isObject())
            return std::nullopt;
        const std::optional<Mode> mode = fromJson(element.toObject());
        if (!mode)
            return std::nullopt;
        modes.append(*mode);
    }
    return modes;
}
