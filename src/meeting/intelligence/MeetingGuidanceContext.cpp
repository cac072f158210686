/*
 * Builds the JSON context that a discussion point's guidance depends on and reduces it to a
 * SHA-256 fingerprint, in two ways that must yield the same bytes. contextFingerprint() assembles
 * the whole object (version, brief fields, named current point, plan, documents with their import
 * dates as seconds since 2001, and the transcript sorted by start time) and hashes its compact
 * text. ContextFingerprinter::fingerprint() writes that text piece by piece in sorted key order.
 * It caches encoded documents, hash states per current point, encoded passages and a tail state,
 * so unchanged parts are neither encoded nor hashed again. storedGuidance() compares a point's
 * saved fingerprint with the current one.
 */
#include "meeting/intelligence/MeetingGuidanceContext.h"

#include "meeting/intelligence/MeetingCompactJson.h"
#include "meeting/model/MeetingJson.h"
#include "meeting/model/MeetingListJson.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include <algorithm>
#include <bit>
#include <cmath>

namespace SHA256Digest {

// Each byte is cast to unsigned char first so bytes above 0x7f print as two hex digits rather than
// a negative number; the width of 2 with '0' fill turns byte 0x0a into "0a", not "a".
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

// Status is written as its text form and references through the shared list encoder, so fromJson()
// can read back exactly these seven keys.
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

// All seven keys must be present and readable, and the status text must name a known status; any
// failure yields nothing rather than a partly filled content.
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

// Only the fields guidance depends on are copied, so a point's cached guidance and its fingerprint
// never feed into the fingerprint itself.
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
    // The epoch is built once; msecsTo() gives whole milliseconds, so 2001-01-01 00:00:01.500 UTC
    // becomes 1.5. An invalid date yields nothing, which makes the whole context unencodable.
    static const QDateTime epoch(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    if (!time.isValid())
        return std::nullopt;
    return static_cast<double>(epoch.msecsTo(time)) / 1000.0;
}

// The current point's id when it names a point of the plan.
std::optional<QUuid> namedCurrentTopic(const MeetingSession& session)
{
    // A current id that names no point of the plan counts as none, so the "currentTopicID" key is
    // left out rather than pointing nowhere.
    if (session.currentTopicID
        && std::any_of(session.topics.cbegin(), session.topics.cend(),
                       [&](const MeetingTopic& topic) { return topic.id == *session.currentTopicID; }))
        return session.currentTopicID;
    return std::nullopt;
}

QJsonArray topicsJson(const QList<MeetingTopic>& topics)
{
    QJsonArray array;
    for (const TopicContent& content : topicContents(topics))
        array.append(content.toJson());
    return array;
}

// One document with an invalid import date fails the whole array, and with it the context.
std::optional<QJsonArray> documentsJson(const QList<MeetingDocument>& documents)
{
    QJsonArray array;
    for (const MeetingDocument& document : documents) {
        QJsonObject object = document.toJson();
        const std::optional<double> importedAt = referenceSeconds(document.importedAt);
        if (!importedAt)
            return std::nullopt;
        object.insert(QStringLiteral("importedAt"), *importedAt);
        array.append(object);
    }
    return array;
}

std::optional<QJsonArray> transcriptJson(const QList<MeetingTranscriptSegment>& transcript)
{
    // The copy is sorted stably, so segments with equal start times keep their stored order;
    // encodeTranscript() and appendTranscript() must reproduce this order exactly.
    QList<MeetingTranscriptSegment> segments = transcript;
    std::stable_sort(segments.begin(), segments.end(), [](const MeetingTranscriptSegment& left, const MeetingTranscriptSegment& right) {
        return left.startTime < right.startTime;
    });
    QJsonArray array;
    for (const MeetingTranscriptSegment& segment : segments) {
        // NaN and infinite times cannot be written as JSON numbers, so one such segment makes the
        // transcript unencodable.
        if (!std::isfinite(segment.startTime) || !std::isfinite(segment.endTime))
            return std::nullopt;
        array.append(QJsonObject{{QStringLiteral("speaker"), segment.speaker},
                                 {QStringLiteral("text"), segment.text},
                                 {QStringLiteral("start"), segment.startTime},
                                 {QStringLiteral("end"), segment.endTime}});
    }
    return array;
}

// The context as JSON, or nothing when a time or date cannot be encoded.
std::optional<QJsonObject> contextJson(const MeetingSession& session)
{
    // The version here must match the "version":3 that ContextFingerprinter::fingerprint() appends
    // as literal text, or the two fingerprints diverge.
    QJsonObject context{{QStringLiteral("version"), 3},
                        {QStringLiteral("title"), session.title},
                        {QStringLiteral("company"), session.company},
                        {QStringLiteral("objective"), session.objective}};
    if (const std::optional<QUuid> current = namedCurrentTopic(session))
        context.insert(QStringLiteral("currentTopicID"), meetingjson::uuidText(*current));
    context.insert(QStringLiteral("topics"), topicsJson(session.topics));
    const std::optional<QJsonArray> documents = documentsJson(session.documents);
    const std::optional<QJsonArray> transcript = transcriptJson(session.transcript);
    // Both arrays are built before either is checked, and either failing fails the context.
    if (!documents || !transcript)
        return std::nullopt;
    context.insert(QStringLiteral("documents"), *documents);
    context.insert(QStringLiteral("transcript"), *transcript);
    return context;
}

// Compact JSON text of one value, as it appears inside an enclosing document.
QByteArray compact(const QJsonArray& array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

// Each piece written this way must equal the text QJsonDocument would produce inside the enclosing
// object, because fingerprint() must hash the same bytes as contextFingerprint().
QByteArray compact(const QString& text)
{
    QByteArray out;
    MeetingCompactJson::appendString(out, text);
    return out;
}

// One passage's compact object, keys in the order QJsonObject keeps them. Written in `scratch`,
// which keeps its room from passage to passage, and copied out at its exact size.
QByteArray compactPassage(QByteArray& scratch, const MeetingTranscriptSegment& segment)
{
    // The keys are written in alphabetical order (end, speaker, start, text), which is the order
    // transcriptJson()'s objects take when serialized.
    scratch.resize(0);
    scratch.append("{\"end\":");
    MeetingCompactJson::appendNumber(scratch, segment.endTime);
    scratch.append(",\"speaker\":");
    MeetingCompactJson::appendString(scratch, segment.speaker);
    scratch.append(",\"start\":");
    MeetingCompactJson::appendNumber(scratch, segment.startTime);
    scratch.append(",\"text\":");
    MeetingCompactJson::appendString(scratch, segment.text);
    scratch.append('}');
    return QByteArray(scratch.constData(), scratch.size());
}

} // namespace

QString contextFingerprint(const MeetingSession& session)
{
    const std::optional<QJsonObject> context = contextJson(session);
    // "invalid-context" is not a 64-digit hex string, so it cannot equal a real digest.
    if (!context)
        return QStringLiteral("invalid-context");
    // QJsonObject keeps its keys sorted at every level.
    return SHA256Digest::hexDigest(QJsonDocument(*context).toJson(QJsonDocument::Compact));
}

QString ContextFingerprinter::fingerprint(const MeetingSession& session)
{
    // The bytes of contextFingerprint(), written piece by piece in the sorted key order company,
    // currentTopicID, documents, objective, title, topics, transcript, version.
    const std::optional<QUuid> current = namedCurrentTopic(session);
    // The document cache is rebuilt when the company or the documents change. The new Documents
    // starts with no prefixes and no tail, since both were hashed after the old company and
    // documents.
    if (!m_documents || m_documents->company != session.company || m_documents->documents != session.documents) {
        const std::optional<QJsonArray> documents = documentsJson(session.documents);
        m_documents = Documents{session.company, session.documents, documents ? std::optional<QByteArray>(compact(*documents)) : std::nullopt, {}, {}};
    }
    // A failed encoding stays cached, so unchanged unencodable documents are not re-encoded on
    // every call.
    if (!m_documents->json)
        return QStringLiteral("invalid-context");
    const QString currentKey = current ? meetingjson::uuidText(*current) : QString();
    auto prefix = m_documents->prefixes.constFind(currentKey);
    if (prefix == m_documents->prefixes.constEnd()) {
        Sha256 state;
        state.addData(QByteArrayLiteral("{\"company\":") + compact(session.company));
        if (current)
            state.addData(QByteArrayLiteral(",\"currentTopicID\":") + compact(currentKey));
        state.addData(QByteArrayLiteral(",\"documents\":"));
        state.addData(*m_documents->json);
        prefix = m_documents->prefixes.insert(currentKey, state);
    }
    std::optional<Tail>& tail = m_documents->tail;
    // The transcript is re-encoded only when the segment list differs. The tail stays valid only
    // if every passage it hashed kept its position: if a tail over 5 passages finds just 3 kept in
    // place, it is dropped, but after a pure append keptInPlace covers all 5.
    if (!m_transcript || m_transcript->segments != session.transcript) {
        encodeTranscript(session.transcript);
        if (tail && tail->segments > m_transcript->keptInPlace)
            tail.reset();
    }
    if (!m_transcript->encodable)
        return QStringLiteral("invalid-context");

    // Objective, title and plan are small, so they are re-encoded on each call and compared with
    // the tail's copy rather than tracked.
    const QByteArray middle = QByteArrayLiteral(",\"objective\":") + compact(session.objective) + QByteArrayLiteral(",\"title\":")
        + compact(session.title) + QByteArrayLiteral(",\"topics\":") + compact(topicsJson(session.topics))
        + QByteArrayLiteral(",\"transcript\":");
    const QList<EncodedSegment>& encoded = m_transcript->encoded;
    // The tail restarts from the cached prefix when the current point or the middle text changed,
    // or when the encoding now holds fewer passages than the tail hashed.
    if (!tail || tail->currentKey != currentKey || tail->middle != middle || tail->segments > encoded.size()) {
        Sha256 state = *prefix;
        state.addData(middle);
        state.addData("[", 1);
        tail = Tail{currentKey, middle, 0, state};
    }
    // Only passages past the tail are hashed, each after a comma except the array's first: a tail
    // at 3 with 5 encoded adds ",p3,p4".
    for (qsizetype index = tail->segments; index < encoded.size(); ++index) {
        if (index > 0)
            tail->state.addData(",", 1);
        tail->state.addData(encoded.at(index).json);
    }
    tail->segments = encoded.size();
    // The closing text is added to a copy so the cached tail stays open for passages that arrive
    // later.
    Sha256 state = tail->state;
    state.addData(QByteArrayLiteral("],\"version\":3}"));
    return SHA256Digest::hexByteStrings(state.result()).join(QString());
}

bool ContextFingerprinter::appendTranscript(const QList<MeetingTranscriptSegment>& transcript)
{
    // Passages added after the encoded ones, none of them starting before the last encoded one,
    // sort after all of those (a stable sort keeps the earlier ones first on a tie): only they are
    // sorted and encoded, and the rest is kept as it is.
    if (!m_transcript || !m_transcript->encodable)
        return false;
    // Every check below runs before anything is changed, so each false return leaves the cache
    // exactly as it was.
    Transcript& kept = *m_transcript;
    const qsizetype before = kept.segments.size();
    // The new list must be strictly longer and start with the old list element for element; a
    // shorter list or any edit among the old segments falls back to full encoding.
    if (transcript.size() <= before || !std::equal(kept.segments.cbegin(), kept.segments.cend(), transcript.cbegin()))
        return false;
    QList<MeetingTranscriptSegment> added = transcript.mid(before);
    std::stable_sort(added.begin(), added.end(), [](const MeetingTranscriptSegment& left, const MeetingTranscriptSegment& right) {
        return left.startTime < right.startTime;
    });
    for (const MeetingTranscriptSegment& segment : std::as_const(added)) {
        if (!std::isfinite(segment.startTime) || !std::isfinite(segment.endTime))
            return false;
    }
    // After sorting, the first added passage is the earliest. If it starts before the last encoded
    // passage, a full sort would place it among the old ones, so the append is refused; an equal
    // start is fine because the stable sort keeps the older passage first.
    if (!kept.encoded.isEmpty() && !(added.first().startTime >= kept.encoded.last().startTime))
        return false;
    QByteArray scratch;
    for (const MeetingTranscriptSegment& segment : std::as_const(added)) {
        kept.encodedByID.insert(segment.id, kept.encoded.size());
        kept.encoded.append(EncodedSegment{segment.speaker, segment.text, segment.startTime, segment.endTime, compactPassage(scratch, segment)});
    }
    kept.segments = transcript;
    // All old passages stay at their positions, so a tail over any of them remains usable.
    kept.keptInPlace = before;
    return true;
}

void ContextFingerprinter::encodeTranscript(const QList<MeetingTranscriptSegment>& transcript)
{
    if (appendTranscript(transcript))
        return;
    // The passages of compact(transcriptJson(transcript)): a value's compact text does not depend
    // on where it stands in an array, so the passages' objects are kept and joined when hashed.
    QList<MeetingTranscriptSegment> segments = transcript;
    std::stable_sort(segments.begin(), segments.end(), [](const MeetingTranscriptSegment& left, const MeetingTranscriptSegment& right) {
        return left.startTime < right.startTime;
    });
    // The previous encoding is moved out so its passages can be reused, and m_transcript is
    // replaced only once the new one is complete.
    Transcript previous = m_transcript ? std::move(*m_transcript) : Transcript{};
    Transcript next{transcript, false, {}, {}, 0};
    next.encoded.reserve(segments.size());
    const auto sameContent = [](const EncodedSegment& kept, const MeetingTranscriptSegment& segment) {
        // Bit for bit: 0 and -0 are equal numbers but encode differently.
        return std::bit_cast<quint64>(kept.startTime) == std::bit_cast<quint64>(segment.startTime)
            && std::bit_cast<quint64>(kept.endTime) == std::bit_cast<quint64>(segment.endTime) && kept.speaker == segment.speaker
            && kept.text == segment.text;
    };
    bool encodable = true;
    QByteArray scratch;
    for (qsizetype index = 0; index < segments.size(); ++index) {
        const MeetingTranscriptSegment& segment = segments.at(index);
        if (!std::isfinite(segment.startTime) || !std::isfinite(segment.endTime)) {
            encodable = false;
            break;
        }
        const EncodedSegment* kept = nullptr;
        bool inPlace = false;
        // Reuse is tried at the same position first and then by segment id, which catches a
        // passage moved in time order with unchanged content. Only the leading run of in-place
        // reuses counts toward keptInPlace: in place, in place, new, in place gives 2.
        if (index < previous.encoded.size() && sameContent(previous.encoded.at(index), segment)) {
            kept = &previous.encoded.at(index);
            inPlace = true;
        } else if (const auto found = previous.encodedByID.constFind(segment.id);
                   found != previous.encodedByID.constEnd() && sameContent(previous.encoded.at(*found), segment)) {
            kept = &previous.encoded.at(*found);
        }
        if (kept) {
            if (inPlace && next.keptInPlace == index)
                ++next.keptInPlace;
            next.encoded.append(*kept);
        } else {
            next.encoded.append(EncodedSegment{segment.speaker, segment.text, segment.startTime, segment.endTime, compactPassage(scratch, segment)});
        }
        // Each id maps to its index in the sorted order; when ids repeat, the later index wins.
        next.encodedByID.insert(segment.id, index);
    }
    next.encodable = encodable;
    // An unencodable transcript keeps no passages, so nothing partial is reused. It still records
    // the segment list, so fingerprint() does not retry until the transcript changes, and
    // appendTranscript() refuses it.
    if (!encodable) {
        next.encoded.clear();
        next.encodedByID.clear();
        next.keptInPlace = 0;
    }
    m_transcript = std::move(next);
}

std::optional<QString> storedGuidance(const MeetingSession& session, const std::optional<QString>& fingerprint)
{
    // The fingerprint can be passed in, for example from a ContextFingerprinter, so the whole
    // context is not hashed again. Guidance that is missing or only white space counts as none,
    // but guidance that is returned is untrimmed.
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
