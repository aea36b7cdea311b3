#include "VoiceSampleRead.h"

#include "VoiceSampleReadAVX.h"

#include "VAccelerate.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>

#include <immintrin.h>

namespace VoiceSampleRead {

namespace {

// The position one output sample after another: the frame under it and the
// fraction past it, then one step on (back when reversed).
template <bool Reversed>
struct Cursor
{
    double position;
    double increment;

    int64_t Take(float& t) noexcept
    {
        const auto f = static_cast<int64_t>(position);
        t = static_cast<float>(position - static_cast<double>(f));
        position = Reversed ? position - increment : position + increment;
        return f;
    }
};

// Where a run's samples go, lane blocks and single samples alike: stored
// as read.
struct Store
{
    float* left;
    float* right;

    void Left(unsigned i, __m128 x) noexcept { _mm_storeu_ps(left + i, x); }
    void Right(unsigned i, __m128 x) noexcept { _mm_storeu_ps(right + i, x); }
    void Left(unsigned i, float x) noexcept { left[i] = x; }
    void Right(unsigned i, float x) noexcept { right[i] = x; }
    void Finish() noexcept {}
};

// Or added into the bus as (x * amp) * gain, a mono read into both
// channels, each channel's left before its right as the mix after a stored
// read does (the two may be one), with the peaks when kept: maxps passes NaN
// over as std::max does, and a maximum taken lane by lane is the same.
template <bool Mono, bool Peaks>
struct Add
{
    const float* amp;
    float gain;
    float* left;
    float* right;
    float* peaks;
    __m128 gains = _mm_set1_ps(gain);
    __m128 lanes[2] = {_mm_setzero_ps(), _mm_setzero_ps()};

    __m128 Scaled(unsigned i, __m128 x) const noexcept
    {
        return _mm_mul_ps(_mm_mul_ps(x, _mm_loadu_ps(amp + i)), gains);
    }
    static void Into(float* d, __m128 y) noexcept { _mm_storeu_ps(d, _mm_add_ps(_mm_loadu_ps(d), y)); }
    void Peak(int c, __m128 y) noexcept
    {
        if constexpr (Peaks) lanes[c] = _mm_max_ps(_mm_andnot_ps(_mm_set1_ps(-0.0f), y), lanes[c]);
    }
    void Peak(int c, float y) noexcept
    {
        if constexpr (Peaks) peaks[c] = std::max(peaks[c], std::fabs(y));
    }
    void Left(unsigned i, __m128 x) noexcept
    {
        const __m128 y = Scaled(i, x);
        Into(left + i, y);
        Peak(0, y);
        if constexpr (Mono) Into(right + i, y);
    }
    void Right(unsigned i, __m128 x) noexcept
    {
        const __m128 y = Scaled(i, x);
        Into(right + i, y);
        Peak(1, y);
    }
    void Left(unsigned i, float x) noexcept
    {
        const float y = x * amp[i] * gain;
        left[i] = left[i] + y;
        Peak(0, y);
        if constexpr (Mono)
        {
            right[i] = right[i] + y;
            Peak(1, y);
        }
    }
    void Right(unsigned i, float x) noexcept
    {
        const float y = x * amp[i] * gain;
        right[i] = right[i] + y;
        Peak(1, y);
    }
    void Finish() noexcept
    {
        if constexpr (Peaks)
        {
            float held[2][4];
            _mm_storeu_ps(held[0], lanes[0]);
            _mm_storeu_ps(held[1], Mono ? lanes[0] : lanes[1]);
            for (int c = 0; c < 2; ++c)
                for (float lane : held[c]) peaks[c] = std::max(peaks[c], lane);
        }
    }
};

// The kernels below write samples begin .. count of the run through a sink.
template <bool Stereo, bool Reversed, class Sink>
int64_t Scalar(Run& run, Sink& sink, unsigned begin, unsigned count) noexcept
{
    const float* d0 = run.channel0;
    const float* d1 = run.channel1;
    const int64_t next = Reversed ? -run.stride : run.stride;
    Cursor<Reversed> cursor{run.position, run.increment};
    // Kept in registers: the output stores could otherwise alias them.
    float previous[2] = {run.previous0, run.previous1};
    int64_t f = 0;
    for (unsigned i = begin; i < count; ++i)
    {
        float t;
        f = cursor.Take(t);
        const int64_t s0 = f * run.stride;
        const float y0 = d0[s0];
        sink.Left(i, Hermite(previous[0], y0, d0[s0 + next], d0[s0 + 2 * next], t));
        previous[0] = y0;
        if constexpr (Stereo)
        {
            const float z0 = d1[s0];
            sink.Right(i, Hermite(previous[1], z0, d1[s0 + next], d1[s0 + 2 * next], t));
            previous[1] = z0;
        }
    }
    run.position = cursor.position;
    run.previous0 = previous[0];
    run.previous1 = previous[1];
    return f;
}

// The scalar Hermite's operations lane by lane, in its order: the same bits.
inline __m128 HermiteLanes(__m128 yp, __m128 y0, __m128 y1, __m128 y2, __m128 t) noexcept
{
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 sign = _mm_set1_ps(-0.0f);
    const __m128 d = _mm_sub_ps(y0, y1);
    const __m128 c1 = _mm_mul_ps(_mm_sub_ps(y1, yp), half);
    const __m128 dc1 = _mm_add_ps(d, c1);
    const __m128 c3 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_sub_ps(y2, y0), half), d), dc1);
    const __m128 c2 = _mm_sub_ps(_mm_xor_ps(dc1, sign), c3);
    __m128 r = _mm_add_ps(_mm_mul_ps(c3, t), c2);
    r = _mm_add_ps(_mm_mul_ps(r, t), c1);
    return _mm_add_ps(_mm_mul_ps(r, t), y0);
}

