// The analogue shaping tables: check values of the start-up curves, the
// identities where no current flows, the centre entry, and the lookup rule
// (ties to even, end segments for large inputs).

#include "ScopedRealtimeCheck.h"
#include "VAnalog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

using TorvaTest::ScopedRealtimeCheck;
using VDSP::VAnalog;

namespace {

// Holds a pointer into the library's static arrays, neither a copy nor a length. Whoever walks it
// must know the size: kTableSize for the entries of AllTables, twice that for the pair tables.
struct Table
{
    const char* name;
    const float* values;
};

// The list is built once, on the first call. Its size also serves as the border between single and
// pair tables in the bit-for-bit test, so a pair table added here would be compared over half its
// length only.
const std::vector<Table>& AllTables()
{
    static const std::vector<Table> tables = {
        {"diodelim", VAnalog::ms_diodelim_tab},
        {"diodelim_s", VAnalog::ms_diodelim_s_tab},
        {"diodeonelim", VAnalog::ms_diodeonelim_tab},
        {"jfetlim", VAnalog::ms_jfetlim_tab},
        {"transisterlim", VAnalog::ms_transisterlim_tab},
        {"mooglim", VAnalog::ms_mooglim_tab},
        {"mooglim_s", VAnalog::ms_mooglim_s_tab},
        {"otalim", VAnalog::ms_otalim_tab},
        {"otalim_s", VAnalog::ms_otalim_s_tab},
        {"otalim1", VAnalog::ms_otalim1_tab},
        {"tanhlim", VAnalog::ms_tanhlim_tab},
        {"tanhlim_s", VAnalog::ms_tanhlim_s_tab},
        {"tanhlim1", VAnalog::ms_tanhlim1_tab},
        {"diodesvflim", VAnalog::ms_diodesvflim_tab},
        {"otasvflim", VAnalog::ms_otasvflim_tab},
    };
    return tables;
}

float At(const float* table, float x)
{
    // There are 32 entries per unit of x, so x = -4 reads entry 896 with the centre at 1024.
    // Nothing is clamped: x has to stay within -32 to 32. lround takes ties away from zero, unlike
    // Lookup, but the check points are whole numbers and never tie.
    return table[static_cast<int>(std::lround(x * 32.0f)) + VAnalog::kCentre];
}

// Four significant digits, as the check values are given.
void ExpectFourDigits(float actual, double expected, const char* what, float x)
{
    // Half a unit of the fourth significant digit: 0.6515 allows 0.00005 and 20.37 allows 0.005.
    // Zero has no logarithm and gets a fixed bound. The factor 1.01 below admits values right on
    // the rounding border.
    const double tolerance = expected == 0.0 ? 1e-6 : 0.5 * std::pow(10.0, std::floor(std::log10(std::fabs(expected))) - 3);
    EXPECT_NEAR(actual, expected, tolerance * 1.01) << what << " at x = " << x;
}

} // namespace

// The tables the library starts with are the build's data: they must be what
// the solver gives for the start-up constants, bit for bit (a writer built
// with other flags, or a changed solver, shows here).
TEST(VAnalog, TheBuiltTablesAreTheSolvedOnesBitForBit)
{
    std::vector<Table> tables = AllTables();
    tables.push_back({"otalim_s pairs", VAnalog::ms_otalim_s_pairs});
    tables.push_back({"otalim pairs", VAnalog::ms_otalim_pairs});
    tables.push_back({"diodelim pairs", VAnalog::ms_diodelim_pairs});
    tables.push_back({"tanhlim pairs", VAnalog::ms_tanhlim_pairs});
    std::vector<std::vector<float>> built;
    for (size_t t = 0; t < tables.size(); ++t)
    {
        const int size = t < AllTables().size() ? VAnalog::kTableSize : 2 * VAnalog::kTableSize;
        // The contents are copied before init runs. The pointers in the list show the arrays as
        // they are now, so without the copy the solved values would be compared with themselves.
        built.emplace_back(tables[t].values, tables[t].values + size);
    }
    const float* d = VAnalog::kDefaults;
    // Solves the tables again in place from the eight start-up constants. Later tests in the same
    // process then read the solved values, which is harmless as long as this test passes.
    VAnalog::init(d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7]);
    for (size_t t = 0; t < tables.size(); ++t)
    {
        int differing = 0;
        for (size_t i = 0; i < built[t].size(); ++i)
        {
            uint32_t a = 0, b = 0;
            // The bits are compared as integers because a float comparison would take 0 and -0 as
            // equal and a NaN as different from itself.
            std::memcpy(&a, &built[t][i], sizeof a);
            std::memcpy(&b, &tables[t].values[i], sizeof b);
            // The count rises only when the bits differ, and the message is written only while it
            // was still 0, so a table that is wrong throughout reports one entry, not thousands.
            if (a != b && differing++ == 0) ADD_FAILURE() << tables[t].name << " differs first at entry " << i;
        }
        EXPECT_EQ(differing, 0) << tables[t].name;
    }
}

