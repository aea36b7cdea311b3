/*
 * Turns the input level into a gain and multiplies the samples by it. Each parameter is held
 * twice, in units and as 0..1; both setters write the two forms and rebuild the coefficients. The
 * core's Process limits the channel count to what Configure prepared, then runs one detector for
 * all channels or one per channel, depending on m_linked. A channel reads the parameters at the
 * start of a block, glides towards them and carries its detector state into the next block.
 * Configure has to come first: without channels, Process returns and leaves the output untouched.
 */
#include "TDImpl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

// Indexed by the Parameter enum, so the rows must keep its order. Defaults are in units, with
// percentages as fractions.
const TDImpl::ParameterInfo TDImpl::s_parameters[kParameterCount] = {
    {"WetMix", "%", 1.0f},   {"Attack", "dB", 0.0f},      {"Release", "dB", 0.0f},
    {"Gain", "dB", 0.0f},    {"Sensitivity", "%", 0.725f}, {"Linked", "", 0.0f},
};

namespace {

// The half range in units of the parameters held in dB.
float Span(int index)
{
    // The converters scale (value01 - 0.5) by this, so attack runs from -15 dB at 0 to +15 dB at
    // 1. A result of 0 makes them pass the value through unchanged.
    switch (index)
    {
    case TDImpl::kAttack: return 30.0f;
    case TDImpl::kRelease: return 48.0f;
    case TDImpl::kGain: return 24.0f;
    default: return 0.0f;
    }
}

void CopyText(char* text, int length, const char* source)
{
    if (!text || length <= 0) return;
    std::strncpy(text, source, static_cast<size_t>(length));
    // strncpy writes no terminator when the source fills the buffer.
    text[length - 1] = '\0';
}

// A smooth max(t, 0): about 0.069 at t = 0, and close to t well above it.
inline double Softplus(double t) { return 0.1 * std::log(1.0 + std::exp(10.0 * t)); }

// Exponent field below 2: magnitudes under 2^-1021.
inline void Flush(double& x)
{
    // Decaying states would otherwise sink into subnormal numbers, which many processors handle
    // slowly.
    if (std::fabs(x) < 0x1p-1021) x = 0.0;
}

} // namespace

std::shared_ptr<TransientDesigner> CreateNewTransientDesigner() { return std::make_shared<TDImpl>(); }

TDImpl::TDImpl()
{
    for (int i = 0; i < kParameterCount; ++i)
    {
        const float v = s_parameters[i].defaultValue;
        m_value[i].store(v, std::memory_order_relaxed);
        m_value01[i].store(ConvertParameterValueToParameter01(i, v), std::memory_order_relaxed);
    }
}

TDImpl::~TDImpl() = default;

void TDImpl::Configure(float sampleRate, int channelCount)
{
    m_sampleRate = sampleRate;
    channelCount = std::max(channelCount, 0);
    // With an unchanged count the array is kept and nothing is allocated; the loop below still
    // clears every channel.
    if (channelCount != m_channelCount)
    {
        m_channels.reset();
        if (channelCount > 0) m_channels = std::make_unique<TDChannel[]>(static_cast<size_t>(channelCount));
        m_channelCount = channelCount;
    }
    for (int c = 0; c < m_channelCount; ++c) m_channels[c].Configure(this, sampleRate);
    // The channels have just built their own coefficients; this call is needed to refresh
    // m_linked.
    BuildCoeffs();
}

float TDImpl::GetParameter(int index) const noexcept
{
    return Valid(index) ? m_value01[index].load(std::memory_order_relaxed) : 0.0f;
}

float TDImpl::GetParameterValue(int index) const noexcept
{
    return Valid(index) ? m_value[index].load(std::memory_order_relaxed) : 0.0f;
}

void TDImpl::GetParameterName(int index, char* text, int length) const noexcept
{
    if (Valid(index)) CopyText(text, length, s_parameters[index].name);
}

// The display of a valid parameter holding v in units.
void TDImpl::FormatDisplay(int index, float v, char* text, int length) noexcept
{
    char display[96];
    // The cast truncates: a sensitivity of 0.725 reads "072 %".
    if (index == kWetMix || index == kSensitivity)
        std::snprintf(display, sizeof display, "%03d %s", static_cast<int>(v * 100.0f), s_parameters[index].unit);
    else
        std::snprintf(display, sizeof display, "%.02f %s", static_cast<double>(v), s_parameters[index].unit);
    CopyText(text, length, display);
}

void TDImpl::GetParameterDisplay(int index, char* text, int length) const noexcept
{
    if (Valid(index)) FormatDisplay(index, GetParameterValue(index), text, length);
}

void TDImpl::GetParameterDisplayForValue(int index, float value01, char* text, int length) const noexcept
{
    if (Valid(index)) FormatDisplay(index, ConvertParameter01ToParameterValue(index, value01), text, length);
}

