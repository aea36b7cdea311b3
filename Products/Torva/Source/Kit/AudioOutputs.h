#pragma once
// The output locations a pad, layer, engine, aux bus or preview voice can be
// routed to: their names (stored by long name in files), their channel pairs
// in the block's table of 72 channels (64 host outputs, then the four aux
// pairs) and the look-ups between them.

#include "SString.h"

class AudioOutputs
{
public:
    enum EAudioOutputs : int
    {
        kParent = 0, // the object's parent in the mix
        kMaster = 1,
        kSubOutput1 = 2, // .. kSubOutput1 + 31: "Sub output 1" .. "Sub output 32"
        kSubOutput32 = 33,
        kAux1 = 34, // .. kAux4: the four global aux buses
        kAux4 = 37,
        kNumberOfOutputLocations = 38,
    };

    static constexpr const char kErrorName[] = "ERROR";
    static constexpr const char kErrorPairName[] = "ERROR!";

    // The table's name; "ERROR" for a value outside it. Editor thread.
    static VFoundation::SString GetNameOfOutputLocation(EAudioOutputs location, bool shortName);
    // The first location whose name in that form equals the text byte for
    // byte; Parent when none does. Editor and job threads.
    static EAudioOutputs GetOutputLocationForName(const VFoundation::SString& name, bool shortName);
    // Sets the pair from the table; a value outside it leaves both untouched.
    // Sub output 32 has no host pair of its own and sounds on Master's.
    // Audio thread.
    static void GetChannelsForOutputLocation(EAudioOutputs location, unsigned& left, unsigned& right) noexcept;
    // The name of the first location from Master on whose pair holds the
    // channel (the host's pin names for 0 .. 63); "ERROR!" when none does.
    // Editor thread.
    static VFoundation::SString GetNameOfOutputPair(unsigned channel, bool shortName);
    // True for Aux 1 .. 4 with auxIndex 0 .. 3; otherwise false with -1. Audio thread.
    static bool IsOutputBuss(EAudioOutputs location, int& auxIndex) noexcept;
};
