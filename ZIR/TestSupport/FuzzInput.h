#pragma once
// The input helper of the file readers' fuzz targets. The readers take
// paths: each input is written to one file of this process (under TMPDIR)
// before it is read.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <string>
#include <vector>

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

// A few frames from the start and from the end (past it included), in every
// sample form a reader delivers.
template <class Reader>
void ReadStartAndEnd(Reader& io)
{
    const uint32_t frames = io.GetLengthInSampleFrames();
    const uint32_t channels = std::max<uint32_t>(1, io.GetChannelCount());
    const uint32_t count = std::min<uint32_t>(frames, 64) + 2;
    std::vector<float> floats(uint64_t(count) * channels);
    std::vector<int16_t> shorts(uint64_t(count) * channels);
    std::vector<int32_t> ints(uint64_t(count) * channels);
    for (const uint32_t start : {0u, frames > 64 ? frames - 64 : 0u})
    {
        io.ReadFloat32s(start, count, floats.data(), nullptr);
        io.ReadInt16s(start, count, shorts.data(), nullptr);
        io.ReadInt32s(start, count, ints.data(), nullptr);
    }
}

} // namespace FuzzInput
