#pragma once
// "AbortInstallation, Exit|<anything>": reports the end of the install; the
// runners end the run when they meet it. The result is true only for "Exit"
// or "exit".

#include "InstallerInstruction.h"
#include "SString.h"

class CAbortInstallationInstruction : public IInstallerInstruction
{
public:
    V_DECLARE_CLASS(CAbortInstallationInstruction)

    // The whole argument text, trimmed, is the one field.
    CAbortInstallationInstruction();
    explicit CAbortInstallationInstruction(const VFoundation::SString& arguments, VFoundation::VClass* cls = nullptr);
    ~CAbortInstallationInstruction() override;

    bool Execute() override;

protected:
    bool m_result = false;
};
