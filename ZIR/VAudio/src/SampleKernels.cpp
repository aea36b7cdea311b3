/*
 * Converts packed file samples to and from floats, widens or narrows integer samples, and moves
 * samples between interleaved frames and one run per channel. Where a vector loop exists it goes
 * first, and a simpler loop carries on from the index it reached, so both must give the same
 * values. Code that shuffles bytes runs only after HasByteShuffle says yes, while the SSE2 loops
 * need no check. No state is kept between calls.
 */
#include "SampleKernels.h"

#include "SIMDLanes.h"
#include "VHostArchitecture.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace VAudio::SampleKernels {

namespace {

using L = VFoundation::SIMD::SSELanes;

// Puts the three bytes at the top of a 32-bit word so that the shift back down copies the sign
// bit: FF FF FF becomes 0xFFFFFF00 and then -1.
inline int32_t Load24(const uint8_t* p)
{
    return static_cast<int32_t>((uint32_t(p[0]) << 8) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 24)) >> 8;
}

inline int32_t ToInt24(float x)
{
    // The negated test is also true for NaN, which a plain x < -1 would miss. NaN gives 0 and
    // anything below -1 gives -8388607.
    if (!(x >= -1.0f))
        return std::isnan(x) ? 0 : -8388607;
    // The cast drops the fraction: 0.5 scales to 4194303.5 and gives 4194303. The range is
    // symmetric, so -8388608 is never produced.
    const int32_t v = static_cast<int32_t>((x > 1.0f ? 1.0f : x) * 8388607.0f);
    return v > 8388607 ? 8388607 : (v < -8388607 ? -8388607 : v);
}

inline void Store24(uint8_t* p, int32_t value)
{
    const uint32_t v = static_cast<uint32_t>(value);
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
}

// Each 16-byte load or store covers 4 packed samples and 4 bytes more, so a
// vector step needs 6 samples left in the block: nothing is touched outside it.
__attribute__((target("ssse3"))) inline void Int24LEToFloat4(const uint8_t* s, float* d, __m128i spread, __m128 k)
{
    // Does what Load24 does, for four lanes: the shuffle leaves the low byte of each lane zero,
    // and the arithmetic shift then brings the value down with its sign.
    const __m128i v = _mm_srai_epi32(_mm_shuffle_epi8(L::LoadInt<false>(s), spread), 8);
    L::Store<false>(d, _mm_mul_ps(_mm_cvtepi32_ps(v), k));
}

// The spreads put each packed sample's bytes into the top three bytes of a lane.
__attribute__((target("ssse3"))) inline __m128i SpreadLE()
{
    // An index of -1 writes a zero byte, here the lowest byte of each lane.
    return _mm_setr_epi8(-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11);
}

__attribute__((target("ssse3"))) inline __m128i SpreadBE()
{
    // Reverses the three bytes of each sample: 12 34 56 in the file becomes the lane 0x12345600,
    // which the later shift turns into 0x123456.
    return _mm_setr_epi8(-1, 2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9);
}

__attribute__((target("ssse3"))) uint64_t Int24ToFloatSSSE3(const uint8_t* s, float* d, uint64_t n, float scale,
                                                             __m128i spread)
{
    const __m128 k = _mm_set1_ps(scale);
    uint64_t i = 0;
    // The fourth load starts 36 bytes in and ends after byte 52, inside the 18th sample, so 18
    // samples must be left to convert 16.
    for (; i + 18 <= n; i += 16)
    {
        Int24LEToFloat4(s + 3 * i, d + i, spread, k);
        Int24LEToFloat4(s + 3 * i + 12, d + i + 4, spread, k);
        Int24LEToFloat4(s + 3 * i + 24, d + i + 8, spread, k);
        Int24LEToFloat4(s + 3 * i + 36, d + i + 12, spread, k);
    }
    for (; i + 6 <= n; i += 4)
        Int24LEToFloat4(s + 3 * i, d + i, spread, k);
    // At most 5 samples remain, and the caller converts them from this index.
    return i;
}

