#include "CopyVariableInstruction.h"

#include "InstallScriptModel.h"
#include "InstallScriptParser.h"
#include "InstructionSupport.h"
#include "VException.h"

using namespace InstructionSupport;
using VFoundation::SString;

V_IMPLEMENT_CLASS(CCopyVariableInstruction, IInstallerInstruction)

CCopyVariableInstruction::CCopyVariableInstruction() : IInstallerInstruction(TheClass()) {}

CCopyVariableInstruction::CCopyVariableInstruction(const SString& arguments, VFoundation::VClass* cls)
    : IInstallerInstruction(cls ? cls : TheClass())
{
    const std::vector<std::string> parts = SplitArguments(arguments.StdString());
    if (parts.size() < 2)
        throw VFoundation::VException(1, this, "CopyVariable must have a variable name and a value");
    m_variableName = parts[0];
    m_value = parts[1];
}

CCopyVariableInstruction::~CCopyVariableInstruction() = default;

bool CCopyVariableInstruction::Execute()
{
    if (!m_parser) throw VFoundation::VException(1, this, "Parser is NULL. Cannot continue without the parser");
    // Expanded on each run, so a line reached again copies the current value.
    const std::string name = ExpandText(m_parser, m_variableName);
    const std::string value = ExpandText(m_parser, m_value);
    CInstallerVariable* variable = m_parser->FindVariable(name.c_str());
    if (!variable)
        throw VFoundation::VException(1, this, "Variable is NULL. Cannot continue without a variable to write in to");
    variable->SetValue(value.c_str());
    WriteRow(m_log, Format("CopyVariable. Key=%s", name.c_str()), true);
    AddProgress(1);
    return true;
}
