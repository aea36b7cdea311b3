#pragma once
// The "Tin Can Verb" effect: eight damped feedback combs and four series
// all-pass sections per channel, bent by Size (the cube of the control),
// Pinch (shorter combs) and Squeeze (every tuning towards one length).
// Freeze holds the tail.

#include "VBufferPow2.h"
#include "VDSPNodeTmpl.h"

namespace VDSP {

class VReverbS : public VDSPNodeTmpl<VReverbS>
{
public:
    V_DECLARE_CLASS(VReverbS)

    enum Port : int
    {
        kSize = 0,
        kDecayTime = 1,
        kDamp = 2,
        kPinch = 3,
        kSqueeze = 4,
        kFreeze = 5,
        kWetMix = 6,
    };
    static constexpr int kCombs = 16;
    static constexpr int kAllPasses = 8;
    // Tunings in seconds: combs 0..7 and all-passes 0..3 left, then right.
    static const float sc_combTuning[kCombs];
    static const float sc_allPassTuning[kAllPasses];

    explicit VReverbS(VClass* cls = nullptr) : VDSPNodeTmpl<VReverbS>(cls) {}

    // Set-up only.
    void InitializePorts() override;
    const char* GetDescriptorString() const override { return "Vendrasil/FX/A-ReverbS"; }

    // The comb and all-pass lengths of the derived size, pinch and squeeze
    // at that rate.
    static void ComputeLengths(float s, float p, float q, float rate, int combs[kCombs],
                               int allPasses[kAllPasses]) noexcept;

    class Voice : public VDSPVoiceTmpl<VReverbS>
    {
    public:
        // Set-up only: five seconds per comb, half that per all-pass.
        void PrepareStream(SongInfo* info) override;
        // Audio thread: clears the tail; the lengths are recomputed by the
        // next block.
        void Reset() noexcept override;
        // Audio thread: one stereo block.
        void ProcessBuffer(SongInfo* info) noexcept override;

        float m_size = 0.0f, m_pinch = 0.0f, m_squeeze = 0.0f;
        float m_maxDelay = 5.0f;
        VBufferPow2 m_combBuffers[kCombs];
        int m_combLengths[kCombs] = {};
        float m_combStates[kCombs] = {};
        VBufferPow2 m_allPassBuffers[kAllPasses];
        int m_allPassLengths[kAllPasses] = {};
        int m_writePosition = 0;
        float m_damping = 0.0f;
        float m_inputGain = 0.0f;
        float m_feedback = 0.0f;
        float m_allPassGain = 0.0f;
        // False after construction and Reset: the next block computes the
        // lengths whatever the controls.
        bool m_lengthsValid = false;
        bool m_ready = false;
    };
};

} // namespace VDSP
