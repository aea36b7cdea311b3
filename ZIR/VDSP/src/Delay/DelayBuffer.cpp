/*
 * Delays a stereo signal through two ring buffers and feeds filtered, gain-ramped repeats back
 * into them. Initialize sets the targets for a block; Process turns them into per-sample steps and
 * hands pieces to ProcessPiece, which picks a reader by direction and freeze state, filters its
 * output and lets Push write input plus feedback. Reading comes before writing within a piece, and
 * both share the write indices. SetSampleRate and SetBlockSize must have run first, otherwise
 * Process fills the outputs with zeros.
 */
#include "DelayBuffer.h"

#include "DSPUtility.h"
#include "SoftSaturator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace VDSP
{

namespace
{

constexpr float kFadeStep = 0.0625f;
constexpr double kMinimumDelayMove = 1e-6;

// The mask works because a ring's size is a power of two; a negative index comes round as well, so
// with 8 slots -1 becomes 7.
inline int Wrap(int i, const VBufferPow2& ring) noexcept
{
    return static_cast<int>(static_cast<unsigned>(i) & ring.Mask());
}

// One sample of the delay glide, held so it never passes its target (a glide
// shorter than the block would otherwise swing round it).
inline void GlideDelay(double& current, double target, double step) noexcept
{
    current += step;
    if ((step > 0.0 && current > target) || (step < 0.0 && current < target))
        current = target;
}

} // namespace

void DelayBuffer::SetBlockSize(unsigned n)
{
    if (m_outputL.size() == n)
        return;
    for (auto* v : {&m_feedbackL, &m_feedbackR, &m_outputL, &m_outputR})
        v->assign(n, 0.0f);
}

double DelayBuffer::MsToSamples(float ms) const noexcept
{
    return static_cast<double>(ms * 0.001f * m_sampleRate);
}

void DelayBuffer::SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept
{
    SampleRateUser::SetSampleRate(rate, baseRate, overSampleFactor);
    const auto length = static_cast<std::uint32_t>(std::ceil(MsToSamples(4001.0f)));
    bool resized = false;
    // A ring is kept when it is the smallest power of two that holds the length: at 48 kHz 262,144
    // slots pass, because half of them, 131,072, would be too few for about 192,048 samples.
    for (auto& ring : m_ring)
    {
        // The ring's own sizing zeroes even at an unchanged length.
        if (ring.Size() >= length && ring.Size() / 2 < length)
            continue;
        if (!ring.SetSize(length))
            ring.Free();
        resized = true;
    }
    // A frozen loop keeps its length while its ring does.
    if (!m_frozen || resized)
        m_currentDelay[0] = m_currentDelay[1] = MsToSamples(5.0f);
    m_feedbackFilter.SetSampleRate(rate, baseRate, overSampleFactor);
    m_feedbackFilter.SetMode(IIRFilter::LowPass);
    m_feedbackFilter.InitializeInHertz(10000.0f, 0.0f);
    ClearDelay();
}

// Forwards, the reference sits on the last written slot and moves in step with the write index.
// Backwards, it starts one slot further on, with a countdown of one whole delay until the next
// segment.
void DelayBuffer::RestartReaders() noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        if (m_backwards)
        {
            m_segmentCountdown[c] = static_cast<int>(m_targetDelay[c]);
            m_readReference[c] = Wrap(m_writeIndex[c] + 1, m_ring[c]);
        }
        else
        {
            m_readReference[c] = m_writeIndex[c];
        }
    }
}

void DelayBuffer::ClearDelay() noexcept
{
    if (m_frozen)
        return;
    for (auto& ring : m_ring)
        ring.Clear();
    if (!m_backwards)
        m_writeIndex[0] = m_writeIndex[1] = 0;
    RestartReaders();
}

void DelayBuffer::SetModellingParameters(unsigned glideUpMs, unsigned glideDownMs, float cutoff) noexcept
{
    // The rate is the share of the remaining distance covered per sample: 50 ms at 48 kHz gives
    // 1/2400. The floor of 32 samples caps it at 1/32 and keeps a time of 0 from dividing by zero.
    m_glideRateUp = 1.0f / static_cast<float>(std::max(MsToSamples(static_cast<float>(glideUpMs)), 32.0));
    m_glideRateDown = 1.0f / static_cast<float>(std::max(MsToSamples(static_cast<float>(glideDownMs)), 32.0));
    m_feedbackFilter.InitializeInHertz(cutoff, 0.0f);
}

