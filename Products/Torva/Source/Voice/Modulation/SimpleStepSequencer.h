#pragma once
// The generator of the mini-sequencer slot type: up to 16 step values in a
// loop at a tempo-synced step rate, forwards, backwards or in a random walk,
// smoothed by a slew. In free mode it runs while the transport runs; in Trig
// mode each trigger of its slot moves it one step.

#include "SampleRateUser.h"
#include "VRandom.h"

// A one-pole smoother with separate rise and fall times.
class SlewGenertor : public VDSP::SampleRateUser
{
public:
    // Set-up (audio or editor thread): the coefficients follow the new rate.
    void SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept override;
    // Audio thread: in and out may be the same block; times in seconds.
    void Process(const float* in, float* out, int length, float riseTime, float fallTime) noexcept;
    float GetState() const noexcept { return m_state; }

private:
    float m_state = 0.0f;
    // The coefficients of the last times given: the slot passes the same
    // times block after block.
    float m_riseTime = -1.0f;
    float m_fallTime = -1.0f;
    float m_rise = 0.0f;
    float m_fall = 0.0f;
};

class SimpleStepSequencer : public VDSP::SampleRateUser
{
public:
    static constexpr int kNumberOfSteps = 16;

    SimpleStepSequencer();

    // Set-up (audio or editor thread): the sequencer's and its slew's rates.
    void SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept override;

    // Audio thread: the host transport runs or stands.
    void Start() noexcept { m_running = true; }
    void Stop() noexcept { m_running = false; }
    bool IsRunning() const noexcept { return m_running; }

    // Audio thread; an index outside 0..15 changes nothing.
    void SetStepValue(int index, float value) noexcept;
    // Any thread.
    float GetStepValue(int index) const noexcept;
    // Any thread (the editor reads it while the audio thread plays).
    int GetCurrentStep() const noexcept;

    // Audio thread: a trigger. In Trig mode, once a block has run, one move;
    // otherwise the given step. The step's time restarts either way.
    void Reset(int step) noexcept;
    // Audio thread: the given step from its start, whatever the mode.
    void ResetFromHostOrPattern(int step) noexcept;
    // Audio thread: one value per sample; free mode with the transport
    // standing holds the current step.
    void Process(float* block, int length, int samplesPerStep, bool drunk, bool reverse, bool trig,
                 int lastStepIndex, float slew) noexcept;
    // Audio thread: one sample of time.
    void Advance(int lastStepIndex, int samplesPerStep, bool drunk, bool reverse) noexcept;
    // Editor thread: the steps 0..lastStepIndex share the points.
    static void GetVisualization(float* curve, int count, int lastStepIndex, const float* stepValues, float slew);

    int GetCounter() const noexcept { return m_counter; }

private:
    void Move(int lastStepIndex, bool drunk, bool reverse) noexcept;
    void SetStep(int step) noexcept;

    int m_counter = 0;
    int m_step = 0;
    float m_stepValues[kNumberOfSteps];
    VFoundation::Randomiser m_randomiser;
    SlewGenertor m_slew;
    bool m_trig = false;
    bool m_reverse = false;
    bool m_drunk = false;
    bool m_running = false;
    int m_lastStepIndex = kNumberOfSteps;
    int m_samplesPerStep = 0;
};
