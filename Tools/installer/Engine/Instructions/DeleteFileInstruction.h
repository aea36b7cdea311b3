#pragma once
// "DeleteFile": moves one file to the Trash; a link is removed itself.

#include "InstallerInstruction.h"
#include "SString.h"

#include <cstdint>
#include <string>

class CDeleteFileInstruction : public IInstallerInstruction
{
public:
    V_DECLARE_CLASS(CDeleteFileInstruction)
    CDeleteFileInstruction();
    explicit CDeleteFileInstruction(const VFoundation::SString& arguments, VFoundation::VClass* cls = nullptr);
    ~CDeleteFileInstruction() override;
    bool Execute() override;

protected:
    std::string m_path;
    bool m_force = false;
};
