#pragma once
// "SelectPath, <variable>, <message>": lets the user choose a folder, starting
// in Documents; a cancel stores the empty text. Main thread only: the
// installer thread refuses it.

#include "InstallerInstruction.h"
#include "SString.h"

#include <string>

class CSelectPathInstruction : public IInstallerInstruction
{
public:
    V_DECLARE_CLASS(CSelectPathInstruction)

    // Throws VException when the arguments do not fit the keyword.
    CSelectPathInstruction();
    explicit CSelectPathInstruction(const VFoundation::SString& arguments, VFoundation::VClass* cls = nullptr);
    ~CSelectPathInstruction() override;

    bool Execute() override;

protected:
    std::string m_message;
    std::string m_variableName;
};
