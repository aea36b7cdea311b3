// The uninstaller's process entry: the relaunch that asks for the rights,
// and the raised run for the user who asked.
#include "Application.h"
#include "InstallerApp.h"
#include "UninstallerApp.h"
#include "VCommandLine.h"
#include "VHostArchitecture.h"
#include "VImage.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char kUsage[] =
    "usage: Quillet           ask for administrator rights and remove the product beside this uninstaller\n"
    "       Quillet --help    show this text\n"
    "(-rootmode -uid USER is the raised run the uninstaller starts itself.)\n";

// A word before the raised mode is refused.
constexpr const char* kModes[] = {"-rootmode"};
constexpr VFoundation::CommandLineRules kRules{.program = "Quillet", .usage = kUsage, .modes = kModes};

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
    if (const int answered = VFoundation::CheckCommandLine(argc, argv, kRules); answered >= 0) return answered;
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
