/*
 * Builds, queries and serialises the meeting record declared in MeetingSession.h. newDraft() seeds
 * a fresh record, and currentTopic(), coveredTopics() and plainTranscript() derive views from the
 * topics and transcript without changing them. toJson() writes every required key and adds each
 * optional key only when its value is present. fromJson() reads the keys back through the
 * meetingjson readers and rejects the whole record on the first key that fails. unwritableReason()
 * finds the values that toJson() could not write in a form that reads back.
 */
#include "meeting/model/MeetingSession.h"

#include "meeting/model/MeetingJson.h"
#include "meeting/model/MeetingListJson.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>

using namespace meetingjson;

QString MeetingSession::defaultTitle()
{
    return QStringLiteral("New discovery meeting");
}

QString MeetingSession::defaultObjective()
{
    return QStringLiteral("Understand how the company works, identify repetitive processes and explore useful AI opportunities.");
}

QString MeetingSession::defaultGuidance()
{
    return QStringLiteral("Add your meeting documents and prepare a run sheet, or add your own discussion points.");
}

// Only the listed fields are set. The lists stay empty, the optionals absent and the three flags
// false, so a saved draft writes none of the optional keys.
MeetingSession MeetingSession::newDraft()
{
    MeetingSession session;
    session.id = QUuid::createUuid();
    session.title = defaultTitle();
    session.objective = defaultObjective();
    session.createdAt = QDateTime::currentDateTimeUtc();
    session.updatedAt = QDateTime::currentDateTimeUtc();
    session.status = QLatin1String(statusDraft);
    session.guidance = defaultGuidance();
    return session;
}

std::optional<MeetingTopic> MeetingSession::currentTopic() const
{
    // An id that names no topic, for example one whose topic was removed, is not an error; the
    // search falls through to the status rule below.
    if (currentTopicID) {
        for (const MeetingTopic& topic : topics) {
            if (topic.id == *currentTopicID)
                return topic;
        }
    }
    // With statuses covered, inProgress, pending, the second topic is returned. When every topic
    // is covered, the first one is returned.
    for (const MeetingTopic& topic : topics) {
        if (topic.status != MeetingTopicStatus::covered)
            return topic;
    }
    if (!topics.isEmpty())
        return topics.first();
    return std::nullopt;
}

int MeetingSession::coveredTopics() const
{
    return static_cast<int>(std::count_if(topics.cbegin(), topics.cend(),
                                          [](const MeetingTopic& topic) { return topic.status == MeetingTopicStatus::covered; }));
}

namespace {

// Whole seconds of a start time: cut toward zero, 0 below zero, and 0 for a time that is not a
// finite number or lies beyond the range of a 64-bit integer.
qint64 wholeSeconds(double startTime)
{
    // 9.2e18 lies just below the largest qint64 (about 9.22e18), so the cast further down never
    // overflows.
    if (!std::isfinite(startTime) || startTime >= 9.2e18)
        return 0;
    // For example, 125.7 gives 125, and -3.2 gives -3, which then becomes 0.
    const double truncated = std::trunc(startTime);
    return truncated < 0 ? 0 : static_cast<qint64>(truncated);
}

} // namespace

QString MeetingSession::plainTranscript() const
{
    // Sorting works on a copy, so the stored transcript keeps its order. stable_sort keeps
    // passages with equal start times in their stored order.
    QList<MeetingTranscriptSegment> sorted = transcript;
    std::stable_sort(sorted.begin(), sorted.end(), [](const MeetingTranscriptSegment& left, const MeetingTranscriptSegment& right) {
        return left.startTime < right.startTime;
    });
    QStringList lines;
    lines.reserve(sorted.size());
    for (const MeetingTranscriptSegment& segment : sorted) {
        const qint64 seconds = wholeSeconds(segment.startTime);
        // A start of 125.7 s prints "[02:05] Speaker: text". Minutes are not wrapped into hours:
        // 3725 s prints "[62:05]", and 6000 s or more prints three minute digits, because the
        // width of 2 is only a minimum.
        lines.append(QStringLiteral("[%1:%2] %3: %4")
                         .arg(seconds / 60, 2, 10, QLatin1Char('0'))
                         .arg(seconds % 60, 2, 10, QLatin1Char('0'))
                         .arg(segment.speaker, segment.text));
    }
    // An empty transcript gives an empty string.
    return lines.join(QStringLiteral("\n\n"));
}

