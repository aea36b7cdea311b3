/*
 * Turns one mono block into a phased one. Once per block, ProcessBuffer reads the ports, works out
 * targets and per-sample steps, and picks the Run instance for the mode; Run then advances the
 * sweep, asks Coefficient for the all-pass coefficient of that instant and passes the saturated
 * input through the stages. Filter memories, ramp positions and sweep phase live in the voice and
 * carry over between blocks until Reset. The mode number ties the name list, the curve table and
 * the switch together, so all three must keep the same order.
 */
#include "VFilterPhaser8.h"

#include "ModulationPrimitives.h"
#include "SoftSaturator.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace VDSP {

V_IMPLEMENT_CLASS(VFilterPhaser8, VDSPNode)
V_IMPLEMENT_CLASS_NAMED(VFilterPhaser8::ConvertMode, VConvertEnum, "VFilterPhaser8::ConvertMode")

VFilterPhaser8::ConvertMode* VFilterPhaser8::ConvertMode::s_ConvertMode = nullptr;

VFilterPhaser8::ConvertMode::ConvertMode(VClass* cls) : VConvertEnum(cls ? cls : ConvertMode::TheClass())
{
    ClearItems();
    // The position is the mode number: index 5, "P6-", has 2 + 2 * (5 / 2) = 6 stages, and its odd
    // index makes the mix subtract.
    for (const char* name : {"P2+", "P2-", "P4+", "P4-", "P6+", "P6-", "P8+", "P8-"}) AppendItem(name);
}

VFilterPhaser8::ConvertMode::~ConvertMode() = default;

VFilterPhaser8::ConvertMode* VFilterPhaser8::ConvertMode::GetConvertor()
{
    return MakeClassWideConvertor(s_ConvertMode);
}

const float VFilterPhaser8::sc_curves[kModes][4] = {
    {-0.49724257f, -0.0028277636f, 2.4676685f, -7.705447e-6f},
    {0.09575251f, -1.3119804f, 0.001682329f, 3.1415472f},
    {-2.5111454f, 3.0190501f, -2.4265928f, 3.14055f},
    {-42.52696f, 39.453728f, -18.940275f, 7.5505123f},
    {-20.616514f, 20.549196f, -10.952777f, 5.427524f},
    {-166.76474f, 132.36517f, -47.11987f, 11.511031f},
    {-58.97007f, 52.01872f, -22.277859f, 7.530122f},
    {-354.18213f, 259.99634f, -80.07754f, 15.178016f},
};

void VFilterPhaser8::InitializePorts()
{
    AddPort(kDrive, MakeRef<VDSPPortControlIn>("Drive", 1.0f, 0.0f, 3.0f, sc_amp.get(), nullptr, false));
    AddPort(kMode, MakeRef<VDSPPortControlIn>("Mode", 5, ConvertMode::GetConvertor(), nullptr, false));
    AddPort(kPitch, MakeRef<VDSPPortControlIn>("Pitch", 0.0f, -3.0f, 3.0f, sc_pitch_relative.get(), nullptr, false));
    AddPort(kRes, MakeRef<VDSPPortControlIn>("Res", 0.5f, 0.0f, 1.01f, sc_double.get(), nullptr, false));
    AddPort(kFreq, MakeRef<VDSPPortControlIn>("Freq", 0.1f, 0.0f, 5.0f, sc_frequency.get(), nullptr, false));
    AddPort(kDepth, MakeRef<VDSPPortControlIn>("Depth", 0.2f, 0.0f, 1.0f, sc_percentage.get(), nullptr, false));
    AddPort(kWetMix, MakeRef<VDSPPortControlIn>("WetMix", 0.5f, 0.0f, 1.0f, sc_percentage.get(), nullptr, false));
    AddPort(kPM, MakeRef<VDSPPortControlIn>("PM", 0.0f, 0.0f, 1.0f, sc_double.get(), nullptr, false));
    AddPort(kFM, MakeRef<VDSPPortControlIn>("FM", 0.0f, 0.0f, 1.0f, sc_double.get(), nullptr, false));
    AddPort(0, MakeRef<VDSPPortAudioIn>("In", false));
    AddPort(1, MakeRef<VDSPPortAudioIn>("ModIn", false));
    AddPort(0, MakeRef<VDSPPortAudioOut>("Out", false));
}

// Horner form of a quartic without a constant term, less one: g = 0 gives -1 in any mode, and mode
// 5 at g = 1/6 gives about 0.094. The mode is not checked here and must be 0 to 7.
float VFilterPhaser8::Coefficient(int mode, float g) noexcept
{
    const float* c = sc_curves[mode];
    const float a = (((c[0] * g + c[1]) * g + c[2]) * g + c[3]) * g - 1.0f;
    // The sweep moves g after its ramp target was capped, so the result is held to -1..1; beyond
    // that an all-pass stage would grow without bound. A NaN fails the first test and becomes -1.
    return a > -1.0f ? (a < 1.0f ? a : 1.0f) : -1.0f;
}

void VFilterPhaser8::Voice::Reset() noexcept
{
    m_h = 0.1f;
    m_r = 0.0f;
    m_dryGain = 0.5f;
    m_wetGain = 0.5f;
    std::fill(m_x, m_x + kMaxStages, 0.0f);
    std::fill(m_y, m_y + kMaxStages, 0.0f);
    m_x[0] = 1e-10f;
    m_q = m_lp = 0.0f;
    m_mode = 0;
    m_phase = 0.0f;
    m_previousOffset = 0.0f;
}

