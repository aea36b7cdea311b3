#pragma once
// "ExecuteApplication, <program>, Sync|Async[, <result variable>[, <argument>...]]":
// runs a program with the installer's rights, never through a shell. Only
// "Sync" waits: its standard output becomes the result variable's value when
// the program ends with status 0.

#include "InstallerInstruction.h"
#include "SString.h"

#include <cstddef>
#include <string>
#include <vector>

class CExecuteApplicationInstruction : public IInstallerInstruction
{
public:
    V_DECLARE_CLASS(CExecuteApplicationInstruction)

    // Throws VException when the arguments do not fit the keyword.
    CExecuteApplicationInstruction();
    explicit CExecuteApplicationInstruction(const VFoundation::SString& arguments, VFoundation::VClass* cls = nullptr);
    ~CExecuteApplicationInstruction() override;

    bool Execute() override;

    // The most a waited-for program may write; more fails the instruction.
    static constexpr size_t kMaximumOutput = size_t(1) << 20;

protected:
    std::string m_applicationPath;
    std::vector<std::string> m_arguments;
    bool m_wait = false;
    std::string m_resultVariableName;
};
