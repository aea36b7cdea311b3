// The 8-lane pitched runs. Every function here is built for AVX by its own
// attribute (no FMA: each lane takes the 4-lane kernel's operations in its
// order), so the library still loads and runs where the processor lacks it.
#define READ_AVX __attribute__((target("avx")))
// The small pieces go whole into the loops that use them.
#define READ_AVX_INLINE __attribute__((target("avx"), always_inline)) inline

#include "VoiceSampleReadAVX.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include <immintrin.h>

namespace VoiceSampleRead {

namespace {

// Within one binade [low, 2 low) every double is a multiple of its ulp, so
// position + increment rounds to position plus one fixed step, whatever the
// position, in every rounding direction but one: a tie under round to
// nearest even, where the step follows the position's last bit. While a
// run's sums stay inside the binade they are then exactly first + k * step,
// and eight lanes move on by 8 * step in one exact add: the sequential sums'
// bits without their chain. True when the whole run, its final position
// included, keeps clear of both ends of the binade with room to spare for
// the rounding of this estimate.
READ_AVX_INLINE bool StepsExactly(double position, double increment, unsigned count, bool reversed) noexcept
{
    if (!(position >= 1.0 && position < 0x1p30) || !(increment > 0.0)) return false;
    const uint64_t exponent = std::bit_cast<uint64_t>(position) >> 52;
    const double low = std::bit_cast<double>(exponent << 52);
    const double ulp = std::bit_cast<double>((exponent - 52) << 52);
    const double units = increment / ulp;
    if (units - std::floor(units) == 0.5) return false;
    const double reach = (static_cast<double>(count) + 2.0) * (increment + ulp);
    return reversed ? position - reach >= low + 16.0 * ulp : position + reach <= 2.0 * low - 16.0 * ulp;
}

// Each lane's frame and fraction, as the cursor takes them.
READ_AVX_INLINE void Split(__m256d a, __m256d b, __m256& t, int32_t (&f)[8]) noexcept
{
    const __m256d fa = _mm256_round_pd(a, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    const __m256d fb = _mm256_round_pd(b, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    t = _mm256_set_m128(_mm256_cvtpd_ps(_mm256_sub_pd(b, fb)), _mm256_cvtpd_ps(_mm256_sub_pd(a, fa)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(f), _mm256_cvttpd_epi32(a));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(f + 4), _mm256_cvttpd_epi32(b));
}

// The positions of one block of eight samples after another: the sums one
// step at a time, or by whole steps where they are exact (above).
template <bool Reversed>
struct Positions
{
    double position;
    double increment;
    bool stepped = false;
    __m256d low = _mm256_setzero_pd(), high = _mm256_setzero_pd(), eight = _mm256_setzero_pd();

    READ_AVX_INLINE double Take() noexcept
    {
        const double p = position;
        position = Reversed ? p - increment : p + increment;
        return p;
    }
    READ_AVX_INLINE void Sums(__m256d& a, __m256d& b) noexcept
    {
        double p[8];
        for (double& x : p) x = Take();
        a = _mm256_loadu_pd(p);
        b = _mm256_loadu_pd(p + 4);
    }
    READ_AVX void Start(unsigned count) noexcept
    {
        stepped = StepsExactly(position, increment, count, Reversed);
        if (!stepped) return;
        double p[8];
        for (double& x : p) x = Take();
        low = _mm256_loadu_pd(p);
        high = _mm256_loadu_pd(p + 4);
        // The step itself, signed and exact: both sums lie in one binade.
        eight = _mm256_set1_pd((p[1] - p[0]) * 8.0);
    }
    READ_AVX_INLINE void Next(__m256d& a, __m256d& b) noexcept
    {
        if (!stepped) return Sums(a, b);
        a = low;
        b = high;
        low = _mm256_add_pd(low, eight);
        high = _mm256_add_pd(high, eight);
    }
    // The next block's fractions and frames.
    READ_AVX_INLINE void Block(__m256& t, int32_t (&f)[8]) noexcept
    {
        __m256d a, b;
        Next(a, b);
        Split(a, b, t, f);
    }
    // The position after the blocks taken.
    READ_AVX double End() const noexcept
    {
        return stepped ? _mm_cvtsd_f64(_mm256_castpd256_pd128(low)) : position;
    }
};

// The 4-lane Hermite's operations, eight lanes at a time.
READ_AVX_INLINE __m256 Hermite8(__m256 yp, __m256 y0, __m256 y1, __m256 y2, __m256 t) noexcept
{
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256 sign = _mm256_set1_ps(-0.0f);
    const __m256 d = _mm256_sub_ps(y0, y1);
    const __m256 c1 = _mm256_mul_ps(_mm256_sub_ps(y1, yp), half);
    const __m256 dc1 = _mm256_add_ps(d, c1);
    const __m256 c3 = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(y2, y0), half), d), dc1);
    const __m256 c2 = _mm256_sub_ps(_mm256_xor_ps(dc1, sign), c3);
    __m256 r = _mm256_add_ps(_mm256_mul_ps(c3, t), c2);
    r = _mm256_add_ps(_mm256_mul_ps(r, t), c1);
    return _mm256_add_ps(_mm256_mul_ps(r, t), y0);
}

// Lanes: the previous output's frame value, then the first seven of y0.
READ_AVX_INLINE __m256 Previous8(__m256 y0, float previous) noexcept
{
    const __m256 rotated = _mm256_permute_ps(y0, _MM_SHUFFLE(2, 1, 0, 3));  // 3 0 1 2 | 7 4 5 6
    const __m256 swapped = _mm256_permute2f128_ps(rotated, rotated, 0x01); // 7 4 5 6 | 3 0 1 2
    const __m256 shifted = _mm256_blend_ps(rotated, swapped, 0x10);        // 3 0 1 2 | 3 4 5 6
    return _mm256_blend_ps(shifted, _mm256_castps128_ps256(_mm_set_ss(previous)), 0x01);
}

READ_AVX_INLINE float LastLane(__m256 y) noexcept
{
    const __m128 high = _mm256_extractf128_ps(y, 1);
    return _mm_cvtss_f32(_mm_permute_ps(high, _MM_SHUFFLE(3, 3, 3, 3)));
}

// Lanes j and j + 4 in one register: two 4-float rows.
READ_AVX_INLINE __m256 Rows(__m128 a, __m128 b) noexcept
{
    return _mm256_insertf128_ps(_mm256_castps128_ps256(a), b, 1);
}

READ_AVX_INLINE __m128 Four(const float* p) noexcept
{
    return _mm_loadu_ps(p);
}

READ_AVX_INLINE __m128 Two(const float* p) noexcept
{
    return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

// A 4 x 4 transpose in each half.
READ_AVX_INLINE void Transpose(__m256& r0, __m256& r1, __m256& r2, __m256& r3) noexcept
{
    const __m256 t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpacklo_ps(r2, r3);
    const __m256 t2 = _mm256_unpackhi_ps(r0, r1), t3 = _mm256_unpackhi_ps(r2, r3);
    r0 = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0));
    r1 = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2));
    r2 = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0));
    r3 = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(3, 2, 3, 2));
}

