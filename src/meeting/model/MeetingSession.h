#pragma once

#include "meeting/model/MeetingRecords.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>

#include <optional>

// The whole saved state of one meeting: the record of its folder's meeting.json. A plain value;
// every field is public. Equality compares all fields; an absent optional differs from an empty
// list or map and from false.
struct MeetingSession {
    QUuid id;
    QString title;
    QString company;
    QString objective;
    QDateTime createdAt;
    QDateTime updatedAt;
    double durationSeconds = 0;
    QString status;
    QList<MeetingDocument> documents;
    QList<MeetingTopic> topics;
    std::optional<QUuid> currentTopicID;
    QList<MeetingTranscriptSegment> transcript; // stored order carries no meaning
    QList<MeetingChatMessage> chat;             // oldest first
    QString guidance;
    QString finalDocument;
    std::optional<QString> logoFileName;
    QList<QString> recordingFiles;
    bool cloudGuidanceEnabled = false;
    bool consentAcknowledged = false;
    bool captureTeamsAudio = false;
    std::optional<QMap<QString, QUuid>> recordingHistoryIDs;
    std::optional<QList<QString>> transcribedRecordingFiles;
    std::optional<QList<QString>> historySavedRecordingFiles;
    std::optional<QMap<QString, QList<QUuid>>> recordingTranscriptIDs;
    std::optional<bool> hasPreparedDiscussionPlan;

    // The status texts the system writes or recognises ("Recording" is only ever read).
    static constexpr const char* statusDraft = "Draft";
    static constexpr const char* statusLive = "Live";
    static constexpr const char* statusRecorded = "Recorded";
    static constexpr const char* statusInterrupted = "Interrupted";
    static constexpr const char* statusCompleted = "Completed";
    static constexpr const char* statusRecording = "Recording";

    static QString defaultTitle();
    static QString defaultObjective();
    static QString defaultGuidance();

    // A new meeting: a fresh id, both dates now, the default texts, "Draft", nothing else.
    static MeetingSession newDraft();

    // The point being discussed: the one named by currentTopicID, else the first not covered,
    // else the first; absent without points.
    std::optional<MeetingTopic> currentTopic() const;
    // The number of covered points.
    int coveredTopics() const;
    // The transcript by start time, one "[mm:ss] speaker: text" line per passage, blank lines
    // between. A start time that is not finite or not representable prints as 00:00.
    QString plainTranscript() const;

    bool operator==(const MeetingSession&) const = default;

    // Why the record cannot be written faithfully (a number that is not finite, a date outside
    // the years 0000-9999), or absent when it can. JSON has no form for an infinite number; it
    // would be written as null and the meeting would no longer load.
    std::optional<QString> unwritableReason() const;

    QJsonObject toJson() const;
    // Absent when a required key is missing, null or of the wrong type, or a nested record fails.
    static std::optional<MeetingSession> fromJson(const QJsonValue& value);
};
