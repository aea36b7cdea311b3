#pragma once
// Start-up of the audio library.

namespace VAudio {

// Registers the WAV and then the AIFF class and makes WAV the default.
bool InitializeLibrary();

} // namespace VAudio
