#include "SelectPathInstruction.h"

#include "ApplicationFolders.h"
#include "FileDialog.h"
#include "InstallScriptModel.h"
#include "InstallScriptParser.h"
#include "InstructionSupport.h"
#include "VException.h"

using namespace InstructionSupport;
using VFoundation::SString;

V_IMPLEMENT_CLASS(CSelectPathInstruction, IInstallerInstruction)

CSelectPathInstruction::CSelectPathInstruction() : IInstallerInstruction(TheClass()) {}

CSelectPathInstruction::CSelectPathInstruction(const SString& arguments, VFoundation::VClass* cls)
    : IInstallerInstruction(cls ? cls : TheClass())
{
    const std::vector<std::string> parts = SplitArguments(arguments.StdString());
    if (parts.size() != 2)
        throw VFoundation::VException(1, this, "There are not enough arguments for the prompt operation to proceed");
    m_variableName = parts[0];
    m_message = parts[1];
}

CSelectPathInstruction::~CSelectPathInstruction() = default;

bool CSelectPathInstruction::Execute()
{
    const SString message(ExpandText(m_parser, m_message).c_str());
    const std::string name = ExpandText(m_parser, m_variableName);
    SString chosen;
    if (!VCtrl::FileDialog::RunChooseDirectoryDialog(message, VFoundation::ApplicationFolders::GetUserDocumentsFolder(),
                                                     message, chosen, false))
        chosen.Clear();
    CInstallerVariable* variable = m_parser ? m_parser->FindVariable(name.c_str()) : nullptr;
    if (!variable)
        throw VFoundation::VException(1, this, "Variable is NULL. Cannot continue without a variable to write in to");
    variable->SetValue(chosen);
    AddProgress(1);
    return true;
}
