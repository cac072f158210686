/*
 * Parses a reply into one JSON value and walks it with one reader per contract type, each reading
 * its object through Keyed so that a missing key, a null or a wrong type throws an internal
 * DecodingFailure carrying the path reached so far. decode catches that failure and turns it into
 * a responseStructure error naming the kind and the path as codingPathDescription prints it.
 * Unpaired UTF-16 surrogates are refused before parsing, and a bare scalar reply is still parsed
 * so its error can say what it is. Run-sheet references are the one lenient spot: a bad element is
 * dropped, not reported. MeetingReportExtraction::toJson writes an extraction back with the same
 * keys the readers take.
 */
#include "meeting/intelligence/MeetingStrictDecoder.h"

#include "meeting/intelligence/MeetingIntelligenceError.h"
#include "meeting/model/MeetingJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QStringList>

#include <functional>

namespace MeetingStrictDecoder {

// Several names the readers ask for, such as opening, followUps, why, sourceID, operation, edits
// and order, are not listed, so a path through them prints field there: a missing opening reads as
// missing field.
const QSet<QString>& reportableKeys()
{
    static const QSet<QString> keys = {
        QStringLiteral("topics"),        QStringLiteral("title"),         QStringLiteral("question"),
        QStringLiteral("detail"),        QStringLiteral("guidance"),      QStringLiteral("references"),
        QStringLiteral("documentID"),    QStringLiteral("page"),          QStringLiteral("excerpt"),
        QStringLiteral("updates"),       QStringLiteral("topicID"),       QStringLiteral("notes"),
        QStringLiteral("covered"),       QStringLiteral("evidenceSegmentID"), QStringLiteral("evidenceQuote"),
        QStringLiteral("currentTopicID"), QStringLiteral("answer"),       QStringLiteral("action"),
        QStringLiteral("facts"),         QStringLiteral("category"),      QStringLiteral("segmentID"),
        QStringLiteral("quote"),         QStringLiteral("actions"),       QStringLiteral("owner"),
        QStringLiteral("ownerSegmentID"), QStringLiteral("ownerQuote"),   QStringLiteral("dueDate"),
        QStringLiteral("dateSegmentID"), QStringLiteral("dateQuote"),     QStringLiteral("suggestions"),
    };
    return keys;
}

QString codingPathDescription(const QList<PathKey>& path)
{
    // An empty path is the top-level value itself, which is what a failure before any key or index
    // reports.
    if (path.isEmpty())
        return QStringLiteral("response");
    QStringList pieces;
    for (const PathKey& key : path) {
        // Example: the steps topics, 0, question print as topics.[0].question, with a dot before
        // the bracket as well.
        if (key.index)
            pieces.append(QLatin1Char('[') + QString::number(*key.index) + QLatin1Char(']'));
        else
            pieces.append(reportableKeys().contains(key.name) ? key.name : QStringLiteral("field"));
    }
    return pieces.join(QLatin1Char('.'));
}

namespace {

using Path = QList<PathKey>;

// Where and how a reply departs from its contract.
struct DecodingFailure {
    // typeMismatch, valueNotFound and keyNotFound come from the readers; dataCorrupted comes only
    // from parse, with an empty path.
    enum class Kind { typeMismatch, valueNotFound, keyNotFound, dataCorrupted };
    Kind kind;
    Path path;
};

[[noreturn]] void fail(DecodingFailure::Kind kind, Path path)
{
    // Thrown through every reader level and caught only in decode, or in readTopic for a single
    // reference.
    throw DecodingFailure{kind, std::move(path)};
}

Path plus(Path path, const QString& name)
{
    // The path is taken by value and the extended copy returned, so the caller's own path is
    // unchanged for its next key.
    path.append(PathKey{name, std::nullopt});
    return path;
}

Path plus(Path path, int index)
{
    path.append(PathKey{QString(), index});
    return path;
}

// A required value: null is "null at", a value of another JSON type "wrong type at".
void expectPresent(const QJsonValue& value, const Path& path)
{
    // Only null fails here; an undefined value does not arrive, since Keyed::required reports a
    // missing key first and an in-range array position is defined.
    if (value.isNull())
        fail(DecodingFailure::Kind::valueNotFound, path);
}

QString stringValue(const QJsonValue& value, const Path& path)
{
    expectPresent(value, path);
    if (!value.isString())
        fail(DecodingFailure::Kind::typeMismatch, path);
    return value.toString();
}

int intValue(const QJsonValue& value, const Path& path)
{
    expectPresent(value, path);
    // Any value meetingjson::wholeNumber gives no number for is reported as a wrong type.
    const std::optional<int> number = meetingjson::wholeNumber(value);
    if (!number)
        fail(DecodingFailure::Kind::typeMismatch, path);
    return *number;
}

QJsonObject objectValue(const QJsonValue& value, const Path& path)
{
    expectPresent(value, path);
    if (!value.isObject())
        fail(DecodingFailure::Kind::typeMismatch, path);
    return value.toObject();
}

template<typename T>
using ElementReader = std::function<T(const QJsonValue&, const Path&)>;

template<typename T>
QList<T> arrayValue(const QJsonValue& value, const Path& path, const ElementReader<T>& readElement)
{
    expectPresent(value, path);
    if (!value.isArray())
        fail(DecodingFailure::Kind::typeMismatch, path);
    const QJsonArray array = value.toArray();
    QList<T> elements;
    elements.reserve(array.size());
    // Each element is read with its index added, so a bad third string of followUps reports as
    // field.[2].
    for (int index = 0; index < array.size(); ++index)
        elements.append(readElement(array.at(index), plus(path, index)));
    return elements;
}

// The members of one JSON object, read by the contract's rules.
class Keyed {
public:
    // A null value fails as null at the path, any other non-object as wrong type.
    Keyed(const QJsonValue& value, const Path& path)
        : m_object(objectValue(value, path))
        , m_path(path)
    {
    }

