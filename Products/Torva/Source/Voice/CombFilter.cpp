/*
 * Runs a tuned delay line sample by sample. Prepare turns what Initialize left into targets and
 * increments, Loop::Step works through the block on local copies, and Loop::Store writes the end
 * state back for the next block. SetSampleRate has to come first, since it makes the line.
 * Alongside, a registry under one mutex holds every live comb so their lines can be populated
 * together, while the audio thread only raises an atomic flag for a later tick to act on.
 */
#include "CombFilter.h"

#include "DSPUtility.h"
#include "VFilterComb.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_set>

namespace {

// Every comb of the process, for BackAllLines; set-up roads only.
struct Registry
{
    std::mutex mutex;
    std::unordered_set<CombFilter*> combs;
    std::atomic<bool> backed{false};
    std::atomic<bool> requested{false};
};

Registry& Combs()
{
    // Outlives every static comb, in static storage so an unloaded module
    // leaves no heap block behind (the set gives its buckets back once empty).
    alignas(Registry) static unsigned char storage[sizeof(Registry)];
    static Registry* registry = new (storage) Registry;
    return *registry;
}

} // namespace

CombFilter::CombFilter()
{
    Registry& r = Combs();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.combs.insert(this);
}

CombFilter::~CombFilter()
{
    Registry& r = Combs();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.combs.erase(this);
    if (r.combs.empty()) std::unordered_set<CombFilter*>().swap(r.combs);
}

void CombFilter::BackAllLines()
{
    Registry& r = Combs();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Exchanged under the mutex SetSampleRate also holds: a line reserved earlier is populated by
    // the loop below, and one reserved later sees the flag and populates itself.
    if (r.backed.exchange(true, std::memory_order_acq_rel)) return;
    // Populating writes nothing a running comb could read differently.
    for (CombFilter* comb : r.combs) comb->m_line.Populate();
}

bool CombFilter::AreLinesBacked() noexcept
{
    return Combs().backed.load(std::memory_order_acquire);
}

void CombFilter::RequestBacking() noexcept
{
    Registry& r = Combs();
    // Only atomics here: the mutex may be held for as long as another thread takes to populate
    // lines.
    if (!r.backed.load(std::memory_order_acquire)) r.requested.store(true, std::memory_order_release);
}

void CombFilter::BackRequestedLines()
{
    if (Combs().requested.exchange(false, std::memory_order_acq_rel)) BackAllLines();
}

void CombFilter::SetSampleRate(float rate, float baseRate, int overSampleFactor) noexcept
{
    SampleRateUser::SetSampleRate(rate, baseRate, overSampleFactor);
    const long length = std::lround(std::max(0.2f * rate, 2.0f));
    // Zero pages backed only once the comb runs or a kit that uses it loads:
    // most voices never use it. On failure no line: Process passes the input.
    {
        Registry& r = Combs();
        std::lock_guard<std::mutex> lock(r.mutex);
        m_line.Reserve(static_cast<std::uint32_t>(length));
        if (r.backed.load(std::memory_order_acquire)) m_line.Populate();
    }
    m_written = false;
    // The read sits delay + 2 samples behind the write, so size - 2 is the longest delay that
    // stays within the line.
    m_maxDelay = m_line.Size() >= 2 ? static_cast<float>(m_line.Size() - 2) : 0.0f;
    // Brings the index back inside a line that has become shorter.
    m_write &= m_line.Mask();
    m_c20 = std::min(125.66371f / rate, 1.0f);
}

void CombFilter::Initialize(float cutoff, float resonance, float type) noexcept
{
    m_positive = type >= 0.5f;
    const float c = 12.0f * cutoff;
    // Clamps c to 0..12 and subtracts 6 without a branch: cutoff 0.5 gives 0 octaves, and 0.75
    // gives (9 - 3) / 2 = 3, or 3520 Hz from the 440 in Prepare.
    m_octaves = (std::fabs(c) - std::fabs(c - 12.0f)) * 0.5f;
    m_resonance = 1.01f * resonance;
}

void CombFilter::Reset() noexcept
{
    // A line never written since it was last cleared is all zeros already.
    if (m_written) m_line.Clear();
    m_written = false;
    m_dc = 0.0f;
    m_delay = 1.0f;
    m_feedback = 0.0f;
    m_dry = 1.0f;
    m_wet = 1.0f;
    // Initialize has to follow a Reset for the negative kind to hold.
    m_positive = true;
}

float CombFilter::ShapeInput(float x) noexcept
{
    const float c = std::min(std::max(x, -2.0f), 2.0f);
    // An input of 1 gives 1 - 0.1875 = 0.8125; 2 gives 2 (1 - 0.5) = 1.
    return c * (1.0f + c * c * (0.0625f * std::fabs(c) - 0.25f));
}

float CombFilter::ShapeLoop(float v) noexcept
{
    const float c = std::min(std::max(v, -1.5f), 1.5f);
    const float half = 0.5f * c;
    // Largest at the clamp: 0.75 - 0.0625 = 0.6875, which bounds every sample Step writes.
    return half - 0.074074075f * c * half * half;
}

// One channel's running values, kept in registers through a block.
struct CombFilter::Loop
{
    float delay, feedback, dry, wet, dc;
    float dDelay, dFeedback, dDry, dWet, c;
    float* line;
    std::uint32_t mask, w;
    float size, maxDelay;