void TDImpl::SetParameter(int index, float value01) noexcept
{
    if (!Valid(index)) return;
    m_value01[index].store(value01, std::memory_order_relaxed);
    m_value[index].store(ConvertParameter01ToParameterValue(index, value01), std::memory_order_relaxed);
    BuildCoeffs();
}

void TDImpl::SetParameterValue(int index, float value) noexcept
{
    if (!Valid(index)) return;
    m_value[index].store(value, std::memory_order_relaxed);
    m_value01[index].store(ConvertParameterValueToParameter01(index, value), std::memory_order_relaxed);
    BuildCoeffs();
}

float TDImpl::ConvertParameter01ToParameterValue(int index, float value01) const noexcept
{
    if (!Valid(index)) return 0.0f;
    const float span = Span(index);
    return span > 0.0f ? (value01 - 0.5f) * span : value01;
}

float TDImpl::ConvertParameterValueToParameter01(int index, float value) const noexcept
{
    const float span = Valid(index) ? Span(index) : 0.0f;
    // The inverse of the conversion above: a gain of +12 dB gives 12 / 24 + 0.5 = 1.
    return span > 0.0f ? value / span + 0.5f : value;
}

float TDImpl::GetOutputParameter(int index) const noexcept
{
    return index == 0 ? static_cast<float>(m_meter.load(std::memory_order_relaxed)) : 0.0f;
}

void TDImpl::BuildCoeffs() noexcept
{
    // m_linked and the coefficients are plain members, so this must not run alongside Process.
    m_linked = GetParameterValue(kLinked);
    for (int c = 0; c < m_channelCount; ++c) m_channels[c].BuildCoeffs();
}

void TDImpl::Process(float* const* out, const float* const* in, int frames, int channelCount) noexcept
{
    channelCount = std::min(channelCount, m_channelCount);
    if (channelCount <= 0 || !out || !in) return;
    double meter = 0.0;
    if (IsLinked())
    {
        // Only channel 0's detector advances here; the others keep the state of their last
        // unlinked block.
        m_channels[0].Process(out, in, frames, channelCount);
        meter = m_channels[0].m_blockMeter;
    }
    else
    {
        for (int c = 0; c < channelCount; ++c)
        {
            // The shifted pointers make channel c the callee's channel 0.
            m_channels[c].Process(out + c, in + c, frames, 1);
            meter = c == 0 ? m_channels[c].m_blockMeter : std::max(meter, m_channels[c].m_blockMeter);
        }
    }
    m_meter.store(meter, std::memory_order_relaxed);
}

// --- channel

void TDImpl::TDChannel::Configure(TDImpl* core, double sampleRate) noexcept
{
    m_core = core;
    m_sampleRate = sampleRate;
    m_blockMeter = 0.0;
    m_F = m_P = m_A = m_S = m_W = m_X = m_U = 0.0;
    BuildCoeffs();
    for (int i = 0; i < kParameterCount; ++i)
    {
        const float v = core ? core->GetParameterValue(i) : 0.0f;
        m_glides[i] = Glide{v, v, 0.0f, 0};
    }
}

void TDImpl::TDChannel::BuildCoeffs() noexcept
{
    const double r = m_sampleRate > 0.0 ? m_sampleRate : 44100.0;
    // A state multiplied by this once per sample falls to 1/e in 1/K seconds at any sample rate: K
    // = 1.59 takes about 0.63 s.
    auto k = [r](double K) { return std::exp(-K / r); };
    m_kFUp = k(40.80895976715265);
    m_kFDown = k(1.5318088844263265);
    m_kPDown = k(1.5915494309189535);
    m_kAUp = k(159.15494309189532);
    m_kADown = k(14.468631190172303);
    m_kSDown = k(0.03617157797543075);
    m_kWUp = k(33.862753849339434);
    m_kWDown = k(10.826866876999683);
    m_kWx = k(18.293671619758086);
    m_kXUp = k(18.08578898771538);
    m_kXDown = k(5.167368282204394);
    m_kU = k(36.17157797543076);
}

