#pragma once
// The "Audio Freezer" effect, one node per channel: while the Gate is open it
// captures a tempo-locked loop from the next sixteenth note and plays it as
// cross-faded grains that creep, jump and scratch; a closed Gate fades back
// to the input, which it keeps recording.

#include "VBufferPow2.h"
#include "VDSPNodeTmpl.h"
#include "VRandom.h"

namespace VDSP {

class VAudioFreeze : public VDSPNodeTmpl<VAudioFreeze>
{
public:
    V_DECLARE_CLASS(VAudioFreeze)

    enum Port : int
    {
        kGate = 0,
        kLoopLength = 1,
        kGrainLength = 2,
        kSync = 3,
        kSmooth = 4,
        kScratch = 5,
        kSpeed = 6,
        kJumpManual = 7,
        kJumpRand = 8,
        kWetMix = 9,
    };
    static constexpr int kLoopLengthItems = 16;
    // The loop length in beats of each LoopLength item.
    static const float sc_loopBeats[kLoopLengthItems];

    class ConvertLoopLength : public VConvertEnum
    {
    public:
        V_DECLARE_CLASS(ConvertLoopLength)
        explicit ConvertLoopLength(VClass* cls = nullptr);
        ConvertLoopLength(const ConvertLoopLength&) = default;
        ConvertLoopLength& operator=(const ConvertLoopLength&) = default;
        ~ConvertLoopLength() override;
        static ConvertLoopLength* GetConvertor();
        static ConvertLoopLength* s_ConvertLoopLength;
    };

    explicit VAudioFreeze(VClass* cls = nullptr);
    // Set-up only: a copy's GrainLength reads its own Sync, not the source's.
    VAudioFreeze& operator=(const VAudioFreeze& other);

    // Set-up only; the first call makes the shared converters.
    void InitializePorts() override;
    const char* GetDescriptorString() const override { return "Vendrasil/FX/A-AudioFreeze"; }

    class Voice : public VDSPVoiceTmpl<VAudioFreeze>
    {
    public:
        Voice();
        // Set-up only: two seconds at the highest rate.
        void PrepareStream(SongInfo* info) override;
        // Set-up only.
        void SetMaxDelay(float samples);
        // Audio thread.
        void Reset() noexcept override;
        // Audio thread: one mono block.
        void ProcessBuffer(SongInfo* info) noexcept override;

        VFoundation::VRand m_random;
        VBufferPow2 m_loop;
        bool m_gateWasOpen = false;
        bool m_armed = false;
        bool m_crossFading = false;
        bool m_recording = true;
        int m_writePosition = 0;
        int m_recordedCount = 0;
        int m_loopLengthSamples = 0;
        double m_startPosition = 0.0;
        float m_previousInput = 0.0f;
        float m_maxDelay = 0.0f;
        float m_crossFadePosition = 0.0f;
        float m_crossFadeLength = 0.0f;
        float m_invCrossFadeLength = 1.0f;
        float m_loopLength = 1.0f;
        float m_invLoopLength = 1.0f;
        float m_basePosition = 0.0f;
        float m_grainCounter = 0.0f;
        float m_readPosition = 0.0f;
        float m_oldReadPosition = 0.0f;
        float m_wetMuted = 1.0f;
        float m_dryGain = 1.0f;
        float m_wetGain = 0.0f;

    private:
        void ComputeLoopLength(float beats, const SongInfo& info) noexcept;
    };

private:
    VObjectRef<VConvertTimeBeat> m_grainConvert;
};

} // namespace VDSP
