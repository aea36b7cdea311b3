#include "DeleteFileInstruction.h"

#include "FileInstructionHelpers.h"
#include "InstructionSupport.h"
#include "VException.h"
#include "VFileManager.h"

using namespace FileInstructionHelpers;
using namespace InstructionSupport;
using VFoundation::SString;
using VFoundation::VFileManager;

V_IMPLEMENT_CLASS(CDeleteFileInstruction, IInstallerInstruction)

CDeleteFileInstruction::CDeleteFileInstruction() : IInstallerInstruction(TheClass()) {}

CDeleteFileInstruction::CDeleteFileInstruction(const SString& arguments, VFoundation::VClass* cls)
    : IInstallerInstruction(cls ? cls : TheClass())
{
    size_t count = 0;
    m_path = FirstOrWhole(arguments.StdString(), count);
    m_force = count > 1 && arguments.StdString().find("force") != std::string::npos;
}

CDeleteFileInstruction::~CDeleteFileInstruction() = default;

bool CDeleteFileInstruction::Execute()
{
    AddProgress(1);
    if (!PreparePath(*this, "DeleteFile", m_path, true)) return false;
    if (!ExistsNoFollow(m_path))
    {
        WriteRow(m_log, Format("DeleteFile. File %s doesnt exist", m_path.c_str()), false);
        return false;
    }
    if (m_force && !IsLink(m_path) && !ChangeMode(m_path, kForceMode, false)) return false;
    const bool removed = ToTrash(m_path);
    WriteRow(m_log, Format("DeleteFile. File=%s", m_path.c_str()), removed);
    return removed;
}
