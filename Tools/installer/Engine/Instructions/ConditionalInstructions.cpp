#include "ConditionalInstructions.h"

#include "BundleVersion.h"
#include "FileDialog.h"
#include "InstallScriptModel.h"
#include "InstallScriptParser.h"
#include "InstructionSupport.h"
#include "VException.h"
#include "VFileManager.h"

#include <vector>

using VFoundation::SString;

V_IMPLEMENT_CLASS(CFileExistsConditionalStatement, IConditionalStatement)
V_IMPLEMENT_CLASS(CFolderExistsConditionalStatement, IConditionalStatement)
V_IMPLEMENT_CLASS(CUserPromptConditionalStatement, IConditionalStatement)
V_IMPLEMENT_CLASS(CVariableEqualsConditionalStatement, IConditionalStatement)
V_IMPLEMENT_CLASS(CIsNewerConditionalStatement, IConditionalStatement)
V_IMPLEMENT_CLASS(CScriptJumpConditionalStatement, IConditionalStatement)

namespace {

std::string Trimmed(const std::string& text)
{
    const char* space = " \t\r\n\f\v";
    const size_t first = text.find_first_not_of(space);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

std::string WithHostSeparators(const std::string& path)
{
    SString text(path.c_str());
    VFoundation::VFileManager::MakePathUseHostSeparator(text);
    return text.StdString();
}

} // namespace

CTestConditionalStatement::CTestConditionalStatement(VFoundation::VClass* cls) : IConditionalStatement(cls) {}

CTestConditionalStatement::CTestConditionalStatement(const SString& arguments, size_t textFields,
                                                     VFoundation::VClass* cls)
    : IConditionalStatement(cls)
{
    const std::vector<std::string> fields = InstructionSupport::SplitArguments(arguments.StdString());
    if (textFields > 0 && fields.size() > 0) m_first = fields[0];
    if (textFields > 1 && fields.size() > 1) m_second = fields[1];
    if (fields.size() < textFields + 2)
        throw VFoundation::VException(1, this, "Failed to get both the true and false steps for conditional");
    m_trueSteps = DecimalReading(fields[textFields]);
    m_falseSteps = DecimalReading(fields[textFields + 1]);
}

CTestConditionalStatement::~CTestConditionalStatement() = default;

int32_t CTestConditionalStatement::GetStepCount()
{
    return m_result ? m_trueSteps : m_falseSteps;
}

void CTestConditionalStatement::ExpandInPlace(std::string& field) const
{
    SString text(field.c_str());
    if (m_parser) m_parser->ExpandVariables(text, true);
    field = text.StdString();
}

CFileExistsConditionalStatement::CFileExistsConditionalStatement() : CTestConditionalStatement(TheClass()) {}

CFileExistsConditionalStatement::CFileExistsConditionalStatement(const SString& arguments, VFoundation::VClass* cls)
    : CTestConditionalStatement(arguments, 1, cls ? cls : TheClass())
{
}

CFileExistsConditionalStatement::~CFileExistsConditionalStatement() = default;

bool CFileExistsConditionalStatement::Execute()
{
    ExpandInPlace(m_first);
    m_result = !m_first.empty() && VFoundation::VFileManager::FileExistsAtPath(m_first.c_str());
    return true;
}

CFolderExistsConditionalStatement::CFolderExistsConditionalStatement() : CTestConditionalStatement(TheClass()) {}

CFolderExistsConditionalStatement::CFolderExistsConditionalStatement(const SString& arguments,
                                                                     VFoundation::VClass* cls)
    : CTestConditionalStatement(arguments, 1, cls ? cls : TheClass())
{
}

CFolderExistsConditionalStatement::~CFolderExistsConditionalStatement() = default;

bool CFolderExistsConditionalStatement::Execute()
{
    ExpandInPlace(m_first);
    m_result = !m_first.empty() && VFoundation::VFileManager::DirectoryExistsAtPath(m_first.c_str());
    return true;
}

CUserPromptConditionalStatement::CUserPromptConditionalStatement() : CTestConditionalStatement(TheClass()) {}

CUserPromptConditionalStatement::CUserPromptConditionalStatement(const SString& arguments, VFoundation::VClass* cls)
    : CTestConditionalStatement(arguments, 1, cls ? cls : TheClass())
{
}

CUserPromptConditionalStatement::~CUserPromptConditionalStatement() = default;

bool CUserPromptConditionalStatement::Execute()
{
    ExpandInPlace(m_first);
    m_result = VCtrl::FileDialog::ConfirmationDialog(VCtrl::FileDialog::kConfirmTitle, m_first.c_str(), "OK",
                                                     "Cancel");
    return true;
}

CVariableEqualsConditionalStatement::CVariableEqualsConditionalStatement() : CTestConditionalStatement(TheClass()) {}

CVariableEqualsConditionalStatement::CVariableEqualsConditionalStatement(const SString& arguments,
                                                                         VFoundation::VClass* cls)
    : CTestConditionalStatement(arguments, 2, cls ? cls : TheClass())
{
}

CVariableEqualsConditionalStatement::~CVariableEqualsConditionalStatement() = default;

bool CVariableEqualsConditionalStatement::Execute()
{
    if (!m_parser) throw VFoundation::VException(1, this, "Parser is NULL. Cannot continue without a parser");
    const CInstallerVariable* variable = m_parser->FindVariable(m_first.c_str());
    if (!variable)
        throw VFoundation::VException(1, this, "Variable is NULL. Cannot continue without a variable to write in to");
    m_result = variable->value.StdString() == m_second;
    return true;
}

CIsNewerConditionalStatement::CIsNewerConditionalStatement() : CTestConditionalStatement(TheClass()) { m_result = true; }

CIsNewerConditionalStatement::CIsNewerConditionalStatement(const SString& arguments, VFoundation::VClass* cls)
    : CTestConditionalStatement(arguments, 2, cls ? cls : TheClass())
{
    m_result = true;
    m_first = WithHostSeparators(m_first);
    m_second = WithHostSeparators(m_second);
}

CIsNewerConditionalStatement::~CIsNewerConditionalStatement() = default;

bool CIsNewerConditionalStatement::Execute()
{
    ExpandInPlace(m_first);
    ExpandInPlace(m_second);
    using VFoundation::VFileManager;
    if (m_first.empty() || !VFileManager::FileExistsAtPath(m_first.c_str()))
    {
        m_result = true;
        return true;
    }
    if (m_second.empty() || !VFileManager::FileExistsAtPath(m_second.c_str()))
    {
        m_result = false;
        return true;
    }
    BundleVersion offered;
    BundleVersion installed;
    if (!GetBundleVersionAtPath(m_second, offered))
    {
        m_result = false;
        return true;
    }
    if (!GetBundleVersionAtPath(m_first, installed))
    {
        m_result = true;
        return true;
    }
    m_result = CompareBundleVersions(offered, installed) >= 0;
    return true;
}

CScriptJumpConditionalStatement::CScriptJumpConditionalStatement() : IConditionalStatement(TheClass()) {}

CScriptJumpConditionalStatement::CScriptJumpConditionalStatement(const SString& arguments, VFoundation::VClass* cls)
    : IConditionalStatement(cls ? cls : TheClass())
{
    m_trueSteps = DecimalReading(Trimmed(arguments.StdString()));
}

CScriptJumpConditionalStatement::~CScriptJumpConditionalStatement() = default;

bool CScriptJumpConditionalStatement::Execute()
{
    return true;
}

int32_t CScriptJumpConditionalStatement::GetStepCount()
{
    return m_trueSteps;
}
