#include "StandInInstructions.h"

#include "VLog.h"

using VFoundation::SString;

namespace {

// Said on every run, so a script that leans on one is noticed.
bool NotBuiltYet(const char* className)
{
    VFoundation::VLog::Trace("The instruction %s is not available in this build\n", className);
    return false;
}

} // namespace

V_IMPLEMENT_CLASS(CExitSectionInstruction, IInstallerInstruction)
V_IMPLEMENT_CLASS(CExecuteApplicationInstruction, IInstallerInstruction)
V_IMPLEMENT_CLASS(COpenFileInstruction, IInstallerInstruction)
V_IMPLEMENT_CLASS(CNotifyUserInstruction, IInstallerInstruction)
V_IMPLEMENT_CLASS(CWriteFileInstruction, IInstallerInstruction)
V_IMPLEMENT_CLASS(CAbortInstallationInstruction, IInstallerInstruction)
V_IMPLEMENT_CLASS(CShowSplashScreenInstruction, IInstallerInstruction)
V_IMPLEMENT_CLASS(CCreateShortcutInstruction, IInstallerInstruction)
V_IMPLEMENT_CLASS(CChangeOwnerInstruction, IInstallerInstruction)
V_IMPLEMENT_CLASS(CSetMessageInstruction, IInstallerInstruction)
V_IMPLEMENT_CLASS(CRebootInstruction, IInstallerInstruction)
V_IMPLEMENT_CLASS(CRenameItemInstruction, IInstallerInstruction)
V_IMPLEMENT_CLASS(CRemoveLastPathComponentInstruction, IInstallerInstruction)
V_IMPLEMENT_CLASS(CCopyVariableInstruction, IInstallerInstruction)
V_IMPLEMENT_CLASS(CSelectPathInstruction, IInstallerInstruction)
V_IMPLEMENT_CLASS(FindVolumeNamedInstruction, IInstallerInstruction)

CExitSectionInstruction::CExitSectionInstruction(const SString& arguments, VFoundation::VClass* cls)
    : IInstallerInstruction(cls ? cls : TheClass()), m_arguments(arguments)
{
}

CExitSectionInstruction::~CExitSectionInstruction() = default;

bool CExitSectionInstruction::Execute()
{
    AddProgress(1);
    return NotBuiltYet(ClassName());
}

CExecuteApplicationInstruction::CExecuteApplicationInstruction(const SString& arguments, VFoundation::VClass* cls)
    : IInstallerInstruction(cls ? cls : TheClass()), m_arguments(arguments)
{
}

CExecuteApplicationInstruction::~CExecuteApplicationInstruction() = default;

bool CExecuteApplicationInstruction::Execute()
{
    AddProgress(1);
    return NotBuiltYet(ClassName());
}

COpenFileInstruction::COpenFileInstruction(const SString& arguments, VFoundation::VClass* cls)
    : IInstallerInstruction(cls ? cls : TheClass()), m_arguments(arguments)
{
}

COpenFileInstruction::~COpenFileInstruction() = default;

bool COpenFileInstruction::Execute()
{
    AddProgress(1);
    return NotBuiltYet(ClassName());
}

CNotifyUserInstruction::CNotifyUserInstruction(const SString& arguments, VFoundation::VClass* cls)
    : IInstallerInstruction(cls ? cls : TheClass()), m_arguments(arguments)
{
}

CNotifyUserInstruction::~CNotifyUserInstruction() = default;

bool CNotifyUserInstruction::Execute()
{
    AddProgress(1);
    return NotBuiltYet(ClassName());
}

CWriteFileInstruction::CWriteFileInstruction(const SString& arguments, VFoundation::VClass* cls)
    : IInstallerInstruction(cls ? cls : TheClass()), m_arguments(arguments)
{
}

CWriteFileInstruction::~CWriteFileInstruction() = default;

bool CWriteFileInstruction::Execute()
{
    AddProgress(1);
    return NotBuiltYet(ClassName());
}

CAbortInstallationInstruction::CAbortInstallationInstruction(const SString& arguments, VFoundation::VClass* cls)
    : IInstallerInstruction(cls ? cls : TheClass()), m_arguments(arguments)
{
}

CAbortInstallationInstruction::~CAbortInstallationInstruction() = default;

