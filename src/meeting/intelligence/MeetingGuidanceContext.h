#pragma once

#include "meeting/intelligence/Sha256.h"
#include "meeting/model/MeetingSession.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// A SHA-256 digest's 32 bytes in order, each as two lower-case hexadecimal digits; callers join
// them without a separator. Shared by the meeting fingerprints.
namespace SHA256Digest {
QStringList hexByteStrings(const QByteArray& digest);
// hexByteStrings() of the bytes' digest, joined.
QString hexDigest(const QByteArray& bytes);
} // namespace SHA256Digest

// What private guidance for a discussion point depends on, and the fingerprint that stands for
// it: guidance saved in a point is current exactly while the fingerprint saved with it equals the
// fingerprint of the meeting now. Pure functions.
namespace MeetingFacilitatorGuidance {

// The part of a discussion point guidance depends on (not its cached guidance fields).
struct TopicContent {
    QUuid id;
    QString title;
    QString question;
    QString detail;
    MeetingTopicStatus status = MeetingTopicStatus::pending;
    QString notes;
    QList<MeetingReference> references;

    bool operator==(const TopicContent&) const = default;
    QJsonObject toJson() const;
    static std::optional<TopicContent> fromJson(const QJsonValue& value);
};

// One content per point, in plan order.
QList<TopicContent> topicContents(const QList<MeetingTopic>& topics);

// 64 lower-case hexadecimal digits over the meeting's brief, current point, plan, documents and
// transcript (by start time, without segment ids); "invalid-context" when the context holds a
// number or date that cannot be encoded.
QString contextFingerprint(const MeetingSession& session);

// contextFingerprint() of an open meeting as it changes, without encoding and hashing again what
// a change left alone: the encoded documents and transcript, and the hash state after the
// documents (with the two fields sorted before them) are kept while they stay equal. Typing in a
// point's notes then costs the plan's few bytes, not the megabytes of the documents.
class ContextFingerprinter {
public:
    QString fingerprint(const MeetingSession& session);

private:
    // The hash state after the fields before the transcript and the first `segments` encoded
    // passages (without the closing bracket): a passage arriving at the end then hashes only
    // itself. Kept while those fields and passages stay equal.
    struct Tail {
        QString currentKey;
        QByteArray middle; // objective, title and topics
        qsizetype segments = 0;
        Sha256 state;
    };
    // Kept while the company and the documents stay equal.
    struct Documents {
        QString company;
        QList<MeetingDocument> documents;
        std::optional<QByteArray> json; // absent when a document's date cannot be encoded
        // The hash state after the documents, per current point (an empty key for none), so
        // moving back to a point does not hash the documents again.
        QHash<QString, Sha256> prefixes;
        std::optional<Tail> tail;
    };
    // One passage's encoded object, kept while its speaker, text and times stay equal.
    struct EncodedSegment {
        QString speaker;
        QString text;
        double startTime = 0;
        double endTime = 0;
        QByteArray json;
    };
    struct Transcript {
        QList<MeetingTranscriptSegment> segments;
        bool encodable = false; // false when a time cannot be encoded
        // The encoded passages in time order; a passage arriving encodes only itself.
        QList<EncodedSegment> encoded;
        QHash<QUuid, qsizetype> encodedByID;
        // How many passages at the start were kept, in place, from the encoding before.
        qsizetype keptInPlace = 0;
    };
    void encodeTranscript(const QList<MeetingTranscriptSegment>& transcript);
    // encodeTranscript() for passages that arrive after the encoded ones; false, with nothing
    // changed, for any other change.
    bool appendTranscript(const QList<MeetingTranscriptSegment>& transcript);
    std::optional<Documents> m_documents;
    std::optional<Transcript> m_transcript;
};

// The current point's saved guidance, untrimmed, when it was saved with `fingerprint` (the
// meeting's own when none is given) and is not blank; otherwise nothing.
std::optional<QString> storedGuidance(const MeetingSession& session, const std::optional<QString>& fingerprint = std::nullopt);

} // namespace MeetingFacilitatorGuidance
