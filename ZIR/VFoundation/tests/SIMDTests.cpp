// The zirSIMD routines over tails and unaligned offsets, the float vectors,
// the breakpoint map's stored form, the window names and expj.
#include "SerializationNode.h"
#include "VComplex.h"
#include "VFloatVector.h"
#include "VWindowFunction.h"
#include "zirSIMD.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace VFoundation;

namespace {

constexpr unsigned kMaxLength = 40;
// Lies outside the -2 to 2 range that Fill draws from and is exact in binary, so an overwritten
// guard can be recognised by its bits.
constexpr float kGuard = -9876.25f;

// Comparing bits is stricter than ==: it tells 0.0 from -0.0 and accepts no rounding difference.
std::uint32_t Bits(float f) { return std::bit_cast<std::uint32_t>(f); }

float MaxOf(float a, float b) { return a > b ? a : b; }
float MinOf(float a, float b) { return a < b ? a : b; }

// 16-byte aligned arrays that can be shifted by whole floats, with guard
// values after each.
class Buffers
{
public:
    // 40 + 24 = 64 floats, a multiple of four, so every array starts on a 16-byte boundary once
    // the first one does. The spare room holds the offset and the guards: 3 + 40 + 4 = 47 floats
    // at most.
    static constexpr unsigned kStride = kMaxLength + 24;

    explicit Buffers(unsigned count) : storage(count * kStride + 16, kGuard)
    {
        const auto base = reinterpret_cast<std::uintptr_t>(storage.data());
        // Rounds up to the next multiple of 16. An address ending in 4 moves to the next one
        // ending in 0, which skips three floats; the 16 extra floats in storage cover that.
        first = reinterpret_cast<float*>((base + 15) & ~std::uintptr_t(15));
    }

    float* At(unsigned k, unsigned offset) { return first + k * kStride + offset; }

    void Fill(unsigned k, std::mt19937& random)
    {
        std::uniform_real_distribution<float> value(-2.0f, 2.0f);
        float* p = At(k, 0);
        // Fills 56 of the 64 floats, enough for any offset and length used here, and leaves the
        // last eight as guards.
        for (unsigned i = 0; i < kStride - 8; ++i)
            p[i] = value(random);
    }

private:
    // first points into this vector, so its size must not change after construction.
    std::vector<float> storage;
    float* first;
};

// Offsets of (output, first input, second input): all aligned, then the
// mixes that force the unaligned path.
struct Offsets
{
    unsigned out, a, b;
};
// Offsets are in floats, so 1 means 4 bytes past a 16-byte boundary. {0, 3, 0} misaligns only the
// first input and {2, 0, 1} leaves only that one aligned.
constexpr Offsets kOffsets[] = {{0, 0, 0}, {1, 1, 1}, {0, 3, 0}, {2, 0, 1}};

std::string Where(unsigned n, const Offsets& o)
{
    return "n=" + std::to_string(n) + " offsets=" + std::to_string(o.out) + "," + std::to_string(o.a) + "," +
           std::to_string(o.b);
}

// A failing ASSERT returns from this function only, so the calling test goes on to its next
// routine. The where text is then what identifies the length and offsets that failed.
void ExpectRange(const float* out, const std::vector<float>& expected, unsigned n, const std::string& where)
{
    for (unsigned i = 0; i < n; ++i)
        ASSERT_EQ(Bits(out[i]), Bits(expected[i])) << where << " element " << i;
    for (unsigned i = n; i < n + 4; ++i)
        ASSERT_EQ(Bits(out[i]), Bits(kGuard)) << where << " wrote past the end at " << i;
}

// The ramp as the routines advance it: four lanes stepping by four steps in
// the vector part, then one step per sample.
void MixModel(const float* wet, const float* dry, float* out, float mixStart, float mixEnd, unsigned n)
{
    const float count = float(n);
    // With n = 0 the steps are not finite, but neither loop runs, so nothing uses them.
    const float wetStep = (mixEnd - mixStart) / count;
    // Taken from the two dry end weights rather than as -wetStep, because the two can round
    // differently and the results are compared bit for bit.
    const float dryStep = ((1.0f - mixEnd) - (1.0f - mixStart)) / count;
    float laneW[4], laneD[4];
    for (unsigned k = 0; k < 4; ++k)
    {
        // Lane k starts k steps into the ramp. From 0 with a step of 0.25 the lanes begin at 0,
        // 0.25, 0.5 and 0.75.
        laneW[k] = mixStart + float(k) * wetStep;
        laneD[k] = (1.0f - mixStart) + float(k) * dryStep;
    }
    // Rounds down to a multiple of four: 11 samples give 8 here and a tail of 3.
    const unsigned whole = n & ~3u;
    float w = mixStart, d = 1.0f - mixStart;
    for (unsigned i = 0; i < whole; i += 4)
    {
        for (unsigned k = 0; k < 4; ++k)
        {
            out[i + k] = wet[i + k] * laneW[k] + dry[i + k] * laneD[k];
            // One addition of four steps, not four additions of one step; the rounding differs and
            // the model must follow the same sequence.
            laneW[k] = laneW[k] + 4.0f * wetStep;
            laneD[k] = laneD[k] + 4.0f * dryStep;
        }
        // Lane 0 has already advanced to the next group, so it holds the weight of the first tail
        // sample. For n = 11 that is sample 8.
        w = laneW[0];
        d = laneD[0];
    }
    for (unsigned i = whole; i < n; ++i)
    {
        out[i] = wet[i] * w + dry[i] * d;
        w = w + wetStep;
        d = d + dryStep;
    }
}

} // namespace

