#pragma once

#include "meeting/intelligence/MeetingReplyContracts.h"
#include "meeting/model/MeetingRecords.h"

#include <QList>
#include <QLocale>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

struct MeetingSession;

// The findings of the final meeting document. The chat model's extraction replies are claims;
// this keeps only those whose quote occurs word for word in the transcript segment they cite,
// holds the transcript's own words for them, and drops pains nobody stated, decisions that were
// denied, next steps nobody committed to, and questions that claim more than their evidence; a
// denial counts anywhere before the denied word in the clause that holds the word, whatever the
// quote spans (a sentence, or a part of one that "but", "however" and the like turn from). An
// owner or due date the transcript does not assign reads "Not stated". Duplicates across
// transcript parts are reported once, the first occurrence winning. Plain values, pure functions.
class MeetingGroundedReport {
public:
    struct Fact {
        QString category; // "process", "system", "pain", "volume" or "decision"
        MeetingTranscriptSegment segment;
        QString quote; // the matching span of the segment's text
        bool operator==(const Fact&) const = default;
    };
    struct Action {
        MeetingTranscriptSegment segment;
        QString quote;
        QString owner;   // trimmed, or "Not stated"
        QString dueDate; // trimmed, or "Not stated"
        bool operator==(const Action&) const = default;
    };
    struct Suggestion {
        QString question; // trimmed
        MeetingTranscriptSegment segment;
        QString quote;
        bool operator==(const Suggestion&) const = default;
    };

    MeetingGroundedReport() = default;
    // The replies in transcript-part order and the meeting's transcript in stored order. Facts and
    // actions come out by their segments' start times; suggestions in the order accepted.
    MeetingGroundedReport(const QList<MeetingReportExtraction>& extractions, const QList<MeetingTranscriptSegment>& transcript);

    QList<Fact> facts;
    QList<Action> actions;
    QList<Suggestion> suggestions;

    // The final document in Markdown: header, summary, the four fact sections, next steps,
    // suggestions, the open discussion points and the closing section, lines joined by line feeds
    // with one after the last. The date is written for `locale`.
    QString markdown(const MeetingSession& meeting, const QLocale& locale = QLocale()) const;

    // One fact section: an empty line, "## title", an empty line, then a finding line for every
    // fact in one of `categories`, or "Not stated.".
    void appendFactSection(const QString& title, const QStringList& categories, QStringList& lines) const;

    // "[mm:ss] speaker" from the segment's whole seconds (minutes not capped).
    static QString sourceLabel(const MeetingTranscriptSegment& segment);
    // A line feed becomes a space; \ | * _ [ ] < > and ` get a backslash before them.
    static QString markdownEscaped(const QString& text);

    // Lower case, U+2019 as an apostrophe, the runs of characters that are not letters, marks or
    // digits as single spaces, none at the ends.
    static QString normalized(const QString& text);
    // The span of `segmentText` that holds the quote's words in order, separated by any white
    // space, compared without case, grown to whole words where the quote starts or ends inside
    // one ("nance team" of "finance team" reads "finance team"); nothing when there is none or
    // the quote has no words.
    static std::optional<QString> verbatimMatch(const QString& quote, const QString& segmentText);
    // Whether the text denies a decision ("no decision", "not yet agreed", "nobody here has ever
    // agreed"), a next step ("won't", "not going to", "no owner") or a pain ("not a problem",
    // "I don't think invoices are a problem"): a negation, denial or doubt anywhere before the
    // word. The grounding asks them of each clause the quote holds its word in.
    static bool isNegatedDecision(const QString& text);
    static bool isNegatedAction(const QString& text);
    static bool isNegatedPain(const QString& text);
    // The words of more than three characters that are not stop words, those of six or more cut
    // to their first five characters.
    static QSet<QString> keyTerms(const QString& text);
    // Whether `first` shares enough key terms with `second`: at least two (one when `first` has
    // only one), and at least 40 % of the first's.
    static bool isRelated(const QString& first, const QString& second);
    static bool isOwnerGrounded(const QString& owner, const QString& quote, const QString& speaker);
    static bool isDueDateGrounded(const QString& dueDate, const QString& quote);
};
