#include "CreateShortcutInstruction.h"

#include "InstructionSupport.h"
#include "VException.h"

using namespace InstructionSupport;
using VFoundation::SString;

V_IMPLEMENT_CLASS(CCreateShortcutInstruction, IInstallerInstruction)

CCreateShortcutInstruction::CCreateShortcutInstruction() : IInstallerInstruction(TheClass()) {}

CCreateShortcutInstruction::CCreateShortcutInstruction(const SString& arguments, VFoundation::VClass* cls)
    : IInstallerInstruction(cls ? cls : TheClass())
{
    const std::vector<std::string> parts = SplitArguments(arguments.StdString());
    if (parts.size() < 3)
        throw VFoundation::VException(1, this, "There are not enough arguments for the shortcut operation to proceed");
    for (size_t i = 0; i < 3; ++i) m_paths[i] = parts[i];
}

CCreateShortcutInstruction::~CCreateShortcutInstruction() = default;

bool CCreateShortcutInstruction::Execute()
{
    AddProgress(1);
    // Nothing to make here: the installer thread reports the false result.
    for (std::string& path : m_paths) path = ExpandPath(m_parser, path);
    return false;
}
