/*
 * Compares the SampleKernels conversions with a slow model that assembles each word from its
 * bytes. The first test checks single runs of words going to float, int16 and int32, including
 * which word types each kernel refuses. The second takes the float kernel as its reference and
 * checks only how the planar kernel distributes the samples. Guard elements after each output
 * catch writes past the end, and the counts include zero and odd lengths.
 */
#include "SampleKernels.h"
#include "VAudioBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

using namespace VAudio;
using SampleKernels::Word;

namespace {

// Each word's value read byte by byte, the model the kernels must match.
int64_t Value(Word word, const uint8_t* p)
{
    // Integer words give their signed value, but float words give only their bit pattern, which
    // FloatModel turns back into a float.
    switch (word)
    {
    // Unsigned bytes are centred on 128, so 0 becomes -128 and 255 becomes 127.
    case Word::kUInt8: return int64_t(p[0]) - 128;
    case Word::kInt8: return int8_t(p[0]);
    case Word::kInt16LE: return int16_t(p[0] | p[1] << 8);
    case Word::kInt16BE: return int16_t(p[1] | p[0] << 8);
    // The three bytes go into the top of an int32 so that their sign bit becomes its sign.
    // Dividing by 256 is exact because the low byte is zero: FF FF FF gives -256 and then -1.
    case Word::kInt24LE: return (int32_t(p[0] << 8 | p[1] << 16 | uint32_t(p[2]) << 24)) / 256;
    case Word::kInt24BE: return (int32_t(p[2] << 8 | p[1] << 16 | uint32_t(p[0]) << 24)) / 256;
    case Word::kInt32LE:
    // The top byte is widened to unsigned first, since shifting it as an int could overflow into
    // the sign bit.
    case Word::kFloat32LE: return int32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24);
    case Word::kInt32BE:
    case Word::kFloat32BE: return int32_t(p[3] | p[2] << 8 | p[1] << 16 | uint32_t(p[0]) << 24);
    }
    return 0;
}

// Float words are copied bit for bit and ignore the scale. Integers are converted to float first
// and then multiplied, and the kernels must match that order because results are compared exactly.
float FloatModel(Word word, const uint8_t* p, float scale)
{
    if (word == Word::kFloat32LE || word == Word::kFloat32BE)
    {
        const uint32_t bits = uint32_t(Value(word, p));
        float x;
        std::memcpy(&x, &bits, 4);
        return x;
    }
    return float(Value(word, p)) * scale;
}

std::vector<uint8_t> Noise(size_t bytes, unsigned seed)
{
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 random(seed);
    std::vector<uint8_t> v(bytes);
    for (uint8_t& b : v)
        b = uint8_t(random());
    // The extremes of every width.
    if (bytes >= 8)
    {
        // Read from the second byte, as the first test does, 24-bit big-endian words start with
        // FFFFFF = -1 and 800000 = -8388608.
        std::memset(v.data(), 0xFF, 4);
        v[4] = 0x80;
        std::memset(v.data() + 5, 0, 3);
    }
    return v;
}

const Word kWords[] = {Word::kUInt8,   Word::kInt8,    Word::kInt16LE,   Word::kInt16BE,  Word::kInt24LE,
                       Word::kInt24BE, Word::kInt32LE, Word::kInt32BE, Word::kFloat32LE, Word::kFloat32BE};

// Counts around the vector steps and their tails.
const uint64_t kCounts[] = {0, 1, 3, 5, 6, 7, 8, 17, 18, 31, 64, 101};

} // namespace