// Lanes: the previous output's frame value, then the first three of y0.
inline __m128 PreviousLanes(__m128 y0, float previous) noexcept
{
    return _mm_move_ss(_mm_shuffle_ps(y0, y0, _MM_SHUFFLE(2, 1, 0, 0)), _mm_set_ss(previous));
}

// One channel's y0, y1 and y2 of four lanes, three loads a lane.
inline void GatherLanes(const float* d, const int64_t (&s)[4], int64_t next, __m128& y0, __m128& y1,
                        __m128& y2) noexcept
{
    y0 = _mm_setr_ps(d[s[0]], d[s[1]], d[s[2]], d[s[3]]);
    y1 = _mm_setr_ps(d[s[0] + next], d[s[1] + next], d[s[2] + next], d[s[3] + next]);
    y2 = _mm_setr_ps(d[s[0] + 2 * next], d[s[1] + 2 * next], d[s[2] + 2 * next], d[s[3] + 2 * next]);
}

// The same when the channel's frames are adjacent: one load a lane, from the
// frame before y0 (forward: x y0 y1 y2) or three before it (reversed:
// x y2 y1 y0), and a transpose into rows.
template <bool Reversed>
inline void AdjacentLanes(const float* d, const int64_t (&s)[4], __m128& y0, __m128& y1, __m128& y2) noexcept
{
    constexpr int64_t back = Reversed ? 3 : 1;
    __m128 a = _mm_loadu_ps(d + s[0] - back), b = _mm_loadu_ps(d + s[1] - back);
    __m128 c = _mm_loadu_ps(d + s[2] - back), e = _mm_loadu_ps(d + s[3] - back);
    _MM_TRANSPOSE4_PS(a, b, c, e);
    y0 = Reversed ? e : b;
    y1 = c;
    y2 = Reversed ? b : e;
}

