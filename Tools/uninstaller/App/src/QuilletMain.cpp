// The uninstaller's process entry: the relaunch that asks for the rights,
// and the raised run for the user who asked.
#include "Application.h"
#include "InstallerApp.h"
#include "UninstallerApp.h"
#include "VHostArchitecture.h"
#include "VImage.h"

#include <cstdio>
#include <cstring>

namespace {

int RunArguments(int argc, char** argv)
{
    for (int at = 1; at < argc; ++at)
    {
        if (std::strcmp(argv[at], "-rootmode") != 0) continue;
        // The argument in between (the relaunch passes "-uid") is not examined.
        if (at + 2 >= argc)
        {
            std::fprintf(stderr, "-rootmode needs a user name two places after it\n");
            return -1;
        }
        const VFoundation::SString name(argv[at + 2]);
        if (!CheckRootModeUser(name)) return -1;
        return RunUninstaller(name);
    }
    // Whether or not the copy started, this process is done.
    ElevateAndRelaunch("Quillet");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    StartUpApplication();
    RegisterApplicationBundle();
    Application::SetModuleAndManufacturer("TUV", "Vendrasil");
    // The module call renames the application after the bundle's folder; the
    // file name stays the installer's own.
    Application::SetApplicationFilename("Dorvane");

    VFoundation::SString resources(Application::GetApplicationPath());
    resources.DeleteLastPathComponent();
    resources.DeleteLastPathComponent();
    VCtrl::VImage::SetDefaultImageResourcePath(resources.CopyWithPathComponentAppended("Resources"));

    const int status = RunReportingErrors([&] { return RunArguments(argc, argv); });
    ShutDownApplication();
    return status;
}
