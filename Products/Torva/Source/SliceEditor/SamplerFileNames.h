#pragma once
// The names under which the sampler page saves its takes: a pad's name made
// into one safe file-name component, the take's file name from it, and the
// first free name in a folder. Any thread (no state).

#include "SString.h"

#include <string>

namespace SamplerFileNames {

inline constexpr size_t kMaxComponentBytes = 100;
// The last suffix number FindFreeSampleFilename tries.
inline constexpr int kLastSuffix = 9998;

// "/" and NUL become "_", other control characters go, leading dots go, the
// rest is cut to 100 bytes at a code-point boundary; "Pad <n>" (1-based)
// when nothing remains. The result can never name another folder.
std::string SafeComponent(const std::string& name, int padIndex);
// "<safe pad name> Take <number> <HH-MM-SS>".
std::string TakeName(const std::string& padName, int padIndex, int takeNumber, const std::string& time);
// folder/name.wav, else folder/name (2).wav and on up to (9998); empty when
// every one of them exists.
VFoundation::SString FindFreeSampleFilename(const VFoundation::SString& folder, const VFoundation::SString& name);
// True when the path's folder is exactly the folder (after removing "."
// and "..", never following links): a save may go there.
bool LiesDirectlyIn(const std::string& path, const std::string& folder);

} // namespace SamplerFileNames
