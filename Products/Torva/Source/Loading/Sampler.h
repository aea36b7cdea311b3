#pragma once
// The audio-input sampler. Stand-in: always idle (state 0); records what the
// block hands it.

#include "StandInCalls.h"
#include "VObject.h"

namespace VMessaging {
class Message;
}
class Torva;

class Sampler : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(Sampler)

    Sampler();
    ~Sampler() override;

    void SetTorva(Torva* torva) { m_torva = torva; }
    Torva* GetTorva() const { return m_torva; }
    // 0 idle. Any thread.
    int32_t GetState() const noexcept { return 0; }
    // The engine an automatic take goes to; -1 none.
    int GetAutoSamplerTargetEngine() const noexcept { return -1; }

    enum Call
    {
        kProcessSamples, // a = length, b = the first sample of input 0, c = channels
        kProcessMIDI,    // a = kind * 256 + channel, b = note * 256 + velocity, c = offset
        kClearMeters,
        kMessage,         // a = type
        kAutoTarget,      // a = engine, b = pad, c = layer
    };
    // Audio thread.
    void ProcessSamples(float** inputs, float** outputs, int length, int channels) noexcept
    {
        (void)outputs;
        m_calls.Add(kProcessSamples, length, inputs && inputs[0] && length > 0 ? inputs[0][0] : 0.0, channels);
    }
    void ProcessMIDI(unsigned kind, unsigned channel, unsigned note, unsigned velocity, int offset) noexcept
    {
        m_calls.Add(kProcessMIDI, kind * 256 + channel, note * 256 + velocity, offset);
    }
    // Messages of the sampler's range; the automatic take's target. Audio thread.
    void HandleMessage(VMessaging::Message* message) noexcept;
    void SetAutoSamplerTarget(int engine, int pad, int layer) noexcept { m_calls.Add(kAutoTarget, engine, pad, layer); }
    // Main thread.
    void SetSampleRate(float rate) noexcept { m_sampleRate = rate; }
    void SetBlockSize(int32_t size) noexcept { m_blockSize = size; }
    float GetSampleRate() const noexcept { return m_sampleRate; }
    int32_t GetBlockSize() const noexcept { return m_blockSize; }
    // Editor thread.
    void ClearMeters() noexcept { ++m_meterClears; }
    StandInCalls<256>& Calls() noexcept { return m_calls; }

private:
    Torva* m_torva = nullptr;
    StandInCalls<256> m_calls;
    float m_sampleRate = 44100.0f;
    int32_t m_blockSize = 0;
    int m_meterClears = 0;
};
