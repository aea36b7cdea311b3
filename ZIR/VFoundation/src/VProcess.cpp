#include "VProcess.h"

#include <cstdio>
#include <unistd.h>

namespace VFoundation {

int32_t VProcess::GetProcessID()
{
    return static_cast<int32_t>(getpid());
}

uint64_t VProcess::GetMemoryCurrentRSS()
{
    // The second number of statm is the resident size in pages.
    FILE* statm = std::fopen("/proc/self/statm", "re");
    if (!statm) return 0;
    unsigned long long size = 0, resident = 0;
    const int got = std::fscanf(statm, "%llu %llu", &size, &resident);
    std::fclose(statm);
    const long page = sysconf(_SC_PAGESIZE);
    if (got != 2 || page <= 0) return 0;
    return static_cast<uint64_t>(resident) * static_cast<uint64_t>(page);
}

} // namespace VFoundation
