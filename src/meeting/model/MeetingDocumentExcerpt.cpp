/*
 * Cuts meeting documents into passages and picks those that best match a question within a
 * character budget for a prompt. pieceRanges splits a page's text near white space into ranges
 * that keep their unit position and character count, and chunks exposes that split. search scores
 * every passage of every page by the distinct long query words it contains. It then spends the
 * budget on each document's best passage before the rest, by score. Each cost counts the citation
 * header from promptHeader as well as the passage, so it matches what promptText() emits.
 */
#include "meeting/model/MeetingDocumentExcerpt.h"

#include "meeting/model/GraphemeText.h"
#include "meeting/model/MeetingJson.h"

#include <QSet>

#include <algorithm>
#include <vector>

namespace {

QString promptHeader(const MeetingReference& reference)
{
    // A reference without a page prints "page: text", the form used for documents whose pages are
    // not cited.
    return QStringLiteral("[documentID: ") + meetingjson::uuidText(reference.documentID) + QStringLiteral("; file: ")
        + reference.documentName + QStringLiteral("; page: ")
        + (reference.page ? QString::number(*reference.page) : QStringLiteral("text")) + QStringLiteral("]\n");
}

bool isWordCodePoint(char32_t codePoint)
{
    // Marks count as word characters, so combining accents stay inside their word.
    return QChar::isLetterOrNumber(codePoint) || QChar::isMark(codePoint);
}

QSet<QString> queryWords(const QString& question)
{
    QSet<QString> words;
    const QString lower = question.toLower();
    QString word;
    auto finish = [&] {
        // With shortestIgnoredWord 3, "the" and "why" are dropped and "plan" is kept; the set
        // removes repeats, so a word scores at most once per passage.
        if (GraphemeText::length(word) > MeetingDocumentExcerpt::shortestIgnoredWord)
            words.insert(word);
        word.clear();
    };
    // Walks the lower-cased question by code point, so letters outside the BMP are judged whole;
    // any non-word code point ends the current word.
    for (const char32_t codePoint : lower.toUcs4()) {
        if (isWordCodePoint(codePoint))
            word.append(QString::fromUcs4(&codePoint, 1));
        else
            finish();
    }
    finish();
    return words;
}

// One piece of a page: where it lies in the page's text (UTF-16 units) and its length in
// characters.
struct PieceRange {
    qsizetype start = 0;
    qsizetype size = 0;
    qsizetype characters = 0;
};

std::vector<PieceRange> pieceRanges(const GraphemeText& characters, int maxLength)
{
    std::vector<PieceRange> pieces;
    // A non-positive maxLength would give a window that never advances, so it yields no pieces.
    if (maxLength <= 0)
        return pieces;
    const qsizetype total = characters.count();
    const QChar* base = characters.text().constData();
    qsizetype start = 0;
    while (start < total) {
        // Only a window that stops short of the end looks back for a break.
        qsizetype end = std::min(start + maxLength, total);
        if (end < total) {
            // The nearest white space before the window's end becomes the cut only when it lies
            // more than half a window in. With maxLength 1600, a space 900 characters in cuts
            // there, while a space at 500 is ignored and the window is cut hard at 1600.
            for (qsizetype index = end - 1; index >= start; --index) {
                if (characters.isWhitespace(index)) {
                    if (index - start > maxLength / 2)
                        end = index;
                    break;
                }
            }
        }
        // Trimming may move the start inward, so the range is taken from the trimmed view's
        // position in the same buffer that base points into.
        const QStringView piece = characters.slice(start, end).trimmed();
        if (!piece.isEmpty())
            pieces.push_back(PieceRange{piece.data() - base, piece.size(), characters.isSimple() ? piece.size() : GraphemeText::length(piece)});
        start = end;
        // White space after the cut is skipped, so the next piece does not start with the
        // separator.
        while (start < total && characters.isWhitespace(start))
            ++start;
    }
    return pieces;
}

// A passage that may be chosen; the excerpt itself (with its new id) is made only for the chosen.
// The text lower-cased for matching; Latin 1 text (most document text) without Unicode tables.
QString lowerForSearch(const QString& text)
{
    // Maps A–Z and À–Þ, except × at 0xD7, up by 32 within Latin 1. Any unit from 0x100 on falls
    // back to QString::toLower, which may change the length.
    QString lower(text.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(lower.data());
    const char16_t* in = reinterpret_cast<const char16_t*>(text.constData());
    for (qsizetype index = 0; index < text.size(); ++index) {
        const char16_t unit = in[index];
        if (unit >= 0x100)
            return text.toLower();
        const bool upper = (unit >= u'A' && unit <= u'Z') || (unit >= 0xC0 && unit <= 0xDE && unit != 0xD7);
        out[index] = upper ? char16_t(unit + 32) : unit;
    }
    return lower;
}

struct Candidate {
    int documentIndex = 0;
    int pageIndex = 0;
    PieceRange range;
    int score = 0;
    qsizetype cost = 0;
    bool used = false;
};

} // namespace

QString MeetingDocumentExcerpt::promptText() const
{
    return promptHeader(reference) + text;
}

QStringList MeetingDocumentExcerpt::chunks(const QString& text, int maxLength)
{
    QStringList pieces;
    if (text.isEmpty())
        return pieces;
    for (const PieceRange& range : pieceRanges(GraphemeText(text), maxLength))
        pieces.append(text.mid(range.start, range.size));
    return pieces;
}

QList<MeetingDocumentExcerpt> MeetingDocumentExcerpt::search(const QList<MeetingDocument>& documents, const QString& question,
                                                             int characterBudget)
{
    const QSet<QString> words = queryWords(question);
    std::vector<Candidate> candidates;
    for (int documentIndex = 0; documentIndex < documents.size(); ++documentIndex) {
        const MeetingDocument& document = documents[documentIndex];
        // Only names ending in ".pdf", in any case, cite a page; other documents share one header
        // cost for all their pages.
        const bool paged = document.name.toLower().endsWith(QLatin1String(".pdf"));
        MeetingReference probe;
        probe.documentID = document.id;
        probe.documentName = document.name;
        const qsizetype textHeaderCost = GraphemeText::length(promptHeader(probe));
        for (int pageIndex = 0; pageIndex < document.pages.size(); ++pageIndex) {
            const MeetingDocumentPage& page = document.pages[pageIndex];
            if (paged)
                probe.page = page.number;
            const qsizetype headerCost = paged ? GraphemeText::length(promptHeader(probe)) : textHeaderCost;
            // Lower-cased once per page; where lower-casing changes the length, per piece.
            const QString lowerPage = lowerForSearch(page.text);
            // When lower-casing kept the unit count, ranges found in the original text index the
            // lowered page directly; otherwise each piece is lowered on its own, so offsets cannot
            // drift.
            const bool sameLayout = lowerPage.size() == page.text.size();
            for (const PieceRange& range : pieceRanges(GraphemeText(page.text), passageLength)) {
                Candidate candidate;
                candidate.documentIndex = documentIndex;
                candidate.pageIndex = pageIndex;
                candidate.range = range;
                const QString lowerPiece = sameLayout ? QString() : page.text.mid(range.start, range.size).toLower();
                const QStringView lower = sameLayout ? QStringView(lowerPage).mid(range.start, range.size) : QStringView(lowerPiece);
                // Words are matched as substrings, so "plan" also scores inside "planning".
                for (const QString& word : words) {
                    if (lower.contains(word))
                        ++candidate.score;
                }
                // The cost is exactly what this passage's promptText() would take: header
                // characters plus passage characters.
                candidate.cost = headerCost + range.characters;
                candidates.push_back(candidate);
            }
        }
    }
    // Highest score first; a stable sort keeps equal scores in document, page and text order.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& left, const Candidate& right) { return left.score > right.score; });

    // A negative budget counts as zero, so nothing is chosen.
    qsizetype budget = std::max(characterBudget, 0);
    std::vector<const Candidate*> chosen;
    // A passage that does not fit is skipped rather than ending the search, so a smaller later one
    // can still use what is left. used stops the second pass from taking a document's best passage
    // again. The pointers stay valid because candidates is not resized after sorting.
    auto take = [&](Candidate& candidate) {
        if (candidate.used || candidate.cost > budget)
            return;
        candidate.used = true;
        budget -= candidate.cost;
        chosen.push_back(&candidate);
    };
    // The first candidate of each document in sorted order is its best passage.
    std::vector<Candidate*> best(documents.size(), nullptr);
    for (Candidate& candidate : candidates) {
        if (!best[candidate.documentIndex])
            best[candidate.documentIndex] = &candidate;
    }
    // Going through best by document index gives every document its first chance in document
    // order, before any document gets a second passage.
    for (Candidate* candidate : best) {
        if (candidate)
            take(*candidate);
    }
    for (Candidate& candidate : candidates)
        take(candidate);

    QList<MeetingDocumentExcerpt> result;
    result.reserve(static_cast<qsizetype>(chosen.size()));
    // Excerpts keep the order of choice: best passages first, then the rest by score.
    for (const Candidate* candidate : chosen) {
        const MeetingDocument& document = documents[candidate->documentIndex];
        const MeetingDocumentPage& page = document.pages[candidate->pageIndex];
        MeetingDocumentExcerpt excerpt;
        excerpt.reference.documentID = document.id;
        excerpt.reference.documentName = document.name;
        if (document.name.toLower().endsWith(QLatin1String(".pdf")))
            excerpt.reference.page = page.number;
        excerpt.text = page.text.mid(candidate->range.start, candidate->range.size);
        // The citation's excerpt is the passage itself, so it quotes text that occurs on the page.
        excerpt.reference.excerpt = excerpt.text;
        result.append(excerpt);
    }
    return result;
}
