/*
 * Makes random UUIDs and turns them to and from the upper-case, brace-less 36-character text used
 * for stored identifiers.
 */
#include "platform/UuidText.h"

QUuid UuidText::make()
{
    return QUuid::createUuid();
}

QString UuidText::upper(const QUuid& uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

QString UuidText::makeUpper()
{
    return upper(make());
}

std::optional<QUuid> UuidText::parse(const QString& text)
{
    // The length check comes first, so braced or other forms that fromString might accept are
    // refused.
    if (text.size() != 36)
        return std::nullopt;
    const QUuid uuid = QUuid::fromString(text);
    if (uuid.isNull() && text != QStringLiteral("00000000-0000-0000-0000-000000000000"))
        return std::nullopt;
    return uuid;
}
