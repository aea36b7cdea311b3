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
#include <utility>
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

// Expands each path argument in place and applies the path rules (see
// PreparePathArgument); false after the failure row of the first refused one.
inline bool CheckPaths(const IInstallerInstruction& instruction, const char* name,
                       std::initializer_list<std::pair<std::string*, InstructionSupport::PathUse>> paths,
                       bool refuseProtected = false)
{
    for (const auto& [path, use] : paths)
    {
        const std::string problem =
            InstructionSupport::PreparePathArgument(instruction.GetParser(), *path, use, refuseProtected);
        if (problem.empty()) continue;
        InstructionSupport::WriteRow(instruction.GetLog(), std::string(name) + ". " + problem, false);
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

// Expands the path the instruction changes and applies the path rules; false
// after a failure row.
inline bool PreparePath(const IInstallerInstruction& instruction, const char* name, std::string& path,
                        bool refuseProtected)
{
    return CheckPaths(instruction, name, {{&path, InstructionSupport::PathUse::Change}}, refuseProtected);
}

inline bool ToTrash(const std::string& path)
{
    return VFoundation::VFileManager::RemoveFileAtPath(path.c_str(), true);
}

} // namespace FileInstructionHelpers
