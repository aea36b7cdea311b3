#pragma once
// What the main object reads of patterns, chains, buses and layers through
// one place each. Where the class is still a stand-in without the reading the
// answer is the stand-in's (a sixteenth-note pattern of its steps, no effects,
// no bus chain or solo, no audio file); the real class's own call is taken as
// soon as it has one.

#include "Effect.h"
#include "EffectChain.h"
#include "VObject.h"

class AudioFile;

namespace ModelQueries {

// Steps per sixteenth note.
template <class Pattern>
double ResolutionOf(const Pattern& pattern) noexcept
{
    if constexpr (requires { pattern.GetPatternResolutionFloatingPoint(); })
        return pattern.GetPatternResolutionFloatingPoint();
    else
        return 1.0;
}

template <class Pattern>
double LengthInQuarterNotes(const Pattern& pattern) noexcept
{
    if constexpr (requires { pattern.GetPatternLengthInQN(); })
        return pattern.GetPatternLengthInQN();
    else
        return 0.25 * static_cast<double>(pattern.GetNumberOfSteps()) / ResolutionOf(pattern);
}

template <class Chain>
VFoundation::VObjectRef<Effect> EffectInSlot(const Chain& chain, int slot) noexcept
{
    if constexpr (requires { chain.GetEffect(slot); })
        return chain.GetEffect(slot);
    else
    {
        // A chain that takes effects (SetEffect) must be read here.
        static_assert(!requires { &Chain::SetEffect; }, "read the chain's slot here");
        return {};
    }
}

// A bus's chain: the aux buses and the master channel.
template <class Bus>
VFoundation::VObjectRef<EffectChain> ChainOf(const Bus* bus) noexcept
{
    if (!bus) return {};
    if constexpr (requires { bus->GetEffectChainRef(); })
        return bus->GetEffectChainRef();
    else
        return {};
}

template <class Bus>
bool IsBusSoloed(const Bus& bus) noexcept
{
    if constexpr (requires { bus.IsSoloed(); })
        return bus.IsSoloed();
    else
        return false;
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

// The layer's own audio-file reference, or null while layers hold none. A
// layer that takes files (SetAudioFile) must be read here: the assertion
// names the place when it lands.
template <class L>
auto* AudioFileSlotOf(L& layer) noexcept
{
    if constexpr (requires { layer.GetAudioFile(); })
        return &layer.GetAudioFile();
    else
    {
        static_assert(!requires { &L::SetAudioFile; }, "read the layer's audio file here");
        return static_cast<VFoundation::VObjectRef<AudioFile>*>(nullptr);
    }
}

// Whether the layer holds that very file with equal markers.
template <class L, class File, class Markers>
bool HoldsAudioFile(const L& layer, const File& file, const Markers& markers) noexcept
{
    if constexpr (requires { layer.GetAudioFile(); layer.GetAudioFileMarkers(); })
        return layer.GetAudioFile() == file && layer.GetAudioFileMarkers() == markers;
    else
    {
        static_assert(!requires { &L::SetAudioFile; }, "compare the layer's audio file and markers here");
        return false;
    }
}

} // namespace ModelQueries