TEST(SIMDRoutines, ElementwiseRoutinesMatchTheirDefinitions)
{
    // The fixed seed gives the same inputs on every run, so a failure can be repeated.
    std::mt19937 random(7);
    const float g = 0.8125f;
    for (unsigned n = 0; n <= kMaxLength; ++n)
    {
        for (const Offsets& o : kOffsets)
        {
            // Array 0 is the output, 1 and 2 are the inputs, and 3 keeps the output's starting
            // values until the stereo mix takes it over.
            Buffers buffers(4);
            buffers.Fill(1, random);
            buffers.Fill(2, random);
            buffers.Fill(3, random);
            float* out = buffers.At(0, o.out);
            const float* a = buffers.At(1, o.a);
            const float* b = buffers.At(2, o.b);
            const float* start = buffers.At(3, 0);
            const std::string where = Where(n, o);
            std::vector<float> expected(n);
            // Needed before each routine, since several accumulate into out and the previous one
            // has changed it. It also renews the four guards after the end.
            auto reset = [&] {
                std::memcpy(out, start, n * sizeof(float));
                for (unsigned i = n; i < n + 4; ++i)
                    out[i] = kGuard;
            };

            reset();
            for (unsigned i = 0; i < n; ++i)
                expected[i] = start[i] + a[i];
            zirSIMD_VectorAdd(out, a, n);
            ExpectRange(out, expected, n, "Add " + where);

            reset();
            for (unsigned i = 0; i < n; ++i)
                expected[i] = start[i] * a[i];
            zirSIMD_VectorMul(out, a, n);
            ExpectRange(out, expected, n, "Mul " + where);

            // Evaluated left to right: a times b, then g, then the sum. Another grouping could
            // change the last bit and fail the comparison.
            reset();
            for (unsigned i = 0; i < n; ++i)
                expected[i] = start[i] + a[i] * b[i] * g;
            zirSIMD_VectorMAdd(out, a, b, g, n);
            ExpectRange(out, expected, n, "MAdd(a, b) " + where);

            reset();
            for (unsigned i = 0; i < n; ++i)
                expected[i] = start[i] + a[i] * g;
            zirSIMD_VectorMAdd(out, a, g, n);
            ExpectRange(out, expected, n, "MAdd(src) " + where);

            reset();
            std::fill(expected.begin(), expected.end(), 0.0f);
            zirSIMD_ZeroBuffer(out, n);
            ExpectRange(out, expected, n, "ZeroBuffer " + where);

            reset();
            for (unsigned i = 0; i < n; ++i)
                expected[i] = a[i] * g;
            // Products stay within 2 * 0.8125 = 1.625, so 99 cannot be a real result. For n = 0
            // both values must come back unchanged.
            float min = 99, max = 99;
            zirSIMD_VectorMulAndMinMax_io(out, a, g, min, max, n);
            ExpectRange(out, expected, n, "MulAndMinMax " + where);
            if (n > 0)
            {
                // Starts from the first scaled element, not from zero, so a range that is all
                // positive or all negative gives its true extremes.
                float lo = expected[0], hi = expected[0];
                for (unsigned i = 1; i < n; ++i)
                {
                    lo = MinOf(lo, expected[i]);
                    hi = MaxOf(hi, expected[i]);
                }
                EXPECT_EQ(min, lo) << where;
                EXPECT_EQ(max, hi) << where;
            }
            else
            {
                EXPECT_EQ(min, 99.0f);
                EXPECT_EQ(max, 99.0f);
            }

            // Both channels of the mix, and the output being the wet input.
            const float mixStart = 0.2f + 0.01f * float(n), mixEnd = 0.9f - 0.005f * float(n);
            // Over the lengths tested the start weight runs from 0.2 to 0.6 and the end weight
            // from 0.9 to 0.7, so the ramp always rises and stays within 0 to 1. The model has no
            // input for the 123.0f argument, so matching it shows that the value leaves no mark on
            // the output.
            reset();
            MixModel(a, b, expected.data(), mixStart, mixEnd, n);
            zirSIMD_VectorWetDryMix_io(out, a, b, mixStart, mixEnd, 123.0f, n);
            ExpectRange(out, expected, n, "WetDryMix " + where);

            // Reuses array 3 and so overwrites start. A check that needs the original starting
            // values has to come before this point.
            float* outR = buffers.At(3, o.out);
            for (unsigned i = 0; i < n; ++i)
                outR[i] = b[i];
            for (unsigned i = n; i < n + 4; ++i)
                outR[i] = kGuard;
            reset();
            std::vector<float> expectedR(n);
            MixModel(b, a, expectedR.data(), mixStart, mixEnd, n);
            // The left channel mixes wet a with dry b. The right one reads its wet input from
            // outR, which holds a copy of b, and writes the result over it, with a as dry.
            zirSIMD_VectorWetDryMixS_io(out, outR, a, outR, b, a, mixStart, mixEnd, 0.0f, n);
            ExpectRange(out, expected, n, "WetDryMixS L " + where);
            ExpectRange(outR, expectedR, n, "WetDryMixS R " + where);
        }
    }
}