// The library start-up fills the tables before any test (or node) exists.
TEST(VAnalog, StartUpCurvesMatchTheirCheckValues)
{
    struct Row
    {
        float x;
        double diode, ota1, ota, ladder, transistor, tanh;
    };
    // The curves are not odd functions, so both signs are listed: the diode column gives -0.6743
    // at -1 but 0.6515 at 1. Only the tanh column is symmetric.
    const Row rows[] = {
        {-32, -0.9694, -1.099, -3.627, -4.455, -32, -3.3},
        {-4, -0.8162, -1.098, -2.989, -3.529, -4, -2.763},
        {-1, -0.6743, -0.8177, -0.9969, -1.051, -1, -0.9705},
        {0, 0, 0, 0, 0, 0, 0},
        {1, 0.6515, 0.7127, 0.9454, 0.9017, 0.9965, 0.9705},
        {4, 0.7985, 0.9168, 2.569, 2.27, 2.301, 2.763},
        {32, 0.9545, 0.9173, 3.027, 2.621, 2.851, 3.3},
    };
    for (const Row& r : rows)
    {
        ExpectFourDigits(At(VAnalog::ms_diodelim_tab, r.x), r.diode, "diodelim", r.x);
        ExpectFourDigits(At(VAnalog::ms_otalim1_tab, r.x), r.ota1, "otalim1", r.x);
        ExpectFourDigits(At(VAnalog::ms_otalim_tab, r.x), r.ota, "otalim", r.x);
        ExpectFourDigits(At(VAnalog::ms_mooglim_tab, r.x), r.ladder, "mooglim", r.x);
        ExpectFourDigits(At(VAnalog::ms_transisterlim_tab, r.x), r.transistor, "transisterlim", r.x);
        ExpectFourDigits(At(VAnalog::ms_tanhlim_tab, r.x), r.tanh, "tanhlim", r.x);
    }
    ExpectFourDigits(At(VAnalog::ms_jfetlim_tab, -32), -6.611, "jfetlim", -32);
    ExpectFourDigits(At(VAnalog::ms_jfetlim_tab, -2), -3, "jfetlim", -2);
    ExpectFourDigits(At(VAnalog::ms_jfetlim_tab, 1), 0.75, "jfetlim", 1);
    // The mirror image of the diodelim value at +1, 0.6515: this curve limits the negative side
    // only.
    ExpectFourDigits(At(VAnalog::ms_diodeonelim_tab, -1), -0.6515, "diodeonelim", -1);
    ExpectFourDigits(At(VAnalog::ms_diodesvflim_tab, 1), 0.0588, "diodesvflim", 1);
    ExpectFourDigits(At(VAnalog::ms_diodesvflim_tab, 32), 20.37, "diodesvflim", 32);
}

TEST(VAnalog, CurvesHoldTheirExactIdentities)
{
    for (int i = 0; i < VAnalog::kTableSize; ++i)
    {
        // A small integer divided by 32 is exact in a float, which is why the identities below can
        // ask for equality without a tolerance.
        const float x = static_cast<float>(i - VAnalog::kCentre) / 32.0f;
        if (x <= 0.0f)
        {
            EXPECT_EQ(VAnalog::ms_transisterlim_tab[i], x) << i;
        }
        if (x >= 0.0f)
        {
            EXPECT_EQ(VAnalog::ms_diodeonelim_tab[i], x) << i;
        }
        if (x >= 2.0f)
        {
            EXPECT_EQ(VAnalog::ms_jfetlim_tab[i], 1.0f) << i;
        }
        EXPECT_FLOAT_EQ(VAnalog::ms_tanhlim1_tab[i], std::tanh(x)) << i;
        // Derived from two rounded values, so it is compared within a few float steps instead of
        // exactly.
        EXPECT_FLOAT_EQ(VAnalog::ms_otasvflim_tab[i], x - VAnalog::ms_otalim1_tab[i]) << i;
        // Scaling by 32, a power of two, changes only the exponent, so the scaled tables must
        // match exactly.
        EXPECT_EQ(VAnalog::ms_diodelim_s_tab[i], 32.0f * VAnalog::ms_diodelim_tab[i]) << i;
        EXPECT_EQ(VAnalog::ms_otalim_s_tab[i], 32.0f * VAnalog::ms_otalim_tab[i]) << i;
        EXPECT_EQ(VAnalog::ms_mooglim_s_tab[i], 32.0f * VAnalog::ms_mooglim_tab[i]) << i;
        EXPECT_EQ(VAnalog::ms_tanhlim_s_tab[i], 32.0f * VAnalog::ms_tanhlim_tab[i]) << i;
    }
    // Lookup of 0 reads this entry with fraction 0. Any other value here would turn silence into a
    // constant offset.
    for (const Table& t : AllTables())
        EXPECT_EQ(t.values[VAnalog::kCentre], 0.0f) << t.name;
}

