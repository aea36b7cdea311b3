#pragma once
// "CreateShortcut, <path>, <path>, <path>": accepted, but there are no
// shortcuts to make on this platform: it expands its paths and answers false.

#include "InstallerInstruction.h"
#include "SString.h"

#include <string>

class CCreateShortcutInstruction : public IInstallerInstruction
{
public:
    V_DECLARE_CLASS(CCreateShortcutInstruction)

    // Throws VException when the arguments do not fit the keyword.
    CCreateShortcutInstruction();
    explicit CCreateShortcutInstruction(const VFoundation::SString& arguments, VFoundation::VClass* cls = nullptr);
    ~CCreateShortcutInstruction() override;

    bool Execute() override;

protected:
    std::string m_paths[3];
};
