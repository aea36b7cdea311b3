#pragma once
// Instructions that make installed material known rather than merely copy it:
// "InstallREX" puts a shared library bundle in place unless the copy there is
// newer, "RegisterDataPath" records a path and the time it was recorded in
// the preferences, "RegisterFileType" is kept for scripts shared with another
// platform and only logs. None enters the uninstall record: the library and
// the preferences stay when a product goes. Installer thread in sections,
// main thread in {PreRun} (no log there).

#include "InstallerInstruction.h"
#include "SString.h"

#include <cstdint>
#include <string>

class CInstallRexDLLInstruction : public IInstallerInstruction
{
public:
    V_DECLARE_CLASS(CInstallRexDLLInstruction)

    // "source, destination[, permissions]": the permissions count only on a
    // line of exactly three fields ("full", or octal); otherwise 0755. Throws
    // VException for fewer than two fields.
    CInstallRexDLLInstruction();
    explicit CInstallRexDLLInstruction(const VFoundation::SString& arguments,
                                       VFoundation::VClass* cls = nullptr);
    ~CInstallRexDLLInstruction() override;

    // True after a copy with its mode (and owner, with UNAME), or after a skip
    // because the copy in place is newer; false for a missing source, a path
    // that is not plain and absolute, or a failed copy, mode or owner change.
    bool Execute() override;

    uint16_t GetPermissionBits() const { return m_permissionBits; }

protected:
    std::string m_source;
    std::string m_destination;
    uint16_t m_permissionBits = 0755;
};

class CRegisterDataPathInstruction : public IInstallerInstruction
{
public:
    V_DECLARE_CLASS(CRegisterDataPathInstruction)

    // "value, key, value name, time suffix, scope": exactly five fields
    // (VException otherwise); the scope "user" (exactly) writes for the
    // installing user, anything else for all users.
    CRegisterDataPathInstruction();
    explicit CRegisterDataPathInstruction(const VFoundation::SString& arguments,
                                          VFoundation::VClass* cls = nullptr);
    ~CRegisterDataPathInstruction() override;

    // Stores the value under "<key>/<value name>" and the local time
    // (14 digits) under "<key>/<value name><suffix>", absolute keys. True
    // whatever the store did; false only when user scope cannot act as the
    // user in a process running as root.
    bool Execute() override;

    bool IsForTheUser() const { return m_forTheUser; }

protected:
    std::string m_value;
    std::string m_key;
    std::string m_valueName;
    std::string m_timeSuffix;
    bool m_forTheUser = false;
};

class CRegisterFileTypeInstruction : public IInstallerInstruction
{
public:
    V_DECLARE_CLASS(CRegisterFileTypeInstruction)

    // Six fields or more (VException for fewer), kept and not used.
    CRegisterFileTypeInstruction();
    explicit CRegisterFileTypeInstruction(const VFoundation::SString& arguments,
                                          VFoundation::VClass* cls = nullptr);
    ~CRegisterFileTypeInstruction() override;

    // Logs "RegisterFileType" and registers nothing on this platform.
    bool Execute() override;

protected:
    std::string m_fields[6];
};
