/*
 * Renders four stereo reverbs (hall, plate, room and an inverse one that swells) behind a C
 * interface. Creating an instance or changing its rate sizes all delay memory; DaviruzZOQ_Process
 * then works through the caller's buffers in chunks and allocates nothing. Each chunk passes the
 * input through a low cut, delays, diffusing all-passes and a feedback network, then blends it
 * with a dry copy. Parameters are atomics read once per chunk, so they may be set while audio
 * runs; the delay memory has no lock, so a rate change must not overlap processing.
 */
#include "ReverbKit.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <new>
#include <vector>
#include <xmmintrin.h>

namespace {

// Work is done in chunks of this many frames, whatever the caller's count.
constexpr int kChunk = 256;
constexpr double kTwoPi = 6.283185307179586;

// The nominal impulse-response energy of a network (what the loops' damping
// and the mixing leave of it is some 6 to 15 dB less): the wet signal sits a
// little below the dry one whatever the reverb time.
constexpr double kLateEnergy = 1.2;

constexpr double kMaxPredelaySeconds = 0.5;
// Must not be less than SizeScale(1), which is 1.5: the lines are allocated for this scale, and a
// longer delay could wrap round the ring to newer samples.
constexpr double kMaxSizeScale = 1.5;

// Runs from 0.3 to 12.3 s; the default parameter of 0.15 gives 2.1 s.
double ReverbTimeSeconds(float v) { return 0.3 + 12.0 * v; }
double PredelaySeconds(float v) { return kMaxPredelaySeconds * v; }
// Exponential, so equal parameter steps are equal frequency ratios: 0 gives 20 Hz, 0.5 about 141
// Hz and 1 gives 1000 Hz.
double LowCutHz(float v) { return 20.0 * std::pow(50.0, v); }
double DampingHz(float v) { return 1000.0 * std::pow(20.0, v); }
double SizeScale(float v) { return 0.5 + v; }

// Per-sample attenuation for a decay of 60 dB in rt seconds, raised to a
// length of d samples.
float Attenuation(double d, double rtSeconds, double rate)
{
    // With d = rtSeconds * rate the exponent is -3, a factor of 0.001 or -60 dB; half that length
    // gives -30 dB.
    return static_cast<float>(std::pow(10.0, -3.0 * d / (rtSeconds * rate)));
}

// Gives the share of the old state that OnePole keeps. The corner is held to 0.45 of the rate,
// 19845 Hz at 44100, so it stays below half the rate even at low rates or with the plate's raised
// damping.
float OnePoleCoefficient(double hz, double rate)
{
    return static_cast<float>(std::exp(-kTwoPi * std::min(hz, 0.45 * rate) / rate));
}

// A small fixed generator: the same instance always sounds the same.
struct Lcg
{
    uint32_t state;
    float Next() // -1..1
    {
        state = state * 1664525u + 1013904223u;
        // The upper 24 bits fit a float exactly: 0 maps to -1, 8388608 to 0, and the largest value
        // stays just below 1.
        return static_cast<float>(state >> 8) * (2.0f / 16777216.0f) - 1.0f;
    }
};

// Power-of-two ring of samples.
class Ring
{
public:
    // Rounds up to a power of two, so 5 gives 8, because positions wrap by the mask. A ring never
    // allocated stays empty, which Clear and Bytes accept but Read, Tap and Write do not.
    void Allocate(int minimumLength)
    {
        int size = 1;
        while (size < minimumLength) size <<= 1;
        m_data.assign(static_cast<size_t>(size), 0.0f);
        m_mask = size - 1;
        m_write = 0;
    }
    void Clear()
    {
        std::fill(m_data.begin(), m_data.end(), 0.0f);
        m_write = 0;
    }
    size_t Bytes() const { return m_data.size() * sizeof(float); }

    // Before the write of this sample: the sample written d >= 1 samples ago.
    float Read(int d) const { return m_data[static_cast<size_t>((m_write - d) & m_mask)]; }
    // Interpolates linearly: 10.25 gives 0.75 of Read(10) plus 0.25 of Read(11). The ring must
    // therefore hold one sample more than the delay.
    float ReadFractional(float d) const
    {
        const int whole = static_cast<int>(d);
        const float fraction = d - static_cast<float>(whole);
        const float a = Read(whole);
        const float b = Read(whole + 1);
        return a + fraction * (b - a);
    }
    // After the write of this sample: d = 0 is the sample just written.
    float Tap(int d) const { return m_data[static_cast<size_t>((m_write - 1 - d) & m_mask)]; }
    void Write(float x)
    {
        m_data[static_cast<size_t>(m_write)] = x;
        m_write = (m_write + 1) & m_mask;
    }

private:
    std::vector<float> m_data;
    int m_mask = 0;
    int m_write = 0;
};

// Passes every frequency at the same level but spreads it in time: an impulse leaves as -g at
// once, as 1 - g * g after the delay, then in ever smaller repeats. This holds for gains below 1;
// those used here reach 0.75 at most.
class Allpass
{
public:
    // A delay of 0 becomes 1, since the ring is read before it is written and its shortest delay
    // is one sample.
    void Allocate(int delay)
    {
        m_delay = std::max(1, delay);
        m_ring.Allocate(m_delay + 1);
    }
    void Clear() { m_ring.Clear(); }
    size_t Bytes() const { return m_ring.Bytes(); }
    // The two halves of Process, for callers that do the arithmetic on
    // vectors: the delayed value, then the new state.
    float Delayed() const { return m_ring.Read(m_delay); }
    // Delayed has to be read before Push, which moves the ring on.
    void Push(float v) { m_ring.Write(v); }
    float Process(float x, float g)
    {
        const float z = m_ring.Read(m_delay);
        const float v = x + g * z;
        m_ring.Write(v);
        return z - g * v;
    }

private:
    Ring m_ring;
    int m_delay = 1;
};

// The low pass takes 1 - c of the input, so a constant input comes through at full level. The high
// pass subtracts that from the input. Both use the same state, so one instance serves one filter.
struct OnePole
{
    float state = 0.0f;
    float LowPass(float x, float c) { return state = x + c * (state - x); }
    float HighPass(float x, float c) { return x - LowPass(x, c); }
};

// In-place Walsh-Hadamard mix of N = 4 or 8 values, scaled to stay unitary.
template <int N>
void HadamardMix(float* v)
{
    // Each stage replaces values h apart by their sum and difference. For N = 4 an input of 1, 0,
    // 0, 0 becomes four ones, scaled to 0.5 each, so the energy stays 1; a mix that added energy
    // could make the loops grow.
    for (int h = 1; h < N; h <<= 1)
        for (int i = 0; i < N; i += 2 * h)
            for (int j = i; j < i + h; ++j)
            {
                const float a = v[j];
                const float b = v[j + h];
                v[j] = a + b;
                v[j + h] = a - b;
            }
    const float scale = N == 8 ? 0.35355339f : 0.5f;
    for (int i = 0; i < N; ++i) v[i] *= scale;
}

// A feedback delay network of N lines with damping in each loop, every line
// attenuated in proportion to its length so that any path through it decays
// by 60 dB in the reverb time. Optionally an all-pass in each loop.
template <int N>
class FeedbackNetwork
{
public:
    // Lengths in samples at the largest size.
    void Allocate(const double* maxLengths, const int* allpassDelays)
    {
        for (int i = 0; i < N; ++i)
        {
            // The spare samples cover Prepare rounding a length up and ReadFractional touching the
            // sample after it.
            m_lines[i].Allocate(static_cast<int>(maxLengths[i]) + 4);
            m_allpassDelay[i] = allpassDelays ? allpassDelays[i] : 0;
            if (m_allpassDelay[i] > 0) m_allpass[i].Allocate(m_allpassDelay[i]);
        }
        Clear();
    }
    void Clear()
    {
        for (int i = 0; i < N; ++i)
        {
            m_lines[i].Clear();
            if (m_allpassDelay[i] > 0) m_allpass[i].Clear();
            m_damping[i] = 0.0f;
        }
        // The lines are silent now, so the next Prepare may jump to its lengths instead of gliding
        // from the old ones.
        m_snap = true;
    }
    size_t Bytes() const
    {
        size_t bytes = 0;
        for (int i = 0; i < N; ++i) bytes += m_lines[i].Bytes() + (m_allpassDelay[i] > 0 ? m_allpass[i].Bytes() : 0);
        return bytes;
    }

