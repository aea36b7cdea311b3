#pragma once
// A voice's amplitude or free envelope: attack, decay, hold or sustain, and
// release, with stage lengths the fourth power of their values and shapes
// bent by the curve values. Stage ends are compared against a float counter,
// so a counter step scales time without new lengths. Audio thread only, one
// per voice; the static functions are pure and serve the editor.

#include "EnvelopeCounter.h"
#include "EnvelopeLayerValues.h"
#include "SampleRateUser.h"

#include <vector>

class Envelope : public VDSP::SampleRateUser
{
public:
    static constexpr float kMaxAttackInSeconds = 10.0f;
    static constexpr float kMaxDecayInSeconds = 10.0f;
    static constexpr float kMaxReleaseInSeconds = 15.0f;
    static constexpr float kMaxHoldInSeconds = 60.0f;

    enum State : int
    {
        Idle = 0,
        FadeOut = 1,
        Attack = 2,
        Decay = 3,
        Sustain = 4,
        Hold = 5,
        Release = 6,
    };

    Envelope() = default;

    // Set-up, once per stream (allocates nothing); the voice passes (rate, rate, 1).
    void SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept override;

    // Audio thread: lengths, steps and curves from the layer's base values
    // (null layer: the preview's fixed envelope over `length`). Never touches
    // the state, phase, counter or last output, so a running note follows.
    void Initialize(const EnvelopeLayerValues* layer, unsigned length, bool amplitude, float timeScale) noexcept;
    // Audio thread: the same from modulated values, each clamped to 0..1 after
    // its offset; the eight values used go to outValues.
    void Initialize(const EnvelopeLayerValues& layer, unsigned length, bool amplitude, const float* sourceValues,
                    const float* offsets, float* outValues, float timeScale) noexcept;

    // Audio thread; clears the one-level mark.
    void DoNoteOn() noexcept;
    // Audio thread: to the release; gated and looping notes fall from the last output.
    void DoNoteOff() noexcept;
    // Audio thread: count gains; true while still sounding at the block's end.
    bool Process(float* out, unsigned count) noexcept;

    // The curve coefficients for drawing (invert mirrors the bend).
    static void CalculateQuadtraticCoefficients(float curve, float& a, float& b, float& c, bool invert) noexcept;
    // The curve at x; x itself for a straight curve. The flag changes nothing.
    static float CalculateCurve(float a, float b, float c, float x, bool flag, float curve) noexcept;
    // The whole-envelope picture: the caller sizes `out` to count zeros;
    // parameters are the eight base values in EnvelopeParameter order.
    static void GetVisualization(std::vector<float>& out, unsigned long count, const float* parameters);

    // Sure to be sounding after `count` more samples, with no stage change that
    // could end it: a sustain, or a hold whose end is further off than the
    // count's sums could come even with every rounding against it. False
    // whenever unsure. Audio thread.
    bool SoundsThrough(unsigned count) const noexcept;
    // Sure to be sounding after `count` more samples whatever stages it
    // steps through on the way: what SoundsThrough answers, or an attack,
    // decay, hold or straight release, as the last Initialize left them,
    // that cannot fall to silence within the count (a level above silence
    // ends the decay in a hold or sustain; the release then starts from it).
    // False whenever unsure. Process over such a stretch writes what any
    // cut of it into shorter calls writes. Audio thread.
    bool SoundsFor(unsigned count) const noexcept;
    State GetState() const noexcept { return m_state; }
    float GetLastOutput() const noexcept { return m_lastOutput; }
    float GetCounterStep() const noexcept { return m_counterStep; }
    float GetAttackEnd() const noexcept { return m_attackEnd; }
    float GetDecayEnd() const noexcept { return m_decayEnd; }
    float GetHoldEnd() const noexcept { return m_holdEnd; }
    float GetReleaseLength() const noexcept { return m_releaseLength; }
    float GetSustainLevel() const noexcept { return m_sustainLevel; }
    bool IsOneShot() const noexcept { return m_oneShot != 0; }
    // The stages still stand as the last Initialize left them (no note-off or
    // new rate since): Initialize with its inputs again would change nothing.
    // Audio thread.
    bool IsApplied() const noexcept { return m_applied; }
    // A Process since the last call wrote one positive level to every
    // sample (a hold or sustain that lasted the whole block), so the block's
    // peak is that level, no scan needed; the mark goes with the call, so a
    // block another envelope wrote never finds it. Audio thread.
    bool TakeOneLevel() noexcept
    {
        const bool one = m_oneLevel;
        m_oneLevel = false;
        return one;
    }

private:
    struct Terms
    {
        float attack, decay, sustain, hold, release, attackCurve, decayCurve, releaseCurve;
    };
    void Apply(const Terms& t, bool withLayer, unsigned length) noexcept;
    // Process's stages from out[from] on, from the state the members hold.
    bool Stages(float* out, unsigned from, unsigned count) noexcept;
    // The count's sums stay clear of end over `count` more samples, every
    // rounding against them.
    bool CounterShortOf(float end, unsigned count) const noexcept;
    // A straight release from `phase` sounds for `count` more samples.
    bool ReleaseSoundsFor(float phase, unsigned count) const noexcept;
    // The curve law without the straight-curve shortcut.
    static float Curve(float a, float b, float c, float x) noexcept;
    static void StageCoefficients(float curve, float& a, float& b, float& c) noexcept;

    // What a held block reads and writes, on one line of its own: most
    // blocks of a note are held, and the rest of the envelope stays cold.
    alignas(64) State m_state = Idle;
    float m_counter = 0.0f;
    float m_counterStep = 1.0f;
    float m_holdEnd = 0.0f;
    float m_sustainLevel = 0.0f;
    float m_phase = 0.0f;
    float m_lastOutput = 0.0f;
    bool m_applied = false;
    bool m_oneLevel = false;
    // The held count's known steps ahead, so most held blocks step by a count.
    EnvelopeCounter::Run m_heldRun;
    int m_oneShot = 1;
    unsigned m_sampleLength = 0;
    float m_attackMax = 0.0f;
    float m_decayMax = 0.0f;
    float m_releaseMax = 0.0f;
    float m_holdMax = 0.0f;
    float m_attackEnd = 0.0f;
    float m_decayEnd = 0.0f;
    float m_releaseLength = 0.0f;
    float m_attackA = 0.0f, m_attackB = 0.0f, m_attackC = 0.0f;
    float m_attackStep = 0.0f;
    float m_attackCurve = 0.0f;
    float m_decayA = 0.0f, m_decayB = 0.0f, m_decayC = 0.0f;
    float m_decayStep = 0.0f;
    float m_decayCurveTest = 0.0f;
    float m_releaseA = 0.0f, m_releaseB = 0.0f, m_releaseC = 0.0f;
    float m_releaseStep = 0.0f;
    float m_releaseCurveTest = 0.0f;
    float m_fadeStep = 0.0625f;
    // What Apply last worked from: most chunks hand it the same again. A
    // note-off or a new rate changes what it wrote, and clears the mark.
    Terms m_appliedTerms{};
    unsigned m_appliedLength = 0;
    float m_appliedCounterStep = 0.0f;
    bool m_appliedWithLayer = false;
};
