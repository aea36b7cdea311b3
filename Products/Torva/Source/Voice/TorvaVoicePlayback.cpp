// The voice's sample read: 4-point interpolation or the 12-bit vintage read,
// loop wraps and crossfades, the near-end fade and the end of the region.

#include "TorvaVoice.h"

#include "IVoiceHandlerDelegate.h"
#include "VAccelerate.h"
#include "VoiceSampleRead.h"

#include <algorithm>
#include <cmath>

namespace {
// This is 2 / 4095, so codes 0 to 4095 span the range -1 to 1.
constexpr float kVintageStep = 0.0004884005f;

// The 12-bit converter's code of a sample. A converter saturates, so
// samples outside -1 .. 1 (legal in float files) read as full scale instead
// of wrapping round the 16-bit word.
inline uint32_t Quantise12(float x) noexcept
{
    // A NaN fails both comparisons and becomes -1, which keeps the integer conversion below
    // defined. Full scale gives floor(2 * 2047.5) = 4095 and silence gives floor(2047.5) = 2047.
    x = x > 1.0f ? 1.0f : (x >= -1.0f ? x : -1.0f);
    return static_cast<uint32_t>(std::floor((x + 1.0f) * 2047.5f)) & 0xFFFFu;
}

inline float VintageValue(uint32_t q) noexcept
{
    // No code stands for exact zero: silence, code 2047, comes back as about -0.00024.
    return static_cast<float>(q) * kVintageStep - 1.0f;
}

// Linear between two codes in 1/256 steps, in the converter's unsigned arithmetic.
inline float VintageRead(uint32_t q0, uint32_t q1, float t) noexcept
{
    const uint32_t u = static_cast<uint32_t>(static_cast<int32_t>(t * 256.0f)) & 0xFFu;
    // A falling pair relies on unsigned wraparound. With q0 = 100, q1 = 90 and u = 128, delta is
    // 2^32 - 1280, the shift leaves 2^24 - 5, and the 16-bit mask below cuts the sum to 95.
    const uint32_t delta = static_cast<uint32_t>(static_cast<int32_t>(q1) - static_cast<int32_t>(q0)) * u;
    return VintageValue((q0 + (delta >> 8)) & 0xFFFFu);
}

using VoiceSampleRead::Hermite;
using VoiceSampleRead::Wrap;
} // namespace

// Both read loops take these rules once, before their first sample, so a whole sub-block is read
// under one set even if a parameter moves meanwhile.
TorvaVoice::ReadRules TorvaVoice::CurrentReadRules() const noexcept
{
    ReadRules rules;
    // A preview follows its own loop flag and leaves alternate and crossfade as ReadRules starts
    // them.
    if (m_preview)
    {
        rules.wrap = m_previewLooping;
        rules.nearEndFade = !m_previewLooping;
        return rules;
    }
    // The layer's mode as the sub-block's start found it, for both rules
    // (LoopsNow and IsLayerLooping each read the layer again).
    const bool looping = m_layer && m_layerFront.playbackMode == Layer::Looping;
    rules.wrap = looping && (!m_released || Base(Layer::LoopInRelease) >= 0.5f);
    rules.alternate = rules.wrap && Base(Layer::AltLoopMode) >= 0.5f;
    rules.crossfade = rules.wrap;
    // Once released, a looping layer gets the fade even if LoopInRelease keeps it wrapping, so
    // wrap and nearEndFade can both be true.
    rules.nearEndFade = !(looping && !m_released);
    return rules;
}

// Returns false when the voice has been ended, and the caller must then stop reading. The test
// uses the frame as it was before WrapInLoop, so a forward read past the last frame ends the voice
// here, while a reversed read below the region's start passes and the caller skips that sample.
bool TorvaVoice::ProcessEndFrameCheckWithLoop(const ReadRules& rules, int64_t f, unsigned i) noexcept
{
    WrapInLoop(rules, f);
    if (f < static_cast<int64_t>(m_playback.m_regionLastFrame)) return true;
    // The index i counts from the sub-block's start, so m_chunkStart turns it into a position in
    // the chunk.
    KillThisVoice(m_chunkStart + i);
    return false;
}