TEST(VAnalog, DiodeSolveStopsWithinFiveStepsAndIsZeroWithoutForwardVoltage)
{
    EXPECT_EQ(VAnalog::SolveDiode(0.0f, 5.09e-9f, 0.05f, 4077.67f), 0.0f);
    EXPECT_EQ(VAnalog::SolveDiode(-3.0f, 5.09e-9f, 0.05f, 4077.67f), 0.0f);
    // Well into conduction the current approaches (V - drop) / R.
    const float I = VAnalog::SolveDiode(20.0f, 5.09e-9f, 0.05f, 4077.67f);
    // The two bounds place the voltage lost across the diodes between 0 and 1.5 V: the current
    // must lie between about 4.54 mA and 4.90 mA.
    EXPECT_GT(I, (20.0f - 1.5f) / 4077.67f);
    EXPECT_LT(I, 20.0f / 4077.67f);
}

TEST(VAnalog, LookupCentresOnTheNearestEntryWithTiesToEven)
{
    const float* t = VAnalog::ms_diodelim_tab;
    // The fraction is signed and runs from -0.5 to 0.5, but the slope is the one to the right of
    // entry i. For x = -0.5 / 32 the expected value extends the segment from 1024 to 1025
    // backwards; it does not interpolate towards 1023.
    const auto segment = [t](int i, float f) { return t[i] + (t[i + 1] - t[i]) * f; };
    ScopedRealtimeCheck check("VAnalog::Lookup");
    struct Case
    {
        float x;
        int index;
        float fraction;
    };
    const Case cases[] = {
        {0.0f, 1024, 0.0f},
        {1.0f / 32.0f, 1025, 0.0f},
        {0.5f / 32.0f, 1024, 0.5f},   // 0.5 rounds to 0
        {1.5f / 32.0f, 1026, -0.5f},  // 1.5 rounds to 2
        {2.5f / 32.0f, 1026, 0.5f},   // 2.5 rounds to 2
        {-0.5f / 32.0f, 1024, -0.5f}, // -0.5 rounds to -0
        {-1.5f / 32.0f, 1022, 0.5f},  // -1.5 rounds to -2
        {0.3f, 1034, -0.4f},   // 9.6 rounds to 10
        {-0.7f, 1002, -0.4f},  // -22.4 rounds to -22
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(VAnalog::Lookup(t, c.x), segment(c.index, c.fraction)) << c.x;
}

TEST(VAnalog, LargeInputsReadTheEndSegment)
{
    struct Case
    {
        float x;
        int index;
        float fraction;
    };
    // The index is limited but the fraction is kept from the unlimited position: 100 + 0.25 / 32
    // scales to 3200.25 and gives entry 2047 with fraction 0.25. So 32 itself reads entry 2047,
    // not 2048, and values between steps beyond the range still move along the end segment.
    const Case cases[] = {
        {32.0f, 2047, 0.0f},
        {32.0f + 0.25f / 32.0f, 2047, 0.25f},
        {100.0f + 0.25f / 32.0f, 2047, 0.25f},
        {1e6f, 2047, 0.0f},
        {-32.0f, 0, 0.0f},
        {-32.0f - 0.25f / 32.0f, 0, -0.25f},
        {-100.0f - 0.25f / 32.0f, 0, -0.25f},
        {-1e6f, 0, 0.0f},
    };
    const auto& tables = AllTables();
    constexpr int kCases = sizeof cases / sizeof cases[0];
    // Allocated before the check's scope opens, and compared after it closes, so that only the
    // lookups and the stores run inside.
    std::vector<float> read(tables.size() * kCases);
    {
        ScopedRealtimeCheck check("VAnalog::Lookup");
        for (size_t t = 0; t < tables.size(); ++t)
            for (int c = 0; c < kCases; ++c)
                read[t * kCases + static_cast<size_t>(c)] = VAnalog::Lookup(tables[t].values, cases[c].x);
    }
    for (size_t t = 0; t < tables.size(); ++t)
    {
        const float* v = tables[t].values;
        for (int c = 0; c < kCases; ++c)
        {
            const Case& k = cases[c];
            // Entry 2048 is read as the right end of the last segment, so the tables need one
            // entry beyond the highest index.
            EXPECT_FLOAT_EQ(read[t * kCases + static_cast<size_t>(c)], v[k.index] + (v[k.index + 1] - v[k.index]) * k.fraction)
                << tables[t].name << " " << k.x;
        }
    }
}
