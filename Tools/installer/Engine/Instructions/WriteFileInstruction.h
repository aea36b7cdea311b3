#pragma once
// "WriteFile, <path>, <text>, Overwrite|<other>": writes the text into the
// file, emptying it first for "Overwrite"/"overwrite" and appending
// otherwise, with no line end added. The file is never reached through a link.

#include "InstallerInstruction.h"
#include "SString.h"

#include <string>

class CWriteFileInstruction : public IInstallerInstruction
{
public:
    V_DECLARE_CLASS(CWriteFileInstruction)

    // Throws VException when the arguments do not fit the keyword.
    CWriteFileInstruction();
    explicit CWriteFileInstruction(const VFoundation::SString& arguments, VFoundation::VClass* cls = nullptr);
    ~CWriteFileInstruction() override;

    bool Execute() override;

protected:
    std::string m_path;
    std::string m_text;
    std::string m_writeMode;
};