TEST(SIMDRoutines, ExtremesConsiderExactlyTheGivenElements)
{
    alignas(16) float storage[64];
    for (unsigned offset : {0u, 1u, 3u})
    {
        for (unsigned n = 1; n <= kMaxLength; ++n)
        {
            // Values outside the range would win if they were read.
            std::fill(std::begin(storage), std::end(storage), 1000.0f);
            storage[0] = -1000.0f;
            // The extra 1 leaves room for x[-1]. It also shifts the alignment: offset 3 gives
            // storage + 4, which is 16-byte aligned, while offsets 0 and 1 do not.
            float* x = storage + 1 + offset;
            // Values from -5 to -15. With everything negative, a maximum that started from 0 would
            // be wrong.
            for (unsigned i = 0; i < n; ++i)
                x[i] = -5.0f - float((i * 7) % 11);
            x[n - 1 - (n / 3)] = -2.5f;
            // The two marked elements can coincide: for n = 1 both are index 0 and this store
            // wins. That is why lo and hi are found by scanning rather than assumed.
            x[n / 2] = -30.0f;
            float lo = x[0], hi = x[0];
            for (unsigned i = 1; i < n; ++i)
            {
                lo = MinOf(lo, x[i]);
                hi = MaxOf(hi, x[i]);
            }
            // A low value just before the range and a high one just after it, so reading one
            // element too far on either side changes a result.
            x[-1] = -1000.0f;
            x[n] = 1000.0f;
            float max = 0, min = 0;
            zirSIMD_VectorMax(&max, x, n);
            EXPECT_EQ(max, hi) << n << "/" << offset;
            zirSIMD_VectorMinMax(min, max, x, n);
            EXPECT_EQ(min, lo) << n << "/" << offset;
            EXPECT_EQ(max, hi) << n << "/" << offset;
        }
    }
    // Three elements do not fill a vector of four, so this covers a short all-negative input.
    const float three[] = {-5.0f, -2.0f, -9.0f};
    float max = 0;
    zirSIMD_VectorMax(&max, three, 3);
    EXPECT_EQ(max, -2.0f);
}