// Four floats to four 24-bit values packed in the low 12 bytes.
__attribute__((target("ssse3"))) inline __m128i FloatToInt24x4(__m128 x)
{
    // min returns its second operand for NaN; the ordered mask then makes it 0.
    const __m128 y = _mm_max_ps(_mm_min_ps(x, _mm_set1_ps(1.0f)), _mm_set1_ps(-1.0f));
    // Truncates toward zero like the cast in ToInt24, so a sample's value does not depend on which
    // loop handled it.
    __m128i v = _mm_cvttps_epi32(_mm_mul_ps(y, _mm_set1_ps(8388607.0f)));
    v = _mm_and_si128(v, _mm_castps_si128(_mm_cmpord_ps(x, x)));
    // Drops the top byte of each lane and zeroes the last four bytes. Store48 needs those zeros,
    // because it joins neighbouring groups with OR.
    const __m128i pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    return _mm_shuffle_epi8(v, pack);
}

__attribute__((target("ssse3"))) inline __m128i FloatToInt24x4(const uint8_t* s)
{
    return FloatToInt24x4(L::Load<false>(reinterpret_cast<const float*>(s)));
}

// Sixteen packed values (four groups of 12 bytes) as three 16-byte stores.
__attribute__((target("ssse3"))) inline void Store48(uint8_t* d, __m128i a, __m128i b, __m128i c, __m128i e)
{
    // The first 4 bytes of b complete the first store and its other 8 begin the second; c is split
    // 8 and 4 in the same way.
    L::StoreInt<false>(d, _mm_or_si128(a, _mm_slli_si128(b, 12)));
    L::StoreInt<false>(d + 16, _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)));
    L::StoreInt<false>(d + 32, _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(e, 4)));
}

__attribute__((target("ssse3"))) uint64_t FloatToInt24LESSSE3(const uint8_t* s, uint8_t* d, uint64_t n)
{
    uint64_t i = 0;
    // Sixteen samples fill three whole 16-byte stores.
    for (; i + 16 <= n; i += 16)
    {
        Store48(d + 3 * i, FloatToInt24x4(s + 4 * i), FloatToInt24x4(s + 4 * i + 16), FloatToInt24x4(s + 4 * i + 32),
                FloatToInt24x4(s + 4 * i + 48));
    }
    // Then 4 at a time; each store writes 4 bytes past its samples, so 6 must be left.
    for (; i + 6 <= n; i += 4)
        L::StoreInt<false>(d + 3 * i, FloatToInt24x4(s + 4 * i));
    return i;
}

// Two planar float channels straight to interleaved 24-bit frames.
__attribute__((target("ssse3"))) uint64_t InterleaveFloatToInt24LESSSE3(const float* left, const float* right,
                                                                         uint64_t frames, uint8_t* d)
{
    uint64_t f = 0;
    // Eight frames are 16 samples, or 48 output bytes, which Store48 fills exactly. No spare
    // frames are needed here, and up to 7 are left to the caller.
    for (; f + 8 <= frames; f += 8)
    {
        __m128 f0, f1, f2, f3;
        L::Interleave(L::Load<false>(left + f), L::Load<false>(right + f), f0, f1);
        L::Interleave(L::Load<false>(left + f + 4), L::Load<false>(right + f + 4), f2, f3);
        Store48(d + 6 * f, FloatToInt24x4(f0), FloatToInt24x4(f1), FloatToInt24x4(f2), FloatToInt24x4(f3));
    }
    return f;
}

// An array of bytes has size N and alignment 1, so packed samples, even 3-byte ones, can be
// indexed directly at any address.
template <unsigned N>
struct Sample
{
    uint8_t bytes[N];
};

template <unsigned N>
void Interleave(const uint8_t* const* sources, unsigned channels, uint64_t count, uint8_t* destination)
{
    auto* d = reinterpret_cast<Sample<N>*>(destination);
    // Works one channel at a time, sample f of channel c going to slot f * channels + c: with 6
    // channels, frame 2 of channel 1 lands in slot 13.
    for (unsigned c = 0; c < channels; ++c)
    {
        const auto* s = reinterpret_cast<const Sample<N>*>(sources[c]);
        for (uint64_t f = 0; f < count; ++f)
            d[f * channels + c] = s[f];
    }
}

