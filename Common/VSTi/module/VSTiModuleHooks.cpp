// Linked into the bundle only, as the last archive on its link line, so the
// initialiser below is the last entry of the module's initialiser list: it
// runs after every static object of the bundle is constructed.
#include "VSTiSynthMain.h"

// The C++ runtime's own registration of a module's exit handlers; dlclose of
// the module runs and removes them (plain atexit is not tied to the module
// under every runtime).
extern "C" int __cxa_atexit(void (*function)(void*), void* argument, void* module);
extern "C" void* __dso_handle;

namespace {

void ModuleTerminator(void*)
{
    ExitMachOLibrary();
}

// The terminator is an exit handler of this module, registered last: dlclose
// and process exit alike run it before the static objects made so far are
// destroyed (a destructor attribute would run after them at exit).
__attribute__((constructor)) void ModuleInitialiser()
{
    InitMachOLibrary();
    __cxa_atexit(&ModuleTerminator, nullptr, &__dso_handle);
}

} // namespace
