// One excerpt search over a meeting's documents: 20 documents of 200 pages, each page about 2,000
// characters of prose, with the budget the chat and guidance requests use.
#include "meeting/model/MeetingDocumentExcerpt.h"

#include <benchmark/benchmark.h>

#include <QRandomGenerator>
#include <QStringList>

namespace {

// Builds 20 documents of 200 pages each, 4,000 pages in all, from random picks of the word list
// below.
QList<MeetingDocument> makeDocuments()
{
    const QStringList words = {
        QStringLiteral("budget"),   QStringLiteral("invoice"),  QStringLiteral("approval"), QStringLiteral("quarterly"),
        QStringLiteral("process"),  QStringLiteral("customer"), QStringLiteral("the"),      QStringLiteral("and"),
        QStringLiteral("system"),   QStringLiteral("report"),   QStringLiteral("team"),     QStringLiteral("weekly"),
        QStringLiteral("decision"), QStringLiteral("of"),       QStringLiteral("manual"),   QStringLiteral("supplier"),
        QStringLiteral("Zürich"),   QStringLiteral("café"),     QStringLiteral("review"),   QStringLiteral("owner"),
    };
    // A fixed seed gives the same pages on every run, so timings compare across runs.
    QRandomGenerator random(38);
    QList<MeetingDocument> documents;
    for (int documentIndex = 0; documentIndex < 20; ++documentIndex) {
        MeetingDocument document;
        document.name = QStringLiteral("Document %1.pdf").arg(documentIndex);
        for (int pageIndex = 0; pageIndex < 200; ++pageIndex) {
            QString text;
            // Words are added until the page reaches 2,000 characters, so each page ends slightly
            // past that length.
            while (text.size() < 2000) {
                text += words[random.bounded(static_cast<int>(words.size()))];
                // On average one word in twelve ends a sentence with a full stop and a line break;
                // the rest are followed by a space.
                text += random.bounded(12) == 0 ? QStringLiteral(".\n") : QStringLiteral(" ");
            }
            // Page numbers start at 1.
            document.pages.append(MeetingDocumentPage{pageIndex + 1, text});
        }
        documents.append(document);
    }
    return documents;
}

void BM_SearchTwentyDocumentsOfTwoHundredPages(benchmark::State& state)
{
    // The documents are built once, outside the timed loop, so only the search is measured.
    const QList<MeetingDocument> documents = makeDocuments();
    const QString question = QStringLiteral("How is the invoice approval budget reviewed by the supplier team each quarter?");
    for (auto _ : state) {
        const QList<MeetingDocumentExcerpt> found =
            MeetingDocumentExcerpt::search(documents, question, MeetingDocumentExcerpt::promptBudget);
        // Keeps the compiler from dropping the unused result and the search with it.
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_SearchTwentyDocumentsOfTwoHundredPages)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