// The inverse of Interleave, with the same slot formula on the reading side.
template <unsigned N>
void Deinterleave(const uint8_t* source, unsigned channels, uint64_t count, uint8_t* const* destinations)
{
    const auto* s = reinterpret_cast<const Sample<N>*>(source);
    for (unsigned c = 0; c < channels; ++c)
    {
        auto* d = reinterpret_cast<Sample<N>*>(destinations[c]);
        for (uint64_t f = 0; f < count; ++f)
            d[f] = s[f * channels + c];
    }
}

// Two channels of 4-byte samples: four frames per step, bits moved unchanged.
void InterleaveStereo4(const uint8_t* leftBytes, const uint8_t* rightBytes, uint64_t count, uint8_t* destination)
{
    const float* left = reinterpret_cast<const float*>(leftBytes);
    const float* right = reinterpret_cast<const float*>(rightBytes);
    float* d = reinterpret_cast<float*>(destination);
    uint64_t f = 0;
    for (; f + 4 <= count; f += 4)
    {
        __m128 first, second;
        L::Interleave(L::Load<false>(left + f), L::Load<false>(right + f), first, second);
        L::Store<false>(d + 2 * f, first);
        L::Store<false>(d + 2 * f + 4, second);
    }
    for (; f < count; ++f)
    {
        // The last one to three frames are copied as raw bits, so integer words pass through as
        // unchanged as floats do.
        std::memcpy(d + 2 * f, left + f, 4);
        std::memcpy(d + 2 * f + 1, right + f, 4);
    }
}

// The inverse of InterleaveStereo4, with the same step of four frames and the same bitwise tail.
void DeinterleaveStereo4(const uint8_t* source, uint64_t count, uint8_t* leftBytes, uint8_t* rightBytes)
{
    const float* s = reinterpret_cast<const float*>(source);
    float* left = reinterpret_cast<float*>(leftBytes);
    float* right = reinterpret_cast<float*>(rightBytes);
    uint64_t f = 0;
    for (; f + 4 <= count; f += 4)
    {
        __m128 l, r;
        L::Deinterleave(L::Load<false>(s + 2 * f), L::Load<false>(s + 2 * f + 4), l, r);
        L::Store<false>(left + f, l);
        L::Store<false>(right + f, r);
    }
    for (; f < count; ++f)
    {
        std::memcpy(left + f, s + 2 * f, 4);
        std::memcpy(right + f, s + 2 * f + 1, 4);
    }
}

// Interleaved stereo 24-bit frames to two float channels: four frames are
// two four-sample conversions whose lanes are then sorted by channel. A step
// reads 4 bytes past its 4 frames, so 5 frames must be left.
__attribute__((target("ssse3"))) uint64_t Int24StereoToFloatsSSSE3(const uint8_t* s, float* left, float* right,
                                                                    uint64_t frames, float scale, __m128i spread)
{
    const __m128 k = _mm_set1_ps(scale);
    uint64_t f = 0;
    for (; f + 5 <= frames; f += 4)
    {
        const uint8_t* p = s + 6 * f;
        const __m128 a = _mm_mul_ps(
            _mm_cvtepi32_ps(_mm_srai_epi32(_mm_shuffle_epi8(L::LoadInt<false>(p), spread), 8)),
            k);
        const __m128 b = _mm_mul_ps(
            _mm_cvtepi32_ps(
                _mm_srai_epi32(_mm_shuffle_epi8(L::LoadInt<false>(p + 12), spread), 8)),
            k);
        // With a holding L0 R0 L1 R1 and b holding L2 R2 L3 R3, lanes 0 and 2 of each give the
        // left run and lanes 1 and 3 the right.
        L::Store<false>(left + f, _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
        L::Store<false>(right + f, _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
    }
    return f;
}

// Eight 16-bit samples at a time (SSE2, always present on this architecture).
uint64_t Int16ToFloatSSE2(const uint8_t* s, float* d, uint64_t n, float scale, bool bigEndian)
{
    const __m128 k = _mm_set1_ps(scale);
    uint64_t i = 0;
    for (; i + 8 <= n; i += 8)
    {
        __m128i v = L::LoadInt<false>(s + 2 * i);
        // Swaps the two bytes of each word before it is widened.
        if (bigEndian)
            v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
        // Pairing each word with itself puts it in the top half of a 32-bit lane, so the shift
        // extends its sign: 0x8000 becomes 0x80008000 and then -32768.
        const __m128i lo = _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16);
        const __m128i hi = _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16);
        L::Store<false>(d + i, _mm_mul_ps(_mm_cvtepi32_ps(lo), k));
        L::Store<false>(d + i + 4, _mm_mul_ps(_mm_cvtepi32_ps(hi), k));
    }
    return i;
}

