#include "RemoveLastPathComponentInstruction.h"

#include "InstallScriptModel.h"
#include "InstallScriptParser.h"
#include "InstructionSupport.h"
#include "VException.h"
#include "VPath.h"

using namespace InstructionSupport;
using VFoundation::SString;

V_IMPLEMENT_CLASS(CRemoveLastPathComponentInstruction, IInstallerInstruction)

CRemoveLastPathComponentInstruction::CRemoveLastPathComponentInstruction() : IInstallerInstruction(TheClass()) {}

CRemoveLastPathComponentInstruction::CRemoveLastPathComponentInstruction(const SString& arguments,
                                                                         VFoundation::VClass* cls)
    : IInstallerInstruction(cls ? cls : TheClass())
{
    const std::vector<std::string> parts = SplitArguments(arguments.StdString());
    if (parts.size() != 2)
        throw VFoundation::VException(1, this,
                                      "RemoveLastPathComponent must have at least a variable name and a value");
    m_variableName = parts[0];
    m_path = parts[1];
}

CRemoveLastPathComponentInstruction::~CRemoveLastPathComponentInstruction() = default;

bool CRemoveLastPathComponentInstruction::Execute()
{
    if (!m_parser) throw VFoundation::VException(1, this, "Parser is NULL. Cannot continue without the parser");
    const std::string name = ExpandText(m_parser, m_variableName);
    SString path(ExpandText(m_parser, m_path).c_str());
    CInstallerVariable* variable = m_parser->FindVariable(name.c_str());
    if (!variable)
        throw VFoundation::VException(1, this, "Variable is NULL. Cannot continue without a variable to write in to");
    // The field keeps the cut path: the same line run again cuts once more.
    VFoundation::VPath::DeleteLastPathComponent(path);
    m_path = path.StdString();
    variable->SetValue(path);
    AddProgress(1);
    return true;
}