    // Missing and null are one case for the optional readers, which return nullopt for both.
    bool absent(const QString& key) const
    {
        const QJsonValue value = m_object.value(key);
        return value.isUndefined() || value.isNull();
    }

    // A missing key fails here as missing; a present null passes through so stringValue or
    // arrayValue reports it as null at the key.
    QJsonValue required(const QString& key) const
    {
        const QJsonValue value = m_object.value(key);
        if (value.isUndefined())
            fail(DecodingFailure::Kind::keyNotFound, plus(m_path, key));
        return value;
    }

    QString string(const QString& key) const { return stringValue(required(key), plus(m_path, key)); }

    // For optionalString, missing or null gives nullopt and "x" gives "x", but 5 still throws
    // wrong type: optional does not mean lenient.
    std::optional<QString> optionalString(const QString& key) const
    {
        if (absent(key))
            return std::nullopt;
        return stringValue(m_object.value(key), plus(m_path, key));
    }

    std::optional<int> optionalInt(const QString& key) const
    {
        if (absent(key))
            return std::nullopt;
        return intValue(m_object.value(key), plus(m_path, key));
    }

    template<typename T>
    QList<T> array(const QString& key, const ElementReader<T>& readElement) const
    {
        return arrayValue<T>(required(key), plus(m_path, key), readElement);
    }

    template<typename T>
    std::optional<QList<T>> optionalArray(const QString& key, const ElementReader<T>& readElement) const
    {
        if (absent(key))
            return std::nullopt;
        return arrayValue<T>(m_object.value(key), plus(m_path, key), readElement);
    }

