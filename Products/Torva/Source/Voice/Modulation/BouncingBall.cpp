/*
 * Steps a ball's level down in a straight line and, at each landing, restarts it from a reduced
 * height. The playing path and the editor's preview share this stepping; only the steps per bounce
 * differ.
 */
#include "BouncingBall.h"

#include <cmath>

namespace {

constexpr float kLowest = 0.01f;

struct Ball
{
    float height;
    float level;
    float decrement;

    // One step; false once the ball has stopped.
    bool Step(float steps, float loss, float& out) noexcept
    {
        level -= decrement;
        out = level;
        if (level > 0.0f && std::fabs(level) > 0.000001f) return true;
        out = 0.0f;
        height -= loss;
        if (height < kLowest) return false;
        level = height;
        // Dividing the new height by the same steps keeps each bounce equally long, however low it
        // is.
        decrement = height / steps;
        return true;
    }
};

} // namespace

void BouncingBall::NoteOn(float height) noexcept
{
    m_active = true;
    m_height = height;
    m_level = height;
}

void BouncingBall::Process(float* block, int length, float gravity, float speed) noexcept
{
    // Clearing first leaves silence after a ball that stops inside the block.
    for (int i = 0; i < length; ++i) block[i] = 0.0f;
    if (!m_active) return;
    const float steps = m_sampleRate * BounceSeconds(speed);
    // The decrement is derived from the height, not stored, so a new speed changes the current
    // fall at the next block.
    Ball ball{m_height, m_level, m_height / steps};
    const float loss = HeightLoss(gravity);
    for (int i = 0; i < length && m_active; ++i) m_active = ball.Step(steps, loss, block[i]);
    m_height = ball.height;
    m_level = ball.level;
}

void BouncingBall::GetVisualization(float* curve, int count, float gravity, float speed)
{
    if (count <= 0) return;
    // Half the points make one second: 200 points at speed 0 give 10 steps a bounce.
    const float steps = BounceSeconds(speed) * static_cast<float>(count) * 0.5f;
    Ball ball{1.0f, 1.0f, 1.0f / steps};
    const float loss = HeightLoss(gravity);
    bool running = true;
    for (int i = 0; i < count; ++i)
    {
        if (!running)
        {
            curve[i] = 0.0f;
            continue;
        }
        // The first point shows the drop's height itself.
        if (i == 0)
        {
            curve[i] = ball.level;
            continue;
        }
        running = ball.Step(steps, loss, curve[i]);
    }
}
