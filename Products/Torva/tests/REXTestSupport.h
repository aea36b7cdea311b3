#pragma once
// Loops in the tests' REX library's container: "TREX", the record, then
// each slice's position, frame count and samples channel by channel.

#include "PlatformREX.h"
#include "ToolRunner.h"

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace REXTest {

struct TestSlice
{
    int32_t ppq;
    std::vector<float> left, right;
};

// The test library's container: "TREX", the record, then each slice.
inline std::string WriteLoop(const std::string& name, REX::REXInfo info, const std::vector<TestSlice>& slices)
{
    const std::string path = TestTools::TempPath(name);
    std::ofstream out(path, std::ios::binary);
    out.write("TREX", 4);
    info.slices = static_cast<int32_t>(slices.size());
    out.write(reinterpret_cast<const char*>(&info), sizeof info);
    for (const TestSlice& s : slices)
    {
        const REX::REXSliceInfo record = {s.ppq, static_cast<int32_t>(s.left.size())};
        out.write(reinterpret_cast<const char*>(&record), sizeof record);
        out.write(reinterpret_cast<const char*>(s.left.data()), static_cast<std::streamsize>(s.left.size() * 4));
        if (info.channels == 2)
            out.write(reinterpret_cast<const char*>(s.right.data()), static_cast<std::streamsize>(s.right.size() * 4));
    }
    return path;
}

inline TestSlice Slice(int32_t ppq, size_t frames, float value, float right = 0.0f)
{
    return {ppq, std::vector<float>(frames, value), std::vector<float>(frames, right)};
}

} // namespace REXTest
