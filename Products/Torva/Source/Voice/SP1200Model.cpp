/*
 * Colours a signal by low-passing it, holding and quantising it at a lower clock rate, and mixing
 * the held value with a ring-modulated high-pass of itself before an output ladder and a soft
 * clip. Each channel owns its filters and held value, while the hold phase and the ring modulator
 * are shared. Both Process overloads therefore follow one order: low-pass, clock, hold, high-pass,
 * ring, output. SetSampleRate designs the filters and sets the clock; until it has run the hold
 * increment is 0 and no new value is ever held.
 */
#include "SP1200Model.h"

#include "VAnalog.h"

#include <cmath>

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr float kLowPassRatio = 0.29478458f;   // 13000 Hz at 44100 Hz
constexpr float kHighPassRatio = 0.22675737f;  // 10000 Hz at 44100 Hz

float Clamp(float v, float lo, float hi) noexcept
{
    return v < lo ? lo : (v > hi ? hi : v);
}

float OTA(float v) noexcept
{
    return VDSP::VAnalog::Lookup(VDSP::VAnalog::ms_otalim_tab, v);
}

} // namespace

void SP1200Model::MoogOutputFilter::SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept
{
    SampleRateUser::SetSampleRate(rate, baseRate, overSampleFactor);
    m_c10 = 1.0f - std::exp(-62.831856f / rate);
    // The cap takes over below 52000 Hz: at 44100 Hz the ratio 0.295 becomes 0.25 and m_g about
    // 0.792.
    m_g = 1.0f - std::exp(-6.2831855f * std::fmin(13000.0f / rate, 0.25f));
}

void SP1200Model::MoogOutputFilter::Reset() noexcept
{
    m_u0 = m_a0 = 0.0f;
    for (int j = 0; j < 4; ++j)
        m_s[j] = m_y[j] = 0.0f;
    m_inputDC = m_outputDC = 0.0f;
}

float SP1200Model::MoogOutputFilter::Process(float x) noexcept
{
    const float q = m_denormalGuard;
    m_denormalGuard = -q;
    for (float& s : m_s)
        s -= q;
    m_outputDC -= q;
    m_inputDC -= q;

    const float g = m_g;
    // Polynomial corrections of the stage gain and the feedback; for g = 0.792 they give G about
    // 0.945 and R about 0.816.
    const float G = (((0.393442f * g - 0.131474f) * g + 0.111105f) * g + 0.991549f) * g;
    const float R = ((-0.22f * g - 0.0408209f) * g - 0.0635353f) * g + 1.00175f;

    const float xh = x - m_inputDC;
    m_inputDC += m_c10 * xh;

    // The feedback comes from the fourth stage's previous output, since this sample's is not known
    // yet.
    m_u0 = xh - 0.1f * R * m_y[3];
    const float a0Prev = m_a0;
    m_a0 = OTA(m_u0);

    float prevIn = a0Prev; // stage j-1 output of the previous sample
    float in = m_a0;       // stage j-1 output of this sample
    for (int j = 0; j < 4; ++j)
    {
        // The old output is saved before it is overwritten, because the next stage needs it as its
        // previous input.
        const float yPrev = m_y[j];
        // m_s integrates without a limit of its own; only the output taken from it goes through
        // the curve, and that limited output is what is fed back.
        m_s[j] += 0.26f * G * prevIn - G * yPrev + 0.74f * G * in;
        m_y[j] = OTA(m_s[j]);
        prevIn = yPrev;
        in = m_y[j];
    }

    const float o = m_w[0] * m_a0 + m_w[1] * m_y[0] + m_w[2] * m_y[1] + m_w[3] * m_y[2] + m_w[4] * m_y[3];
    const float e = OTA(o) - m_outputDC;
    m_outputDC += m_c10 * e;
    return e;
}

SP1200Model::SP1200Model()
    : m_ring(std::make_unique<VDSP::RingModulator>())
{
}

SP1200Model::~SP1200Model() = default;

