#pragma once
// One private folder per benchmark run, on tmpfs where the machine has it, so
// the figures measure our code rather than a disk; removed at exit.

#include <cstdlib>
#include <filesystem>
#include <string>

#include <stdlib.h>

namespace InstallerBenchmarks {

inline std::string TmpfsFolder()
{
    static const std::string folder = [] {
        std::string pattern = std::filesystem::exists("/dev/shm") ? "/dev/shm/kro-bench-XXXXXX" : "/tmp/kro-bench-XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(TmpfsFolder(), ignored);
        });
        return pattern;
    }();
    return folder;
}

} // namespace InstallerBenchmarks
