/*
 * Reads path, user and the optional "recursive" once at construction, and throws if either of the
 * first two is missing. Execute expands the user, prepares the path and checks that the item
 * exists; a failure there returns false before any owner is changed.
 */
#include "ChangeOwnerInstruction.h"

#include "FileInstructionHelpers.h"
#include "InstructionSupport.h"
#include "VException.h"
#include "VFileManager.h"

using namespace InstructionSupport;
using VFoundation::SString;

V_IMPLEMENT_CLASS(CChangeOwnerInstruction, IInstallerInstruction)

CChangeOwnerInstruction::CChangeOwnerInstruction() : IInstallerInstruction(TheClass()) {}

CChangeOwnerInstruction::CChangeOwnerInstruction(const SString& arguments, VFoundation::VClass* cls)
    : IInstallerInstruction(cls ? cls : TheClass())
{
    const std::vector<std::string> parts = SplitArguments(arguments.StdString());
    if (parts.size() < 2)
        throw VFoundation::VException(1, this,
                                      "There are not enough arguments for the permissions operation to proceed");
    m_path = parts[0];
    m_owner = parts[1];
    m_recursive = parts.size() > 2 && parts[2] == "recursive";
}

CChangeOwnerInstruction::~CChangeOwnerInstruction() = default;

bool CChangeOwnerInstruction::Execute()
{
    AddProgress(1);
    // PreparePath works on a local copy, so m_path keeps the text it was given and a second run
    // starts from the same input.
    std::string path = m_path;
    const std::string owner = ExpandText(m_parser, m_owner);
    // Giving away "/" or a whole system folder would hand the machine to the user.
    if (!FileInstructionHelpers::PreparePath(*this, "ChangeOwner", path, true)) return false;
    // The check looks at the item itself, so a link whose target is gone still counts as present.
    if (!ExistsNoFollow(path))
    {
        WriteRow(m_log, Format("ChangeOwner. Source file %s doesnt exist", path.c_str()), false);
        return false;
    }
    const bool changed = VFoundation::VFileManager::ChangeOwnerAtPath(path.c_str(), owner.c_str(), m_recursive);
    WriteRow(m_log, Format("ChangeOwner. Owner changed to %s on path %s", owner.c_str(), path.c_str()), changed);
    return changed;
}
