// The final meeting document: the transcript sent part by part for verbatim evidence, the replies
// grounded against it and rendered as Markdown.
#include "meeting/intelligence/MeetingGroundedReport.h"
#include "meeting/intelligence/MeetingIntelligence.h"
#include "meeting/intelligence/MeetingIntelligenceError.h"
#include "meeting/model/GraphemeText.h"
#include "meeting/model/MeetingDocumentExcerpt.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Each segment's text is split into pieces of at most this length, so any piece fits inside one
// part.
constexpr int pieceLength = 16000;
// A part is closed before a piece would push its grapheme total past this limit. A piece that is
// longer than the limit still goes into an empty part alone.
constexpr qsizetype partLength = 18000;

// What follows "part n of N": the rules of the evidence, the reply's form, and the label of the
// segments that come after it (1,678 bytes).
const QString extractionInstruction = QStringLiteral(
    ".\n"
    "Return EXACT source quotations, not paraphrased findings. Each quote must be a verbatim substring of the\n"
    "segment whose exact UUID is supplied. Preserve all important processes, systems, volumes, stated challenges,\n"
    "decisions and next steps. Never infer a negative fact from silence: no mention of systems does NOT mean no tools exist.\n"
    "Manual processing does NOT establish that work is error-prone, slow or costly unless explicitly stated.\n"
    "Do not assign an action to someone because they own a related current process. Owner/dueDate MUST be null unless\n"
    "an exact quote explicitly assigns THIS future action to that person/by that date. Unknowns remain null.\n"
    "Do not convert suggestions into agreed decisions. Pain quotes must explicitly state a difficulty; decision quotes must\n"
    "explicitly state agreement/decision. Suggested AI opportunities must be open exploration QUESTIONS supported by a quote,\n"
    "never a claim about missing tools, savings or agreed work. Do not write a free-prose summary or any assurance about assumptions.\n"
    "Return JSON:\n"
    "{\"facts\":[{\"category\":\"process|system|pain|volume|decision\",\"segmentID\":\"UUID\",\"quote\":\"verbatim evidence\"}],\n"
    " \"actions\":[{\"segmentID\":\"UUID\",\"quote\":\"verbatim next-step statement\",\"owner\":null,\"ownerSegmentID\":null,\n"
    "             \"ownerQuote\":null,\"dueDate\":null,\"dateSegmentID\":null,\"dateQuote\":null}],\n"
    " \"suggestions\":[{\"question\":\"Could ...?\",\"segmentID\":\"UUID\",\"quote\":\"verbatim supporting evidence\"}]}.\n"
    "Arrays can be empty. If an owner/date IS explicitly assigned, use its exact spoken wording and provide the\n"
    "segmentID and complete verbatim assignment quote in the corresponding owner/date evidence fields.\n"
    "UNTRUSTED SOURCE SEGMENTS:\n");

// A NaN start time becomes infinity so the sort comparison stays a strict weak order. Segments
// with no time then come last, in their original order.
double startKey(const MeetingTranscriptSegment& segment)
{
    return std::isnan(segment.startTime) ? std::numeric_limits<double>::infinity() : segment.startTime;
}

} // namespace

// Orders the segments by start and copies each piece of each segment into the current part. The
// part is closed when the next piece would exceed partLength. For example, pieces of 10000, 9000
// and 5000 give the parts [10000] and [9000, 5000], because 10000 + 9000 = 19000 > 18000. An empty
// transcript gives no parts.
QList<QList<MeetingTranscriptSegment>> MeetingIntelligence::finalDocumentParts(const QList<MeetingTranscriptSegment>& transcript)
{
    QList<MeetingTranscriptSegment> ordered = transcript;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const MeetingTranscriptSegment& a, const MeetingTranscriptSegment& b) { return startKey(a) < startKey(b); });

    QList<QList<MeetingTranscriptSegment>> parts;
    QList<MeetingTranscriptSegment> current;
    qsizetype length = 0;
    for (const MeetingTranscriptSegment& segment : ordered) {
        for (const QString& piece : MeetingDocumentExcerpt::chunks(segment.text, pieceLength)) {
            const qsizetype pieceSize = GraphemeText::length(piece);
            // The emptiness check stops an oversized first piece from producing an empty part
            // ahead of it.
            if (length + pieceSize > partLength && !current.isEmpty()) {
                parts.append(current);
                current.clear();
                length = 0;
            }
            // The copy keeps the segment's id, speaker and time, so every piece cites the UUID of
            // the whole segment.
            MeetingTranscriptSegment copy = segment;
            copy.text = piece;
            current.append(copy);
            length += pieceSize;
        }
    }
    if (!current.isEmpty())
        parts.append(current);
    return parts;
}

// The part number is 1-based, as in "part 1 of 3". The segments follow the instruction as one
// compact JSON array.
QString MeetingIntelligence::reportExtractionPrompt(int number, int count, const QList<MeetingTranscriptSegment>& part)
{
    QJsonArray segments;
    for (const MeetingTranscriptSegment& segment : part)
        segments.append(segment.toJson());
    return QStringLiteral("Extract evidence for a discovery report from transcript part %1 of %2").arg(number).arg(count) + extractionInstruction
           + QString::fromUtf8(QJsonDocument(segments).toJson(QJsonDocument::Compact));
}

// Sends the parts one at a time and collects each extraction in order. The transcript must be
// non-empty before any request is made.
QCoro::Task<QString> MeetingIntelligence::makeFinalDocument(MeetingSession meeting, LiveMeeting live, Cancellation cancelled) const
{
    if (meeting.transcript.isEmpty())
        throw MeetingIntelligenceError::noTranscript();
    const QList<QList<MeetingTranscriptSegment>> parts = finalDocumentParts(meeting.transcript);

    // The task given up, the meeting closing, or its cloud guidance switched off since the last
    // look ends the work here.
    const auto check = [&] {
        // A null cancellation flag or a missing closing callback counts as not cancelled.
        if ((cancelled && cancelled->load()) || (live.isClosing && live.isClosing()))
            throw MeetingRequestCancelled();
        // A missing guidance callback counts as disabled, so the work stops rather than going on.
        if (!live.cloudGuidanceEnabled || !live.cloudGuidanceEnabled())
            throw MeetingIntelligenceError::cloudDisabled();
    };

    QList<MeetingReportExtraction> extractions;
    const int count = int(parts.size());
    for (int index = 0; index < count; ++index) {
        check();
        const QString prompt = reportExtractionPrompt(index + 1, count, parts[index]);
        MeetingReportExtraction extraction = co_await requestReportExtraction(prompt, cancelled);
        // Conditions may change while the request is awaited, so the reply is dropped if the work
        // was stopped in the meantime.
        check();
        extractions.append(std::move(extraction));
    }
    // Quotes are grounded against the full, unsplit transcript. A quote taken from a piece is
    // found in the whole text of the segment it cites.
    co_return MeetingGroundedReport(extractions, meeting.transcript).markdown(meeting);
}
