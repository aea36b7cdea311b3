#pragma once
// What the main object reads of patterns, chains, buses and layers through
// one place each.

#include "Effect.h"
#include "EffectChain.h"
#include "EffectChainUser.h"
#include "GlobalAux.h"
#include "MasterChannel.h"
#include "MixableObject.h"
#include "StepPattern.h"
#include "VObject.h"

namespace ModelQueries {

// Steps per sixteenth note.
inline double ResolutionOf(const StepPattern& pattern) noexcept
{
    return pattern.GetPatternResolutionFloatingPoint();
}

inline double LengthInQuarterNotes(const StepPattern& pattern) noexcept
{
    return pattern.GetPatternLengthInQN();
}

inline VFoundation::VObjectRef<Effect> EffectInSlot(const EffectChain& chain, int slot) noexcept
{
    return VFoundation::VObjectRef<Effect>(chain.GetEffect(slot));
}

// A bus's chain: the aux buses and the master channel.
inline VFoundation::VObjectRef<EffectChain> ChainOf(const EffectChainUser* bus) noexcept
{
    return bus ? bus->GetEffectChainRef() : VFoundation::VObjectRef<EffectChain>();
}

inline bool IsBusSoloed(const MixableObject& bus) noexcept
{
    return bus.IsSoloed();
}

inline bool IsBusPreFade(const GlobalAux& bus) noexcept
{
    return bus.IsPreFade();
}

inline float PitchOf(const MasterChannel& master) noexcept
{
    return master.GetPitch();
}

} // namespace ModelQueries
