// The main-thread work of one keystroke in a discussion point's notes while private guidance is
// on: the session change, the guidance refresh with its context fingerprint, and the text the
// guidance column reads back; and of moving between points. The meeting holds 10 MB of document text (20 documents of 100
// pages of 5,000 characters) and a two-hour transcript (one passage every 5 seconds).
#include "CaptureTestSupport.h"

#include "meeting/audio/MeetingAudioService.h"
#include "meeting/controller/MeetingSessionController.h"
#include "meeting/intelligence/Sha256.h"
#include "meeting/model/MeetingLibrary.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

QString prose(QRandomGenerator& random, int characters)
{
    static const QStringList words = {
        QStringLiteral("budget"),   QStringLiteral("invoice"),  QStringLiteral("approval"), QStringLiteral("quarterly"),
        QStringLiteral("process"),  QStringLiteral("customer"), QStringLiteral("the"),      QStringLiteral("and"),
        QStringLiteral("system"),   QStringLiteral("report"),   QStringLiteral("team"),     QStringLiteral("weekly"),
        QStringLiteral("decision"), QStringLiteral("of"),       QStringLiteral("manual"),   QStringLiteral("supplier"),
    };
    QString text;
    while (text.size() < characters) {
        text += words[random.bounded(static_cast<int>(words.size()))];
        text += random.bounded(12) == 0 ? QStringLiteral(".\n") : QStringLiteral(" ");
    }
    return text;
}

MeetingSession largeMeeting()
{
    QRandomGenerator random(40);
    MeetingSession meeting = MeetingSession::newDraft();
    meeting.cloudGuidanceEnabled = true;
    for (int index = 0; index < 12; ++index) {
        MeetingTopic topic;
        topic.title = QStringLiteral("Point %1").arg(index + 1);
        topic.question = prose(random, 200);
        topic.detail = prose(random, 800);
        meeting.topics.append(topic);
    }
    meeting.currentTopicID = meeting.topics[3].id;
    for (int documentIndex = 0; documentIndex < 20; ++documentIndex) {
        MeetingDocument document;
        document.name = QStringLiteral("Document %1.pdf").arg(documentIndex);
        document.storedFileName = QStringLiteral("document-%1.pdf").arg(documentIndex);
        for (int page = 0; page < 100; ++page)
            document.pages.append(MeetingDocumentPage{page + 1, prose(random, 5000)});
        meeting.documents.append(document);
    }
    for (int second = 0; second < 7200; second += 5) {
        MeetingTranscriptSegment segment;
        segment.speaker = second % 10 == 0 ? QStringLiteral("Me") : QStringLiteral("Teams");
        segment.text = prose(random, 70);
        segment.startTime = second;
        segment.endTime = second + 4.5;
        meeting.transcript.append(segment);
    }
    return meeting;
}

void BM_KeystrokeInPointNotes(benchmark::State& state)
{
    testsupport::CaptureEnvironment capture;
    MeetingLibrary library(capture.folder.filePath(QStringLiteral("meetings")));
    MeetingSessionController::Settings settings;
    settings.automaticAssistanceEnabled = true; // the debounce never elapses: the clock stands still
    MeetingSessionController controller(largeMeeting(), library, std::make_unique<MeetingAudioService>(capture.settings, capture.environment()),
                                        capture.scheduler, std::move(settings));
    // The first change hashes the documents once; a keystroke afterwards is what is measured.
    MeetingSession typed = controller.session();
    typed.topics[3].notes = QStringLiteral("n");
    controller.setSession(typed);
    qsizetype shown = 0;
    for (auto _ : state) {
        MeetingSession next = controller.session();
        next.topics[3].notes += QLatin1Char('n');
        controller.setSession(next);
        shown += controller.facilitatorGuidanceText().size();
    }
    benchmark::DoNotOptimize(shown);
    if (!controller.isPreparingFacilitatorGuidance())
        state.SkipWithError("no guidance request was waiting");
}
BENCHMARK(BM_KeystrokeInPointNotes)->Unit(benchmark::kMillisecond);

// Moving to another point changes a field hashed before the documents: their part is hashed
// again (once per move, not per keystroke).
void BM_SelectingAnotherPoint(benchmark::State& state)
{
    testsupport::CaptureEnvironment capture;
    MeetingLibrary library(capture.folder.filePath(QStringLiteral("meetings")));
    MeetingSessionController::Settings settings;
    settings.automaticAssistanceEnabled = true;
    MeetingSessionController controller(largeMeeting(), library, std::make_unique<MeetingAudioService>(capture.settings, capture.environment()),
                                        capture.scheduler, std::move(settings));
    const QUuid first = controller.session().topics[3].id;
    const QUuid second = controller.session().topics[4].id;
    bool toSecond = true;
    for (auto _ : state) {
        controller.selectTopic(toSecond ? second : first, false);
        toSecond = !toSecond;
    }
}
BENCHMARK(BM_SelectingAnotherPoint)->Unit(benchmark::kMillisecond);

// The first visit to a point hashes the encoded documents once more: 10 MB of SHA-256.
void BM_HashingTheDocumentsOnce(benchmark::State& state)
{
    const QByteArray bytes(10 * 1024 * 1024, 'x');
    for (auto _ : state) {
        Sha256 hash;
        hash.addData(bytes);
        benchmark::DoNotOptimize(hash.result());
    }
}
BENCHMARK(BM_HashingTheDocumentsOnce)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Nothing reaches the user's own data folder.
    QTemporaryDir home;
    setenv("HOME", home.path().toUtf8().constData(), 1);
    setenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8().constData(), 1);
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