    __attribute__((always_inline)) float Step(float in) noexcept
    {
        delay += dDelay;
        feedback += dFeedback;
        dry += dDry;
        wet += dWet;
        w = (w + 1) & mask;
        const float x = ShapeInput(in);
        // One line length ahead keeps the read position positive; the mask takes it off.
        const float p = static_cast<float>(w) + size - 2.0f - std::min(delay, maxDelay);
        const float y = VDSP::VFilterComb::Lagrange(line, mask, p);
        // Only the feedback loses the slow mean, which keeps an offset from circulating; the
        // output takes y itself.
        const float e = y - dc;
        dc += c * e;
        // The dry tap is where a delay of 0 would read, so the two taps lie exactly the delay
        // apart.
        const float out = wet * y + dry * line[(w - 2) & mask];
        line[w] = ShapeLoop(feedback * e + x);
        return out;
    }

    void Store(CombFilter& f) const noexcept
    {
        f.m_delay = delay;
        f.m_feedback = feedback;
        f.m_dry = dry;
        f.m_wet = wet;
        f.m_dc = dc;
        f.m_write = w;
    }
};

bool CombFilter::Prepare(float step, Loop& loop) noexcept
{
    float* line = m_line.Data();
    if (!line) return false;
    m_written = true;
    const float rate = m_sampleRate;
    const float f0 = 440.0f * std::exp2(m_octaves);
    const float r = std::max(m_resonance, 0.0f);
    const float A = 1.025f * r * r;
    const float root = VDSP::DSPUtility::ReciprocalSqrtEstimate(1.0f + A, 1);
    // N is about 1 / (1 + A) and lowers the mix as feedback grows: resonance 0 gives wet and dry
    // 0.5, resonance 1 gives A = 1.046 and about 0.244 and 0.119.
    const float N = root * root;

    const float guard = m_denormalGuard;
    // The sign flips each block so that the nudges to the last written sample and the DC estimate
    // do not add up to an offset.
    m_denormalGuard = -guard;
    line[m_write] -= guard;
    m_dc -= guard;

    // With step 1/32, 32 samples bring the gains to their targets; 16 samples at 1/16 are held to
    // half the way.
    const float s = std::min(step, 0.03125f);
    float delayTarget, feedbackTarget, wetTarget;
    if (m_positive)
    {
        // At 48000 Hz and 440 Hz this is 109.09 samples; the negative kind takes 54.55, as its
        // sign flip needs two trips for a period.
        delayTarget = rate / f0;
        feedbackTarget = A;
        wetTarget = 0.5f * N;
        loop.c = std::min(f0 / (4.0f * rate), 0.25f);
    }
    else
    {
        delayTarget = rate / (2.0f * f0);
        feedbackTarget = -A;
        wetTarget = -0.5f * N;
        loop.c = m_c20;
    }
    const float dryTarget = 0.5f * N * N;
    // The delay covers only 8% of its gap in a full block, so pitch glides: from 1 towards 109.09
    // the first block reaches about 9.65.
    loop.dDelay = (delayTarget - m_delay) * 0.08f * s;
    loop.dFeedback = (feedbackTarget - m_feedback) * s;
    loop.dDry = (dryTarget - m_dry) * s;
    loop.dWet = (wetTarget - m_wet) * s;
    loop.delay = m_delay;
    loop.feedback = m_feedback;
    loop.dry = m_dry;
    loop.wet = m_wet;
    loop.dc = m_dc;
    loop.line = line;
    loop.mask = m_line.Mask();
    loop.w = m_write;
    loop.size = m_line.SizeAsFloat();
    loop.maxDelay = m_maxDelay;
    return true;
}

void CombFilter::Process(const float* in, float* out, int n, float step) noexcept
{
    Loop prepared;
    if (!Prepare(step, prepared))
    {
        if (out != in && n > 0) std::memmove(out, in, sizeof(float) * static_cast<unsigned>(n));
        return;
    }
    // A copy whose address never escapes, so the line's stores cannot touch it
    // and its values stay in registers.
    Loop loop = prepared;
    for (int i = 0; i < n; ++i) out[i] = loop.Step(in[i]);
    loop.Store(*this);
}

void CombFilter::ProcessPair(CombFilter& left, CombFilter& right, const float* inLeft, const float* inRight,
                             float* outLeft, float* outRight, int n, float step) noexcept
{
    // Tested before either Prepare, which flips the guard and alters the line: falling back after
    // one had run would do that twice.
    if (!left.m_line.Data() || !right.m_line.Data())
    {
        left.Process(inLeft, outLeft, n, step);
        right.Process(inRight, outRight, n, step);
        return;
    }
    Loop preparedLeft, preparedRight;
    left.Prepare(step, preparedLeft);
    right.Prepare(step, preparedRight);
    Loop a = preparedLeft, b = preparedRight;
    for (int i = 0; i < n; ++i)
    {
        // Both inputs are read before either output is written, so an output may share a buffer
        // with the other channel's input.
        const float x = inLeft[i], y = inRight[i];
        outLeft[i] = a.Step(x);
        outRight[i] = b.Step(y);
    }
    a.Store(left);
    b.Store(right);
}