void TDImpl::TDChannel::Process(float* const* out, const float* const* in, int frames, int channelCount) noexcept
{
    if (!m_core || channelCount <= 0) return;
    for (int i = 0; i < kParameterCount; ++i)
    {
        Glide& glide = m_glides[i];
        const float value = m_core->GetParameterValue(i);
        if (value != glide.target)
        {
            glide.target = value;
            // The factor is 1/2048, matching the count below. A change during a glide starts a
            // full new one from the current value, so the gain doesn't jump.
            glide.increment = (glide.target - glide.current) * 0.00048828125f;
            glide.remaining = 2048;
        }
    }
    for (double* state : {&m_F, &m_P, &m_A, &m_S, &m_W, &m_X, &m_U}) Flush(*state);
    double blockMeter = 0.0;
    const float invChannels = 1.0f / static_cast<float>(channelCount);
    // Locals, so the output stores cannot make the compiler reload the state.
    double F = m_F, P = m_P, A = m_A, S = m_S, W = m_W, X = m_X, U = m_U;
    const double kFUp = m_kFUp, kFDown = m_kFDown, kPDown = m_kPDown, kAUp = m_kAUp, kADown = m_kADown;
    const double kSDown = m_kSDown, kWUp = m_kWUp, kWDown = m_kWDown, kWx = m_kWx, kXUp = m_kXUp;
    const double kXDown = m_kXDown, kU = m_kU;
    Glide glides[kParameterCount];
    std::copy(std::begin(m_glides), std::end(m_glides), glides);

    for (int n = 0; n < frames; ++n)
    {
        for (Glide& glide : glides)
        {
            if (glide.remaining > 0)
            {
                if (--glide.remaining == 0)
                    glide.current = glide.target;
                else
                    glide.current += glide.increment;
            }
        }
        const double attack = glides[kAttack].current, sustain = glides[kRelease].current;
        const float gain = glides[kGain].current, sensitivity = glides[kSensitivity].current;
        const float wet = glides[kWetMix].current, dry = 1.0f - wet;

        float sum = 0.0f;
        for (int c = 0; c < channelCount; ++c) sum += in[c][n];
        // The floor keeps log10 away from zero. Silence gives L = min(0.5 - 0.48, 0) = 0, full
        // scale gives -0.48, so a runs from -0.3 to about 1.03.
        const float m = std::max(std::fabs(sum * invChannels), 1e-5f);
        const float L = std::min(-0.1f * std::log10(m) - 0.48f, 0.0f);
        const double a = -2.78 * L - 0.3;

        const double t = Softplus(a - 0.318 * F);
        if (t > F)
            F += (t - F) * (1.0 - kFUp);
        else
            F *= kFDown;
        // P takes a rise at once while F lags behind, so P - F opens up on an onset.
        if (t > P)
            P = t;
        else
            P *= kPDown;
        const double d = std::max(1.78 * (P - F) - 0.05, -0.05);
        const double q = std::max(Softplus(d - 0.3), 0.0);
        // Lifts F when the gap is wide. d is already taken, so this acts from the next sample on.
        if (q > F)
        {
            F = q;
            const double u = Softplus(a - 0.318 * q);
            if (u > P) P = u;
        }
        // Zero until d passes a threshold that sensitivity lowers: 0.5 at sensitivity 0, 0.1 at 1.
        // e and A are never positive, so alpha has the sign of attack: attack 15 with e = -0.1
        // gives 0.41, or 8.2 dB.
        const double e = std::min(0.1 - d + 0.4 * (1.0 - sensitivity), 0.0);
        if (e >= A)
            A *= kADown;
        else
            A += (e - A) * kAUp;
        const float alpha = static_cast<float>(-0.2733333333333333 * std::min(e, A) * attack);

        const double R = static_cast<double>(-2.0f * L);
        const double s = Softplus(R - 0.3);
        if (s > S)
            S = s;
        else
            S *= kSDown;
        double v = Softplus(R - 0.4);
        if (v > W)
            W += (v - W) * kWUp;
        else
            W *= kWDown;
        v = std::max(v, W);

        double y = v - X;
        const double z = std::min(std::max(4.7 * y, 0.0), 13.0);
        // True while X is below about 82 % of v. From X = 0 and v = 0.5, z = 2.35: X overshoots to
        // 2.35, y becomes -1.85, and X decays from the next sample.
        if (z > X)
        {
            X = z;
            y = v - z;
        }
        if (y > 0.0)
            X += (1.0 - kXUp) * y;
        else
        {
            // Both factors are zero or negative here, so W is raised, not lowered.
            if (X > W) W += (kWx - 1.0) * y;
            if (z < X) X *= kXDown;
        }
        U += (1.0 - kU) * ((S - z) - U);
        // The sign turns at U = 0.3: with positive sustain, a U below it cuts and one above it
        // boosts. The 0.94 limit holds the cut at sustain 24 to about 22.7 dB.
        const float sigma = static_cast<float>(sustain * -0.05024509803921568 * std::min(0.3 - U, 0.94));

        const float g = alpha + sigma;
        // g counts in steps of 20 dB. The maximum starts at 0, so a block that only cuts meters 0.
        blockMeter = std::max(blockMeter, static_cast<double>(g));
        const float G = static_cast<float>(std::pow(10.0, (20.0 * g + gain) * 0.05));
        // Mixing the gains equals mixing dry and wet samples; at wet = 0 the input passes
        // unchanged.
        const float w = G * wet + dry;
        for (int c = 0; c < channelCount; ++c) out[c][n] = in[c][n] * w;
    }
    // Each state loaded into a local before the loop must be written back here, or the next block
    // resumes from an old value.
    m_F = F, m_P = P, m_A = A, m_S = S, m_W = W, m_X = X, m_U = U;
    std::copy(std::begin(glides), std::end(glides), m_glides);
    m_blockMeter = blockMeter;
}