TEST(SIMDRoutines, NullOrEmptyInputsTouchNothing)
{
    float x[4] = {1, 2, 3, 4};
    // Neither 7 is an element of x, so a call that wrote a result in spite of a zero length or
    // null pointer would show.
    float min = 7, max = 7;
    zirSIMD_VectorMinMax(min, max, x, 0);
    zirSIMD_VectorMinMax(min, max, nullptr, 4);
    zirSIMD_VectorMulAndMinMax_io(x, nullptr, 2.0f, min, max, 4);
    zirSIMD_VectorMax(&max, x, 0);
    zirSIMD_VectorMax(nullptr, x, 4);
    EXPECT_EQ(min, 7.0f);
    EXPECT_EQ(max, 7.0f);
    zirSIMD_VectorAdd(nullptr, x, 4);
    zirSIMD_VectorMAdd(x, nullptr, x, 2.0f, 4);
    zirSIMD_VectorWetDryMix_io(x, x, nullptr, 0, 1, 0, 4);
    zirSIMD_ZeroBuffer(x, 0);
    EXPECT_EQ(x[0], 1.0f);
    EXPECT_EQ(x[3], 4.0f);
}

TEST(SIMDRoutines, WetDryRampsReachTheEndWeightJustAfterTheLastSample)
{
    const float ones[4] = {1, 1, 1, 1}, zeros[4] = {0, 0, 0, 0};
    float wetWeights[4], dryWeights[4];
    // With wet all ones and dry all zeros, the output is the wet weight itself. Swapping the
    // inputs exposes the dry weight.
    zirSIMD_VectorWetDryMix_io(wetWeights, ones, zeros, 0.0f, 1.0f, 0.0f, 4);
    zirSIMD_VectorWetDryMix_io(dryWeights, zeros, ones, 0.0f, 1.0f, 0.0f, 4);
    // The step is (1 - 0) / 4 = 0.25, so the last sample gets 0.75 and a following block that
    // starts at 1.0 continues the ramp without repeating a weight. All these fractions are exact
    // in binary, so exact comparison holds.
    const float wantWet[] = {0.0f, 0.25f, 0.5f, 0.75f}, wantDry[] = {1.0f, 0.75f, 0.5f, 0.25f};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(wetWeights[i], wantWet[i]) << i;
        EXPECT_EQ(dryWeights[i], wantDry[i]) << i;
    }

    float wet[11], dry[11], out[11];
    for (int i = 0; i < 11; ++i)
    {
        wet[i] = 0.1f * float(i) - 0.3f;
        dry[i] = 1.0f - 0.07f * float(i);
    }
    // Equal end weights make both steps zero. The eight samples in groups of four and the three in
    // the tail must then use the same constant weights.
    zirSIMD_VectorWetDryMix_io(out, wet, dry, 0.35f, 0.35f, 0.0f, 11);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(Bits(out[i]), Bits(wet[i] * 0.35f + dry[i] * (1.0f - 0.35f))) << i;
}

