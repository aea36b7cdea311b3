// The installer's process entry: the tool modes, the raised run and the
// relaunch that asks for the rights.
#include "Application.h"
#include "FileDialog.h"
#include "InstallerApp.h"
#include "ScriptScrambler.h"
#include "VCommandLine.h"
#include "VException.h"
#include "VHostArchitecture.h"

#include <cstdio>
#include <cstring>
#include <exception>

namespace {

constexpr const char kScrambledText[] = "Encrypted, thank you, come again";

enum class Mode
{
    kRelaunch,
    kEncrypt,
    kDecrypt,
    kRootMode,
};

// The first argument names the mode (none: the relaunch); nothing after
// what the mode takes is read.
Mode ModeOf(int argc, char** argv, int& at)
{
    for (at = 1; at < argc; ++at)
    {
        if (std::strcmp(argv[at], "-encrypt") == 0) return Mode::kEncrypt;
        if (std::strcmp(argv[at], "-decrypt") == 0) return Mode::kDecrypt;
        if (std::strcmp(argv[at], "-rootmode") == 0) return Mode::kRootMode;
    }
    return Mode::kRelaunch;
}

constexpr const char kUsage[] =
    "usage: Dorvane                      ask for administrator rights and run the installer\n"
    "       Dorvane -encrypt SOURCE DEST  write the scrambled form of an install script\n"
    "       Dorvane -decrypt SOURCE DEST  write the plain form of a scrambled script\n"
    "       Dorvane --help                show this text\n"
    "(-rootmode -uid USER is the raised run the installer starts itself.)\n";

// A word before the mode is refused; the mode takes what follows it.
constexpr const char* kModes[] = {"-encrypt", "-decrypt", "-rootmode"};
constexpr VFoundation::CommandLineRules kRules{.program = "Dorvane", .usage = kUsage, .modes = kModes};

int Scramble(bool scramble, int argc, char** argv, int at)
{
    if (at + 2 >= argc)
    {
        std::fprintf(stderr, "%s needs a source and a destination path\n", argv[at]);
        return -1;
    }
    const bool done = scramble ? ScrambleScriptFile(argv[at + 1], argv[at + 2])
                               : UnscrambleScriptFile(argv[at + 1], argv[at + 2]);
    if (!done)
    {
        std::fprintf(stderr, "Could not %s \"%s\" into \"%s\"\n", scramble ? "scramble" : "unscramble", argv[at + 1],
                     argv[at + 2]);
        return 1;
    }
    std::printf("%s\n", kScrambledText);
    return 0;
}

int RunMode(Mode mode, int argc, char** argv, int at, CInstallerRunContext& context)
{
    if (mode == Mode::kRelaunch)
    {
        // Whether or not the copy started, this process is done.
        ElevateAndRelaunch("Dorvane");
        return 0;
    }
    // The argument in between (the relaunch passes "-uid") is not examined.
    if (at + 2 >= argc)
    {
        std::fprintf(stderr, "-rootmode needs a user name two places after it\n");
        return -1;
    }
    const VFoundation::SString name(argv[at + 2]);
    if (!CheckRootModeUser(name)) return -1;
    context.InitialiseWithUserName(name);
    return RunInstaller(context);
}

} // namespace

int main(int argc, char** argv)
{
    if (const int answered = VFoundation::CheckCommandLine(argc, argv, kRules); answered >= 0) return answered;
    StartUpApplication();
    RegisterApplicationBundle();
    Application::SetModuleAndManufacturer("KRO", "Vendrasil");
    // The module call renames the application after the bundle's folder; the
    // identity stays the installer's own.
    Application::SetApplicationFilename("Dorvane");

    CInstallerRunContext context;
    context.InitialiseWithUserName(VFoundation::SString(VFoundation::VHostArchitecture::UserName()));

    int at = 0;
    const Mode mode = ModeOf(argc, argv, at);
    int status = 0;
    if (mode == Mode::kEncrypt || mode == Mode::kDecrypt)
        status = Scramble(mode == Mode::kEncrypt, argc, argv, at);
    else
        status = RunReportingErrors([&] { return RunMode(mode, argc, argv, at, context); });
    ShutDownApplication();
    return status;
}
