#pragma once
// One global modulation source. Stand-in: the type (8, none), a fixed output
// and gain set by the tests, and counts of the transport calls.

#include "Defines.h"
#include "VFixedString.h"
#include "VObject.h"

class IQuellixHost;

class Modulator : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(Modulator)

    static constexpr int32_t kTypeNone = 8;

    Modulator();
    ~Modulator() override;

    int32_t GetType() const { return kTypeNone; }

    // Fills n samples with the fixed output. Audio thread.
    void Process(float* out, int n, float inverseLength, IQuellixHost* host, float tempo) noexcept;
    float GetGain() const noexcept { return m_gain; }
    void TransportStarted(float position, float tempo, IQuellixHost* host) noexcept;
    void TransportStopped() noexcept { ++m_stops; }

    // The settings the modulation messages change; the stand-in keeps what
    // the tests read back. Audio thread.
    void SetTriggerPad(char engine, char pad, bool on) noexcept;
    bool IsTriggerPad(int engine, int pad) const noexcept;
    void SetEngineTrigger(char engine, bool on) noexcept;
    bool IsEngineTrigger(int engine) const noexcept;
    void SetResetsOnTransportStarted(bool on) noexcept { m_resetsOnTransportStarted = on; }
    bool ResetsOnTransportStarted() const noexcept { return m_resetsOnTransportStarted; }
    void SetParameter(unsigned char parameter, float value, Defines::QuellixSources column) noexcept;
    float GetParameter(unsigned char parameter, Defines::QuellixSources column) const noexcept;
    void SetName(const VFoundation::VFixedString<64>& name) noexcept { m_name = name; }
    const VFoundation::VFixedString<64>& GetName() const noexcept { return m_name; }
    void RemoveAllModulation(Defines::QuellixSources source) noexcept;

    // Tests.
    void SetStandInOutput(float output, float gain) noexcept
    {
        m_output = output;
        m_gain = gain;
    }
    int GetTransportStarts() const noexcept { return m_starts; }
    int GetTransportStops() const noexcept { return m_stops; }
    float GetLastStartPosition() const noexcept { return m_lastStartPosition; }

private:
    float m_output = 0.0f;
    float m_gain = 1.0f;
    int m_starts = 0;
    int m_stops = 0;
    float m_lastStartPosition = 0.0f;
    static constexpr int kStandInParameters = 32;
    bool m_triggerPads[8][64] = {};
    bool m_engineTriggers[8] = {};
    bool m_resetsOnTransportStarted = false;
    float m_parameters[kStandInParameters][29] = {};
    VFoundation::VFixedString<64> m_name;
};