// The first problem found is reported, checked in this order: duration, transcript times, session
// dates, document dates, chat dates, then guidance dates. A guidance date is checked only when
// present.
std::optional<QString> MeetingSession::unwritableReason() const
{
    if (!std::isfinite(durationSeconds))
        return QStringLiteral("its recorded duration is not a finite number");
    for (const MeetingTranscriptSegment& segment : transcript) {
        if (!std::isfinite(segment.startTime) || !std::isfinite(segment.endTime))
            return QStringLiteral("a transcript passage has a time that is not a finite number");
    }
    if (!isWritableDate(createdAt) || !isWritableDate(updatedAt))
        return QStringLiteral("its creation or change date cannot be written");
    for (const MeetingDocument& document : documents) {
        if (!isWritableDate(document.importedAt))
            return QStringLiteral("a document's import date cannot be written");
    }
    for (const MeetingChatMessage& message : chat) {
        if (!isWritableDate(message.createdAt))
            return QStringLiteral("a chat message's date cannot be written");
    }
    for (const MeetingTopic& topic : topics) {
        if (topic.facilitatorGuidanceUpdatedAt && !isWritableDate(*topic.facilitatorGuidanceUpdatedAt))
            return QStringLiteral("a discussion point's guidance date cannot be written");
    }
    return std::nullopt;
}

namespace {

QJsonArray stringArray(const QList<QString>& texts)
{
    QJsonArray array;
    for (const QString& text : texts)
        array.append(text);
    return array;
}

// out is cleared first, and a single non-string element fails the whole list. A missing or null
// value is not an array, so it fails too; that is what makes recordingFiles a required key.
bool readStringList(const QJsonValue& value, QList<QString>& out)
{
    if (!value.isArray())
        return false;
    out.clear();
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isString())
            return false;
        out.append(element.toString());
    }
    return true;
}

// Absent and null both leave out empty and succeed. A present value must be an array of strings,
// or the read fails.
bool readOptionalStringList(const QJsonObject& object, QLatin1String key, std::optional<QList<QString>>& out)
{
    const QJsonValue value = object.value(key);
    out.reset();
    if (value.isUndefined() || value.isNull())
        return true;
    QList<QString> texts;
    if (!readStringList(value, texts))
        return false;
    out = texts;
    return true;
}

QJsonArray uuidArray(const QList<QUuid>& ids)
{
    QJsonArray array;
    for (const QUuid& id : ids)
        array.append(uuidText(id));
    return array;
}

// Each element must be a string that parseUuid accepts; one bad element fails the list.
bool readUuidList(const QJsonValue& value, QList<QUuid>& out)
{
    if (!value.isArray())
        return false;
    out.clear();
    for (const QJsonValue& element : value.toArray()) {
        const std::optional<QUuid> id = element.isString() ? parseUuid(element.toString()) : std::nullopt;
        if (!id)
            return false;
        out.append(*id);
    }
    return true;
}

} // namespace

QJsonObject MeetingSession::toJson() const
{
    // durationSeconds is stored as a JSON number. A non-finite value cannot be stored that way,
    // which is why unwritableReason() checks it.
    QJsonObject object{{QStringLiteral("id"), uuidText(id)},
                       {QStringLiteral("title"), title},
                       {QStringLiteral("company"), company},
                       {QStringLiteral("objective"), objective},
                       {QStringLiteral("createdAt"), dateText(createdAt)},
                       {QStringLiteral("updatedAt"), dateText(updatedAt)},
                       {QStringLiteral("durationSeconds"), durationSeconds},
                       {QStringLiteral("status"), status},
                       {QStringLiteral("documents"), listToJson(documents)},
                       {QStringLiteral("topics"), listToJson(topics)},
                       {QStringLiteral("transcript"), listToJson(transcript)},
                       {QStringLiteral("chat"), listToJson(chat)},
                       {QStringLiteral("guidance"), guidance},
                       {QStringLiteral("finalDocument"), finalDocument},
                       {QStringLiteral("recordingFiles"), stringArray(recordingFiles)},
                       {QStringLiteral("cloudGuidanceEnabled"), cloudGuidanceEnabled},
                       {QStringLiteral("consentAcknowledged"), consentAcknowledged},
                       {QStringLiteral("captureTeamsAudio"), captureTeamsAudio}};
    // Optional keys are inserted only when present. An absent optional is therefore left out of
    // the JSON, while an empty list or map is written as [] or {}, so the two stay distinct after
    // a round trip.
    if (currentTopicID)
        object.insert(QStringLiteral("currentTopicID"), uuidText(*currentTopicID));
    if (logoFileName)
        object.insert(QStringLiteral("logoFileName"), *logoFileName);
    if (recordingHistoryIDs) {
        QJsonObject map;
        // Each map keeps its string keys as they are; only the values are turned into UUID text,
        // or into arrays of it.
        for (auto it = recordingHistoryIDs->cbegin(); it != recordingHistoryIDs->cend(); ++it)
            map.insert(it.key(), uuidText(it.value()));
        object.insert(QStringLiteral("recordingHistoryIDs"), map);
    }
    if (transcribedRecordingFiles)
        object.insert(QStringLiteral("transcribedRecordingFiles"), stringArray(*transcribedRecordingFiles));
    if (historySavedRecordingFiles)
        object.insert(QStringLiteral("historySavedRecordingFiles"), stringArray(*historySavedRecordingFiles));
    if (recordingTranscriptIDs) {
        QJsonObject map;
        for (auto it = recordingTranscriptIDs->cbegin(); it != recordingTranscriptIDs->cend(); ++it)
            map.insert(it.key(), uuidArray(it.value()));
        object.insert(QStringLiteral("recordingTranscriptIDs"), map);
    }
    if (hasPreparedDiscussionPlan)
        object.insert(QStringLiteral("hasPreparedDiscussionPlan"), *hasPreparedDiscussionPlan);
    return object;
}

