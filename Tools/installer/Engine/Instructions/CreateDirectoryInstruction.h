#pragma once
// "CreateDirectory": makes a folder with its mode and owner.

#include "InstallerInstruction.h"
#include "SString.h"

#include <cstdint>
#include <string>

class CCreateDirectoryInstruction : public IInstallerInstruction
{
public:
    V_DECLARE_CLASS(CCreateDirectoryInstruction)
    CCreateDirectoryInstruction();
    explicit CCreateDirectoryInstruction(const VFoundation::SString& arguments, VFoundation::VClass* cls = nullptr);
    ~CCreateDirectoryInstruction() override;
    bool Execute() override;

protected:
    std::string m_path;
    uint16_t m_permissionMode = 0;
    std::string m_owner;
};
