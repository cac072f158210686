// How long a model folder takes to load and how much of the process it takes: loads it once on
// N compute threads and prints the time, the resident memory after loading and its peak while
// loading (MiB; the mapped weights included) and how many weight matrices were mapped as stored
// and how many packed at load. Run it a few times with a warm page cache; pin it with taskset for
// fewer cores.
//
//   qv_parakeet_load --model=FOLDER [--threads=N]
#include "recognition/engine/ComputeThreads.h"
#include "recognition/engine/ParakeetModel.h"
#include "recognition/engine/SpeechRecognizerError.h"

#include <QString>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

using namespace parakeet;

namespace {

// A figure of /proc/self/status in MiB: "VmRSS:" (now) or "VmHWM:" (peak).
double statusMegabytes(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0)
            return std::strtod(line.c_str() + std::strlen(key), nullptr) / 1024.0;
    }
    return 0.0;
}

} // namespace

int main(int argc, char** argv)
{
    QString folder;
    int threads = ComputeThreads::defaultCount();
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--model=", 8) == 0)
            folder = QString::fromLocal8Bit(argv[i] + 8);
        else if (std::strncmp(argv[i], "--threads=", 10) == 0)
            threads = std::atoi(argv[i] + 10);
    }
    if (folder.isEmpty()) {
        std::printf("usage: qv_parakeet_load --model=FOLDER [--threads=N]\n");
        return 0;
    }
    ComputeThreads::set(threads);
    const auto start = std::chrono::steady_clock::now();
    try {
        const auto model = ParakeetModel::load(folder);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("loaded in %.3f s on %d threads: %.0f MiB resident, %.0f MiB at the peak of loading; %d matrices as stored, %d "
                    "packed at load\n",
            seconds, threads, statusMegabytes("VmRSS:"), statusMegabytes("VmHWM:"), model->loadReport().storedMatrices,
            model->loadReport().packedMatrices);
    } catch (const SpeechRecognizerError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