struct Store8
{
    float* left;
    float* right;

    READ_AVX_INLINE void Left(unsigned i, __m256 x) noexcept { _mm256_storeu_ps(left + i, x); }
    READ_AVX_INLINE void Right(unsigned i, __m256 x) noexcept { _mm256_storeu_ps(right + i, x); }
    void Finish() noexcept {}
};

// Added as the 4-lane sink adds: (x * amp) * gain, left before right, a mono
// read into both channels, the peaks by maxps (NaN passed over).
template <bool Mono, bool Peaks>
struct Add8
{
    const float* amp;
    float* left;
    float* right;
    float* peaks;
    __m256 gains;
    __m256 lanes[2];

    READ_AVX Add8(const Mix& mix) noexcept
        : amp(mix.amp), left(mix.left), right(mix.right), peaks(mix.peaks), gains(_mm256_set1_ps(mix.gain)),
          lanes{_mm256_setzero_ps(), _mm256_setzero_ps()}
    {
    }
    READ_AVX_INLINE __m256 Scaled(unsigned i, __m256 x) const noexcept
    {
        return _mm256_mul_ps(_mm256_mul_ps(x, _mm256_loadu_ps(amp + i)), gains);
    }
    READ_AVX_INLINE static void Into(float* d, __m256 y) noexcept { _mm256_storeu_ps(d, _mm256_add_ps(_mm256_loadu_ps(d), y)); }
    READ_AVX_INLINE void Peak(int c, __m256 y) noexcept
    {
        if constexpr (Peaks) lanes[c] = _mm256_max_ps(_mm256_andnot_ps(_mm256_set1_ps(-0.0f), y), lanes[c]);
    }
    READ_AVX_INLINE void Left(unsigned i, __m256 x) noexcept
    {
        const __m256 y = Scaled(i, x);
        Into(left + i, y);
        Peak(0, y);
        if constexpr (Mono) Into(right + i, y);
    }
    READ_AVX_INLINE void Right(unsigned i, __m256 x) noexcept
    {
        const __m256 y = Scaled(i, x);
        Into(right + i, y);
        Peak(1, y);
    }
    READ_AVX void Finish() noexcept
    {
        if constexpr (Peaks)
        {
            float held[2][8];
            _mm256_storeu_ps(held[0], lanes[0]);
            _mm256_storeu_ps(held[1], Mono ? lanes[0] : lanes[1]);
            for (int c = 0; c < 2; ++c)
                for (float lane : held[c]) peaks[c] = std::max(peaks[c], lane);
        }
    }
};

