#pragma once
// Tooltip texts of pitch knobs: coarse in semitones ("+6.00"), fine in whole
// cents ("-50"), each between the caller's prefix and suffix. Stateless.

#include "VString.h"

class ToolTipCoarsePitchProvider
{
public:
    // The normalised value as 24 x value - 12 semitones, two decimals, signed.
    static void GetToolTipText(const VFoundation::VString& prefix, float value, const VFoundation::VString& suffix,
                               VFoundation::VString& text);
};

class ToolTipFinePitchProvider
{
public:
    // The normalised value as 100 x (2 x value - 1) cents, truncated, signed.
    static void GetToolTipText(const VFoundation::VString& prefix, float value, const VFoundation::VString& suffix,
                               VFoundation::VString& text);
};