    // Once per chunk: target lengths in samples (glided towards), the reverb
    // time, the damping coefficient and the in-loop all-pass gain.
    void Prepare(const double* lengths, double rtSeconds, double rate, float damping, float allpassGain, int n)
    {
        // Size changes glide at up to 3 % of a sample per sample.
        const float maxStep = 0.03f;
        for (int i = 0; i < N; ++i)
        {
            // Whole samples, so a settled loop reads without interpolation.
            const float target = std::round(static_cast<float>(lengths[i]));
            // Lands exactly on the target when the glide is almost there, so the step becomes 0
            // and ProcessEight can take its whole-sample path.
            if (m_snap || std::fabs(target - m_length[i]) < 1e-3f) m_length[i] = target;
            // A gap of 2 samples over 256 frames needs 0.0078 per sample and closes in this chunk.
            // A gap of 100 would need 0.39, is held to 0.03 and moves 7.68 samples per chunk,
            // which keeps the pitch shift of a size change small.
            float step = (target - m_length[i]) / static_cast<float>(n);
            step = std::clamp(step, -maxStep, maxStep);
            m_step[i] = step;
            const double end = m_length[i] + step * static_cast<float>(n);
            // One gain serves the whole chunk, taken at the length the glide ends with. The
            // all-pass delay counts as loop length; without it the plate would ring longer than
            // its reverb time.
            m_gain[i] = Attenuation(end + m_allpassDelay[i], rtSeconds, rate);
        }
        m_snap = false;
        m_dampingCoefficient = damping;
        m_allpassGain = allpassGain;
    }

    // Mean loop length in samples after the last Prepare.
    double MeanLoop() const
    {
        // Uses the lengths the coming chunk starts from; Process, not Prepare, advances them by
        // the steps.
        double sum = 0.0;
        for (int i = 0; i < N; ++i) sum += m_length[i] + m_allpassDelay[i];
        return sum / N;
    }

