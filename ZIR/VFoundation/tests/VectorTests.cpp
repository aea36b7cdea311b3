// The vector kernels against scalar models of their lane order: every result
// must match bit for bit, for each kernel set, length and alignment.
#include "ScopedProcessorFacts.h"
#include "ScopedRealtimeCheck.h"
#include "VAccelerate.h"
#include "VHostArchitecture.h"
#include "zirSIMD.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

using namespace VFoundation;

namespace {

// Lengths 0 to 70 pass through zero to four whole blocks of 16 and, below 64, each possible tail
// from 0 to 15. For example, n = 37 is two blocks and a tail of 5.
constexpr unsigned kMaxLength = 70;

struct KernelSet
{
    const char* name;
    std::uint32_t code;
    std::uint8_t alignment;
};

// GoogleTest finds this overload through the namespace of KernelSet and prints the set's name in
// reports instead of the raw bytes of the struct.
void PrintTo(const KernelSet& set, std::ostream* os)
{
    *os << set.name;
}

// Scalar forms of maxps/minps with their operand order.
float MaxOf(float a, float b) { return a > b ? a : b; }
// On a tie both forms return b, so MinOf(0.0f, -0.0f) is -0.0f while MinOf(-0.0f, 0.0f) is 0.0f.
// Swapping the arguments in a model therefore changes its result even though the two values
// compare equal.
float MinOf(float a, float b) { return a < b ? a : b; }

// Comparing bits tells 0.0f from -0.0f, which == treats as equal, and lets a NaN match an
// identical NaN, which == would refuse.
std::uint32_t Bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// A 64-byte aligned pool with guard values around every array, so writes past
// the end show up.
class Arena
{
public:
    // Lies well outside the range of -4 to 4 that FillAll draws from, so a guard cannot be
    // mistaken for generated data.
    static constexpr float kGuard = -12345.5f;

    // The 64 spare floats leave room for rounding the start up: that skips at most 60 bytes, or 15
    // floats. The pointer leads into storage, so a copied Arena would still hand out the memory of
    // the one it was copied from.
    explicit Arena(unsigned arrays) : storage(arrays * kStride + 64, kGuard)
    {
        auto base = reinterpret_cast<std::uintptr_t>(storage.data());
        first = reinterpret_cast<float*>((base + 63) & ~std::uintptr_t(63));
    }

    // Array k starting `offset` floats past a 64-byte boundary.
    float* At(unsigned k, unsigned offset) { return first + k * kStride + offset; }

    // Overwrites the guards as well as the arrays. A test that looks for writes past the end has
    // to put the guard back behind its destination after this call.
    void FillAll(std::mt19937& random)
    {
        std::uniform_real_distribution<float> value(-4.0f, 4.0f);
        for (float* p = first; p < storage.data() + storage.size() - 1; ++p)
        {
            // One value in sixteen is 0.0f, one is -0.0f and one is 1.0f; a uniform draw alone
            // would hardly ever give these.
            const unsigned pick = random() % 16;
            *p = pick == 0 ? 0.0f : pick == 1 ? -0.0f : pick == 2 ? 1.0f : value(random);
        }
    }

    // Zeros of both signs and a few values of the given sign: the maximum (or,
    // for positive values, the minimum) is a zero, and which zero wins shows
    // the order in which the lanes were combined.
    void FillSignedZeros(std::mt19937& random, float sign)
    {
        const float values[] = {0.0f, -0.0f, -0.0f, 0.0f, sign, 2.5f * sign};
        for (float* p = first; p < storage.data() + storage.size() - 1; ++p)
            *p = values[random() % 6];
    }

    // An array uses at most an offset of 4, 70 elements and 8 guard values, which is 82 of these
    // 102 floats, so neighbouring arrays never overlap. A larger offset or guard zone has to stay
    // within the 32 spare floats.
    static constexpr unsigned kStride = kMaxLength + 32;

private:
    std::vector<float> storage;
    float* first;
};

// Runs each test once per kernel set. SetUp selects the set, the test body compares it with the
// models in the matching lane order, and TearDown puts back the set that was active before.
class VectorKernelTest : public ::testing::TestWithParam<KernelSet>
{
protected:
    void SetUp() override
    {
        // A skip here also skips the test body, but TearDown still runs and restores the saved
        // set.
        if (!VAccelerate::SelectInstructionSetForTesting(GetParam().code))
            GTEST_SKIP() << "no AVX on this host";
        // Makes sure the selection took effect; otherwise the SSE kernels could be compared with
        // the AVX models, or the other way round.
        ASSERT_EQ(VAccelerate::GetSupportedInstructionSet().alignment, GetParam().alignment);
    }

