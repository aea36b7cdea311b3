#pragma once
// The "Bloom" effect: a character delay that switches between a digital, a
// bucket-brigade and a tape model over one shared stereo line, with tempo
// sync, a stereo time offset, feedback with polarity and cross-feedback,
// ping-pong, width, a tone each model reads its own way, slew, freeze and
// reverse. Every repeat passes the chosen model's colouring once more.

#include "BBDDelay.h"
#include "DSPUtility.h"
#include "DelayBuffer.h"
#include "DigitalDelay.h"
#include "SoftSaturator.h"
#include "TapeDelay.h"
#include "VDSPConvertEnum.h"
#include "VDSPConvertTimeBeat.h"
#include "VDSPNodeTmpl.h"

namespace VDSP {

// A two-item list of the node whose items read 0 and 1.
#define VDSP_DECLARE_BLOOM_SWITCH(Name)                                                     \
    class Name : public VConvertEnum                                                        \
    {                                                                                       \
    public:                                                                                 \
        V_DECLARE_CLASS(Name)                                                               \
        explicit Name(VClass* cls = nullptr);                                               \
        Name(const Name&) = default;                                                        \
        Name& operator=(const Name&) = default;                                             \
        ~Name() override;                                                                   \
        static Name* GetConvertor();                                                        \
        static Name* s_convertor;                                                           \
    };

class VDSPBloom : public VDSPNodeTmpl<VDSPBloom>
{
public:
    V_DECLARE_CLASS(VDSPBloom)

    enum Port : int
    {
        kDelayModel = 0,
        kSlewAmount = 1,
        kPingPong = 2,
        kTime = 3,
        kSync = 4,
        kDelayTimeOffset = 5,
        kDelayWidth = 6,
        kFeedback = 7,
        kCrossFeedback = 8,
        kFeedbackPhase = 9,
        kFeedbackFXPosition = 10,
        kDelayTone = 11,
        kFreeze = 12,
        kPlaybackDirection = 13,
    };

    enum Model : int
    {
        kDigital = 0,
        kBBD = 1,
        kTape = 2,
    };

    // Any thread, the audio thread included: the model of a "Delay Model"
    // value, 2 x value rounded (halves up).
    static Model ModelOf(float value) noexcept;

    // The three model names over the port's 0..1 range, without an item
    // count, so stored values keep their thresholds.
    class ConvertDelayMode : public VConvertEnum
    {
    public:
        V_DECLARE_CLASS(ConvertDelayMode)
        explicit ConvertDelayMode(VClass* cls = nullptr);
        ConvertDelayMode(const ConvertDelayMode&) = default;
        ConvertDelayMode& operator=(const ConvertDelayMode&) = default;
        ~ConvertDelayMode() override;
        using VConvertEnum::ConvertFromText;
        using VConvertEnum::ConvertToText;
        float ConvertFromText(const char* text, float mode, ConvertType kind) const override;
        void ConvertToText(float value, char* buffer, int size, float mode, ConvertType kind) const override;
        float GetSnapValue(float value) const override;
        // A plain 0..1 knob, not a list's.
        float GetDisplayPosition(float, float position) const override { return position; }
        int EnumCount() const override { return 0; }
        static ConvertDelayMode* GetConvertor();
        static ConvertDelayMode* s_convertor;
    };
    VDSP_DECLARE_BLOOM_SWITCH(ConvertPingPong)
    VDSP_DECLARE_BLOOM_SWITCH(ConvertFreeze)
    VDSP_DECLARE_BLOOM_SWITCH(ConvertDirection)

    explicit VDSPBloom(VClass* cls = nullptr);
    // Set-up only: a copy's Time reads its own Sync, not the source's.
    VDSPBloom& operator=(const VDSPBloom& other);

    // Set-up only; the first call makes the node's shared converters.
    void InitializePorts() override;
    const char* GetDescriptorString() const override { return "FX/A-Bloom"; }

    class Voice : public VDSPVoiceTmpl<VDSPBloom>, public IDelayBufferFeedbackProcessor
    {
    public:
        Voice();
        // Set-up only: rates and block sizes for the line and the five models.
        void PrepareStream(SongInfo* info) override;
        // Audio thread: clears the line (a frozen loop stays).
        void Reset() noexcept override;
        // Audio thread: one stereo block through the active model.
        void ProcessBuffer(SongInfo* info) noexcept override;
        // Audio thread, from the line's feedback push: the active model's
        // colour on the repeats, in place.
        void ProcessFeedbackModelling(float* left, float* right, int count, float invCount) noexcept override;

        DigitalDelay m_digitalFeedback;
        DelayBuffer m_buffer;
        TapeDelay m_tape;
        BBDDelay m_bbd;
        DigitalDelay m_digital;
        BBDDelay m_bbdFeedback;
        DelayProcessor* m_active = nullptr;
        Gain m_gain{1.0f, 1.0f};
        SoftSaturator m_tapeFeedback;
        float m_rate = 44100.0f;
        VArray1<float> m_workL;
        VArray1<float> m_workR;
        Model m_model = kDigital;
        float m_timeLeftMs = 0.0f;
        float m_timeRightMs = 0.0f;

    private:
        void UpdateDSPParameters(int count, const SongInfo& info) noexcept;
    };

private:
    VObjectRef<VConvertTimeBeat> m_timeConvert;
};

} // namespace VDSP