// Two channels side by side in one buffer: each lane's three frames come in
// two loads, both channels at once, and a transpose sorts them into rows.
template <bool Reversed, class Sink>
int64_t VectorPairs(Run& run, Sink& sink, unsigned begin, unsigned count) noexcept
{
    const float* d = run.channel0;
    Cursor<Reversed> cursor{run.position, run.increment};
    int64_t f = 0;
    unsigned i = begin;
    for (; i + 4 <= count; i += 4)
    {
        __m128 a[4], b[4];
        float t[4];
        for (int j = 0; j < 4; ++j)
        {
            f = cursor.Take(t[j]);
            const float* at = d + 2 * f;
            // Forward: y0 z0 y1 z1, then y2 z2; reversed: y1 z1 y0 z0, then y2 z2.
            a[j] = _mm_loadu_ps(Reversed ? at - 2 : at);
            b[j] = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(Reversed ? at - 4 : at + 4)));
        }
        _MM_TRANSPOSE4_PS(a[0], a[1], a[2], a[3]);
        const __m128 y0 = Reversed ? a[2] : a[0], z0 = Reversed ? a[3] : a[1];
        const __m128 y1 = Reversed ? a[0] : a[2], z1 = Reversed ? a[1] : a[3];
        const __m128 low = _mm_unpacklo_ps(b[0], b[1]), high = _mm_unpacklo_ps(b[2], b[3]);
        const __m128 y2 = _mm_movelh_ps(low, high), z2 = _mm_movehl_ps(high, low);
        const __m128 tl = _mm_loadu_ps(t);
        sink.Left(i, HermiteLanes(PreviousLanes(y0, run.previous0), y0, y1, y2, tl));
        sink.Right(i, HermiteLanes(PreviousLanes(z0, run.previous1), z0, z1, z2, tl));
        run.previous0 = _mm_cvtss_f32(_mm_shuffle_ps(y0, y0, _MM_SHUFFLE(3, 3, 3, 3)));
        run.previous1 = _mm_cvtss_f32(_mm_shuffle_ps(z0, z0, _MM_SHUFFLE(3, 3, 3, 3)));
    }
    run.position = cursor.position;
    if (i < count) return Scalar<true, Reversed>(run, sink, i, count);
    return f;
}

template <bool Stereo, bool Reversed, class Sink>
int64_t Vector(Run& run, Sink& sink, unsigned begin, unsigned count) noexcept
{
    const float* d0 = run.channel0;
    const float* d1 = run.channel1;
    if (Stereo && run.stride == 2 && d1 == d0 + 1) return VectorPairs<Reversed>(run, sink, begin, count);
    const int64_t next = Reversed ? -run.stride : run.stride;
    Cursor<Reversed> cursor{run.position, run.increment};
    int64_t f = 0;
    unsigned i = begin;
    for (; i + 4 <= count; i += 4)
    {
        int64_t s[4];
        float t[4];
        for (int j = 0; j < 4; ++j)
        {
            f = cursor.Take(t[j]);
            s[j] = f * run.stride;
        }
        const __m128 tl = _mm_loadu_ps(t);
        // Adjacent frames load a lane at a time once the frame before the
        // lowest one read is still in the file.
        const bool adjacent = run.stride == 1 && (Reversed ? s[3] >= 3 : s[0] >= 1);
        __m128 y0, y1, y2;
        if (adjacent)
            AdjacentLanes<Reversed>(d0, s, y0, y1, y2);
        else
            GatherLanes(d0, s, next, y0, y1, y2);
        sink.Left(i, HermiteLanes(PreviousLanes(y0, run.previous0), y0, y1, y2, tl));
        run.previous0 = d0[s[3]];
        if constexpr (Stereo)
        {
            __m128 z0, z1, z2;
            if (adjacent)
                AdjacentLanes<Reversed>(d1, s, z0, z1, z2);
            else
                GatherLanes(d1, s, next, z0, z1, z2);
            sink.Right(i, HermiteLanes(PreviousLanes(z0, run.previous1), z0, z1, z2, tl));
            run.previous1 = d1[s[3]];
        }
    }
    run.position = cursor.position;
    if (i < count) return Scalar<Stereo, Reversed>(run, sink, i, count);
    return f;
}

// Unpitched reads (whole positions, step 1, forward): at t = 0 the Hermite
// sum is y0 plus signed zeros, which is y0's own bits whenever y0 is a
// normal number and no coefficient overflows, in every rounding mode and
// under denormals-are-zero. A block of four is then a copy of its frames;
// a block holding a zero or denormal takes the full sum (the sign of a zero
// follows the neighbours and the rounding mode), and a run holding a value
// beyond kTame anywhere it reads is left to the pitched kernel whole.
constexpr float kTame = 0x1p100f;

inline bool Tame(float x) noexcept
{
    return std::fabs(x) <= kTame;
}

constexpr uint32_t kSmallestBits = std::bit_cast<uint32_t>(0x1p-126f);
constexpr uint32_t kTameBits = std::bit_cast<uint32_t>(kTame);

inline __m128i Magnitude(__m128 y) noexcept
{
    return _mm_and_si128(_mm_castps_si128(y), _mm_set1_epi32(0x7fffffff));
}