    void TearDown() override { VAccelerate::SelectInstructionSetForTesting(saved.instructionSet); }

    bool IsAVX() const { return GetParam().code == 1; }

    // Aligned for both sets, aligned for SSE only, and aligned for neither.
    static constexpr unsigned kOffsets[] = {0, 4, 1, 3};

    // A new fixture object is built for each test, so each one starts from the same seed and sees
    // the same numbers however many tests ran before it.
    std::mt19937 random{20240611};

private:
    // Initialised while the fixture is constructed, which is before SetUp selects another set.
    // Reading it any later would save the set under test.
    const VAccelerate::InstructionSetInfo saved = VAccelerate::GetSupportedInstructionSet();
};

// Sums in the order the kernel adds, because float addition rounds and another order gives other
// bits. For n = 13, SSE takes one block of 8 and a tail of 5, while AVX has no whole block and
// adds all 13 one by one to 0.0f.
float SumModel(const float* x, unsigned n, bool avx)
{
    const unsigned block = avx ? 16 : 8, lanes = avx ? 8 : 4;
    const unsigned whole = n - n % block;
    float lane[8] = {};
    // The two sets differ in where they round: AVX adds the two vectors of a block to the lane one
    // after the other, SSE first adds them to each other and then adds that sum to the lane.
    for (unsigned i = 0; i < whole; i += block)
        for (unsigned j = 0; j < lanes; ++j)
            lane[j] = avx ? (lane[j] + x[i + j]) + x[i + 8 + j] : lane[j] + (x[i + j] + x[i + 4 + j]);
    float r = lane[0] + lane[1];
    for (unsigned j = 2; j < lanes; ++j)
        r = r + lane[j];
    for (unsigned i = whole; i < n; ++i)
        r = r + x[i];
    return r;
}

// Unlike in SumModel, the block is 8 for both sets: one AVX vector, or two SSE vectors added to
// the lanes in turn. For n = 13 both handle 8 products in lanes and 5 in the tail.
float MultiplySumModel(const float* a, const float* b, unsigned n, bool avx)
{
    const unsigned lanes = avx ? 8 : 4;
    const unsigned whole = n - n % 8;
    float lane[8] = {};
    for (unsigned i = 0; i < whole; i += 8)
        for (unsigned j = 0; j < lanes; ++j)
            lane[j] = avx ? lane[j] + a[i + j] * b[i + j]
                          : (lane[j] + a[i + j] * b[i + j]) + a[i + 4 + j] * b[i + 4 + j];
    float r = lane[0] + lane[1];
    for (unsigned j = 2; j < lanes; ++j)
        r = r + lane[j];
    for (unsigned i = whole; i < n; ++i)
        r = r + a[i] * b[i];
    return r;
}

// Per-lane extremes seeded by the first block of 16, the block's vectors
// folded pairwise, then the lanes in order and the tail one by one.
template <class Op>
float ExtremeModel(const float* x, unsigned n, bool avx, Op op)
{
    const unsigned whole = n - n % 16;
    // Below 16 elements there are no lanes, only a fold from left to right that starts at x[0].
    // The array must therefore hold at least one element, and callers leave out n = 0.
    if (whole == 0)
    {
        float r = x[0];
        for (unsigned i = 1; i < n; ++i)
            r = op(r, x[i]);
        return r;
    }
    const unsigned width = avx ? 8 : 4, vectors = 16 / width;
    float m[4][8];
    // Seeding from the data, not from a constant, lets an array of negative numbers keep its own
    // maximum.
    for (unsigned v = 0; v < vectors; ++v)
        for (unsigned j = 0; j < width; ++j)
            m[v][j] = x[v * width + j];
    // Starts at 16 because the first block is already the seed. The running extreme is the left
    // operand, so on a tie between zeros the later element wins.
    for (unsigned i = 16; i < whole; i += 16)
        for (unsigned v = 0; v < vectors; ++v)
            for (unsigned j = 0; j < width; ++j)
                m[v][j] = op(m[v][j], x[i + v * width + j]);
    float folded[8];
    for (unsigned j = 0; j < width; ++j)
        folded[j] = avx ? op(m[0][j], m[1][j]) : op(op(m[0][j], m[1][j]), op(m[2][j], m[3][j]));
    float r = folded[0];
    for (unsigned j = 1; j < width; ++j)
        r = op(r, folded[j]);
    for (unsigned i = whole; i < n; ++i)
        r = op(r, x[i]);
    return r;
}

// Checks dst[0..n) against the expected values and that dst[n..n+8) still
// holds the guard.
void ExpectArray(const float* dst, const std::vector<float>& expected, unsigned n, const std::string& where)
{
    // A failed ASSERT leaves only this function, so the calling test goes on with its next kernel
    // and may report more than one failure.
    for (unsigned i = 0; i < n; ++i)
        ASSERT_EQ(Bits(dst[i]), Bits(expected[i])) << where << " element " << i;
    for (unsigned i = n; i < n + 8; ++i)
        ASSERT_EQ(Bits(dst[i]), Bits(Arena::kGuard)) << where << " wrote past the end at " << i;
}

std::string Where(unsigned n, unsigned offset)
{
    return "n=" + std::to_string(n) + " offset=" + std::to_string(offset);
}

} // namespace

