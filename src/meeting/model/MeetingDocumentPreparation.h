#pragma once

#include "meeting/model/MeetingAIRunSheet.h"
#include "meeting/model/MeetingSession.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <exception>
#include <optional>

// Cuts every readable page of a meeting's documents into source batches of bounded size for the
// discussion-plan preparation, builds the prompt of one batch and merges the points the model
// proposes for each batch into one list without duplicates. Lengths count perceived characters.
// Pure functions; safe on any thread.
namespace MeetingDocumentPreparation {

// One contiguous piece of one page's text.
struct Passage {
    QString documentID; // upper-case UUID text
    QString filename;
    std::optional<int> page; // for documents whose name ends in .pdf
    QString text;            // exactly as cut, not trimmed

    bool operator==(const Passage&) const = default;
    QJsonObject toJson() const;
};

struct Batch {
    QList<Passage> passages;

    // The sum of the passages' lengths in characters.
    qsizetype size() const;
    bool operator==(const Batch&) const = default;
};

class PreparationError : public std::exception {
public:
    enum class Kind { tooMuchSource, tooManyPoints };

    explicit PreparationError(Kind kind);
    Kind kind() const { return m_kind; }
    QString localizedDescription() const;
    const char* what() const noexcept override;
    bool operator==(const PreparationError& other) const { return m_kind == other.m_kind; }

private:
    Kind m_kind;
};

inline constexpr int batchCharacters = 24000;
inline constexpr int maximumBatches = 48;
inline constexpr int maximumCandidates = 100;
inline const QString limitSentinel = QStringLiteral("PREPARATION_LIMIT_EXCEEDED");

// Every character of every page with text in exactly one passage, in order; a page that does not
// fit is continued in the next batch, cut after the last lone line feed in the second half of the
// room when there is one. Throws PreparationError::tooMuchSource past maxBatches batches. Both
// limits must be at least 1.
QList<Batch> makeBatches(const QList<MeetingDocument>& documents, int maxCharacters = batchCharacters,
                         int maxBatches = maximumBatches);

// The user message of one preparation request.
QString prompt(const MeetingSession& session, const QList<Passage>& batch, int batchIndex, int batchCount,
               const QList<MeetingAIRunSheet::Topic>& candidates, const QString& transcriptEvidence);

// Folds one decoded reply into the candidates: a point whose title or question matches a
// candidate's (after normalisation) adds its detail and references to it; others are appended.
// Throws PreparationError::tooManyPoints, leaving the candidates as they were, when the reply's
// guidance is exactly the sentinel or more than 100 candidates would result.
void collectCandidates(const MeetingAIRunSheet& reply, QList<MeetingAIRunSheet::Topic>& candidates);

// The comparison key of a title or question: case and diacritics folded, the runs of letters,
// marks and digits joined by single blanks ("Budget – Q3?" and "budget q3" give "budget q3").
QString normalizedKey(const QString& text);

} // namespace MeetingDocumentPreparation
