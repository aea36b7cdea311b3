#pragma once
// The jumps of the script language: five tests and one unconditional jump.
// After one runs, the runner moves by GetStepCount (1 goes on, 2 skips one).
// A test's answer is its result, never a failure: a missing path or a
// cancelled question returns true from Execute. They run on the main thread in
// {PreRun} and on the installer thread in sections, and write no rows.

#include "InstallerInstruction.h"
#include "SString.h"

#include <string>

// What the five tests share: the text fields, then both step counts (each
// read by DecimalReading). Throws VException "Failed to get both the true and
// false steps for conditional" when a step field is missing. It has no class
// record of its own: each test's record names IConditionalStatement as parent.
class CTestConditionalStatement : public IConditionalStatement
{
public:
    explicit CTestConditionalStatement(VFoundation::VClass* cls);
    CTestConditionalStatement(const VFoundation::SString& arguments, size_t textFields, VFoundation::VClass* cls);
    ~CTestConditionalStatement() override;

    // The true steps after a true result, else the false steps.
    int32_t GetStepCount() override;
    bool GetResult() const { return m_result; }
    int32_t GetTrueSteps() const { return m_trueSteps; }
    int32_t GetFalseSteps() const { return m_falseSteps; }

protected:
    // The field in place, expanded with host separators (a later run expands
    // what the earlier one left).
    void ExpandInPlace(std::string& field) const;

    std::string m_first;
    std::string m_second;
    bool m_result = false;
};

// "FileExists, path, true steps, false steps": anything at the path.
class CFileExistsConditionalStatement : public CTestConditionalStatement
{
public:
    V_DECLARE_CLASS(CFileExistsConditionalStatement)
    CFileExistsConditionalStatement();
    explicit CFileExistsConditionalStatement(const VFoundation::SString& arguments,
                                             VFoundation::VClass* cls = nullptr);
    ~CFileExistsConditionalStatement() override;
    bool Execute() override;
    const std::string& GetPath() const { return m_first; }
};

// "FolderExists, path, true steps, false steps": a folder at the path.
class CFolderExistsConditionalStatement : public CTestConditionalStatement
{
public:
    V_DECLARE_CLASS(CFolderExistsConditionalStatement)
    CFolderExistsConditionalStatement();
    explicit CFolderExistsConditionalStatement(const VFoundation::SString& arguments,
                                               VFoundation::VClass* cls = nullptr);
    ~CFolderExistsConditionalStatement() override;
    bool Execute() override;
    const std::string& GetPath() const { return m_first; }
};

// "PromptUser, message, true steps, false steps": true when the user chose
// "OK" in the "Confirm" question. The calling thread waits for the answer.
class CUserPromptConditionalStatement : public CTestConditionalStatement
{
public:
    V_DECLARE_CLASS(CUserPromptConditionalStatement)
    CUserPromptConditionalStatement();
    explicit CUserPromptConditionalStatement(const VFoundation::SString& arguments,
                                             VFoundation::VClass* cls = nullptr);
    ~CUserPromptConditionalStatement() override;
    bool Execute() override;
    const std::string& GetMessage() const { return m_first; }
};

// "VariableEquals, name, value, true steps, false steps": the variable's value
// byte for byte against the value as written (neither is expanded). Throws
// VException without a parser or without such a variable; the result then
// stays as it was.
class CVariableEqualsConditionalStatement : public CTestConditionalStatement
{
public:
    V_DECLARE_CLASS(CVariableEqualsConditionalStatement)
    CVariableEqualsConditionalStatement();
    explicit CVariableEqualsConditionalStatement(const VFoundation::SString& arguments,
                                                 VFoundation::VClass* cls = nullptr);
    ~CVariableEqualsConditionalStatement() override;
    bool Execute() override;
};

// "IsNewer, A, B, true steps, false steps": true when there is nothing at A,
// or when B is a bundle whose version is equal to or above A's (an unreadable
// A then counts as older); false when B is missing or has no version.
class CIsNewerConditionalStatement : public CTestConditionalStatement
{
public:
    V_DECLARE_CLASS(CIsNewerConditionalStatement)
    CIsNewerConditionalStatement();
    explicit CIsNewerConditionalStatement(const VFoundation::SString& arguments,
                                          VFoundation::VClass* cls = nullptr);
    ~CIsNewerConditionalStatement() override;
    bool Execute() override;
    const std::string& GetFirstPath() const { return m_first; }
    const std::string& GetSecondPath() const { return m_second; }
};

// "SkipInstructions, count": the whole rest of the line, read by
// DecimalReading, is the step (3 skips the two instructions after it).
class CScriptJumpConditionalStatement : public IConditionalStatement
{
public:
    V_DECLARE_CLASS(CScriptJumpConditionalStatement)
    CScriptJumpConditionalStatement();
    explicit CScriptJumpConditionalStatement(const VFoundation::SString& arguments,
                                             VFoundation::VClass* cls = nullptr);
    ~CScriptJumpConditionalStatement() override;
    bool Execute() override;
    int32_t GetStepCount() override;
};
