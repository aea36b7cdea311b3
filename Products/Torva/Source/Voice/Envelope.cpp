#include "Envelope.h"

#include "EnvelopeCounter.h"
#include "VAccelerate.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace {

constexpr float kStraight = 0.000001f;
constexpr float kSilent = 0.000001f;

float Clamp01(float v) noexcept
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

float FourthPower(float v) noexcept
{
    const float s = v * v;
    return s * s;
}

// sqrt from the reciprocal-square-root estimate and one Newton step.
float RootEstimate(float d) noexcept
{
#if defined(__SSE__)
    float r = _mm_cvtss_f32(_mm_rsqrt_ss(_mm_set_ss(d)));
    r = r * (1.5f - 0.5f * d * r * r);
    return d * r;
#else
    return std::sqrt(d);
#endif
}

bool Bent(float test) noexcept
{
    return std::fabs(test - 0.5f) > kStraight;
}

// n copies of the level: the voice's whole chunk as straight stores, where a
// fill of any length spends more on its own set-up than on them.
void FillLevel(float* out, unsigned n, float level) noexcept
{
    constexpr unsigned kChunk = 32;
    if (n == kChunk)
    {
        for (unsigned i = 0; i < kChunk; ++i) out[i] = level;
        return;
    }
    std::fill(out, out + n, level);
}

} // namespace

void Envelope::SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept
{
    SampleRateUser::SetSampleRate(rate, baseRate, overSampleFactor);
    m_attackMax = kMaxAttackInSeconds * rate;
    m_decayMax = kMaxDecayInSeconds * rate;
    m_releaseMax = kMaxReleaseInSeconds * rate;
    m_holdMax = kMaxHoldInSeconds * rate;
    m_applied = false;
}

void Envelope::StageCoefficients(float curve, float& a, float& b, float& c) noexcept
{
    if (std::fabs(curve - 0.5f) < kStraight)
    {
        a = 0.0f, b = 1.0f, c = 0.0f;
        return;
    }
    a = -1.2000002f * (curve - 0.5f);
    b = 1.6970563f * (curve - 0.5f);
    c = -0.0f;
}

void Envelope::Initialize(const EnvelopeLayerValues* layer, unsigned length, bool amplitude, float timeScale) noexcept
{
    m_counterStep = 1.0f;
    Terms t{0.0f, 0.0f, 1.0f, 0.0f, 0.01f, 0.5f, 0.5f, 0.5f};
    if (layer)
    {
        using P = EnvelopeLayerValues;
        const auto v = [&](P::EnvelopeParameter p) { return layer->GetEnvelopeBaseValue(amplitude, p); };
        t = {v(P::kAttack), v(P::kDecay), v(P::kSustain), v(P::kHold), v(P::kRelease),
             v(P::kAttackCurve), v(P::kDecayCurve), v(P::kReleaseCurve)};
        const int mode = layer->GetEnvelopePlaybackMode();
        m_oneShot = mode == 0 || mode == 1 ? 1 : 0;
        if (layer->GetEnvTracksPitch())
            m_counterStep = 1.0f / timeScale;
    }
    else
    {
        m_oneShot = 1;
    }
    Apply(t, layer != nullptr, length);
}

void Envelope::Initialize(const EnvelopeLayerValues& layer, unsigned length, bool amplitude, const float* sourceValues,
                          const float* offsets, float* outValues, float timeScale) noexcept
{
    m_counterStep = 1.0f;
    float v[EnvelopeLayerValues::kNumberOfEnvelopeParameters];
    layer.GetModulatedEnvelopeValues(amplitude, sourceValues, v);
    for (int i = 0; i < EnvelopeLayerValues::kNumberOfEnvelopeParameters; ++i)
    {
        v[i] = Clamp01(v[i] + offsets[i]);
        outValues[i] = v[i];
    }
    const int mode = layer.GetEnvelopePlaybackMode();
    m_oneShot = mode == 0 || mode == 1 ? 1 : 0;
    if (layer.GetEnvTracksPitch())
        m_counterStep = 1.0f / timeScale;
    Apply({v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]}, true, length);
}

