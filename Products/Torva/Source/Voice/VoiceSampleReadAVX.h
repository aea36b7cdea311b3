#pragma once
// The pitched runs in 8 float lanes (positions in 4 double lanes), built for
// AVX by their own attribute: ReadRunVector calls them only where the
// processor has AVX. Each reads the run's whole blocks of eight and leaves
// the rest to the 4-lane kernel; the bits are those of the 4-lane run.

#include "VoiceSampleRead.h"

namespace VoiceSampleRead {

// The samples read of a pitched run (a multiple of 8, 0 where the run's
// positions pass the 32-bit frame range), run moved on past them and last
// set to the last frame read. Audio thread.
unsigned ReadBlocksAVX(Run& run, bool stereo, bool reversed, float* left, float* right, unsigned count,
                       int64_t& last) noexcept;
// The same added into the bus, mix.peaks raised. Audio thread.
unsigned ReadBlocksAVX(Run& run, bool stereo, bool reversed, const Mix& mix, unsigned count, int64_t& last) noexcept;

} // namespace VoiceSampleRead