// One integer word as a signed value of its own width.
inline int32_t IntWord(Word word, const uint8_t* p)
{
    switch (word)
    {
    // Flipping the top bit moves the unsigned midpoint to zero: 0x80 gives 0, 0x00 gives -128 and
    // 0xFF gives 127.
    case Word::kUInt8: return int32_t(int8_t(p[0] ^ 0x80));
    case Word::kInt8: return int32_t(int8_t(p[0]));
    case Word::kInt16LE: return int16_t(uint16_t(p[0] | (p[1] << 8)));
    case Word::kInt16BE: return int16_t(uint16_t(p[1] | (p[0] << 8)));
    case Word::kInt24LE: return Load24(p);
    case Word::kInt24BE:
    {
        const uint8_t le[3] = {p[2], p[1], p[0]};
        return Load24(le);
    }
    case Word::kInt32LE:
    // A float word comes back as its raw bits, not as a number. WordsToFloats relies on this to
    // swap big-endian floats.
    case Word::kFloat32LE: return int32_t(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24));
    case Word::kInt32BE:
    case Word::kFloat32BE: return int32_t(uint32_t(p[3]) | (uint32_t(p[2]) << 8) | (uint32_t(p[1]) << 16) | (uint32_t(p[0]) << 24));
    }
    return 0;
}

// The value width of a word in bits.
inline unsigned WordBits(Word word)
{
    return WordBytes(word) * 8;
}

} // namespace

// Guards the functions marked with the ssse3 target. Calling one on a processor without those
// instructions would stop the process with an illegal instruction.
bool HasByteShuffle()
{
    return VFoundation::VHostArchitecture::VCPUInfo::HasSSE3_Supp();
}

void Int24LEToFloat(const uint8_t* source, float* destination, uint64_t count, float scale)
{
    WordsToFloats(Word::kInt24LE, source, destination, count, scale);
}

void FloatToInt24LE(const uint8_t* source, uint8_t* destination, uint64_t count)
{
    // Without the byte shuffle the index starts at 0 and the scalar loop does the whole block.
    uint64_t i = HasByteShuffle() ? FloatToInt24LESSSE3(source, destination, count) : 0;
    for (; i < count; ++i)
    {
        float x;
        // The source is a byte pointer that may have any alignment, so the float is copied out
        // rather than read in place.
        std::memcpy(&x, source + 4 * i, 4);
        Store24(destination + 3 * i, ToInt24(x));
    }
}

void InterleaveFloatToInt24LE(const float* left, const float* right, uint64_t frames, uint8_t* destination)
{
    uint64_t f = HasByteShuffle() ? InterleaveFloatToInt24LESSSE3(left, right, frames, destination) : 0;
    // Finishes the frames the vector loop left, 6 bytes each with left first.
    for (; f < frames; ++f)
    {
        float l, r;
        std::memcpy(&l, left + f, 4);
        std::memcpy(&r, right + f, 4);
        Store24(destination + 6 * f, ToInt24(l));
        Store24(destination + 6 * f + 3, ToInt24(r));
    }
}