    // Unchecked: any value, undefined when the key is missing, for a reader that handles it
    // itself.
    QJsonValue raw(const QString& key) const { return m_object.value(key); }
    const Path& path() const { return m_path; }

private:
    QJsonObject m_object;
    Path m_path;
};

QString readString(const QJsonValue& value, const Path& path)
{
    return stringValue(value, path);
}

MeetingAIReference readAIReference(const QJsonValue& value, const Path& path)
{
    const Keyed object(value, path);
    MeetingAIReference reference;
    reference.documentID = object.string(QStringLiteral("documentID"));
    reference.page = object.optionalInt(QStringLiteral("page"));
    reference.excerpt = object.string(QStringLiteral("excerpt"));
    return reference;
}

MeetingAIRunSheet::Topic readTopic(const QJsonValue& value, const Path& path)
{
    const Keyed object(value, path);
    MeetingAIRunSheet::Topic topic;
    topic.title = object.string(QStringLiteral("title"));
    topic.question = object.string(QStringLiteral("question"));
    // A missing or null detail becomes an empty string, so the topic cannot tell it from a given
    // empty one.
    topic.detail = object.optionalString(QStringLiteral("detail")).value_or(QString());
    // References are read leniently: a list that is not a list gives none, and an element that
    // does not read is dropped without failing the point.
    const QJsonValue references = object.raw(QStringLiteral("references"));
    // references stays untouched when the key is missing or holds anything but an array; an array
    // whose elements all fail still sets an empty list.
    if (references.isArray()) {
        QList<MeetingAIReference> kept;
        const QJsonArray array = references.toArray();
        for (int index = 0; index < array.size(); ++index) {
            try {
                // The element's path is built only for the failure, which is discarded here.
                kept.append(readAIReference(array.at(index), plus(plus(path, QStringLiteral("references")), index)));
            } catch (const DecodingFailure&) {
            }
        }
        topic.references = kept;
    }
    return topic;
}

MeetingAIRunSheet readRunSheet(const QJsonValue& value, const Path& path)
{
    const Keyed object(value, path);
    MeetingAIRunSheet sheet;
    // topics is required, and one point missing its title or question fails the whole plan, unlike
    // a bad reference.
    sheet.topics = object.array<MeetingAIRunSheet::Topic>(QStringLiteral("topics"), readTopic);
    sheet.guidance = object.optionalString(QStringLiteral("guidance")).value_or(QString());
    return sheet;
}

MeetingAssistantEdit readEdit(const QJsonValue& value, const Path& path)
{
    const Keyed object(value, path);
    MeetingAssistantEdit edit;
    edit.operation = object.string(QStringLiteral("operation"));
    edit.topicID = object.optionalString(QStringLiteral("topicID"));
    edit.title = object.optionalString(QStringLiteral("title"));
    edit.question = object.optionalString(QStringLiteral("question"));
    edit.detail = object.optionalString(QStringLiteral("detail"));
    return edit;
}

MeetingChatResponse readChatResponse(const QJsonValue& value, const Path& path)
{
    const Keyed object(value, path);
    MeetingChatResponse response;
    // Only answer is required; every other member may be missing or null.
    response.answer = object.string(QStringLiteral("answer"));
    response.action = object.optionalString(QStringLiteral("action"));
    response.topicID = object.optionalString(QStringLiteral("topicID"));
    response.title = object.optionalString(QStringLiteral("title"));
    response.question = object.optionalString(QStringLiteral("question"));
    response.guidance = object.optionalString(QStringLiteral("guidance"));
    response.edits = object.optionalArray<MeetingAssistantEdit>(QStringLiteral("edits"), readEdit);
    response.order = object.optionalArray<QString>(QStringLiteral("order"), readString);
    return response;
}

MeetingFacilitatorGuidance::Reply::NextQuestion readNextQuestion(const QJsonValue& value, const Path& path)
{
    const Keyed object(value, path);
    return {object.string(QStringLiteral("question")), object.string(QStringLiteral("why"))};
}

MeetingFacilitatorGuidance::Reply::KnownEvidence readKnownEvidence(const QJsonValue& value, const Path& path)
{
    const Keyed object(value, path);
    MeetingFacilitatorGuidance::Reply::KnownEvidence evidence;
    evidence.sourceID = object.string(QStringLiteral("sourceID"));
    evidence.page = object.optionalInt(QStringLiteral("page"));
    evidence.quote = object.string(QStringLiteral("quote"));
    return evidence;
}

MeetingFacilitatorGuidance::Reply readGuidanceReply(const QJsonValue& value, const Path& path)
{
    using Reply = MeetingFacilitatorGuidance::Reply;
    const Keyed object(value, path);
    Reply reply;
    // opening and the three lists are required, an empty list being accepted; knownEvidence,
    // whyThisMatters and nextQuestions are optional.
    reply.opening = object.string(QStringLiteral("opening"));
    reply.followUps = object.array<QString>(QStringLiteral("followUps"), readString);
    reply.evidenceToRequest = object.array<QString>(QStringLiteral("evidenceToRequest"), readString);
    reply.beforeMovingOn = object.array<QString>(QStringLiteral("beforeMovingOn"), readString);
    reply.knownEvidence = object.optionalArray<Reply::KnownEvidence>(QStringLiteral("knownEvidence"), readKnownEvidence);
    reply.whyThisMatters = object.optionalString(QStringLiteral("whyThisMatters"));
    reply.nextQuestions = object.optionalArray<Reply::NextQuestion>(QStringLiteral("nextQuestions"), readNextQuestion);
    return reply;
}

MeetingReportExtraction::Fact readFact(const QJsonValue& value, const Path& path)
{
    const Keyed object(value, path);
    // All three strings are required, so a fact without a quote fails the whole extraction instead
    // of being dropped.
    return {object.string(QStringLiteral("category")), object.string(QStringLiteral("segmentID")), object.string(QStringLiteral("quote"))};
}

MeetingReportExtraction::Action readAction(const QJsonValue& value, const Path& path)
{
    const Keyed object(value, path);
    MeetingReportExtraction::Action action;
    action.segmentID = object.string(QStringLiteral("segmentID"));
    action.quote = object.string(QStringLiteral("quote"));
    action.owner = object.optionalString(QStringLiteral("owner"));
    action.ownerSegmentID = object.optionalString(QStringLiteral("ownerSegmentID"));
    action.ownerQuote = object.optionalString(QStringLiteral("ownerQuote"));
    action.dueDate = object.optionalString(QStringLiteral("dueDate"));
    action.dateSegmentID = object.optionalString(QStringLiteral("dateSegmentID"));
    action.dateQuote = object.optionalString(QStringLiteral("dateQuote"));
    return action;
}

MeetingReportExtraction::Suggestion readSuggestion(const QJsonValue& value, const Path& path)
{
    const Keyed object(value, path);
    return {object.string(QStringLiteral("question")), object.string(QStringLiteral("segmentID")), object.string(QStringLiteral("quote"))};
}

MeetingReportExtraction readReportExtraction(const QJsonValue& value, const Path& path)
{
    const Keyed object(value, path);
    MeetingReportExtraction extraction;
    // Each list may be missing or null and then reads empty, so {} decodes to an extraction with
    // no items; a list of another type still fails.
    extraction.facts = object.optionalArray<MeetingReportExtraction::Fact>(QStringLiteral("facts"), readFact).value_or(QList<MeetingReportExtraction::Fact>());
    extraction.actions =
        object.optionalArray<MeetingReportExtraction::Action>(QStringLiteral("actions"), readAction).value_or(QList<MeetingReportExtraction::Action>());
    extraction.suggestions = object.optionalArray<MeetingReportExtraction::Suggestion>(QStringLiteral("suggestions"), readSuggestion)
                                 .value_or(QList<MeetingReportExtraction::Suggestion>());
    return extraction;
}

bool hasUnpairedSurrogate(const QString& text)
{
    for (qsizetype index = 0; index < text.size(); ++index) {
        const QChar unit = text.at(index);
        // A high unit followed by a low one is a pair and both are skipped; any other surrogate
        // unit, such as a high unit at the very end or a low unit on its own, is unpaired.
        if (unit.isHighSurrogate() && index + 1 < text.size() && text.at(index + 1).isLowSurrogate())
            ++index;
        else if (unit.isSurrogate())
            return true;
    }
    return false;
}

// The reply's one JSON value (any kind, as a top-level value may be).
QJsonValue parse(const QString& reply)
{
    // Reported as invalidResponse, not as a structure error, and decode lets it through since it
    // catches only DecodingFailure.
    if (hasUnpairedSurrogate(reply))
        throw MeetingIntelligenceError::invalidResponse();
    const QByteArray bytes = reply.toUtf8();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error == QJsonParseError::NoError)
        return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
    // The parser takes only arrays and objects at the top; a lone scalar is read as the one
    // element of an array around it, so "null" or "5" report what they are.
    QJsonParseError wrappedError;
    const QJsonDocument wrapped = QJsonDocument::fromJson("[" + bytes + "]", &wrappedError);
    // The size check refuses replies that parse only as several values inside the brackets: 1,2
    // becomes [1,2] with two elements and an empty reply becomes [] with none, and both end as
    // invalid JSON at response.
    if (wrappedError.error == QJsonParseError::NoError && wrapped.array().size() == 1)
        return wrapped.array().at(0);
    fail(DecodingFailure::Kind::dataCorrupted, {});
}

template<typename T>
T decode(const QString& reply, T (*read)(const QJsonValue&, const Path&))
{
    try {
        // Every reader starts from an empty path, so a failure at the top prints as response.
        return read(parse(reply), {});
    } catch (const DecodingFailure& failure) {
        const QString path = codingPathDescription(failure.path);
        switch (failure.kind) {
        case DecodingFailure::Kind::typeMismatch:
            throw MeetingIntelligenceError::responseStructure(QStringLiteral("wrong type at ") + path);
        case DecodingFailure::Kind::valueNotFound:
            throw MeetingIntelligenceError::responseStructure(QStringLiteral("null at ") + path);
        case DecodingFailure::Kind::keyNotFound:
            throw MeetingIntelligenceError::responseStructure(QStringLiteral("missing ") + path);
        case DecodingFailure::Kind::dataCorrupted:
            throw MeetingIntelligenceError::responseStructure(QStringLiteral("invalid JSON at ") + path);
        }
        // Reached only when kind holds none of the four enumerators.
        throw MeetingIntelligenceError::responseStructure(QStringLiteral("invalid response structure"));
    }
}

} // namespace