// Finds the second frame to blend with frame f near the loop's jump, and both weights. Outputs are
// set only when it returns true. Forward with loopStart 1000, loopEnd 5000 and length 100, frame
// 4925 gives m = 25, source 925, source weight 0.25 and own weight 0.75 raised to the curve. At
// frame 5000 the source is 1000 at full weight, so the jump to the loop's start continues the same
// material.
bool TorvaVoice::CrossfadeWeights(const ReadRules& rules, int64_t f, unsigned& source, float& sourceWeight,
                                  float& ownWeight) noexcept
{
    VoicePlaybackInfo& p = m_playback;
    // Cleared ahead of the returns, so a frame outside the window also drops the flag.
    p.m_crossfading = false;
    if (!rules.crossfade) return false;
    const auto length = static_cast<int64_t>(p.m_crossfadeLength);
    const int64_t loopStart = p.m_loopStart, loopEnd = p.m_loopEnd;
    const bool forward = !p.m_reversed;
    int64_t k;
    if (forward)
    {
        // The second test matters when the fade is longer than the loop: frames before loopStart
        // are not blended, even if they lie within length of loopEnd.
        if (!(f > loopEnd - length && f >= loopStart)) return false;
        k = f - (loopEnd - length);
    }
    else
    {
        if (!(f < loopStart + length && f < loopEnd)) return false;
        k = loopStart + length - f;
    }
    p.m_crossfading = true;
    // A frame past the jump point is held at m = length, where the source has the full weight.
    const int64_t m = std::min(k, length);
    const int64_t a = length - m;
    // A forward loop, or the backward leg of an alternating one, fades towards loopStart from the
    // frames before it. The other two cases fade towards loopEnd from the frames after it, so an
    // alternating read blends with its mirror image around the turning point.
    if (forward != rules.alternate)
    {
        // The sum is negative when the fade is longer than the stretch before the loop: loopStart
        // 10, length 100 and m = 1 give -89, hence the Wrap.
        source = static_cast<unsigned>(Wrap(loopStart - length + m, static_cast<int64_t>(p.m_regionLastFrame) + 1));
    }
    else
    {
        // Frames after loopEnd may not exist, so the source is held inside the file and not below
        // the region's start.
        int64_t s = std::min(loopEnd + length - m, static_cast<int64_t>(p.m_frameCount) - 1);
        s = std::max(s, static_cast<int64_t>(p.m_regionStart));
        source = static_cast<unsigned>(s);
    }
    // A zero length divides by 1 and leaves g at 1, so the own sample passes unchanged.
    const float g = std::clamp(1.0f - static_cast<float>(m) / static_cast<float>(std::max<int64_t>(length, 1)), 0.0f,
                               1.0f);
    // The curve shapes the own weight alone, and only while three or more frames remain. Two
    // frames from the end the weight is linear, and one frame from the end it is already zero.
    ownWeight = a >= 3 ? std::pow(g, p.m_crossfadeCurve) : (a == 1 ? 0.0f : g);
    sourceWeight = 1.0f - g;
    return true;
}

// Blends into what left[i] and right[i] already hold, so the plain read must have been written
// first, or the buffers cleared. The source is taken at a whole frame, without interpolation.
void TorvaVoice::ProcessXFade(const ReadRules& rules, int64_t f, unsigned i, float* left, float* right) noexcept
{
    unsigned source;
    float sourceWeight, ownWeight;
    if (!CrossfadeWeights(rules, f, source, sourceWeight, ownWeight)) return;
    const VoicePlaybackInfo& p = m_playback;
    const size_t at = static_cast<size_t>(source) * p.m_stride;
    left[i] = p.m_channelData[0][at] * sourceWeight + left[i] * ownWeight;
    if (!p.m_mono) right[i] = p.m_channelData[1][at] * sourceWeight + right[i] * ownWeight;
}

// The source passes through the converter and m_vintage like the main read. Inside the window
// m_vintage therefore runs twice for one output sample, main read first.
void TorvaVoice::ProcessVintageXFade(const ReadRules& rules, int64_t f, unsigned i) noexcept
{
    unsigned source;
    float sourceWeight, ownWeight;
    if (!CrossfadeWeights(rules, f, source, sourceWeight, ownWeight)) return;
    const VoicePlaybackInfo& p = m_playback;
    float* left = m_buffers[0];
    float* right = m_buffers[1];
    const size_t at = static_cast<size_t>(source) * p.m_stride;
    if (p.m_mono)
    {
        const float value = m_vintage.Process(VintageValue(Quantise12(p.m_channelData[0][at])));
        left[i] = value * sourceWeight + left[i] * ownWeight;
        return;
    }
    const float in[2] = {VintageValue(Quantise12(p.m_channelData[0][at])),
                         VintageValue(Quantise12(p.m_channelData[1][at]))};
    float out[2];
    m_vintage.Process(in, out);
    left[i] = out[0] * sourceWeight + left[i] * ownWeight;
    right[i] = out[1] * sourceWeight + right[i] * ownWeight;
}

