#pragma once
// The inner loops that move and convert whole blocks of samples: packed
// 24-bit integers to and from floats, and interleaving or de-interleaving a
// block. Every vector path gives the same bits as the scalar one.

#include <cstdint>

namespace VAudio::SampleKernels {

// True when the host facts report the byte-shuffle instructions (SSSE3).
bool HasByteShuffle();

// Packed little-endian 24-bit samples to floats: the sign-extended value
// times scale, in single precision.
void Int24LEToFloat(const uint8_t* source, float* destination, uint64_t count, float scale);
// Floats to packed little-endian 24-bit samples: x 8388607 truncated toward
// zero, clipped to +-8388607; NaN gives 0. The source need not be aligned.
void FloatToInt24LE(const uint8_t* source, uint8_t* destination, uint64_t count);

// Two planar float channels to interleaved 24-bit frames, each sample as
// FloatToInt24LE converts it.
void InterleaveFloatToInt24LE(const float* left, const float* right, uint64_t frames, uint8_t* destination);

// count frames from one run of samples per channel (channel c's samples
// consecutive from sources[c]) written in frame order to destination.
void InterleaveFromChannels(const uint8_t* const* sources, unsigned channels, unsigned bytesPerSample,
                            uint64_t count, uint8_t* destination);
// count frames in frame order from source written to one run per channel.
void DeinterleaveToChannels(const uint8_t* source, unsigned channels, unsigned bytesPerSample, uint64_t count,
                            uint8_t* const* destinations);

} // namespace VAudio::SampleKernels
