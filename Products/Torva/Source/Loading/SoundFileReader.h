#pragma once
// Reads a sample file whose path came from outside (a preset, kit or pad
// file, the browser). Only regular files are opened, without ever waiting
// on the open (a FIFO or device named there must not stall the loader), and
// only up to a size limit; a file whose header promises more audio than it
// holds is refused rather than padded with silence. Loader and editor
// threads.

#include "SString.h"
#include "VObject.h"
#include "VSound.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace SoundFileReader {

inline constexpr uint64_t kDefaultMaximumBytes = 2ULL * 1024 * 1024 * 1024;

struct Result
{
    VFoundation::VObjectRef<VAudio::VSound> sound; // empty on failure
    std::string error;                            // why, when it failed, naming the file (for the log)
    std::string reason;                           // the same without the path, as a musician reads it
    bool unreadable = false;                      // the sound reader refused it (not a check before)
};

// The samples as 32-bit floats, one block per channel, read a second at a
// time with progress and abort shared with another thread; an aborted read
// returns the sound with what was read so far.
Result ReadChunked(const VFoundation::SString& path, uint64_t maximumBytes, std::atomic<float>& progress,
                   std::atomic<bool>& abort);

} // namespace SoundFileReader