// Two channels side by side in one buffer: two loads a lane for both.
template <bool Reversed, class Sink>
READ_AVX unsigned PairBlocks(Run& run, Sink& sink, unsigned blocks, int64_t& last) noexcept
{
    const float* d = run.channel0;
    Positions<Reversed> positions{run.position, run.increment};
    positions.Start(blocks);
    int32_t f[8] = {};
    for (unsigned i = 0; i < blocks; i += 8)
    {
        __m256 t;
        positions.Block(t, f);
        __m256 a[4], b[4];
        for (int j = 0; j < 4; ++j)
        {
            // Forward: y0 z0 y1 z1, then y2 z2; reversed: y1 z1 y0 z0, then y2 z2.
            const float* at = d + 2 * static_cast<int64_t>(f[j]);
            const float* atHigh = d + 2 * static_cast<int64_t>(f[j + 4]);
            a[j] = Rows(Four(Reversed ? at - 2 : at), Four(Reversed ? atHigh - 2 : atHigh));
            b[j] = Rows(Two(Reversed ? at - 4 : at + 4), Two(Reversed ? atHigh - 4 : atHigh + 4));
        }
        Transpose(a[0], a[1], a[2], a[3]);
        const __m256 y0 = Reversed ? a[2] : a[0], z0 = Reversed ? a[3] : a[1];
        const __m256 y1 = Reversed ? a[0] : a[2], z1 = Reversed ? a[1] : a[3];
        const __m256 low = _mm256_unpacklo_ps(b[0], b[1]), high = _mm256_unpacklo_ps(b[2], b[3]);
        const __m256 y2 = _mm256_shuffle_ps(low, high, _MM_SHUFFLE(1, 0, 1, 0));
        const __m256 z2 = _mm256_shuffle_ps(low, high, _MM_SHUFFLE(3, 2, 3, 2));
        sink.Left(i, Hermite8(Previous8(y0, run.previous0), y0, y1, y2, t));
        sink.Right(i, Hermite8(Previous8(z0, run.previous1), z0, z1, z2, t));
        run.previous0 = LastLane(y0);
        run.previous1 = LastLane(z0);
    }
    run.position = positions.End();
    last = f[7];
    return blocks;
}

// y0, y1 and y2 of eight lanes of one channel: adjacent frames in one load a
// lane from the frame before y0 (forward: x y0 y1 y2) or three before it
// (reversed: x y2 y1 y0), else three loads a lane.
template <bool Reversed>
READ_AVX_INLINE void Lanes(const float* d, const int64_t (&s)[8], int64_t next, bool adjacent, __m256& y0,
                           __m256& y1, __m256& y2) noexcept
{
    if (adjacent)
    {
        constexpr int64_t back = Reversed ? 3 : 1;
        __m256 r[4];
        for (int j = 0; j < 4; ++j) r[j] = Rows(Four(d + s[j] - back), Four(d + s[j + 4] - back));
        Transpose(r[0], r[1], r[2], r[3]);
        y0 = Reversed ? r[3] : r[1];
        y1 = r[2];
        y2 = Reversed ? r[1] : r[3];
        return;
    }
    y0 = _mm256_setr_ps(d[s[0]], d[s[1]], d[s[2]], d[s[3]], d[s[4]], d[s[5]], d[s[6]], d[s[7]]);
    y1 = _mm256_setr_ps(d[s[0] + next], d[s[1] + next], d[s[2] + next], d[s[3] + next], d[s[4] + next],
                        d[s[5] + next], d[s[6] + next], d[s[7] + next]);
    y2 = _mm256_setr_ps(d[s[0] + 2 * next], d[s[1] + 2 * next], d[s[2] + 2 * next], d[s[3] + 2 * next],
                        d[s[4] + 2 * next], d[s[5] + 2 * next], d[s[6] + 2 * next], d[s[7] + 2 * next]);
}

