#include "EffectPresetScan.h"

#include "VFileInfo.h"
#include "VFileManager.h"

#include <cstring>

using VFoundation::SString;
using VFoundation::VFileManager;

namespace EffectPresetScan {

namespace {

void ScanLevel(const SString& folder, const char* extension, const char* excludedName, int depth,
               std::vector<SString>& list)
{
    // No extension filter here: the filter would let folders through anyway,
    // and names are checked below with the right case rule.
    const auto listing = VFileManager::DirectoryContentsAtPath(folder.CString(), nullptr, true, true, true, false);
    if (!listing) return;
    for (const auto& info : *listing)
    {
        if (!info) continue;
        if (info->isDirectory)
        {
            if (depth < kMaxDepth && info->isReadable) ScanLevel(info->filename, extension, excludedName, depth + 1, list);
            continue;
        }
        // A link to a folder is listed as a link, not a folder: never entered,
        // and never a preset whatever its name.
        if (!info->filename.HasPathExtension(extension, true)) continue;
        if (info->isSymlink && VFileManager::DirectoryExistsAtPath(info->filename)) continue;
        if (excludedName)
        {
            const SString name = info->filename.GetLastPathComponent().CopyWithPathExtensionDeleted();
            if (std::strcmp(name.CString(), excludedName) == 0) continue;
        }
        list.push_back(info->filename);
    }
}

} // namespace

void Scan(const SString& folder, const char* extension, const char* excludedName, std::vector<SString>& list)
{
    if (folder.IsEmpty()) return;
    ScanLevel(folder, extension, excludedName, 0, list);
}

} // namespace EffectPresetScan
