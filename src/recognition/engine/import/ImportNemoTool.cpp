// qv_import_nemo FILE.nemo MODEL_FOLDER: imports a NeMo Parakeet TDT checkpoint into a model
// folder of the speech engine, showing the progress. Ctrl+C cancels and leaves the folder as it was.
#include "recognition/engine/import/NemoImporter.h"

#include <QString>

#include <atomic>
#include <csignal>
#include <cstdio>

namespace {

std::atomic_bool interrupted{false};

void interrupt(int)
{
    interrupted = true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FILE.nemo MODEL_FOLDER\n", argv[0]);
        return 2;
    }
    std::signal(SIGINT, interrupt);
    std::signal(SIGTERM, interrupt);
    const QString source = QString::fromLocal8Bit(argv[1]);
    const QString destination = QString::fromLocal8Bit(argv[2]);
    try {
        NemoImporter::importModel(source, destination, [](double fraction) {
            std::fprintf(stderr, "\rimporting: %5.1f %%", 100.0 * fraction);
        }, &interrupted);
    } catch (const NemoImportError& error) {
        std::fprintf(stderr, "\n%s\n%s\n", qPrintable(error.userMessage()), qPrintable(error.detail()));
        return 1;
    }
    std::fprintf(stderr, "\nimported into %s\n", qPrintable(destination));
    return 0;
}