namespace {

inline float Clamp(float x, float lo, float hi) noexcept { return x > lo ? (x < hi ? x : hi) : lo; }

// One Newton step on the bit-pattern estimate of 1/sqrt(x).
inline float InverseSqrtEstimate(float x) noexcept
{
    // Works for positive x only. For x = 1 the bit pattern gives about 0.957 and the Newton step
    // lifts it to about 0.997.
    const std::uint32_t bits = (0xBE6A3000u - std::bit_cast<std::uint32_t>(x)) >> 1;
    const float y = std::bit_cast<float>(bits);
    return 1.5f * y - 0.5f * x * y * y * y;
}

} // namespace

// Constants of one block. The steps are added once per sample, so the voice's ramps arrive at
// their targets at the block's end.
struct VFilterPhaser8::Voice::Block
{
    int mode;
    float gi, hStep, dryStep, wetStep, lfoStep, depth;
};

template <int N, bool Subtract>
void VFilterPhaser8::Voice::Run(const Block& b, const float* in, float* out, int len) noexcept
{
    // Within a block the once-per-block offset dies away below the normal
    // range, so the first stage also takes it, alternating, on every sample.
    float flip = m_guard;
    for (int n = 0; n < len; ++n)
    {
        m_x[0] -= flip;
        flip = -flip;
        m_phase = std::fmod(m_phase + b.lfoStep, 1.0f);
        const float m = b.depth * (0.5f + Modulation::CosineReading(m_phase));
        m_h += b.hStep;
        m_dryGain += b.dryStep;
        m_wetGain += b.wetStep;
        // The sweep acts twice: m scales the ramped centre, and its change since the last sample
        // is added on top, so a steady m only scales.
        const float g = m_h * (1.0f + m) + (m - m_previousOffset);
        m_previousOffset = m;
        const float a = Coefficient(b.mode, g);
        const float s = SoftSaturator::Saturate(b.gi * in[n]);
        float e = SoftSaturator::Saturate(s - m_r * m_q);
        for (int k = 0; k < N; ++k)
        {
            // First-order all-pass: y[n] = a * (x[n] - y[n-1]) + x[n-1]. Both memories are read
            // before they are overwritten, and the result is the next stage's input.
            const float y = (e - m_y[k]) * a + m_x[k];
            m_x[k] = e;
            m_y[k] = y;
            e = y;
        }
        // m_lp follows the chain's output slowly, and subtracting it keeps the low end out of the
        // next sample's feedback. Its rate is a tenth of m_h, so it tracks the pitch ramp but not
        // the sweep.
        m_q = e - m_lp;
        m_lp += 0.1f * m_h * m_q;
        out[n] = Subtract ? m_dryGain * s - m_wetGain * e : m_dryGain * s + m_wetGain * e;
    }
}

void VFilterPhaser8::Voice::ProcessBuffer(SongInfo* info) noexcept
{
    const float k2 = 2.0f * info->invOverSampleRate;
    const float drive = *GetControlInPtr(kDrive);
    const float G = std::max(drive * drive * drive, 0.0f);
    const int mode = static_cast<int>(std::lround(Clamp(*GetControlInPtr(kMode), 0.0f, 7.0f)));
    const float d = std::sqrt(std::sqrt(std::max(*GetControlInPtr(kRes), 0.0f)));
    const float S = Clamp(*GetControlInPtr(kWetMix), 0.0f, 1.0f);
    const float q1 = InverseSqrtEstimate(1.0f + d);
    // The factor 5 undoes the 0.2 in the input gain. q1 squared approximates 1 / (1 + d), so the
    // dry part shrinks as resonance rises: with S = 0.5 and d = 0 it is about 2.49 against a wet
    // gain of 2.5.
    const float dryTarget = 5.0f * (1.0f - S) * q1 * q1;
    const float wetTarget = 5.0f * S;
    // Must come before the steps below, which start from the gains and frequency that Reset
    // writes. Reset also sets m_mode to 0, hence the assignment after it.
    if (mode != m_mode) Reset();
    m_mode = mode;

    const int len = info->overBlockLength;
    const float invLen = info->invOverBlockLength;
    Block b;
    b.mode = mode;
    b.dryStep = (dryTarget - m_dryGain) * invLen;
    b.wetStep = (wetTarget - m_wetGain) * invLen;
    b.gi = 0.2f * G;
    const float g0 = std::exp2(*GetControlInPtr(kPitch)) * info->tuning * k2;
    b.hStep = (std::min(g0, 1.0f / 6.0f) - m_h) * invLen;
    b.lfoStep = Clamp(Clamp(*GetControlInPtr(kFreq), 0.0f, 5.0f) * info->invOverSampleRate, 0.0f, 1.0f);
    b.depth = Clamp(*GetControlInPtr(kDepth), 0.0f, 1.0f);
    Modulation::ApplyGuard(m_guard, m_x[0], m_x[3], m_x[7], m_y[2], m_y[6]);
    // The sign makes feedback reinforce what the mix reinforces: adding modes peak where the chain
    // is in phase with the dry signal, subtracting modes where it is inverted.
    m_r = Subtracts(mode) ? d : -d;
    if (len <= 0) return;

    const float* in = GetAudioInPtr(0);
    float* out = GetAudioOutPtr(0);
    switch (mode)
    {
    case 0: Run<2, false>(b, in, out, len); break;
    case 1: Run<2, true>(b, in, out, len); break;
    case 2: Run<4, false>(b, in, out, len); break;
    case 3: Run<4, true>(b, in, out, len); break;
    case 4: Run<6, false>(b, in, out, len); break;
    case 5: Run<6, true>(b, in, out, len); break;
    case 6: Run<8, false>(b, in, out, len); break;
    default: Run<8, true>(b, in, out, len); break;
    }
}

} // namespace VDSP
