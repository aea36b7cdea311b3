#pragma once
// "RenameItem, <source>, <destination>": renames or moves one item within a
// volume; an existing destination is never replaced.

#include "InstallerInstruction.h"
#include "SString.h"

#include <string>

class CRenameItemInstruction : public IInstallerInstruction
{
public:
    V_DECLARE_CLASS(CRenameItemInstruction)

    // Throws VException when the arguments do not fit the keyword.
    CRenameItemInstruction();
    explicit CRenameItemInstruction(const VFoundation::SString& arguments, VFoundation::VClass* cls = nullptr);
    ~CRenameItemInstruction() override;

    bool Execute() override;

protected:
    std::string m_source;
    std::string m_destination;
};
