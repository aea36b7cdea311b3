#pragma once
// Note-value texts of tempo-synced controls.

namespace VDSP {

// Decimal text of a positive value in at most width characters ("large" when
// it does not fit); buffer holds width + 1 bytes.
void long2string(long value, char* buffer, int width, bool padded, bool forcedSign);

class VTempo
{
public:
    // Text of the note value whose base-2 logarithm is power, counted so that
    // 0 is a quarter note (1/4) and 2 a whole note (1), with "t" for triplets
    // and "d" for dotted values; "0" at or below -limit. Without exact, values
    // on a straight, dotted or triplet step are marked with a leading "=".
    // The buffer holds size + 1 bytes. Not re-entrant within one thread.
    static void BeatPowerToString(char* buffer, int size, double power, bool exact, double limit);
};

} // namespace VDSP
