#pragma once
// The instrument's library start and stop, once per process, run by its
// plug-in description; and the editor-side start, run when the host first
// opens the editor.

namespace VFoundation {
class VClass;
}

namespace Torva2Startup {

// Vector paths, the classes that skins and files create by name (a class
// that cannot be registered is traced and skipped), the sorted registry, the
// audio library, the lookup tables, the time/beat mode converter and the
// catalogue entry of the instrument's own effect (the envelope shaper).
void Start();
void Stop();
void StartEditor();

struct StartupClass
{
    const char* name;
    // Null until the class exists.
    VFoundation::VClass* (*theClass)();
};
// The classes Start() registers, in order.
const StartupClass* StartupClasses(int& count);

} // namespace Torva2Startup
