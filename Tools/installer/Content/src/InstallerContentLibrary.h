#pragma once
// Start-up of the installer's content codecs.

namespace VAudio {

// Registers the FLAC and container classes with the sound-file registry
// (after the audio library's own) and makes the class records of the
// frame index and the decoding job; once per process is enough.
bool InitializeInstallerContent();

} // namespace VAudio
