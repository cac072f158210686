/*
 * Converts the meeting's record types to and from JSON objects using the meetingjson helpers. Each
 * toJson() writes ids as upper-case UUID text and dates through dateText(). Each fromJson()
 * rejects a non-object, reads its keys in order and returns nothing at the first key that fails,
 * so one bad field drops the whole record and one bad element drops the whole list it sits in.
 * Topic statuses travel as fixed text, and an unknown text fails the topic.
 */
#include "meeting/model/MeetingRecords.h"

#include "meeting/model/MeetingJson.h"
#include "meeting/model/MeetingListJson.h"

using namespace meetingjson;

QString meetingTopicStatusText(MeetingTopicStatus status)
{
    switch (status) {
    case MeetingTopicStatus::pending:
        return QStringLiteral("pending");
    case MeetingTopicStatus::inProgress:
        return QStringLiteral("inProgress");
    case MeetingTopicStatus::covered:
        return QStringLiteral("covered");
    }
    // Reached only for a value outside the three enumerators, which is then written as pending.
    return QStringLiteral("pending");
}

std::optional<MeetingTopicStatus> meetingTopicStatusFromText(const QString& text)
{
    // Maps back by trying each status's text, so the two functions stay inverse: "covered" gives
    // covered, while "Covered" or "done" gives nothing.
    for (const MeetingTopicStatus status : allMeetingTopicStatuses()) {
        if (meetingTopicStatusText(status) == text)
            return status;
    }
    return std::nullopt;
}

QList<MeetingTopicStatus> allMeetingTopicStatuses()
{
    // The order here is the order in which meetingTopicStatusFromText() tries the statuses.
    return {MeetingTopicStatus::pending, MeetingTopicStatus::inProgress, MeetingTopicStatus::covered};
}

// MeetingReference

QJsonObject MeetingReference::toJson() const
{
    QJsonObject object{{QStringLiteral("id"), uuidText(id)},
                       {QStringLiteral("documentID"), uuidText(documentID)},
                       {QStringLiteral("documentName"), documentName},
                       {QStringLiteral("excerpt"), excerpt}};
    // An absent page is left out of the object rather than written as null.
    if (page)
        object.insert(QStringLiteral("page"), *page);
    return object;
}

std::optional<MeetingReference> MeetingReference::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    MeetingReference reference;
    // page is optional: missing or null reads as absent, while a value of another type fails the
    // whole reference.
    if (!readUuid(object, QLatin1String("id"), reference.id) || !readUuid(object, QLatin1String("documentID"), reference.documentID)
        || !readString(object, QLatin1String("documentName"), reference.documentName)
        || !readOptionalInt(object, QLatin1String("page"), reference.page)
        || !readString(object, QLatin1String("excerpt"), reference.excerpt))
        return std::nullopt;
    return reference;
}

// MeetingTopic

QJsonObject MeetingTopic::toJson() const
{
    QJsonObject object{{QStringLiteral("id"), uuidText(id)},
                       {QStringLiteral("title"), title},
                       {QStringLiteral("question"), question},
                       {QStringLiteral("detail"), detail},
                       {QStringLiteral("status"), meetingTopicStatusText(status)},
                       {QStringLiteral("notes"), notes},
                       {QStringLiteral("references"), listToJson(references)}};
    // The three guidance fields are optional on both sides: written only when set, and a topic
    // without them reads with them absent.
    if (facilitatorGuidance)
        object.insert(QStringLiteral("facilitatorGuidance"), *facilitatorGuidance);
    if (facilitatorGuidanceFingerprint)
        object.insert(QStringLiteral("facilitatorGuidanceFingerprint"), *facilitatorGuidanceFingerprint);
    if (facilitatorGuidanceUpdatedAt)
        object.insert(QStringLiteral("facilitatorGuidanceUpdatedAt"), dateText(*facilitatorGuidanceUpdatedAt));
    return object;
}

