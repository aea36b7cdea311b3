#include "RegistryInstructions.h"

#include "InstallScriptModel.h"
#include "InstallScriptParser.h"
#include "InstructionSupport.h"
#include "VException.h"
#include "VRegistry.h"

#include <unistd.h>
#include <vector>

using namespace InstructionSupport;
using VFoundation::SString;

V_IMPLEMENT_CLASS(CWriteRegistryInstruction, IInstallerInstruction)
V_IMPLEMENT_CLASS(CReadRegistryInstruction, IInstallerInstruction)
V_IMPLEMENT_CLASS(CDeleteRegistryInstruction, IInstallerInstruction)

namespace {

constexpr const char kNotFound[] = "TheStringWasNotFound";

void RequireParser(const IInstallerInstruction& instruction)
{
    if (!instruction.GetParser())
        throw VFoundation::VException(1, &instruction, "Parser is NULL. Cannot continue without the parser");
}

} // namespace

CPreferenceUserSwitch::CPreferenceUserSwitch(const CInstallScriptParser* parser, bool userScope)
{
    if (!userScope) return;
    const CInstallerVariable* user = parser ? parser->FindVariable("UNAME") : nullptr;
    if (!user)
    {
        m_allowed = geteuid() != 0;
        return;
    }
    m_userNamed = true;
    m_userName = user->value.StdString();
    m_scope.emplace(SString(m_userName.c_str()), true);
    m_allowed = m_scope->IsActingAs() || m_scope->GetPreviousID() != 0;
}

std::string CPreferenceUserSwitch::RefusalText() const
{
    if (!m_userNamed) return "cannot act as user: UNAME is not defined";
    return "cannot act as user " + m_userName;
}

CWriteRegistryInstruction::CWriteRegistryInstruction() : IInstallerInstruction(TheClass()) {}

CWriteRegistryInstruction::CWriteRegistryInstruction(const SString& arguments, VFoundation::VClass* cls)
    : IInstallerInstruction(cls ? cls : TheClass())
{
    const std::vector<std::string> parts = SplitArguments(arguments.StdString());
    if (parts.size() < 3)
        throw VFoundation::VException(1, this,
                                      "There are not enough arguments for the write registry operation to proceed");
    m_value = parts[0];
    m_root = parts[1];
    m_key = parts[2];
    for (size_t i = 3; i < parts.size(); ++i)
    {
        if (parts[i] == "dontalterpath") m_alterPath = false;
        if (parts[i] == "user") m_userScope = true;
    }
}

CWriteRegistryInstruction::~CWriteRegistryInstruction() = default;

bool CWriteRegistryInstruction::Execute()
{
    RequireParser(*this);
    AddProgress(1);
    SString value(m_value.c_str());
    m_parser->ExpandVariables(value, m_alterPath);
    const std::string root = ExpandPath(m_parser, m_root);
    const std::string key = ExpandPath(m_parser, m_key);
    const std::string row = Format("WriteRegistry. Key=%s, value=%s", key.c_str(), value.CString());

    bool stored = false;
    {
        CPreferenceUserSwitch user(m_parser, m_userScope);
        if (!user.Allowed())
        {
            WriteRow(m_log, Format("%s: %s", row.c_str(), user.RefusalText().c_str()), false);
            return false;
        }
        VFoundation::VRegistry store(SString(root.c_str()));
        stored = store.WriteStringForKeyInScope(SString(key.c_str()), value, m_userScope);
    }
    WriteRow(m_log, row, stored);
    if (!stored) return false;
    AddEntry(m_log,
             Format("%s,%s,%s,%s", root.c_str(), key.c_str(), value.CString(), m_userScope ? "user" : "machine"),
             UninstallEntryKind::Registry);
    return true;
}

CReadRegistryInstruction::CReadRegistryInstruction() : IInstallerInstruction(TheClass()) {}

CReadRegistryInstruction::CReadRegistryInstruction(const SString& arguments, VFoundation::VClass* cls)
    : IInstallerInstruction(cls ? cls : TheClass())
{
    const std::vector<std::string> parts = SplitArguments(arguments.StdString());
    if (parts.size() < 3)
        throw VFoundation::VException(1, this,
                                      "There are not enough arguments for the read registry operation to proceed");
    if (parts.size() > 4)
        throw VFoundation::VException(1, this,
                                      "There are too many arguments for the read registry operation to proceed");
    m_variableName = parts[0];
    m_root = parts[1];
    m_key = parts[2];
    if (parts.size() == 4) m_scope = parts[3];
}

CReadRegistryInstruction::~CReadRegistryInstruction() = default;

bool CReadRegistryInstruction::Execute()
{
    RequireParser(*this);
    AddProgress(1);
    const std::string name = ExpandPath(m_parser, m_variableName);
    const std::string root = ExpandPath(m_parser, m_root);
    const std::string key = ExpandPath(m_parser, m_key);
    CInstallerVariable* variable = m_parser->FindVariable(name.c_str());
    if (!variable)
    {
        WriteRow(m_log, Format("ReadRegistry. Variable %s doesnt exist", name.c_str()), false);
        return false;
    }
    const bool userScope = m_scope == "user";
    SString text(kNotFound);
    {
        CPreferenceUserSwitch user(m_parser, userScope);
        if (!user.Allowed())
        {
            WriteRow(m_log,
                     Format("ReadRegistry. Key=%s: %s", key.c_str(), user.RefusalText().c_str()),
                     false);
            return false;
        }
        VFoundation::VRegistry store(SString(root.c_str()));
        store.ReadStringForKeyInScope(SString(key.c_str()), text, userScope);
    }
    if (text != kNotFound) variable->SetValue(text);
    return true;
}

CDeleteRegistryInstruction::CDeleteRegistryInstruction() : IInstallerInstruction(TheClass()) {}

CDeleteRegistryInstruction::CDeleteRegistryInstruction(const SString& arguments, VFoundation::VClass* cls)
    : IInstallerInstruction(cls ? cls : TheClass())
{
    const std::vector<std::string> parts = SplitArguments(arguments.StdString());
    if (parts.size() < 2)
        throw VFoundation::VException(1, this,
                                      "There are not enough arguments for the delete registry operation to proceed");
    m_root = parts[0];
    m_key = parts[1];
    if (parts.size() == 3) m_scope = parts[2];
}

CDeleteRegistryInstruction::~CDeleteRegistryInstruction() = default;

bool CDeleteRegistryInstruction::Execute()
{
    RequireParser(*this);
    AddProgress(1);
    const std::string root = ExpandPath(m_parser, m_root);
    const std::string key = ExpandPath(m_parser, m_key);
    const std::string row = Format("DeleteRegistry. Key=%s", key.c_str());
    const bool userScope = m_scope == "user";
    bool removed = false;
    {
        CPreferenceUserSwitch user(m_parser, userScope);
        if (!user.Allowed())
        {
            WriteRow(m_log, Format("%s: %s", row.c_str(), user.RefusalText().c_str()), false);
            return false;
        }
        VFoundation::VRegistry store(SString(root.c_str()));
        removed = store.DeletePreferenceValueInScope(SString(key.c_str()), userScope);
    }
    WriteRow(m_log, row, removed);
    return removed;
}
