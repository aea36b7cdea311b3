/*
 * Takes a path, a mode and an optional "recursive" from the argument text, and throws if either of
 * the first two is missing. Execute prepares the path, makes sure that the item exists, changes
 * the mode and logs the outcome, which is also its result.
 */
#include "ChangePermissionsInstruction.h"

#include "FileInstructionHelpers.h"
#include "InstructionSupport.h"
#include "VException.h"
#include "VFileManager.h"

using namespace FileInstructionHelpers;
using namespace InstructionSupport;
using VFoundation::SString;
using VFoundation::VFileManager;

V_IMPLEMENT_CLASS(CChangePermissionsInstruction, IInstallerInstruction)

CChangePermissionsInstruction::CChangePermissionsInstruction() : IInstallerInstruction(TheClass()) {}

CChangePermissionsInstruction::CChangePermissionsInstruction(const SString& arguments, VFoundation::VClass* cls)
    : IInstallerInstruction(cls ? cls : TheClass())
{
    const std::vector<std::string> parts = SplitArguments(arguments.StdString());
    if (parts.size() < 2)
        throw VFoundation::VException(1, this,
                                      "There are not enough arguments for the permissions operation to proceed");
    m_path = parts[0];
    m_permissionMode = ReadPermissionArgument(parts[1]);
    m_recursive = parts.size() > 2 && parts[2] == "recursive";
}

CChangePermissionsInstruction::~CChangePermissionsInstruction() = default;

bool CChangePermissionsInstruction::Execute()
{
    AddProgress(1);
    // Passes the member itself, so the steps and log rows below use the path as PreparePath leaves
    // it. The recursive flag goes along, since the reach of the change matters to that check.
    if (!PreparePath(*this, "ChangePermissions", m_path, m_recursive)) return false;
    if (!ExistsNoFollow(m_path))
    {
        WriteRow(m_log, Format("ChangePermissions. Source file %s doesnt exist", m_path.c_str()), false);
        return false;
    }
    const bool changed = ChangeMode(m_path, m_permissionMode, m_recursive);
    // The mode is logged in decimal: octal 755 appears as 493.
    WriteRow(m_log,
             Format("ChangePermissions. Permission change Dst=%s to %hi", m_path.c_str(),
                    static_cast<short>(m_permissionMode)),
             changed);
    return changed;
}