void Envelope::Apply(const Terms& t, bool withLayer, unsigned length) noexcept
{
    // Compared by their bits: a zero's sign reaches the outputs.
    if (m_applied && withLayer == m_appliedWithLayer && length == m_appliedLength &&
        std::memcmp(&m_counterStep, &m_appliedCounterStep, sizeof(float)) == 0 &&
        std::memcmp(&t, &m_appliedTerms, sizeof(Terms)) == 0)
        return;
    m_applied = true;
    m_appliedTerms = t;
    m_appliedWithLayer = withLayer;
    m_appliedLength = length;
    m_appliedCounterStep = m_counterStep;
    const float attackTerm = withLayer ? FourthPower(t.attack) : 0.0f;
    const float decayTerm = withLayer ? FourthPower(t.decay) : 0.0f;
    const float releaseTerm = withLayer ? FourthPower(t.release) : t.release;
    const float holdTerm = FourthPower(t.hold);
    m_sustainLevel = t.sustain;
    m_sampleLength = length;

    const float attackLength = std::fmax(std::floor(attackTerm * m_attackMax), 4.0f);
    const float decayLength = std::floor(decayTerm * m_decayMax);
    m_releaseLength = std::fmax(std::floor(releaseTerm * m_releaseMax), 32.0f);
    const float holdLength = withLayer ? holdTerm * m_holdMax : std::fmin(static_cast<float>(length), m_holdMax);

    m_attackEnd = attackLength;
    m_decayEnd = attackLength + decayLength;
    m_holdEnd = m_decayEnd + holdLength;

    m_attackStep = (1.0f / attackLength) * m_counterStep;
    m_decayStep = (decayLength > 1.0f ? 1.0f / decayLength : 0.00001f) * m_counterStep;
    m_releaseStep = (m_sustainLevel / m_releaseLength) * m_counterStep;

    m_attackCurve = t.attackCurve;
    m_decayCurveTest = 1.0f - t.decayCurve;
    m_releaseCurveTest = 1.0f - t.releaseCurve;
    StageCoefficients(t.attackCurve, m_attackA, m_attackB, m_attackC);
    StageCoefficients(t.decayCurve, m_decayA, m_decayB, m_decayC);
    StageCoefficients(t.releaseCurve, m_releaseA, m_releaseB, m_releaseC);
}

void Envelope::DoNoteOn() noexcept
{
    m_counter = 0.0f;
    m_state = Attack;
    m_phase = 0.0f;
    m_lastOutput = 0.0f;
    // A mark left by the last note's block never speaks for this note's.
    m_oneLevel = false;
}

void Envelope::DoNoteOff() noexcept
{
    m_applied = false;
    m_state = Release;
    if (m_oneShot)
        return;
    const float L = m_lastOutput;
    m_releaseStep = L / m_releaseLength;
    m_sustainLevel = L;
    m_phase = L;
}

float Envelope::Curve(float a, float b, float c, float x) noexcept
{
    const float D = (b - 2.0f) * b + 1.0f + (-4.0f * c - 5.656854f * x) * a;
    const float s = D == 0.0f ? 0.0f : RootEstimate(D);
    const float t = (s + b - 1.0f) / (-2.0f * a);
    const float y = (t + c + (a * t + b) * t) * 0.70710677f;
    return y > 0.0f ? y : 0.0f; // not a number counts as 0 too
}

void Envelope::CalculateQuadtraticCoefficients(float curve, float& a, float& b, float& c, bool invert) noexcept
{
    if (std::fabs(curve - 0.5f) < kStraight)
    {
        a = 0.0f, b = 1.0f, c = 0.0f;
        return;
    }
    const float s = (curve - 0.5f) * (invert ? -0.6f : 0.6f);
    a = -2.0000002f * s;
    c = -0.0f;
    b = (a * -0.49999997f + s) * 1.4142135f;
}

