#pragma once
// Start and stop of the GUI toolkit for the whole process: the class records
// exist before any skin is read, and the classes' shut-down hooks run at the
// end. Calls nest; main thread only.

namespace VFoundation {
class VClass;
}

namespace VCtrl {

// Only the first call does the work; one that throws counts for nothing, so
// a later call tries again.
void InitializeLibrary();
// Only the call matching the first InitializeLibrary does the work.
void UninitializeLibrary();
bool IsLibraryInitialized();

// The start-up table: every toolkit class in start-up order, with the getter
// of its record where the class is built (null where it is not yet).
struct LibraryClassEntry
{
    const char* name;
    VFoundation::VClass* (*theClass)();
};
const LibraryClassEntry* LibraryClasses(int& count);

// For the tests: a getter start-up calls after the table, as if it were the
// table's last entry; null removes it.
void SetLibraryStartupProbe(VFoundation::VClass* (*theClass)());

} // namespace VCtrl
