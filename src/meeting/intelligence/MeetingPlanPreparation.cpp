// The discussion plan's preparation request: every readable document page in batches, one request
// per batch in turn, the proposals of each reply folded into those of the batches before it; and
// the proposals turned into new discussion points with verified citations.
#include "meeting/intelligence/MeetingIntelligence.h"

#include "meeting/intelligence/MeetingIntelligenceError.h"
#include "meeting/model/GraphemeText.h"
#include "meeting/model/MeetingDocumentPreparation.h"

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <variant>

namespace {

constexpr int transcriptEvidenceLimit = 12000;
constexpr int convertedProposals = 100;
constexpr int referencesPerProposal = 6;

// The batches and the transcript evidence shared by all of them, or the batching's failure.
struct Source {
    QList<MeetingDocumentPreparation::Batch> batches;
    QString evidence;
};
using SourceOutcome = std::variant<Source, MeetingDocumentPreparation::PreparationError>;

} // namespace

QCoro::Task<MeetingAIRunSheet> MeetingIntelligence::prepareRunSheet(MeetingSession session, Cancellation cancelled) const
{
    if (cancelled && cancelled->load())
        throw MeetingRequestCancelled();
    // Cutting megabytes of pages stays off the caller's thread. Named, not a temporary inside the
    // co_await: GCC 12 destroys such temporaries twice.
    QFuture<SourceOutcome> cutting = QtConcurrent::run([session]() -> SourceOutcome {
        try {
            Source source{MeetingDocumentPreparation::makeBatches(session.documents), QString()};
            source.evidence = transcriptEvidence(session.transcript, session.objective, transcriptEvidenceLimit);
            return source;
        } catch (const MeetingDocumentPreparation::PreparationError& error) {
            return error;
        }
    });
    const SourceOutcome outcome = co_await cutting;
    if (const auto* error = std::get_if<MeetingDocumentPreparation::PreparationError>(&outcome))
        throw *error;
    Source source = std::get<Source>(outcome);
    // A meeting with only a brief and a transcript still gets exactly one request.
    if (source.batches.isEmpty())
        source.batches.append(MeetingDocumentPreparation::Batch{});

    QList<MeetingAIRunSheet::Topic> candidates;
    const int count = static_cast<int>(source.batches.size());
    for (int index = 0; index < count; ++index) {
        if (cancelled && cancelled->load())
            throw MeetingRequestCancelled();
        const QString prompt =
            MeetingDocumentPreparation::prompt(session, source.batches[index].passages, index, count, candidates, source.evidence);
        QCoro::Task<MeetingAIRunSheet> asking = requestRunSheet(prompt, cancelled);
        const MeetingAIRunSheet reply = co_await asking;
        MeetingDocumentPreparation::collectCandidates(reply, candidates);
    }
    co_return MeetingAIRunSheet{candidates, QString()};
}

QList<MeetingTopic> MeetingIntelligence::topics(const QList<MeetingAIRunSheet::Topic>& proposals, const QList<MeetingDocument>& documents)
{
    QList<MeetingTopic> points;
    for (const MeetingAIRunSheet::Topic& proposal : proposals.mid(0, convertedProposals)) {
        if (std::optional<MeetingTopic> point = topic(proposal, documents))
            points.append(std::move(*point));
    }
    return points;
}

std::optional<MeetingTopic> MeetingIntelligence::topic(const MeetingAIRunSheet::Topic& proposal, const QList<MeetingDocument>& documents)
{
    const QString title = proposal.title.trimmed();
    if (title.isEmpty())
        return std::nullopt;
    MeetingTopic point;
    point.title = GraphemeText::prefix(title, 180);
    point.question = GraphemeText::prefix(proposal.question.trimmed(), 1800);
    point.detail = GraphemeText::prefix(proposal.detail, 2400);
    const QList<MeetingAIReference> citations = proposal.references.value_or(QList<MeetingAIReference>());
    for (const MeetingAIReference& citation : citations.mid(0, referencesPerProposal)) {
        if (std::optional<MeetingReference> reference = verifiedReference(citation, documents))
            point.references.append(std::move(*reference));
    }
    return point;
}
