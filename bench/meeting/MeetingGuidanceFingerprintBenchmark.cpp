// The first guidance fingerprint of a saved two-hour meeting, as computed on the main thread when
// its workspace opens: 1,500 passages of 12 to 52 words from a vocabulary of 4,000, two speakers,
// a passage every 4.8 seconds; twelve points and no documents.
#include "meeting/intelligence/MeetingGuidanceContext.h"
#include "meeting/intelligence/Sha256.h"

#include <benchmark/benchmark.h>

#include <QRandomGenerator>
#include <QStringList>

namespace {

MeetingSession recordedMeeting()
{
    MeetingSession meeting = MeetingSession::newDraft();
    meeting.cloudGuidanceEnabled = true;
    for (int i = 0; i < 12; ++i) {
        MeetingTopic topic;
        topic.title = QStringLiteral("Point %1").arg(i + 1);
        topic.question = QStringLiteral("What should we decide about item %1?").arg(i + 1);
        meeting.topics.append(topic);
    }
    meeting.currentTopicID = meeting.topics[0].id;
    QStringList vocabulary;
    QRandomGenerator random(44);
    for (int i = 0; i < 4000; ++i) {
        QString word;
        const int length = 2 + int(random.bounded(9));
        for (int c = 0; c < length; ++c)
            word += QChar(u'a' + random.bounded(26));
        vocabulary << word;
    }
    for (int i = 0; i < 1500; ++i) {
        MeetingTranscriptSegment passage;
        passage.startTime = i * 4.8;
        passage.endTime = passage.startTime + 4.5;
        QStringList words;
        const int count = 12 + int(random.bounded(40));
        for (int w = 0; w < count; ++w)
            words << vocabulary[random.bounded(int(vocabulary.size()))];
        passage.text = words.join(QLatin1Char(' ')) + QLatin1Char('.');
        passage.speaker = i % 2 ? QStringLiteral("System audio") : QStringLiteral("Microphone");
        meeting.transcript.append(passage);
    }
    return meeting;
}

// A fresh fingerprinter each time: nothing is kept from before, as when the workspace opens.
void BM_FirstFingerprint(benchmark::State& state)
{
    const MeetingSession meeting = recordedMeeting();
    qsizetype length = 0;
    for (auto _ : state) {
        MeetingFacilitatorGuidance::ContextFingerprinter fingerprinter;
        length += fingerprinter.fingerprint(meeting).size();
    }
    benchmark::DoNotOptimize(length);
}
BENCHMARK(BM_FirstFingerprint)->Unit(benchmark::kMillisecond);

// The same bytes through the whole-document writer, for comparison.
void BM_WholeDocumentFingerprint(benchmark::State& state)
{
    const MeetingSession meeting = recordedMeeting();
    qsizetype length = 0;
    for (auto _ : state)
        length += MeetingFacilitatorGuidance::contextFingerprint(meeting).size();
    benchmark::DoNotOptimize(length);
}
BENCHMARK(BM_WholeDocumentFingerprint)->Unit(benchmark::kMillisecond);

// SHA-256 alone over the size of the meeting's encoded context.
void BM_Sha256Of450KB(benchmark::State& state)
{
    const QByteArray bytes(450 * 1024, 'x');
    for (auto _ : state) {
        Sha256 hash;
        hash.addData(bytes);
        benchmark::DoNotOptimize(hash.result());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_Sha256Of450KB)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
