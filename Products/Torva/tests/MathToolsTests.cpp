/*
 * Checks the window, summing, cube root and random number helpers against values worked out in the
 * tests. The array helpers run on unaligned data of several lengths inside a real-time check,
 * while buffers and expected results are prepared outside it. The random test depends on the
 * process-wide std::rand state, so it reseeds before each sequence it compares or counts.
 */
#include "TorvaMathTools.h"

#include "ScopedRealtimeCheck.h"
#include "VAccelerate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <vector>

TEST(TorvaMathTools, HannWindows)
{
    struct Case
    {
        unsigned n;
        std::vector<float> expected;
    };
    // For length 5 the divisor is 4, so index 1 gives 0.5 * (1 - cos(pi / 2)) = 0.5 and index 2
    // gives 1.
    const Case cases[] = {
        {5, {0.0f, 0.5f, 1.0f, 0.5f, 0.0f}},
        {2, {0.0f, 0.0f}},
        {1, {1.0f}}, // not 0 / 0
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.n);
        // The extra element holds a value no window contains, so a write past the end shows.
        std::vector<float> window(c.n + 1, -7.0f);
        TorvaMathTools::GetFFTWindow(window.data(), c.n);
        for (unsigned i = 0; i < c.n; ++i)
            EXPECT_NEAR(window[i], c.expected[i], 1e-6f) << i;
        EXPECT_EQ(window[c.n], -7.0f) << "wrote past the end";
    }
    float untouched = -7.0f;
    TorvaMathTools::GetFFTWindow(&untouched, 0);
    EXPECT_EQ(untouched, -7.0f);
}

TEST(TorvaMathTools, SumsAndProductOnLengthsWithTails)
{
    VFoundation::VAccelerate::Initialize();
    for (unsigned n : {1u, 3u, 7u, 8u, 13u, 64u, 1027u})
    {
        SCOPED_TRACE(n);
        // Off by one float from the buffer start, so the kernels' unaligned
        // paths and their scalar tails both run.
        std::vector<float> storage(n + 1), windowStorage(n + 1);
        float* values = storage.data() + 1;
        float* window = windowStorage.data() + 1;
        for (unsigned i = 0; i < n; ++i)
        {
            // Small whole numbers and quarter steps keep the products exact in float, which allows
            // the exact comparison below. For 1027 values the sum is 60 * 68 - 7 = 4073.
            values[i] = static_cast<float>(i % 17) - 4.0f;
            window[i] = 0.25f * static_cast<float>(i % 5);
        }
        double sum = 0.0;
        for (unsigned i = 0; i < n; ++i)
            sum += values[i];
        // WindowArray overwrites its input, so the products are taken beforehand and it runs after
        // the sum and mean.
        std::vector<float> product(n);
        for (unsigned i = 0; i < n; ++i)
            product[i] = values[i] * window[i];

        float frame = 0.0f, mean = 0.0f;
        {
            TorvaTest::ScopedRealtimeCheck check("maths tools");
            frame = TorvaMathTools::SumFrame(values, n);
            mean = TorvaMathTools::ArrayMean(values, static_cast<int>(n));
            TorvaMathTools::WindowArray(values, window, n);
        }
        EXPECT_NEAR(frame, sum, 1e-3);
        EXPECT_NEAR(mean, sum / n, 1e-5);
        for (unsigned i = 0; i < n; ++i)
            ASSERT_EQ(values[i], product[i]) << i;
    }
    const float one = 5.0f;
    EXPECT_EQ(TorvaMathTools::ArrayMean(&one, 0), 0.0f);
    EXPECT_EQ(TorvaMathTools::ArrayMean(&one, -3), 0.0f);
    EXPECT_EQ(TorvaMathTools::SumFrame(&one, 0), 0.0f);
}

TEST(TorvaMathTools, CubeRoot)
{
    EXPECT_FLOAT_EQ(TorvaMathTools::CubeRoot(8.0f), 2.0f);
    EXPECT_FLOAT_EQ(TorvaMathTools::CubeRoot(27.0f), 3.0f);
    EXPECT_EQ(TorvaMathTools::CubeRoot(0.0f), 0.0f);
    EXPECT_EQ(TorvaMathTools::CubeRoot(1.0f), 1.0f);
}

TEST(TorvaMathTools, RandomNumbersFollowTheProcessSequence)
{
    for (int i = 0; i < 100000; ++i)
    {
        const float value = TorvaMathTools::GetRandomNumber();
        ASSERT_GE(value, 0.0f);
        ASSERT_LE(value, 1.0f);
    }

    std::srand(1234);
    std::vector<float> expected;
    for (int i = 0; i < 1000; ++i)
    {
        // Two separate statements fix the order of the draws; the first supplies only the top bit.
        const int high = std::rand();
        const int low = std::rand();
        // An odd first draw and a second draw of 0 give 2^31, which scales to 0.5. The largest
        // values round to 2^32 as a float, so 1.0 itself can occur.
        const uint32_t bits = (static_cast<uint32_t>(high & 1) << 31) + static_cast<uint32_t>(low);
        expected.push_back(std::min(1.0f, static_cast<float>(bits) * 2.3283064e-10f));
    }
    // With the same seed, the helper must use exactly two draws per number or the sequences drift
    // apart.
    std::srand(1234);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(TorvaMathTools::GetRandomNumber(), expected[i]) << i;

    // Both halves of the range are reached: the high bit is used.
    std::srand(99);
    // Without the high bit nearly every value would stay below 0.5; with it about 500 of 1000
    // reach the upper half.
    int upper = 0;
    for (int i = 0; i < 1000; ++i)
        upper += TorvaMathTools::GetRandomNumber() >= 0.5f ? 1 : 0;
    EXPECT_GT(upper, 400);
    EXPECT_LT(upper, 600);
}
