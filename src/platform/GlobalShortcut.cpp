/*
 * Converts a shortcut to and from its stored JSON text. fromJson accepts only an object whose two
 * fields are both JSON numbers with no fractional part.
 */
#include "platform/GlobalShortcut.h"

#include <QJsonDocument>
#include <QJsonObject>

QString GlobalShortcut::toJson() const
{
    const QJsonObject object{{QStringLiteral("carbonKeyCode"), carbonKeyCode},
                             {QStringLiteral("carbonModifiers"), carbonModifiers}};
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

std::optional<GlobalShortcut> GlobalShortcut::fromJson(const QString& text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue key = object.value(QStringLiteral("carbonKeyCode"));
    const QJsonValue modifiers = object.value(QStringLiteral("carbonModifiers"));
    // JSON numbers are doubles: 47.0 passes, while 47.5, the string "47" or a missing field all
    // fail.
    const auto isInteger = [](const QJsonValue& value) {
        return value.isDouble() && value.toDouble() == double(value.toInteger());
    };
    if (!isInteger(key) || !isInteger(modifiers))
        return std::nullopt;
    return GlobalShortcut{int(key.toInteger()), int(modifiers.toInteger())};
}