    // in[i] feeds line i with gain b; outputs add into outL and outR.
    void Process(const float* const* in, float b, float* outL, float* outR, int n)
    {
        // Eight lines take the vector form, four run the loop below. Both follow the same order of
        // steps, so a change to one belongs in the other.
        if constexpr (N == 8)
        {
            ProcessEight(in, b, outL, outR, n);
            return;
        }
        static constexpr float kSign8L[8] = {1, -1, 1, -1, 1, -1, 1, -1};
        static constexpr float kSign8R[8] = {1, 1, -1, -1, 1, 1, -1, -1};
        // The left and right sign rows are orthogonal, so the two outputs differ although they
        // read the same lines.
        static constexpr float kSign4L[4] = {1, -1, 1, -1};
        static constexpr float kSign4R[4] = {1, 1, -1, -1};
        const float* signL = N == 8 ? kSign8L : kSign4L;
        const float* signR = N == 8 ? kSign8R : kSign4R;
        const float outScale = N == 8 ? 0.35355339f : 0.5f;
        const float c = m_dampingCoefficient;
        for (int s = 0; s < n; ++s)
        {
            float y[N];
            for (int i = 0; i < N; ++i)
            {
                m_length[i] += m_step[i];
                const float x = m_lines[i].ReadFractional(m_length[i]);
                m_damping[i] = x + c * (m_damping[i] - x);
                float v = m_damping[i] * m_gain[i];
                if (m_allpassDelay[i] > 0) v = m_allpass[i].Process(v, m_allpassGain);
                y[i] = v;
            }
            float l = 0.0f, r = 0.0f;
            for (int i = 0; i < N; ++i)
            {
                l += signL[i] * y[i];
                r += signR[i] * y[i];
            }
            // Adds rather than sets, so before the call the outputs must hold zeros or, in the
            // room, the early reflections.
            outL[s] += l * outScale;
            outR[s] += r * outScale;
            HadamardMix<N>(y);
            // Every line is written after all were read and mixed, because Read counts its delay
            // from the slot not yet written.
            for (int i = 0; i < N; ++i) m_lines[i].Write(y[i] + b * in[i][s]);
        }
    }

private:
    // The eight-line loop with the mixing, damping and gains on SSE vectors.
    void ProcessEight(const float* const* in, float b, float* outL, float* outR, int n)
    {
        const __m128 c = _mm_set1_ps(m_dampingCoefficient);
        const __m128 g = _mm_set1_ps(m_allpassGain);
        const __m128 gainLo = _mm_loadu_ps(m_gain), gainHi = _mm_loadu_ps(m_gain + 4);
        const __m128 alternate = _mm_setr_ps(1.0f, -1.0f, 1.0f, -1.0f);
        const __m128 pairs = _mm_setr_ps(1.0f, 1.0f, -1.0f, -1.0f);
        const __m128 scale = _mm_set1_ps(0.35355339f);
        __m128 dampLo = _mm_loadu_ps(m_damping), dampHi = _mm_loadu_ps(m_damping + 4);
        const bool allpass = m_allpassDelay[0] > 0;
        bool settled = true;
        int whole[8];
        // Settled only when no line glides and each length is whole. The lengths then cannot
        // change in this chunk, and the truncated ones can be read directly.
        for (int i = 0; i < 8; ++i)
        {
            settled = settled && m_step[i] == 0.0f && m_length[i] == std::floor(m_length[i]);
            whole[i] = static_cast<int>(m_length[i]);
        }
        alignas(16) float y[8];
        for (int s = 0; s < n; ++s)
        {
            if (settled)
                for (int i = 0; i < 8; ++i) y[i] = m_lines[i].Read(whole[i]);
            else
                for (int i = 0; i < 8; ++i)
                {
                    m_length[i] += m_step[i];
                    y[i] = m_lines[i].ReadFractional(m_length[i]);
                }
            const __m128 xLo = _mm_load_ps(y), xHi = _mm_load_ps(y + 4);
            dampLo = _mm_add_ps(xLo, _mm_mul_ps(c, _mm_sub_ps(dampLo, xLo)));
            dampHi = _mm_add_ps(xHi, _mm_mul_ps(c, _mm_sub_ps(dampHi, xHi)));
            __m128 lo = _mm_mul_ps(dampLo, gainLo), hi = _mm_mul_ps(dampHi, gainHi);
            if (allpass)
            {
                // v = x + g z goes into the all-pass, z - g v comes out.
                for (int i = 0; i < 8; ++i) y[i] = m_allpass[i].Delayed();
                const __m128 zLo = _mm_load_ps(y), zHi = _mm_load_ps(y + 4);
                const __m128 vLo = _mm_add_ps(lo, _mm_mul_ps(g, zLo));
                const __m128 vHi = _mm_add_ps(hi, _mm_mul_ps(g, zHi));
                _mm_store_ps(y, vLo);
                _mm_store_ps(y + 4, vHi);
                for (int i = 0; i < 8; ++i) m_allpass[i].Push(y[i]);
                lo = _mm_sub_ps(zLo, _mm_mul_ps(g, vLo));
                hi = _mm_sub_ps(zHi, _mm_mul_ps(g, vHi));
            }
            // Outputs: the two sign patterns of the scalar form, over both halves.
            const __m128 sum = _mm_add_ps(lo, hi);
            // The sign rows repeat after four lines, so adding the halves first leaves one signed
            // sum of four values.
            outL[s] += HorizontalSum(_mm_mul_ps(sum, alternate)) * 0.35355339f;
            outR[s] += HorizontalSum(_mm_mul_ps(sum, pairs)) * 0.35355339f;
            // Walsh-Hadamard: across the halves, then within each half.
            __m128 a = _mm_add_ps(lo, hi), d = _mm_sub_ps(lo, hi);
            // The strides run 4, 2, 1 here and 1, 2, 4 in HadamardMix; the stages commute, so the
            // result is the same.
            a = HalfMix(a, pairs, alternate);
            d = HalfMix(d, pairs, alternate);
            _mm_store_ps(y, _mm_mul_ps(a, scale));
            _mm_store_ps(y + 4, _mm_mul_ps(d, scale));
            for (int i = 0; i < 8; ++i) m_lines[i].Write(y[i] + b * in[i][s]);
        }
        // The damping states lived in registers during the loop. Without this store the next chunk
        // would start from old ones.
        _mm_storeu_ps(m_damping, dampLo);
        _mm_storeu_ps(m_damping + 4, dampHi);
    }
    static float HorizontalSum(__m128 v)
    {
        const __m128 high = _mm_movehl_ps(v, v);
        const __m128 two = _mm_add_ps(v, high);
        return _mm_cvtss_f32(_mm_add_ss(two, _mm_shuffle_ps(two, two, 1)));
    }
    // The Hadamard stages of strides 2 and 1 within four values.
    static __m128 HalfMix(__m128 v, __m128 pairs, __m128 alternate)
    {
        // From v0 to v3 this makes v0+v2, v1+v3, v0-v2 and v1-v3, as `pairs` flips the sign of the
        // last two. The lines below do the same for neighbours.
        v = _mm_add_ps(_mm_movelh_ps(v, v), _mm_mul_ps(_mm_movehl_ps(v, v), pairs));
        const __m128 even = _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 0, 0));
        const __m128 odd = _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 1, 1));
        return _mm_add_ps(even, _mm_mul_ps(odd, alternate));
    }

    Ring m_lines[N];
    Allpass m_allpass[N];
    int m_allpassDelay[N] = {};
    float m_damping[N] = {}; // the loops' one-pole low-pass states
    float m_length[N] = {};
    float m_step[N] = {};
    float m_gain[N] = {};
    float m_dampingCoefficient = 0.0f;
    float m_allpassGain = 0.0f;
    bool m_snap = true;
};

// The injection gain that gives a network the impulse-response energy e:
// unit injection energy per channel, outputs read at 1/sqrt(N), a unitary mix.
float InjectionGain(int lines, double meanLoop, double rtSeconds, double rate, double e)
{
    // Each pass leaves passGain squared of the energy, so all passes add up to 1 / (1 - passGain *
    // passGain). Dividing that out keeps the level from rising with the reverb time. With 8 lines,
    // a mean loop of 2000 samples, 2 s, 44100 Hz and e = 1.2, passGain is 0.855 and the result
    // about 1.61.
    const double passGain = std::pow(10.0, -3.0 * meanLoop / (rtSeconds * rate));
    return static_cast<float>(std::sqrt(e * lines * (1.0 - passGain * passGain)));
}

// Writes v with two decimals in the C locale, whatever the process locale.
void FormatFixed2(double v, char* text, int length)
{
    if (!std::isfinite(v)) v = 0.0;
    const bool negative = v < 0.0;
    // Only integers reach snprintf, so no locale can change the decimal point. The sign is dropped
    // when rounding gives 0: -0.004 prints as 0.00, -1.5 as -1.50.
    const long long hundredths = std::llround(std::fabs(v) * 100.0);
    char digits[32];
    std::snprintf(digits, sizeof digits, "%s%lld.%02lld", negative && hundredths ? "-" : "", hundredths / 100,
                  hundredths % 100);
    int i = 0;
    // Cuts the text to the buffer and ends it with a zero; length must be at least 1.
    for (; i < length - 1 && digits[i]; ++i) text[i] = digits[i];
    text[i] = '\0';
}

// Indexed by model number. The models share one numbering: 0 wet share, 1 reverb time, 2 predelay,
// 3 diffusion, 4 low cut, 5 damping, 6 size, 7 spread, 8 shape; a model with fewer parameters
// leaves out the last ones.
constexpr int kParameterCounts[4] = {9, 8, 8, 6};
constexpr float kDefaults[kDaviruzZOQ_MaxParameters] = {0.5f, 0.15f, 0.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};

