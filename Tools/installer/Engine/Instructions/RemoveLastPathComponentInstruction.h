#pragma once
// "RemoveLastPathComponent, <variable>, <path>": stores the path without its
// last component. The instruction keeps the cut path, so a line reached
// again cuts one more component.

#include "InstallerInstruction.h"
#include "SString.h"

#include <string>

class CRemoveLastPathComponentInstruction : public IInstallerInstruction
{
public:
    V_DECLARE_CLASS(CRemoveLastPathComponentInstruction)

    // Throws VException when the arguments do not fit the keyword.
    CRemoveLastPathComponentInstruction();
    explicit CRemoveLastPathComponentInstruction(const VFoundation::SString& arguments, VFoundation::VClass* cls = nullptr);
    ~CRemoveLastPathComponentInstruction() override;

    bool Execute() override;

protected:
    std::string m_path;
    std::string m_variableName;
};