TEST(SampleKernels, EveryWordConvertsAsItsValueSays)
{
    const float scale = 1.0f / 8388607.0f;
    for (const Word word : kWords)
        for (const uint64_t count : kCounts)
        {
            SCOPED_TRACE("word " + std::to_string(int(word)) + ", count " + std::to_string(count));
            const unsigned bytes = SampleKernels::WordBytes(word);
            const std::vector<uint8_t> source = Noise(count * bytes + 1, unsigned(count) * 16 + unsigned(word));
            const uint8_t* s = source.data() + 1; // unaligned on purpose
            const bool integer = word != Word::kFloat32LE && word != Word::kFloat32BE;
            // The float kernel has no conversion for 8-bit or 32-bit integer words and must return
            // false for them.
            const bool floats = !(bytes == 1 || ((word == Word::kInt32LE || word == Word::kInt32BE)));

            // One extra element serves as a guard: it must still be -7 afterwards, also for a
            // count of zero or a refused word.
            std::vector<float> f(count + 1, -7.0f);
            ASSERT_EQ(SampleKernels::WordsToFloats(word, s, f.data(), count, scale), floats);
            for (uint64_t i = 0; floats && i < count; ++i)
            {
                const float expected = FloatModel(word, s + i * bytes, scale);
                // Random bits can form a NaN, which is unequal even to itself, so those samples
                // are skipped.
                if (expected == expected)
                {
                    ASSERT_EQ(f[i], expected) << i;
                }
            }
            EXPECT_EQ(f[count], -7.0f);

            std::vector<int16_t> h(count + 1, 7);
            ASSERT_EQ(SampleKernels::WordsToInt16(word, s, h.data(), count), integer);
            for (uint64_t i = 0; integer && i < count; ++i)
            {
                const int64_t v = Value(word, s + i * bytes);
                // Bytes are scaled up by 256, while wider words drop their low bits: 0x123456
                // becomes 0x1234. The shift keeps the sign, so -1 stays -1.
                const int64_t expected = bytes == 1 ? v * 256 : v >> (8 * bytes - 16);
                ASSERT_EQ(h[i], expected) << i;
            }
            EXPECT_EQ(h[count], 7);

            std::vector<int32_t> w(count + 1, 7);
            // Unlike the int16 kernel, this one refuses 8-bit words as well as floats.
            const bool wide = integer && bytes >= 2;
            ASSERT_EQ(SampleKernels::WordsToInt32(word, s, w.data(), count), wide);
            // The value is moved to the top of the word, so 16-bit 0x1234 becomes 0x12340000.
            // Shifting as unsigned keeps negative values well defined.
            for (uint64_t i = 0; wide && i < count; ++i)
                ASSERT_EQ(w[i], int32_t(uint32_t(Value(word, s + i * bytes)) << (32 - 8 * bytes))) << i;
            EXPECT_EQ(w[count], 7);
        }
}

TEST(SampleKernels, PlanarConversionSpreadsTheSameFloats)
{
    const float scale = 1.0f / 8388608.0f;
    for (const Word word : {Word::kInt16LE, Word::kInt16BE, Word::kInt24LE, Word::kInt24BE, Word::kFloat32BE})
        for (const unsigned channels : {1u, 2u, 3u, 6u})
            for (const uint64_t frames : kCounts)
            {
                SCOPED_TRACE("word " + std::to_string(int(word)) + ", " + std::to_string(channels) + " channels, " +
                             std::to_string(frames) + " frames");
                const unsigned bytes = SampleKernels::WordBytes(word);
                const std::vector<uint8_t> source = Noise(frames * channels * bytes, unsigned(frames) + channels);
                std::vector<float> interleaved(frames * channels);
                // The same words converted as one run are the reference, so a mismatch below
                // points to the spreading and not to the arithmetic.
                ASSERT_TRUE(SampleKernels::WordsToFloats(word, source.data(), interleaved.data(), frames * channels, scale));
                // One block of runs with a guard float after each.
                std::vector<float> block(channels * (frames + 1), -7.0f);
                std::vector<float*> runs(channels);
                // Runs are frames + 1 floats apart: with 3 frames, channel 1 starts at index 4 and
                // index 3 guards channel 0.
                for (unsigned c = 0; c < channels; ++c)
                    runs[c] = block.data() + c * (frames + 1);
                ASSERT_TRUE(
                    SampleKernels::WordsToFloatChannels(word, source.data(), channels, frames, scale, runs.data()));
                for (unsigned c = 0; c < channels; ++c)
                {
                    for (uint64_t f = 0; f < frames; ++f)
                    {
                        const float expected = interleaved[f * channels + c];
                        if (expected == expected)
                        {
                            ASSERT_EQ(runs[c][f], expected) << c << " " << f;
                        }
                    }
                    // Checked for each channel, so a run that spills over is caught before it
                    // could pass as its neighbour's data.
                    EXPECT_EQ(runs[c][frames], -7.0f);
                }
            }
}
