#pragma once
// The periodic generator of the morphing LFO slot type: five shapes blended
// continuously (falling saw, square, sine, triangle, arcsine shape) and a
// swing that lengthens one half of the cycle and shortens the other, the
// period staying the same.

#include "SampleRateUser.h"

class PhaseModLFO : public VDSP::SampleRateUser
{
public:
    // The blend weights of one asymmetry value 0..1: [0] falling saw,
    // [1] square, [2] sine, [3] arcsine shape, [4] triangle.
    struct Weights
    {
        double w[5];
    };
    static Weights MorphWeights(double asymmetry) noexcept;

    // Audio thread.
    void ResetPhase(double phase) noexcept { m_phase = phase; }
    double GetPhase() const noexcept { return m_phase; }
    // Audio thread: asymmetry and swing 0..1.
    void Process(float* block, int length, float frequency, float asymmetry, float swing) noexcept;
    // Editor thread: two cycles over `count` points from `phase`, unclamped.
    static void GetVisualization(float* curve, int count, double phase, float asymmetry, float swing);

    const Weights& GetWeights() const noexcept { return m_weights; }

private:
    double m_phase = 0.0;
    Weights m_weights{};
};
