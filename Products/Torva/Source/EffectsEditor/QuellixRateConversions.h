#pragma once
// The rate texts of the modulation editors: free rates in hertz, synced
// rates as one of the 51 note lengths the modulator plays. Both directions
// use the modulator's own entry rule, so a text never names a division the
// audio does not play. Editor thread.

#include "SString.h"

namespace QuellixRateConversions {

constexpr int kNumberOfSyncEntries = 51;
// What a synced text that names no entry gives: entry 33, "1/8".
constexpr float kUnknownSyncValue = 0.67f;

// v^5 x 249.99998 + 0.00001, in single precision as the modulator computes it.
float FreeRateInHertz(float value);
// "%0.2f" from 1 Hz up, "%0.5f" below, in the C locale's form.
VFoundation::SString FreeRateText(float value);
// A trailing "Hz" (either case) and the blanks go, the number is clamped to
// 0.00001..250 and mapped back through the exact inverse.
float FreeRateValue(const VFoundation::SString& text);

// Entry k of the table, "256" .. "1 T", "1/2" .. "1/256 T"; empty outside.
const VFoundation::SString& SyncEntryText(int entry);
// The text of the entry the modulator plays for the value.
VFoundation::SString SyncRateText(float value);
// A trailing "note" and the blanks go; a text equal to an entry (blanks and
// case aside) gives k / 50, anything else kUnknownSyncValue.
float SyncRateValue(const VFoundation::SString& text);

} // namespace QuellixRateConversions