// Lengths in milliseconds at size 1.
constexpr double kHallLines[8] = {37.1, 41.3, 47.9, 53.3, 59.3, 67.1, 71.9, 79.7};
constexpr double kHallDiffusersL[4] = {2.3, 3.6, 5.9, 7.7};
constexpr double kHallDiffusersR[4] = {2.7, 3.3, 6.3, 7.1};
constexpr double kHallBuildUpStep = 50.0; // between the four injection taps at shape 1

constexpr double kPlateLines[8] = {9.3, 11.1, 13.7, 15.3, 17.9, 19.7, 22.3, 24.1};
// Unlike the lines, these do not scale with size, as an Allpass keeps the delay it was allocated
// with.
constexpr double kPlateLoopAllpasses[8] = {2.1, 2.9, 3.7, 4.3, 1.7, 3.1, 2.5, 4.7};
constexpr double kPlateDiffusersL[4] = {1.1, 1.7, 3.9, 5.3};
constexpr double kPlateDiffusersR[4] = {1.3, 1.9, 4.3, 5.9};

constexpr double kRoomLines[8] = {11.3, 13.1, 15.7, 17.9, 20.3, 23.1, 25.9, 29.3};
constexpr double kRoomDiffusersL[2] = {1.9, 4.1};
constexpr double kRoomDiffusersR[2] = {2.3, 3.7};
constexpr int kRoomTaps = 12;
constexpr double kRoomTapsL[kRoomTaps] = {4.3, 7.9, 11.3, 16.1, 19.7, 23.9, 29.5, 34.1, 41.3, 47.9, 56.1, 63.7};
constexpr double kRoomTapsR[kRoomTaps] = {5.1, 8.7, 12.9, 15.3, 21.1, 25.3, 30.7, 36.9, 43.1, 49.3, 57.7, 66.1};
constexpr double kRoomTapEnergy = 0.8;

constexpr double kInverseSmearLines[4] = {7.1, 9.7, 12.3, 14.9};
constexpr double kInverseDiffusers[2] = {3.1, 5.3};
constexpr int kInverseTaps = 48;
constexpr double kInverseTapEnergy = 2.0;

} // namespace

// One reverb instance. Allocate sizes only the buffers its model uses; the rest stay empty.
// m_ready may be set only after Allocate has succeeded, and ProcessChunk skips the wet path while
// it is false.
struct DaviruzZOQ_Reverb
{
    explicit DaviruzZOQ_Reverb(int model) : m_model(model)
    {
        for (int i = 0; i < kDaviruzZOQ_MaxParameters; ++i) m_parameters[i].store(kDefaults[i], std::memory_order_relaxed);
    }

    int Count() const { return kParameterCounts[m_model]; }

    // Sizes every rate-bound block; throws std::bad_alloc.
    void Allocate(double rate)
    {
        m_rate = rate;
        const double ms = rate / 1000.0;
        auto lengths = [ms](const double* table, int n, double scale, double* out) {
            for (int i = 0; i < n; ++i) out[i] = table[i] * ms * scale;
        };
        double maxLines[8];
        int allpass[8];
        // Room for the longest predelay plus spare: at 44100 Hz 22050 + 256 + 8 = 22314, which
        // Ring rounds up to 32768.
        const int predelayCapacity = static_cast<int>(kMaxPredelaySeconds * rate) + kChunk + 8;
        switch (m_model)
        {
        case eDaviruzZOQ_Hall:
            lengths(kHallLines, 8, kMaxSizeScale, maxLines);
            m_network.Allocate(maxLines, nullptr);
            for (int i = 0; i < 4; ++i)
            {
                m_diffusersL[i].Allocate(static_cast<int>(kHallDiffusersL[i] * ms));
                m_diffusersR[i].Allocate(static_cast<int>(kHallDiffusersR[i] * ms));
            }
            m_predelayL.Allocate(predelayCapacity);
            m_predelayR.Allocate(predelayCapacity);
            // The last tap sits three steps back: 3 * 50 ms * 1.5 is 225 ms, 9922 samples at 44100
            // Hz.
            m_buildUpL.Allocate(static_cast<int>(3 * kHallBuildUpStep * kMaxSizeScale * ms) + 8);
            m_buildUpR.Allocate(static_cast<int>(3 * kHallBuildUpStep * kMaxSizeScale * ms) + 8);
            break;
        case eDaviruzZOQ_Plate:
            lengths(kPlateLines, 8, kMaxSizeScale, maxLines);
            // At least 1, because the network takes a delay of 0 as no all-pass at all.
            for (int i = 0; i < 8; ++i) allpass[i] = std::max(1, static_cast<int>(kPlateLoopAllpasses[i] * ms));
            m_network.Allocate(maxLines, allpass);
            for (int i = 0; i < 4; ++i)
            {
                m_diffusersL[i].Allocate(static_cast<int>(kPlateDiffusersL[i] * ms));
                m_diffusersR[i].Allocate(static_cast<int>(kPlateDiffusersR[i] * ms));
            }
            m_predelayL.Allocate(predelayCapacity);
            m_predelayR.Allocate(predelayCapacity);
            break;
        case eDaviruzZOQ_Room:
            lengths(kRoomLines, 8, kMaxSizeScale, maxLines);
            m_network.Allocate(maxLines, nullptr);
            for (int i = 0; i < 2; ++i)
            {
                m_diffusersL[i].Allocate(static_cast<int>(kRoomDiffusersL[i] * ms));
                m_diffusersR[i].Allocate(static_cast<int>(kRoomDiffusersR[i] * ms));
            }
            // Both rings get the longest tap of the two tables, since ProcessRoom reads each ring
            // with taps of either channel.
            m_predelayL.Allocate(predelayCapacity + static_cast<int>(kRoomTapsR[kRoomTaps - 1] * kMaxSizeScale * ms));
            m_predelayR.Allocate(predelayCapacity + static_cast<int>(kRoomTapsR[kRoomTaps - 1] * kMaxSizeScale * ms));
            break;
        default: {
            double smear[4];
            lengths(kInverseSmearLines, 4, 1.0, smear);
            m_smear.Allocate(smear, nullptr);
            // Only the left set is needed: ProcessInverse sums the input to mono before it
            // diffuses it.
            for (int i = 0; i < 2; ++i) m_diffusersL[i].Allocate(static_cast<int>(kInverseDiffusers[i] * ms));
            // The longest tap is the largest reverb time past the largest predelay.
            m_inverseLine.assign(static_cast<size_t>((ReverbTimeSeconds(1.0f) + kMaxPredelaySeconds) * rate) + kChunk + 8,
                                 0.0f);
            break;
        }
        }
        Clear();
    }