float Envelope::CalculateCurve(float a, float b, float c, float x, bool, float curve) noexcept
{
    if (std::fabs(curve - 0.5f) <= kStraight)
        return x;
    return Curve(a, b, c, x);
}

bool Envelope::Process(float* out, unsigned count) noexcept
{
    m_oneLevel = false;
    if (!out || count == 0)
        return false;
    if (m_state == Idle)
    {
        VFoundation::VAccelerate::SetZero(out, count);
        return false;
    }
    if (m_state == Sustain || m_state == Hold)
    {
        // Held at the block's start, as most blocks of a note are to their
        // end: the count and one level, without the stages' loop.
        const float S = m_sustainLevel;
        const float end = m_state == Hold ? m_holdEnd : std::numeric_limits<float>::quiet_NaN();
        bool ends = false;
        float counter = m_counter;
        const unsigned held = EnvelopeCounter::Advance(counter, m_counterStep, end, count, ends, m_heldRun);
        FillLevel(out, held, S);
        m_counter = counter;
        m_phase = S;
        m_lastOutput = S;
        if (ends) m_state = std::fabs(S) < kSilent ? Idle : Release;
        if (held < count) return Stages(out, held, count);
        // A level of zero or not a number is left to the scan, whose answer
        // for those is its own.
        m_oneLevel = S > 0.0f && S <= std::numeric_limits<float>::max();
        return m_state != Idle;
    }
    return Stages(out, 0, count);
}

bool Envelope::SoundsThrough(unsigned count) const noexcept
{
    if (!(m_sustainLevel > 0.0f)) return false;
    if (m_state == Sustain) return true;
    if (m_state != Hold || !(m_counterStep > 0.0f)) return false;
    return CounterShortOf(m_holdEnd, count);
}

bool Envelope::CounterShortOf(float end, unsigned count) const noexcept
{
    // Each of the count's float sums is off by at most half a unit of the end.
    // Scalings by powers of two here are products: exact for a float's value
    // in a double, as ldexp would be, without its call.
    const double e = end;
    const double unit = std::fabs(e) * 0x1p-23;
    const double reach = static_cast<double>(m_counter) + (static_cast<double>(count) + 2.0) * m_counterStep +
                         static_cast<double>(count) * unit;
    return reach < e;
}

// Why a long Process writes the bits of the shorter calls it stands for:
// Stages is one sample's step after another over the state, phase, count and
// last output, which every call takes from the members and leaves there, as
// floats, and the held stretches' counter runs are the same sums (Advance).
// Only the silence differs: a call that starts idle writes zeros, the loop
// that fell idle writes its last output on. So the cut does not matter while
// the envelope sounds, and SoundsFor rules out silence within the count.
bool Envelope::SoundsFor(unsigned count) const noexcept
{
    if (SoundsThrough(count)) return true;
    // A note-off or a new rate leaves the stages to the next Initialize.
    const float S = m_sustainLevel;
    if (!m_applied || !(S >= kSilent) || !(S <= 1.0f) || !(m_counterStep > 0.0f) ||
        !(m_counterStep <= std::numeric_limits<float>::max()))
        return false;
    switch (m_state)
    {
    case Release: return ReleaseSoundsFor(m_phase, count);
    case Attack:
    case Decay:
        // The decay ends in a sustain, which lasts, or in the hold.
        if (!m_oneShot) return true;
        [[fallthrough]];
    case Hold:
        // No release within the count, or one from the level, as the hold
        // leaves the phase, for at most the count.
        return CounterShortOf(m_holdEnd, count) || ReleaseSoundsFor(S, count);
    default: return false;
    }
}

