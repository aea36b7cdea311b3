#include "VoiceSampleRead.h"

#include <atomic>

#include <immintrin.h>

namespace VoiceSampleRead {

namespace {

std::atomic<int> s_kernel{static_cast<int>(Kernel::kVector)};

// The run's positions move by whole sums, one step after another, exactly
// as the sample-by-sample read moves them; the margin keeps the bound clear
// of the rounding those sums gather over a run.
constexpr double kMargin = 0.01;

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

template <bool Stereo, bool Reversed>
int64_t Scalar(Run& run, float* left, float* right, unsigned count) noexcept
{
    const float* d0 = run.channel0;
    const float* d1 = run.channel1;
    const int64_t next = Reversed ? -run.stride : run.stride;
    Cursor<Reversed> cursor{run.position, run.increment};
    // Kept in registers: the output stores could otherwise alias them.
    float previous[2] = {run.previous0, run.previous1};
    int64_t f = 0;
    for (unsigned i = 0; i < count; ++i)
    {
        float t;
        f = cursor.Take(t);
        const int64_t s0 = f * run.stride;
        const float y0 = d0[s0];
        left[i] = Hermite(previous[0], y0, d0[s0 + next], d0[s0 + 2 * next], t);
        previous[0] = y0;
        if constexpr (Stereo)
        {
            const float z0 = d1[s0];
            right[i] = Hermite(previous[1], z0, d1[s0 + next], d1[s0 + 2 * next], t);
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

template <bool Stereo, bool Reversed>
int64_t Vector(Run& run, float* left, float* right, unsigned count) noexcept
{
    const float* d0 = run.channel0;
    const float* d1 = run.channel1;
    const int64_t next = Reversed ? -run.stride : run.stride;
    Cursor<Reversed> cursor{run.position, run.increment};
    int64_t f = 0;
    unsigned i = 0;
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
        const __m128 y0 = _mm_setr_ps(d0[s[0]], d0[s[1]], d0[s[2]], d0[s[3]]);
        const __m128 y1 = _mm_setr_ps(d0[s[0] + next], d0[s[1] + next], d0[s[2] + next], d0[s[3] + next]);
        const __m128 y2 =
            _mm_setr_ps(d0[s[0] + 2 * next], d0[s[1] + 2 * next], d0[s[2] + 2 * next], d0[s[3] + 2 * next]);
        _mm_storeu_ps(left + i, HermiteLanes(PreviousLanes(y0, run.previous0), y0, y1, y2, tl));
        run.previous0 = d0[s[3]];
        if constexpr (Stereo)
        {
            const __m128 z0 = _mm_setr_ps(d1[s[0]], d1[s[1]], d1[s[2]], d1[s[3]]);
            const __m128 z1 = _mm_setr_ps(d1[s[0] + next], d1[s[1] + next], d1[s[2] + next], d1[s[3] + next]);
            const __m128 z2 =
                _mm_setr_ps(d1[s[0] + 2 * next], d1[s[1] + 2 * next], d1[s[2] + 2 * next], d1[s[3] + 2 * next]);
            _mm_storeu_ps(right + i, HermiteLanes(PreviousLanes(z0, run.previous1), z0, z1, z2, tl));
            run.previous1 = d1[s[3]];
        }
    }
    run.position = cursor.position;
    if (i < count) return Scalar<Stereo, Reversed>(run, left + i, right + i, count - i);
    return f;
}

template <int64_t (*Stereo)(Run&, float*, float*, unsigned), int64_t (*Mono)(Run&, float*, float*, unsigned)>
int64_t Pick(Run& run, bool stereo, float* left, float* right, unsigned count) noexcept
{
    return stereo ? Stereo(run, left, right, count) : Mono(run, left, right, count);
}

} // namespace

void SelectKernel(Kernel kernel) noexcept
{
    s_kernel.store(static_cast<int>(kernel), std::memory_order_relaxed);
}

Kernel SelectedKernel() noexcept
{
    return static_cast<Kernel>(s_kernel.load(std::memory_order_relaxed));
}

int64_t ReadRunScalar(Run& run, bool stereo, bool reversed, float* left, float* right, unsigned count) noexcept
{
    return reversed ? Pick<Scalar<true, true>, Scalar<false, true>>(run, stereo, left, right, count)
                    : Pick<Scalar<true, false>, Scalar<false, false>>(run, stereo, left, right, count);
}

int64_t ReadRunVector(Run& run, bool stereo, bool reversed, float* left, float* right, unsigned count) noexcept
{
    return reversed ? Pick<Vector<true, true>, Vector<false, true>>(run, stereo, left, right, count)
                    : Pick<Vector<true, false>, Vector<false, false>>(run, stereo, left, right, count);
}

unsigned RunLengthForward(double position, double increment, int64_t lastFrame, unsigned limit) noexcept
{
    if (!(increment > 0.0) || lastFrame < 0) return 0;
    const double room = static_cast<double>(lastFrame) + 1.0 - kMargin - position;
    if (!(room >= increment)) return 0;
    // Positive: the cast truncates as floor would.
    const double k = room / increment;
    return k >= static_cast<double>(limit) ? limit : static_cast<unsigned>(k);
}

unsigned RunLengthReversed(double position, double increment, int64_t firstFrame, unsigned limit) noexcept
{
    if (!(increment > 0.0) || firstFrame < 0) return 0;
    const double room = position - static_cast<double>(firstFrame) - kMargin;
    if (!(room >= increment)) return 0;
    // Positive: the cast truncates as floor would.
    const double k = room / increment;
    return k >= static_cast<double>(limit) ? limit : static_cast<unsigned>(k);
}

} // namespace VoiceSampleRead
