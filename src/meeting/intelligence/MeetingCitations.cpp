/*
 * Finds the sources an answer cites — file names of documents, with or without a page, and
 * bracketed or transcript-worded recording times — and the quotations attached to them, then
 * inserts notFoundMark after each that the meeting does not bear out. fileSources runs first and
 * timeSources skips times inside file spans; sources are then sorted by position so each quotation
 * can be tied to a neighbouring source. Quotations tied to no source are checked against the
 * transcript when their sentence speaks of it, or against the whole meeting in Quotations::every
 * mode. checkedGuidance runs the full check and then relabels one heading.
 */
#include "meeting/intelligence/MeetingCitations.h"

#include "meeting/intelligence/MeetingGroundedReport.h"
#include "meeting/intelligence/MeetingIntelligence.h"
#include "meeting/intelligence/MeetingQuoteSearch.h"
#include "meeting/model/GraphemeText.h"
#include "meeting/model/MeetingJson.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

namespace MeetingCitations {

namespace {

// Unicode properties make \w, \d and \s match non-ASCII letters, digits and spaces, not only
// ASCII.
constexpr auto caseless = QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption;

// A page as written after a file: ", p. 7", " page 2", " (p. 3)", "; pp. 4–5".
const QRegularExpression& pageAfter()
{
    // Capture 1 is a page in parentheses, which may carry up to 12 more characters before ")", as
    // in "(p. 3, top)". Capture 2 is a bare page. For "pp. 4–5" only 4 is taken; the caller
    // anchors the match at the file's end.
    static const QRegularExpression expression(
        QStringLiteral("\\s*[,;:]?\\s*(?:\\(\\s*(?:pp?\\.|pg\\.?|pages?)\\s*(\\d{1,6})[^()\\n]{0,12}\\)|(?:pp?\\.|pg\\.?|pages?)\\s*(\\d{1,6}))"),
        caseless);
    return expression;
}

// A page as written before a file: "p. 3 of ", "page 2 in the ".
const QRegularExpression& pageBefore()
{
    // \z makes the page phrase end exactly where the text before the file ends: "p. 3 of the
    // briefing.pdf" gives page 3.
    static const QRegularExpression expression(QStringLiteral("(?:pp?\\.|pg\\.?|pages?)\\s*(\\d{1,6})\\s+(?:of|in)\\s+(?:the\\s+)?\\z"), caseless);
    return expression;
}

// A file name with the extension of a document (the names the meeting does not hold).
const QRegularExpression& fileName()
{
    // The lookbehind stops a match from starting inside a longer name, and the lookahead rejects
    // "notes.pdfx".
    static const QRegularExpression expression(
        QStringLiteral("(?<![\\w.\\-])\\w[\\w.\\-]*\\.(?:pdf|txt|text|md|markdown|docx?|xlsx?|pptx?|csv|rtf|odt)(?![\\w])"), caseless);
    return expression;
}

// A time on the recording: "12:34", "62:05" or "1:02:03".
const QRegularExpression& recordingTime()
{
    // Minutes may run past 59 ("62:05"), and the lookarounds reject a match next to another digit
    // or colon, so "12:345" is not a time.
    static const QRegularExpression expression(QStringLiteral("(?<![\\d:])(\\d{1,3}):([0-5]\\d)(?::([0-5]\\d))?(?![\\d:])"));
    return expression;
}

const QRegularExpression& transcriptWord()
{
    // Whole words only: "recordings" does not count.
    static const QRegularExpression expression(QStringLiteral("\\b(?:transcript|transcribed|recording|recorded|timestamp)\\b"), caseless);
    return expression;
}

// A quotation in typographic or straight double quotation marks, on one line.
const QRegularExpression& quotation()
{
    // Capture 1 is the typographic form and capture 2 the straight one; a mixed pair such as “…"
    // is not matched.
    static const QRegularExpression expression(QStringLiteral("\u201C([^\u201D\\n]{1,1200})\u201D|\"([^\"\\n]{1,1200})\""));
    return expression;
}

// Between a quotation and the source given right after it: "“…” [", "“…” — ", "“…”, ".
const QRegularExpression& gapBeforeSource()
{
    // Applied to the text between the quotation and the source, hence ^ and \z. "[" is not needed
    // here because takeBrackets has already grown the source span over its bracket.
    static const QRegularExpression expression(QStringLiteral("^[\\s,;:\u2014\u2013\\-]{0,4}\\z"));
    return expression;
}

// Between a source and the quotation it introduces: ": “", " (Me): “", " says “".
const QRegularExpression& gapAfterSource()
{
    static const QRegularExpression expression(QStringLiteral("^\\s*(?:\\([^()\\n]{1,40}\\))?\\s*(?:says|said|states|reads)?\\s*[:,\u2014\u2013\\-]?\\s*\\z"),
                                               caseless);
    return expression;
}

// Lower case, runs of white space as single blanks, none at the ends.
QString folded(const QString& text)
{
    return text.toLower().simplified();
}

bool isNameCharacter(QChar character)
{
    // Used for the character before a name only; after a name just letters and digits block it, so
    // "briefing.pdf." at a sentence's end still counts.
    return character.isLetterOrNumber() || character == QLatin1Char('_') || character == QLatin1Char('-') || character == QLatin1Char('.');
}

// Where the sentence around `position` begins and ends: a line break, or ".", "!" or "?" before
// white space and a capital or a quotation mark ("p. 7" ends nothing).
qsizetype sentenceStart(const QString& text, qsizetype position)
{
    // The check on i + 2 keeps both following characters before position. The result points just
    // past the punctuation, so it may start on a blank.
    for (qsizetype i = position - 1; i >= 0; --i) {
        if (text.at(i) == QLatin1Char('\n'))
            return i + 1;
        if ((text.at(i) == QLatin1Char('.') || text.at(i) == QLatin1Char('!') || text.at(i) == QLatin1Char('?')) && i + 2 <= position - 1
            && text.at(i + 1).isSpace() && (text.at(i + 2).isUpper() || text.at(i + 2) == QChar(0x201C) || text.at(i + 2) == QLatin1Char('"')))
            return i + 1;
    }
    return 0;
}

qsizetype sentenceEnd(const QString& text, qsizetype position)
{
    // Returns the index just past the punctuation, or the line break's own index, or the text's
    // end.
    for (qsizetype i = position; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\n'))
            return i;
        if ((text.at(i) == QLatin1Char('.') || text.at(i) == QLatin1Char('!') || text.at(i) == QLatin1Char('?')) && i + 2 < text.size()
            && text.at(i + 1).isSpace() && (text.at(i + 2).isUpper() || text.at(i + 2) == QChar(0x201C) || text.at(i + 2) == QLatin1Char('"')))
            return i + 1;
    }
    return text.size();
}

// Half-open [start, end): {0,5} and {5,9} touch but do not overlap.
struct Span {
    qsizetype start = 0;
    qsizetype end = 0;
    bool overlaps(const Span& other) const { return start < other.end && other.start < end; }
};

// Grows the span over the brackets around it: "[12:34]", "(briefing.pdf)". Returns whether it
// stands in brackets of its own.
bool takeBrackets(const QString& text, Span& span)
{
    // The opening bracket must sit directly before the span, while blanks are allowed before the
    // closing one. In "[12:34]" the span {1,6} becomes {0,7}.
    if (span.start == 0)
        return false;
    const QChar open = text.at(span.start - 1);
    const QChar close = open == QLatin1Char('[') ? QLatin1Char(']') : open == QLatin1Char('(') ? QLatin1Char(')') : QChar();
    if (close.isNull())
        return false;
    qsizetype after = span.end;
    while (after < text.size() && text.at(after) == QLatin1Char(' '))
        ++after;
    if (after >= text.size() || text.at(after) != close)
        return false;
    span = {span.start - 1, after + 1};
    return true;
}

// A file or a recording time the text names, and the quotations given for it.
struct Source {
    enum class Kind { file, time };
    Kind kind = Kind::file;
    Span span;
    const MeetingDocument* document = nullptr; // a file the meeting does not hold: none
    std::optional<int> page;
    qint64 seconds = 0;
    // Without a page or brackets, a file name is a mere mention and is checked only if quotations
    // attach to it.
    bool cited = false; // a source in its own right, not a file merely mentioned
    QList<Span> quotes;
    // Holds the trimmed text of each quotation, parallel to quotes.
    QStringList quoted;
};

Source sourceAt(Source::Kind kind, const Span& span, const MeetingDocument* document = nullptr)
{
    Source source;
    source.kind = kind;
    source.span = span;
    source.document = document;
    return source;
}

QList<Source> fileSources(const QString& text, const QList<MeetingDocument>& documents)
{
    QList<Source> sources;
    // Any overlap with a source already found means the region is taken, so one stretch of text
    // yields one source.
    auto taken = [&](const Span& span) {
        return std::any_of(sources.cbegin(), sources.cend(), [&](const Source& source) { return source.span.overlaps(span); });
    };
    // The meeting's own names first, longest first, so "Q3 briefing.pdf" wins over "briefing.pdf".
    QList<const MeetingDocument*> byLength;
    // Blank names are skipped; indexOf of an empty name would match at every position.
    for (const MeetingDocument& document : documents)
        if (!document.name.trimmed().isEmpty())
            byLength.append(&document);
    std::stable_sort(byLength.begin(), byLength.end(),
                     [](const MeetingDocument* a, const MeetingDocument* b) { return a->name.size() > b->name.size(); });
    for (const MeetingDocument* document : byLength) {
        // Stepping by at + 1 also finds overlapping occurrences; the match ignores case.
        for (qsizetype at = text.indexOf(document->name, 0, Qt::CaseInsensitive); at >= 0;
             at = text.indexOf(document->name, at + 1, Qt::CaseInsensitive)) {
            const Span span{at, at + document->name.size()};
            const bool wholeName = (at == 0 || !isNameCharacter(text.at(at - 1)))
                                   && (span.end == text.size() || !text.at(span.end).isLetterOrNumber());
            if (wholeName && !taken(span))
                sources.append(sourceAt(Source::Kind::file, span, document));
        }
    }
    // Names the meeting does not hold get no document, so sourceHolds fails them whenever they are
    // cited or quoted.
    QRegularExpressionMatchIterator names = fileName().globalMatch(text);
    while (names.hasNext()) {
        const QRegularExpressionMatch match = names.next();
        const Span span{match.capturedStart(), match.capturedEnd()};
        if (!taken(span))
            sources.append(sourceAt(Source::Kind::file, span));
    }

    for (Source& source : sources) {
        // A page after the file is preferred; the page before it is looked for only when none
        // follows.
        const QRegularExpressionMatch after = pageAfter().match(text, source.span.end, QRegularExpression::NormalMatch,
                                                                QRegularExpression::AnchorAtOffsetMatchOption);
        if (after.hasMatch()) {
            source.page = (after.hasCaptured(1) ? after.captured(1) : after.captured(2)).toInt();
            source.span.end = after.capturedEnd();
        } else {
            const QRegularExpressionMatch before = pageBefore().match(text.left(source.span.start));
            if (before.hasMatch()) {
                source.page = before.captured(1).toInt();
                source.span.start = before.capturedStart();
            }
        }
        // Brackets are taken after the page widened the span, so "(briefing.pdf p. 3)" is caught
        // whole.
        const bool bracketed = takeBrackets(text, source.span);
        source.cited = source.page.has_value() || bracketed;
    }
    return sources;
}

QList<Source> timeSources(const QString& text, const QList<Source>& files)
{
    QList<Source> sources;
    QRegularExpressionMatchIterator times = recordingTime().globalMatch(text);
    while (times.hasNext()) {
        const QRegularExpressionMatch match = times.next();
        Source source = sourceAt(Source::Kind::time, Span{match.capturedStart(), match.capturedEnd()});
        // Skips digits that lie inside a file source's span.
        if (std::any_of(files.cbegin(), files.cend(), [&](const Source& file) { return file.span.overlaps(source.span); }))
            continue;
        const qint64 first = match.captured(1).toLongLong();
        const qint64 second = match.captured(2).toLongLong();
        // "1:02:03" gives (1·60+2)·60+3 = 3723 seconds; "62:05" gives 62·60+5 = 3725.
        source.seconds = match.hasCaptured(3) ? (first * 60 + second) * 60 + match.captured(3).toLongLong() : first * 60 + second;
        // A time is the recording's when it stands in brackets or the words around it say so;
        // "meet at 10:30" is left alone.
        const qsizetype from = std::max(sentenceStart(text, source.span.start), source.span.start - 60);
        const qsizetype to = std::min(sentenceEnd(text, source.span.end), source.span.end + 40);
        const bool named = transcriptWord().match(text.mid(from, source.span.start - from)).hasMatch()
                           || transcriptWord().match(text.mid(source.span.end, to - source.span.end)).hasMatch();
        // takeBrackets is the left operand, so it always runs and widens the span before
        // quotations are attached.
        source.cited = takeBrackets(text, source.span) || named;
        if (source.cited)
            sources.append(source);
    }
    return sources;
}

// Segment times are widened to whole seconds: a segment of 12.4–15.2 covers seconds 12 to 16.
// Non-finite times never match, and an end before the start is raised to the start.
bool spans(const MeetingTranscriptSegment& segment, qint64 seconds)
{
    if (!std::isfinite(segment.startTime) || !std::isfinite(segment.endTime))
        return false;
    const double start = std::floor(segment.startTime);
    const double end = std::max(std::ceil(segment.endTime), start);
    return double(seconds) >= start && double(seconds) <= end;
}

bool sourceHolds(const Source& source, const MeetingSession& meeting)
{
    if (source.kind == Source::Kind::time)
        return std::any_of(meeting.transcript.cbegin(), meeting.transcript.cend(),
                           [&](const MeetingTranscriptSegment& segment) { return spans(segment, source.seconds); });
    if (!source.document)
        return false;
    // A named document holds when no page is given, or when one of its pages has that number.
    return !source.page || std::any_of(source.document->pages.cbegin(), source.document->pages.cend(),
                                       [&](const MeetingDocumentPage& page) { return page.number == *source.page; });
}

bool quoteHolds(const QString& quote, const Source* source, const MeetingSession& meeting)
{
    const MeetingQuoteSearch wanted(quote);
    if (!source)
        return std::any_of(meeting.transcript.cbegin(), meeting.transcript.cend(),
                           [&](const MeetingTranscriptSegment& segment) { return wanted.isIn(segment.text); });
    if (source->kind == Source::Kind::time)
        return std::any_of(meeting.transcript.cbegin(), meeting.transcript.cend(), [&](const MeetingTranscriptSegment& segment) {
            return spans(segment, source->seconds) && wanted.isIn(segment.text);
        });
    if (!source->document)
        return false;
    // File quotations go through the same verification as document references, using the document
    // id, the page if any, and the quote.
    const MeetingAIReference citation{meetingjson::uuidText(source->document->id), source->page, quote};
    return MeetingIntelligence::verifiedReference(citation, meeting.documents).has_value();
}

// Whether a quotation given to no source stands anywhere in the meeting's own words.
bool saidInMeeting(const QString& quote, const MeetingSession& meeting)
{
    const MeetingQuoteSearch wanted(quote);
    const auto holds = [&](const QString& text) { return wanted.isIn(text); };
    if (holds(meeting.title) || holds(meeting.objective))
        return true;
    if (std::any_of(meeting.transcript.cbegin(), meeting.transcript.cend(), [&](const MeetingTranscriptSegment& segment) { return holds(segment.text); }))
        return true;
    for (const MeetingDocument& document : meeting.documents)
        if (std::any_of(document.pages.cbegin(), document.pages.cend(), [&](const MeetingDocumentPage& page) { return holds(page.text); }))
            return true;
    if (std::any_of(meeting.topics.cbegin(), meeting.topics.cend(), [&](const MeetingTopic& topic) {
            return holds(topic.title) || holds(topic.question) || holds(topic.detail) || holds(topic.notes);
        }))
        return true;
    return std::any_of(meeting.chat.cbegin(), meeting.chat.cend(),
                       [&](const MeetingChatMessage& message) { return message.isFromFacilitator() && holds(message.text); });
}

// A quotation that passes for words said or written: three words or more, and not a question.
bool isPassage(const QString& quote)
{
    // At least two blanks after normalising means at least three words; a quotation ending in "?"
    // is never treated as a passage.
    return MeetingGroundedReport::normalized(quote).count(QLatin1Char(' ')) >= 2 && !quote.endsWith(QLatin1Char('?'));
}

} // namespace

QString checked(const QString& text, const MeetingSession& meeting, Quotations checking)
{
    QList<Source> sources = fileSources(text, meeting.documents);
    sources += timeSources(text, sources);
    std::sort(sources.begin(), sources.end(), [](const Source& a, const Source& b) { return a.span.start < b.span.start; });

    // Each quotation goes to the source right after it, else the one right before it, else a
    // file its sentence names before it, else the transcript when its sentence speaks of it.
    struct Loose {
        Span span;
        QString quote;
    };
    QList<Loose> transcriptQuotes;
    QList<Loose> looseQuotes;
    QRegularExpressionMatchIterator quotations = quotation().globalMatch(text);
    while (quotations.hasNext()) {
        const QRegularExpressionMatch match = quotations.next();
        const QString quote = (match.hasCaptured(1) ? match.captured(1) : match.captured(2)).trimmed();
        const Span span{match.capturedStart(), match.capturedEnd()};
        // Quotations shorter than 8 grapheme clusters, such as “yes”, are not checked.
        if (GraphemeText::length(quote) < 8)
            continue;
        // A quotation that overlaps a source span (for example, a quoted file name) is not treated
        // as a quotation.
        if (std::any_of(sources.cbegin(), sources.cend(), [&](const Source& source) { return source.span.overlaps(span); }))
            continue;
        Source* owner = nullptr;
        // Sources are sorted by start, so the first one that matches is the nearest source after
        // the quotation.
        for (Source& source : sources) {
            if (source.span.start >= span.end && gapBeforeSource().match(text.mid(span.end, source.span.start - span.end)).hasMatch()) {
                owner = &source;
                break;
            }
        }
        // Falls back to the nearest source before the quotation whose gap reads like "says:" or ":
        // ".
        for (auto source = sources.rbegin(); !owner && source != sources.rend(); ++source) {
            if (source->span.end <= span.start && gapAfterSource().match(text.mid(source->span.end, span.start - source->span.end)).hasMatch())
                owner = &*source;
        }
        const qsizetype from = sentenceStart(text, span.start);
        // Last resort: the latest file source earlier in the same sentence.
        for (auto source = sources.rbegin(); !owner && source != sources.rend(); ++source) {
            if (source->kind == Source::Kind::file && source->span.start >= from && source->span.end <= span.start)
                owner = &*source;
        }
        if (owner) {
            owner->quotes.append(span);
            owner->quoted.append(quote);
            continue;
        }
        const qsizetype to = sentenceEnd(text, span.end);
        // Unowned quotations go to the transcript when transcript words appear in their sentence.
        // Otherwise they are checked against the whole meeting only in every mode, and only if
        // they read as a passage.
        if (transcriptWord().match(text.mid(from, span.start - from)).hasMatch() || transcriptWord().match(text.mid(span.end, to - span.end)).hasMatch())
            transcriptQuotes.append({span, quote});
        else if (checking == Quotations::every && isPassage(quote))
            looseQuotes.append({span, quote});
    }

    // Where a failed source (with its quotations) ends, the mark goes.
    std::set<qsizetype> marks;
    for (const Source& source : sources) {
        // Bare file mentions without quotations are left unchecked.
        if (!source.cited && source.quotes.isEmpty())
            continue;
        bool holds = sourceHolds(source, meeting);
        // Once holds is false, the && stops further quote searches.
        for (const QString& quote : source.quoted)
            holds = holds && quoteHolds(quote, &source, meeting);
        if (holds)
            continue;
        // The mark goes after the furthest of the source and its quotations.
        qsizetype end = source.span.end;
        for (const Span& quote : source.quotes)
            end = std::max(end, quote.end);
        marks.insert(end);
    }
    for (const Loose& loose : transcriptQuotes)
        if (!quoteHolds(loose.quote, nullptr, meeting))
            marks.insert(loose.span.end);
    for (const Loose& loose : looseQuotes)
        if (!saidInMeeting(loose.quote, meeting))
            marks.insert(loose.span.end);

    QString result = text;
    // Inserting from the last position backwards keeps the earlier positions valid.
    for (auto mark = marks.rbegin(); mark != marks.rend(); ++mark)
        result.insert(*mark, QLatin1String(notFoundMark));
    return result;
}

QString checkedGuidance(const QString& text, const MeetingSession& meeting)
{
    // Lines are compared lower-cased with blanks collapsed and a trailing colon dropped, so "What
    // is already known:" matches. The whole line is replaced after marking, including any mark
    // placed on it.
    QStringList lines = checked(text, meeting, Quotations::every).split(QLatin1Char('\n'));
    for (QString& line : lines) {
        QString heading = folded(line);
        if (heading.endsWith(QLatin1Char(':')))
            heading.chop(1);
        if (heading.trimmed() == QLatin1String("what is already known"))
            line = QStringLiteral("Reported by your AI assistant (not checked)");
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace MeetingCitations