bool Envelope::ReleaseSoundsFor(float phase, unsigned count) const noexcept
{
    const float step = m_releaseStep;
    if (Bent(m_releaseCurveTest) || !(phase > 0.0f) || !(phase <= 1.0f) || !(step > 0.0f) ||
        !(step <= std::numeric_limits<float>::max()))
        return false;
    // Each difference is off by less than a unit of the phase's last place,
    // at most 2^-23 of the phase it starts from; the output, phase / S * S,
    // two roundings more, each under 2^-23 of it. Bounded with room to spare.
    const double p = phase;
    const double low = p - static_cast<double>(count) * (static_cast<double>(step) + p * 0x1p-21);
    return low * (1.0 - 0x1p-20) >= 2.0 * static_cast<double>(kSilent);
}

bool Envelope::Stages(float* out, unsigned from, unsigned count) noexcept
{
    // Locals, since the output buffer could alias the members as far as the
    // compiler knows.
    const float S = m_sustainLevel;
    State state = m_state;
    float phase = m_phase;
    float counter = m_counter;
    float last = m_lastOutput;
    unsigned i = from;
    while (i < count)
    {
        if (state == Sustain || state == Hold)
        {
            // The level stands until the hold's end: one store a sample.
            const bool hold = state == Hold;
            const unsigned begin = i;
            bool ends = false;
            const float end = hold ? m_holdEnd : std::numeric_limits<float>::quiet_NaN();
            i += EnvelopeCounter::Advance(counter, m_counterStep, end, count - i, ends, m_heldRun);
            std::fill(out + begin, out + i, S);
            if (ends) state = std::fabs(S) < kSilent ? Idle : Release;
            phase = S;
            last = S;
            // A level of zero or not a number is left to the scan, whose
            // answer for those is its own.
            m_oneLevel = begin == 0 && i == count && S > 0.0f && S <= std::numeric_limits<float>::max();
            continue;
        }
        float output = last;
        switch (state)
        {
        case FadeOut:
            phase -= m_fadeStep;
            output = phase > 0.0f ? phase : 0.0f;
            phase = output;
            break;
        case Attack:
            phase += m_attackStep;
            phase = phase > 1.0f ? 1.0f : phase;
            output = Bent(m_attackCurve) ? Curve(m_attackA, m_attackB, m_attackC, phase) : phase;
            if (output >= 1.0f || counter >= m_attackEnd)
            {
                state = Decay;
                phase = 1.0f;
                output = 1.0f;
            }
            break;
        case Decay:
        {
            phase -= m_decayStep;
            const float y = Bent(m_decayCurveTest) ? Curve(m_decayA, m_decayB, m_decayC, phase) : phase;
            output = S + (1.0f - S) * y;
            if (!(output > 0.0f))
                output = 0.0f;
            if (counter >= m_decayEnd)
            {
                if (std::fabs(S) >= kSilent)
                {
                    state = m_oneShot ? Hold : Sustain;
                    phase = S;
                    output = S;
                }
                else if (std::fabs(output) < kSilent)
                {
                    state = Idle;
                }
                else
                {
                    // Fade from the output itself, so the fade takes 32 samples
                    // whatever the decay curve left in the phase.
                    state = FadeOut;
                    m_fadeStep = output * 0.03125f;
                    phase = output;
                }
            }
            break;
        }
        case Sustain:
            output = S;
            phase = S;
            break;
        case Hold:
            output = S;
            phase = S;
            if (counter >= m_holdEnd)
                state = Release;
            break;
        case Release:
        {
            phase -= m_releaseStep;
            float y = std::fabs(S) >= kSilent ? phase / S : phase;
            if (Bent(m_releaseCurveTest))
                y = Curve(m_releaseA, m_releaseB, m_releaseC, y);
            output = y * S;
            if (!(output > 0.0f))
                output = 0.0f;
            break;
        }
        case Idle:
            break;
        }
        if ((state == FadeOut || state == Release) && std::fabs(output) < kSilent)
            state = Idle;
        out[i++] = output;
        last = output;
        counter += m_counterStep;
    }
    m_state = state;
    m_phase = phase;
    m_counter = counter;
    m_lastOutput = last;
    return state != Idle;
}

