/*
 * Maps output locations to names and channel pairs through one table of names and a few index
 * formulas. The table is built on first use and is then only read, in both directions: from
 * location to name, and by a linear search from name to location. The channel formulas stand apart
 * from it, and GetNameOfOutputPair joins the two by trying each location's pair until one holds
 * the channel.
 */
#include "AudioOutputs.h"

#include "Defines.h"

#include <array>
#include <cstdio>
#include <string>

using VFoundation::SString;

namespace {

struct LocationNames
{
    std::string longName;
    std::string shortName;
};

// Built once; the names never change.
const std::array<LocationNames, AudioOutputs::kNumberOfOutputLocations>& Names()
{
    // Initialisation of a local static is thread-safe, so the first call may come from any thread.
    static const auto table = [] {
        std::array<LocationNames, AudioOutputs::kNumberOfOutputLocations> names;
        names[AudioOutputs::kParent] = {"Parent", "Parent"};
        names[AudioOutputs::kMaster] = {Defines::kMasterBussName, "Master"};
        char longName[32];
        char shortName[16];
        for (int location = AudioOutputs::kSubOutput1; location <= AudioOutputs::kSubOutput32; ++location)
        {
            // Location 2 is sub output 1 and location 33 is sub output 32.
            const int n = location - 1;
            std::snprintf(longName, sizeof longName, "Sub output %d", n);
            std::snprintf(shortName, sizeof shortName, "S %d", n);
            names[location] = {longName, shortName};
        }
        for (int location = AudioOutputs::kAux1; location <= AudioOutputs::kAux4; ++location)
        {
            // Location 34 is aux 1 and location 37 is aux 4. GetChannelsForOutputLocation uses the
            // same offset.
            const int k = location - 33;
            std::snprintf(longName, sizeof longName, "Aux %d", k);
            std::snprintf(shortName, sizeof shortName, "A %d", k);
            names[location] = {longName, shortName};
        }
        return names;
    }();
    return table;
}

// The enum has int as its underlying type, so a cast value can lie outside the table; this is
// checked before indexing.
bool IsInTable(int location)
{
    return location >= 0 && location < AudioOutputs::kNumberOfOutputLocations;
}

} // namespace

SString AudioOutputs::GetNameOfOutputLocation(EAudioOutputs location, bool shortName)
{
    if (!IsInTable(location)) return SString(kErrorName);
    const LocationNames& names = Names()[static_cast<size_t>(location)];
    return SString(shortName ? names.shortName : names.longName);
}

AudioOutputs::EAudioOutputs AudioOutputs::GetOutputLocationForName(const SString& name, bool shortName)
{
    for (int location = 0; location < kNumberOfOutputLocations; ++location)
    {
        const LocationNames& names = Names()[static_cast<size_t>(location)];
        if ((shortName ? names.shortName : names.longName) == name.StdString())
            return static_cast<EAudioOutputs>(location);
    }
    // An unknown name cannot be told apart from the text "Parent" by the result.
    return kParent;
}

void AudioOutputs::GetChannelsForOutputLocation(EAudioOutputs location, unsigned& left, unsigned& right) noexcept
{
    if (location == kParent || location == kMaster || location == kSubOutput32)
    {
        // Sub output 32's pair by the pattern (64, 65) is Aux 1's: it is
        // heard as Master instead of leaking into the aux bus.
        left = 0;
        right = 1;
    }
    else if (location >= kSubOutput1 && location < kSubOutput32)
    {
        // Sub output 1 gives channels 2 and 3, as Master has 0 and 1. Sub output 31 gives 62 and
        // 63, the last host pair.
        const unsigned n = static_cast<unsigned>(location) - 1;
        left = 2 * n;
        right = 2 * n + 1;
    }
    else if (location >= kAux1 && location <= kAux4)
    {
        // Aux 1 gives 64 and 65, aux 4 gives 70 and 71, the end of the 72 channels.
        const unsigned k = static_cast<unsigned>(location) - 33;
        left = 62 + 2 * k;
        right = 63 + 2 * k;
    }
}

SString AudioOutputs::GetNameOfOutputPair(unsigned channel, bool shortName)
{
    // Starts at Master because Parent has the same pair. Channel 0 thus gives Master, channel 5
    // gives sub output 2 (4 and 5), and channel 64 gives aux 1, since sub output 32 reports 0 and
    // 1.
    for (int location = kMaster; location < kNumberOfOutputLocations; ++location)
    {
        unsigned left = 0, right = 0;
        GetChannelsForOutputLocation(static_cast<EAudioOutputs>(location), left, right);
        if (channel == left || channel == right)
            return GetNameOfOutputLocation(static_cast<EAudioOutputs>(location), shortName);
    }
    return SString(kErrorPairName);
}

bool AudioOutputs::IsOutputBuss(EAudioOutputs location, int& auxIndex) noexcept
{
    if (location >= kAux1 && location <= kAux4)
    {
        auxIndex = location - kAux1;
        return true;
    }
    auxIndex = -1;
    return false;
}
