#include "meeting/intelligence/MeetingGuidanceContext.h"

#include "meeting/model/MeetingJson.h"
#include "meeting/model/MeetingListJson.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace SHA256Digest {

QStringList hexByteStrings(const QByteArray& digest)
{
    QStringList pieces;
    pieces.reserve(digest.size());
    for (const char byte : digest)
        pieces.append(QStringLiteral("%1").arg(static_cast<unsigned char>(byte), 2, 16, QLatin1Char('0')));
    return pieces;
}

QString hexDigest(const QByteArray& bytes)
{
    return hexByteStrings(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256)).join(QString());
}

} // namespace SHA256Digest

namespace MeetingFacilitatorGuidance {

QJsonObject TopicContent::toJson() const
{
    return QJsonObject{{QStringLiteral("id"), meetingjson::uuidText(id)},
                       {QStringLiteral("title"), title},
                       {QStringLiteral("question"), question},
                       {QStringLiteral("detail"), detail},
                       {QStringLiteral("status"), meetingTopicStatusText(status)},
                       {QStringLiteral("notes"), notes},
                       {QStringLiteral("references"), meetingjson::listToJson(references)}};
}

std::optional<TopicContent> TopicContent::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    TopicContent content;
    QString status;
    if (!meetingjson::readUuid(object, QLatin1String("id"), content.id) || !meetingjson::readString(object, QLatin1String("title"), content.title)
        || !meetingjson::readString(object, QLatin1String("question"), content.question)
        || !meetingjson::readString(object, QLatin1String("detail"), content.detail)
        || !meetingjson::readString(object, QLatin1String("status"), status)
        || !meetingjson::readString(object, QLatin1String("notes"), content.notes)
        || !meetingjson::readList(object, QLatin1String("references"), content.references))
        return std::nullopt;
    const std::optional<MeetingTopicStatus> parsed = meetingTopicStatusFromText(status);
    if (!parsed)
        return std::nullopt;
    content.status = *parsed;
    return content;
}

QList<TopicContent> topicContents(const QList<MeetingTopic>& topics)
{
    QList<TopicContent> contents;
    contents.reserve(topics.size());
    for (const MeetingTopic& topic : topics)
        contents.append(TopicContent{topic.id, topic.title, topic.question, topic.detail, topic.status, topic.notes, topic.references});
    return contents;
}

namespace {

// Seconds since 2001-01-01 00:00:00 UTC, the fingerprint's form of a date; absent for a date
// that has none.
std::optional<double> referenceSeconds(const QDateTime& time)
{
    static const QDateTime epoch(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    if (!time.isValid())
        return std::nullopt;
    return static_cast<double>(epoch.msecsTo(time)) / 1000.0;
}

// The context as JSON, or nothing when a time or date cannot be encoded.
std::optional<QJsonObject> contextJson(const MeetingSession& session)
{
    QJsonObject context{{QStringLiteral("version"), 3},
                        {QStringLiteral("title"), session.title},
                        {QStringLiteral("company"), session.company},
                        {QStringLiteral("objective"), session.objective}};
    if (session.currentTopicID
        && std::any_of(session.topics.cbegin(), session.topics.cend(),
                       [&](const MeetingTopic& topic) { return topic.id == *session.currentTopicID; }))
        context.insert(QStringLiteral("currentTopicID"), meetingjson::uuidText(*session.currentTopicID));

    QJsonArray topics;
    for (const TopicContent& content : topicContents(session.topics))
        topics.append(content.toJson());
    context.insert(QStringLiteral("topics"), topics);

    QJsonArray documents;
    for (const MeetingDocument& document : session.documents) {
        QJsonObject object = document.toJson();
        const std::optional<double> importedAt = referenceSeconds(document.importedAt);
        if (!importedAt)
            return std::nullopt;
        object.insert(QStringLiteral("importedAt"), *importedAt);
        documents.append(object);
    }
    context.insert(QStringLiteral("documents"), documents);

    QList<MeetingTranscriptSegment> segments = session.transcript;
    std::stable_sort(segments.begin(), segments.end(), [](const MeetingTranscriptSegment& left, const MeetingTranscriptSegment& right) {
        return left.startTime < right.startTime;
    });
    QJsonArray transcript;
    for (const MeetingTranscriptSegment& segment : segments) {
        if (!std::isfinite(segment.startTime) || !std::isfinite(segment.endTime))
            return std::nullopt;
        transcript.append(QJsonObject{{QStringLiteral("speaker"), segment.speaker},
                                      {QStringLiteral("text"), segment.text},
                                      {QStringLiteral("start"), segment.startTime},
                                      {QStringLiteral("end"), segment.endTime}});
    }
    context.insert(QStringLiteral("transcript"), transcript);
    return context;
}

} // namespace

QString contextFingerprint(const MeetingSession& session)
{
    const std::optional<QJsonObject> context = contextJson(session);
    if (!context)
        return QStringLiteral("invalid-context");
    // QJsonObject keeps its keys sorted at every level.
    return SHA256Digest::hexDigest(QJsonDocument(*context).toJson(QJsonDocument::Compact));
}

std::optional<QString> storedGuidance(const MeetingSession& session, const std::optional<QString>& fingerprint)
{
    const std::optional<MeetingTopic> topic = session.currentTopic();
    if (!topic)
        return std::nullopt;
    const QString compared = fingerprint ? *fingerprint : contextFingerprint(session);
    if (!topic->facilitatorGuidanceFingerprint || *topic->facilitatorGuidanceFingerprint != compared)
        return std::nullopt;
    if (!topic->facilitatorGuidance || topic->facilitatorGuidance->trimmed().isEmpty())
        return std::nullopt;
    return topic->facilitatorGuidance;
}

} // namespace MeetingFacilitatorGuidance
