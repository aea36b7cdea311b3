#include "Defines.h"

namespace Defines {

namespace {
constexpr const char* kQuellixSourceNames[kNumberOfQuellixSources] = {
    "ActualParameter", "AmpEnvelope", "FreeEnvelope", "Velocity", "Random",   "Slot1",      "Slot2",
    "Slot3",           "Slot4",       "Slot5",        "Slot6",    "Slot7",    "Slot8",      "Slot9",
    "Slot10",          "Slot11",      "Slot12",       "Slot13",   "Slot14",   "Slot15",     "Slot16",
    "Macro1",          "Macro2",      "Macro3",       "Macro4",   "ModWheel", "PitchWheel", "ChannelPress",
    "Transport",
};
} // namespace

const char* ToString(QuellixSources source) noexcept
{
    if (source < 0 || source >= kNumberOfQuellixSources) return "";
    return kQuellixSourceNames[source];
}

} // namespace Defines
