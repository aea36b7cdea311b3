/*
 * Calls TheClass once on the entry and job classes, discarding results.
 */
#include "UninstallerEngineLibrary.h"

#include "UninstallScriptParser.h"
#include "UninstallerThread.h"

void InitializeUninstallerEngine()
{
    CUninstallScriptParser::CUninstallOption::TheClass();
    CUninstallerThread::TheClass();
}