// Lanes whose magnitude is a normal number no larger than kTame, judged on
// the bits: the magnitude less the smallest normal's, as unsigned, within
// the span; the sign bit flipped lets the signed compare judge it.
inline __m128i CopyableLanes(__m128i magnitude) noexcept
{
    const __m128i flipped = _mm_add_epi32(magnitude, _mm_set1_epi32(static_cast<int>(0x80000000u - kSmallestBits)));
    return _mm_cmpgt_epi32(_mm_set1_epi32(static_cast<int>(kTameBits - kSmallestBits + 0x80000001u)), flipped);
}

// Into copyable the lanes that may be copied, into wild those beyond kTame
// (or not numbers).
inline void Judge(__m128 y, __m128i& copyable, __m128i& wild) noexcept
{
    const __m128i magnitude = Magnitude(y);
    copyable = _mm_and_si128(copyable, CopyableLanes(magnitude));
    wild = _mm_or_si128(wild, _mm_cmpgt_epi32(magnitude, _mm_set1_epi32(static_cast<int>(kTameBits))));
}

inline bool Copyable(__m128 y) noexcept
{
    return _mm_movemask_ps(_mm_castsi128_ps(CopyableLanes(Magnitude(y)))) == 0xF;
}

inline __m128 Gather(const float* d, int64_t f, int64_t stride) noexcept
{
    return _mm_setr_ps(d[f * stride], d[(f + 1) * stride], d[(f + 2) * stride], d[(f + 3) * stride]);
}

// How a run's frames lie: two channels side by side in one interleaved
// buffer, each channel's frames adjacent, or any other stride.
enum class Layout
{
    kPairs,
    kAdjacent,
    kStrided,
};

// A run's frames in one layout, held by value: the bus's stores may alias
// anything in memory, and a loop reading the pointers through the run would
// load them again after each store.
template <bool Stereo, Layout L>
struct Laid
{
    const float* d0;
    const float* d1;
    int64_t stride;

    // The frames f .. f+3 of each channel as stored (z0 left alone when mono).
    void Frames(int64_t f, __m128& y0, __m128& z0) const noexcept
    {
        if constexpr (L == Layout::kPairs)
        {
            const __m128 a = _mm_loadu_ps(d0 + 2 * f);
            const __m128 b = _mm_loadu_ps(d0 + 2 * f + 4);
            y0 = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
            z0 = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
        }
        else if constexpr (L == Layout::kAdjacent)
        {
            y0 = _mm_loadu_ps(d0 + f);
            if constexpr (Stereo) z0 = _mm_loadu_ps(d1 + f);
        }
        else
        {
            y0 = Gather(d0, f, stride);
            if constexpr (Stereo) z0 = Gather(d1, f, stride);
        }
    }
};

// Bits from .. from+56 in the low bits: one unaligned load of the bytes
// holding them (the verdicts' last word spares its reach).
inline uint64_t BitsFrom(const uint64_t* bits, int64_t from) noexcept
{
    uint64_t word;
    std::memcpy(&word, reinterpret_cast<const unsigned char*>(bits) + (from >> 3), sizeof word);
    return word >> (from & 7);
}

// Whether bits from .. to-1 are all set: one unaligned load of the bytes
// holding up to 57 of them (the verdicts' last word spares its reach).
[[gnu::always_inline]] inline bool AllSet(const uint64_t* bits, int64_t from, int64_t to) noexcept
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(bits);
    // A chunk's run and its two after fit one load: no loop, no call.
    if (to - from <= 56)
    {
        uint64_t word;
        std::memcpy(&word, bytes + (from >> 3), sizeof word);
        const uint64_t need = (uint64_t{1} << (to - from)) - 1;
        return ((word >> (from & 7)) & need) == need;
    }
    for (;;)
    {
        const int64_t span = std::min<int64_t>(to - from, 56);
        uint64_t word;
        std::memcpy(&word, bytes + (from >> 3), sizeof word);
        const uint64_t need = (uint64_t{1} << span) - 1;
        if (((word >> (from & 7)) & need) != need) return false;
        from += span;
        if (from >= to) return true;
    }
}

