#include "CreateDirectoryInstruction.h"

#include "FileInstructionHelpers.h"
#include "InstructionSupport.h"
#include "VException.h"
#include "VFileManager.h"

using namespace FileInstructionHelpers;
using namespace InstructionSupport;
using VFoundation::SString;
using VFoundation::VFileManager;

V_IMPLEMENT_CLASS(CCreateDirectoryInstruction, IInstallerInstruction)

CCreateDirectoryInstruction::CCreateDirectoryInstruction() : IInstallerInstruction(TheClass()) {}

CCreateDirectoryInstruction::CCreateDirectoryInstruction(const SString& arguments, VFoundation::VClass* cls)
    : IInstallerInstruction(cls ? cls : TheClass())
{
    size_t count = 0;
    m_path = FirstOrWhole(arguments.StdString(), count);
    if (count > 1)
    {
        const std::vector<std::string> parts = SplitArguments(arguments.StdString());
        m_permissionMode = ReadPermissionArgument(parts[1]);
        if (parts.size() > 2) m_owner = parts[2];
    }
}

CCreateDirectoryInstruction::~CCreateDirectoryInstruction() = default;

bool CCreateDirectoryInstruction::Execute()
{
    AddProgress(1);
    if (!PreparePath(*this, "CreateDirectory", m_path, false)) return false;
    if (!m_owner.empty()) m_owner = ExpandText(m_parser, m_owner);
    bool result = CreateFolder(m_path, m_permissionMode ? m_permissionMode : uint16_t(0755));
    if (result && !m_owner.empty())
    {
        result = VFileManager::ChangeOwnerAtPath(m_path.c_str(), m_owner.c_str(), true);
        WriteRow(m_log, Format("CreateDirectory. Owner changed to %s on path %s", m_owner.c_str(), m_path.c_str()),
                 result);
    }
    WriteRow(m_log, Format("CreateDirectory. DST=%s", m_path.c_str()), result);
    return result;
}
