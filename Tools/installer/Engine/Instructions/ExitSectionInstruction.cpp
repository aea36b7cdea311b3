#include "ExitSectionInstruction.h"

#include "InstructionSupport.h"

using VFoundation::SString;

V_IMPLEMENT_CLASS(CExitSectionInstruction, IInstallerInstruction)

CExitSectionInstruction::CExitSectionInstruction() : IInstallerInstruction(TheClass()) {}

CExitSectionInstruction::CExitSectionInstruction(const SString&, VFoundation::VClass* cls)
    : IInstallerInstruction(cls ? cls : TheClass())
{
}

CExitSectionInstruction::~CExitSectionInstruction() = default;

bool CExitSectionInstruction::Execute()
{
    AddProgress(1);
    InstructionSupport::WriteRow(m_log, "Section exited", true);
    return true;
}
