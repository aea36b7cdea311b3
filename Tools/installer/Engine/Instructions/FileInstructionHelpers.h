#pragma once
// The helpers the file-copy and maintenance instructions share with each
// other but not with the later instructions.

#include "InstallLog.h"
#include "InstallerInstruction.h"
#include "InstructionSupport.h"
#include "VFileManager.h"
#include "VPath.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace FileInstructionHelpers {

inline std::string Join(const std::string& folder, const std::string& name)
{
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

inline bool IsContentFile(const std::string& path)
{
    return VFoundation::VPath::CStringHasPathExtension(path.c_str(), "zoqca", true);
}

inline bool ChangeOwner(const std::string& path, const std::string& owner, bool recursive)
{
    return VFoundation::VFileManager::ChangeOwnerAtPath(path.c_str(), owner.c_str(), recursive);
}

// The paths must be absolute and plain once expanded: a wrong variable must
// not send a copy somewhere relative to the installer's working folder.
inline bool CheckPaths(const VFoundation::VObjectRef<CInstallLog>& log, const char* name,
                       std::initializer_list<const std::string*> paths)
{
    for (const std::string* path : paths)
    {
        if (InstructionSupport::IsPlainAbsolutePath(*path)) continue;
        InstructionSupport::WriteRow(
            log, InstructionSupport::Format("%s. Path %s is not a plain absolute path", name, path->c_str()), false);
        return false;
    }
    return true;
}

// Enough for root to remove the item, and no more.
constexpr uint16_t kForceMode = 0700;

// The whole argument text is the path when it has one argument.
inline std::string FirstOrWhole(const std::string& text, size_t& count)
{
    const std::vector<std::string> parts = InstructionSupport::SplitArguments(text);
    count = parts.size();
    if (parts.size() <= 1)
    {
        const size_t first = text.find_first_not_of(" \t\r\n");
        const size_t last = text.find_last_not_of(" \t\r\n");
        return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    }
    return parts[0];
}

// Expands the path and applies the path rules; false after a failure row.
inline bool PreparePath(const IInstallerInstruction& instruction, const char* name, std::string& path,
                        bool refuseProtected)
{
    using namespace InstructionSupport;
    path = ExpandPath(instruction.GetParser(), path);
    if (!IsPlainAbsolutePath(path))
    {
        WriteRow(instruction.GetLog(), Format("%s. Path %s is not a plain absolute path", name, path.c_str()), false);
        return false;
    }
    if (refuseProtected && IsProtectedPath(instruction.GetParser(), path))
    {
        WriteRow(instruction.GetLog(), Format("%s. Refusing to change the folder %s itself", name, path.c_str()),
                 false);
        return false;
    }
    return true;
}

inline bool ToTrash(const std::string& path)
{
    return VFoundation::VFileManager::RemoveFileAtPath(path.c_str(), true);
}

} // namespace FileInstructionHelpers
