#pragma once
// One global modulation source. Stand-in: its type (8, none, unless a test
// makes one of another type), the names of the types, a fixed output and gain
// set by the tests, and counts of the transport calls.

#include "VObject.h"

class IQuellixHost;

class Modulator : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(Modulator)

    static constexpr int32_t kTypeNone = 8;

    explicit Modulator(int32_t type = kTypeNone);
    ~Modulator() override;

    int32_t GetType() const { return m_type; }
    int32_t GetModulationType() const noexcept { return m_type; }
    // "LFO" .. "BouncingBall" for types 0 to 7; empty for any other.
    static const char* ToString(int32_t type) noexcept;
    // "LFO", "MLFO", "S&H", "AD Env", "Seq", "Maths", "Constant", "Bounce";
    // empty for any other type.
    static const char* GetShortNameForModulator(int32_t type) noexcept;

    // Fills n samples with the fixed output. Audio thread.
    void Process(float* out, int n, float inverseLength, IQuellixHost* host, float tempo) noexcept;
    float GetGain() const noexcept { return m_gain; }
    void TransportStarted(float position, float tempo, IQuellixHost* host) noexcept;
    void TransportStopped() noexcept { ++m_stops; }
    // A note starts on the engine's pad; counted. Audio thread.
    void NoteOn(unsigned, unsigned, IQuellixHost*) noexcept { ++m_noteOns; }
    // Whether a note on the pad restarts this slot; what the test set. Audio thread.
    bool WillTriggerOnPad(unsigned, unsigned) const noexcept { return m_triggers; }

    // Tests.
    void SetStandInOutput(float output, float gain) noexcept
    {
        m_output = output;
        m_gain = gain;
    }
    int GetTransportStarts() const noexcept { return m_starts; }
    int GetTransportStops() const noexcept { return m_stops; }
    float GetLastStartPosition() const noexcept { return m_lastStartPosition; }
    int GetNoteOns() const noexcept { return m_noteOns; }
    void SetStandInTriggers(bool triggers) noexcept { m_triggers = triggers; }

private:
    int32_t m_type;
    float m_output = 0.0f;
    float m_gain = 1.0f;
    int m_starts = 0;
    int m_stops = 0;
    float m_lastStartPosition = 0.0f;
    int m_noteOns = 0;
    bool m_triggers = false;
};