void DelayBuffer::Initialize(float timeLeftMs, float timeRightMs, bool freeze, bool backwards, float feedback,
                             bool feedbackPhase, float crossFeedback, bool pingPong, float width,
                             EFeedbackProcessorPosition position) noexcept
{
    m_feedbackProcessorPosition = position;

    const float times[2] = {timeLeftMs, timeRightMs};
    bool moved = backwards != m_backwards;
    for (int c = 0; c < 2; ++c)
    {
        const double target = std::clamp(MsToSamples(times[c]), 0.0, static_cast<double>(m_ring[c].Size()));
        moved = moved || std::fabs(target - m_targetDelay[c]) >= kMinimumDelayMove;
        m_targetDelay[c] = target;
    }
    if (moved)
    {
        m_backwards = backwards;
        RestartReaders();
    }

    const bool freezeChanged = freeze != m_frozen;
    for (int c = 0; c < 2; ++c)
    {
        // The end is taken before the reference is overwritten below. Freezing at reference 1000
        // with a delay of 240 samples loops slots 760 to 1000; on release the reader returns to
        // the write index, which stood still meanwhile.
        if (freezeChanged)
            m_loopEnd[c] = m_readReference[c];
        // The loop follows the gliding delay while frozen.
        m_loopStart[c] = Wrap(m_loopEnd[c] - static_cast<int>(m_currentDelay[c]), m_ring[c]);
        if (freezeChanged)
            m_readReference[c] = freeze ? m_loopStart[c] : m_writeIndex[c];
    }
    m_frozen = freeze;

    m_targetSpacing = 1.0f - crossFeedback;
    // Squaring gives finer control at low settings: 0.5 becomes 0.375 and 1 becomes 1.5. Above 1,
    // the saturation in Push has to hold the repeats.
    m_targetFeedbackGain = feedback * feedback * 1.5f;
    m_polarity = feedbackPhase ? 1.0f : -1.0f;
    m_targetWidth = width;
    m_pingPong = pingPong;
}

float DelayBuffer::Interpolate(const VBufferPow2& ring, double p) noexcept
{
    const double whole = std::floor(p);
    const float f = static_cast<float>(p - whole);
    // The step through int64 matters because p can be negative, and converting a negative double
    // straight to unsigned is undefined. Neighbours such as i - 1 at slot 0 rely on the ring's
    // index operator to wrap.
    const auto i = static_cast<std::uint32_t>(static_cast<std::int64_t>(whole));
    const float s0 = ring[i - 1];
    const float s1 = ring[i];
    const float s2 = ring[i + 1];
    const float s3 = ring[i + 2];
    // A cubic in Horner form: f = 0 returns s1 exactly, f = 0.5 weighs the points -1/16, 9/16,
    // 9/16, -1/16.
    return ((((s1 - s2) * 0.5f + (s3 - s0) * 0.16666667f) * f + ((s0 + s2) * 0.5f - s1)) * f +
            (s2 - s0 * 0.33333334f - s1 * 0.5f - s3 * 0.16666667f)) *
               f +
           s1;
}

void DelayBuffer::ReadForwards(int c, float* out, unsigned count, double step) noexcept
{
    const VBufferPow2& ring = m_ring[c];
    for (unsigned i = 0; i < count; ++i)
    {
        GlideDelay(m_currentDelay[c], m_targetDelay[c], step);
        // The + 1 aims at the slot Push will fill for this same sample: with reference 1000 and a
        // delay of 240, slot 761 is read while 1001 is due to be written.
        out[i] = Interpolate(ring, static_cast<double>(m_readReference[c] + 1) - m_currentDelay[c]);
        m_readReference[c] = Wrap(m_readReference[c] + 1, ring);
        m_writeIndex[c] = Wrap(m_writeIndex[c] + 1, ring);
    }
}

// Plays the past in reversed segments one target delay long: the reference steps back while the
// write index steps on, until the countdown runs out and the reader jumps forward again. The write
// index advances here because the next segment starts from it.
void DelayBuffer::ReadBackwards(int c, float* out, unsigned count, double step) noexcept
{
    const VBufferPow2& ring = m_ring[c];
    for (unsigned i = 0; i < count; ++i)
    {
        GlideDelay(m_currentDelay[c], m_targetDelay[c], step);
        m_readReference[c] = Wrap(m_readReference[c] - 1, ring);
        int& countdown = m_segmentCountdown[c];
        float& fade = m_fadeGain[c];
        if (countdown <= 1)
        {
            // Next segment: start just after the next write, from silence.
            fade = 0.0f;
            m_fadingIn[c] = true;
            countdown = static_cast<int>(m_targetDelay[c]);
            m_readReference[c] = Wrap(m_writeIndex[c] + 2, ring);
        }
        else
        {
            if (countdown <= 17)
            {
                // Countdown 17 gives full gain and 2 gives 0.0625, so the restart at gain 0 on the
                // following sample continues the ramp. This test comes before the fade-in, so the
                // fade-out wins in a short segment.
                fade = static_cast<float>(countdown - 1) * kFadeStep;
                m_fadingIn[c] = false;
            }
            else if (m_fadingIn[c])
            {
                fade = std::min(fade + kFadeStep, 1.0f);
                m_fadingIn[c] = fade < 1.0f;
            }
            --countdown;
        }
        out[i] = Interpolate(ring, static_cast<double>(m_readReference[c]) - m_currentDelay[c]) * fade;
        m_writeIndex[c] = Wrap(m_writeIndex[c] + 1, ring);
    }
}