std::optional<MeetingTopic> MeetingTopic::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    MeetingTopic topic;
    // Status is read as text first and mapped only after every other key has succeeded.
    QString status;
    if (!readUuid(object, QLatin1String("id"), topic.id) || !readString(object, QLatin1String("title"), topic.title)
        || !readString(object, QLatin1String("question"), topic.question)
        || !readString(object, QLatin1String("detail"), topic.detail) || !readString(object, QLatin1String("status"), status)
        || !readString(object, QLatin1String("notes"), topic.notes)
        || !readList(object, QLatin1String("references"), topic.references)
        || !readOptionalString(object, QLatin1String("facilitatorGuidance"), topic.facilitatorGuidance)
        || !readOptionalString(object, QLatin1String("facilitatorGuidanceFingerprint"), topic.facilitatorGuidanceFingerprint)
        || !readOptionalDate(object, QLatin1String("facilitatorGuidanceUpdatedAt"), topic.facilitatorGuidanceUpdatedAt))
        return std::nullopt;
    const std::optional<MeetingTopicStatus> parsed = meetingTopicStatusFromText(status);
    // An unknown status text fails the topic just as a missing key would.
    if (!parsed)
        return std::nullopt;
    topic.status = *parsed;
    return topic;
}

// MeetingDocumentPage

QJsonObject MeetingDocumentPage::toJson() const
{
    return QJsonObject{{QStringLiteral("number"), number}, {QStringLiteral("text"), text}};
}

std::optional<MeetingDocumentPage> MeetingDocumentPage::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    MeetingDocumentPage page;
    // number must pass readInt's whole-number check; text must be a JSON string, though it may be
    // empty.
    if (!readInt(object, QLatin1String("number"), page.number) || !readString(object, QLatin1String("text"), page.text))
        return std::nullopt;
    return page;
}

std::optional<QList<MeetingDocumentPage>> MeetingDocumentPage::listFromJson(const QJsonValue& value)
{
    // Fails the whole list when the value is not an array or when any single page fails.
    return readListValue<MeetingDocumentPage>(value);
}

QJsonArray MeetingDocumentPage::listToJson(const QList<MeetingDocumentPage>& pages)
{
    return meetingjson::listToJson(pages);
}

// MeetingDocument

QJsonObject MeetingDocument::toJson() const
{
    return QJsonObject{{QStringLiteral("id"), uuidText(id)},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("storedFileName"), storedFileName},
                       {QStringLiteral("pages"), listToJson(pages)},
                       {QStringLiteral("importedAt"), dateText(importedAt)}};
}

std::optional<MeetingDocument> MeetingDocument::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    MeetingDocument document;
    if (!readUuid(object, QLatin1String("id"), document.id) || !readString(object, QLatin1String("name"), document.name)
        || !readString(object, QLatin1String("storedFileName"), document.storedFileName)
        || !readList(object, QLatin1String("pages"), document.pages)
        || !readDate(object, QLatin1String("importedAt"), document.importedAt))
        return std::nullopt;
    return document;
}

// MeetingChatMessage

QJsonObject MeetingChatMessage::toJson() const
{
    return QJsonObject{{QStringLiteral("id"), uuidText(id)},
                       {QStringLiteral("role"), role},
                       {QStringLiteral("text"), text},
                       {QStringLiteral("createdAt"), dateText(createdAt)}};
}

std::optional<MeetingChatMessage> MeetingChatMessage::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    MeetingChatMessage message;
    if (!readUuid(object, QLatin1String("id"), message.id) || !readString(object, QLatin1String("role"), message.role)
        || !readString(object, QLatin1String("text"), message.text)
        || !readDate(object, QLatin1String("createdAt"), message.createdAt))
        return std::nullopt;
    return message;
}

// MeetingTranscriptSegment

QJsonObject MeetingTranscriptSegment::toJson() const
{
    return QJsonObject{{QStringLiteral("id"), uuidText(id)},
                       {QStringLiteral("speaker"), speaker},
                       {QStringLiteral("text"), text},
                       {QStringLiteral("startTime"), startTime},
                       {QStringLiteral("endTime"), endTime}};
}

std::optional<MeetingTranscriptSegment> MeetingTranscriptSegment::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    MeetingTranscriptSegment segment;
    if (!readUuid(object, QLatin1String("id"), segment.id) || !readString(object, QLatin1String("speaker"), segment.speaker)
        || !readString(object, QLatin1String("text"), segment.text)
        || !readDouble(object, QLatin1String("startTime"), segment.startTime)
        || !readDouble(object, QLatin1String("endTime"), segment.endTime))
        return std::nullopt;
    return segment;
}
