#pragma once
// The transient-designer core: per channel a softplus detector in double
// precision that separates the attack from the sustain, each scaled by its
// parameter into a gain in dB, with a 2048-sample glide on every parameter.
// Linked, channel 0 detects the mean of all channels and gains them all.

#include "TransientDesigner.h"

#include <atomic>
#include <memory>

class TDImpl : public TransientDesigner
{
public:
    static constexpr int kParameterCount = 6;
    enum Parameter : int
    {
        kWetMix = 0,
        kAttack = 1,
        kRelease = 2, // the sustain stage
        kGain = 3,
        kSensitivity = 4,
        kLinked = 5,
    };

    struct ParameterInfo
    {
        char name[32];
        char unit[32];
        float defaultValue;
    };
    static const ParameterInfo s_parameters[kParameterCount];

    class TDChannel
    {
    public:
        virtual ~TDChannel() = default;
        // Set-up: clears the detector and settles the glides on the core's values.
        virtual void Configure(TDImpl* core, double sampleRate) noexcept;
        virtual void BuildCoeffs() noexcept;
        // Audio thread: frames of channelCount channels, one gain for all.
        virtual void Process(float* const* out, const float* const* in, int frames, int channelCount) noexcept;

        struct Glide
        {
            float target = 0.0f;
            float current = 0.0f;
            float increment = 0.0f;
            int remaining = 0;
        };

        TDImpl* m_core = nullptr;
        double m_sampleRate = 0.0;
        double m_blockMeter = 0.0;
        // Detector: fast level, peak level, attack follower, sustain peak,
        // sustain follower, transient level, sustain balance.
        double m_F = 0.0, m_P = 0.0, m_A = 0.0, m_S = 0.0, m_W = 0.0, m_X = 0.0, m_U = 0.0;
        double m_kFUp = 0.0, m_kFDown = 0.0, m_kPDown = 0.0, m_kAUp = 0.0, m_kADown = 0.0, m_kSDown = 0.0;
        double m_kWUp = 0.0, m_kWDown = 0.0, m_kWx = 0.0, m_kXUp = 0.0, m_kXDown = 0.0, m_kU = 0.0;
        Glide m_glides[kParameterCount];
    };

    TDImpl();
    ~TDImpl() override;

    void Configure(float sampleRate, int channelCount) override;
    int GetParameterCount() const noexcept override { return kParameterCount; }
    float GetParameter(int index) const noexcept override;
    float GetParameterValue(int index) const noexcept override;
    void GetParameterName(int index, char* text, int length) const noexcept override;
    void GetParameterDisplay(int index, char* text, int length) const noexcept override;
    void SetParameter(int index, float value01) noexcept override;
    void SetParameterValue(int index, float value) noexcept override;
    float ConvertParameter01ToParameterValue(int index, float value01) const noexcept override;
    float ConvertParameterValueToParameter01(int index, float value) const noexcept override;
    void Process(float* const* out, const float* const* in, int frames, int channelCount) noexcept override;
    int GetOutputParameterCount() const noexcept override { return 1; }
    float GetOutputParameter(int index) const noexcept override;
    void BuildCoeffs() noexcept override;
    void GetParameterDisplayForValue(int index, float value01, char* text, int length) const noexcept override;

    int ChannelCount() const { return m_channelCount; }
    TDChannel& Channel(int c) { return m_channels[c]; }
    bool IsLinked() const { return m_linked > 0.5f; }

private:
    static bool Valid(int index) { return index >= 0 && index < kParameterCount; }
    static void FormatDisplay(int index, float value, char* text, int length) noexcept;

    // Written by the audio thread, read by the editor's texts.
    std::atomic<float> m_value01[kParameterCount];
    std::atomic<float> m_value[kParameterCount];
    std::atomic<double> m_meter{0.0};
    double m_sampleRate = 0.0;
    float m_linked = 0.0f;
    int m_channelCount = 0;
    std::unique_ptr<TDChannel[]> m_channels;
};
