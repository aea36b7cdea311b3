#pragma once
// "CopyVariable, <variable>, <value>": sets a script variable; the value may
// reference another variable.

#include "InstallerInstruction.h"
#include "SString.h"

#include <string>

class CCopyVariableInstruction : public IInstallerInstruction
{
public:
    V_DECLARE_CLASS(CCopyVariableInstruction)

    // Throws VException when the arguments do not fit the keyword.
    CCopyVariableInstruction();
    explicit CCopyVariableInstruction(const VFoundation::SString& arguments, VFoundation::VClass* cls = nullptr);
    ~CCopyVariableInstruction() override;

    bool Execute() override;

protected:
    std::string m_variableName;
    std::string m_value;
};
