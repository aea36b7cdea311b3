#pragma once
// For tests only: a probe node for effect slots. Its eighteen control inputs
// (range 0 .. 2, so a value in units differs from its normalised value)
// record every normalised value set on them, in order; its audio path
// multiplies by a fixed gain (1 passes through). Stereo, or mono for the
// types built from two mono nodes. One control output (a meter) whose value
// a test sets. The class record is in EffectSlotTests.cpp.

#include "DSPTestSupport.h"
#include "Effect.h"
#include "VDSPPortControlIn.h"

#include <array>

namespace TorvaTest {

struct ProbeLog
{
    struct Entry
    {
        int input;
        float value01;
    };
    std::array<Entry, 4096> entries{};
    int count = 0;

    void Record(int input, float value01) noexcept
    {
        if (count < static_cast<int>(entries.size())) entries[static_cast<size_t>(count++)] = {input, value01};
    }
    void Clear() noexcept { count = 0; }
};

class VEffectProbe : public VDSP::VDSPNodeTmpl<VEffectProbe>
{
public:
    V_DECLARE_CLASS(VEffectProbe)
    static constexpr int kControlInputs = 18;

    explicit VEffectProbe(VFoundation::VClass* cls = nullptr) : VDSPNodeTmpl<VEffectProbe>(cls) {}

    void InitializePorts() override;
    const char* GetDescriptorString() const override { return "Test/FX/A-EffectProbe"; }

    class Voice : public VDSPVoiceTmpl<VEffectProbe>
    {
    public:
        void Reset() override { ++GetNode()->resets; }
        void ProcessBuffer(VDSP::SongInfo* info) override;
    };

    // The first control output of the first voice, as the audio side would
    // write a meter; false before the node has a voice.
    bool SetMeter(float value)
    {
        VDSPVoice* voice = GetVoiceCount() > 0 ? GetVoice(0) : nullptr;
        float* out = voice && voice->GetControlOutCount() > 0 ? voice->GetControlOutPtr(0) : nullptr;
        if (!out) return false;
        *out = value;
        return true;
    }

    // Set before InitializePorts.
    int channels = 2;
    float gain = 1.0f;
    int blocks = 0;
    int resets = 0;
    ProbeLog log;
};

using ProbeRef = VFoundation::VObjectRef<VEffectProbe>;

// A probe with its ports built: stereo, or mono for a pair.
ProbeRef MakeProbe(int channels, float gain = 1.0f);

// The types built from two mono nodes.
inline bool IsPairType(int type)
{
    return type == Effect::kPhaser || (type >= Effect::kCombFilter && type <= Effect::kJapanFilter);
}

// Probe nodes installed in a slot for `type`; a pair for the pair types.
struct ProbeSlot
{
    ProbeSlot(int type, VDSP::SongInfo* info, float gain = 1.0f, bool loadDefault = false);
    VFoundation::VObjectRef<Effect> effect;
    ProbeRef first;
    ProbeRef second; // empty unless a pair type
};

} // namespace TorvaTest
