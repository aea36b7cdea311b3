#pragma once
// The install log as the instructions hold it: a counted object the installer
// thread hands to each instruction it runs. Its rows and the uninstall record
// come with the installer thread.

#include "VObject.h"

class CInstallLog : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(CInstallLog)

    explicit CInstallLog(VFoundation::VClass* cls = nullptr);
    ~CInstallLog() override;
};