void InterleaveFromChannels(const uint8_t* const* sources, unsigned channels, unsigned bytesPerSample,
                            uint64_t count, uint8_t* destination)
{
    // Chosen by sample size alone, so 32-bit integers take this path as well as floats.
    if (channels == 2 && bytesPerSample == 4)
        return InterleaveStereo4(sources[0], sources[1], count, destination);
    switch (bytesPerSample)
    {
    case 1: Interleave<1>(sources, channels, count, destination); break;
    case 2: Interleave<2>(sources, channels, count, destination); break;
    case 3: Interleave<3>(sources, channels, count, destination); break;
    case 4: Interleave<4>(sources, channels, count, destination); break;
    case 8: Interleave<8>(sources, channels, count, destination); break;
    // Any other size writes nothing and reports nothing, so the caller must pass 1, 2, 3, 4 or 8.
    default: break;
    }
}

// Each destination must have room for count samples. As in InterleaveFromChannels, an unlisted
// sample size leaves the destinations untouched.
void DeinterleaveToChannels(const uint8_t* source, unsigned channels, unsigned bytesPerSample, uint64_t count,
                            uint8_t* const* destinations)
{
    if (channels == 2 && bytesPerSample == 4)
        return DeinterleaveStereo4(source, count, destinations[0], destinations[1]);
    switch (bytesPerSample)
    {
    case 1: Deinterleave<1>(source, channels, count, destinations); break;
    case 2: Deinterleave<2>(source, channels, count, destinations); break;
    case 3: Deinterleave<3>(source, channels, count, destinations); break;
    case 4: Deinterleave<4>(source, channels, count, destinations); break;
    case 8: Deinterleave<8>(source, channels, count, destinations); break;
    default: break;
    }
}

unsigned WordBytes(Word word)
{
    switch (word)
    {
    case Word::kUInt8:
    case Word::kInt8: return 1;
    case Word::kInt16LE:
    case Word::kInt16BE: return 2;
    case Word::kInt24LE:
    case Word::kInt24BE: return 3;
    // The 32-bit words, integer and float alike, end up here.
    default: return 4;
    }
}

// Switches 8-bit samples between unsigned and signed in place. Running it twice restores the
// bytes.
void FlipEightBitSigns(uint8_t* bytes, uint64_t count)
{
    uint64_t i = 0;
    const __m128i top = _mm_set1_epi8(char(0x80));
    for (; i + 16 <= count; i += 16)
    {
        uint8_t* p = bytes + i;
        L::StoreInt<false>(p, _mm_xor_si128(L::LoadInt<false>(p), top));
    }
    for (; i < count; ++i)
        bytes[i] ^= 0x80;
}

bool WordsToFloats(Word word, const uint8_t* source, float* destination, uint64_t count, float scale)
{
    uint64_t i = 0;
    // The 16- and 24-bit cases only advance i and fall to the scalar loop below. The float cases
    // finish here and ignore the scale, and the 8-bit and 32-bit integer words are refused before
    // anything is written.
    switch (word)
    {
    case Word::kInt16LE:
    case Word::kInt16BE:
        i = Int16ToFloatSSE2(source, destination, count, scale, word == Word::kInt16BE);
        break;
    case Word::kInt24LE:
    case Word::kInt24BE:
        if (HasByteShuffle())
            i = Int24ToFloatSSSE3(source, destination, count, scale, word == Word::kInt24LE ? SpreadLE() : SpreadBE());
        break;
    case Word::kFloat32LE:
        std::memcpy(destination, source, count * 4);
        return true;
    case Word::kFloat32BE:
        for (; i < count; ++i)
        {
            const uint32_t bits = uint32_t(IntWord(word, source + 4 * i));
            std::memcpy(destination + i, &bits, 4);
        }
        return true;
    default: return false;
    }
    const unsigned bytes = WordBytes(word);
    // With a scale of 1/8388608, the little-endian bytes 00 00 40 read as 4194304 and give 0.5.
    for (; i < count; ++i)
        destination[i] = float(IntWord(word, source + bytes * i)) * scale;
    return true;
}

