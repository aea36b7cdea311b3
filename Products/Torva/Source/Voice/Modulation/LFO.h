#pragma once
// The periodic generator of the LFO slot type: one of nine fixed shapes, one
// value 0..1 per sample, and a preview of two cycles for the editor.

#include "SampleRateUser.h"
#include "VRandom.h"

namespace LFOTables {

// The shared 2048-point-per-cycle sine or arcsine table at phase p (0..1),
// read from entry `first` + floor(2048 p) with linear interpolation; `first`
// 1024 reads the table at p, 1536 at p + 0.25. Any thread.
float Read(const float* table, double phase, int first) noexcept;
// The triangle -0.5..0.5 that starts at 0 and peaks at p = 0.25. Any thread.
float Triangle(double phase) noexcept;

} // namespace LFOTables

class LFO : public VDSP::SampleRateUser
{
public:
    enum LFOShape : int
    {
        kSin = 0,
        kCos,
        kTriangle,
        kSawUp,
        kSawDown,
        kSquare,
        kArcSin,
        kArcCos,
        kNoise,
        kNumberOfShapes,
    };

    // The noise generator is seeded through the seed source.
    LFO() = default;

    // Audio thread.
    void ResetPhase(double phase) noexcept { m_phase = phase; }
    double GetPhase() const noexcept { return m_phase; }
    // Audio thread: `length` samples at `frequency` Hz; a shape outside the
    // list writes nothing.
    void Process(float* block, int length, float frequency, int shape) noexcept;
    // Editor thread: two cycles over `count` points from `phase`.
    static void GetVisualization(float* curve, int count, double phase, int shape);

    // "Sin" .. "Noise"; the empty text outside the list. Any thread.
    static const char* ToString(LFOShape shape) noexcept;

    // The shape's value at phase p, Noise excepted. Any thread.
    static float ShapeValue(int shape, double phase) noexcept;

private:
    // A uniform double over 0..1 built from two 32-bit outputs.
    double DrawNoise() noexcept;

    double m_phase = 0.0;
    VFoundation::VRandMT m_twister;
};
