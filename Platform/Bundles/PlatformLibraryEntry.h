#pragma once
// An entry point of a library opened with dlopen, found by name.

#include <dlfcn.h>

namespace VFoundation {

namespace Platform {

// Sets `entry` to the library's function of that name; false (and null)
// when the library has none.
template <typename Function>
bool FindEntry(void* library, const char* name, Function& entry)
{
    entry = reinterpret_cast<Function>(::dlsym(library, name));
    return entry != nullptr;
}

} // namespace Platform

} // namespace VFoundation
