#include "CopyFileInstruction.h"

#include "FileInstructionHelpers.h"
#include "InstructionSupport.h"
#include "VException.h"

using namespace FileInstructionHelpers;
using namespace InstructionSupport;
using VFoundation::SString;

V_IMPLEMENT_CLASS(CCopyFileInstruction, IInstallerInstruction)

CCopyFileInstruction::CCopyFileInstruction() : IInstallerInstruction(TheClass()) {}

CCopyFileInstruction::CCopyFileInstruction(const SString& arguments, VFoundation::VClass* cls)
    : IInstallerInstruction(cls ? cls : TheClass())
{
    const std::vector<std::string> parts = SplitArguments(arguments.StdString());
    if (parts.size() < 2)
        throw VFoundation::VException(1, this, "There are not enough arguments for the copy operation to proceed");
    m_source = parts[0];
    m_destination = parts[1];
    if (parts.size() > 2)
    {
        m_permissionGiven = true;
        m_permissionMode = ReadPermissionArgument(parts[2]);
    }
    if (parts.size() > 3) m_owner = parts[3];
}

CCopyFileInstruction::~CCopyFileInstruction() = default;

bool CCopyFileInstruction::Execute()
{
    AddProgress(1);
    if (!CheckPaths(*this, "CopyFile", {{&m_source, PathUse::Read}, {&m_destination, PathUse::Change}}))
        return false;
    if (!m_owner.empty()) m_owner = ExpandText(m_parser, m_owner);

    if (!ExistsNoFollow(m_source))
    {
        WriteRow(m_log, Format("CopyFile. Source file %s doesnt exist", m_source.c_str()), false);
        return false;
    }
    const bool copied = m_source != m_destination && CopyTree(m_source, m_destination, 0755);
    WriteRow(m_log, Format("CopyFile. Src=%s, Dst=%s", m_source.c_str(), m_destination.c_str()), copied);
    if (!copied) return false;
    AddEntry(m_log, m_destination, UninstallEntryKind::File);

    if (!m_permissionGiven)
    {
        // The copy already made it 0755 or 0644; the row says which.
        const uint16_t used = DefaultModeFor(m_source);
        WriteRow(m_log,
                 Format("CopyFile. Permission change Dst=%s to %hi", m_destination.c_str(), static_cast<short>(used)),
                 true);
    }
    else if (m_permissionMode != 0)
    {
        const bool changed = IsLink(m_destination) || ChangeMode(m_destination, m_permissionMode, false);
        WriteRow(m_log,
                 Format("CopyFile. Permission change Dst=%s to %hi", m_destination.c_str(),
                        static_cast<short>(m_permissionMode)),
                 changed);
        if (!changed) return false;
    }
    if (m_owner.empty()) return true;
    const bool owned = ChangeOwner(m_destination, m_owner, true);
    WriteRow(m_log, Format("CopyFile. Owner changed to %s on path %s", m_owner.c_str(), m_destination.c_str()), owned);
    return owned;
}