template <bool Stereo, bool Reversed, class Sink>
READ_AVX unsigned PlaneBlocks(Run& run, Sink& sink, unsigned blocks, int64_t& last) noexcept
{
    const float* d0 = run.channel0;
    const float* d1 = run.channel1;
    const int64_t next = Reversed ? -run.stride : run.stride;
    Positions<Reversed> positions{run.position, run.increment};
    positions.Start(blocks);
    int64_t s[8] = {};
    int32_t f[8] = {};
    for (unsigned i = 0; i < blocks; i += 8)
    {
        __m256 t;
        positions.Block(t, f);
        for (int j = 0; j < 8; ++j) s[j] = static_cast<int64_t>(f[j]) * run.stride;
        // Adjacent frames load a lane at a time once the frame before the
        // lowest one read is still in the file.
        const bool adjacent = run.stride == 1 && (Reversed ? s[7] >= 3 : s[0] >= 1);
        __m256 y0, y1, y2;
        Lanes<Reversed>(d0, s, next, adjacent, y0, y1, y2);
        sink.Left(i, Hermite8(Previous8(y0, run.previous0), y0, y1, y2, t));
        run.previous0 = LastLane(y0);
        if constexpr (Stereo)
        {
            __m256 z0, z1, z2;
            Lanes<Reversed>(d1, s, next, adjacent, z0, z1, z2);
            sink.Right(i, Hermite8(Previous8(z0, run.previous1), z0, z1, z2, t));
            run.previous1 = LastLane(z0);
        }
    }
    run.position = positions.End();
    last = f[7];
    return blocks;
}

template <bool Stereo, class Sink>
READ_AVX unsigned Blocks(Run& run, bool reversed, Sink& sink, unsigned count, int64_t& last) noexcept
{
    const unsigned blocks = count & ~7u;
    if (blocks == 0) return 0;
    // Frames as 32-bit lanes: positions well inside their range only.
    const double reach = static_cast<double>(count + 1) * run.increment;
    if (!(run.position >= 0.0 && run.position < 0x1p30) || !(reach < 0x1p30)) return 0;
    if (Stereo && run.stride == 2 && run.channel1 == run.channel0 + 1)
        return reversed ? PairBlocks<true>(run, sink, blocks, last) : PairBlocks<false>(run, sink, blocks, last);
    return reversed ? PlaneBlocks<Stereo, true>(run, sink, blocks, last)
                    : PlaneBlocks<Stereo, false>(run, sink, blocks, last);
}

template <bool Mono, bool Peaks>
READ_AVX unsigned BlocksInto(Run& run, bool reversed, const Mix& mix, unsigned count, int64_t& last) noexcept
{
    Add8<Mono, Peaks> sink(mix);
    const unsigned done = Blocks<!Mono>(run, reversed, sink, count, last);
    sink.Finish();
    return done;
}

} // namespace

READ_AVX unsigned ReadBlocksAVX(Run& run, bool stereo, bool reversed, float* left, float* right, unsigned count,
                                int64_t& last) noexcept
{
    Store8 sink{left, right};
    return stereo ? Blocks<true>(run, reversed, sink, count, last) : Blocks<false>(run, reversed, sink, count, last);
}

READ_AVX unsigned ReadBlocksAVX(Run& run, bool stereo, bool reversed, const Mix& mix, unsigned count,
                                int64_t& last) noexcept
{
    if (mix.peaks)
        return stereo ? BlocksInto<false, true>(run, reversed, mix, count, last)
                      : BlocksInto<true, true>(run, reversed, mix, count, last);
    return stereo ? BlocksInto<false, false>(run, reversed, mix, count, last)
                  : BlocksInto<true, false>(run, reversed, mix, count, last);
}

} // namespace VoiceSampleRead