TEST_P(VectorKernelTest, ElementwiseKernelsMatchTheirDefinitions)
{
    const float t = 0.3f, k = -1.75f;
    // The second weight is rounded once, up front. The algebraically equal b + (a - b) * t would
    // round differently and fail the bit comparison.
    const float u = 1.0f - t;
    for (unsigned n = 0; n <= kMaxLength; ++n)
    {
        for (unsigned offset : kOffsets)
        {
            Arena arena(8);
            arena.FillAll(random);
            float* a = arena.At(0, offset);
            float* b = arena.At(1, offset);
            float* c = arena.At(2, offset);
            float* d = arena.At(3, offset);
            float* dst = arena.At(4, offset);
            float* dst2 = arena.At(5, offset);
            const std::string where = Where(n, offset);
            std::vector<float> expected(n), expected2(n);
            // Gives each kernel the same start: dst holds c, dst2 holds d, and eight guards follow
            // each. Kernels that read their destination, such as Add(dst, a, n), are therefore
            // expected to work on c. The guards go in first, since the second loop overwrites the
            // leading n of them.
            auto resetDestinations = [&] {
                for (unsigned i = 0; i < n + 8; ++i)
                    dst[i] = dst2[i] = Arena::kGuard;
                for (unsigned i = 0; i < n; ++i)
                {
                    dst[i] = c[i];
                    dst2[i] = d[i];
                }
            };

            resetDestinations();
            for (unsigned i = 0; i < n; ++i)
                expected[i] = c[i] + a[i];
            VAccelerate::Add(dst, a, n);
            ExpectArray(dst, expected, n, "Add " + where);

            resetDestinations();
            for (unsigned i = 0; i < n; ++i)
                expected[i] = a[i] * b[i];
            VAccelerate::Multiply(dst, a, b, n);
            ExpectArray(dst, expected, n, "Multiply(a, b) " + where);

            resetDestinations();
            for (unsigned i = 0; i < n; ++i)
                expected[i] = a[i] * k;
            VAccelerate::Multiply(dst, a, k, n);
            ExpectArray(dst, expected, n, "Multiply(src, k) " + where);

            resetDestinations();
            for (unsigned i = 0; i < n; ++i)
                expected[i] = c[i] * k;
            VAccelerate::Multiply(dst, k, n);
            ExpectArray(dst, expected, n, "Multiply(k) " + where);

            resetDestinations();
            for (unsigned i = 0; i < n; ++i)
                expected[i] = a[i] * t + b[i] * u;
            VAccelerate::Crossfade(dst, a, b, t, n);
            ExpectArray(dst, expected, n, "Crossfade " + where);

            // In place: the output is the first input.
            resetDestinations();
            for (unsigned i = 0; i < n; ++i)
                expected[i] = c[i] * t + b[i] * u;
            VAccelerate::Crossfade(dst, dst, b, t, n);
            ExpectArray(dst, expected, n, "Crossfade in place " + where);

            resetDestinations();
            for (unsigned i = 0; i < n; ++i)
            {
                expected[i] = a[i] * t + b[i] * u;
                expected2[i] = c[i] * t + d[i] * u;
            }
            // The first inputs of both channels come before the second inputs: dst mixes a with b,
            // and dst2 mixes c with d.
            VAccelerate::Crossfade(dst, dst2, a, c, b, d, t, n);
            ExpectArray(dst, expected, n, "Crossfade stereo L " + where);
            ExpectArray(dst2, expected2, n, "Crossfade stereo R " + where);

            resetDestinations();
            std::fill(expected.begin(), expected.end(), 0.625f);
            VAccelerate::Set(dst, 0.625f, n);
            ExpectArray(dst, expected, n, "Set " + where);

            resetDestinations();
            std::fill(expected.begin(), expected.end(), 0.0f);
            VAccelerate::SetZero(dst, n);
            ExpectArray(dst, expected, n, "SetZero " + where);

            resetDestinations();
            VAccelerate::SetZero(dst, dst2, n);
            ExpectArray(dst, expected, n, "SetZero pair 1 " + where);
            ExpectArray(dst2, expected, n, "SetZero pair 2 " + where);
        }
    }
}