bool WordsToFloatChannels(Word word, const uint8_t* source, unsigned channels, uint64_t frames, float scale,
                          float* const* destinations)
{
    const unsigned bytes = WordBytes(word);
    uint64_t f = 0;
    // This path skips the small buffer. It leaves up to 4 frames, which the piece loop below picks
    // up at f.
    if (channels == 2 && (word == Word::kInt24LE || word == Word::kInt24BE) && HasByteShuffle())
    {
        f = Int24StereoToFloatsSSSE3(source, destinations[0], destinations[1], frames, scale,
                                     word == Word::kInt24LE ? SpreadLE() : SpreadBE());
    }
    else if (channels == 1)
        return WordsToFloats(word, source, destinations[0], frames, scale);
    // Everything else in pieces through a small buffer: convert, then spread.
    constexpr uint64_t kPieceSamples = 2048;
    float piece[kPieceSamples];
    // The test for zero channels protects the division, since that case is refused only
    // afterwards. Six channels give 341 whole frames, or 2046 samples, per piece.
    const uint64_t perPiece = channels ? std::max<uint64_t>(1, kPieceSamples / channels) : 1;
    // With more channels than this, not even one frame would fit in the piece, nor its pointers in
    // the runs array.
    if (channels == 0 || channels > kPieceSamples)
        return false;
    while (f < frames)
    {
        const uint64_t n = std::min(perPiece, frames - f);
        // The answer depends on the word and not on the data, so a refusal comes on the first
        // piece, before any destination is written.
        if (!WordsToFloats(word, source + f * channels * bytes, piece, n * channels, scale))
            return false;
        uint8_t* runs[kPieceSamples];
        // Each run starts f frames in, so the pieces join without a gap.
        for (unsigned c = 0; c < channels; ++c)
            runs[c] = reinterpret_cast<uint8_t*>(destinations[c] + f);
        DeinterleaveToChannels(reinterpret_cast<const uint8_t*>(piece), channels, 4, n, runs);
        f += n;
    }
    return true;
}

bool WordsToInt16(Word word, const uint8_t* source, int16_t* destination, uint64_t count)
{
    // IntWord would give the raw bits of a float here, which mean nothing as an integer sample.
    if (word == Word::kFloat32LE || word == Word::kFloat32BE)
        return false;
    if (word == Word::kInt16LE)
    {
        // The file's byte order is already that of the processor, so the words are copied whole.
        std::memcpy(destination, source, count * 2);
        return true;
    }
    const unsigned bytes = WordBytes(word);
    const unsigned bits = WordBits(word);
    for (uint64_t i = 0; i < count; ++i)
    {
        const int32_t v = IntWord(word, source + bytes * i);
        // Keeps the top 16 bits of wider words and scales 8-bit ones up: 24-bit 0x123456 gives
        // 0x1234, and 8-bit 127 gives 32512. The low bits are cut off without rounding.
        destination[i] = static_cast<int16_t>(bits <= 8 ? v * 256 : v >> (bits - 16));
    }
    return true;
}

bool WordsToInt32(Word word, const uint8_t* source, int32_t* destination, uint64_t count)
{
    const unsigned bytes = WordBytes(word);
    // Refuses 8-bit words as well as floats, though WordsToInt16 accepts the 8-bit ones.
    if (bytes < 2 || word == Word::kFloat32LE || word == Word::kFloat32BE)
        return false;
    if (word == Word::kInt32LE)
    {
        std::memcpy(destination, source, count * 4);
        return true;
    }
    // Moves each value to the top of the 32 bits, so full scale stays full scale: 16-bit 0x1234
    // becomes 0x12340000 and a 24-bit 1 becomes 256. The shift is done unsigned so that negative
    // values keep their bit pattern.
    const unsigned shift = 32 - WordBits(word);
    for (uint64_t i = 0; i < count; ++i)
        destination[i] = int32_t(uint32_t(IntWord(word, source + bytes * i)) << shift);
    return true;
}

} // namespace VAudio::SampleKernels
