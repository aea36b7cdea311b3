#pragma once
// The sample reads both voice readers share: the 4-point interpolation, the
// forward index wrap and the runs of plain reads between a voice's loop
// points, fades and region end. Audio thread.

#include <atomic>
#include <cstdint>

namespace VoiceSampleRead {

// Third-order Hermite through yp, y0, y1, y2 at t in 0 .. 1.
inline float Hermite(float yp, float y0, float y1, float y2, float t) noexcept
{
    const float d = y0 - y1;
    const float c1 = (y1 - yp) * 0.5f;
    const float c3 = (y2 - y0) * 0.5f + d + (d + c1);
    const float c2 = -(d + c1) - c3;
    return ((c3 * t + c2) * t + c1) * t + y0;
}

// index modulo end, for indices just past either side.
inline int64_t Wrap(int64_t index, int64_t end) noexcept
{
    if (index >= 0 && index < end) return index;
    const int64_t r = index % end;
    return r < 0 ? r + end : r;
}

// How a voice reads the stretches between its loop points, fades and end:
// sample by sample through every check (the reference), in runs of the
// scalar loop, or in runs of the 4-lane loop. All three give the same bits.
enum class Kernel : int
{
    kReference = 0,
    kScalar = 1,
    kVector = 2,
};

// The one switch tests and benchmarks flip; the vector runs by default.
// Set-up only: not while a voice renders.
void SelectKernel(Kernel kernel) noexcept;
inline std::atomic<int> s_selectedKernel{static_cast<int>(Kernel::kVector)};
// Inline: every plain chunk asks. Audio thread.
inline Kernel SelectedKernel() noexcept
{
    return static_cast<Kernel>(s_selectedKernel.load(std::memory_order_relaxed));
}

// The vector kernel reads pitched runs 8 lanes at a time where the
// accelerated kernels' switch (VFoundation::VAccelerate) selects AVX, else
// 4; both give the same bits.

// One run of plain reads: the file's channels and frame stride, the
// position and its step (subtracted when reversed), the frame values kept
// from the previous output sample. The caller bounds count so that no read
// in the run reaches a wrap, a fade, a crossfade or the region's end, and no
// step reaches either end of the file.
struct Run
{
    const float* channel0;
    const float* channel1;
    int64_t stride;
    double position;
    double increment;
    float previous0;
    float previous1;
};

// count samples into left (and right when stereo), position and previous
// values moved on; returns the last frame read. Audio thread.
int64_t ReadRunScalar(Run& run, bool stereo, bool reversed, float* left, float* right, unsigned count) noexcept;
int64_t ReadRunVector(Run& run, bool stereo, bool reversed, float* left, float* right, unsigned count) noexcept;

// A bus a run is mixed straight into when nothing works on the read before
// the mix: the envelope's gains, the voice's gain, the two channels (a mono
// read goes into both) and, when kept, the two channels' peaks.
struct Mix
{
    const float* amp;
    float gain;
    float* left;
    float* right;
    float* peaks;
};

// The 4-lane run with each sample x added as (x * amp[i]) * gain into the
// bus, and the peaks raised to each |(x * amp[i]) * gain|: the bits of the
// run stored and mixed after it, a channel's left added before its right.
// copyable, when known, holds the verdicts of JudgeFrames on the run's
// frames as they are now (the same channels read). Audio thread.
int64_t ReadRunVector(Run& run, bool stereo, bool reversed, const Mix& mix, unsigned count,
                      const uint64_t* copyable = nullptr) noexcept;

// A plain copy takes each frame it reads as stored only after looking at
// it: a zero, a denormal, a value beyond 2^100 or not a number asks for the
// full sum, and a value beyond 2^100 or not a number anywhere the run reads
// makes it look at every frame before it adds one. The look, made once a
// file's frames are set: word 0 says whether every frame (in channel 1 too
// when stereo) is a number no larger than 2^100 (bit 0 set); then one bit a
// frame, frame f at bit f % 64 of word 1 + f / 64, set when the frame may
// be copied. bits holds FrameVerdictWords(frames) words, the last spare for
// the read's loads. Any thread.
inline int64_t FrameVerdictWords(int64_t frames) noexcept
{
    return frames / 64 + 3;
}
void JudgeFrames(const float* channel0, const float* channel1, int64_t stride, int64_t frames, bool stereo,
                 uint64_t* bits) noexcept;

// Whether a forward run of count samples at step 1 from a whole position
// reads in one call the bits of the runs the count is cut into, one after
// another, and looks at none of its frames first: the previous values and
// every frame it reads, the two after included, judged copyable, or the
// previous values and every frame of the file no larger than 2^100 (the
// blocks holding a zero take the full sum). Audio thread.
bool ReadsWhole(const Run& run, bool stereo, unsigned count, const uint64_t* copyable) noexcept;

// Samples already read mixed into the bus the same way: right null for a
// mono read into both channels. Audio thread.
void MixInto(const Mix& mix, const float* left, const float* right, unsigned count) noexcept;

// Asks the cache for the frames a run of count samples from run's position
// reads (at most 16 lines a channel), to be called well before the read:
// the stretching and vintage reads ask while their parameters are worked
// out. Audio thread.
void Prefetch(const Run& run, bool stereo, bool reversed, unsigned count) noexcept;

// The run's positions move by whole sums, one step after another, exactly
// as the sample-by-sample read moves them; the margin keeps a bound clear
// of the rounding those sums gather over a run.
inline constexpr double kRunMargin = 0.01;

// The samples a run may take from position by increment with room frames
// to spare before its bound, its last step included; at most limit.
inline unsigned RunLengthInRoom(double room, double increment, unsigned limit) noexcept
{
    if (!(increment > 0.0) || !(room >= increment)) return 0;
    // Nearly every call has room for the whole limit: a product, not a quotient.
    if (room >= increment * static_cast<double>(limit)) return limit;
    // Positive: the cast truncates as floor would. The unpitched step spares the division.
    const double k = increment == 1.0 ? room : room / increment;
    return k >= static_cast<double>(limit) ? limit : static_cast<unsigned>(k);
}

// The samples a run may read from position by increment while every frame
// stays at or below lastFrame (forward) or at or above firstFrame
// (reversed), its last step included; at most limit. Audio thread.
inline unsigned RunLengthForward(double position, double increment, int64_t lastFrame, unsigned limit) noexcept
{
    if (lastFrame < 0) return 0;
    return RunLengthInRoom(static_cast<double>(lastFrame) + 1.0 - kRunMargin - position, increment, limit);
}
inline unsigned RunLengthReversed(double position, double increment, int64_t firstFrame, unsigned limit) noexcept
{
    if (firstFrame < 0) return 0;
    return RunLengthInRoom(position - static_cast<double>(firstFrame) - kRunMargin, increment, limit);
}

// A voice's run lengths, asked chunk after chunk, remembered: while the
// bound, the step and the direction stand, a position on the near side of
// the edge the last full run was worked out to takes the whole limit with
// one comparison, in place of the chain of sums. The answers are those of
// RunLengthForward and RunLengthReversed. Audio thread.
class RunMemo
{
public:
    unsigned Forward(double position, double increment, int64_t lastFrame, unsigned limit) noexcept
    {
        if (lastFrame == m_frame && increment == m_increment && !m_reversed && limit <= m_limit && position <= m_edge)
            return limit;
        return Miss(position, increment, lastFrame, limit, false);
    }
    unsigned Reversed(double position, double increment, int64_t firstFrame, unsigned limit) noexcept
    {
        if (firstFrame == m_frame && increment == m_increment && m_reversed && limit <= m_limit && position >= m_edge)
            return limit;
        return Miss(position, increment, firstFrame, limit, true);
    }

private:
    unsigned Miss(double position, double increment, int64_t frame, unsigned limit, bool reversed) noexcept;

    double m_edge = 0.0;
    double m_increment = 0.0;
    int64_t m_frame = -1;
    // 0: no edge known.
    unsigned m_limit = 0;
    bool m_reversed = false;
};

} // namespace VoiceSampleRead