void DelayBuffer::ReadFrozenForwards(int c, float* out, unsigned count, double step) noexcept
{
    const VBufferPow2& ring = m_ring[c];
    const int length = Wrap(m_loopEnd[c] - m_loopStart[c], ring);
    for (unsigned i = 0; i < count; ++i)
    {
        // The glide moves m_currentDelay here, but the loop start follows at the next Initialize,
        // not within this call.
        GlideDelay(m_currentDelay[c], m_targetDelay[c], step);
        int& at = m_readReference[c];
        float& fade = m_fadeGain[c];
        at = Wrap(at + 1, ring);
        const int toEnd = Wrap(m_loopEnd[c] - at, ring);
        // A distance beyond the loop length means the reader is outside the loop, as when a glide
        // has shortened it: with start 880, end 1000 and the reader at 800, 200 exceeds 120 and
        // the reader jumps to 880.
        if (toEnd == 0 || toEnd > length)
        {
            at = m_loopStart[c];
            fade = 0.0f;
            m_fadingIn[c] = true;
        }
        else if (toEnd <= 16)
        {
            fade = static_cast<float>(toEnd) / 17.0f;
            m_fadingIn[c] = false;
        }
        else if (m_fadingIn[c])
        {
            fade = std::min(fade + kFadeStep, 1.0f);
            m_fadingIn[c] = fade < 1.0f;
        }
        out[i] = ring[static_cast<std::uint32_t>(at)] * fade;
    }
}

void DelayBuffer::ReadFrozenBackwards(int c, float* out, unsigned count, double step) noexcept
{
    const VBufferPow2& ring = m_ring[c];
    const int length = Wrap(m_loopEnd[c] - m_loopStart[c], ring);
    for (unsigned i = 0; i < count; ++i)
    {
        GlideDelay(m_currentDelay[c], m_targetDelay[c], step);
        int& at = m_readReference[c];
        float& fade = m_fadeGain[c];
        at = Wrap(at - 1, ring);
        const int aboveStart = Wrap(at - m_loopStart[c], ring);
        // Freezing leaves the reference on the loop start, so the first step back lands below it,
        // wraps to a huge distance and jumps to the loop end.
        if (aboveStart == 0 || aboveStart > length)
        {
            at = m_loopEnd[c];
            fade = 0.0f;
            m_fadingIn[c] = true;
        }
        else if (aboveStart <= 16)
        {
            fade = static_cast<float>(aboveStart) * kFadeStep;
            m_fadingIn[c] = false;
        }
        else if (m_fadingIn[c])
        {
            fade = std::min(fade + kFadeStep, 1.0f);
            m_fadingIn[c] = fade < 1.0f;
        }
        out[i] = ring[static_cast<std::uint32_t>(at)] * fade;
    }
}

void DelayBuffer::Push(const float* inL, const float* inR, unsigned count, float invCount, float gainStep,
                       float spacingStep) noexcept
{
    float* fbL = m_feedbackL.data();
    float* fbR = m_feedbackR.data();
    const int n = static_cast<int>(count);
    Pan::MSTransformStereoSpacing(m_spacing, spacingStep, fbL, fbR, fbL, fbR, n);
    m_spacing += spacingStep * static_cast<float>(count);
    if (m_feedbackProcessor != nullptr)
        m_feedbackProcessor->ProcessFeedbackModelling(fbL, fbR, n, invCount);

    VBufferPow2& ringL = m_ring[0];
    VBufferPow2& ringR = m_ring[1];
    float g = m_feedbackGain;
    for (unsigned i = 0; i < count; ++i)
    {
        g += gainStep;
        m_writeIndex[0] = Wrap(m_writeIndex[0] + 1, ringL);
        m_writeIndex[1] = Wrap(m_writeIndex[1] + 1, ringR);
        float left;
        float right;
        if (m_pingPong)
        {
            // The left line gets the mono input and the right line the left one's output, so
            // repeats alternate. With delays of 300 left and 200 right, an impulse sounds left at
            // 300, right at 500 and left again at 800.
            left = (inL[i] + inR[i]) * 0.5f + fbR[i] * g * 0.8f * m_polarity;
            right = m_outputL[i];
        }
        else
        {
            left = inL[i] + fbL[i] * g * m_polarity;
            right = inR[i] + fbR[i] * g * m_polarity;
        }
        ringL[static_cast<std::uint32_t>(m_writeIndex[0])] = SoftSaturator::Saturate(left);
        ringR[static_cast<std::uint32_t>(m_writeIndex[1])] = SoftSaturator::Saturate(right);
    }
    m_feedbackGain = g;
}