TEST_P(VectorKernelTest, ReductionsFollowTheirLaneOrder)
{
    for (unsigned n = 0; n <= kMaxLength; ++n)
    {
        for (unsigned offset : kOffsets)
        {
            // 0.0f stands for random values; -1.0f and 1.0f choose the sign of the non-zero values
            // among signed zeros, which decide the maximum and the minimum respectively.
            for (const float zeros : {0.0f, -1.0f, 1.0f})
            {
                Arena arena(2);
                zeros == 0.0f ? arena.FillAll(random) : arena.FillSignedZeros(random, zeros);
                const float* a = arena.At(0, offset);
                const float* b = arena.At(1, offset);
                const std::string where = Where(n, offset) + (zeros == 0.0f ? "" : " signed zeros");

                EXPECT_EQ(Bits(VAccelerate::Sum(a, n)), Bits(SumModel(a, n, IsAVX()))) << "Sum " << where;
                EXPECT_EQ(Bits(VAccelerate::MultiplySum(a, b, n)), Bits(MultiplySumModel(a, b, n, IsAVX())))
                    << "MultiplySum " << where;
                // ExtremeModel reads x[0], so empty input stops here, after both sums have been
                // checked for it.
                if (n == 0)
                    continue;
                EXPECT_EQ(Bits(VAccelerate::Max(a, n)), Bits(ExtremeModel(a, n, IsAVX(), MaxOf))) << "Max " << where;
                float min = 0, max = 0;
                VAccelerate::MinMax(a, min, max, n);
                EXPECT_EQ(Bits(min), Bits(ExtremeModel(a, n, IsAVX(), MinOf))) << "MinMax min " << where;
                EXPECT_EQ(Bits(max), Bits(ExtremeModel(a, n, IsAVX(), MaxOf))) << "MinMax max " << where;
            }
        }
    }
}

TEST_P(VectorKernelTest, EmptyInputsGiveTheFixedValues)
{
    float x[1] = {5.0f};
    EXPECT_EQ(VAccelerate::Sum(x, 0), 0.0f);
    EXPECT_EQ(VAccelerate::MultiplySum(x, x, 0), 0.0f);
    // FLT_MIN is the smallest positive normal float, so the maximum of nothing is a tiny positive
    // number, not a large negative one.
    EXPECT_EQ(VAccelerate::Max(x, 0), FLT_MIN);
    float min = 0, max = 0;
    VAccelerate::MinMax(x, min, max, 0);
    EXPECT_EQ(min, FLT_MAX);
    EXPECT_EQ(max, FLT_MIN);
}

TEST_P(VectorKernelTest, AllNegativeInputsKeepTheirOwnMaximum)
{
    const float eight[] = {-3.0f, -0.25f, -1.0f, -2.0f, -4.0f, -5.0f, -6.0f, -7.0f};
    EXPECT_EQ(VAccelerate::Max(eight, 8), -0.25f);
    float min = 0, max = 0;
    VAccelerate::MinMax(eight, min, max, 8);
    EXPECT_EQ(min, -7.0f);
    EXPECT_EQ(max, -0.25f);

    alignas(32) float values[40];
    // The lengths cover arrays without a whole block, with one and with two, up to 33 = 2 * 16 +
    // 1.
    for (unsigned n = 1; n <= 33; ++n)
    {
        for (unsigned i = 0; i < n; ++i)
            values[i] = -1.0f - float(i % 7);
        // The other values are -1 or lower, so this is the only maximum. Its place moves with n,
        // from index 0 for n = 1 to index 16, the start of the second block, for n = 33.
        values[n / 2] = -0.5f;
        EXPECT_EQ(VAccelerate::Max(values, n), -0.5f) << n;
        VAccelerate::MinMax(values, min, max, n);
        EXPECT_EQ(max, -0.5f) << n;
    }
}

