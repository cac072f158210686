/*
 * Decides when a new meeting gets its automatic first plan, fingerprints its brief, and merges a
 * prepared plan into the live meeting. The fingerprint is a SHA-256 over hand-built compact JSON
 * with keys in sorted order; BriefFingerprinter caches the state after company and documents, and
 * each call appends the objective and title. merge first checks that the snapshot taken before
 * preparation still matches the current meeting. It then gathers duplicate keys from both plans
 * and appends only the prepared points whose keys are new.
 */
#include "meeting/intelligence/MeetingRunSheetMerge.h"

#include "meeting/intelligence/MeetingAssistantActions.h"
#include "meeting/intelligence/MeetingGuidanceContext.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTimeZone>

#include <algorithm>
#include <initializer_list>

namespace MeetingRunSheetMerge {

bool isReadyForInitialPlan(const MeetingSession& session)
{
    // A hasPreparedDiscussionPlan of anything but true counts as not prepared, and an objective of
    // only spaces counts as missing.
    return session.cloudGuidanceEnabled && session.hasPreparedDiscussionPlan != true && session.topics.isEmpty() && session.transcript.isEmpty()
        && session.recordingFiles.isEmpty() && !session.objective.trimmed().isEmpty();
}

namespace {

// A JSON string value as it stands inside the compact document.
QByteArray compactText(const QString& text)
{
    // QJsonDocument takes no top-level string, so the text goes into a one-element array and the
    // brackets are cut off: for ab the array prints as ["ab"], six bytes, and mid(1, 4) keeps "ab"
    // with its quotes and any escapes.
    const QByteArray wrapped = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

// The documents in their stored coding with the import date as seconds since 2001-01-01 UTC;
// nothing when a date has no such value.
std::optional<QByteArray> documentsJsonText(const QList<MeetingDocument>& documents)
{
    static const QDateTime epoch(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    QJsonArray array;
    for (const MeetingDocument& document : documents) {
        if (!document.importedAt.isValid())
            return std::nullopt;
        QJsonObject object = document.toJson();
        // This replaces whatever toJson put under importedAt; a document imported 90.5 seconds
        // after the epoch gives 90500 ms and stores 90.5.
        object.insert(QStringLiteral("importedAt"), static_cast<double>(epoch.msecsTo(document.importedAt)) / 1000.0);
        array.append(object);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

} // namespace

QString BriefFingerprinter::fingerprint(const MeetingSession& session)
{
    // The keys in sorted order: company, documents, objective, title.
    if (!m_prefix || m_prefix->company != session.company || m_prefix->documents != session.documents) {
        // The prefix keeps the company and documents even when its state is absent, so an undated
        // document is not encoded again on each call until one of them changes.
        Prefix prefix{session.company, session.documents, std::nullopt};
        if (const std::optional<QByteArray> documents = documentsJsonText(session.documents)) {
            Sha256 state;
            state.addData(QByteArrayLiteral("{\"company\":") + compactText(session.company) + QByteArrayLiteral(",\"documents\":"));
            state.addData(*documents);
            prefix.state = state;
        }
        m_prefix = std::move(prefix);
    }
    // Without a prefix state the result is the digest of empty input, whatever the objective and
    // title are.
    if (!m_prefix->state)
        return SHA256Digest::hexDigest(QByteArray());
    // The objective and title go into a local copy, so the cached state still ends after the
    // documents for the next call.
    Sha256 state = *m_prefix->state;
    state.addData(QByteArrayLiteral(",\"objective\":") + compactText(session.objective) + QByteArrayLiteral(",\"title\":") + compactText(session.title)
                  + QByteArrayLiteral("}"));
    return SHA256Digest::hexByteStrings(state.result()).join(QString());
}

QString briefFingerprint(const MeetingSession& session)
{
    return BriefFingerprinter().fingerprint(session);
}

bool hasSamePreparationContext(const MeetingSession& left, const MeetingSession& right)
{
    return left.id == right.id && left.title == right.title && left.company == right.company && left.objective == right.objective
        && left.documents == right.documents && left.transcript == right.transcript && left.recordingFiles == right.recordingFiles;
}

QList<QString> duplicateKeys(const MeetingTopic& topic)
{
    QList<QString> keys;
    for (const QString& text : {topic.title, topic.question}) {
        const QString key = MeetingAssistantActions::normalizedText(text);
        if (!key.isEmpty())
            keys.append(key);
    }
    return keys;
}

int merge(const QList<MeetingTopic>& prepared, const MeetingSession& snapshot, MeetingSession& current)
{
    if (!hasSamePreparationContext(snapshot, current))
        return 0;
    // With an empty snapshot plan, a changed prepared flag means a plan was prepared meanwhile;
    // with a non-empty snapshot plan, an empty current plan means it was reset. Either way nothing
    // is added.
    if (snapshot.topics.isEmpty() ? current.hasPreparedDiscussionPlan != snapshot.hasPreparedDiscussionPlan : current.topics.isEmpty())
        return 0;

    QSet<QString> seen;
    // Keys come from both plans, so a point deleted since the snapshot is not added back.
    for (const QList<MeetingTopic>* plan : std::initializer_list<const QList<MeetingTopic>*>{&snapshot.topics, &current.topics}) {
        for (const MeetingTopic& topic : *plan) {
            for (const QString& key : duplicateKeys(topic))
                seen.insert(key);
        }
    }
    const bool wasEmpty = current.topics.isEmpty();
    int added = 0;
    for (const MeetingTopic& topic : prepared) {
        if (MeetingAssistantActions::normalizedText(topic.title).isEmpty())
            continue;
        const QList<QString> keys = duplicateKeys(topic);
        if (std::any_of(keys.cbegin(), keys.cend(), [&](const QString& key) { return seen.contains(key); }))
            continue;
        current.topics.append(topic);
        for (const QString& key : keys)
            seen.insert(key);
        ++added;
    }
    // Only a plan that was empty gets a current point, which is then the first point added; an
    // existing current point is kept.
    if (wasEmpty && !current.currentTopicID && added > 0)
        current.currentTopicID = current.topics.first().id;
    return added;
}

} // namespace MeetingRunSheetMerge
