#pragma once
// The one-shot generator of the bouncing-ball slot type: each trigger drops a
// ball from the given height; the output falls linearly to 0 over a fixed
// time, then restarts from a lower height until the height is below 0.01.

#include "SampleRateUser.h"

class BouncingBall : public VDSP::SampleRateUser
{
public:
    // Seconds one bounce takes, 0.1 .. 5.5; any height. Any thread.
    static float BounceSeconds(float speed) noexcept { return 0.1f + 5.4f * speed; }
    // The height lost per bounce, 0.01 .. 0.5. Any thread.
    static float HeightLoss(float gravity) noexcept { return 0.01f + 0.49f * gravity; }

    // Audio thread.
    void NoteOn(float height) noexcept;
    // Audio thread: gravity and speed 0..1.
    void Process(float* block, int length, float gravity, float speed) noexcept;
    // Editor thread: two seconds over `count` points from height 1.
    static void GetVisualization(float* curve, int count, float gravity, float speed);

    bool IsActive() const noexcept { return m_active; }
    float GetHeight() const noexcept { return m_height; }

private:
    bool m_active = false;
    float m_height = 1.0f;
    float m_level = 0.0f;
};
