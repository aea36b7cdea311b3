#pragma once
// The smoother of one binding: each step moves 1/32 of the remaining distance
// towards the target and lands on it exactly once the distance is 1e-4 or
// less. Plain data; the binding map drives it on the audio thread.

class BindingInterpolator
{
public:
    // Current and target 0, idle. Audio thread.
    void Initialize(bool smoothing) noexcept
    {
        m_current = m_target = 0.0f;
        m_smoothing = smoothing;
        m_idle = true;
    }
    // Delivers v, unsmoothed, at the next Process. Audio thread.
    void Reset(float v) noexcept
    {
        m_current = m_target = v;
        m_idle = false;
    }
    // A new target; a move of less than 1e-6 leaves it idle. Audio thread.
    void Set(float v) noexcept
    {
        m_target = v;
        m_idle = Distance(m_current, v) < kSetThreshold;
    }
    // One step; the value to send. Audio thread.
    float Process() noexcept
    {
        if (m_smoothing && Distance(m_current, m_target) > kSettleThreshold)
        {
            m_current += (m_target - m_current) * kStep;
            if (Distance(m_current, m_target) > kSettleThreshold) return m_current;
        }
        m_idle = true;
        m_current = m_target;
        return m_target;
    }
    bool IsActive() const noexcept { return !m_idle; }

    float GetCurrent() const noexcept { return m_current; }
    float GetTarget() const noexcept { return m_target; }
    bool IsSmoothing() const noexcept { return m_smoothing; }

    static constexpr float kSetThreshold = 1e-6f;
    static constexpr float kSettleThreshold = 1e-4f;
    static constexpr float kStep = 0.03125f;

private:
    static float Distance(float a, float b) noexcept { return a > b ? a - b : b - a; }

    float m_current = 0.0f;
    float m_target = 0.0f;
    bool m_idle = true;
    bool m_smoothing = false;
};
