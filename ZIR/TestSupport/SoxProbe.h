#pragma once
// What sox reads in a sound file the code under test wrote.

#include "ToolRunner.h"

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace TestTools {

// A tool's output as text; empty when it fails.
inline std::string Capture(const std::vector<std::string>& command)
{
    const std::string out = TempPath("tool-output.txt");
    if (RunWithOutput(command, out) != 0) return "";
    return ReadText(out);
}

// Frames by soxi; -1 when the file is missing or unreadable.
inline long SoxFrames(const std::string& path)
{
    if (!std::filesystem::exists(path)) return -1;
    std::istringstream frames(Capture({"/usr/bin/soxi", "-s", path}));
    long n = -1;
    frames >> n;
    return n;
}

// The largest magnitude, by sox; -1 when sox cannot read the file.
inline double SoxPeak(const std::string& path)
{
    const std::string text = Capture({"/usr/bin/sox", path, "-n", "stat"});
    const auto at = text.find("Maximum amplitude:");
    return at == std::string::npos ? -1.0 : std::stod(text.substr(at + 18));
}

} // namespace TestTools
