#pragma once

// The band-limited oscillator of the ring modulators and the distortion
// curves: a naive waveform four samples late plus short correction events
// started at each discontinuity, from a fixed pool of 32.

#include "VRandom.h"

#include <cstdint>
#include <memory>

namespace VDSP {

// Slot numbers handed out from the end of a free list used as a stack, so a
// fresh pool gives slot 0 first; an empty free list gives -1. The active list
// keeps the order in which slots were taken.
class VVoicePool
{
public:
    VVoicePool() = default;
    VVoicePool(const VVoicePool&) = delete;
    VVoicePool& operator=(const VVoicePool&) = delete;
    virtual ~VVoicePool() = default;

    // Set-up only: releases both lists and makes them again with every slot free.
    void SetSlotCount(int32_t count);
    // Audio thread: every slot free again, without allocating.
    void ReleaseAll() noexcept;
    // Audio thread.
    int32_t TakeSlot() noexcept;
    // Audio thread: gives a slot back, later active slots moving down one
    // place; a slot that is not active changes nothing.
    void ReleaseSlot(int32_t slot) noexcept;
    // Audio thread: gives back the slot at place i of the active list.
    void ReleaseActiveAt(int32_t i) noexcept;

    int32_t SlotCount() const noexcept { return slotCount; }
    int32_t FreeCount() const noexcept { return freeCount; }
    int32_t ActiveCount() const noexcept { return activeCount; }
    int32_t ActiveSlot(int32_t i) const noexcept { return i >= 0 && i < activeCount ? active[i] : -1; }

private:
    int32_t slotCount = 0;
    std::unique_ptr<int32_t[]> active;
    int32_t activeCount = 0;
    std::unique_ptr<int32_t[]> freeList;
    int32_t freeCount = 0;
};

class VOscSingle
{
public:
    static constexpr int32_t kSlots = 32;

    enum Type : int32_t
    {
        kSaw = 0,
        kSquare = 1,
        kParabola = 2,
        kTriangle = 3,
        kSine = 4,
        kSawSquare = 6,
        kSawPulse = 7,
        kSawPulse4 = 8,
        kTrianglePulse = 9,
        kWhite = 10,
        kPink = 11,
        kSawSync = 12,
        kSquareSync = 13,
        kImpulse = 14,
    };

    // One correction event.
    struct Event
    {
        int32_t index;   // 16 x samples since the discontinuity
        float fraction;  // weight between index and index + 1
        float step;      // saw family
        float step2;     // square family; twice the new slope sign for the triangle
        float slope;     // a triangle event's share of its slope change
        float slopeSum;  // a triangle event's correction for a changing increment
    };

    VOscSingle();

    // Audio thread: clears the waveform state and every event, stores the
    // type, reseeds the generator for the noise types and, with warmUp,
    // runs the type's warm-up tick five times at increment f.
    void init(int32_t type, float f, bool warmUp) noexcept;

    // Audio thread, one sample each; f and the modulation m are in cycles
    // per sample; sync gets the latest edge's position within the tick as a
    // fraction of the increment minus 1, or 0.
    float tickSaw(float f) noexcept { float s; return tickSaw(f, s); }
    inline float tickSaw(float f, float& sync) noexcept;
    float tickSaw(float f, float m, float& sync) noexcept;
    float tickSqr(float f, float& sync) noexcept;
    float tickSqrPwm(float f, float width) noexcept { float s; return tickSqrPwm(f, width, s); }
    inline float tickSqrPwm(float f, float width, float& sync) noexcept;
    float tickSqrPwm(float f, float m, float width, float& sync) noexcept;
    float tickTri(float f) noexcept { float s; return tickTri(f, s); }
    inline float tickTri(float f, float& sync) noexcept;
    float tickTri(float f, float m, float& sync) noexcept;
    float tickPrb(float f) noexcept { float s; return tickPrb(f, s); }
    inline float tickPrb(float f, float& sync) noexcept;
    float tickPrb(float f, float m, float& sync) noexcept;
    float tickSawSync(float f, float masterSync, float threshold, float& sync) noexcept;
    float tickSqrSync(float f, float masterSync, float& sync) noexcept;
    float tickPulse(float f, float m, float& sync) noexcept;
    // The mixed forms (types 6 to 9), one phase for both shapes so their
    // edges coincide; mix 0 gives the first shape, 1 the second. Their
    // increments are clamped to 0..1 and widths to 0.01..0.99.
    // Saw and square (low for the first half).
    float tickSawSqr(float f, float mix) noexcept;
    // Saw and pulse: low (width - 1) for `width` of the period, then high
    // (width), so the pulse carries no DC.
    float tickSawSqrPwm(float f, float m, float width, float mix) noexcept;
    // A four-step staircase of the saw and a pulse of width / 8.
    float tickSawSqrPwm4(float f, float m, float width, float mix) noexcept;
    // Triangle and pulse from the square phase.
    float tickTriSqrPwm(float f, float width, float mix) noexcept;

    VVoicePool& Pool() noexcept { return pool; }
    const VVoicePool& Pool() const noexcept { return pool; }
    const Event& EventAt(int32_t slot) const noexcept { return m_events[slot]; }
    VFoundation::VRand& Noise() noexcept { return noise; }
    VFoundation::VRandMT& Twister() noexcept { return twister; }