void Envelope::GetVisualization(std::vector<float>& out, unsigned long count, const float* p)
{
    if (count == 0 || out.size() < count)
        return;
    const float n = static_cast<float>(count);
    const float attackSpan = p[0] * 0.2f * n;
    const float decaySpan = p[1] * 0.2f * n;
    const float releaseSpan = p[4] * 0.3f * n;
    const long holdPoints = static_cast<long>(std::floor(p[3] * 0.3f * n));
    const float attackStep = 1.0f / attackSpan, decayStep = 1.0f / decaySpan, releaseStep = 1.0f / releaseSpan;
    const auto exponent = [](float q) {
        const float r = 1.0f - q;
        return r > 0.5f ? 6.0f * r - 2.0f : 1.5f * r + 0.25f;
    };
    const float eA = exponent(p[5]), eD = exponent(p[6]), eR = exponent(p[7]);
    const float S = p[2];

    enum
    {
        kAttack,
        kDecay,
        kHold,
        kRelease
    } stage = kAttack;
    float x = 0.0f, y = 0.0f;
    long held = 0;
    for (unsigned long i = 0; i < count; ++i)
    {
        switch (stage)
        {
        case kAttack:
            if (attackSpan > 0.0f)
                x += attackStep;
            if (attackSpan > 0.0f && x < 1.0f)
                y = std::pow(x, eA);
            else
                y = 1.0f, x = 1.0f, stage = kDecay;
            break;
        case kDecay:
            if (decaySpan > 0.0f && x - decayStep > 0.0f)
            {
                x -= decayStep;
                y = S + (1.0f - S) * std::pow(x, eD);
            }
            else
                y = S, x = S, stage = kHold;
            break;
        case kHold:
            if (++held >= holdPoints)
                x = 1.0f, stage = kRelease;
            break;
        case kRelease:
            if (releaseSpan > 0.0f && x - releaseStep > 0.0f)
            {
                x -= releaseStep;
                y = S * std::pow(x, eR);
            }
            else
            {
                out[i] = 0.0f;
                return;
            }
            break;
        }
        out[i] = y;
    }
}

