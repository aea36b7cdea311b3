#pragma once
// "SetMessage, <text>": hands the text (the whole rest of the line, commas
// and all) to the wizard's message line.

#include "InstallerInstruction.h"
#include "SString.h"

#include <string>

class CSetMessageInstruction : public IInstallerInstruction
{
public:
    V_DECLARE_CLASS(CSetMessageInstruction)

    // The whole argument text, trimmed, is the one field.
    CSetMessageInstruction();
    explicit CSetMessageInstruction(const VFoundation::SString& arguments, VFoundation::VClass* cls = nullptr);
    ~CSetMessageInstruction() override;

    bool Execute() override;

protected:
    std::string m_message;
};
