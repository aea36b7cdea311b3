/*
 * Generates the declarations of twelve classes from two macros, six plain instructions and six
 * conditionals, so that the members of each kind stay identical. A class is built from one
 * argument string, which it keeps as a protected member, and is then driven through the virtual
 * Execute of its parent. The conditionals add GetStepCount, which goes with the result of Execute.
 * The macros are undefined again at the end, so they do not leak into files that include this one.
 */
#pragma once
// The instruction classes of the keyword table whose work is not built yet:
// each has its exact class name and parent, takes its argument text, and when
// run does nothing and answers false (a conditional then steps by its false
// steps). Each moves to a file of its own when its instruction is built.

#include "InstallerInstruction.h"
#include "SString.h"

// Both constructor parameters have defaults, so the class can also be made with no arguments, and
// explicit keeps a string from turning into an instruction by itself. Parent must offer a virtual
// Execute and a virtual destructor, or the overrides fail to compile. The constructor, destructor
// and Execute are only declared, so each use of the macro needs its definitions in the source
// file.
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

// Differs from the macro above in two ways: the parent is fixed, and GetStepCount is overridden as
// well, so a use of it needs one more definition in the source file.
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

// The macro bodies end in their own semicolon, so the uses carry none. Moving a class elsewhere
// means taking out its line here together with its definitions, or the class is defined twice.
INSTALLER_STAND_IN_INSTRUCTION(CReadRegistryInstruction, IInstallerInstruction)
INSTALLER_STAND_IN_INSTRUCTION(CWriteRegistryInstruction, IInstallerInstruction)
INSTALLER_STAND_IN_INSTRUCTION(CDeleteRegistryInstruction, IInstallerInstruction)
INSTALLER_STAND_IN_INSTRUCTION(CInstallRexDLLInstruction, IInstallerInstruction)
INSTALLER_STAND_IN_INSTRUCTION(CRegisterDataPathInstruction, IInstallerInstruction)
INSTALLER_STAND_IN_INSTRUCTION(CRegisterFileTypeInstruction, IInstallerInstruction)
INSTALLER_STAND_IN_CONDITIONAL(CFolderExistsConditionalStatement)
INSTALLER_STAND_IN_CONDITIONAL(CFileExistsConditionalStatement)
INSTALLER_STAND_IN_CONDITIONAL(CUserPromptConditionalStatement)
INSTALLER_STAND_IN_CONDITIONAL(CScriptJumpConditionalStatement)
INSTALLER_STAND_IN_CONDITIONAL(CIsNewerConditionalStatement)
INSTALLER_STAND_IN_CONDITIONAL(CVariableEqualsConditionalStatement)

#undef INSTALLER_STAND_IN_INSTRUCTION
#undef INSTALLER_STAND_IN_CONDITIONAL
