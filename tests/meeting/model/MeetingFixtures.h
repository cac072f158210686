/*
 * Builds MeetingSession values shared by the crash and library tests. at gives fixed UTC times,
 * document makes a MeetingDocument with a fresh stored file name, fullSession fills each field of
 * a draft with related values, and crashSession turns fullSession into a large meeting with a
 * fixed id. Records built here refer to one another by id, for example the topic reference points
 * at the first document.
 */
#pragma once

#include "meeting/model/MeetingSession.h"

#include <QDateTime>
#include <QTimeZone>

// Meetings with every field filled, for the record and library tests. Dates are whole seconds in
// UTC, so they survive the library's date form unchanged.
namespace meetingfixtures {

// The day varies within a fixed month; the time defaults to 9:00:00.
inline QDateTime at(int day, int hour = 9, int minute = 0, int second = 0)
{
    return QDateTime(QDate(2025, 3, day), QTime(hour, minute, second), QTimeZone::utc());
}

inline MeetingDocument document(const QString& name, QList<MeetingDocumentPage> pages)
{
    MeetingDocument document;
    document.name = name;
    // Example: "Brief.pdf" gives "document-<upper-case UUID>.pdf", and "notes.MD" ends in ".md". A
    // name without a dot is used whole as its extension.
    document.storedFileName = QStringLiteral("document-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()
        + QStringLiteral(".") + name.section(QLatin1Char('.'), -1).toLower();
    document.pages = std::move(pages);
    document.importedAt = at(2, 10);
    return document;
}

inline MeetingSession fullSession()
{
    MeetingSession session = MeetingSession::newDraft();
    session.title = QStringLiteral("Quarterly review “Ops”");
    session.company = QStringLiteral("Acme Ltd");
    session.createdAt = at(1);
    session.updatedAt = at(3, 14, 30, 15);
    // A fractional duration, so a round trip that dropped the fraction would fail the equality
    // checks.
    session.durationSeconds = 1234.5;
    session.status = QStringLiteral("Completed");
    session.documents = {document(QStringLiteral("Brief.pdf"), {{1, QStringLiteral("Page one")}, {3, QStringLiteral("Page three")}}),
                         document(QStringLiteral("notes.md"), {{1, QStringLiteral("# Notes\n\nBody")}})};

    MeetingReference reference;
    // The reference names page 3, a page Brief.pdf actually has; its pages are 1 and 3.
    reference.documentID = session.documents[0].id;
    reference.documentName = QStringLiteral("Brief.pdf");
    reference.page = 3;
    reference.excerpt = QStringLiteral("Page three");
    MeetingTopic first;
    first.title = QStringLiteral("Budget");
    first.question = QStringLiteral("How is the budget set?");
    first.detail = QStringLiteral("Context");
    first.status = MeetingTopicStatus::covered;
    first.notes = QStringLiteral("private");
    first.references = {reference};
    first.facilitatorGuidance = QStringLiteral("Ask about Q3.");
    first.facilitatorGuidanceFingerprint = QString(64, QLatin1Char('a'));
    first.facilitatorGuidanceUpdatedAt = at(3, 11);
    MeetingTopic second;
    second.title = QStringLiteral("Tools");
    second.status = MeetingTopicStatus::inProgress;
    session.topics = {first, second};
    // The current topic is the second one, not the first, so loading has to keep the chosen id.
    session.currentTopicID = second.id;

    MeetingTranscriptSegment segment;
    segment.speaker = QStringLiteral("Me");
    segment.text = QStringLiteral("We plan quarterly.");
    segment.startTime = 4.25;
    segment.endTime = 7.5;
    session.transcript = {segment};
    MeetingChatMessage message;
    message.role = QStringLiteral("user");
    message.text = QStringLiteral("What is open?");
    message.createdAt = at(3, 12);
    session.chat = {message};
    session.guidance = QStringLiteral("Continue with: How is the budget set?");
    session.finalDocument = QStringLiteral("# Notes");
    session.logoFileName = QStringLiteral("logo-1.png");
    session.recordingFiles = {QStringLiteral("microphone-1.wav")};
    session.cloudGuidanceEnabled = true;
    session.consentAcknowledged = true;
    session.captureTeamsAudio = true;
    // Each of these keys names microphone-1.wav, the session's only recording file, and the
    // transcript list holds the id of the single segment above.
    session.recordingHistoryIDs = QMap<QString, QUuid>{{QStringLiteral("microphone-1.wav"), QUuid::createUuid()}};
    session.transcribedRecordingFiles = QList<QString>{QStringLiteral("microphone-1.wav")};
    session.historySavedRecordingFiles = QList<QString>{};
    session.recordingTranscriptIDs = QMap<QString, QList<QUuid>>{{QStringLiteral("microphone-1.wav"), {segment.id}}};
    session.hasPreparedDiscussionPlan = true;
    return session;
}

} // namespace meetingfixtures

namespace meetingfixtures {

// The meeting the crash test saves: a transcript long enough (about 200 kB of JSON) that
// a kill often lands inside a write.
inline QString crashTitleA()
{
    return QStringLiteral("Version A");
}

inline QString crashTitleB()
{
    return QStringLiteral("Version B");
}

// The caller's id replaces the draft's, so a second process building this meeting can save over
// the same folder.
inline MeetingSession crashSession(const QUuid& id)
{
    MeetingSession session = fullSession();
    session.id = id;
    session.title = crashTitleA();
    session.transcript.clear();
    for (int index = 0; index < 1000; ++index) {
        MeetingTranscriptSegment segment;
        // Segment ids come from the index, 1 to 1000 in the first field, so the transcript is the
        // same on every call.
        segment.id = QUuid(static_cast<uint>(index + 1), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        segment.speaker = index % 2 ? QStringLiteral("Teams") : QStringLiteral("Me");
        segment.text = QStringLiteral("Passage %1 of the long meeting, with some words to write.").arg(index);
        // Each passage starts 2.5 seconds after the last and lasts 2; index 3, for example, runs
        // from 7.5 to 9.5 seconds.
        segment.startTime = index * 2.5;
        segment.endTime = index * 2.5 + 2;
        session.transcript.append(segment);
    }
    return session;
}

} // namespace meetingfixtures
