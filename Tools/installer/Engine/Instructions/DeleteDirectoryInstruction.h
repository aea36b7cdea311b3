#pragma once
// "DeleteDirectory": moves a folder to the Trash, or empties and removes it
// when recursive; links are removed themselves, never followed.

#include "InstallerInstruction.h"
#include "SString.h"

#include <cstdint>
#include <string>

class CDeleteDirectoryInstruction : public IInstallerInstruction
{
public:
    V_DECLARE_CLASS(CDeleteDirectoryInstruction)
    CDeleteDirectoryInstruction();
    explicit CDeleteDirectoryInstruction(const VFoundation::SString& arguments, VFoundation::VClass* cls = nullptr);
    ~CDeleteDirectoryInstruction() override;
    bool Execute() override;

protected:
    bool EmptyFolder(const std::string& folder);

    std::string m_path;
    bool m_force = false;
    bool m_recursive = false;
};
