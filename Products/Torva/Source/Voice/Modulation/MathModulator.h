#pragma once
// The generator of the maths slot type: two other sources, A and B (0..1),
// combined by one of 35 operators (arithmetic, trigonometry, logic, flip-flop,
// sample and track) into one value per block. It keeps the mean of its
// outputs for the editor's meter.

#include "RunningAverage.h"
#include "SampleRateUser.h"

class MathModulator : public VDSP::SampleRateUser
{
public:
    enum MathOperator : int
    {
        kSum = 0,
        kSubtract,
        kMultiply,
        kScale,
        kDivide,
        kSumDiv2,
        kADiv2PlusB,
        kADiv4PlusBDiv2,
        kAPlus2BDiv3,
        kMinusAMultB,
        kAMulti10PowB,
        kAbsAPlusB,
        kAbsAMinusB,
        kMinimum,
        kMaximum,
        kQuantize,
        kBDivOneMinusA,
        kAPlusBPower2,
        kSinAPlusB,
        kSinAMinusB,
        kSinAMultiplyB,
        kSinADivideB,
        kCosAPlusB,
        kCosAMinusB,
        kCosAMultiplyB,
        kCosADivideB,
        kAAndB,
        kAOrB,
        kAXOrB,
        kFlipFlop,
        kInvert,
        kSampleAOnB,
        kSampleAOnNotB,
        kTrackAWhileB,
        kTrackAWhileNotB,
        kNumberOfOperators, // 35
    };

    // Audio thread: the operator's output, not yet clamped; counted in the mean.
    float Process(float a, float b, int op) noexcept;
    // Audio thread: the clamped output fills the block.
    void Process(float* block, int length, float a, float b, int op) noexcept;
    // Audio thread: the held value goes back to 0 and the flip-flop toggles
    // at its next block.
    void Reset() noexcept;
    // Any thread (the editor's timer): the mean since the last call, 0..1.
    float GetAverage() noexcept { return m_average.TakeAverage(); }

    // "Sum" .. "TrackAWhileNotB"; the empty text outside the list. Any thread.
    static const char* ToString(MathOperator op) noexcept;

private:
    float m_held = 0.0f;
    // The previous block's B for the edge operators, and the flip-flop's state.
    float m_previousB = 0.0f;
    bool m_togglePending = false;
    RunningAverage m_average;
};
