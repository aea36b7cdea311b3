// Linked into the bundle only, as the last archive on its link line, so the
// initialiser below is the last entry of the module's initialiser list: it
// runs after every static object of the bundle is constructed.
#include "VSTiSynthMain.h"

#include <cstdlib>

namespace {

void ModuleTerminator()
{
    ExitMachOLibrary();
}

// The terminator is an exit handler of this module, registered last: dlclose
// and process exit alike run it before the static objects made so far are
// destroyed (a destructor attribute would run after them at exit).
__attribute__((constructor)) void ModuleInitialiser()
{
    InitMachOLibrary();
    std::atexit(&ModuleTerminator);
}

} // namespace
