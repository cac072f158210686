#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// The records a meeting is made of. All are plain values; each is written to and read from a JSON
// object under its field names. A required key that is missing, null or of the wrong type makes
// fromJson() answer nothing; keys a record does not know are ignored; an absent optional is left
// out when written, never written as null.

// The progress of one discussion point, stored as its raw text (case-sensitive).
enum class MeetingTopicStatus { pending, inProgress, covered };

QString meetingTopicStatusText(MeetingTopicStatus status);
std::optional<MeetingTopicStatus> meetingTopicStatusFromText(const QString& text);
// pending, inProgress, covered
QList<MeetingTopicStatus> allMeetingTopicStatuses();

// A citation of a meeting document.
struct MeetingReference {
    QUuid id = QUuid::createUuid();
    QUuid documentID;
    QString documentName;
    std::optional<int> page; // the cited page of a PDF; absent for text documents
    QString excerpt;

    bool operator==(const MeetingReference&) const = default;
    QJsonObject toJson() const;
    static std::optional<MeetingReference> fromJson(const QJsonValue& value);
};

// One discussion point of the plan.
struct MeetingTopic {
    QUuid id = QUuid::createUuid();
    QString title;
    QString question;
    QString detail; // public discussion context
    MeetingTopicStatus status = MeetingTopicStatus::pending;
    QString notes; // the facilitator's private notes
    QList<MeetingReference> references;
    std::optional<QString> facilitatorGuidance;
    std::optional<QString> facilitatorGuidanceFingerprint;
    std::optional<QDateTime> facilitatorGuidanceUpdatedAt;

    bool operator==(const MeetingTopic&) const = default;
    QJsonObject toJson() const;
    static std::optional<MeetingTopic> fromJson(const QJsonValue& value);
};

// The readable text of one PDF page, or the whole text of a text or Markdown file.
struct MeetingDocumentPage {
    int number = 1; // the PDF page number from 1 (gaps where a page had no text); 1 for text
    QString text;

    bool operator==(const MeetingDocumentPage&) const = default;
    QJsonObject toJson() const;
    static std::optional<MeetingDocumentPage> fromJson(const QJsonValue& value);
    // A document's index file: a JSON array of pages. Absent when any element does not read.
    static std::optional<QList<MeetingDocumentPage>> listFromJson(const QJsonValue& value);
    static QJsonArray listToJson(const QList<MeetingDocumentPage>& pages);
};

// One background file imported into a meeting.
struct MeetingDocument {
    QUuid id = QUuid::createUuid();
    QString name;           // the picked file's name with its extension
    QString storedFileName; // bare name of the copy in the meeting folder
    QList<MeetingDocumentPage> pages;
    QDateTime importedAt = QDateTime::currentDateTimeUtc();

    bool operator==(const MeetingDocument&) const = default;
    QJsonObject toJson() const;
    static std::optional<MeetingDocument> fromJson(const QJsonValue& value);

    // Checks a PDF, text or Markdown file, reads its text page by page, copies it into the meeting
    // folder under a fresh name and writes the document's page-index file. Throws
    // MeetingDocumentError, or MeetingFileError for a failed file operation; files written before
    // a failure stay. Blocking: runs on a worker thread (see MeetingDocumentImport.h).
    static MeetingDocument importFile(const QString& filePath, const QString& meetingFolder);
};

// One message of the private chat.
struct MeetingChatMessage {
    QUuid id = QUuid::createUuid();
    QString role; // "user" for the facilitator; anything else is shown as the assistant's
    QString text;
    QDateTime createdAt = QDateTime::currentDateTimeUtc();

    bool isFromFacilitator() const { return role == QLatin1String("user"); }
    bool operator==(const MeetingChatMessage&) const = default;
    QJsonObject toJson() const;
    static std::optional<MeetingChatMessage> fromJson(const QJsonValue& value);
};

// One timed passage of the transcript; times in seconds on the meeting's recording timeline.
struct MeetingTranscriptSegment {
    QUuid id = QUuid::createUuid();
    QString speaker;
    QString text;
    double startTime = 0;
    double endTime = 0;

    bool operator==(const MeetingTranscriptSegment&) const = default;
    QJsonObject toJson() const;
    static std::optional<MeetingTranscriptSegment> fromJson(const QJsonValue& value);
};
