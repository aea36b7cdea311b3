#pragma once
// What the main object reads of patterns, chains, buses and layers through
// one place each. The bus pre-fade switch and the master pitch are not on
// their classes yet: until they are, the answers are no pre-fade and 0.5, and
// the real call is taken as soon as the class has one.

#include "Effect.h"
#include "EffectChain.h"
#include "EffectChainUser.h"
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

template <class Bus>
bool IsBusPreFade(const Bus& bus) noexcept
{
    if constexpr (requires { bus.IsPreFade(); })
        return bus.IsPreFade();
    else
        return false;
}

template <class Master>
float PitchOf(const Master& master) noexcept
{
    if constexpr (requires { master.GetPitch(); })
        return master.GetPitch();
    else
        return 0.5f;
}

} // namespace ModelQueries
