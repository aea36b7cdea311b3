#pragma once
// "ChangeOwner, <path>, <user>[, recursive]": gives the item to the user; for
// a folder "recursive" (exactly so) reaches everything below it. Links are
// changed themselves, never followed.

#include "InstallerInstruction.h"
#include "SString.h"

#include <string>

class CChangeOwnerInstruction : public IInstallerInstruction
{
public:
    V_DECLARE_CLASS(CChangeOwnerInstruction)

    // Throws VException when the arguments do not fit the keyword.
    CChangeOwnerInstruction();
    explicit CChangeOwnerInstruction(const VFoundation::SString& arguments, VFoundation::VClass* cls = nullptr);
    ~CChangeOwnerInstruction() override;

    bool Execute() override;

protected:
    std::string m_path;
    std::string m_owner;
    bool m_recursive = false;
};
