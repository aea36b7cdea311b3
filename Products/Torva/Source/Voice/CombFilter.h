#pragma once
// One channel of the voice filter's comb algorithm: a tuned delay line with
// feedback and a feed-forward mix whose fundamental follows the cutoff and
// whose feedback follows the resonance. Type 0.5 and up feeds back positively
// over a whole period (peaks at every harmonic); below, negatively over half a
// period (peaks at the odd ones). The input is soft-clipped and the loop
// soft-limits what it writes, so high resonance stays bounded.

#include "SampleRateUser.h"
#include "VBufferPow2.h"

#include <cstdint>

class CombFilter : public VDSP::SampleRateUser
{
public:
    static constexpr float kDenormalGuard = 0.00000001f;

    CombFilter();
    ~CombFilter() override;
    CombFilter(const CombFilter&) = delete;
    CombFilter& operator=(const CombFilter&) = delete;

    // Loading road, once a kit that filters with the comb is read: has the
    // system back every comb line now and at every later rate, so the audio
    // thread's first writes find their pages. Never the audio thread.
    static void BackAllLines();
    // Whether BackAllLines was asked for. Any thread.
    static bool AreLinesBacked() noexcept;
    // Audio thread: a layer was switched to the comb; the editor tick's
    // BackRequestedLines backs every line.
    static void RequestBacking() noexcept;
    // Editor thread, every tick: BackAllLines once it was requested.
    static void BackRequestedLines();

    // Set-up, never while processing: sizes the line for a fifth of a second
    // (mapping it only when its power-of-two length changes) and clears it;
    // the system backs its pages only as the comb writes them.
    void SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept override;
    // Audio thread, once per block: cutoff, resonance and type, all 0..1;
    // clears nothing.
    void Initialize(float cutoff, float resonance, float type) noexcept;
    // Audio thread: clears the line and the DC estimate, ramps to delay 1,
    // feedback 0, dry and wet 1; positive kind.
    void Reset() noexcept;
    // Audio thread: one channel's block, in and out may be the same buffer.
    // Without a line (no rate set, or its allocation failed) the input passes.
    void Process(const float* in, float* out, int n, float step) noexcept;
    // Audio thread: the blocks of two channels, each as its own Process would
    // run it, in one pass (the two channels' chains then overlap).
    static void ProcessPair(CombFilter& left, CombFilter& right, const float* inLeft, const float* inRight,
                            float* outLeft, float* outRight, int n, float step) noexcept;

    float GetDelay() const noexcept { return m_delay; }
    float GetFeedback() const noexcept { return m_feedback; }
    float GetDry() const noexcept { return m_dry; }
    float GetWet() const noexcept { return m_wet; }
    float GetMaximumDelay() const noexcept { return m_maxDelay; }
    float GetGuard() const noexcept { return m_denormalGuard; }
    float GetDC() const noexcept { return m_dc; }
    bool IsPositive() const noexcept { return m_positive; }
    const VDSP::VBufferPow2& GetLine() const noexcept { return m_line; }

    // The loop's entry shaping: held to +-2, then a cubic mapping +-2 to +-1
    // with zero slope.
    static float ShapeInput(float x) noexcept;
    // What the loop writes: held to +-1.5, then v/2 - v^3/54.
    static float ShapeLoop(float v) noexcept;

private:
    struct Loop;
    // The block's start: guard, targets and increments; false without a line.
    bool Prepare(float step, Loop& loop) noexcept;

    float m_delay = 1.0f;
    float m_feedback = 0.0f;
    float m_dry = 1.0f;
    float m_wet = 1.0f;
    std::uint32_t m_write = 0;
    float m_maxDelay = 0.0f;
    float m_c20 = 0.0f;
    float m_dc = 0.0f;
    float m_denormalGuard = kDenormalGuard;
    VDSP::VBufferPow2 m_line;
    // The line holds something other than zeros.
    bool m_written = false;
    bool m_positive = true;
    float m_octaves = 0.0f;
    float m_resonance = 0.0f;
};