// The verdicts' summary word and their frames' bits.
inline bool EveryFrameTame(const uint64_t* verdicts) noexcept
{
    return (verdicts[0] & 1) != 0;
}
inline const uint64_t* FrameBits(const uint64_t* verdicts) noexcept
{
    return verdicts + 1;
}

// The reads no block of four looks at: the previous values, the rest past
// the last block (its sums read them too) and the two frames after the run.
template <bool Stereo, Layout L>
inline bool EdgesTame(const Run& run, int64_t rest, int64_t after) noexcept
{
    const float* d0 = run.channel0;
    const float* d1 = run.channel1;
    const int64_t s = run.stride;
    if (!Tame(run.previous0) || (Stereo && !Tame(run.previous1))) return false;
    if (rest == after)
    {
        // The two after, both channels in one look.
        const __m128 sign = _mm_set1_ps(-0.0f);
        const __m128 most = _mm_set1_ps(kTame);
        __m128 y = _mm_setzero_ps(), z = _mm_setzero_ps();
        if constexpr (L == Layout::kPairs) y = _mm_loadu_ps(d0 + 2 * after);
        if constexpr (L == Layout::kAdjacent)
        {
            y = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(d0 + after)));
            if constexpr (Stereo) z = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(d1 + after)));
        }
        if constexpr (L != Layout::kStrided)
            return _mm_movemask_ps(_mm_and_ps(_mm_cmple_ps(_mm_andnot_ps(sign, y), most),
                                              _mm_cmple_ps(_mm_andnot_ps(sign, z), most))) == 0xF;
    }
    for (int64_t f = rest; f <= after + 1; ++f)
        if (!Tame(d0[f * s]) || (Stereo && !Tame(d1[f * s]))) return false;
    return true;
}

template <bool Stereo, Layout L, class Sink>
[[gnu::always_inline]] inline int64_t UnpitchedLaidOut(Run& run, Sink& given, unsigned count,
                                                       const uint64_t* copyable) noexcept
{
    const unsigned blocks = count & ~3u;
    if (blocks == 0) return Scalar<Stereo, false>(run, given, 0, count);
    const Laid<Stereo, L> laid{run.channel0, run.channel1, run.stride};
    const auto first = static_cast<int64_t>(run.position);
    const int64_t after = first + static_cast<int64_t>(count);
    // Frames judged when the file was loaded: every frame the run reads
    // copyable, the two after included, spares the look; so does a file
    // with no frame beyond kTame, whose blocks holding a zero take the full
    // sum. The previous values are the run's own.
    const bool edgesTame = Tame(run.previous0) && (!Stereo || Tame(run.previous1));
    bool copy = copyable && edgesTame && AllSet(FrameBits(copyable), first, after + 2);
    if (!copy && !(copyable && edgesTame && EveryFrameTame(copyable)))
    {
        if (!EdgesTame<Stereo, L>(run, first + blocks, after)) return Vector<Stereo, false>(run, given, 0, count);
        // An add cannot be taken back: the frames are looked over first.
        __m128i copyableLanes = _mm_set1_epi32(-1);
        __m128i wild = _mm_setzero_si128();
        for (unsigned i = 0; i < blocks; i += 4)
        {
            __m128 y0, z0;
            laid.Frames(first + i, y0, z0);
            Judge(y0, copyableLanes, wild);
            if constexpr (Stereo) Judge(z0, copyableLanes, wild);
        }
        if (_mm_movemask_ps(_mm_castsi128_ps(wild)) != 0) return Vector<Stereo, false>(run, given, 0, count);
        copy = _mm_movemask_ps(_mm_castsi128_ps(copyableLanes)) == 0xF;
    }
    // A copy of the sink no call sees: its pointers, gains and peaks stay
    // in registers across the blocks.
    Sink sink = given;
    if (copy)
    {
        // Nearly every run: a copy throughout.
        for (unsigned i = 0; i < blocks; i += 4)
        {
            __m128 y0, z0;
            laid.Frames(first + i, y0, z0);
            sink.Left(i, y0);
            if constexpr (Stereo) sink.Right(i, z0);
        }
    }
    else
    {
        // The zero the cursor's subtraction gives: -0 when rounding down.
        const __m128 t = _mm_set1_ps(static_cast<float>(run.position - static_cast<double>(first)));
        const int64_t s = laid.stride;
        const auto lanes = [&](const float* d, int64_t f, __m128 y0, float previous) noexcept {
            if (Copyable(y0)) return y0;
            return HermiteLanes(PreviousLanes(y0, previous), y0, Gather(d, f + 1, s), Gather(d, f + 2, s), t);
        };
        const auto lastLane = [](__m128 y) noexcept {
            return _mm_cvtss_f32(_mm_shuffle_ps(y, y, _MM_SHUFFLE(3, 3, 3, 3)));
        };
        float previous0 = run.previous0;
        float previous1 = run.previous1;
        // The verdicts, 32 frames at a time, where known: a block of four
        // copyable frames is copied with no look at its lanes.
        const uint64_t* bits = copyable ? FrameBits(copyable) : nullptr;
        uint64_t word = 0;
        for (unsigned i = 0; i < blocks; i += 4)
        {
            const int64_t f = first + i;
            if ((i & 31) == 0 && bits) word = BitsFrom(bits, f);
            __m128 y0, z0;
            laid.Frames(f, y0, z0);
            if (bits && ((word >> (i & 31)) & 0xF) == 0xF)
            {
                sink.Left(i, y0);
                if constexpr (Stereo) sink.Right(i, z0);
                previous0 = lastLane(y0);
                if constexpr (Stereo) previous1 = lastLane(z0);
                continue;
            }
            sink.Left(i, lanes(laid.d0, f, y0, previous0));
            previous0 = lastLane(y0);
            if constexpr (Stereo)
            {
                sink.Right(i, lanes(laid.d1, f, z0, previous1));
                previous1 = lastLane(z0);
            }
        }
    }
    given = sink;
    const int64_t last = first + blocks - 1;
    run.previous0 = laid.d0[last * laid.stride];
    if constexpr (Stereo) run.previous1 = laid.d1[last * laid.stride];
    run.position += static_cast<double>(blocks);
    if (blocks < count) return Scalar<Stereo, false>(run, given, blocks, count);
    return after - 1;
}

