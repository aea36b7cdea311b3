#pragma once
// The delay and all-pass blocks of the in-house reverb: a delay line with a
// linear fractional read, one all-pass section, a slow sine phase, the
// wobbled all-pass/all-pass/delay stage of the late tank and the nested
// all-pass input diffuser. Lengths are in samples at the processing rate.

#include "FloorFast.h"
#include "SampleRateUser.h"
#include "VBufferPow2.h"

#include <cmath>
#include <cstdint>

namespace VDSP {

class DelayLine : public SampleRateUser
{
public:
    DelayLine() = default;
    DelayLine(const DelayLine&) = delete;
    DelayLine& operator=(const DelayLine&) = delete;
    ~DelayLine() override = default;

    // Set-up only: the smallest power of two not below n, cleared.
    void SetMaxDelayTime(int n);
    // Audio thread.
    void Initialize(float delay) noexcept { m_targetDelay = delay; }

    // Audio thread: writes x and reads the delay behind it, interpolated.
    float Tick(float x) noexcept
    {
        m_currentDelay = m_targetDelay;
        const std::uint32_t mask = m_buffer.Mask();
        float* b = m_buffer.Data();
        m_writePosition = static_cast<int>((static_cast<std::uint32_t>(m_writePosition) + 1u) & mask);
        b[m_writePosition] = x;
        const float p = static_cast<float>(m_writePosition) - m_currentDelay;
        const int fi = FloorToInt(p);
        const float f = p - static_cast<float>(fi);
        const std::uint32_t i = static_cast<std::uint32_t>(fi);
        return (1.0f - f) * b[i & mask] + f * b[(i + 1u) & mask];
    }

    bool IsReady() const noexcept { return m_buffer.Data() != nullptr; }
    const VBufferPow2& Buffer() const noexcept { return m_buffer; }

    VBufferPow2 m_buffer;
    int m_writePosition = 0;
    float m_targetDelay = 0.0f;
    float m_currentDelay = 0.0f;
};

class AllPassFilter : public SampleRateUser
{
public:
    AllPassFilter() = default;
    AllPassFilter(const AllPassFilter&) = delete;
    AllPassFilter& operator=(const AllPassFilter&) = delete;
    ~AllPassFilter() override = default;

    // Set-up only: the smallest power of two not below n, cleared.
    void SetMaxDelayTime(int n);
    // Audio thread.
    void Initialize(int length, float gain) noexcept
    {
        m_length = length;
        m_gain = gain;
    }

    // Audio thread: (z^-L - g) / (1 - g z^-L).
    float Tick(float x) noexcept
    {
        const std::uint32_t mask = m_buffer.Mask();
        float* b = m_buffer.Data();
        m_writePosition = static_cast<int>((static_cast<std::uint32_t>(m_writePosition) + 1u) & mask);
        const float y = b[static_cast<std::uint32_t>(m_writePosition - m_length) & mask] - m_gain * x;
        b[m_writePosition] = x + m_gain * y;
        return y;
    }

    bool IsReady() const noexcept { return m_buffer.Data() != nullptr; }
    const VBufferPow2& Buffer() const noexcept { return m_buffer; }
    int Length() const noexcept { return m_length; }
    float GainValue() const noexcept { return m_gain; }

    VBufferPow2 m_buffer;
    int m_writePosition = 0;
    int m_length = 0;
    float m_gain = 0.5f;
};

class SinLFO : public SampleRateUser
{
public:
    SinLFO() = default;
    ~SinLFO() override = default;

    // Audio thread.
    void Initialize(float frequency) noexcept { m_increment = frequency * m_invSampleRate; }
    // Audio thread: one sample; only a sum above 1 wraps.
    void Step() noexcept
    {
        m_phase = m_phase + m_increment;
        if (m_phase > 1.0f) m_phase -= 1.0f;
    }

    float m_increment = 0.0f;
    float m_phase = 0.0f;
};

class AllPassDelay : public SampleRateUser
{
public:
    AllPassDelay() = default;
    AllPassDelay(const AllPassDelay&) = delete;
    AllPassDelay& operator=(const AllPassDelay&) = delete;
    ~AllPassDelay() override = default;

    // Set-up: passes the rates on and draws a new wobble rate of 0.9..1.5 Hz.
    void SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept override;
    // Set-up only.
    void SetMaxDelayTime(int first, int second, int delay);
    // Audio thread: the all-pass lengths follow at the next UpdateDelayTime.
    void Initialize(int firstBase, int secondBase, int delay, float gain) noexcept;
    // Audio thread, once at the start of every block: advances the wobble by
    // the block and sets the two all-pass lengths from it.
    void UpdateDelayTime(unsigned count) noexcept;

    // Audio thread: all-pass, all-pass, delay.
    float Tick(float x) noexcept { return m_delay.Tick(m_second.Tick(m_first.Tick(x))); }

    bool IsReady() const noexcept { return m_first.IsReady() && m_second.IsReady() && m_delay.IsReady(); }

    AllPassFilter m_first;
    AllPassFilter m_second;
    DelayLine m_delay;
    int m_firstBase = 0;
    int m_secondBase = 0;
    SinLFO m_lfo;
    float m_gain = 0.5f;
};

class DualAPFilter : public SampleRateUser
{
public:
    DualAPFilter() = default;
    DualAPFilter(const DualAPFilter&) = delete;
    DualAPFilter& operator=(const DualAPFilter&) = delete;
    ~DualAPFilter() override = default;

    // Set-up only: sizes n and ceil(1.5 n), rounded up to powers of two.
    void SetMaxDelayTime(int n);
    // Audio thread: lengths n and ceil(1.5 n).
    void Initialize(int n, float gain) noexcept;
    // Audio thread: the diffused signal plus half the input; in place allowed.
    void Process(const float* in, float* out, unsigned count, float rate) noexcept;

    bool IsReady() const noexcept { return m_firstBuffer.Data() && m_secondBuffer.Data(); }

    VBufferPow2 m_firstBuffer;
    int m_firstWritePosition = 0;
    int m_firstLength = 0;
    VBufferPow2 m_secondBuffer;
    int m_secondWritePosition = 0;
    int m_secondLength = 0;
    float m_gain = 0.5f;
};

} // namespace VDSP
