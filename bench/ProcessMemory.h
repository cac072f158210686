// Resident memory figures of the running process, for the benchmarks that report them.
#pragma once

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace benchmemory {

// A figure of /proc/self/status in MiB: "VmHWM:" (peak) or "VmRSS:" (now); 0 when it is missing.
inline double statusMegabytes(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0)
            return std::strtod(line.c_str() + std::strlen(key), nullptr) / 1024.0;
    }
    return 0.0;
}

// From here on VmHWM is the peak since now (Linux 4.0 and later).
inline void resetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace benchmemory
