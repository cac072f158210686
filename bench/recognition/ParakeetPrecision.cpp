// How far the bfloat16 weights move the engine's output from the float32 reference: the same
// full-size model as float32 and as bfloat16 folders (tools/parakeet_reference.py full, with and
// without --dtype bfloat16; qv_import_nemo --pack on the bfloat16 one checks its model.packed),
// 10 s and 60 s of the benchmark's audio. Prints the per-frame cosine
// similarity of the encoder outputs (lowest and mean) and the share of tokens that are the same
// token on the same frame.
//
//   qv_parakeet_precision --reference=FLOAT32_FOLDER --reduced=BFLOAT16_FOLDER [--threads=N]
#include "recognition/engine/ComputeThreads.h"
#include "recognition/engine/ParakeetModel.h"
#include "recognition/engine/SpeechRecognizerError.h"

#include "TestAudio.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

using namespace parakeet;

namespace {

QString option(int argc, char** argv, const char* name)
{
    const std::size_t length = std::strlen(name);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], name, length) == 0)
            return QString::fromLocal8Bit(argv[i] + length);
    }
    return {};
}

Matrix encode(const ParakeetModel& model, const std::vector<float>& samples)
{
    return model.encoder().encode(model.frontEnd().compute(samples));
}

} // namespace

int main(int argc, char** argv)
{
    const QString referenceFolder = option(argc, argv, "--reference=");
    const QString reducedFolder = option(argc, argv, "--reduced=");
    const QString threads = option(argc, argv, "--threads=");
    if (referenceFolder.isEmpty() || reducedFolder.isEmpty()) {
        std::printf("usage: qv_parakeet_precision --reference=FLOAT32_FOLDER --reduced=BFLOAT16_FOLDER\n");
        return 0;
    }
    ComputeThreads::set(threads.isEmpty() ? ComputeThreads::defaultCount() : threads.toInt());
    try {
        const auto reference = ParakeetModel::load(referenceFolder);
        const auto reduced = ParakeetModel::load(reducedFolder);
        // The reduced folder's matrices as the engine maps them from model.packed, or packs them.
        std::printf("reduced weights: %d matrices as stored in model.packed, %d packed at load\n",
            reduced->loadReport().storedMatrices, reduced->loadReport().packedMatrices);
        for (const int seconds : {10, 60}) {
            const std::vector<float> samples = testAudio(seconds);
            const Matrix exact = encode(*reference, samples);
            const Matrix approximate = encode(*reduced, samples);
            double lowest = 1.0;
            double sum = 0.0;
            for (int t = 0; t < exact.rows(); ++t) {
                double dot = 0.0;
                double a = 0.0;
                double b = 0.0;
                for (int c = 0; c < exact.cols(); ++c) {
                    dot += static_cast<double>(exact.at(t, c)) * approximate.at(t, c);
                    a += static_cast<double>(exact.at(t, c)) * exact.at(t, c);
                    b += static_cast<double>(approximate.at(t, c)) * approximate.at(t, c);
                }
                const double cosine = dot / std::sqrt(a * b);
                lowest = std::min(lowest, cosine);
                sum += cosine;
            }
            const auto exactTokens = reference->decode(exact);
            const auto reducedTokens = reduced->decode(approximate);
            std::size_t same = 0;
            for (std::size_t i = 0; i < std::min(exactTokens.size(), reducedTokens.size()); ++i) {
                if (exactTokens[i].id == reducedTokens[i].id && exactTokens[i].frame == reducedTokens[i].frame)
                    ++same;
            }
            const std::size_t total = std::max(exactTokens.size(), reducedTokens.size());
            std::printf("%d s: %d frames, cosine lowest %.6f mean %.6f; tokens %zu and %zu, %zu the same (%.1f %%)\n",
                seconds, exact.rows(), lowest, sum / exact.rows(), exactTokens.size(), reducedTokens.size(), same,
                total == 0 ? 100.0 : 100.0 * static_cast<double>(same) / static_cast<double>(total));
        }
    } catch (const SpeechRecognizerError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