TEST_P(VectorKernelTest, AllocatedBuffersAreAlignedAndZeroed)
{
    for (std::uint64_t n : {1u, 7u, 64u, 1000u})
    {
        float* p = VAccelerate::AllocateAlignedMemory(n);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % GetParam().alignment, 0u) << n;
        for (std::uint64_t i = 0; i < n; ++i)
            ASSERT_EQ(Bits(p[i]), 0u) << n << " at " << i;
        // The block holds four times the floats asked for.
        p[4 * n - 1] = 1.0f;
        VAccelerate::DeallocateAlignedMemory(p);
    }
    VAccelerate::DeallocateAlignedMemory(nullptr);
    // A byte size that does not fit is refused, never wrapped into a small block.
    EXPECT_EQ(VAccelerate::AllocateAlignedMemory(UINT64_MAX / 8), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Sets, VectorKernelTest,
                         ::testing::Values(KernelSet{"SSE", 0, 16}, KernelSet{"AVX", 1, 32}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VectorKernels, SSESumOfShortInputsMatchesItsWrittenForm)
{
    const auto saved = VAccelerate::GetSupportedInstructionSet();
    ASSERT_TRUE(VAccelerate::SelectInstructionSetForTesting(0));
    // Neighbouring floats at 1e8 are 8 apart, so small terms vanish beside it. Over eight elements
    // x[0] + x[4] cancels first and the sum is about 6.851; over seven, added left to right, 1.0f,
    // -3.5f and 0.1f are lost before -1e8f cancels, which leaves 9.25.
    alignas(16) const float x[8] = {1e8f, 1.0f, -3.5f, 0.1f, -1e8f, 7.25f, 2.0f, 1e-3f};
    EXPECT_EQ(Bits(VAccelerate::Sum(x, 8)), Bits((((x[0] + x[4]) + (x[1] + x[5])) + (x[2] + x[6])) + (x[3] + x[7])));
    EXPECT_EQ(Bits(VAccelerate::Sum(x, 7)), Bits(((((((x[0] + x[1]) + x[2]) + x[3]) + x[4]) + x[5]) + x[6])));
    VAccelerate::SelectInstructionSetForTesting(saved.instructionSet);
}

TEST(VectorKernels, InitializeFollowsTheHostAVXFlag)
{
    const auto saved = VAccelerate::GetSupportedInstructionSet();
    for (const bool avx : {true, false})
    {
        // The changed processor facts last until the end of this loop pass, so Initialize has to
        // run inside it to see them.
        TorvaTest::ScopedProcessorFacts facts([&](VHostFactsReader::CPU& cpu) { cpu.avx = avx; });
        VAccelerate::Initialize();
        const auto info = VAccelerate::GetSupportedInstructionSet();
        EXPECT_EQ(info.instructionSet, avx ? 1u : 0u);
        EXPECT_EQ(info.alignment, avx ? 32u : 16u);
    }
    VAccelerate::SelectInstructionSetForTesting(saved.instructionSet);
}

TEST_P(VectorKernelTest, AudioThreadRoutinesPassTheRealtimeGuard)
{
    alignas(32) float a[64] = {}, b[64] = {}, c[64] = {}, d[64] = {};
    alignas(32) int samples[64] = {};
    short shorts[64];
    float min = 0, max = 0;
    // Declared after the buffers, so the checked stretch holds only the kernel and routine calls.
    // Their numeric results are not compared here.
    TorvaTest::ScopedRealtimeCheck check("vector kernels and routines");
    // Offset 1 moves some of the pointers one float off their alignment; 50 elements from there
    // still end inside the 64.
    for (unsigned offset : {0u, 1u})
    {
        min = VAccelerate::Sum(a + offset, 50) + VAccelerate::MultiplySum(a, b + offset, 50);
        max = VAccelerate::Max(a + offset, 50);
        VAccelerate::Add(a + offset, b, 50);
        VAccelerate::Multiply(a + offset, b, c, 50);
        VAccelerate::Crossfade(a, b + offset, c, d, a, b, 0.5f, 50);
        VAccelerate::MinMax(a + offset, min, max, 50);
        VAccelerate::SetZero(a, b + offset, 50);
        zirSIMD_VectorMAdd(a + offset, b, c, 0.5f, 50);
        zirSIMD_VectorMulAndMinMax_io(a, b + offset, 2.0f, min, max, 50);
        zirSIMD_VectorWetDryMixS_io(a, b, c + offset, d, a, b, 0.0f, 1.0f, 0.0f, 50);
        zirSIMD_VectorConvertFloatToInt32Clip(samples + offset, a, 50);
        zirSIMD_ConvertFloat32ToInt16(a + offset, shorts, 50, true);
        zirSIMD_ZeroBuffer(a + offset, 50);
    }
    EXPECT_TRUE(check.Clean());
}
