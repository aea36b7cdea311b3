/*
 * Keeps two parallel name tables for the modulation sources, both indexed directly by the enum
 * value.
 */
#include "Defines.h"

namespace Defines {

namespace {
// The order must match the enum; a missing entry would still compile and leave a null pointer at
// the end.
constexpr const char* kQuellixSourceNames[kNumberOfQuellixSources] = {
    "ActualParameter", "AmpEnvelope", "FreeEnvelope", "Velocity", "Random",   "Slot1",      "Slot2",
    "Slot3",           "Slot4",       "Slot5",        "Slot6",    "Slot7",    "Slot8",      "Slot9",
    "Slot10",          "Slot11",      "Slot12",       "Slot13",   "Slot14",   "Slot15",     "Slot16",
    "Macro1",          "Macro2",      "Macro3",       "Macro4",   "ModWheel", "PitchWheel", "ChannelPress",
    "Transport",
};
} // namespace

const char* const kShortQuellixNames[kNumberOfQuellixSources] = {
    "Src",  "A-En", "F-En", "Vel",  "Rnd",  "S 1", "S 2", "S 3",   "S 4",   "S 5",
    "S 6",  "S 7",  "S 8",  "S 9",  "S 10", "S 11", "S 12", "S 13", "S 14", "S 15",
    "S 16", "M 1",  "M 2",  "M 3",  "M 4",  "Mod", "Pch", "Press", "Tprt",
};

const char* ToString(QuellixSources source) noexcept
{
    // The count itself, 29, is rejected too, since the last valid index is 28.
    if (source < 0 || source >= kNumberOfQuellixSources) return "";
    return kQuellixSourceNames[source];
}

} // namespace Defines
