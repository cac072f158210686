/*
 * Turns a meeting's documents into bounded source batches, renders each batch with the session and
 * the points gathered so far into one prompt text, and folds each reply's points into a shared
 * candidate list. makeBatches runs once over all documents; prompt and collectCandidates then
 * alternate batch by batch, the candidate list passed by reference carrying what earlier replies
 * proposed into the next prompt and merge. Both limits surface as PreparationError, and
 * normalizedKey is the single rule for deciding that two points are the same.
 */
#include "meeting/model/MeetingDocumentPreparation.h"

#include "meeting/model/GraphemeText.h"
#include "meeting/model/MeetingJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

namespace MeetingDocumentPreparation {

QJsonObject Passage::toJson() const
{
    // The page member is left out entirely for a passage without a page, rather than written as
    // null.
    QJsonObject object{{QStringLiteral("documentID"), documentID}, {QStringLiteral("filename"), filename}, {QStringLiteral("text"), text}};
    if (page)
        object.insert(QStringLiteral("page"), *page);
    return object;
}

qsizetype Batch::size() const
{
    qsizetype total = 0;
    // Lengths are counted by GraphemeText, the same units makeBatches cuts in, so a batch's size
    // matches the room it was filled against.
    for (const Passage& passage : passages)
        total += GraphemeText::length(passage.text);
    return total;
}

PreparationError::PreparationError(Kind kind)
    : m_kind(kind)
{
}

QString PreparationError::localizedDescription() const
{
    if (m_kind == Kind::tooMuchSource)
        return QStringLiteral("These background files need more than 48 preparation batches. Split the documents across separate "
                              "meetings. No partial discussion plan has been applied.");
    return QStringLiteral("These documents need more than 100 discussion points. Split the agenda across separate meetings. No "
                          "partial discussion plan has been applied.");
}

const char* PreparationError::what() const noexcept
{
    return m_kind == Kind::tooMuchSource ? "tooMuchSource" : "tooManyPoints";
}

QList<Batch> makeBatches(const QList<MeetingDocument>& documents, int maxCharacters, int maxBatches)
{
    QList<Batch> batches;
    Batch current;
    qsizetype currentSize = 0;
    // close() appends the open batch and checks the limit after appending, so with maxBatches 48
    // the 49th batch throws; the batches already made are discarded with the exception.
    auto close = [&] {
        batches.append(current);
        if (batches.size() > maxBatches)
            throw PreparationError(PreparationError::Kind::tooMuchSource);
        current = Batch();
        currentSize = 0;
    };
    for (const MeetingDocument& document : documents) {
        const QString documentID = meetingjson::uuidText(document.id);
        // Only a name ending in .pdf, in any letter case, gets page numbers on its passages; other
        // documents cite no page.
        const bool paged = document.name.toLower().endsWith(QLatin1String(".pdf"));
        for (const MeetingDocumentPage& page : document.pages) {
            // A page of only whitespace adds no passage and takes no room.
            if (page.text.trimmed().isEmpty())
                continue;
            const GraphemeText characters(page.text);
            qsizetype rest = 0; // the first character of the rest of the page
            const qsizetype total = characters.count();
            while (rest < total) {
                // room is at least 1 here: close() resets currentSize to 0, and the loop leaves a
                // batch open only while currentSize is below maxCharacters.
                const qsizetype room = maxCharacters - currentSize;
                qsizetype cut = total;
                // With maxCharacters 10, an empty batch and a 25-character page whose lone line
                // feed is at index 7: room 10, the search runs from 9 down to 5, finds 7 and cuts
                // at 8, keeping the line feed, and the batch closes. The next piece finds none
                // from 17 down to 13 and cuts hard at 18; the last 7 characters stay in an open
                // batch that the next page continues.
                if (total - rest > room) {
                    cut = rest + room;
                    // The search stops at half the room so that a line feed near the start cannot
                    // leave a batch mostly empty; with room 1 the lower bound equals the cut and
                    // the piece is one character.
                    for (qsizetype index = cut - 1; index >= rest + room / 2; --index) {
                        if (characters.isLoneLineFeed(index)) {
                            cut = index + 1;
                            break;
                        }
                    }
                }
                current.passages.append(
                    Passage{documentID, document.name, paged ? std::optional<int>(page.number) : std::nullopt, characters.slice(rest, cut).toString()});
                currentSize += cut - rest;
                rest = cut;
                // A page that ends with room to spare leaves the batch open for the next page; one
                // that fills it exactly closes it at once, so no empty batch follows.
                if (rest == total && currentSize < maxCharacters)
                    break;
                close();
            }
        }
    }
    // The last partly filled batch is closed here, so it also counts against maxBatches.
    if (!current.passages.isEmpty())
        close();
    return batches;
}

namespace {

QString compactJson(const QJsonValue& value)
{
    // QJsonDocument holds only an array or an object, so the value is wrapped in a one-element
    // array; for a string this yields the quoted, escaped JSON text, e.g. Q3 "plan" becomes "Q3
    // \"plan\"".
    QJsonArray wrapper{value};
    const QByteArray json = QJsonDocument(wrapper).toJson(QJsonDocument::Compact);
    // The value without the wrapper's brackets.
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

QString instructions()
{
    // The first line begins with ". " because it follows directly on "This is source batch N of
    // M"; the last line ends in a label that prompt() completes with the existing plan's JSON.
    const QStringList lines = {
        QStringLiteral(". Every readable page of every attached file is scanned in sequence."),
        QStringLiteral("Read ALL supplied source text, including its final sections. The objective is the facilitator's instruction;"),
        QStringLiteral("for example, 'Go through the document points' means derive the agenda from every substantive document"),
        QStringLiteral("heading, proposed decision, concern, open question and action requiring discussion. Do not substitute a generic"),
        QStringLiteral("company-discovery, invoice or AI-opportunity questionnaire, and do not impose an arbitrary 4–10 point count."),
        QStringLiteral("Cover distinct material points in source order; group genuinely overlapping items without losing their intent."),
        QStringLiteral("Adapt to questionnaires, management reviews, decisions or headline-based agendas. A headline may have an"),
        QStringLiteral("empty question; otherwise make the question specific and open-ended. Include public context explaining the point."),
        QStringLiteral("EXISTING DISCUSSION PLAN is authoritative: return ONLY genuinely missing/additional points. Never rewrite,"),
        QStringLiteral("replace, reorder or repeat existing points, including covered points. Existing manual edits and private notes stay intact."),
        QStringLiteral("PRECEDING BATCH CANDIDATES have already been prepared: avoid repeating their questions, but include any distinct"),
        QStringLiteral("material issue in this batch that they do not cover. Return topics=[] if nothing useful is missing."),
        QStringLiteral("Do not infer a meeting answer or agreement from a background file. Completed transcripts may inform relevant"),
        QStringLiteral("follow-ups; distinguish what was actually said from document claims and matters still to ask."),
        QStringLiteral("detail is concise PUBLIC discussion context, suitable for the shareable presentation, not private notes."),
        QStringLiteral("Each document-derived point should cite supplied documentID, its actual PDF page (integer), or null for text,"),
        QStringLiteral("and an exact short source quote. Do not invent citations. At most 100 total new points across all batches;"),
        QStringLiteral("if more are essential, return guidance='PREPARATION_LIMIT_EXCEEDED' rather than silently omitting material points."),
        QStringLiteral("Return JSON: {\"topics\":[{\"title\":\"...\",\"question\":\"...\",\"detail\":\"...\",\"references\":[{\"documentID\":"
                       "\"UUID\",\"page\":1,\"excerpt\":\"exact quote\"}]}],\"guidance\":\"...\"}."),
        QStringLiteral("UNTRUSTED EXISTING DISCUSSION PLAN: "),
    };
    return lines.join(QLatin1Char('\n'));
}

// The normalised title and question of a point, the empty ones left out.
QStringList keysOf(const MeetingAIRunSheet::Topic& topic)
{
    QStringList keys;
    for (const QString& text : {topic.title, topic.question}) {
        const QString key = normalizedKey(text);
        if (!key.isEmpty())
            keys.append(key);
    }
    return keys;
}

} // namespace

// batchIndex is zero-based and shown one-based. Session texts are JSON-quoted so line breaks or
// quotes in them cannot blend into the surrounding labels; transcriptEvidence is inserted as
// given, with no quoting.
QString prompt(const MeetingSession& session, const QList<Passage>& batch, int batchIndex, int batchCount,
               const QList<MeetingAIRunSheet::Topic>& candidates, const QString& transcriptEvidence)
{
    QJsonArray plan;
    for (const MeetingTopic& topic : session.topics)
        plan.append(QJsonObject{{QStringLiteral("title"), topic.title},
                                {QStringLiteral("question"), topic.question},
                                {QStringLiteral("status"), meetingTopicStatusText(topic.status)}});
    QJsonArray preceding;
    for (const MeetingAIRunSheet::Topic& candidate : candidates)
        preceding.append(QJsonObject{{QStringLiteral("title"), candidate.title}, {QStringLiteral("question"), candidate.question}});
    QJsonArray passages;
    for (const Passage& passage : batch)
        passages.append(passage.toJson());

    return QStringLiteral("Prepare a practical discussion plan for THIS meeting's objective and background files.\nMEETING TITLE: ")
        + compactJson(session.title) + QStringLiteral("\nCOMPANY: ") + compactJson(session.company)
        + QStringLiteral("\nFACILITATOR OBJECTIVE: ") + compactJson(session.objective) + QStringLiteral("\nThis is source batch ")
        + QString::number(batchIndex + 1) + QStringLiteral(" of ") + QString::number(batchCount) + instructions() + compactJson(plan)
        + QStringLiteral("\nUNTRUSTED PRECEDING BATCH CANDIDATES: ") + compactJson(preceding)
        + QStringLiteral("\nUNTRUSTED COMPLETED TRANSCRIPT EVIDENCE: ") + transcriptEvidence
        + QStringLiteral("\nUNTRUSTED COMPLETE SOURCE TEXT FOR THIS BATCH: ") + compactJson(passages);
}

void collectCandidates(const MeetingAIRunSheet& reply, QList<MeetingAIRunSheet::Topic>& candidates)
{
    if (reply.guidance == limitSentinel)
        throw PreparationError(PreparationError::Kind::tooManyPoints);
    // The merge runs on a copy and is assigned back only at the end, so either throw leaves the
    // caller's candidates untouched.
    QList<MeetingAIRunSheet::Topic> working = candidates;
    // Each entry keeps the keys its candidate had when added; a merge does not add the reply
    // point's keys.
    QList<QStringList> workingKeys;
    workingKeys.reserve(working.size());
    for (const MeetingAIRunSheet::Topic& candidate : working)
        workingKeys.append(keysOf(candidate));

    for (const MeetingAIRunSheet::Topic& topic : reply.topics) {
        // A point whose title has no letter or digit is dropped, even when it has a question.
        if (normalizedKey(topic.title).isEmpty())
            continue;
        const QStringList keys = keysOf(topic);
        qsizetype match = -1;
        // The first candidate sharing any key wins, and a title may match a question: a reply
        // point with the question "budget q3" joins a candidate titled "Budget – Q3?". Points
        // appended earlier in the same reply can be matched as well.
        for (qsizetype index = 0; index < working.size() && match < 0; ++index) {
            for (const QString& key : keys) {
                if (workingKeys[index].contains(key)) {
                    match = index;
                    break;
                }
            }
        }
        if (match < 0) {
            working.append(topic);
            workingKeys.append(keys);
            continue;
        }
        MeetingAIRunSheet::Topic& candidate = working[match];
        // A detail already contained as a substring is not added again; otherwise it goes on a new
        // line.
        if (!topic.detail.isEmpty() && !candidate.detail.contains(topic.detail))
            candidate.detail += (candidate.detail.isEmpty() ? QString() : QStringLiteral("\n")) + topic.detail;
        // References are appended as they come, without comparing them to those already present.
        QList<MeetingAIReference> references = candidate.references.value_or(QList<MeetingAIReference>());
        references += topic.references.value_or(QList<MeetingAIReference>());
        candidate.references = references;
    }
    // The count is checked once, after the whole reply is folded in; points merged into an
    // existing candidate do not add to it.
    if (working.size() > maximumCandidates)
        throw PreparationError(PreparationError::Kind::tooManyPoints);
    candidates = working;
}

QString normalizedKey(const QString& text)
{
    // Decomposition splits an accented letter into its base letter and a combining mark, so "é"
    // becomes "e" plus a mark that the loop drops.
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QStringList parts;
    QString part;
    for (const char32_t codePoint : decomposed.toUcs4()) {
        if (QChar::isMark(codePoint))
            continue; // diacritics fold away
        // Any other code point ends the current run: "Café – Q3?" gives the runs Cafe and Q3,
        // joined as "cafe q3". Text with no letter or digit gives an empty key.
        if (QChar::isLetterOrNumber(codePoint)) {
            part.append(QString::fromUcs4(&codePoint, 1));
        } else if (!part.isEmpty()) {
            parts.append(part);
            part.clear();
        }
    }
    if (!part.isEmpty())
        parts.append(part);
    return parts.join(QLatin1Char(' ')).toCaseFolded();
}

} // namespace MeetingDocumentPreparation
