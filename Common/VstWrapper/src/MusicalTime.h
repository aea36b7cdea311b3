#pragma once
// The shell's view of the song position for one block, handed to
// CPluginWrapperLite::ProcessData; the wrapper turns it into the VST 2 time
// record the instrument asks for.

#include <cstdint>

namespace Vst2Standalone {

struct MusicalTime
{
    double tempo;
    int32_t playing; // non-zero: the transport runs
    double ppqPosition;
    int32_t timeSignatureNumerator;
    int32_t timeSignatureDenominator;
    int32_t samplePosition;
    int32_t cycleActive; // non-zero: the cycle below loops
    double cycleStart;
    double cycleEnd;
};

} // namespace Vst2Standalone
