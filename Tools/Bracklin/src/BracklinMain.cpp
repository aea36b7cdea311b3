// The product manager's process entry.
#include "Application.h"
#include "StartUp.h"

int main(int argc, char** argv)
{
    // The instance check comes before any library starts, and it is named
    // after the module.
    Application::SetModuleGlobalString(Application::kGlobalStringModuleName, "Bracklin");
    return appMain(argc, argv);
}
