#include "meeting/intelligence/MeetingPromptJson.h"

#include <QStringList>

namespace MeetingPromptJson {

QString string(const QString& text)
{
    QString written;
    written.reserve(text.size() + 2);
    written.append(QLatin1Char('"'));
    // The loop runs over UTF-16 units, so the two halves of a surrogate pair are each copied
    // unchanged.
    for (const QChar character : text) {
        switch (character.unicode()) {
        case u'"':
            written.append(QLatin1String("\\\""));
            break;
        case u'\\':
            written.append(QLatin1String("\\\\"));
            break;
        case u'/':
            written.append(QLatin1String("\\/"));
            break;
        case u'\n':
            written.append(QLatin1String("\\n"));
            break;
        case u'\r':
            written.append(QLatin1String("\\r"));
            break;
        case u'\t':
            written.append(QLatin1String("\\t"));
            break;
        case u'\b':
            written.append(QLatin1String("\\b"));
            break;
        case u'\f':
            written.append(QLatin1String("\\f"));
            break;
        default:
            if (character.unicode() < 0x20)
                written.append(QStringLiteral("\\u%1").arg(character.unicode(), 4, 16, QLatin1Char('0')));
            else
                written.append(character);
        }
    }
    written.append(QLatin1Char('"'));
    return written;
}

QString object(const Object& object)
{
    QStringList members;
    members.reserve(object.size());
    // QMap keeps its keys sorted.
    for (auto member = object.cbegin(); member != object.cend(); ++member)
        members.append(string(member.key()) + QLatin1Char(':') + string(member.value()));
    // An empty map gives "{}".
    return QLatin1Char('{') + members.join(QLatin1Char(',')) + QLatin1Char('}');
}

QString array(const QList<Object>& objects)
{
    QStringList elements;
    elements.reserve(objects.size());
    for (const Object& element : objects)
        elements.append(object(element));
    // An empty list gives "[]"; elements keep the list's order, unlike object keys.
    return QLatin1Char('[') + elements.join(QLatin1Char(',')) + QLatin1Char(']');
}

} // namespace MeetingPromptJson