std::optional<MeetingSession> MeetingSession::fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    // The record starts default-constructed, so every optional field stays absent unless its key
    // is read below.
    MeetingSession session;
    // The chain short-circuits, so reading stops at the first failure and nothing partial is
    // returned. recordingFiles is read with readStringList directly, so that key is required,
    // unlike the two optional string lists read later.
    if (!readUuid(object, QLatin1String("id"), session.id) || !readString(object, QLatin1String("title"), session.title)
        || !readString(object, QLatin1String("company"), session.company)
        || !readString(object, QLatin1String("objective"), session.objective)
        || !readDate(object, QLatin1String("createdAt"), session.createdAt)
        || !readDate(object, QLatin1String("updatedAt"), session.updatedAt)
        || !readDouble(object, QLatin1String("durationSeconds"), session.durationSeconds)
        || !readString(object, QLatin1String("status"), session.status)
        || !readList(object, QLatin1String("documents"), session.documents)
        || !readList(object, QLatin1String("topics"), session.topics)
        || !readOptionalUuid(object, QLatin1String("currentTopicID"), session.currentTopicID)
        || !readList(object, QLatin1String("transcript"), session.transcript)
        || !readList(object, QLatin1String("chat"), session.chat)
        || !readString(object, QLatin1String("guidance"), session.guidance)
        || !readString(object, QLatin1String("finalDocument"), session.finalDocument)
        || !readOptionalString(object, QLatin1String("logoFileName"), session.logoFileName)
        || !readStringList(object.value(QLatin1String("recordingFiles")), session.recordingFiles)
        || !readBool(object, QLatin1String("cloudGuidanceEnabled"), session.cloudGuidanceEnabled)
        || !readBool(object, QLatin1String("consentAcknowledged"), session.consentAcknowledged)
        || !readBool(object, QLatin1String("captureTeamsAudio"), session.captureTeamsAudio)
        || !readOptionalStringList(object, QLatin1String("transcribedRecordingFiles"), session.transcribedRecordingFiles)
        || !readOptionalStringList(object, QLatin1String("historySavedRecordingFiles"), session.historySavedRecordingFiles)
        || !readOptionalBool(object, QLatin1String("hasPreparedDiscussionPlan"), session.hasPreparedDiscussionPlan))
        return std::nullopt;

    // A missing or null key leaves the map absent. Any other non-object value, or a single member
    // that is not a UUID string, rejects the whole session.
    const QJsonValue historyIDs = object.value(QLatin1String("recordingHistoryIDs"));
    if (!historyIDs.isUndefined() && !historyIDs.isNull()) {
        if (!historyIDs.isObject())
            return std::nullopt;
        QMap<QString, QUuid> map;
        const QJsonObject members = historyIDs.toObject();
        for (auto it = members.constBegin(); it != members.constEnd(); ++it) {
            const std::optional<QUuid> id = it.value().isString() ? parseUuid(it.value().toString()) : std::nullopt;
            if (!id)
                return std::nullopt;
            map.insert(it.key(), *id);
        }
        session.recordingHistoryIDs = map;
    }
    const QJsonValue transcriptIDs = object.value(QLatin1String("recordingTranscriptIDs"));
    // The same rule applies here. Each member must be an array of UUID strings, and an empty array
    // is kept as an empty list.
    if (!transcriptIDs.isUndefined() && !transcriptIDs.isNull()) {
        if (!transcriptIDs.isObject())
            return std::nullopt;
        QMap<QString, QList<QUuid>> map;
        const QJsonObject members = transcriptIDs.toObject();
        for (auto it = members.constBegin(); it != members.constEnd(); ++it) {
            QList<QUuid> ids;
            if (!readUuidList(it.value(), ids))
                return std::nullopt;
            map.insert(it.key(), ids);
        }
        session.recordingTranscriptIDs = map;
    }
    return session;
}