// Counts the samples from the current position that need no neighbour wrap, crossfade, loop jump
// or fade check. Where it gives 0, ProcessAudio reads one sample with the checks and asks again.
unsigned TorvaVoice::PlainRunLength(const ReadRules& rules, unsigned limit) const noexcept
{
    const VoicePlaybackInfo& p = m_playback;
    const auto regionStart = static_cast<int64_t>(p.m_regionStart);
    const auto last = static_cast<int64_t>(p.m_regionLastFrame);
    const int64_t loopStart = p.m_loopStart, loopEnd = p.m_loopEnd;
    const auto length = static_cast<int64_t>(p.m_crossfadeLength);
    const bool fade = rules.nearEndFade && !m_cutting;
    if (p.m_reversed)
    {
        // Frames the checks leave alone: both neighbours inside the region,
        // outside the crossfade window, above the loop start's jump and the
        // fade before the region's start.
        int64_t first = regionStart + 2;
        if (rules.crossfade) first = std::max(first, std::min(loopStart + length, loopEnd));
        if (rules.wrap) first = std::max(first, loopStart + 1);
        if (fade) first = std::max(first, regionStart + kCutTime + 1);
        return p.m_runs.Reversed(p.m_position, p.m_increment, first, limit);
    }
    // The interpolation reads up to f + 2, which must not pass the last frame.
    int64_t lastFrame = last - 2;
    // This is the exact opposite of the forward window test in CrossfadeWeights. With loopStart
    // 1000, loopEnd 1050 and length 100, the run may go on to frame 999, not just 950.
    if (rules.crossfade) lastFrame = std::min(lastFrame, std::max(loopEnd - length, loopStart - 1));
    if (rules.wrap) lastFrame = std::min(lastFrame, loopEnd - 1);
    if (fade) lastFrame = std::min(lastFrame, last - kCutTime - 1);
    return p.m_runs.Forward(p.m_position, p.m_increment, lastFrame, limit);
}

void TorvaVoice::EndPlainRun(const ReadRules& rules, int64_t lastFrame) noexcept
{
    VoicePlaybackInfo& p = m_playback;
    // What the checks of the run's frames would have left: no crossfade, and
    // the loop entered once a frame reached it.
    if (rules.crossfade) p.m_crossfading = false;
    // A run moves in one direction, so testing its last frame answers for all the frames before
    // it.
    if (rules.wrap && (p.m_reversed ? lastFrame <= p.m_loopEnd : lastFrame >= p.m_loopStart)) p.m_inLoop = true;
}

// Returns the number of samples read; samples skipped outside the region stay silent and are not
// counted.
unsigned TorvaVoice::ProcessAudio(unsigned n) noexcept
{
    VoicePlaybackInfo& p = m_playback;
    const float* d0 = p.m_channelData[0];
    const float* d1 = p.m_channelData[1];
    float* left = m_buffers[0];
    float* right = m_buffers[1];
    if (!d0 || p.m_frameCount == 0)
    {
        VFoundation::VAccelerate::SetZero(left, right, n);
        return 0;
    }
    const bool stereo = !p.m_mono;
    const ReadRules rules = CurrentReadRules();
    // Without the crossfade rule ProcessXFade is not called, so the flag has to be dropped here.
    if (!rules.crossfade) p.m_crossfading = false;
    const auto stride = static_cast<int64_t>(p.m_stride);
    // Kept in registers: the output stores could otherwise alias them.
    float previous0 = p.m_previousFrameValues[0];
    float previous1 = p.m_previousFrameValues[1];
    unsigned produced = 0;
    const VoiceSampleRead::Kernel kernel = VoiceSampleRead::SelectedKernel();
    const bool runs = kernel != VoiceSampleRead::Kernel::kReference;
    unsigned run = runs ? PlainRunLength(rules, n) : 0;
    // A sub-block read in one plain run writes every sample (a mono file's
    // right channel is never read); any other may leave samples unwritten.
    if (run < n) VFoundation::VAccelerate::SetZero(left, right, n);
    for (unsigned i = 0; i < n; ++i)
    {
        if (runs)
        {
            // The first run was measured before the loop to decide on the clearing; later ones
            // depend on where the read has moved.
            if (i > 0) run = PlainRunLength(rules, n - i);
            if (run > 0)
            {
                VoiceSampleRead::Run r{d0, d1, stride, p.m_position, p.m_increment, previous0, previous1};
                const int64_t lastFrame =
                    kernel == VoiceSampleRead::Kernel::kVector
                        ? VoiceSampleRead::ReadRunVector(r, stereo, p.m_reversed, left + i, right + i, run)
                        : VoiceSampleRead::ReadRunScalar(r, stereo, p.m_reversed, left + i, right + i, run);
                // The run worked on copies, so the position and the last frame values must come
                // back before anything else reads on.
                p.m_position = r.position;
                previous0 = r.previous0;
                previous1 = r.previous1;
                EndPlainRun(rules, lastFrame);
                produced += run;
                // The loop's own increment adds the last one.
                i += run - 1;
                continue;
            }
        }
        const double position = p.m_position;
        const auto f = static_cast<int64_t>(position);
        const auto t = static_cast<float>(position - static_cast<double>(f));
        const auto regionStart = static_cast<int64_t>(p.m_regionStart);
        const auto last = static_cast<int64_t>(p.m_regionLastFrame);
        const bool reversed = p.m_reversed;
        if (reversed ? f < regionStart : f > last)
        {
            if (rules.crossfade) ProcessXFade(rules, f, i, left, right);
            if (!ProcessEndFrameCheckWithLoop(rules, f, i)) break;
            continue;
        }
        int64_t i1, i2;
        if (!reversed)
        {
            i1 = Wrap(f + 1, last + 1);
            i2 = Wrap(f + 2, last + 1);
        }
        else
        {
            // Backward neighbours are held at the region's start: at f = regionStart both are that
            // frame.
            i1 = std::max(f - 1, regionStart);
            i2 = std::max(f - 2, regionStart);
        }
        const int64_t s0 = f * stride, s1 = i1 * stride, s2 = i2 * stride;
        // The point behind is the frame the previous sample read, not always f - 1: a read moving
        // two frames a sample has frame 8 behind frame 10.
        left[i] = Hermite(previous0, d0[s0], d0[s1], d0[s2], t);
        previous0 = d0[s0];
        if (stereo)
        {
            right[i] = Hermite(previous1, d1[s0], d1[s1], d1[s2], t);
            previous1 = d1[s0];
        }
        if (rules.crossfade) ProcessXFade(rules, f, i, left, right);
        // From here p.m_position belongs to the next sample, while f still names the frame just
        // read.
        p.AdvancePlaybackPosition();
        ++produced;
        WrapInLoop(rules, f);
        StartNearEndFade(rules, f, i);
    }
    p.m_previousFrameValues[0] = previous0;
    p.m_previousFrameValues[1] = previous1;
    // A whole round of the other voices passes before the next sub-block's read.
    if (m_state == kPlaying) PrefetchRead(std::max(n, static_cast<unsigned>(kDSPBlockSize)));
    return produced;
}

