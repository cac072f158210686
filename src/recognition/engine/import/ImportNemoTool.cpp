// qv_import_nemo [--float32] FILE.nemo MODEL_FOLDER: imports a NeMo Parakeet TDT checkpoint into a
// model folder of the speech engine, showing the progress. The weight matrices are written in
// bfloat16, the type the engine computes with, and packed for this CPU; --float32 keeps every
// tensor in float32 (the reference). Ctrl+C cancels and leaves the folder as it was.
// qv_import_nemo --pack MODEL_FOLDER: packs an imported folder's weight matrices for this CPU
// (model.packed), for a folder from an older import or from another machine.
#include "recognition/engine/import/NemoImporter.h"

#include "recognition/engine/ComputeThreads.h"
#include "recognition/engine/ParakeetModel.h"
#include "recognition/engine/SpeechRecognizerError.h"

#include <QString>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace {

std::atomic_bool interrupted{false};

void interrupt(int)
{
    interrupted = true;
}

} // namespace

int pack(const QString& folder)
{
    try {
        parakeet::ComputeThreads::set(parakeet::ComputeThreads::defaultCount());
        if (!parakeet::ParakeetModel::writePackedWeights(folder)) {
            std::fprintf(stderr, "%s holds float32 weights, which are not packed\n", qPrintable(folder));
            return 1;
        }
    } catch (const SpeechRecognizerError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    } catch (const std::runtime_error& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    std::fprintf(stderr, "packed the weights of %s\n", qPrintable(folder));
    return 0;
}

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--pack") == 0)
        return pack(QString::fromLocal8Bit(argv[2]));
    const bool float32 = argc == 4 && std::strcmp(argv[1], "--float32") == 0;
    if (argc != 3 && !float32) {
        std::fprintf(stderr, "usage: %s [--float32] FILE.nemo MODEL_FOLDER\n       %s --pack MODEL_FOLDER\n", argv[0], argv[0]);
        return 2;
    }
    std::signal(SIGINT, interrupt);
    std::signal(SIGTERM, interrupt);
    const QString source = QString::fromLocal8Bit(argv[argc - 2]);
    const QString destination = QString::fromLocal8Bit(argv[argc - 1]);
    try {
        NemoImporter::importModel(source, destination, [](double fraction) {
            std::fprintf(stderr, "\rimporting: %5.1f %%", 100.0 * fraction);
        }, &interrupted, float32 ? parakeet::WeightPrecision::float32 : parakeet::WeightPrecision::bfloat16);
    } catch (const NemoImportError& error) {
        std::fprintf(stderr, "\n%s\n%s\n", qPrintable(error.userMessage()), qPrintable(error.detail()));
        return 1;
    }
    std::fprintf(stderr, "\nimported into %s\n", qPrintable(destination));
    return 0;
}
