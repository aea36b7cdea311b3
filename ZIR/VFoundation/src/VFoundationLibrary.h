#pragma once

// Starting and stopping the foundation library for the whole process. Calls
// nest: only the stop that balances the first start tears the library down.

namespace VFoundation {

bool InitializeLibrary(bool);
void UninitializeLibrary(bool destroyClassRegistry, bool reportClasses, bool quiet);

// For tests: whether the library is started, and how many starts are open.
bool IsLibraryInitialized();
int LibraryInitCount();

} // namespace VFoundation
