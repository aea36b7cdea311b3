#pragma once
// The envelope of a length-bound layer: attack from 0 to 1, a hold at 1 and a
// release ending at the end of the played region, every time a fraction of
// the region's length. Time runs in source frames, so the hold follows the
// playback rate. Audio thread only, one per voice and set.

#include "EnvelopeLayerValues.h"
#include "SampleRateUser.h"

class AHREnvelope : public VDSP::SampleRateUser
{
public:
    enum Stage : int
    {
        kIdle = 0,
        kAttack = 1,
        kHold = 2,
        kRelease = 3,
    };

    // Audio thread: every field but the stage, time and level, from the eight
    // modulated values (each clamped to 0..1, then again after its offset),
    // which go to outValues. timeScale is output samples per source frame.
    void Initialize(const EnvelopeLayerValues& layer, unsigned length, bool amplitude, const float* sourceValues,
                    const float* offsets, float* outValues, float timeScale) noexcept;
    // Audio thread.
    void DoNoteOn() noexcept;
    // Audio thread: starts the release of a gated envelope; nothing otherwise.
    void DoNoteOff() noexcept;
    // Audio thread: one gain per sample; true while not idle.
    bool Process(float* out, unsigned count) noexcept;

    // The exponent of a curve value, for this envelope and the layer display.
    static float ConvertCurve(float x) noexcept;

    // Sure to be sounding after `count` more samples: a gated hold, or a hold
    // whose release start is further off than the time's float sums could
    // come. False whenever unsure. Audio thread.
    bool SoundsThrough(unsigned count) const noexcept;

    Stage GetStage() const noexcept { return m_stage; }
    float GetAttackEnd() const noexcept { return m_attackEnd; }
    float GetReleaseStart() const noexcept { return m_releaseStart; }
    float GetEnd() const noexcept { return m_end; }
    bool IsGated() const noexcept { return m_gated; }

private:
    float m_attackStart = 0.0f;
    float m_attackEnd = 0.0f;
    float m_attackRate = 1.0f;
    float m_attackExponent = 1.0f;
    float m_releaseStart = 0.0f;
    float m_end = 0.0f;
    float m_releaseRate = 1.0f;
    float m_releaseExponent = 1.0f;
    bool m_gated = false;
    float m_time = 0.0f;
    float m_timeStep = 1.0f;
    Stage m_stage = kIdle;
    float m_level = 0.0f;
};
