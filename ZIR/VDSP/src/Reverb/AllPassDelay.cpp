/*
 * Sizes the delay memories, sets the lengths of the wobbled all-pass stage and runs the
 * two-section diffuser. Buffers must be sized before any samples are processed; after that,
 * AllPassDelay takes its base lengths in Initialize and turns them into working lengths in
 * UpdateDelayTime, ahead of the block's Tick calls. Power-of-two masks wrap the ring positions
 * throughout.
 */
#include "AllPassDelay.h"

#include "DSPUtility.h"
#include "VRandom.h"

namespace VDSP {

namespace {

// Zero and negative requests become 1 before the cast, which would otherwise turn a negative n
// into a huge size.
std::uint32_t Capacity(int n) { return n > 1 ? static_cast<std::uint32_t>(n) : 1u; }

int CeilOneAndAHalf(int n) { return static_cast<int>(std::ceil(1.5 * n)); }

// Held to -1..1 from a half-amplitude table value.
inline float Modulator(float v) noexcept
{
    // A table value of 0.25 gives a = 0.75 and a result of 0.5; anything beyond 0.5 either way is
    // held at 1 or -1.
    const float a = v + 0.5f;
    return 2.0f * ((std::fabs(a) + 1.0f - std::fabs(a - 1.0f)) * 0.5f) - 1.0f;
}

} // namespace

void DelayLine::SetMaxDelayTime(int n)
{
    m_buffer.SetSize(Capacity(n));
    m_buffer.Clear();
    m_writePosition = 0;
}

void AllPassFilter::SetMaxDelayTime(int n)
{
    m_buffer.SetSize(Capacity(n));
    m_buffer.Clear();
    m_writePosition = 0;
}

void AllPassDelay::SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept
{
    SampleRateUser::SetSampleRate(rate, baseRate, overSampleFactor);
    m_first.SetSampleRate(rate, baseRate, overSampleFactor);
    m_second.SetSampleRate(rate, baseRate, overSampleFactor);
    m_delay.SetSampleRate(rate, baseRate, overSampleFactor);
    m_lfo.SetSampleRate(rate, baseRate, overSampleFactor);
    VFoundation::Randomiser random;
    // The rate must reach the LFO first, since its Initialize multiplies the frequency by the
    // inverse sample rate.
    m_lfo.Initialize(random.GetWhite(0.9f, 1.5f));
}

void AllPassDelay::SetMaxDelayTime(int first, int second, int delay)
{
    m_first.SetMaxDelayTime(first);
    m_second.SetMaxDelayTime(second);
    m_delay.SetMaxDelayTime(delay);
}

void AllPassDelay::Initialize(int firstBase, int secondBase, int delay, float gain) noexcept
{
    m_firstBase = firstBase;
    m_secondBase = secondBase;
    m_gain = gain;
    // The delay takes its new target at the next Tick, while the gain waits with the all-pass
    // lengths for UpdateDelayTime.
    m_delay.Initialize(static_cast<float>(delay));
}

void AllPassDelay::UpdateDelayTime(unsigned count) noexcept
{
    for (unsigned i = 0; i < count; ++i) m_lfo.Step();
    const float* table = VTrig::ms_sin_tab;
    const float x = m_lfo.m_phase * 2048.0f;
    const float kf = std::floor(x);
    const int k = static_cast<int>(kf);
    const float f = x - kf;
    // One cycle spans 2048 entries, and the second read lies 512 further on, a quarter cycle
    // ahead. The phase can be exactly 1, so k can reach 2048.
    const float s = table[1024 + k] + f * (table[1025 + k] - table[1024 + k]);
    const float c = table[1536 + k] + f * (table[1537 + k] - table[1536 + k]);
    const float ms = Modulator(s);
    const float mc = Modulator(c);
    // The wobble is at most 1% of the base, cut to whole samples: base 1234 with ms = 0.5 gives
    // 1234 + 6 = 1240. Bases under 100 stay fixed, and the buffers need room for the longest
    // wobbled length.
    const int first = m_firstBase + static_cast<int>(std::trunc(static_cast<float>(m_firstBase) * 0.01f * ms));
    const int second = m_secondBase + static_cast<int>(std::trunc(static_cast<float>(m_secondBase) * 0.01f * mc));
    m_first.Initialize(first, m_gain);
    m_second.Initialize(second, m_gain);
}

void DualAPFilter::SetMaxDelayTime(int n)
{
    m_firstBuffer.SetSize(Capacity(n));
    m_secondBuffer.SetSize(Capacity(CeilOneAndAHalf(n)));
    m_firstBuffer.Clear();
    m_secondBuffer.Clear();
    m_firstWritePosition = 0;
    m_secondWritePosition = 0;
}

void DualAPFilter::Initialize(int n, float gain) noexcept
{
    m_firstLength = n;
    m_secondLength = CeilOneAndAHalf(n);
    m_gain = gain;
}

void DualAPFilter::Process(const float* in, float* out, unsigned count, float) noexcept
{
    float* b1 = m_firstBuffer.Data();
    float* b2 = m_secondBuffer.Data();
    if (!b1 || !b2) return;
    const std::uint32_t m1 = m_firstBuffer.Mask(), m2 = m_secondBuffer.Mask();
    const float g = m_gain;
    std::uint32_t w1 = static_cast<std::uint32_t>(m_firstWritePosition);
    std::uint32_t w2 = static_cast<std::uint32_t>(m_secondWritePosition);
    const std::uint32_t l1 = static_cast<std::uint32_t>(m_firstLength);
    const std::uint32_t l2 = static_cast<std::uint32_t>(m_secondLength);
    for (unsigned i = 0; i < count; ++i)
    {
        const float u = 0.5f * in[i];
        w1 = (w1 + 1u) & m1;
        // The old sample is read before its slot may be overwritten, so a length equal to the
        // buffer size still works. Unsigned wrap and mask handle the start: 3 - 10 with mask 15
        // reads slot 9.
        const float v = b1[(w1 - l1) & m1] - g * u;
        b1[w1] = u + g * v;
        w2 = (w2 + 1u) & m2;
        const float q = b2[(w2 - l2) & m2] - g * v;
        b2[w2] = v + g * q;
        // With empty buffers and g = 0.5, an input of 1 gives u = 0.5, v = -0.25, q = 0.125 and an
        // output of 0.625.
        out[i] = q + u;
    }
    m_firstWritePosition = static_cast<int>(w1);
    m_secondWritePosition = static_cast<int>(w2);
}

} // namespace VDSP