    void Clear()
    {
        m_network.Clear();
        m_smear.Clear();
        for (int i = 0; i < 4; ++i)
        {
            m_diffusersL[i].Clear();
            m_diffusersR[i].Clear();
        }
        m_predelayL.Clear();
        m_predelayR.Clear();
        m_buildUpL.Clear();
        m_buildUpR.Clear();
        std::fill(m_inverseLine.begin(), m_inverseLine.end(), 0.0f);
        m_inverseWrite = 0;
        m_lowCutL = m_lowCutR = m_dampL = m_dampR = OnePole{};
        // No reverb time is negative, so the next ProcessInverse places the taps again. Their
        // delays depend on the rate, which may have changed.
        m_inverseTime = -1.0;
    }

    size_t Bytes() const
    {
        size_t bytes = m_network.Bytes() + m_smear.Bytes() + m_predelayL.Bytes() + m_predelayR.Bytes() +
                       m_buildUpL.Bytes() + m_buildUpR.Bytes() + m_inverseLine.size() * sizeof(float);
        for (int i = 0; i < 4; ++i) bytes += m_diffusersL[i].Bytes() + m_diffusersR[i].Bytes();
        return bytes;
    }

    void ProcessChunk(float* outL, float* outR, const float* inL, const float* inR, int n);
    void ProcessHall(const float* p, int n);
    void ProcessPlate(const float* p, int n);
    void ProcessRoom(const float* p, int n);
    void ProcessInverse(const float* p, int n);
    void PlaceInverseTaps(double timeSeconds);

    const int m_model;
    std::atomic<float> m_parameters[kDaviruzZOQ_MaxParameters];
    double m_rate = 0.0;
    bool m_ready = false;

    FeedbackNetwork<8> m_network;
    FeedbackNetwork<4> m_smear;
    Allpass m_diffusersL[4];
    Allpass m_diffusersR[4];
    Ring m_predelayL, m_predelayR;
    Ring m_buildUpL, m_buildUpR;
    OnePole m_lowCutL, m_lowCutR, m_dampL, m_dampR;
    // Not a Ring: the length need not be a power of two, as m_inverseWrite wraps by comparison and
    // addTap reads straight runs.
    std::vector<float> m_inverseLine;
    int m_inverseWrite = 0;
    double m_inverseTime = -1.0;
    int m_tapDelayL[kInverseTaps] = {};
    int m_tapDelayR[kInverseTaps] = {};
    float m_tapGainL[kInverseTaps] = {};
    float m_tapGainR[kInverseTaps] = {};

    // Chunk scratch: the dry input copied first (so the caller's buffers may
    // be the same), the wet sum, and per-line injections.
    float m_dryL[kChunk] = {}, m_dryR[kChunk] = {};
    float m_wetL[kChunk] = {}, m_wetR[kChunk] = {};
    float m_feed[8][kChunk] = {};
};

// n must not exceed kChunk, the size of the scratch arrays. Reading the parameters once here gives
// all samples of a chunk the same values.
void DaviruzZOQ_Reverb::ProcessChunk(float* outL, float* outR, const float* inL, const float* inR, int n)
{
    float p[kDaviruzZOQ_MaxParameters];
    for (int i = 0; i < kDaviruzZOQ_MaxParameters; ++i)
        p[i] = i < Count() ? m_parameters[i].load(std::memory_order_relaxed) : kDefaults[i];
    std::copy(inL, inL + n, m_dryL);
    std::copy(inR, inR + n, m_dryR);
    std::fill(m_wetL, m_wetL + n, 0.0f);
    std::fill(m_wetR, m_wetR + n, 0.0f);

    if (m_ready)
    {
        switch (m_model)
        {
        case eDaviruzZOQ_Hall: ProcessHall(p, n); break;
        case eDaviruzZOQ_Plate: ProcessPlate(p, n); break;
        case eDaviruzZOQ_Room: ProcessRoom(p, n); break;
        default: ProcessInverse(p, n); break;
        }
        if (m_model != eDaviruzZOQ_Inverse)
        {
            // Spread: 0 folds both channels to the middle, 1 keeps them apart.
            const float same = 0.5f * (1.0f + p[7]);
            const float other = 0.5f * (1.0f - p[7]);
            for (int s = 0; s < n; ++s)
            {
                // Both are copied first because each output needs both old values. At a spread of
                // 0.5 a channel keeps 0.75 of itself and gets 0.25 of the other.
                const float l = m_wetL[s], r = m_wetR[s];
                m_wetL[s] = same * l + other * r;
                m_wetR[s] = same * r + other * l;
            }
        }
    }
    // While m_ready is false the wet arrays hold zeros, so only the dry share is heard.
    const float wet = p[0];
    const float dry = 1.0f - p[0];
    for (int s = 0; s < n; ++s)
    {
        outL[s] = dry * m_dryL[s] + wet * m_wetL[s];
        outR[s] = dry * m_dryR[s] + wet * m_wetR[s];
    }
}

