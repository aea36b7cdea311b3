/*
 * Backs a set of script instructions and conditionals that do no work of their own when run. A
 * constructor keeps the argument text unparsed and hands its base a class object; Execute then
 * ends in the shared NotBuiltYet, which traces the class name and yields the false that the caller
 * gets. Plain instructions add one unit of progress before that, while the conditionals add none
 * here and answer GetStepCount with the inherited m_falseSteps. Those two answers belong together:
 * Execute says false, so the count is the one for the false outcome.
 */
#include "StandInInstructions.h"

#include "VLog.h"

using VFoundation::SString;

namespace {

// Said on every run, so a script that leans on one is noticed.
bool NotBuiltYet(const char* className)
{
    // The class name is all that tells one trace line from another; the argument text is not
    // printed.
    VFoundation::VLog::Trace("The instruction %s is not available in this build\n", className);
    // Handing the result back from here keeps the message and the false answer together, so an
    // Execute cannot give one without the other.
    return false;
}

} // namespace

// The parent named here has to agree with the one in the header: the first six classes derive from
// IInstallerInstruction, the last six from IConditionalStatement.
V_IMPLEMENT_CLASS(CReadRegistryInstruction, IInstallerInstruction)
V_IMPLEMENT_CLASS(CWriteRegistryInstruction, IInstallerInstruction)
V_IMPLEMENT_CLASS(CDeleteRegistryInstruction, IInstallerInstruction)
V_IMPLEMENT_CLASS(CInstallRexDLLInstruction, IInstallerInstruction)
V_IMPLEMENT_CLASS(CRegisterDataPathInstruction, IInstallerInstruction)
V_IMPLEMENT_CLASS(CRegisterFileTypeInstruction, IInstallerInstruction)
V_IMPLEMENT_CLASS(CFolderExistsConditionalStatement, IConditionalStatement)
V_IMPLEMENT_CLASS(CFileExistsConditionalStatement, IConditionalStatement)
V_IMPLEMENT_CLASS(CUserPromptConditionalStatement, IConditionalStatement)
V_IMPLEMENT_CLASS(CScriptJumpConditionalStatement, IConditionalStatement)
V_IMPLEMENT_CLASS(CIsNewerConditionalStatement, IConditionalStatement)
V_IMPLEMENT_CLASS(CVariableEqualsConditionalStatement, IConditionalStatement)

CReadRegistryInstruction::CReadRegistryInstruction(const SString& arguments, VFoundation::VClass* cls)
    : IInstallerInstruction(cls ? cls : TheClass()), m_arguments(arguments)
{
}

// The header's macro only declares the destructor, so each class needs this definition to link.
CReadRegistryInstruction::~CReadRegistryInstruction() = default;

bool CReadRegistryInstruction::Execute()
{
    AddProgress(1);
    return NotBuiltYet(ClassName());
}

// A null cls, which is the default, selects this class's own TheClass(); a subclass passes its own
// so that the base receives the derived class. The text is neither split nor checked, so empty or
// malformed arguments raise no error here.
CWriteRegistryInstruction::CWriteRegistryInstruction(const SString& arguments, VFoundation::VClass* cls)
    : IInstallerInstruction(cls ? cls : TheClass()), m_arguments(arguments)
{
}

CWriteRegistryInstruction::~CWriteRegistryInstruction() = default;

bool CWriteRegistryInstruction::Execute()
{
    // The unit is counted although no entry is written, and it has to come before the return.
    AddProgress(1);
    return NotBuiltYet(ClassName());
}

CDeleteRegistryInstruction::CDeleteRegistryInstruction(const SString& arguments, VFoundation::VClass* cls)
    : IInstallerInstruction(cls ? cls : TheClass()), m_arguments(arguments)
{
}

CDeleteRegistryInstruction::~CDeleteRegistryInstruction() = default;

bool CDeleteRegistryInstruction::Execute()
{
    AddProgress(1);
    return NotBuiltYet(ClassName());
}

CInstallRexDLLInstruction::CInstallRexDLLInstruction(const SString& arguments, VFoundation::VClass* cls)
    : IInstallerInstruction(cls ? cls : TheClass()), m_arguments(arguments)
{
}

CInstallRexDLLInstruction::~CInstallRexDLLInstruction() = default;

bool CInstallRexDLLInstruction::Execute()
{
    AddProgress(1);
    return NotBuiltYet(ClassName());
}

