// The product manager's process entry.
#include "Application.h"
#include "StartUp.h"
#include "VCommandLine.h"

namespace {

constexpr const char kUsage[] =
    "usage: Bracklin [PACKAGE.qvfdownload ...]\n"
    "Opens the product manager and each download package named (in the one\n"
    "already running, when there is one).\n"
    "       Bracklin --help    show this text\n";

// Everything but an option is a file to open (./-name for one that starts
// with a dash).
constexpr VFoundation::CommandLineRules kRules{
    .program = "Bracklin", .usage = kUsage, .modes = {}, .takesFiles = true};

} // namespace

int main(int argc, char** argv)
{
    if (const int answered = VFoundation::CheckCommandLine(argc, argv, kRules); answered >= 0) return answered;
    // The instance check comes before any library starts, and it is named
    // after the module.
    Application::SetModuleGlobalString(Application::kGlobalStringModuleName, "Bracklin");
    return appMain(argc, argv);
}
