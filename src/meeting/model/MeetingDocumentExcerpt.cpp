#include "meeting/model/MeetingDocumentExcerpt.h"

#include "meeting/model/GraphemeText.h"
#include "meeting/model/MeetingJson.h"

#include <QSet>

#include <algorithm>
#include <vector>

namespace {

QString promptHeader(const MeetingReference& reference)
{
    return QStringLiteral("[documentID: ") + meetingjson::uuidText(reference.documentID) + QStringLiteral("; file: ")
        + reference.documentName + QStringLiteral("; page: ")
        + (reference.page ? QString::number(*reference.page) : QStringLiteral("text")) + QStringLiteral("]\n");
}

bool isWordCodePoint(char32_t codePoint)
{
    return QChar::isLetterOrNumber(codePoint) || QChar::isMark(codePoint);
}

QSet<QString> queryWords(const QString& question)
{
    QSet<QString> words;
    const QString lower = question.toLower();
    QString word;
    auto finish = [&] {
        if (GraphemeText::length(word) > MeetingDocumentExcerpt::shortestIgnoredWord)
            words.insert(word);
        word.clear();
    };
    for (const char32_t codePoint : lower.toUcs4()) {
        if (isWordCodePoint(codePoint))
            word.append(QString::fromUcs4(&codePoint, 1));
        else
            finish();
    }
    finish();
    return words;
}

struct Candidate {
    MeetingDocumentExcerpt excerpt;
    int documentIndex = 0;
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
    if (maxLength <= 0 || text.isEmpty())
        return pieces;
    const GraphemeText characters(text);
    const qsizetype total = characters.count();
    qsizetype start = 0;
    while (start < total) {
        qsizetype end = std::min(start + maxLength, total);
        if (end < total) {
            for (qsizetype index = end - 1; index >= start; --index) {
                if (characters.isWhitespace(index)) {
                    if (index - start > maxLength / 2)
                        end = index;
                    break;
                }
            }
        }
        const QString piece = characters.slice(start, end).trimmed().toString();
        if (!piece.isEmpty())
            pieces.append(piece);
        start = end;
        while (start < total && characters.isWhitespace(start))
            ++start;
    }
    return pieces;
}

QList<MeetingDocumentExcerpt> MeetingDocumentExcerpt::search(const QList<MeetingDocument>& documents, const QString& question,
                                                             int characterBudget)
{
    const QSet<QString> words = queryWords(question);
    std::vector<Candidate> candidates;
    for (int documentIndex = 0; documentIndex < documents.size(); ++documentIndex) {
        const MeetingDocument& document = documents[documentIndex];
        const bool paged = document.name.toLower().endsWith(QLatin1String(".pdf"));
        for (const MeetingDocumentPage& page : document.pages) {
            for (const QString& piece : chunks(page.text, passageLength)) {
                Candidate candidate;
                candidate.documentIndex = documentIndex;
                const QString lower = piece.toLower();
                for (const QString& word : words) {
                    if (lower.contains(word))
                        ++candidate.score;
                }
                MeetingReference& reference = candidate.excerpt.reference;
                reference.documentID = document.id;
                reference.documentName = document.name;
                if (paged)
                    reference.page = page.number;
                reference.excerpt = piece;
                candidate.excerpt.text = piece;
                candidate.cost = GraphemeText::length(promptHeader(reference)) + GraphemeText::length(piece);
                candidates.push_back(std::move(candidate));
            }
        }
    }
    // Highest score first; a stable sort keeps equal scores in document, page and text order.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& left, const Candidate& right) { return left.score > right.score; });

    qsizetype budget = std::max(characterBudget, 0);
    QList<MeetingDocumentExcerpt> result;
    auto take = [&](Candidate& candidate) {
        if (candidate.used || candidate.cost > budget)
            return;
        candidate.used = true;
        budget -= candidate.cost;
        result.append(candidate.excerpt);
    };
    for (int documentIndex = 0; documentIndex < documents.size(); ++documentIndex) {
        const auto best = std::find_if(candidates.begin(), candidates.end(),
                                       [&](const Candidate& candidate) { return candidate.documentIndex == documentIndex; });
        if (best != candidates.end())
            take(*best);
    }
    for (Candidate& candidate : candidates)
        take(candidate);
    return result;
}