// Inlined all the way into the reader that owns the sink (as is Read), which
// keeps the sink's peaks and gains in registers across the blocks.
template <bool Stereo, class Sink>
[[gnu::always_inline]] inline int64_t Unpitched(Run& run, Sink& sink, unsigned count,
                                                const uint64_t* copyable) noexcept
{
    if (Stereo && run.stride == 2 && run.channel1 == run.channel0 + 1)
        return UnpitchedLaidOut<Stereo, Layout::kPairs>(run, sink, count, copyable);
    if (run.stride == 1) return UnpitchedLaidOut<Stereo, Layout::kAdjacent>(run, sink, count, copyable);
    return UnpitchedLaidOut<Stereo, Layout::kStrided>(run, sink, count, copyable);
}

// The kernel for the run's direction and pitch: whole positions at step 1
// forward take the copy.
inline bool Copies(const Run& run, bool reversed) noexcept
{
    return !reversed && run.increment == 1.0 && run.position == std::floor(run.position);
}

// Pitched runs of a block of eight or more take the 8-lane kernel for their
// blocks where the accelerated kernels' switch selects AVX. Unpitched runs
// keep the 4-lane copy: on the groove, whose runs are nearly all unpitched,
// an 8-lane copy cost more than it saved.
inline bool InEightLanes(const Run& run, bool reversed, unsigned count) noexcept
{
    return count >= 8 && VFoundation::VAccelerate::GetSupportedInstructionSet().instructionSet == 1 &&
           !Copies(run, reversed);
}

template <bool Stereo, class Sink>
[[gnu::always_inline]] inline int64_t Read(Run& run, bool reversed, Sink& sink, unsigned count,
                                           const uint64_t* copyable = nullptr) noexcept
{
    if (Copies(run, reversed)) return Unpitched<Stereo>(run, sink, count, copyable);
    return reversed ? Vector<Stereo, true>(run, sink, 0, count) : Vector<Stereo, false>(run, sink, 0, count);
}

template <bool Mono, bool Peaks>
int64_t ReadInto(Run& run, bool reversed, const Mix& mix, unsigned count, const uint64_t* copyable) noexcept
{
    Add<Mono, Peaks> sink{mix.amp, mix.gain, mix.left, mix.right, mix.peaks};
    const int64_t last = Read<!Mono>(run, reversed, sink, count, copyable);
    sink.Finish();
    return last;
}

