/*
 * Runs a nonlinear two-integrator filter over blocks of samples, for one channel or for two
 * interleaved. Initialize turns the 0..1 controls into mode, octaves and resonance. For each block
 * Prepare turns those into feedback, diode mix and a gain ramp; a Loop then copies the state,
 * steps through the samples and stores it back. Prepare has to run before the Loop is built,
 * because the Loop reads the mix and the integrators that Prepare has just set. A mode that
 * Prepare rejects ends the block with the output unwritten.
 */
#include "MS20Filter.h"

#include "VAnalog.h"
#include "VoiceFilterLanes.h"
#include "VoiceFilterNames.h"

#include <cmath>

void MS20Filter::SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept
{
    SampleRateUser::SetSampleRate(rate, baseRate, overSampleFactor);
    // b is positive, so the next line comes to 1 - b: at a rate of 44100 about 0.0014237, the
    // member's default in the header.
    const float b = std::exp(-62.831856f / rate);
    m_c10 = (2.0f - b - std::fabs(b)) * 0.5f;
}

void MS20Filter::Initialize(float cutoff, float resonance, float type) noexcept
{
    // Rounds to the nearest of the four modes: 0.5 gives 1.5 and so 2, HPF, while 1 gives 3,
    // Notch.
    m_mode = static_cast<int>(std::round(3.0f * type));
    // -6 to +6 octaves around the 440 in Prepare: cutoff 0 means 6.875 Hz, 1 means 28160 Hz.
    m_octaves = 12.0f * cutoff - 6.0f;
    m_resonance = 1.01f * resonance;
}

void MS20Filter::Reset() noexcept
{
    m_y1 = m_y2 = m_diodePrevious = 0.0f;
    m_mix = m_mixComplement = 0.0f;
    m_dc = 0.0f;
    // The next block's gain ramp starts from zero. Octaves and resonance keep their values until
    // Initialize.
    m_w = 0.0f;
    m_mode = LPF;
}

bool MS20Filter::Prepare(float step, float& k, float& dw) noexcept
{
    const float f = 440.0f * std::exp2(m_octaves) * m_invSampleRate;
    const float g = 1.0f - std::exp(-6.2831855f * std::fmin(f, 1.0f));
    // The test keeps a negative resonance out of sqrt. At full resonance, 1.01, s is about 1.005,
    // k 2.01 and m_mix 0.5025, so controls within 0..1 reach neither cap.
    const float s = m_resonance > 0.0f ? std::sqrt(m_resonance) : 0.0f;
    k = std::fmin(2.0f * s, 16.0f);
    m_mix = std::fmin(0.5f * s, 1.0f);
    m_mixComplement = 1.0f - m_mix;

    const float guard = m_denormalGuard;
    // The sign flips at each block, so the tiny offsets do not pile up into DC while they keep
    // decaying states off denormal values.
    m_denormalGuard = -guard;
    m_y1 -= guard;
    m_y2 -= guard;
    m_dc -= guard;
    if (m_mode < 0 || m_mode >= kNumberOfFilterModes) return false;

    // The series of -ln(1 - g): about 2 pi f for low cutoffs.
    const float target = std::fmin(g + g * g * (0.5f + g * (0.33333334f + 0.25f * g)), 1.0f);
    // With step 1/n, n additions take the gain to the target: from 0 to 0.5 in 64 samples, dw is
    // 0.0078125.
    dw = (target - m_w) * step;
    return true;
}

// One channel's running values, kept in registers through a block. The
// table reads take 32 times their inputs; the integrators also run at that
// scale beside their own values (exactly 32 times them: the factor is a power
// of two), and the feedback sums are grouped so that each sample's chain from
// the second integrator back to itself holds three reads and few operations.
struct MS20Filter::Loop
{
    float y1, y2, diodePrevious, dc, w;
    float y1s, y2s; // 32 y1, 32 y2
    const float mixComplementK, mixK32, k, c10, dw;

    Loop(const MS20Filter& f, float feedback, float increment) noexcept
        : y1(f.m_y1)
        , y2(f.m_y2)
        , diodePrevious(f.m_diodePrevious)
        , dc(f.m_dc)
        , w(f.m_w)
        , y1s(32.0f * f.m_y1)
        , y2s(32.0f * f.m_y2)
        , mixComplementK(feedback * f.m_mixComplement)
        , mixK32(32.0f * feedback * f.m_mix)
        , k(feedback)
        , c10(f.m_c10)
        , dw(increment)
    {
    }

    // The scaled copies are left out, since the next Loop rebuilds them from y1 and y2.
    void Store(MS20Filter& f) const noexcept
    {
        f.m_y1 = y1;
        f.m_y2 = y2;
        f.m_diodePrevious = diodePrevious;
        f.m_dc = dc;
        f.m_w = w;
    }

