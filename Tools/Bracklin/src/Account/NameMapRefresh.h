#pragma once
// Fetches the product display-name map from the service and puts it over
// the user copy, shared by the login job and the version update job. The
// map is taken only over https (or from 127.0.0.1), only below 1 MiB and
// only when it reads as a name map (root "root" holding a "VDictionary"); it
// is written to a temporary file beside the user copy and renamed over it,
// so a cut or HTML answer never replaces a good map. Worker thread.

#include "SString.h"

namespace VFoundation {
class VJob;
}

namespace NameMapRefresh {

constexpr uint64_t kMaximumMapLength = 1u << 20;
constexpr long kRequestTimeLimitSeconds = 60;

// The first address, else the second (from an empty body) when the first
// fails; true when the user copy at userPath was replaced. The caller
// reloads the map when it wants the new copy at once.
bool RefreshNameMap(const VFoundation::SString& firstAddress, const VFoundation::SString& secondAddress,
                    const VFoundation::SString& userPath, const VFoundation::VJob* abortingJob = nullptr);

// Whether the text reads as a name map.
bool IsNameMap(const VFoundation::SString& text);

// Replaces the file by way of a temporary file in its folder; false (the
// file as it was) when any step fails.
bool ReplaceFile(const VFoundation::SString& path, const std::string& bytes);

} // namespace NameMapRefresh
