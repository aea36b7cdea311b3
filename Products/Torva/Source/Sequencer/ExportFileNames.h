#pragma once
// The names of exported audio files, for the export dialog, the export job
// and the pattern editor's drag-out alike. A pattern's name comes from loaded
// files and may hold "/" or "..": every name that becomes part of a file name
// goes through SafeComponent, and every path an export writes must stand
// directly in the folder the user chose. Any thread.

#include "SString.h"

#include <string>
#include <string_view>
#include <vector>

class ExportFileNames
{
public:
    // The name as one safe path component: "/" and NUL become "_", control
    // characters go, and so do leading dots, so "." and ".." leave nothing.
    // Ordinary names come back unchanged.
    static std::string SafeComponent(std::string_view name);
    // The path with ".wav" appended unless its extension is exactly "wav".
    static VFoundation::SString WithWavExtension(const VFoundation::SString& path);
    // One path: the answer as a ".wav" file. Otherwise one path per output:
    // the answer followed directly by the output's name and ".wav".
    static std::vector<VFoundation::SString> ComposePaths(const VFoundation::SString& answer,
                                                          const std::vector<VFoundation::SString>& outputNames,
                                                          bool onePath);
    // The path of a loop part: "a/b.wav" with "_start" is "a/b_start.wav".
    static VFoundation::SString WithSuffix(const VFoundation::SString& path, const char* suffix);
    // True when the path names an entry directly inside the folder, compared
    // after "." and ".." are resolved; false for an empty folder or path.
    static bool IsDirectlyInside(const VFoundation::SString& path, const VFoundation::SString& folder);
};
