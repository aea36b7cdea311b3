#pragma once
// "ChangePermissions": sets the mode of an item, or of a tree without
// following its links.

#include "InstallerInstruction.h"
#include "SString.h"

#include <cstdint>
#include <string>

class CChangePermissionsInstruction : public IInstallerInstruction
{
public:
    V_DECLARE_CLASS(CChangePermissionsInstruction)
    CChangePermissionsInstruction();
    // Throws VException for fewer than two arguments.
    explicit CChangePermissionsInstruction(const VFoundation::SString& arguments, VFoundation::VClass* cls = nullptr);
    ~CChangePermissionsInstruction() override;
    bool Execute() override;

protected:
    std::string m_path;
    uint16_t m_permissionMode = 0;
    bool m_recursive = false;
};
