#pragma once
// "CopyFile": puts one file (or a link, as a link) in place, sets its mode and
// owner, and enters it in the uninstall record.

#include "InstallerInstruction.h"
#include "SString.h"

#include <cstdint>
#include <string>

class CCopyFileInstruction : public IInstallerInstruction
{
public:
    V_DECLARE_CLASS(CCopyFileInstruction)

    CCopyFileInstruction();
    // Throws VException for fewer than two arguments.
    explicit CCopyFileInstruction(const VFoundation::SString& arguments, VFoundation::VClass* cls = nullptr);
    ~CCopyFileInstruction() override;

    // Installer thread.
    bool Execute() override;

protected:
    std::string m_source;
    std::string m_destination;
    uint16_t m_permissionMode = 0;
    // Without a permission argument each item gets 0755 or 0644.
    bool m_permissionGiven = false;
    std::string m_owner;
};