template <bool Mono, bool Peaks>
void MixStored(const Mix& mix, const float* left, const float* right, unsigned count) noexcept
{
    Add<Mono, Peaks> sink{mix.amp, mix.gain, mix.left, mix.right, mix.peaks};
    unsigned i = 0;
    for (; i + 4 <= count; i += 4)
    {
        sink.Left(i, _mm_loadu_ps(left + i));
        if constexpr (!Mono) sink.Right(i, _mm_loadu_ps(right + i));
    }
    for (; i < count; ++i)
    {
        sink.Left(i, left[i]);
        if constexpr (!Mono) sink.Right(i, right[i]);
    }
    sink.Finish();
}

} // namespace

void JudgeFrames(const float* channel0, const float* channel1, int64_t stride, int64_t frames, bool stereo,
                 uint64_t* bits) noexcept
{
    std::fill(bits, bits + FrameVerdictWords(frames), uint64_t{0});
    uint64_t* frameBits = bits + 1;
    __m128i wild = _mm_setzero_si128();
    const auto lanes = [&](const float* d, int64_t f) noexcept {
        // Past the last frame: a lane that cannot be copied, and tame.
        const auto at = [=](int64_t k) noexcept { return k < frames ? d[k * stride] : 0.0f; };
        __m128i copyable = _mm_set1_epi32(-1);
        Judge(_mm_setr_ps(at(f), at(f + 1), at(f + 2), at(f + 3)), copyable, wild);
        return copyable;
    };
    // Planes, as the files are held: a word of frames at a time, four
    // straight loads at a step, and the word stored once.
    const int64_t words = stride == 1 ? frames / 64 : 0;
    for (int64_t w = 0; w < words; ++w)
    {
        const float* d0 = channel0 + 64 * w;
        const float* d1 = channel1 + 64 * w;
        uint64_t word = 0;
        for (int k = 0; k < 64; k += 4)
        {
            __m128i judged = _mm_set1_epi32(-1);
            Judge(_mm_loadu_ps(d0 + k), judged, wild);
            if (stereo) Judge(_mm_loadu_ps(d1 + k), judged, wild);
            word |= static_cast<uint64_t>(_mm_movemask_ps(_mm_castsi128_ps(judged))) << k;
        }
        frameBits[w] = word;
    }
    for (int64_t f = 64 * words; f < frames; f += 4)
    {
        __m128i judged = lanes(channel0, f);
        if (stereo) judged = _mm_and_si128(judged, lanes(channel1, f));
        const auto four = static_cast<uint64_t>(_mm_movemask_ps(_mm_castsi128_ps(judged)));
        frameBits[f >> 6] |= four << (f & 63);
    }
    if (_mm_movemask_ps(_mm_castsi128_ps(wild)) == 0) bits[0] = 1;
}

bool ReadsWhole(const Run& run, bool stereo, unsigned count, const uint64_t* copyable) noexcept
{
    // The tests UnpitchedLaidOut makes, over the whole count.
    if (!copyable || !Copies(run, false) || !Tame(run.previous0) || (stereo && !Tame(run.previous1))) return false;
    const auto first = static_cast<int64_t>(run.position);
    return first >= 0 &&
           (EveryFrameTame(copyable) || AllSet(FrameBits(copyable), first, first + static_cast<int64_t>(count) + 2));
}

void MixInto(const Mix& mix, const float* left, const float* right, unsigned count) noexcept
{
    if (mix.peaks)
        return right ? MixStored<false, true>(mix, left, right, count) : MixStored<true, true>(mix, left, right, count);
    return right ? MixStored<false, false>(mix, left, right, count) : MixStored<true, false>(mix, left, right, count);
}

void SelectKernel(Kernel kernel) noexcept
{
    s_selectedKernel.store(static_cast<int>(kernel), std::memory_order_relaxed);
}

int64_t ReadRunScalar(Run& run, bool stereo, bool reversed, float* left, float* right, unsigned count) noexcept
{
    Store sink{left, right};
    if (reversed) return stereo ? Scalar<true, true>(run, sink, 0, count) : Scalar<false, true>(run, sink, 0, count);
    return stereo ? Scalar<true, false>(run, sink, 0, count) : Scalar<false, false>(run, sink, 0, count);
}

