// The first guidance fingerprint of a saved two-hour meeting, as computed on the main thread when
// its workspace opens: 1,500 passages of 12 to 52 words from a vocabulary of 4,000, two speakers,
// a passage every 4.8 seconds; twelve points and no documents.
#include "TwoHourMeeting.h"

#include "meeting/intelligence/MeetingGuidanceContext.h"
#include "meeting/intelligence/Sha256.h"

#include <benchmark/benchmark.h>

namespace {

// A fresh fingerprinter each time: nothing is kept from before, as when the workspace opens.
void BM_FirstFingerprint(benchmark::State& state)
{
    const MeetingSession meeting = benchmeeting::twoHoursOfWords();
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
    const MeetingSession meeting = benchmeeting::twoHoursOfWords();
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
