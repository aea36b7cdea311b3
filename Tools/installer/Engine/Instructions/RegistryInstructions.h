#pragma once
// The preference-store ("registry") instructions: "WriteRegistryEntry" stores
// a string and records it for the uninstaller, "ReadRegistryEntry" copies a
// stored value into a script variable, "DeleteRegistryEntry" removes one. The
// root is the preference domain, used as written after expansion. The scope
// word "user" works on the installing user's preferences (the thread acts as
// UNAME meanwhile); anything else on the values of all users ("machine").
// Installer thread in sections, main thread in {PreRun} (no log there).

#include "InstallerInstruction.h"
#include "SString.h"
#include "UIDScope.h"

#include <optional>
#include <string>

// The user switch of preference work. For user scope the calling thread acts
// as UNAME while this lives. A process running as root that cannot act as the
// user (no UNAME, an unknown name, a failed switch) is refused: the user's
// preferences are never written as root. Without rights no switch is needed
// and the work runs as the process's own user.
class CPreferenceUserSwitch
{
public:
    CPreferenceUserSwitch(const CInstallScriptParser* parser, bool userScope);
    CPreferenceUserSwitch(const CPreferenceUserSwitch&) = delete;
    CPreferenceUserSwitch& operator=(const CPreferenceUserSwitch&) = delete;

    bool Allowed() const { return m_allowed; }
    const std::string& GetUserName() const { return m_userName; }
    // What a refused row ends with: "cannot act as user <name>".
    std::string RefusalText() const;

private:
    std::string m_userName;
    std::optional<UIDScope> m_scope;
    bool m_allowed = true;
    bool m_userNamed = false;
};

class CWriteRegistryInstruction : public IInstallerInstruction
{
public:
    V_DECLARE_CLASS(CWriteRegistryInstruction)

    // "value, root, key[, option words]": "dontalterpath" keeps backslashes in
    // the value, "user" chooses user scope. Throws VException for fewer than
    // three arguments.
    CWriteRegistryInstruction();
    explicit CWriteRegistryInstruction(const VFoundation::SString& arguments,
                                       VFoundation::VClass* cls = nullptr);
    ~CWriteRegistryInstruction() override;

    // True when the value was stored; only then is it recorded. Throws
    // VException without a parser.
    bool Execute() override;

    bool AltersPath() const { return m_alterPath; }
    bool IsUserScope() const { return m_userScope; }

protected:
    std::string m_value;
    std::string m_root;
    std::string m_key;
    bool m_alterPath = true;
    bool m_userScope = false;
};

class CReadRegistryInstruction : public IInstallerInstruction
{
public:
    V_DECLARE_CLASS(CReadRegistryInstruction)

    // "variable, root, key[, scope]". Throws VException for fewer than three
    // or more than four arguments.
    CReadRegistryInstruction();
    explicit CReadRegistryInstruction(const VFoundation::SString& arguments,
                                      VFoundation::VClass* cls = nullptr);
    ~CReadRegistryInstruction() override;

    // A stored value becomes the variable's; nothing stored leaves it and is
    // true. False for an undefined variable. Throws VException without a parser.
    bool Execute() override;

protected:
    std::string m_variableName;
    std::string m_root;
    std::string m_key;
    std::string m_scope;
};

class CDeleteRegistryInstruction : public IInstallerInstruction
{
public:
    V_DECLARE_CLASS(CDeleteRegistryInstruction)

    // "root, key[, scope]": the scope counts only on a line of exactly three
    // arguments. Throws VException for fewer than two.
    CDeleteRegistryInstruction();
    explicit CDeleteRegistryInstruction(const VFoundation::SString& arguments,
                                        VFoundation::VClass* cls = nullptr);
    ~CDeleteRegistryInstruction() override;

    // True when the key is gone (also when it was never there). Throws
    // VException without a parser.
    bool Execute() override;

protected:
    std::string m_root;
    std::string m_key;
    std::string m_scope;
};
