// kro_run: loads an install script, runs its {PreRun} list and prints the
// model the installer would work on.
//
//   kro_run [-u USER] SCRIPT.kro
//
// The {PreRun} list runs only under an install root ($VENDRASIL_INSTALL_ROOT),
// so the driver never changes the machine it runs on.

#include "InstallScriptParser.h"
#include "InstallerEngineLibrary.h"
#include "PlatformFolders.h"
#include "VException.h"
#include "VFoundationLibrary.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

namespace {

int Run(const char* userName, const char* scriptPath)
{
    CInstallScriptParser parser(userName);
    if (!parser.Load(scriptPath))
    {
        std::printf("load false\n");
        return 1;
    }
    // The list runs first, so the model shows what its instructions changed.
    const bool underRoot = !VFoundation::Platform::InstallRoot(VFoundation::Platform::SystemFolderFacts()).empty();
    const bool showWindow = underRoot ? parser.RunPreRun() : true;
    std::fputs(DumpScriptModel(parser).c_str(), stdout);
    if (underRoot)
        std::printf("prerun show-window=%d\n", showWindow ? 1 : 0);
    else
        std::printf("prerun skipped: no install root\n");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const char* userName = nullptr;
    const char* scriptPath = nullptr;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "-u") == 0 && i + 1 < argc)
            userName = argv[++i];
        else if (!scriptPath)
            scriptPath = argv[i];
        else
        {
            scriptPath = nullptr;
            break;
        }
    }
    if (!scriptPath)
    {
        std::fprintf(stderr, "usage: kro_run [-u USER] SCRIPT.kro\n");
        return 2;
    }
    VFoundation::InitializeLibrary(true);
    InitializeInstallerEngine();
    int status = 1;
    try
    {
        status = Run(userName, scriptPath);
    }
    catch (const std::exception& error)
    {
        std::printf("error %s\n", error.what());
    }
    catch (const VFoundation::VException& error)
    {
        std::printf("error %s\n", error.Text().CString());
    }
    VFoundation::UninitializeLibrary(false, false, true);
    return status;
}