// A hint only: it reads nothing and no address it names need be valid, so
// it works on plain integers rather than pointers. The frames' byte span is
// rounded out to whole lines once; one prefetch a line.
void Prefetch(const Run& run, bool stereo, bool reversed, unsigned count) noexcept
{
    constexpr int64_t kLine = 64;
    constexpr int64_t kMostBytes = 15 * kLine;
    const double span = run.increment * static_cast<double>(count);
    const auto first = static_cast<int64_t>(reversed ? run.position - span - 3.0 : run.position);
    const int64_t bytesPerFrame = run.stride * static_cast<int64_t>(sizeof(float));
    const int64_t bytes = std::min((static_cast<int64_t>(span) + 4) * bytesPerFrame, kMostBytes);
    const bool oneStream = !stereo || (run.stride == 2 && run.channel1 == run.channel0 + 1);
    const auto offset = static_cast<uintptr_t>(first * bytesPerFrame);
    const auto lines = [=](const float* channel) noexcept {
        const auto base = reinterpret_cast<uintptr_t>(channel);
        constexpr auto kMask = ~static_cast<uintptr_t>(kLine - 1);
        const uintptr_t from = (base + offset) & kMask;
        const uintptr_t to = base + offset + static_cast<uintptr_t>(bytes);
        for (uintptr_t at = from; at < to; at += kLine) _mm_prefetch(reinterpret_cast<const char*>(at), _MM_HINT_T0);
    };
    lines(run.channel0);
    if (!oneStream) lines(run.channel1);
}

unsigned RunMemo::Miss(double position, double increment, int64_t frame, unsigned limit, bool reversed) noexcept
{
    const auto length = [=](double at) noexcept {
        return reversed ? RunLengthReversed(at, increment, frame, limit) : RunLengthForward(at, increment, frame, limit);
    };
    const unsigned run = length(position);
    if (frame != m_frame || increment != m_increment || reversed != m_reversed)
    {
        // A bound or step that may last a chunk only (a pitch sweep) pays
        // for no edge; the next chunk that keeps it does.
        m_frame = frame;
        m_increment = increment;
        m_reversed = reversed;
        m_limit = 0;
        return run;
    }
    if (run != limit || limit <= m_limit) return run;
    // The room only shrinks as the position nears the bound, whatever the
    // rounding: every position up to (down to) one that takes the full run
    // takes it too. The edge from the sums, stepped back until it does.
    const double room = increment * static_cast<double>(limit);
    double edge = reversed ? static_cast<double>(frame) + kRunMargin + room
                           : static_cast<double>(frame) + 1.0 - kRunMargin - room;
    for (int k = 0; k < 4 && length(edge) != limit; ++k)
        edge = std::nextafter(edge, reversed ? HUGE_VAL : -HUGE_VAL);
    m_edge = edge;
    m_limit = length(edge) == limit ? limit : 0;
    return run;
}

int64_t ReadRunVector(Run& run, bool stereo, bool reversed, float* left, float* right, unsigned count) noexcept
{
    if (InEightLanes(run, reversed, count))
    {
        int64_t last = 0;
        const unsigned done = ReadBlocksAVX(run, stereo, reversed, left, right, count, last);
        if (done == count) return last;
        left += done;
        if (right) right += done;
        count -= done;
    }
    Store sink{left, right};
    return stereo ? Read<true>(run, reversed, sink, count) : Read<false>(run, reversed, sink, count);
}

int64_t ReadRunVector(Run& run, bool stereo, bool reversed, const Mix& given, unsigned count,
                      const uint64_t* copyable) noexcept
{
    Mix mix = given;
    if (InEightLanes(run, reversed, count))
    {
        int64_t last = 0;
        const unsigned done = ReadBlocksAVX(run, stereo, reversed, mix, count, last);
        if (done == count) return last;
        mix.amp += done;
        mix.left += done;
        mix.right += done;
        count -= done;
    }
    if (mix.peaks)
        return stereo ? ReadInto<false, true>(run, reversed, mix, count, copyable)
                      : ReadInto<true, true>(run, reversed, mix, count, copyable);
    return stereo ? ReadInto<false, false>(run, reversed, mix, count, copyable)
                  : ReadInto<true, false>(run, reversed, mix, count, copyable);
}

} // namespace VoiceSampleRead
