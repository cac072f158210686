#pragma once

#include "meeting/intelligence/Sha256.h"
#include "meeting/model/MeetingSession.h"

#include <QList>
#include <QString>

#include <optional>

// The decisions around a discussion-plan preparation: whether a new meeting is ready for its
// automatic first plan, the fingerprint of its brief (one automatic attempt per brief), whether a
// reply still belongs to the meeting it was prepared for, and the merge that only ever adds new
// points to the plan. Pure functions.
namespace MeetingRunSheetMerge {

// AI on, never prepared, no points, no transcript, no recordings, and an objective.
bool isReadyForInitialPlan(const MeetingSession& session);

// 64 lower-case hexadecimal digits over the title, company, objective and documents (sorted
// compact JSON, dates as seconds since 2001-01-01 UTC). Points, transcript, notes and recordings
// do not count.
QString briefFingerprint(const MeetingSession& session);

// briefFingerprint() of an open meeting as it changes: the hash state after the company and the
// documents is kept while both stay equal, so typing the objective does not hash the documents
// again.
class BriefFingerprinter {
public:
    QString fingerprint(const MeetingSession& session);

private:
    struct Prefix {
        QString company;
        QList<MeetingDocument> documents;
        std::optional<Sha256> state; // absent when a document's date cannot be encoded
    };
    std::optional<Prefix> m_prefix;
};

// Same identity, title, company, objective, documents, transcript and recordings.
bool hasSamePreparationContext(const MeetingSession& left, const MeetingSession& right);

// The normalised title and question of a point, blank ones left out, title first.
QList<QString> duplicateKeys(const MeetingTopic& topic);

// Appends to `current` the prepared points whose title or question matches no point of the
// snapshot or of the current plan (nor an earlier prepared point), when the current meeting is
// still the one the snapshot was taken from and its plan was neither reset nor prepared
// meanwhile. A plan that was empty without a current point gets its first point as current.
// Answers the number of points added.
int merge(const QList<MeetingTopic>& prepared, const MeetingSession& snapshot, MeetingSession& current);

} // namespace MeetingRunSheetMerge
