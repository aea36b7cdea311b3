#pragma once
// One global modulation source. Stand-in: the type (8, none), a fixed output
// and gain set by the tests, and counts of the transport calls.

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
};