// The path is low cut, predelay, four diffusers, a build-up line with four taps, then the network,
// with left feeding the even lines and right the odd. All coefficients are computed once per
// chunk, before the sample loop.
void DaviruzZOQ_Reverb::ProcessHall(const float* p, int n)
{
    const double ms = m_rate / 1000.0;
    const double rt = ReverbTimeSeconds(p[1]);
    const int predelay = static_cast<int>(PredelaySeconds(p[2]) * m_rate);
    // Runs from 0.3 to 0.7, below 1 so that the all-passes stay stable.
    const float diffusion = 0.3f + 0.4f * p[3];
    const float lowCut = OnePoleCoefficient(LowCutHz(p[4]), m_rate);
    const double size = SizeScale(p[6]);
    // Shape spreads the injection over four taps: 0 a sudden onset, 1 a
    // build-up over three steps.
    const int step = static_cast<int>(p[8] * kHallBuildUpStep * size * ms);

    double lines[8];
    for (int i = 0; i < 8; ++i) lines[i] = kHallLines[i] * ms * size;
    m_network.Prepare(lines, rt, m_rate, OnePoleCoefficient(DampingHz(p[5]), m_rate), 0.0f, n);
    // MeanLoop needs Prepare to have run. The half goes with the tap gains, whose squares add up
    // to 4 below: a channel then enters with 4 * 0.5 * 0.5 = 1, the unit energy InjectionGain
    // expects.
    const float b = InjectionGain(8, m_network.MeanLoop(), rt, m_rate, kLateEnergy) * 0.5f;

    // At shape 1 the taps rise in level, so the field swells in; each later
    // tap is also attenuated as the field decays over its delay, so the
    // build-up never outlasts the reverb time.
    float tapGain[4];
    double tapEnergy = 0.0;
    for (int k = 0; k < 4; ++k)
    {
        // At shape 0 the rises are 1, 0, 0, 0; at 0.5 they are 0.625, 0.25, 0.375, 0.5; at 1 they
        // are 0.25, 0.5, 0.75, 1.
        const float rise = (1.0f - p[8]) * (k == 0 ? 1.0f : 0.0f) + p[8] * 0.25f * static_cast<float>(k + 1);
        tapGain[k] = rise * Attenuation(k * step, rt, m_rate);
        tapEnergy += tapGain[k] * tapGain[k];
    }
    // Sets the sum of squares to 4. tapEnergy cannot be 0, as the first rise is never below 0.25
    // and is not attenuated.
    for (float& g : tapGain) g *= static_cast<float>(2.0 / std::sqrt(tapEnergy));

    for (int s = 0; s < n; ++s)
    {
        // Written before it is tapped, so Tap(0) returns this very sample when the predelay is 0.
        m_predelayL.Write(m_lowCutL.HighPass(m_dryL[s], lowCut));
        m_predelayR.Write(m_lowCutR.HighPass(m_dryR[s], lowCut));
        float l = m_predelayL.Tap(predelay);
        float r = m_predelayR.Tap(predelay);
        for (int i = 0; i < 4; ++i)
        {
            l = m_diffusersL[i].Process(l, diffusion);
            r = m_diffusersR[i].Process(r, diffusion);
        }
        m_buildUpL.Write(l);
        m_buildUpR.Write(r);
        for (int k = 0; k < 4; ++k)
        {
            m_feed[2 * k][s] = tapGain[k] * m_buildUpL.Tap(k * step);
            m_feed[2 * k + 1][s] = tapGain[k] * m_buildUpR.Tap(k * step);
        }
    }
    const float* feed[8] = {m_feed[0], m_feed[1], m_feed[2], m_feed[3], m_feed[4], m_feed[5], m_feed[6], m_feed[7]};
    m_network.Process(feed, b, m_wetL, m_wetR, n);
}

// Like the hall without its build-up line, but with shorter lines and an all-pass in each loop,
// which thickens the echoes on every pass.
void DaviruzZOQ_Reverb::ProcessPlate(const float* p, int n)
{
    const double ms = m_rate / 1000.0;
    const double rt = ReverbTimeSeconds(p[1]);
    const int predelay = static_cast<int>(PredelaySeconds(p[2]) * m_rate);
    const float diffusion = 0.45f + 0.3f * p[3];
    const float lowCut = OnePoleCoefficient(LowCutHz(p[4]), m_rate);
    const double size = SizeScale(p[6]);

    double lines[8];
    for (int i = 0; i < 8; ++i) lines[i] = kPlateLines[i] * ms * size;
    // Bright: the damping corner sits above the tone's own.
    m_network.Prepare(lines, rt, m_rate, OnePoleCoefficient(1.6 * DampingHz(p[5]), m_rate), 0.6f, n);
    // Each channel goes into four lines, so the factor 0.5 brings its energy to 4 * 0.25 = 1.
    const float b = InjectionGain(8, m_network.MeanLoop(), rt, m_rate, kLateEnergy) * 0.5f;

    for (int s = 0; s < n; ++s)
    {
        m_predelayL.Write(m_lowCutL.HighPass(m_dryL[s], lowCut));
        m_predelayR.Write(m_lowCutR.HighPass(m_dryR[s], lowCut));
        float l = m_predelayL.Tap(predelay);
        float r = m_predelayR.Tap(predelay);
        for (int i = 0; i < 4; ++i)
        {
            l = m_diffusersL[i].Process(l, diffusion);
            r = m_diffusersR[i].Process(r, diffusion);
        }
        m_feed[0][s] = l;
        m_feed[1][s] = r;
    }
    const float* feed[8] = {m_feed[0], m_feed[1], m_feed[0], m_feed[1], m_feed[0], m_feed[1], m_feed[0], m_feed[1]};
    m_network.Process(feed, b, m_wetL, m_wetR, n);
}

// Early reflections are tapped from the predelay rings, damped and put out directly. They also go
// with the predelayed input through the diffusers into the network, so the late field grows out of
// them.
void DaviruzZOQ_Reverb::ProcessRoom(const float* p, int n)
{
    const double ms = m_rate / 1000.0;
    const double rt = ReverbTimeSeconds(p[1]);
    const int predelay = static_cast<int>(PredelaySeconds(p[2]) * m_rate);
    const float diffusion = 0.3f + 0.4f * p[3];
    const float lowCut = OnePoleCoefficient(LowCutHz(p[4]), m_rate);
    const float damping = OnePoleCoefficient(DampingHz(p[5]), m_rate);
    const double size = SizeScale(p[6]);

    double lines[8];
    for (int i = 0; i < 8; ++i) lines[i] = kRoomLines[i] * ms * size;
    m_network.Prepare(lines, rt, m_rate, damping, 0.0f, n);
    const float b = InjectionGain(8, m_network.MeanLoop(), rt, m_rate, kLateEnergy) * 0.5f;

    // The early pattern: discrete reflections falling from the first one,
    // every other one from the opposite wall.
    int tapL[kRoomTaps], tapR[kRoomTaps];
    float gain[kRoomTaps];
    double energy = 0.0;
    for (int k = 0; k < kRoomTaps; ++k)
    {
        tapL[k] = predelay + static_cast<int>(kRoomTapsL[k] * ms * size);
        tapR[k] = predelay + static_cast<int>(kRoomTapsR[k] * ms * size);
        // Taps 1, 4, 7 and 10 are inverted, so the reflections do not all add up at low
        // frequencies. The levels fall in even steps from 1 to 0.34 at the last tap.
        gain[k] = (k % 3 == 1 ? -1.0f : 1.0f) * (1.0f - 0.06f * static_cast<float>(k));
        energy += gain[k] * gain[k];
    }
    const auto norm = static_cast<float>(std::sqrt(kRoomTapEnergy / energy));

    for (int s = 0; s < n; ++s)
    {
        // Both rings are written before any tap is read, because odd taps cross to the other
        // channel.
        m_predelayL.Write(m_lowCutL.HighPass(m_dryL[s], lowCut));
        m_predelayR.Write(m_lowCutR.HighPass(m_dryR[s], lowCut));
        float erL = 0.0f, erR = 0.0f;
        for (int k = 0; k < kRoomTaps; ++k)
        {
            const bool cross = (k & 1) != 0;
            erL += gain[k] * (cross ? m_predelayR : m_predelayL).Tap(tapL[k]);
            erR += gain[k] * (cross ? m_predelayL : m_predelayR).Tap(tapR[k]);
        }
        erL = m_dampL.LowPass(erL * norm, damping);
        erR = m_dampR.LowPass(erR * norm, damping);
        // Starts the wet signal with the early part; m_network.Process adds the late part to it
        // after the loop.
        m_wetL[s] = erL;
        m_wetR[s] = erR;
        float l = m_predelayL.Tap(predelay) + erL;
        float r = m_predelayR.Tap(predelay) + erR;
        for (int i = 0; i < 2; ++i)
        {
            l = m_diffusersL[i].Process(l, diffusion);
            r = m_diffusersR[i].Process(r, diffusion);
        }
        m_feed[0][s] = l * 0.7f;
        m_feed[1][s] = r * 0.7f;
    }
    const float* feed[8] = {m_feed[0], m_feed[1], m_feed[0], m_feed[1], m_feed[0], m_feed[1], m_feed[0], m_feed[1]};
    m_network.Process(feed, b, m_wetL, m_wetR, n);
}