TEST(SIMDRoutines, FloatToInt16ClampsTruncatesAndSwaps)
{
    struct Case
    {
        float in;
        short out;
    };
    // Full scale is 32767 on both sides, so -1 gives -32767 and not -32768. Halves truncate toward
    // zero: 0.5 * 32767 = 16383.5 becomes 16383, and the negative becomes -16383. NaN becomes 0.
    const Case cases[] = {{1.5f, 32767}, {1.0f, 32767},   {0.5f, 16383}, {-0.5f, -16383}, {0.0f, 0},
                          {-1.0f, -32767}, {-3.0f, -32767}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const Case& c : cases)
    {
        // Starts at 1 so that an expected 0 has to be written by the conversion.
        short sample = 1;
        EXPECT_EQ(zirSIMD_ConvertFloat32ToInt16(&c.in, &sample, 1, false), 0);
        EXPECT_EQ(sample, c.out) << c.in;
    }
    const float half = 0.5f;
    short swapped = 0;
    // 0.5 converts to 16383, which is 0x3FFF; swapped, its high byte 0x3F comes first in memory.
    zirSIMD_ConvertFloat32ToInt16(&half, &swapped, 1, true);
    unsigned char bytes[2];
    std::memcpy(bytes, &swapped, 2);
    EXPECT_EQ(bytes[0], 0x3F);
    EXPECT_EQ(bytes[1], 0xFF);
}