    // The waveform state, read and moved by owners that build their
    // modulators from it (the sine and the noise holds).
    int32_t m_type = -1;
    float m_sawAccumulator = 0.0f;
    float m_squareAccumulator = 0.0f;
    float m_triangleSlope = 0.0f;
    float m_previousIncrement = 0.0f;
    float m_sawPhase = 0.0f;
    float m_squarePhase = 0.0f;
    float m_previousModulation = 0.0f;
    float m_storedWidth = 0.0f;
    float m_polarity = 0.0f;
    float m_triangleOutput = 0.0f;
    float m_triangleDC = 0.0f;
    float m_incrementHistory[4] = {};
    float m_widthHistory[4] = {};
    int32_t m_historyIndex = 0;
    int32_t m_stepStage = 0;

private:
    // Starts an event at sub-sample position p; false when the pool is full
    // (the step then reaches only the naive part).
    bool StartEvent(float p, float step, float step2) noexcept;
    // The events' contributions through ms_step, folding expired ones into
    // the accumulator; `second` selects the square-family step.
    float StepContributions(float& accumulator, bool second) noexcept;
    // Same through ms_sinc, for impulses.
    float ImpulseContributions() noexcept;
    // Triangle events: integrated into the accumulator; expired ones turn
    // the naive slope.
    void TriangleContributions(float d) noexcept;
    inline float PushIncrement(float f) noexcept;
    // The saw phase has left 0..1: wraps it and starts the event.
    void SawWrap(float f, float& sync) noexcept;
    inline float SawEdges(float f, float& sync) noexcept;
    // The square phase has crossed the threshold t: the edges of this tick.
    void SquareEdges(float increment, float width, float t, float& sync) noexcept;
    inline float SquarePwmEdges(float increment, float width, float& sync) noexcept;
    // The triangle's square phase has left 0..1.
    void TriangleWrap(float increment, float& sync) noexcept;

    // One edge of a mixed form: where it sits in the period and the step
    // each shape takes there.
    struct MixEdge
    {
        float at;
        float step;
        float step2;
    };
    // Advances `phase` by the increment and starts an event at every edge it
    // passes (the last edge must sit at 1, the wrap); `pulseUp` names the
    // edge that raises the pulse, which only a low pulse takes, and the wrap
    // lowers only a high one, so a width moving past the phase never
    // unbalances the pulse.
    void MixEdges(float& phase, float increment, MixEdge* edges, int32_t count, int32_t pulseUp) noexcept;
    // Both shapes' contributions, folding expired events into both
    // accumulators; returns the first, the second in `second`.
    float MixContributions(float& second) noexcept;
    float MixIncrement(float f, float m) noexcept;

    VVoicePool pool;
    VFoundation::VRand noise;
    VFoundation::VRandMT twister;
    Event m_events[kSlots] = {};
};

// The ticks the owners call every sample, inline so their loops keep the
// state in registers; edges and live events take the out-of-line paths.

inline float VOscSingle::PushIncrement(float f) noexcept
{
    const float delayed = m_incrementHistory[m_historyIndex];
    m_incrementHistory[m_historyIndex] = f;
    m_historyIndex = (m_historyIndex + 1) & 3;
    return delayed;
}

inline float VOscSingle::SawEdges(float f, float& sync) noexcept
{
    sync = 0.0f;
    m_sawPhase += f;
    if (m_sawPhase >= 1.0f || m_sawPhase < 0.0f) SawWrap(f, sync);
    return pool.ActiveCount() > 0 ? StepContributions(m_sawAccumulator, false) : 0.0f;
}

inline float VOscSingle::tickSaw(float f, float& sync) noexcept
{
    m_sawAccumulator += PushIncrement(f);
    const float c = SawEdges(f, sync);
    return m_sawAccumulator + c;
}

inline float VOscSingle::SquarePwmEdges(float increment, float width, float& sync) noexcept
{
    sync = 0.0f;
    width = width > 0.0f ? (width < 1.0f ? width : 1.0f) : 0.0f;
    const float oldWidth = m_widthHistory[m_historyIndex];
    m_widthHistory[m_historyIndex] = width;
    m_incrementHistory[m_historyIndex] = increment;
    m_historyIndex = (m_historyIndex + 1) & 3;
    const float t = m_polarity < 0.0f ? (m_storedWidth = width) : 1.0f - m_storedWidth;
    m_squarePhase += increment;
    if (increment >= 0.0f ? m_squarePhase >= t : m_squarePhase < 0.0f) SquareEdges(increment, width, t, sync);
    const float c = pool.ActiveCount() > 0 ? StepContributions(m_squareAccumulator, true) : 0.0f;
    return oldWidth + (c + m_squareAccumulator - 0.5f);
}

inline float VOscSingle::tickSqrPwm(float f, float width, float& sync) noexcept
{
    return SquarePwmEdges(f, width, sync);
}

inline float VOscSingle::tickTri(float f, float& sync) noexcept
{
    sync = 0.0f;
    const float increment = 2.0f * f;
    const float d = PushIncrement(increment);
    m_squareAccumulator += m_triangleSlope * d;
    m_squarePhase += increment;
    if (m_squarePhase >= 1.0f || m_squarePhase < 0.0f) TriangleWrap(increment, sync);
    if (pool.ActiveCount() > 0)
        TriangleContributions(d);
    else
        m_previousIncrement = d;
    const float y = m_squareAccumulator - m_triangleDC;
    // dc += k (acc - dc), written so the recursion is one multiply and one add.
    const float k = 0.1f * d;
    m_triangleDC = m_triangleDC * (1.0f - k) + k * m_squareAccumulator;
    m_triangleOutput = y;
    return y;
}

inline float VOscSingle::tickPrb(float f, float& sync) noexcept
{
    const float d = PushIncrement(f);
    m_sawAccumulator += d;
    const float c = SawEdges(f, sync);
    // level += |d| (8 saw - level), written so the recursion is one multiply
    // and one add.
    const float k = d < 0.0f ? -d : d;
    m_squareAccumulator = m_squareAccumulator * (1.0f - k) + k * (8.0f * (c + m_sawAccumulator));
    return m_squareAccumulator;
}

} // namespace VDSP