void DelayBuffer::ProcessPiece(const float* inL, const float* inR, float* outL, float* outR, unsigned count,
                               float invCount, const double delayStep[2], float gainStep, float spacingStep,
                               float widthStep) noexcept
{
    const int written[2] = {m_writeIndex[0], m_writeIndex[1]};
    float* outputs[2] = {m_outputL.data(), m_outputR.data()};
    for (int c = 0; c < 2; ++c)
    {
        if (m_frozen)
            m_backwards ? ReadFrozenBackwards(c, outputs[c], count, delayStep[c])
                        : ReadFrozenForwards(c, outputs[c], count, delayStep[c]);
        else
            m_backwards ? ReadBackwards(c, outputs[c], count, delayStep[c])
                        : ReadForwards(c, outputs[c], count, delayStep[c]);
    }

    if (m_frozen)
    {
        // The rings keep the loop; the input is ignored.
        std::fill_n(m_feedbackL.data(), count, 0.0f);
        std::fill_n(m_feedbackR.data(), count, 0.0f);
    }
    else
    {
        std::copy_n(m_outputL.data(), count, m_feedbackL.data());
        std::copy_n(m_outputR.data(), count, m_feedbackR.data());
        m_feedbackFilter.Process(m_feedbackL.data(), m_feedbackR.data(), m_feedbackL.data(), m_feedbackR.data(), count);
        // In the other positions the filtered signal feeds the lines alone.
        if (m_feedbackProcessorPosition == kFilterColoursOutput)
        {
            std::copy_n(m_feedbackL.data(), count, m_outputL.data());
            std::copy_n(m_feedbackR.data(), count, m_outputR.data());
        }
        // The readers moved the write indices on by count; Push has to start from the old values
        // to fill the slots the reads were timed against.
        m_writeIndex[0] = written[0];
        m_writeIndex[1] = written[1];
        Push(inL, inR, count, invCount, gainStep, spacingStep);
    }

    // outL may be inL, so this copy waits until Push has read the input.
    std::copy_n(m_outputL.data(), count, outL);
    std::copy_n(m_outputR.data(), count, outR);
    Pan::MSTransformStereoSpacing(m_width, widthStep, outL, outR, outL, outR, static_cast<int>(count));
    m_width += widthStep * static_cast<float>(count);
}

void DelayBuffer::Process(const float* inL, const float* inR, float* outL, float* outR, unsigned count,
                          float invCount) noexcept
{
    const auto capacity = static_cast<unsigned>(m_outputL.size());
    if (count == 0)
        return;
    if (capacity == 0 || m_ring[0].Size() == 0 || m_ring[1].Size() == 0)
    {
        std::fill_n(outL, count, 0.0f);
        std::fill_n(outR, count, 0.0f);
        return;
    }

    double delayStep[2];
    for (int c = 0; c < 2; ++c)
    {
        const double distance = m_targetDelay[c] - m_currentDelay[c];
        const double rate = m_currentDelay[c] < m_targetDelay[c] ? m_glideRateUp : m_glideRateDown;
        // Rounding up to thousandths lets a rising delay finish: a distance of 1 at rate 1/32
        // gives 0.032, and even a tiny rest moves by 0.001 until GlideDelay stops it. A falling
        // delay rounds towards 0, and the snap below ends it.
        delayStep[c] = std::ceil(rate * distance * 1000.0) * 0.0010000000474974513;
        if (std::fabs(delayStep[c]) < kMinimumDelayMove)
        {
            m_currentDelay[c] = m_targetDelay[c];
            delayStep[c] = 0.0;
        }
    }
    // invCount has to be 1 / count of the whole block; the pieces share these steps, so the ramps
    // reach their targets at the block's end.
    const float gainStep = (m_targetFeedbackGain - m_feedbackGain) * invCount;
    const float spacingStep = (m_targetSpacing - m_spacing) * invCount;
    const float widthStep = (m_targetWidth - m_width) * invCount;

    for (unsigned at = 0; at < count; at += capacity)
    {
        const unsigned n = std::min(capacity, count - at);
        ProcessPiece(inL + at, inR + at, outL + at, outR + at, n, invCount, delayStep, gainStep, spacingStep,
                     widthStep);
    }
}

} // namespace VDSP
