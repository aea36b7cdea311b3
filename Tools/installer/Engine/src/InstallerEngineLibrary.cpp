/*
 * Calls TheClass on the five script and engine classes, then leaves the instruction classes to
 * RegisterInstructionClasses.
 */
#include "InstallerEngineLibrary.h"

#include "InstallLog.h"
#include "InstallScriptModel.h"
#include "InstallerThread.h"
#include "InstructionFactory.h"

void InitializeInstallerEngine()
{
    CInstallerVariable::TheClass();
    CInstallerPage::TheClass();
    CInstallerSection::TheClass();
    CInstallLog::TheClass();
    CInstallerThread::TheClass();
    RegisterInstructionClasses();
}
