#pragma once
// The instruction classes of the keyword table whose work is not built yet:
// each has its exact class name and parent, takes its argument text, and when
// run does nothing and answers false (a conditional then steps by its false
// steps). Each moves to a file of its own when its instruction is built.

#include "InstallerInstruction.h"
#include "SString.h"

#define INSTALLER_STAND_IN_INSTRUCTION(Name, Parent)                                               \
    class Name : public Parent                                                                     \
    {                                                                                              \
    public:                                                                                        \
        V_DECLARE_CLASS(Name)                                                                      \
        explicit Name(const VFoundation::SString& arguments = VFoundation::SString(),             \
                      VFoundation::VClass* cls = nullptr);                                        \
        ~Name() override;                                                                          \
        bool Execute() override;                                                                   \
                                                                                                   \
    protected:                                                                                     \
        VFoundation::SString m_arguments;                                                          \
    };

#define INSTALLER_STAND_IN_CONDITIONAL(Name)                                                       \
    class Name : public IConditionalStatement                                                      \
    {                                                                                              \
    public:                                                                                        \
        V_DECLARE_CLASS(Name)                                                                      \
        explicit Name(const VFoundation::SString& arguments = VFoundation::SString(),             \
                      VFoundation::VClass* cls = nullptr);                                        \
        ~Name() override;                                                                          \
        bool Execute() override;                                                                   \
        int32_t GetStepCount() override;                                                           \
                                                                                                   \
    protected:                                                                                     \
        VFoundation::SString m_arguments;                                                          \
    };

INSTALLER_STAND_IN_INSTRUCTION(CExitSectionInstruction, IInstallerInstruction)
INSTALLER_STAND_IN_INSTRUCTION(CExecuteApplicationInstruction, IInstallerInstruction)
INSTALLER_STAND_IN_INSTRUCTION(COpenFileInstruction, IInstallerInstruction)
INSTALLER_STAND_IN_INSTRUCTION(CNotifyUserInstruction, IInstallerInstruction)
INSTALLER_STAND_IN_INSTRUCTION(CWriteFileInstruction, IInstallerInstruction)
INSTALLER_STAND_IN_INSTRUCTION(CAbortInstallationInstruction, IInstallerInstruction)
INSTALLER_STAND_IN_INSTRUCTION(CShowSplashScreenInstruction, IInstallerInstruction)
INSTALLER_STAND_IN_INSTRUCTION(CCreateShortcutInstruction, IInstallerInstruction)
INSTALLER_STAND_IN_INSTRUCTION(CChangeOwnerInstruction, IInstallerInstruction)
INSTALLER_STAND_IN_INSTRUCTION(CSetMessageInstruction, IInstallerInstruction)
INSTALLER_STAND_IN_INSTRUCTION(CRebootInstruction, IInstallerInstruction)
INSTALLER_STAND_IN_INSTRUCTION(CRenameItemInstruction, IInstallerInstruction)
INSTALLER_STAND_IN_INSTRUCTION(CRemoveLastPathComponentInstruction, IInstallerInstruction)
INSTALLER_STAND_IN_INSTRUCTION(CCopyVariableInstruction, IInstallerInstruction)
INSTALLER_STAND_IN_INSTRUCTION(CSelectPathInstruction, IInstallerInstruction)
INSTALLER_STAND_IN_INSTRUCTION(FindVolumeNamedInstruction, IInstallerInstruction)

#undef INSTALLER_STAND_IN_INSTRUCTION
#undef INSTALLER_STAND_IN_CONDITIONAL
