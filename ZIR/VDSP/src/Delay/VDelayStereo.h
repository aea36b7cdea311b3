#pragma once
// The "Delay" effect: a tempo-syncable stereo echo with feedback through a
// high cut and a low cut, a swing that moves one side's tap closer, a
// mono-sum mode and a dry/wet mix. A new time is reached at a constant speed
// ratio, so retiming bends the pitch like tape instead of clicking.

#include "VBufferPow2.h"
#include "VDSPConvertTimeBeat.h"
#include "VDSPNodeTmpl.h"

namespace VDSP {

class VDelayStereo : public VDSPNodeTmpl<VDelayStereo>
{
public:
    V_DECLARE_CLASS(VDelayStereo)

    enum Port : int
    {
        kTime = 0,
        kSync = 1,
        kFeedback = 2,
        kSwing = 3,
        kSumInput = 4,
        kLowCut = 5,
        kHighCut = 6,
        kWetMix = 7,
    };

    explicit VDelayStereo(VClass* cls = nullptr);
    // Set-up only: a copy's Time reads its own Sync, not the source's.
    VDelayStereo& operator=(const VDelayStereo& other);

    void InitializePorts() override;
    const char* GetDescriptorString() const override { return "Vendrasil/Delay/A-DelayStereo"; }

    class Voice : public VDSPVoiceTmpl<VDelayStereo>
    {
    public:
        // Set-up only: rings of eight seconds at the highest rate.
        void PrepareStream(SongInfo* info) override;
        // Set-up only: both rings to the smallest power of two holding the
        // rounded maximum, reallocated and zeroed only when that changes.
        void SetMaxDelay(float samples);
        // Audio thread: the glides back to their start, the rings zeroed.
        void Reset() noexcept override;
        // Audio thread: zeroes both rings.
        void ClearBuffers() noexcept;
        // Audio thread: one stereo block.
        void ProcessBuffer(SongInfo* info) noexcept override;

        float m_tapFactor[2] = {1.0f, 1.0f};
        float m_factorSmoothing = 0.03125f;
        float m_currentDelay = 5.0f;
        float m_lastDelayTarget = 5.0f;
        float m_delayIncrement = 0.0f;
        float m_highCut[2] = {0.0f, 0.0f};
        float m_lowCut[2] = {0.0f, 0.0f};
        float m_wet = 1.0f, m_dry = 1.0f, m_feedback = 0.0f;
        int m_writeIndex = 0;
        int m_sumState = 2; // 1 after a block in sum mode, 0 after a stereo one, 2 after Reset
        VBufferPow2 m_ring[2];
        float m_maxDelay = 0.0f;

    private:
        struct Block;
        // Audio thread: ring right takes over the part of ring left that
        // later reads can reach.
        void CopyLiveLine() noexcept;
        template <bool kGliding, bool kSum>
        void Run(const Block& b) noexcept;
    };

private:
    VObjectRef<VConvertTimeBeat> m_timeConvert;
};

} // namespace VDSP
