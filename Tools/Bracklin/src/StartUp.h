#pragma once
// The product manager's life: the single-instance check, the start of the
// libraries and of the application object, the event loop and shut-down.
// Main thread.

#include "SString.h"
#include "VObject.h"

// The whole life of the application; 0 at once when another instance runs,
// else the event loop's result.
int appMain(int argc, char** argv);
// The libraries, the settings domain, the classes, fonts and styles, then
// the application object.
void Initialize();
// "vendrasil/bracklin/app_path": the executable's folder + "Bracklin".
void WriteAppPathToRegistry();
// Registers each class of the table whose record does not exist yet.
void InitializeVClasses();

namespace BracklinStartUp {

struct ClassRow
{
    const char* name;
    const char* parent;
    // Null until the class is built.
    VFoundation::VClass* (*theClass)();
};
const ClassRow* ClassTable(size_t& count);

// The value WriteAppPathToRegistry stores for an executable's path.
VFoundation::SString AppPathFor(const VFoundation::SString& executable);

} // namespace BracklinStartUp