MeetingAIRunSheet decodeRunSheet(const QString& reply)
{
    // Each public decoder is decode with its top-level reader; the template deduces the result
    // type from that reader.
    return decode(reply, readRunSheet);
}

MeetingChatResponse decodeChatResponse(const QString& reply)
{
    return decode(reply, readChatResponse);
}

MeetingFacilitatorGuidance::Reply decodeGuidanceReply(const QString& reply)
{
    return decode(reply, readGuidanceReply);
}

MeetingReportExtraction decodeReportExtraction(const QString& reply)
{
    return decode(reply, readReportExtraction);
}

} // namespace MeetingStrictDecoder

QJsonObject MeetingReportExtraction::toJson() const
{
    QJsonArray factArray, actionArray, suggestionArray;
    for (const Fact& fact : facts)
        factArray.append(QJsonObject{{QStringLiteral("category"), fact.category},
                                     {QStringLiteral("segmentID"), fact.segmentID},
                                     {QStringLiteral("quote"), fact.quote}});
    for (const Action& action : actions) {
        // segmentID and quote are always written, each optional field only when set, so a present
        // but empty owner is kept as an empty string.
        QJsonObject object{{QStringLiteral("segmentID"), action.segmentID}, {QStringLiteral("quote"), action.quote}};
        const std::pair<const char*, const std::optional<QString>*> optionals[] = {
            {"owner", &action.owner},       {"ownerSegmentID", &action.ownerSegmentID}, {"ownerQuote", &action.ownerQuote},
            {"dueDate", &action.dueDate},   {"dateSegmentID", &action.dateSegmentID},   {"dateQuote", &action.dateQuote},
        };
        for (const auto& [key, value] : optionals) {
            // value points at the action's own optional, so the array of pairs holds no copies of
            // the strings.
            if (*value)
                object.insert(QLatin1String(key), **value);
        }
        actionArray.append(object);
    }
    for (const Suggestion& suggestion : suggestions)
        suggestionArray.append(QJsonObject{{QStringLiteral("question"), suggestion.question},
                                           {QStringLiteral("segmentID"), suggestion.segmentID},
                                           {QStringLiteral("quote"), suggestion.quote}});
    // All three arrays are written even when empty.
    return QJsonObject{{QStringLiteral("facts"), factArray},
                       {QStringLiteral("actions"), actionArray},
                       {QStringLiteral("suggestions"), suggestionArray}};
}
