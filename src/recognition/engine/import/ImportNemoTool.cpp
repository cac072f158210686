// qv_import_nemo [--float32] FILE.nemo MODEL_FOLDER: imports a NeMo Parakeet TDT checkpoint into a
// model folder of the speech engine, showing the progress. The weight matrices are written in
// bfloat16, the type the engine computes with; --float32 keeps every tensor in float32 (the
// reference). Ctrl+C cancels and leaves the folder as it was.
#include "recognition/engine/import/NemoImporter.h"

#include <QString>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace {

std::atomic_bool interrupted{false};

void interrupt(int)
{
    interrupted = true;
}

} // namespace

int main(int argc, char** argv)
{
    const bool float32 = argc == 4 && std::strcmp(argv[1], "--float32") == 0;
    if (argc != 3 && !float32) {
        std::fprintf(stderr, "usage: %s [--float32] FILE.nemo MODEL_FOLDER\n", argv[0]);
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
