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

// The sample words of sound files as they lie in the file.
enum class Word : uint8_t
{
    kUInt8,   // offset binary, 128 is silence
    kInt8,
    kInt16LE,
    kInt16BE,
    kInt24LE,
    kInt24BE,
    kInt32LE,
    kInt32BE,
    kFloat32LE,
    kFloat32BE,
};

unsigned WordBytes(Word word);

// 8-bit samples between the files' offset binary and signed bytes, in
// place: the top bit of each byte flips (128 becomes 0 and back).
void FlipEightBitSigns(uint8_t* bytes, uint64_t count);

// count words to floats: an integer word's value times scale (each format
// has its own full scale), a float word as it is. False for 8- and 32-bit
// integer words, which no reader delivers as floats.
bool WordsToFloats(Word word, const uint8_t* source, float* destination, uint64_t count, float scale);
// The same conversion of interleaved frames, each channel to its own run.
bool WordsToFloatChannels(Word word, const uint8_t* source, unsigned channels, uint64_t frames, float scale,
                          float* const* destinations);
// count integer words to 16 bits: the upper 16 bits of wider words, 8-bit
// words times 256. False for float words.
bool WordsToInt16(Word word, const uint8_t* source, int16_t* destination, uint64_t count);
// count integer words of 16 to 32 bits to 32 bits, shifted to the top.
// False for float and 8-bit words.
bool WordsToInt32(Word word, const uint8_t* source, int32_t* destination, uint64_t count);

} // namespace VAudio::SampleKernels
