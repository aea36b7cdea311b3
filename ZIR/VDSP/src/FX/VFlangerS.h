#pragma once
// The "Flanger" effect: each channel through a short line whose delay a
// raised-cosine LFO sweeps, the right LFO at a phase offset; the tap is fed
// back through the soft saturator and a 40 Hz tracker.

#include "VBufferPow2.h"
#include "VDSPConvertTimeBeat.h"
#include "VDSPNodeTmpl.h"

namespace VDSP {

class VFlangerS : public VDSPNodeTmpl<VFlangerS>
{
public:
    V_DECLARE_CLASS(VFlangerS)
    VDSP_DECLARE_CONVERT_MODE(VFlangerS)

    enum Port : int
    {
        kFreq = 0,
        kDepth = 1,
        kPos = 2,
        kFeedback = 3,
        kSpread = 4,
        kPhase = 5,
        kMode = 6,
        kWetMix = 7,
    };

    explicit VFlangerS(VClass* cls = nullptr) : VDSPNodeTmpl<VFlangerS>(cls) {}

    // Set-up only; the first call makes the shared mode converter.
    void InitializePorts() override;
    const char* GetDescriptorString() const override { return "Vendrasil/FX/A-FlangerS"; }

    class Voice : public VDSPVoiceTmpl<VFlangerS>
    {
    public:
        // Set-up only: sizes the lines from the highest rate.
        void PrepareStream(SongInfo* info) override;
        // Audio thread: clears the lines and the sweep; keeps sizes and k40.
        void Reset() noexcept override;
        // Audio thread: one stereo block.
        void ProcessBuffer(SongInfo* info) noexcept override;

        VBufferPow2 m_lineL;
        VBufferPow2 m_lineR;
        float m_guard = 1e-8f;
        int m_writeIndex = 0;
        float m_capacity = 0.0f;
        float m_delayL = 0.0f;
        float m_delayR = 0.0f;
        float m_trackerL = 0.0f;
        float m_trackerR = 0.0f;
        float m_phase = 0.0f;
        float m_k40 = 0.0f;
        float m_requestedLength = 0.0f;
        // False until both lines exist: the node then passes its input.
        bool m_ready = false;
    };
};

} // namespace VDSP
