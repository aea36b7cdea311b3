#pragma once
// The "Chorus" effect: four taps of one mono line around a fixed centre
// delay, each moved by a common sine or cosine LFO and a slow random wander
// of its own; no feedback.

#include "VBufferPow2.h"
#include "VDSPNodeTmpl.h"
#include "VRandom.h"

namespace VDSP {

class VChorusS : public VDSPNodeTmpl<VChorusS>
{
public:
    V_DECLARE_CLASS(VChorusS)

    enum Port : int
    {
        kFreq = 0,
        kDepth = 1,
        kSpread = 2,
        kWetMix = 3,
    };
    static constexpr int kTaps = 4;

    explicit VChorusS(VClass* cls = nullptr) : VDSPNodeTmpl<VChorusS>(cls) {}

    // Set-up only.
    void InitializePorts() override;
    const char* GetDescriptorString() const override { return "Vendrasil/FX/A-ChorusS"; }

    class Voice : public VDSPVoiceTmpl<VChorusS>
    {
    public:
        Voice() { m_random.seed(); }
        // Set-up only: sizes and clears the line from the highest rate.
        void PrepareStream(SongInfo* info) override;
        // Audio thread: new wander; the line keeps its contents.
        void Reset() noexcept override;
        // Audio thread: one stereo block.
        void ProcessBuffer(SongInfo* info) noexcept override;

        VFoundation::VRand m_random;
        VBufferPow2 m_line;
        float m_guard = 1e-8f;
        int m_writeIndex = 0;
        float m_centre = 0.0f;
        float m_depth = 0.0f;
        float m_kd = 0.0f;
        float m_phase = 0.0f;
        float m_wanderPhase = 0.0f;
        float m_current[kTaps] = {};
        float m_target[kTaps] = {};
        float m_step[kTaps] = {};
        float m_lastRate = 0.0f;
        float m_mix = 1.0f;
        // False until the line exists: the node then passes its input.
        bool m_ready = false;

    private:
        // Audio thread: four draws in [-1, 1) into the targets.
        void DrawTargets(float* into) noexcept;
        void Retime(float h) noexcept;
    };
};

} // namespace VDSP
