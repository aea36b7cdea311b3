#pragma once
// "RebootRequired": tells the wizard the machine needs a restart after the
// install; the flag is never cleared during a run.

#include "InstallerInstruction.h"
#include "SString.h"

class CRebootInstruction : public IInstallerInstruction
{
public:
    V_DECLARE_CLASS(CRebootInstruction)

    // Anything after the keyword is ignored.
    CRebootInstruction();
    explicit CRebootInstruction(const VFoundation::SString& arguments, VFoundation::VClass* cls = nullptr);
    ~CRebootInstruction() override;

    bool Execute() override;
};
