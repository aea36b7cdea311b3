#pragma once
// "OpenFile, <path>": opens a document with the program the desktop associates
// with it, as the installing user when the installer runs raised.

#include "InstallerInstruction.h"
#include "SString.h"

#include <string>

class COpenFileInstruction : public IInstallerInstruction
{
public:
    V_DECLARE_CLASS(COpenFileInstruction)

    // The whole argument text, trimmed, is the one field.
    COpenFileInstruction();
    explicit COpenFileInstruction(const VFoundation::SString& arguments, VFoundation::VClass* cls = nullptr);
    ~COpenFileInstruction() override;

    bool Execute() override;

protected:
    std::string m_path;
};