bool CAbortInstallationInstruction::Execute()
{
    AddProgress(1);
    return NotBuiltYet(ClassName());
}

CShowSplashScreenInstruction::CShowSplashScreenInstruction(const SString& arguments, VFoundation::VClass* cls)
    : IInstallerInstruction(cls ? cls : TheClass()), m_arguments(arguments)
{
}

CShowSplashScreenInstruction::~CShowSplashScreenInstruction() = default;

bool CShowSplashScreenInstruction::Execute()
{
    AddProgress(1);
    return NotBuiltYet(ClassName());
}

CCreateShortcutInstruction::CCreateShortcutInstruction(const SString& arguments, VFoundation::VClass* cls)
    : IInstallerInstruction(cls ? cls : TheClass()), m_arguments(arguments)
{
}

CCreateShortcutInstruction::~CCreateShortcutInstruction() = default;

bool CCreateShortcutInstruction::Execute()
{
    AddProgress(1);
    return NotBuiltYet(ClassName());
}

CChangeOwnerInstruction::CChangeOwnerInstruction(const SString& arguments, VFoundation::VClass* cls)
    : IInstallerInstruction(cls ? cls : TheClass()), m_arguments(arguments)
{
}

CChangeOwnerInstruction::~CChangeOwnerInstruction() = default;

bool CChangeOwnerInstruction::Execute()
{
    AddProgress(1);
    return NotBuiltYet(ClassName());
}

CSetMessageInstruction::CSetMessageInstruction(const SString& arguments, VFoundation::VClass* cls)
    : IInstallerInstruction(cls ? cls : TheClass()), m_arguments(arguments)
{
}

CSetMessageInstruction::~CSetMessageInstruction() = default;

bool CSetMessageInstruction::Execute()
{
    AddProgress(1);
    return NotBuiltYet(ClassName());
}

CRebootInstruction::CRebootInstruction(const SString& arguments, VFoundation::VClass* cls)
    : IInstallerInstruction(cls ? cls : TheClass()), m_arguments(arguments)
{
}

CRebootInstruction::~CRebootInstruction() = default;

bool CRebootInstruction::Execute()
{
    AddProgress(1);
    return NotBuiltYet(ClassName());
}

CRenameItemInstruction::CRenameItemInstruction(const SString& arguments, VFoundation::VClass* cls)
    : IInstallerInstruction(cls ? cls : TheClass()), m_arguments(arguments)
{
}

CRenameItemInstruction::~CRenameItemInstruction() = default;

bool CRenameItemInstruction::Execute()
{
    AddProgress(1);
    return NotBuiltYet(ClassName());
}

CRemoveLastPathComponentInstruction::CRemoveLastPathComponentInstruction(const SString& arguments, VFoundation::VClass* cls)
    : IInstallerInstruction(cls ? cls : TheClass()), m_arguments(arguments)
{
}

CRemoveLastPathComponentInstruction::~CRemoveLastPathComponentInstruction() = default;

bool CRemoveLastPathComponentInstruction::Execute()
{
    AddProgress(1);
    return NotBuiltYet(ClassName());
}

CCopyVariableInstruction::CCopyVariableInstruction(const SString& arguments, VFoundation::VClass* cls)
    : IInstallerInstruction(cls ? cls : TheClass()), m_arguments(arguments)
{
}

CCopyVariableInstruction::~CCopyVariableInstruction() = default;

bool CCopyVariableInstruction::Execute()
{
    AddProgress(1);
    return NotBuiltYet(ClassName());
}

CSelectPathInstruction::CSelectPathInstruction(const SString& arguments, VFoundation::VClass* cls)
    : IInstallerInstruction(cls ? cls : TheClass()), m_arguments(arguments)
{
}

CSelectPathInstruction::~CSelectPathInstruction() = default;

bool CSelectPathInstruction::Execute()
{
    AddProgress(1);
    return NotBuiltYet(ClassName());
}

FindVolumeNamedInstruction::FindVolumeNamedInstruction(const SString& arguments, VFoundation::VClass* cls)
    : IInstallerInstruction(cls ? cls : TheClass()), m_arguments(arguments)
{
}

FindVolumeNamedInstruction::~FindVolumeNamedInstruction() = default;

bool FindVolumeNamedInstruction::Execute()
{
    AddProgress(1);
    return NotBuiltYet(ClassName());
}
