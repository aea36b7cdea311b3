/*
 * Keeps a phase in cycles and turns it into one of the fixed shapes sample by sample. Process and
 * the preview both go through ShapeValue, except for noise, which has no phase and is drawn from a
 * random generator instead.
 */
#include "LFO.h"

#include "DSPUtility.h"
#include "EnumNames.h"

#include <cmath>

namespace LFOTables {

float Read(const float* table, double phase, int first) noexcept
{
    // Two neighbouring entries are read, so the table must extend past one cycle: phase 0.75 with
    // `first` 1536 reads entries 3072 and 3073.
    const float x = 2048.0f * static_cast<float>(phase);
    const float whole = std::floor(x);
    const int i = static_cast<int>(whole);
    const float low = table[first + i];
    return low + (x - whole) * (table[first + 1 + i] - low);
}

float Triangle(double phase) noexcept
{
    // The three pieces join at 0.5 and -0.5; phase 0.9 gives -0.2.
    const float p = static_cast<float>(phase);
    if (p < 0.25f) return 2.0f * p;
    if (p < 0.75f) return 1.0f - 2.0f * p;
    return 2.0f * p - 2.0f;
}

} // namespace LFOTables

namespace {

const EnumNames& ShapeNames()
{
    // The order must match LFOShape, because ToString looks names up by the enum's value.
    static const EnumNames names("Sin, Cos, Triangle, SawUp, SawDown, Square, ArcSin, ArcCos, Noise");
    return names;
}

[[maybe_unused]] const EnumNames& s_shapeNamesAtStart = ShapeNames();

} // namespace

float LFO::ShapeValue(int shape, double phase) noexcept
{
    using VDSP::VTrig;
    switch (shape)
    {
    case kSin: return 0.5f + LFOTables::Read(VTrig::ms_sin_tab, phase, 1024);
    case kCos: return 0.5f + LFOTables::Read(VTrig::ms_sin_tab, phase, 1536);
    case kTriangle: return 0.5f + LFOTables::Triangle(phase);
    case kSawUp: return static_cast<float>(phase);
    case kSawDown: return static_cast<float>(1.0 - phase);
    case kSquare: return phase < 0.5 ? 1.0f : 0.0f;
    case kArcSin: return 0.5f + LFOTables::Read(VTrig::ms_asin_tab, phase, 1024);
    case kArcCos: return 0.5f + LFOTables::Read(VTrig::ms_asin_tab, phase, 1536);
    // Noise ends here too, so callers must draw it themselves.
    default: return 0.0f;
    }
}

double LFO::DrawNoise() noexcept
{
    const double low = static_cast<double>(m_twister());
    const double high = static_cast<double>(m_twister());
    // The second draw supplies the upper 32 bits: high 2147483648 with low 0 gives 0.5.
    const double value = (low + high * 4294967296.0) * (1.0 / 18446744073709551616.0);
    // The sum may round up to 1; the range stays open at the top.
    return value < 1.0 ? value : 0.99999999999999989;
}

void LFO::Process(float* block, int length, float frequency, int shape) noexcept
{
    if (shape < 0 || shape >= kNumberOfShapes) return;
    const double increment = static_cast<double>(frequency * m_invSampleRate);
    for (int i = 0; i < length; ++i)
    {
        // The value is read before the phase moves, so the first sample after ResetPhase sits
        // exactly on the given phase. Noise advances the phase as well.
        block[i] = shape == kNoise ? static_cast<float>(DrawNoise()) : ShapeValue(shape, m_phase);
        m_phase += increment;
        if (m_phase >= 1.0)
        {
            m_phase -= 1.0;
            // Only a rate near the sample rate steps past a whole cycle; the
            // tables are read inside one.
            if (m_phase >= 1.0) m_phase = std::fmod(m_phase, 1.0);
        }
    }
}

void LFO::GetVisualization(float* curve, int count, double phase, int shape)
{
    if (count <= 0 || shape < 0 || shape >= kNumberOfShapes) return;
    const float step = 2.0f / static_cast<float>(count);
    if (shape == kNoise)
    {
        // A local generator keeps the preview away from the state the audio thread draws from.
        VFoundation::VRandMT twister;
        for (int i = 0; i < count; ++i) curve[i] = static_cast<float>(twister() * (1.0 / 4294967296.0));
        return;
    }
    for (int i = 0; i < count; ++i)
    {
        curve[i] = ShapeValue(shape, phase);
        phase += step;
        if (phase >= 1.0) phase -= 1.0;
    }
}

const char* LFO::ToString(LFOShape shape) noexcept
{
    return ShapeNames().ToString(shape).c_str();
}