namespace EnvelopeCounter {

namespace {

double PowerOfTwo(int exponent) noexcept
{
    return std::bit_cast<double>(static_cast<uint64_t>(exponent + 1023) << 52);
}

// Whether a positive step is an odd number of half units of a count whose
// biased exponent is `biased`. The step is m 2^(s - 150) with m its
// significand (s at least 1), twice it in units m 2^(s + 1 - biased): a tie
// where m's lowest set bit lands on 2^0. Integer work beside the first sum,
// not after it.
bool Ties(float step, uint32_t biased) noexcept
{
    const auto bits = std::bit_cast<uint32_t>(step);
    const uint32_t stepBiased = bits >> 23;
    const uint32_t significand = (bits & 0x7FFFFFu) | (stepBiased != 0 ? 0x800000u : 0u);
    return std::countr_zero(significand) + static_cast<int>(std::max(stepBiased, 1u)) + 1 == static_cast<int>(biased);
}

} // namespace

// Worked in units of the count's last place. A normal positive count is cu
// units with cu in [2^23, 2^24). While the sums stay below 2^24 units (the
// next power of two), every step adds the same q units under any rounding,
// unless the step is a tie of half a unit, which rounds to even. The first
// step's own addition gives q under the rounding in force; where that step
// leaves the binade or ties, the plain addition decides, one step at a time.
unsigned Advance(float& counter, float step, float end, unsigned n, bool& reached) noexcept
{
    reached = false;
    constexpr uint32_t kTop = 0xFFFFFFu;
    constexpr uint32_t kFraction = 0x7FFFFFu;
    unsigned done = 0;
    while (done < n)
    {
        const auto bits = std::bit_cast<uint32_t>(counter);
        const uint32_t biased = bits >> 23;
        const float first = counter + step;
        const auto firstBits = std::bit_cast<uint32_t>(first);
        bool fixed = biased >= 1 && biased < 255 && step > 0.0f && firstBits >> 23 == biased;
        fixed = fixed && !Ties(step, biased);
        if (!fixed)
        {
            reached = counter >= end;
            counter = first;
            ++done;
            if (reached) return done;
            continue;
        }
        const uint32_t cu = (bits & kFraction) | 0x800000u;
        const uint64_t q = (firstBits & kFraction) - (bits & kFraction);
        const unsigned left = n - done;
        // The division only where the binade's top comes within the steps left.
        const uint64_t room = kTop - cu;
        const auto k = q == 0 || room >= left * q ? left : static_cast<unsigned>(room / q);
        // The count before step j of the run is cu + j q units.
        const double unit = PowerOfTwo(static_cast<int>(biased) - 150);
        const auto c = static_cast<double>(counter), e = static_cast<double>(end);
        unsigned j = k;
        if (c >= e)
            j = 0;
        else if (q > 0 && e <= c + static_cast<double>((k - 1) * q) * unit)
        {
            // end lies in the count's own binade, so a whole number of units on.
            const auto need = static_cast<uint64_t>((e - c) / unit);
            j = static_cast<unsigned>((need + q - 1) / q);
        }
        const unsigned taken = j < k ? j + 1 : k;
        const auto moved = static_cast<uint32_t>(cu + taken * q);
        counter = std::bit_cast<float>((bits & ~kFraction) | (moved & kFraction));
        done += taken;
        if (j < k)
        {
            reached = true;
            return done;
        }
    }
    return done;
}

namespace {

// The run of plain steps from counter: none where the first step leaves the
// binade, ties or does not move the count.
Run Ahead(float counter, float step, float end) noexcept
{
    constexpr uint32_t kTop = 0xFFFFFFu;
    constexpr uint32_t kFraction = 0x7FFFFFu;
    Run run;
    const auto bits = std::bit_cast<uint32_t>(counter);
    const uint32_t biased = bits >> 23;
    const auto firstBits = std::bit_cast<uint32_t>(counter + step);
    run.from = bits;
    run.stepBits = std::bit_cast<uint32_t>(step);
    run.endBits = std::bit_cast<uint32_t>(end);
    if (!(biased >= 1 && biased < 255 && step > 0.0f && firstBits >> 23 == biased)) return run;
    if (Ties(step, biased)) return run;
    const uint32_t cu = (bits & kFraction) | 0x800000u;
    const uint32_t q = (firstBits & kFraction) - (bits & kFraction);
    if (q == 0) return run;
    // Steps from the positions 0 .. room - 1 end in the binade.
    const uint64_t room = (kTop - cu) / q;
    if (room == 0) return run;
    const double unit = PowerOfTwo(static_cast<int>(biased) - 150);
    const auto c = static_cast<double>(counter), e = static_cast<double>(end);
    uint64_t plain = room;
    if (c >= e)
        plain = 0;
    else if (e <= c + static_cast<double>((room - 1) * q) * unit)
    {
        // The first position at or past the end, as Advance finds it.
        const auto need = static_cast<uint64_t>((e - c) / unit);
        plain = (need + q - 1) / q;
    }
    run.units = q;
    run.plain = static_cast<unsigned>(plain);
    return run;
}

} // namespace

unsigned AdvanceAndLookAhead(float& counter, float step, float end, unsigned n, bool& reached, Run& run) noexcept
{
    const unsigned taken = Advance(counter, step, end, n, reached);
    run = reached ? Run{} : Ahead(counter, step, end);
    return taken;
}

} // namespace EnvelopeCounter
