#pragma once
// torva_render --export: a real export job on its own "ExportServer" while
// this program's host thread keeps calling processReplacing, so the job is
// granted the audio side as in a host playing in real time.

#include "RenderLoop.h"

#include <string>

namespace TorvaRender {

struct ExportSettings
{
    enum Source
    {
        kPatterns,
        kEngine,
        kSong,
    };
    enum Outputs
    {
        kMixdown,
        kSingle,
        kAll,
    };
    Source source = kPatterns;
    int engine = 0;
    Outputs outputs = kMixdown;
    std::string singleOutput = "Master"; // a long output name
    int normalize = 0;
    double tailSeconds = 0.0;
    bool loop = false;
    bool autoCrop = false;
    // A file path (mixdown, one output) or a path prefix (all outputs).
    std::string out;
};

// The paths the export writes to, as the export dialog composes them.
std::vector<std::string> ComposeExportPaths(const std::string& answer, const std::vector<std::string>& outputNames,
                                            bool onePath);

// Reads a standard MIDI file through the pattern road into engine 0's
// current pattern (e_setPattern) and switches its pattern power on; the
// host's next blocks apply both. False with the reason. Main thread.
bool SetPatternFromMidi(RenderLoop& loop, const std::string& path, std::string* error);

// Runs the export on the loop's linked instance; false with the job's error
// text. Progress goes to standard error. Main thread.
bool RunExport(RenderLoop& loop, const ExportSettings& settings, std::string* error);

} // namespace TorvaRender