// The seed is set anew on each call, so every rebuild gives the same pattern. Both channels draw
// in turn from one sequence, so changing the number or order of draws moves the taps of both.
void DaviruzZOQ_Reverb::PlaceInverseTaps(double timeSeconds)
{
    // Taps spread over the reverb time with a little jitter, rising from
    // -30 dB to full level at the cut; each channel its own pattern.
    Lcg random{0x2545F491u};
    double energyL = 0.0, energyR = 0.0;
    for (int k = 0; k < kInverseTaps; ++k)
    {
        for (int channel = 0; channel < 2; ++channel)
        {
            // The jitter is below half a slot of 1/48, so the taps stay in order and each delay
            // stays short of the reverb time. Tap 24 without jitter sits at 24.5 / 48 = 0.51; at
            // 2.1 s and 44100 Hz that is 47269 samples.
            const double position = (k + 0.5 + 0.45 * random.Next()) / kInverseTaps;
            // That tap has a gain of about 0.18 before scaling. Random signs keep the taps from
            // piling up at low frequencies.
            const double gain = std::pow(10.0, -1.5 * (1.0 - position)) * (random.Next() < 0.0f ? -1.0 : 1.0);
            const int delay = static_cast<int>(position * timeSeconds * m_rate);
            (channel ? m_tapDelayR : m_tapDelayL)[k] = delay;
            (channel ? m_tapGainR : m_tapGainL)[k] = static_cast<float>(gain);
            (channel ? energyR : energyL) += gain * gain;
        }
    }
    // Each channel is scaled by its own energy, so their different patterns come out equally
    // strong.
    const auto normL = static_cast<float>(std::sqrt(kInverseTapEnergy / energyL));
    const auto normR = static_cast<float>(std::sqrt(kInverseTapEnergy / energyR));
    for (int k = 0; k < kInverseTaps; ++k)
    {
        m_tapGainL[k] *= normL;
        m_tapGainR[k] *= normR;
    }
    m_inverseTime = timeSeconds;
}

// A mono sum goes through the low cut and two diffusers into one long line. 48 taps per side read
// it with gains that rise with the delay, so a sound swells and then stops, as no tap lies beyond
// the reverb time.
void DaviruzZOQ_Reverb::ProcessInverse(const float* p, int n)
{
    const double ms = m_rate / 1000.0;
    const double rt = ReverbTimeSeconds(p[1]);
    const int predelay = static_cast<int>(PredelaySeconds(p[2]) * m_rate);
    const float diffusion = 0.3f + 0.4f * p[3];
    const float lowCut = OnePoleCoefficient(LowCutHz(p[4]), m_rate);
    const float damping = OnePoleCoefficient(DampingHz(p[5]), m_rate);
    // An exact comparison is enough, since the same parameter value gives the same double. It
    // saves placing all taps again in each chunk.
    if (rt != m_inverseTime) PlaceInverseTaps(rt);

    const int size = static_cast<int>(m_inverseLine.size());
    const int start = m_inverseWrite;
    // The whole chunk goes into the line before any tap is read, so delays shorter than the chunk
    // find their samples. The spare kChunk in the line keeps these writes off what the longest tap
    // still has to read.
    for (int s = 0; s < n; ++s)
    {
        float m = m_lowCutL.HighPass(0.5f * (m_dryL[s] + m_dryR[s]), lowCut);
        for (int i = 0; i < 2; ++i) m = m_diffusersL[i].Process(m, diffusion);
        m_inverseLine[static_cast<size_t>(m_inverseWrite)] = m;
        if (++m_inverseWrite == size) m_inverseWrite = 0;
    }
    // Each tap adds a stretch of the line: contiguous reads, split at the wrap.
    auto addTap = [&](int delay, float gain, float* out) {
        int read = start - delay;
        if (read < 0) read += size;
        int done = 0;
        while (done < n)
        {
            // With a size of 1000, a start of 100 and a delay of 200, read is 900: a 256-frame
            // chunk takes 100 samples up to the end and 156 from the beginning.
            const int run = std::min(n - done, size - read);
            const float* src = m_inverseLine.data() + read;
            for (int s = 0; s < run; ++s) out[done + s] += gain * src[s];
            done += run;
            read = 0;
        }
    };
    float* tapsL = m_feed[0];
    float* tapsR = m_feed[1];
    std::fill(tapsL, tapsL + n, 0.0f);
    std::fill(tapsR, tapsR + n, 0.0f);
    for (int k = 0; k < kInverseTaps; ++k)
    {
        addTap(predelay + m_tapDelayL[k], m_tapGainL[k], tapsL);
        addTap(predelay + m_tapDelayR[k], m_tapGainR[k], tapsR);
    }
    for (int s = 0; s < n; ++s)
    {
        tapsL[s] = m_dampL.LowPass(tapsL[s], damping);
        tapsR[s] = m_dampR.LowPass(tapsR[s], damping);
    }
    // A short network smears the taps into a dense swell; its own decay is a
    // few tap spacings, so the cut stays sharp.
    double lines[4];
    for (int i = 0; i < 4; ++i) lines[i] = kInverseSmearLines[i] * ms;
    // A reverb time of 2.1 s gives 0.109 s. The limits raise the result for 0.3 s to 0.03 and
    // lower that for 12.3 s to 0.6.
    const double smearTime = std::clamp(2.5 * rt / kInverseTaps, 0.03, 0.6);
    m_smear.Prepare(lines, smearTime, m_rate, damping, 0.0f, n);
    // Each side enters two lines, so the square root of one half brings its energy to 2 * 0.5 = 1.
    const float b = InjectionGain(4, m_smear.MeanLoop(), smearTime, m_rate, 1.0) * std::sqrt(0.5f);
    const float* feed[4] = {tapsL, tapsL, tapsR, tapsR};
    m_smear.Process(feed, b, m_wetL, m_wetR, n);
}

