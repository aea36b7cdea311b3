#pragma once
// The readers take paths: each input is written to one file of this process
// (under TMPDIR) before it is read.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace FuzzInput {

inline const std::string& PathFor(const char* extension)
{
    static const std::string path = [extension] {
        const char* tmp = std::getenv("TMPDIR");
        return std::string(tmp && *tmp ? tmp : "/tmp") + "/torva-fuzz-" + std::to_string(getpid()) + "." + extension;
    }();
    return path;
}

// False when the file cannot be written (the input is then skipped).
inline bool Write(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool ok = size == 0 || std::fwrite(data, size, 1, file) == 1;
    return std::fclose(file) == 0 && ok;
}

} // namespace FuzzInput