    template <int Mode>
    __attribute__((always_inline)) float Step(float x) noexcept
    {
        using VDSP::VAnalog;
        using VoiceFilterLanes::LookupScaledPairs;
        w += dw;
        const float w32 = 32.0f * w;
        // The feedback uses y2 as the previous sample left it, so no equation has to be solved
        // within a sample.
        const float D = LookupScaledPairs(VAnalog::ms_diodelim_pairs, y2s);
        // v1 = x - y1 - k (o D + (1 - o) D_prev), the part without D first.
        const float rest1 = (Mode == HPF ? -y1 : x - y1) - mixComplementK * diodePrevious;
        // Must follow rest1, which still needs the previous sample's value.
        diodePrevious = D;
        const float t1 = LookupScaledPairs(VAnalog::ms_tanhlim_pairs, 32.0f * rest1 - mixK32 * D);
        y1 += w * t1;
        y1s += w32 * t1;
        // v2 = y1 + k D - y2 (- x), the part without y1 first.
        const float rest2 = Mode == LPF ? k * D - y2 : k * D - y2 - x;
        // y1s already includes this sample's update, so the second integrator follows the first
        // without a sample's delay.
        const float t2 = LookupScaledPairs(VAnalog::ms_tanhlim_pairs, y1s + 32.0f * rest2);
        y2 += w * t2;
        y2s += w32 * t2;
        const float tap = Mode == LPF || Mode == BPF ? D : D + x;
        // dc follows the slow average of the shaped signal, and taking it off here is what blocks
        // DC in the output.
        const float o = LookupScaledPairs(VAnalog::ms_otalim_pairs, 32.0f * tap) - dc;
        dc += c10 * o;
        return o;
    }
};

namespace {

// Loop is a template parameter because MS20Filter::Loop is private and cannot be named from a free
// function.
template <int Mode, class Loop>
void RunOne(Loop& loop, const float* in, float* out, int n) noexcept
{
    for (int i = 0; i < n; ++i) out[i] = loop.template Step<Mode>(in[i]);
}

template <int Mode, class Loop>
void RunTwo(Loop& a, Loop& b, const float* inA, const float* inB, float* outA, float* outB, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        // Both inputs are read before either output is written, so the outputs may share the input
        // buffers.
        const float x = inA[i], y = inB[i];
        outA[i] = a.template Step<Mode>(x);
        outB[i] = b.template Step<Mode>(y);
    }
}

} // namespace

void MS20Filter::Process(const float* in, float* out, int n, float step) noexcept
{
    float k = 0.0f, dw = 0.0f;
    if (!Prepare(step, k, dw)) return;
    Loop loop(*this, k, dw);
    switch (m_mode)
    {
    case LPF: RunOne<LPF>(loop, in, out, n); break;
    case BPF: RunOne<BPF>(loop, in, out, n); break;
    case HPF: RunOne<HPF>(loop, in, out, n); break;
    // Prepare has already turned away out-of-range modes, so only Notch arrives here.
    default: RunOne<Notch>(loop, in, out, n); break;
    }
    loop.Store(*this);
}

void MS20Filter::ProcessPair(MS20Filter& left, MS20Filter& right, const float* inLeft, const float* inRight,
                             float* outLeft, float* outRight, int n, float step) noexcept
{
    // RunTwo takes one Mode for both channels, so channels in different modes run one after the
    // other.
    if (left.m_mode != right.m_mode)
    {
        left.Process(inLeft, outLeft, n, step);
        right.Process(inRight, outRight, n, step);
        return;
    }
    float kL = 0.0f, dwL = 0.0f, kR = 0.0f, dwR = 0.0f;
    const bool runs = left.Prepare(step, kL, dwL);
    // The modes are equal here, so left's answer holds for right too, but right still needs the
    // call for its own coefficients and guard.
    right.Prepare(step, kR, dwR);
    if (!runs) return;
    Loop a(left, kL, dwL), b(right, kR, dwR);
    switch (left.m_mode)
    {
    case LPF: RunTwo<LPF>(a, b, inLeft, inRight, outLeft, outRight, n); break;
    case BPF: RunTwo<BPF>(a, b, inLeft, inRight, outLeft, outRight, n); break;
    case HPF: RunTwo<HPF>(a, b, inLeft, inRight, outLeft, outRight, n); break;
    default: RunTwo<Notch>(a, b, inLeft, inRight, outLeft, outRight, n); break;
    }
    a.Store(left);
    b.Store(right);
}

EnumNames& MS20Filter::CreateFilterModeMap()
{
    // Built on the first call and shared by ToString and ReplaceFilterMode; the names stand in the
    // order of FilterMode.
    static EnumNames names("LPF, BPF, HPF, Notch");
    return names;
}

const std::string& MS20Filter::ToString(FilterMode mode) { return VoiceFilterNames::Get(CreateFilterModeMap(), mode); }

void MS20Filter::ReplaceFilterMode(FilterMode mode, const std::string& text)
{
    VoiceFilterNames::Replace(CreateFilterModeMap(), mode, text);
}
