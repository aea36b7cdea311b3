#pragma once
// The preset folders' walk shared by effect and chain presets. Preset folders
// are shared between users, so the walk never follows a link to a folder,
// stops at a fixed depth and skips what it cannot read: a link loop or a
// damaged tree ends the scan instead of hanging the editor. Editor thread.

#include "SString.h"

#include <vector>

namespace EffectPresetScan {

// Deepest folder level looked into below the scanned folder.
constexpr int kMaxDepth = 16;

// Appends, depth first (folders first, then files, each in byte order), the
// full path of every file under `folder` whose extension is `extension` in
// any letter case and, when `excludedName` is given, whose name without the
// extension is not exactly that. A missing folder appends nothing.
void Scan(const VFoundation::SString& folder, const char* extension, const char* excludedName,
          std::vector<VFoundation::SString>& list);

} // namespace EffectPresetScan