CRegisterDataPathInstruction::CRegisterDataPathInstruction(const SString& arguments, VFoundation::VClass* cls)
    : IInstallerInstruction(cls ? cls : TheClass()), m_arguments(arguments)
{
}

CRegisterDataPathInstruction::~CRegisterDataPathInstruction() = default;

bool CRegisterDataPathInstruction::Execute()
{
    // There is no early exit and no memory of earlier runs, so executing the same object twice
    // adds two units.
    AddProgress(1);
    return NotBuiltYet(ClassName());
}

CRegisterFileTypeInstruction::CRegisterFileTypeInstruction(const SString& arguments, VFoundation::VClass* cls)
    : IInstallerInstruction(cls ? cls : TheClass()), m_arguments(arguments)
{
}

CRegisterFileTypeInstruction::~CRegisterFileTypeInstruction() = default;

bool CRegisterFileTypeInstruction::Execute()
{
    AddProgress(1);
    return NotBuiltYet(ClassName());
}

// The cls fallback works as in the plain instructions, but this base also brings m_falseSteps,
// which GetStepCount reads.
CFolderExistsConditionalStatement::CFolderExistsConditionalStatement(const SString& arguments, VFoundation::VClass* cls)
    : IConditionalStatement(cls ? cls : TheClass()), m_arguments(arguments)
{
}

CFolderExistsConditionalStatement::~CFolderExistsConditionalStatement() = default;

bool CFolderExistsConditionalStatement::Execute()
{
    // No folder is looked up: the answer is false even when the folder named in the arguments
    // exists.
    return NotBuiltYet(ClassName());
}

int32_t CFolderExistsConditionalStatement::GetStepCount()
{
    // Tied to the fixed false from Execute. With m_falseSteps at 3 the answer is 3, whatever the
    // arguments say.
    return m_falseSteps;
}

CFileExistsConditionalStatement::CFileExistsConditionalStatement(const SString& arguments, VFoundation::VClass* cls)
    : IConditionalStatement(cls ? cls : TheClass()), m_arguments(arguments)
{
}

CFileExistsConditionalStatement::~CFileExistsConditionalStatement() = default;

bool CFileExistsConditionalStatement::Execute()
{
    return NotBuiltYet(ClassName());
}

int32_t CFileExistsConditionalStatement::GetStepCount()
{
    return m_falseSteps;
}

CUserPromptConditionalStatement::CUserPromptConditionalStatement(const SString& arguments, VFoundation::VClass* cls)
    : IConditionalStatement(cls ? cls : TheClass()), m_arguments(arguments)
{
}

CUserPromptConditionalStatement::~CUserPromptConditionalStatement() = default;

bool CUserPromptConditionalStatement::Execute()
{
    // No prompt is shown and nothing waits for input, so a run passes straight through.
    return NotBuiltYet(ClassName());
}

int32_t CUserPromptConditionalStatement::GetStepCount()
{
    return m_falseSteps;
}

CScriptJumpConditionalStatement::CScriptJumpConditionalStatement(const SString& arguments, VFoundation::VClass* cls)
    : IConditionalStatement(cls ? cls : TheClass()), m_arguments(arguments)
{
}

CScriptJumpConditionalStatement::~CScriptJumpConditionalStatement() = default;

bool CScriptJumpConditionalStatement::Execute()
{
    return NotBuiltYet(ClassName());
}

int32_t CScriptJumpConditionalStatement::GetStepCount()
{
    return m_falseSteps;
}

CIsNewerConditionalStatement::CIsNewerConditionalStatement(const SString& arguments, VFoundation::VClass* cls)
    : IConditionalStatement(cls ? cls : TheClass()), m_arguments(arguments)
{
}

CIsNewerConditionalStatement::~CIsNewerConditionalStatement() = default;

bool CIsNewerConditionalStatement::Execute()
{
    return NotBuiltYet(ClassName());
}

int32_t CIsNewerConditionalStatement::GetStepCount()
{
    return m_falseSteps;
}

CVariableEqualsConditionalStatement::CVariableEqualsConditionalStatement(const SString& arguments, VFoundation::VClass* cls)
    : IConditionalStatement(cls ? cls : TheClass()), m_arguments(arguments)
{
}

CVariableEqualsConditionalStatement::~CVariableEqualsConditionalStatement() = default;

bool CVariableEqualsConditionalStatement::Execute()
{
    return NotBuiltYet(ClassName());
}

int32_t CVariableEqualsConditionalStatement::GetStepCount()
{
    return m_falseSteps;
}
