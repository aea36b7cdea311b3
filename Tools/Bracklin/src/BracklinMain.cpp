// The product manager's process entry.
#include "Application.h"
#include "StartUp.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char kUsage[] =
    "usage: Bracklin [PACKAGE.qvfdownload ...]\n"
    "Opens the product manager and each download package named (in the one\n"
    "already running, when there is one).\n"
    "       Bracklin --help    show this text\n";

// Before anything starts: --help prints the usage, an option it does not
// know is named and refused. Everything else is a file to open (./-name
// for one that starts with a dash). -1 lets the run go on.
int CheckArguments(int argc, char** argv)
{
    for (int at = 1; at < argc; ++at)
    {
        const char* word = argv[at];
        if (std::strcmp(word, "--help") == 0 || std::strcmp(word, "-h") == 0)
        {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (word[0] == '-' && word[1] != '\0')
        {
            std::fprintf(stderr, "Bracklin: unknown argument \"%s\"\n%s", word, kUsage);
            return 2;
        }
    }
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    if (const int answered = CheckArguments(argc, argv); answered >= 0) return answered;
    // The instance check comes before any library starts, and it is named
    // after the module.
    Application::SetModuleGlobalString(Application::kGlobalStringModuleName, "Bracklin");
    return appMain(argc, argv);
}
