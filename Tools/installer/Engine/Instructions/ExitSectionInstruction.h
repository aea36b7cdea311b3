#pragma once
// "ExitSection": the installer thread leaves the current section when it
// meets it; running it only writes its row.

#include "InstallerInstruction.h"
#include "SString.h"

class CExitSectionInstruction : public IInstallerInstruction
{
public:
    V_DECLARE_CLASS(CExitSectionInstruction)

    // Anything after the keyword is ignored.
    CExitSectionInstruction();
    explicit CExitSectionInstruction(const VFoundation::SString& arguments, VFoundation::VClass* cls = nullptr);
    ~CExitSectionInstruction() override;

    bool Execute() override;
};
