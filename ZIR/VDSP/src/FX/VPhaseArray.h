#pragma once
// The "PhaseMod Array" effect: up to four detuned parabolic-sine oscillators
// whose phases the input pushes, panned across the field and gated by an
// envelope follower on the input.

#include "EnvelopeFollower.h"
#include "VDSPConvertTimeBeat.h"
#include "VDSPNodeTmpl.h"

namespace VDSP {

class VPhaseArray : public VDSPNodeTmpl<VPhaseArray>
{
public:
    V_DECLARE_CLASS(VPhaseArray)
    VDSP_DECLARE_CONVERT_MODE(VPhaseArray)

    enum Port : int
    {
        kWetMix = 0,
        kPitch = 1,
        kMode = 2,
        kStack = 3,
        kWidth = 4,
        kSpread = 5,
        kAttack = 6,
        kRelease = 7,
        kDepth = 8,
        kDepthComp = 9,
    };
    static constexpr int kOscillators = 4;

    explicit VPhaseArray(VClass* cls = nullptr) : VDSPNodeTmpl<VPhaseArray>(cls) {}

    // Set-up only; the first call makes the shared mode converter.
    void InitializePorts() override;
    const char* GetDescriptorString() const override { return "Vendrasil/FX/A-PhaseArrayS"; }

    // Audio thread: a cubic stand-in for sin(2 pi q), peaking near 1.0007.
    static float ParabolicSine(float q) noexcept;
    // Audio thread: each oscillator's pitch in octaves for a mode.
    static void Pitches(int mode, float pitch, float c, float out[kOscillators]) noexcept;
    // Audio thread: each oscillator's amplitude for a stack value 1..4.
    static void Amplitudes(float stack, float out[kOscillators]) noexcept;

    class Voice : public VDSPVoiceTmpl<VPhaseArray>
    {
    public:
        // Audio thread.
        void Reset() noexcept override;
        // Audio thread: one stereo block.
        void ProcessBuffer(SongInfo* info) noexcept override;

        EnvelopeFollower3 m_follower;
        float m_phase[kOscillators] = {};
    };
};

} // namespace VDSP