// Reads two points instead of four, with the checks on each sample and no plain runs. It does not
// clear the buffers, so samples it skips keep what m_buffers held on entry.
unsigned TorvaVoice::ProcessAudioVintage(unsigned n) noexcept
{
    VoicePlaybackInfo& p = m_playback;
    const float* d0 = p.m_channelData[0];
    const float* d1 = p.m_channelData[1];
    if (!d0 || p.m_frameCount == 0) return 0;
    float* left = m_buffers[0];
    float* right = m_buffers[1];
    const bool stereo = !p.m_mono;
    const ReadRules rules = CurrentReadRules();
    if (!rules.crossfade) p.m_crossfading = false;
    const auto stride = static_cast<int64_t>(p.m_stride);
    unsigned produced = 0;
    for (unsigned i = 0; i < n; ++i)
    {
        const double position = p.m_position;
        const auto f = static_cast<int64_t>(position);
        const auto t = static_cast<float>(position - static_cast<double>(f));
        const auto regionStart = static_cast<int64_t>(p.m_regionStart);
        const auto last = static_cast<int64_t>(p.m_regionLastFrame);
        const bool reversed = p.m_reversed;
        if (reversed ? f < regionStart : f > last)
        {
            // No test of the rule is needed here, since CrossfadeWeights returns false without it.
            ProcessVintageXFade(rules, f, i);
            if (!ProcessEndFrameCheckWithLoop(rules, f, i)) break;
            continue;
        }
        const int64_t i0 = (reversed ? f : Wrap(f, last + 1)) * stride;
        const int64_t i1 = (reversed ? std::max(f - 1, regionStart) : Wrap(f + 1, last + 1)) * stride;
        if (stereo)
        {
            // Both frames are quantised before the interpolation, so the values in between are
            // 12-bit codes too.
            const float in[2] = {VintageRead(Quantise12(d0[i0]), Quantise12(d0[i1]), t),
                                 VintageRead(Quantise12(d1[i0]), Quantise12(d1[i1]), t)};
            float out[2];
            m_vintage.Process(in, out);
            left[i] = out[0];
            right[i] = out[1];
        }
        else
        {
            left[i] = m_vintage.Process(VintageRead(Quantise12(d0[i0]), Quantise12(d0[i1]), t));
        }
        if (rules.crossfade) ProcessVintageXFade(rules, f, i);
        p.AdvancePlaybackPosition();
        ++produced;
        WrapInLoop(rules, f);
        StartNearEndFade(rules, f, i);
    }
    return produced;
}
