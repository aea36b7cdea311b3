/*
 * Passes the need for a restart to the handler registered as the reboot hook; with no handler the
 * instruction still counts its progress and succeeds.
 */
#include "RebootInstruction.h"

#include "SetMessageHandler.h"

using VFoundation::SString;

V_IMPLEMENT_CLASS(CRebootInstruction, IInstallerInstruction)

CRebootInstruction::CRebootInstruction() : IInstallerInstruction(TheClass()) {}

CRebootInstruction::CRebootInstruction(const SString&, VFoundation::VClass* cls)
    : IInstallerInstruction(cls ? cls : TheClass())
{
}

CRebootInstruction::~CRebootInstruction() = default;

bool CRebootInstruction::Execute()
{
    if (CSetMessageHandler* handler = GetRebootHook()) handler->SetRebootRequired();
    AddProgress(1);
    return true;
}
