/*
 * Checks the output routing table against a copy written out row by row, so that a changed name,
 * channel pair or aux index shows up as a difference. Locations are turned into names, names back
 * into locations, and locations into channels and bus indices. A second naming route starts from a
 * channel number instead and must agree with the pairs. Failures are reported differently by each
 * call: an error text, location 0, or outputs left as they were.
 */
#include "AudioOutputs.h"

#include "ScopedRealtimeCheck.h"

#include <gtest/gtest.h>

#include <string>

using VFoundation::SString;

namespace {

// One expected row. The names are compared in both forms, and an auxIndex of -1 marks a location
// that is not a bus.
struct Location
{
    int location;
    std::string longName;
    std::string shortName;
    unsigned left;
    unsigned right;
    int auxIndex;
};

// The 38 locations, written out from the product's table.
std::vector<Location> AllLocations()
{
    std::vector<Location> table = {{0, "Parent", "Parent", 0, 1, -1}, {1, "Master", "Master", 0, 1, -1}};
    // Location and number are one apart because Parent and Master come first: n = 31 is location
    // 32 on channels 62 and 63.
    for (int n = 1; n <= 31; ++n)
        table.push_back({n + 1, "Sub output " + std::to_string(n), "S " + std::to_string(n), 2u * n, 2u * n + 1, -1});
    // Sub output 32 has no host pair of its own: it sounds on Master's.
    table.push_back({33, "Sub output 32", "S 32", 0, 1, -1});
    // The aux pairs follow directly after channel 63: k = 1 is location 34 on 64 and 65 with index
    // 0, k = 4 is location 37 on 70 and 71 with index 3.
    for (int k = 1; k <= 4; ++k)
        table.push_back({k + 33, "Aux " + std::to_string(k), "A " + std::to_string(k), 62u + 2 * k, 63u + 2 * k, k - 1});
    return table;
}

} // namespace

TEST(AudioOutputs, EveryLocationHasItsNamesChannelsAndBus)
{
    const std::vector<Location> table = AllLocations();
    ASSERT_EQ(table.size(), 38u);
    for (const Location& row : table)
    {
        SCOPED_TRACE(row.longName);
        const auto location = static_cast<AudioOutputs::EAudioOutputs>(row.location);
        EXPECT_EQ(AudioOutputs::GetNameOfOutputLocation(location, false).StdString(), row.longName);
        EXPECT_EQ(AudioOutputs::GetNameOfOutputLocation(location, true).StdString(), row.shortName);
        EXPECT_EQ(AudioOutputs::GetOutputLocationForName(SString(row.longName), false), row.location);
        EXPECT_EQ(AudioOutputs::GetOutputLocationForName(SString(row.shortName), true), row.location);

        // Start values that no row expects, so a call that leaves an output unwritten is noticed.
        unsigned left = 999, right = 999;
        int auxIndex = 99;
        bool isBus = false;
        {
            TorvaTest::ScopedRealtimeCheck check("routing look-ups");
            AudioOutputs::GetChannelsForOutputLocation(location, left, right);
            isBus = AudioOutputs::IsOutputBuss(location, auxIndex);
        }
        EXPECT_EQ(left, row.left);
        EXPECT_EQ(right, row.right);
        EXPECT_EQ(isBus, row.auxIndex >= 0);
        EXPECT_EQ(auxIndex, row.auxIndex);
    }
}

TEST(AudioOutputs, NameLookupsMatchOneFormExactly)
{
    struct Case
    {
        const char* text;
        bool shortName;
        int expected;
    };
    // A miss gives 0, which is also Parent's location, so callers cannot tell the two apart by the
    // result. Letter case, a trailing space or the wrong form is enough to miss.
    const Case cases[] = {
        {"S 1", false, 0},          {"S 1", true, 2},         {"Sub output 1", true, 0}, {"sub output 1", false, 0},
        {"Sub output 1 ", false, 0}, {"Parent", true, 0},      {"Aux 4", false, 37},      {"A 4", true, 37},
        {"", false, 0},             {"ERROR", false, 0},      {"Master", true, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AudioOutputs::GetOutputLocationForName(SString(c.text), c.shortName), c.expected)
            << '"' << c.text << "\" short " << c.shortName;
}

TEST(AudioOutputs, HostPinsAndMixChannelsAreNamedByTheirPair)
{
    for (unsigned channel = 0; channel < 64; ++channel)
    {
        // Both channels of a pair give the same number by integer division: 2 and 3 give 1, 62 and
        // 63 give 31.
        const std::string expected = channel < 2 ? "Master" : "Sub output " + std::to_string(channel / 2);
        EXPECT_EQ(AudioOutputs::GetNameOfOutputPair(channel, false).StdString(), expected) << channel;
    }
    EXPECT_EQ(AudioOutputs::GetNameOfOutputPair(63, true).StdString(), "S 31");
    // The aux pairs of the mix table, never Sub output 32.
    EXPECT_EQ(AudioOutputs::GetNameOfOutputPair(64, false).StdString(), "Aux 1");
    EXPECT_EQ(AudioOutputs::GetNameOfOutputPair(65, false).StdString(), "Aux 1");
    EXPECT_EQ(AudioOutputs::GetNameOfOutputPair(66, false).StdString(), "Aux 2");
    EXPECT_EQ(AudioOutputs::GetNameOfOutputPair(71, true).StdString(), "A 4");
    EXPECT_EQ(AudioOutputs::GetNameOfOutputPair(72, false).StdString(), "ERROR!");
    EXPECT_EQ(AudioOutputs::GetNameOfOutputPair(0xFFFFFFFFu, true).StdString(), "ERROR!");
}

TEST(AudioOutputs, ValuesOutsideTheTableAreErrors)
{
    for (int value : {-1, 38, 1000})
    {
        SCOPED_TRACE(value);
        const auto location = static_cast<AudioOutputs::EAudioOutputs>(value);
        EXPECT_EQ(AudioOutputs::GetNameOfOutputLocation(location, false).StdString(), "ERROR");
        EXPECT_EQ(AudioOutputs::GetNameOfOutputLocation(location, true).StdString(), "ERROR");
        // The channels keep what the caller put in for an invalid location, whereas the bus query
        // overwrites its index with -1.
        unsigned left = 7, right = 9;
        AudioOutputs::GetChannelsForOutputLocation(location, left, right);
        EXPECT_EQ(left, 7u);
        EXPECT_EQ(right, 9u);
        int auxIndex = 5;
        EXPECT_FALSE(AudioOutputs::IsOutputBuss(location, auxIndex));
        EXPECT_EQ(auxIndex, -1);
    }
}