void SP1200Model::SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept
{
    SampleRateUser::SetSampleRate(rate, baseRate, overSampleFactor);
    for (Channel& c : m_channels)
    {
        for (int b = 0; b < kBiquads; ++b)
        {
            c.m_biquads[b].SetSampleRate(rate, baseRate, overSampleFactor);
            if (b < kLowPassBiquads)
                c.m_biquads[b].DesignLowPass(kTwoPi * static_cast<double>(kLowPassRatio));
            else
                c.m_biquads[b].DesignHighPass(kTwoPi * static_cast<double>(kHighPassRatio));
        }
        c.m_output.SetSampleRate(rate, baseRate, overSampleFactor);
    }
    // About 0.59 at 44100 Hz. Holding it to 1 lets Clock subtract a single 1 per tick, as the
    // phase then stays below 2 before the wrap.
    m_holdIncrement = Clamp(26000.0f / rate, 0.0f, 1.0f);
    m_ring->SetSampleRate(rate, baseRate, overSampleFactor);
    // The ring frequency follows the rate, 13000 Hz at 44100 Hz but about 14150 Hz at 48000 Hz,
    // whereas the hold clock keeps its 26000 Hz.
    m_ring->Initialize(kLowPassRatio * rate, VDSP::RingModulator::kSquare);
}

void SP1200Model::SetBlockSize(unsigned n)
{
    // Rounds up to a power of two: 100 gives 128, 64 stays 64 and 0 gives 1.
    unsigned size = 1;
    while (size < n)
        size <<= 1;
    for (Channel& c : m_channels)
        c.m_scratch.assign(size, 0.0f);
}

void SP1200Model::Reset() noexcept
{
    for (Channel& c : m_channels)
    {
        for (auto& b : c.m_biquads)
            b.Reset();
        c.m_output.Reset();
        c.m_held = 0.0f;
    }
    m_holdPhase = 0.0f;
    m_ring->Reset();
}

float SP1200Model::Quantise(float v) noexcept
{
    // 0.1 gives 409.6, so 409 steps or about 0.0999; -0.1 goes down to -410 steps, about -0.1001.
    // Values beyond +-1 are not limited here.
    return std::floor(4096.0f * v) * 0.000244141f;
}

float SP1200Model::SoftClip(float m) noexcept
{
    // An input of 1 becomes c = 1.5 and returns about 0.973; full output is reached at 4/3.
    const float c = Clamp(1.5f * m, -2.0f, 2.0f);
    return c * (1.0f + c * c * (0.0625f * std::fabs(c) - 0.25f));
}

float SP1200Model::LowPass(Channel& c, float x) noexcept
{
    // Runs on every sample, including those the hold skips, so that the filter state follows the
    // whole input.
    for (int b = 0; b < kLowPassBiquads; ++b)
        x = c.m_biquads[b].Process(x);
    return x;
}

float SP1200Model::HighPass(Channel& c) noexcept
{
    float v = c.m_held;
    for (int b = kLowPassBiquads; b < kBiquads; ++b)
        v = c.m_biquads[b].Process(v);
    return v;
}

bool SP1200Model::Clock() noexcept
{
    // From phase 0 at 44100 Hz the sums run 0.59, 1.18 (tick, leaving 0.18), 0.77, 1.36 (tick);
    // the remainder carried over keeps the average rate exact.
    m_holdPhase += m_holdIncrement;
    if (m_holdPhase < 1.0f)
        return false;
    m_holdPhase -= 1.0f;
    return true;
}

float SP1200Model::Output(Channel& c, float ringed) noexcept
{
    return SoftClip(c.m_output.Process(0.2f * ringed + 0.8f * c.m_held));
}

float SP1200Model::Process(float x) noexcept
{
    Channel& left = m_channels[0];
    const float v = LowPass(left, x);
    if (Clock())
        left.m_held = Quantise(v);
    // The high-pass reads m_held, so it has to come after the hold has been updated.
    const float ringed = m_ring->Process(HighPass(left));
    return Output(left, ringed);
}

void SP1200Model::Process(const float* in, float* out) noexcept
{
    // Both inputs are read before any output is written, so in and out may be the same array.
    float v[2];
    for (int ch = 0; ch < 2; ++ch)
        v[ch] = LowPass(m_channels[ch], in[ch]);
    if (Clock())
        for (int ch = 0; ch < 2; ++ch)
            m_channels[ch].m_held = Quantise(v[ch]);
    float images[2], ringed[2];
    for (int ch = 0; ch < 2; ++ch)
        images[ch] = HighPass(m_channels[ch]);
    m_ring->Process(images, ringed);
    for (int ch = 0; ch < 2; ++ch)
        out[ch] = Output(m_channels[ch], ringed[ch]);
}
