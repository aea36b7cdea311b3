#pragma once
// Start and stop of the GUI toolkit for the whole process. Calls nest.
// Headless for now: the window layer, drawing and input come with the toolkit.

namespace VCtrl {

void InitializeLibrary();
void UninitializeLibrary();
bool IsLibraryInitialized();

} // namespace VCtrl
