#pragma once
// "NotifyUser, <message>": shows the user a message and waits until it is
// dismissed. From the installer thread the wizard shows it on its timer; in
// the {PreRun} list (the main thread, where that timer cannot run while we
// wait) it is shown at once as an alert.

#include "InstallerInstruction.h"
#include "SString.h"

#include <string>

class CNotifyUserInstruction : public IInstallerInstruction
{
public:
    V_DECLARE_CLASS(CNotifyUserInstruction)

    // The whole argument text, trimmed, is the one field.
    CNotifyUserInstruction();
    explicit CNotifyUserInstruction(const VFoundation::SString& arguments, VFoundation::VClass* cls = nullptr);
    ~CNotifyUserInstruction() override;

    bool Execute() override;

protected:
    std::string m_message;
};
