/*
 * Declares four instructions that share one pattern: the constructor taking arguments stores what
 * the script wrote, and Execute does the work and returns whether it succeeded. The path members
 * hold the script's text until Execute replaces it with the expanded path.
 */
#pragma once
// "CreateDirectory", "ChangePermissions", "DeleteFile", "DeleteDirectory":
// folder and file maintenance without copying. Removal goes to the Trash;
// links are removed themselves, never followed.

#include "InstallerInstruction.h"
#include "SString.h"

#include <cstdint>
#include <string>

class CCreateDirectoryInstruction : public IInstallerInstruction
{
public:
    V_DECLARE_CLASS(CCreateDirectoryInstruction)
    CCreateDirectoryInstruction();
    explicit CCreateDirectoryInstruction(const VFoundation::SString& arguments, VFoundation::VClass* cls = nullptr);
    ~CCreateDirectoryInstruction() override;
    bool Execute() override;

protected:
    std::string m_path;
    // 0 means that no mode was given; Execute then uses 0755.
    uint16_t m_permissionMode = 0;
    // Empty leaves the owner as it is.
    std::string m_owner;
};

class CChangePermissionsInstruction : public IInstallerInstruction
{
public:
    V_DECLARE_CLASS(CChangePermissionsInstruction)
    CChangePermissionsInstruction();
    // Throws VException for fewer than two arguments.
    explicit CChangePermissionsInstruction(const VFoundation::SString& arguments, VFoundation::VClass* cls = nullptr);
    ~CChangePermissionsInstruction() override;
    bool Execute() override;

protected:
    std::string m_path;
    // Passed on as it is; no default replaces a 0 here, unlike the mode of a new folder.
    uint16_t m_permissionMode = 0;
    bool m_recursive = false;
};

class CDeleteFileInstruction : public IInstallerInstruction
{
public:
    V_DECLARE_CLASS(CDeleteFileInstruction)
    CDeleteFileInstruction();
    explicit CDeleteFileInstruction(const VFoundation::SString& arguments, VFoundation::VClass* cls = nullptr);
    ~CDeleteFileInstruction() override;
    bool Execute() override;

protected:
    std::string m_path;
    bool m_force = false;
};

class CDeleteDirectoryInstruction : public IInstallerInstruction
{
public:
    V_DECLARE_CLASS(CDeleteDirectoryInstruction)
    CDeleteDirectoryInstruction();
    explicit CDeleteDirectoryInstruction(const VFoundation::SString& arguments, VFoundation::VClass* cls = nullptr);
    ~CDeleteDirectoryInstruction() override;
    bool Execute() override;

protected:
    // Leaves the folder itself in place, so Execute has to remove it afterwards, and does so only
    // when this returns true.
    bool EmptyFolder(const std::string& folder);

    std::string m_path;
    bool m_force = false;
    // When false, a folder that still has entries is refused.
    bool m_recursive = false;
};
