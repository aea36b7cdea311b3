#pragma once
// One private folder per benchmark run, on tmpfs where the machine has it, so
// the figures measure our code rather than a disk; removed at exit.

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <stdlib.h>

namespace InstallerBenchmarks {

inline std::string TmpfsFolder()
{
    // The exit handler reads a plain buffer: the static string below is
    // destroyed before handlers registered during its own construction run.
    static char s_path[64] = {};
    static const std::string folder = [] {
        std::strcpy(s_path, std::filesystem::exists("/dev/shm") ? "/dev/shm/kro-bench-XXXXXX" : "/tmp/kro-bench-XXXXXX");
        if (!mkdtemp(s_path)) std::abort();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(s_path, ignored);
        });
        return std::string(s_path);
    }();
    return folder;
}

} // namespace InstallerBenchmarks