TEST(SIMDRoutines, FloatToInt32ClipNeverWrapsFullScale)
{
    struct Case
    {
        float in;
        int out;
    };
    // 1.0 scales to 2^31, one more than an int can hold, so it has to clamp to INT_MAX. The
    // largest float below 1 is 1 - 2^-24, which scales to 2^31 - 128 = 2147483520 and needs no
    // clamp.
    const Case cases[] = {{-2.0f, INT_MIN},     {-1.0f, INT_MIN},     {0.5f, 1073741824}, {0.0f, 0},
                          {1.0f, INT_MAX},      {2.0f, INT_MAX},      {-0.25f, -536870912},
                          {0.99999994f, 2147483520}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    constexpr unsigned kCases = sizeof(cases) / sizeof(cases[0]);
    alignas(16) float in[64];
    alignas(16) int out[64];
    // Every case at every position, including the one-at-a-time tail of
    // lengths that are not a multiple of 8, aligned and not.
    for (unsigned offset : {0u, 1u})
    {
        // Up to 21 elements: two groups of eight and a tail of five.
        for (unsigned n = 1; n <= 21; ++n)
        {
            // position rotates the case list, so element k receives case (k + position) % 9. At n
            // = 21 every element, tail included, meets all nine cases.
            for (unsigned position = 0; position < n; ++position)
            {
                for (unsigned k = 0; k < n; ++k)
                    in[offset + k] = cases[(k + position) % kCases].in;
                std::fill(std::begin(out), std::end(out), 7);
                zirSIMD_VectorConvertFloatToInt32Clip(out + offset, in + offset, n);
                for (unsigned k = 0; k < n; ++k)
                    ASSERT_EQ(out[offset + k], cases[(k + position) % kCases].out)
                        << "n=" << n << " index " << k << " input " << in[offset + k];
                ASSERT_EQ(out[offset + n], 7) << "wrote past the end, n=" << n;
            }
        }
    }
}

TEST(SIMDRoutines, Int32ToFloatScalesTheNearestFloat)
{
    alignas(16) int in[kMaxLength + 4];
    alignas(16) float out[kMaxLength + 8];
    std::mt19937 random(3);
    for (unsigned offset : {0u, 1u, 2u})
    {
        for (unsigned n = 0; n <= kMaxLength; ++n)
        {
            for (unsigned i = 0; i < n; ++i)
                in[i] = int(random());
            // Times 2^-31 this gives exactly 1.0. The slot exists even for n = 0, where the
            // routine is told to read nothing.
            in[0] = INT_MAX; // rounds up to 2^31 as a float
            std::fill(std::begin(out), std::end(out), kGuard);
            // A power of two, so the multiplication adds no rounding here and only the conversion
            // from int to float can round.
            const float scale = 1.0f / 2147483648.0f;
            zirSIMD_VectorConvertInt32ToFloat(out + offset, in, n, scale);
            for (unsigned i = 0; i < n; ++i)
                ASSERT_EQ(Bits(out[offset + i]), Bits(float(in[i]) * scale)) << n << " at " << i;
            EXPECT_EQ(out[offset + n], kGuard);
        }
    }
}

// ---------------------------------------------------------------------------

TEST(FloatVector, SetLengthZeroesAndReusesStorageThatFits)
{
    VFloatVector v(8);
    EXPECT_EQ(v.GetLength(), 8u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(v.GetData()) % 16, 0u);
    // Nonzero values, so that the zeros found later must come from SetLength.
    for (unsigned i = 0; i < 8; ++i)
        v.SetElementAtIndexToValue(i, float(i + 1));
    const float* storage = v.GetData();

    ASSERT_TRUE(v.SetLength(5));
    EXPECT_EQ(v.GetData(), storage);
    EXPECT_EQ(v.GetCapacity(), 8u);
    // Growing back to 8 fits the old capacity and keeps the storage. Elements 5 to 7 lay outside
    // the shorter length, and they too must read as zero.
    ASSERT_TRUE(v.SetLength(8));
    EXPECT_EQ(v.GetData(), storage);
    for (unsigned i = 0; i < 8; ++i)
        EXPECT_EQ(v.ElementAtIndex(i), 0.0f) << i;

    v.SetElementAtIndexToValue(2, 4.0f);
    ASSERT_TRUE(v.SetLength(100));
    EXPECT_EQ(v.GetCapacity(), 100u);
    for (unsigned i = 0; i < 100; ++i)
        ASSERT_EQ(v.ElementAtIndex(i), 0.0f) << i;

    // Out of range: reads 0, writes nothing.
    v.SetElementAtIndexToValue(100, 5.0f);
    EXPECT_EQ(v.ElementAtIndex(100), 0.0f);
    VFloatVector empty;
    EXPECT_EQ(empty.GetData(), nullptr);
    EXPECT_EQ(empty.ElementAtIndex(0), 0.0f);
}

TEST(FloatVector, SetElementsCopiesARangeAndReadsNothingPastTheSource)
{
    VFloatVector source(5);
    for (unsigned i = 0; i < 5; ++i)
        source.SetElementAtIndexToValue(i, float(10 + i));

    VFloatVector part(source, 1, 3);
    ASSERT_EQ(part.GetLength(), 3u);
    EXPECT_EQ(part.ElementAtIndex(0), 11.0f);
    EXPECT_EQ(part.ElementAtIndex(2), 13.0f);

    VFloatVector beyond;
    // Only two source elements remain from index 3, so they are copied as 13 and 14 and the other
    // two places are zero. The length is still the 4 asked for.
    beyond.SetElements(source, 3, 4);
    ASSERT_EQ(beyond.GetLength(), 4u);
    EXPECT_EQ(beyond.ElementAtIndex(0), 13.0f);
    EXPECT_EQ(beyond.ElementAtIndex(1), 14.0f);
    EXPECT_EQ(beyond.ElementAtIndex(2), 0.0f);
    EXPECT_EQ(beyond.ElementAtIndex(3), 0.0f);

    // From itself: the range survives the clearing.
    source.SetElements(source, 2, 3);
    ASSERT_EQ(source.GetLength(), 3u);
    EXPECT_EQ(source.ElementAtIndex(0), 12.0f);
    EXPECT_EQ(source.ElementAtIndex(2), 14.0f);
}

TEST(FloatVector, AnalysisOperations)
{
    auto make = [](std::initializer_list<float> values) {
        auto v = std::make_unique<VFloatVector>(unsigned(values.size()));
        unsigned i = 0;
        for (float x : values)
            v->SetElementAtIndexToValue(i++, x);
        return v;
    };

    // The maximum occurs twice, and the first index is the one returned.
    EXPECT_EQ(make({1, 3, 3, 2})->ArgMax(), 1u);
    EXPECT_EQ(make({-7, -2, -9})->Max(), -2.0f);
    // An empty vector has no valid index, so the result is the largest unsigned value; a caller
    // has to test for it before indexing.
    EXPECT_EQ(VFloatVector().ArgMax(), 4294967295u);
    EXPECT_EQ(VFloatVector().Max(), 0.0f);
    const float one = 4.0f;
    // Even with a negative count the first element is read and returned, so the pointer must refer
    // to at least one float.
    EXPECT_EQ(VFloatVector::Max(&one, -3), 4.0f);

    auto diffSource = make({1, 4, 9});
    VFloatVector two(2), single(1);
    // Three elements have two differences, 4 - 1 and 9 - 4. A destination of length 1 receives
    // only the first, so its length limits what is written.
    diffSource->VectorDiff(two);
    EXPECT_EQ(two.ElementAtIndex(0), 3.0f);
    EXPECT_EQ(two.ElementAtIndex(1), 5.0f);
    diffSource->VectorDiff(single);
    EXPECT_EQ(single.ElementAtIndex(0), 3.0f);

    // Scales by the largest magnitude, here 4 from the element -4, and keeps the signs.
    auto normalized = make({-4, 2});
    normalized->Normalize();
    EXPECT_EQ(normalized->ElementAtIndex(0), -1.0f);
    EXPECT_EQ(normalized->ElementAtIndex(1), 0.5f);
    // With a peak of only 9e-7 the vector is left as it is rather than scaled up.
    auto tiny = make({5e-7f, -9e-7f});
    tiny->Normalize();
    EXPECT_EQ(tiny->ElementAtIndex(0), 5e-7f);
    EXPECT_EQ(tiny->ElementAtIndex(1), -9e-7f);

    const float mixed[] = {-3.0f, 2.0f, 1.0f};
    EXPECT_EQ(VFloatVector::AbsMax(mixed, 3), 3.0f);
    EXPECT_EQ(VFloatVector::AbsMax(mixed, 0), 0.0f);
}

TEST(FloatVector, MapStoresBreakpointsAndRestoresThem)
{
    VFloatVectorMapXY map;
    map.xVector.SetLength(3);
    map.yVector.SetLength(3);
    // 0.1 and 0.333333343 have no exact binary form and 2.5e-8 is very small, so the stored text
    // must carry enough digits for the same bits to return.
    const float xs[] = {0.0f, 0.1f, 1.0f}, ys[] = {-1.0f, 0.333333343f, 2.5e-8f};
    for (unsigned i = 0; i < 3; ++i)
    {
        map.xVector.SetElementAtIndexToValue(i, xs[i]);
        map.yVector.SetElementAtIndexToValue(i, ys[i]);
    }
    SerializationNode node("VFloatVectorMapXY");
    map.Serialize(node, ISerializable::kSerializeStore);
    EXPECT_EQ(node.GetAttributeAsString("count").StdString(), "3");
    ASSERT_EQ(node.GetChildCount(), 3u);
    EXPECT_EQ(node.GetChildAtIndex(1)->GetClassName().StdString(), "element");
    // The float nearest 0.1, written to 16 significant digits rather than shortened to 0.1.
    EXPECT_EQ(node.GetChildAtIndex(1)->GetAttributeAsString("x").StdString(), "0.1000000014901161");

    VFloatVectorMapXY restored;
    restored.Serialize(node, ISerializable::kSerializeRestore);
    ASSERT_EQ(restored.xVector.GetLength(), 3u);
    ASSERT_EQ(restored.yVector.GetLength(), 3u);
    for (unsigned i = 0; i < 3; ++i)
    {
        EXPECT_EQ(Bits(restored.xVector.ElementAtIndex(i)), Bits(xs[i])) << i;
        EXPECT_EQ(Bits(restored.yVector.ElementAtIndex(i)), Bits(ys[i])) << i;
    }

    // Fewer children than count leave zeros; no count gives empty vectors.
    SerializationNode shortNode("VFloatVectorMapXY");
    shortNode.SetAttribute("count", 4);
    // The child's class name is not "element", yet its x is read, so children are taken by
    // position. It has no y, which therefore restores as 0.
    shortNode.AddChildNode("other", "", 1)->SetAttribute("x", 2.0f);
    restored.Serialize(shortNode, ISerializable::kSerializeRestore);
    ASSERT_EQ(restored.xVector.GetLength(), 4u);
    EXPECT_EQ(restored.xVector.ElementAtIndex(0), 2.0f);
    EXPECT_EQ(restored.yVector.ElementAtIndex(0), 0.0f);
    EXPECT_EQ(restored.xVector.ElementAtIndex(3), 0.0f);

    SerializationNode bare("VFloatVectorMapXY");
    // The map still has four points from the previous restore, so this also shows that old
    // contents are dropped.
    restored.Serialize(bare, ISerializable::kSerializeRestore);
    EXPECT_EQ(restored.xVector.GetLength(), 0u);
    EXPECT_EQ(restored.yVector.GetLength(), 0u);

    // A damaged count restores to an empty map rather than a huge one.
    SerializationNode negative("VFloatVectorMapXY");
    // Taken as an unsigned length, -5 would be 4294967291 elements.
    negative.SetAttribute("count", -5);
    restored.Serialize(negative, ISerializable::kSerializeRestore);
    EXPECT_EQ(restored.xVector.GetLength(), 0u);
}

TEST(WindowFunction, ClassRecordCarriesTheShapeNames)
{
    ASSERT_NE(VWindowFunction::TheClass(), nullptr);
    EXPECT_STREQ(VWindowFunction::TheClass()->Name(), "VWindowFunction");
    ASSERT_TRUE(VWindowFunction::ms_modes);
    // The order matters as much as the spelling, because each name is compared at its own index.
    const char* names[] = {"Rectangle", "Triangle", "Blackman", "Blackman Harris", "Nuttall", "Hanning", "Hamming"};
    ASSERT_EQ(VWindowFunction::ms_modes->GetCount(), 7u);
    for (unsigned i = 0; i < 7; ++i)
        EXPECT_EQ(VWindowFunction::ms_modes->ObjectAtIndex(i)->StdString(), names[i]) << i;
    EXPECT_TRUE(VWindowFunction::New());
    EXPECT_TRUE(VFloatVector::New());
    EXPECT_STREQ(VFloatVectorMapXY::TheClass()->Name(), "VFloatVectorMapXY");
}

TEST(Complex, ExpjIsCosAndSin)
{
    const VComplex zero = VComplex::expj(0.0);
    EXPECT_EQ(zero.re, 1.0);
    EXPECT_EQ(zero.im, 0.0);
    const VComplex quarter = VComplex::expj(M_PI / 2);
    EXPECT_EQ(quarter.im, 1.0);
    // The double nearest pi / 2 falls short of it by about 6.123e-17, and the cosine returns that
    // difference instead of 0. The sine is so close to 1 that it rounds to exactly 1.
    EXPECT_NEAR(quarter.re, 6.123e-17, 1e-19);
}
