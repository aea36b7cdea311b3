/*
 * Settles the result once, when the arguments are read, and Execute only counts its progress, logs
 * the abort and returns that stored answer.
 */
#include "AbortInstallationInstruction.h"

#include "InstructionSupport.h"

using VFoundation::SString;

V_IMPLEMENT_CLASS(CAbortInstallationInstruction, IInstallerInstruction)

CAbortInstallationInstruction::CAbortInstallationInstruction() : IInstallerInstruction(TheClass()) {}

CAbortInstallationInstruction::CAbortInstallationInstruction(const SString& arguments, VFoundation::VClass* cls)
    : IInstallerInstruction(cls ? cls : TheClass())
{
    // Stripped first because the comparison is exact: " Exit " matches, while "EXIT" does not.
    const SString text = arguments.CopyWithWhiteSpaceStripped(SString::kWhiteSpaceBoth);
    m_result = text == "Exit" || text == "exit";
}

CAbortInstallationInstruction::~CAbortInstallationInstruction() = default;

bool CAbortInstallationInstruction::Execute()
{
    AddProgress(1);
    // The row is logged with false even when the result is true.
    InstructionSupport::WriteRow(m_log, "Installation Aborted!", false);
    return m_result;
}
