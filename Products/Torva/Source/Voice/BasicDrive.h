#pragma once
// The voice filter's drive: a stereo gain of (1.5 drive + 0.5)^3 (0.125 at
// drive 0, 1 at 1/3, 8 at 1) ramped over each block ahead of the filter. Both
// gains start at 0, so a new drive fades in from silence.

#include <cstddef>
#include <vector>

class BasicDrive
{
public:
    BasicDrive() = default;
    virtual ~BasicDrive() = default;

    // Audio thread, once per block: the drive 0..1 sets the target gain.
    void Initialize(float drive) noexcept;
    // Set-up, not audio thread: grows the ramp buffer to n floats; never shrinks.
    void SetBlockSize(int n);
    // Audio thread: ramps from the current gain toward the target by
    // (i + 1) (target - current) step and multiplies both channels in place.
    // A block longer than the ramp buffer runs in pieces of its length.
    void Process(float* left, float* right, unsigned n, float step) noexcept;

    float GetGain() const noexcept { return m_gain; }
    float GetTargetGain() const noexcept { return m_target; }
    std::size_t GetRampCapacity() const noexcept { return m_ramp.size(); }

private:
    float m_gain = 0.0f;
    float m_target = 0.0f;
    std::vector<float> m_ramp;
};
