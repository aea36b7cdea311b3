// The ladder's sample loop. SH101Filter.cpp compiles it twice, plainly and
// with fused multiply-adds for processors that have them (there
// LADDER_FUSED is 1, inside a target region for them; the compiler's own
// macro is not set there in every build); include it nowhere else. Needs
// VoiceFilterLanes.h and SH101Filter's LadderRun.

// Audio thread: a b + c.
inline __m128 MulAdd(__m128 a, __m128 b, __m128 c) noexcept
{
#if LADDER_FUSED
    return _mm_fmadd_ps(a, b, c);
#else
    return _mm_add_ps(_mm_mul_ps(a, b), c);
#endif
}

// Audio thread: the table read of VoiceFilterLanes, from the pairs.
inline __m128 Read(const float* pairs, __m128 s) noexcept
{
    __m128 f;
    const __m128 both = VoiceFilterLanes::PairsAt(pairs, s, f);
    return MulAdd(VoiceFilterLanes::Slopes(both), f, VoiceFilterLanes::Entries(both));
}

// Audio thread: n > 0 frames; the state stays in registers through the block.
inline void Run(LadderRun& r, const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                int n) noexcept
{
    __m128 G = r.G, K = r.K, dc = r.dc;
    __m128 y[5] = {r.y[0], r.y[1], r.y[2], r.y[3], r.y[4]};
    const __m128 dG = r.dG, dK = r.dK, c10 = r.c10;
    const __m128 w0 = r.w[0], w1 = r.w[1], w2 = r.w[2], w3 = r.w[3], w4 = r.w[4];
    const __m128 inputScale = _mm_set1_ps(48.0f), fresh = _mm_set1_ps(0.74f), old = _mm_set1_ps(0.26f);
    const float* ota = VDSP::VAnalog::ms_otalim_s_pairs;
    for (int i = 0; i < n; ++i)
    {
        const unsigned u = static_cast<unsigned>(i);
        const __m128 a = _mm_mul_ps(inputScale, VoiceFilterLanes::LoadFrame(inLeft, inRight, u));
        const __m128 h = _mm_sub_ps(a, dc);
        dc = MulAdd(c10, h, dc);
        __m128 feedNew = _mm_sub_ps(h, Read(ota, _mm_mul_ps(K, y[4])));
        __m128 feedOld = y[0];
        y[0] = feedNew;
        for (int j = 1; j < 5; ++j)
        {
            const __m128 previous = y[j];
            // 0.74 u + (0.26 u' - y): the part known from the last sample first.
            const __m128 drive = MulAdd(fresh, feedNew, _mm_sub_ps(_mm_mul_ps(old, feedOld), previous));
            y[j] = MulAdd(G, Read(ota, drive), previous);
            feedNew = y[j];
            feedOld = previous;
        }
        const __m128 out = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(w0, y[0]), _mm_mul_ps(w1, y[1])),
                                                 _mm_add_ps(_mm_mul_ps(w2, y[2]), _mm_mul_ps(w3, y[3]))),
                                      _mm_mul_ps(w4, y[4]));
        VoiceFilterLanes::StoreFrame(outLeft, outRight, u, out);
        G = _mm_add_ps(G, dG);
        K = _mm_add_ps(K, dK);
    }
    for (int j = 0; j < 5; ++j) r.y[j] = y[j];
    r.dc = dc;
}