namespace {

// Flush-to-zero and denormals-are-zero for the call; the caller's mode after.
class ScopedFlushDenormals
{
public:
    // Decaying loops end in denormal numbers, which many processors handle far more slowly. The
    // other control bits stay as they are.
    ScopedFlushDenormals() : m_saved(_mm_getcsr()) { _mm_setcsr(m_saved | 0x8040u); }
    ~ScopedFlushDenormals() { _mm_setcsr(m_saved); }
    ScopedFlushDenormals(const ScopedFlushDenormals&) = delete;
    ScopedFlushDenormals& operator=(const ScopedFlushDenormals&) = delete;

private:
    unsigned m_saved;
};

} // namespace

extern "C" {

// The instance starts out ready at 44100 Hz, so it can run before any DaviruzZOQ_ChangeWaveInfo.
// An exception leaving a noexcept function would end the process, so failed memory becomes a null
// handle.
DaviruzZOQ_Handle DaviruzZOQ_Create(int model) noexcept
{
    // The model number later indexes kParameterCounts without a further check.
    if (model < eDaviruzZOQ_Hall || model > eDaviruzZOQ_Inverse) return nullptr;
    auto* reverb = new (std::nothrow) DaviruzZOQ_Reverb(model);
    if (!reverb) return nullptr;
    try
    {
        reverb->Allocate(44100.0);
        reverb->m_ready = true;
    }
    catch (const std::bad_alloc&)
    {
        delete reverb;
        return nullptr;
    }
    return reverb;
}

void DaviruzZOQ_Destroy(DaviruzZOQ_Handle reverb) noexcept { delete reverb; }

int DaviruzZOQ_GetParameterCount(DaviruzZOQ_Handle reverb) noexcept { return reverb ? reverb->Count() : 0; }

void DaviruzZOQ_SetParameter(DaviruzZOQ_Handle reverb, int index, float value) noexcept
{
    // clamp lets a NaN through, and one NaN in a feedback loop would circulate until the buffers
    // are cleared.
    if (!reverb || index < 0 || index >= reverb->Count() || std::isnan(value)) return;
    reverb->m_parameters[index].store(std::clamp(value, 0.0f, 1.0f), std::memory_order_relaxed);
}

void DaviruzZOQ_ChangeWaveInfo(DaviruzZOQ_Handle reverb, float sampleRate, int inputs, int outputs) noexcept
{
    // The range test is negated as a whole so that a NaN rate fails it too. A refused call changes
    // nothing; an accepted one clears the tail, even at the same rate.
    if (!reverb || inputs != 2 || outputs != 2 || !(sampleRate >= 1000.0f && sampleRate <= 768000.0f)) return;
    try
    {
        reverb->Allocate(sampleRate);
        reverb->m_ready = true;
    }
    catch (const std::bad_alloc&)
    {
        // Without its state the instance passes only the dry share.
        reverb->m_ready = false;
    }
}

void DaviruzZOQ_Process(DaviruzZOQ_Handle reverb, float* const* outputs, const float* const* inputs, int count) noexcept
{
    if (!reverb || !outputs || !inputs || count <= 0) return;
    if (!outputs[0] || !outputs[1] || !inputs[0] || !inputs[1]) return;
    ScopedFlushDenormals denormals;
    for (int done = 0; done < count; done += kChunk)
    {
        const int n = std::min(kChunk, count - done);
        reverb->ProcessChunk(outputs[0] + done, outputs[1] + done, inputs[0] + done, inputs[1] + done, n);
    }
}

// An invalid handle or index is passed on with a value of 0; the function below refuses it and
// leaves the text empty.
void DaviruzZOQ_GetParameterDisplay(DaviruzZOQ_Handle reverb, int index, char* text, int length) noexcept
{
    const bool valid = reverb && index >= 0 && index < reverb->Count();
    DaviruzZOQ_GetParameterDisplayForValue(
        reverb, index, valid ? reverb->m_parameters[index].load(std::memory_order_relaxed) : 0.0f, text, length);
}

void DaviruzZOQ_GetParameterDisplayForValue(DaviruzZOQ_Handle reverb, int index, float value, char* text,
                                            int length) noexcept
{
    if (!text || length < 1) return;
    text[0] = '\0';
    if (!reverb || index < 0 || index >= reverb->Count()) return;
    const float v = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    // Diffusion, size, spread and shape are shown as the plain 0 to 1 value. The others go through
    // their laws: a low cut of 0.5 gives 141.42.
    double shown = v;
    switch (index)
    {
    case 0: shown = 100.0 * v; break;
    case 1: shown = ReverbTimeSeconds(v); break;
    case 2: shown = PredelaySeconds(v); break;
    case 4: shown = LowCutHz(v); break;
    case 5: shown = DampingHz(v); break;
    default: break;
    }
    FormatFixed2(shown, text, length);
}

float DaviruzZOQ_GetParameterValueForDisplay(DaviruzZOQ_Handle reverb, int index, double number) noexcept
{
    if (!reverb || index < 0 || index >= reverb->Count() || !std::isfinite(number)) return 0.0f;
    // The inverses of the display laws above.
    double v = number;
    switch (index)
    {
    case 0: v = number / 100.0; break;
    // The law is linear, so its end values are enough: 2.1 s gives (2.1 - 0.3) / 12 = 0.15.
    case 1: v = (number - ReverbTimeSeconds(0.0f)) / (ReverbTimeSeconds(1.0f) - ReverbTimeSeconds(0.0f)); break;
    case 2: v = number / PredelaySeconds(1.0f); break;
    // The logarithm needs a positive number, so 0 and below give the lowest setting. 141.42 Hz
    // comes back as about 0.5.
    case 4: v = number > 0.0 ? std::log(number / LowCutHz(0.0f)) / std::log(LowCutHz(1.0f) / LowCutHz(0.0f)) : 0.0; break;
    case 5: v = number > 0.0 ? std::log(number / DampingHz(0.0f)) / std::log(DampingHz(1.0f) / DampingHz(0.0f)) : 0.0; break;
    default: break;
    }
    // Numbers beyond the displayed range end at the nearest limit; a reverb time of 20 s becomes
    // 1.
    return static_cast<float>(std::clamp(v, 0.0, 1.0));
}

} // extern "C"

namespace ReverbKit {

// Counts the sample buffers only, not the object itself.
unsigned long long AllocatedBytes(DaviruzZOQ_Handle reverb) noexcept { return reverb ? reverb->Bytes() : 0; }

} // namespace ReverbKit
