#pragma once

#include "meeting/model/MeetingSession.h"

#include <QList>
#include <QLocale>
#include <QString>

// The texts and the filter of the meetings page.

// "%d:%02d:%02d" from one hour up, else "%02d:%02d"; seconds truncated toward zero, a negative or
// non-finite value counting as 0.
QString formatMeetingDuration(double seconds);

// The meetings whose title, company and objective (joined by single spaces) contain `search`,
// case-insensitively but with accents counting; all of them for an empty search. Newest
// updatedAt first; equal dates keep the library's order.
QList<MeetingSession> filteredMeetings(const QList<MeetingSession>& meetings, const QString& search);
// The same, as indexes into `meetings`.
QList<int> filteredMeetingRows(const QList<MeetingSession>& meetings, const QString& search);

// "Acme · Edited 3 Jan 2027, 10:04 · 2 files · 1/4 covered · 12:30": the company when not empty,
// the edit time, the files ("1 file" for one), the covered points, and the length once something
// was recorded.
QString meetingDetailLine(const MeetingSession& session, const QLocale& locale = QLocale());
