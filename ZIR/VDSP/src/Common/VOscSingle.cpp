/*
 * Produces oscillator samples whose edges are smoothed with band-limited tables. A tick advances a
 * phase; where it crosses an edge, StartEvent takes a pool slot and stores the edge's place within
 * the sample and its height. From that tick on the contribution methods read a table for each
 * active event, and an expired step hands its full height to a running accumulator and frees its
 * slot. Phases, accumulators, polarity and pool are shared between the waveforms, and init brings
 * them back to a matching start.
 */
#include "VOscSingle.h"

#include "VBLStep.h"

#include <cmath>

namespace VDSP {

// --- slot pool

void VVoicePool::SetSlotCount(int32_t count)
{
    // A negative count becomes 0, which leaves a pool that hands out nothing. Both arrays have
    // room for every slot, so taking and releasing need no memory on the audio path.
    slotCount = count > 0 ? count : 0;
    active = std::make_unique<int32_t[]>(static_cast<size_t>(slotCount));
    freeList = std::make_unique<int32_t[]>(static_cast<size_t>(slotCount));
    ReleaseAll();
}

void VVoicePool::ReleaseAll() noexcept
{
    // Filled from the top down because TakeSlot pops the end: slot 0 goes out first, then 1, and
    // so on.
    for (int32_t i = 0; i < slotCount; ++i) freeList[i] = slotCount - 1 - i;
    freeCount = slotCount;
    activeCount = 0;
}

// Returns -1 when the pool is empty. A slot is either in the free list or in the active list, so
// the two counts add up to slotCount.
int32_t VVoicePool::TakeSlot() noexcept
{
    if (freeCount <= 0) return -1;
    const int32_t slot = freeList[--freeCount];
    active[activeCount++] = slot;
    return slot;
}

// Later entries shift down by one, which keeps the list in the order the events started. A loop
// that releases entry i must look at i again, since the next event now sits there.
void VVoicePool::ReleaseActiveAt(int32_t i) noexcept
{
    if (i < 0 || i >= activeCount) return;
    const int32_t slot = active[i];
    for (int32_t k = i + 1; k < activeCount; ++k) active[k - 1] = active[k];
    --activeCount;
    freeList[freeCount++] = slot;
}

// A slot that is not active is ignored, so it cannot enter the free list twice.
void VVoicePool::ReleaseSlot(int32_t slot) noexcept
{
    for (int32_t i = 0; i < activeCount; ++i)
    {
        if (active[i] == slot)
        {
            ReleaseActiveAt(i);
            return;
        }
    }
}

// --- oscillator

namespace {

// Read touches index and index + 1, so 126 is the last index that stays within 128 table entries.
// The ramp limit lies 16 lower, which is one tick, so a ramp event ends one tick before a step
// event started at the same place.
constexpr int32_t kLastStepIndex = 126;
constexpr int32_t kLastRampIndex = 110;

inline float Read(const float* table, const VOscSingle::Event& e) noexcept
{
    return (1.0f - e.fraction) * table[e.index] + e.fraction * table[e.index + 1];
}

inline float Clamp(float x, float lo, float hi) noexcept { return x < lo ? lo : (x > hi ? hi : x); }

} // namespace

VOscSingle::VOscSingle()
{
    pool.SetSlotCount(kSlots);
    noise.seed();
    // The pool is sized once more after the generators, as the block has always done.
    pool.SetSlotCount(kSlots);
}

// The value p is the part of the tick that has passed since the edge. Tables hold 16 points per
// sample: p = 0.25 starts at index 4 and is read at 4, 20, 36 up to 116, and at 132 the event has
// expired. A false return means no slot was free, and the caller must then apply the change itself
// or lose it.
bool VOscSingle::StartEvent(float p, float step, float step2) noexcept
{
    const int32_t slot = pool.TakeSlot();
    if (slot < 0) return false;
    // p is within 0..1 unless the increment was not a number.
    p = p >= 0.0f ? (p <= 1.0f ? p : 1.0f) : 0.0f;
    Event& e = m_events[slot];
    const float position = 16.0f * p;
    e.index = static_cast<int32_t>(position);
    e.fraction = position - static_cast<float>(e.index);
    e.step = step;
    e.step2 = step2;
    e.slope = 0.0f;
    e.slopeSum = 0.0f;
    return true;
}

// Returns the unfinished part of the running steps, taking step2 as the height when second is set
// and step otherwise. An expired event adds its whole height to the accumulator in the same tick
// in which it leaves the sum, so the level does not jump.
float VOscSingle::StepContributions(float& accumulator, bool second) noexcept
{
    float sum = 0.0f;
    for (int32_t i = 0; i < pool.ActiveCount();)
    {
        const int32_t slot = pool.ActiveSlot(i);
        if (slot < 0) break;
        Event& e = m_events[slot];
        const float height = second ? e.step2 : e.step;
        if (e.index > kLastStepIndex)
        {
            accumulator += height;
            pool.ReleaseActiveAt(i);
            continue;
        }
        sum += height * Read(VBLStep::ms_step, e);
        e.index += 16;
        ++i;
    }
    return sum;
}

// An impulse leaves no lasting level behind, so expired events are released without touching an
// accumulator.
float VOscSingle::ImpulseContributions() noexcept
{
    float sum = 0.0f;
    for (int32_t i = 0; i < pool.ActiveCount();)
    {
        const int32_t slot = pool.ActiveSlot(i);
        if (slot < 0) break;
        Event& e = m_events[slot];
        if (e.index > kLastStepIndex)
        {
            pool.ReleaseActiveAt(i);
            continue;
        }
        sum += e.step * Read(VBLStep::ms_sinc, e);
        e.index += 16;
        ++i;
    }
    return sum;
}

// Each tick a triangle event adds its share of the slope change times the
// increment, so the corner is the integral of the band-limited step and
// lies four samples after the edge, where the delayed naive slope turns.
// Summing share times increment is exact for a moving increment too, so the
// slope sum stays 0.
void VOscSingle::TriangleContributions(float d) noexcept
{
    for (int32_t i = 0; i < pool.ActiveCount();)
    {
        const int32_t slot = pool.ActiveSlot(i);
        if (slot < 0) break;
        Event& e = m_events[slot];
        // This tick still receives the full slope change here; flipping the naive slope makes the
        // change permanent for the ticks that follow.
        if (e.index > kLastRampIndex)
        {
            // The whole slope change moves into the naive part.
            m_squareAccumulator += e.step2 * d;
            m_triangleSlope = -m_triangleSlope;
            pool.ReleaseActiveAt(i);
            continue;
        }
        e.slope = e.step2 * Read(VBLStep::ms_ramp, e);
        m_squareAccumulator += e.slope * d;
        e.index += 16;
        ++i;
    }
    m_previousIncrement = d;
}

void VOscSingle::SawWrap(float f, float& sync) noexcept
{
    if (m_sawPhase >= 1.0f)
    {
        m_sawPhase -= 1.0f;
        const float p = m_sawPhase / f;
        // With no free slot the step goes in at once, unsmoothed. Dropping it would shift the
        // level of the saw for good.
        if (!StartEvent(p, -1.0f, 0.0f)) m_sawAccumulator -= 1.0f;
        sync = p - 1.0f;
    }
    else if (m_sawPhase < 0.0f)
    {
        // Running backwards, phase and f are both negative, so their quotient is the passed part
        // of the tick. It has to be taken before 1 is added.
        const float p = m_sawPhase / f;
        if (!StartEvent(p, 1.0f, 0.0f)) m_sawAccumulator += 1.0f;
        m_sawPhase += 1.0f;
        sync = p - 1.0f;
    }
}

float VOscSingle::tickSaw(float f, float m, float& sync) noexcept
{
    // Only the change of m enters the increment, so m acts as a phase offset and not as a
    // frequency. The clamp to one cycle per tick lets a single wrap bring the phase back into
    // range.
    const float increment = Clamp(f + m - m_previousModulation, -1.0f, 1.0f);
    m_previousModulation = m;
    return tickSaw(increment, sync);
}

float VOscSingle::tickSqr(float f, float& sync) noexcept
{
    sync = 0.0f;
    // The phase counts half cycles, hence the doubled increment, and the polarity tells which half
    // is running. At f = 0.01 an edge comes every 50 ticks.
    const float increment = 2.0f * f;
    m_squarePhase += increment;
    if (m_squarePhase >= 1.0f)
    {
        m_squarePhase -= 1.0f;
        m_polarity = -m_polarity;
        const float p = m_squarePhase / increment;
        if (!StartEvent(p, 0.0f, m_polarity)) m_squareAccumulator += m_polarity;
        // One of the two edges per cycle is reported, the falling one, so a slave restarts once
        // per cycle.
        if (m_polarity < 0.0f) sync = p - 1.0f;
    }
    else if (m_squarePhase < 0.0f)
    {
        const float p = m_squarePhase / increment;
        m_polarity = -m_polarity;
        if (!StartEvent(p, 0.0f, m_polarity)) m_squareAccumulator += m_polarity;
        m_squarePhase += 1.0f;
        if (m_polarity < 0.0f) sync = p - 1.0f;
    }
    // The contributions first: they fold expired events into the accumulator.
    const float c = StepContributions(m_squareAccumulator, true);
    return m_squareAccumulator + c;
}

// The phase counts from the start of the current part, and t is that part's length. With a width
// of 0.3 the low part lasts 0.3 and the high part 0.7 of a cycle.
void VOscSingle::SquareEdges(float increment, float width, float t, float& sync) noexcept
{
    // An increment of at most 0.5 crosses at most two edges; the bound keeps
    // a zero-width part from spinning.
    for (int edges = 0; edges < 4; ++edges)
    {
        if (increment >= 0.0f)
        {
            if (!(m_squarePhase >= t)) break;
            m_squarePhase -= t;
            m_polarity = -m_polarity;
            const float p = m_squarePhase / increment;
            if (!StartEvent(p, 0.0f, m_polarity)) m_squareAccumulator += m_polarity;
            if (m_polarity > 0.0f) sync = p - 1.0f;
            // The width is latched when a low part begins, and the high part takes the rest of the
            // latched value. Both parts thus add up to 1, and moving the width does not bend the
            // pitch.
            t = m_polarity < 0.0f ? (m_storedWidth = width) : 1.0f - m_storedWidth;
        }
        else
        {
            if (!(m_squarePhase < 0.0f)) break;
            m_polarity = -m_polarity;
            // Going backwards enters the previous part at its end, so its length is needed before
            // the phase can be lifted by it. The quotient p needs the phase while it is still
            // negative.
            t = m_polarity < 0.0f ? (m_storedWidth = width) : 1.0f - m_storedWidth;
            const float p = m_squarePhase / increment;
            m_squarePhase += t;
            if (!StartEvent(p, 0.0f, m_polarity)) m_squareAccumulator += m_polarity;
            if (m_polarity > 0.0f) sync = p - 1.0f;
        }
    }
}

float VOscSingle::tickSqrPwm(float f, float m, float width, float& sync) noexcept
{
    const float increment = Clamp(f + m - m_previousModulation, -1.0f, 1.0f);
    m_previousModulation = m;
    return SquarePwmEdges(increment, width, sync);
}

// A corner changes the slope from -1 to 1 or back, hence a height of twice the new polarity. With
// no free slot the slope flips at once and the corner stays sharp.
void VOscSingle::TriangleWrap(float increment, float& sync) noexcept
{
    if (m_squarePhase >= 1.0f)
    {
        m_squarePhase -= 1.0f;
        m_polarity = -m_polarity;
        const float p = m_squarePhase / increment;
        if (!StartEvent(p, 0.0f, 2.0f * m_polarity)) m_triangleSlope = -m_triangleSlope;
        if (m_polarity > 0.0f) sync = p - 1.0f;
    }
    else if (m_squarePhase < 0.0f)
    {
        const float p = m_squarePhase / increment;
        m_polarity = -m_polarity;
        if (!StartEvent(p, 0.0f, 2.0f * m_polarity)) m_triangleSlope = -m_triangleSlope;
        m_squarePhase += 1.0f;
        if (m_polarity > 0.0f) sync = p - 1.0f;
    }
}

float VOscSingle::tickTri(float f, float m, float& sync) noexcept
{
    // The limit applies to the doubled, half-cycle increment, so one tick crosses at most one
    // corner. The other overload takes whole cycles, hence the factor 0.5 in the call.
    const float increment = Clamp(2.0f * (f + m - m_previousModulation), -1.0f, 1.0f);
    m_previousModulation = m;
    return tickTri(0.5f * increment, sync);
}

float VOscSingle::tickPrb(float f, float m, float& sync) noexcept
{
    // The lower limit of 0 keeps modulation from running this waveform backwards.
    const float increment = Clamp(f + m - m_previousModulation, 0.0f, 1.0f);
    m_previousModulation = m;
    return tickPrb(increment, sync);
}

float VOscSingle::tickSawSync(float f, float masterSync, float threshold, float& sync) noexcept
{
    m_sawAccumulator += PushIncrement(f);
    const float phase = m_sawPhase + f;
    // The slave restarts only if its phase is further than threshold from mid-cycle; otherwise it
    // runs on as if the master had not wrapped.
    if (masterSync < 0.0f && std::fabs(phase - 0.5f) > threshold)
    {
        // Restart where the master wrapped within this tick.
        const float p = masterSync + 1.0f;
        const float restarted = p * f;
        // The jump is measured from the phase before any wrap, so a wrap of the slave's own in
        // this tick needs no second event. With phase 0.7, f = 0.1 and p = 0.25 the new phase is
        // 0.025 and the step -0.675.
        if (!StartEvent(p, restarted - phase, 0.0f)) m_sawAccumulator += restarted - phase;
        m_sawPhase = restarted;
        sync = masterSync;
        return m_sawAccumulator + StepContributions(m_sawAccumulator, false);
    }
    const float c = SawEdges(f, sync);
    return m_sawAccumulator + c;
}

float VOscSingle::tickSqrSync(float f, float masterSync, float& sync) noexcept
{
    if (masterSync < 0.0f)
    {
        // Restart low where the master wrapped.
        sync = 0.0f;
        const float p = masterSync + 1.0f;
        // A square that is already low has no edge to make: only its phase restarts, and sync
        // stays 0.
        if (m_polarity > 0.0f)
        {
            m_polarity = -1.0f;
            if (!StartEvent(p, 0.0f, -1.0f)) m_squareAccumulator -= 1.0f;
            sync = masterSync;
        }
        m_squarePhase = p * 2.0f * f;
        return m_squareAccumulator + StepContributions(m_squareAccumulator, true);
    }
    return tickSqr(f, sync);
}

float VOscSingle::tickPulse(float f, float m, float& sync) noexcept
{
    sync = 0.0f;
    const float increment = Clamp(f + m - m_previousModulation, -1.0f, 1.0f);
    m_previousModulation = m;
    m_sawPhase += increment;
    if (m_sawPhase >= 1.0f)
    {
        m_sawPhase -= 1.0f;
        const float p = m_sawPhase / increment;
        // The result is not needed: without a slot this one impulse is missing, but no accumulator
        // is left wrong.
        StartEvent(p, 1.0f, 0.0f);
        sync = p - 1.0f;
    }
    // The subtracted term grows with the increment, as does the number of impulses per second.
    return 8.0f * ImpulseContributions() - 8.0f * increment;
}

// --- mixed forms

namespace {

inline float MixWidth(float width) noexcept { return Clamp(width, 0.01f, 0.99f); }

} // namespace

float VOscSingle::MixIncrement(float f, float m) noexcept
{
    const float increment = Clamp(f + m - m_previousModulation, 0.0f, 1.0f);
    m_previousModulation = m;
    return increment;
}

// Edges must be sorted by place, with the cycle end last; pulseUp is the index of the pulse's
// rising edge. Edges at or before the old phase are skipped, the rest are taken in order, and the
// last one starts the next cycle. A zero or negative increment, or one that is not a number,
// changes nothing.
void VOscSingle::MixEdges(float& phase, float increment, MixEdge* edges, int32_t count, int32_t pulseUp) noexcept
{
    if (!(increment > 0.0f)) return;
    const float passed = phase;
    phase += increment;
    int32_t e = 0;
    while (e < count && edges[e].at <= passed) ++e;
    // Edges are taken by index, so two at the same place are both taken; an
    // increment of at most 1 passes each edge at most twice.
    for (int32_t guard = 0; guard < 2 * count + 1 && e < count; ++guard)
    {
        if (phase < edges[e].at) break;
        MixEdge edge = edges[e];
        const bool wrap = e == count - 1;
        if (e == pulseUp)
        {
            // The width can move between ticks, so a rising edge may come twice in a cycle or not
            // at all. If it moves from 0.3 to 0.6 at phase 0.4, the second rise adds no height; if
            // it moves from 0.6 to 0.3 there, the rise is skipped and the wrap then omits the
            // fall. The pulse level therefore cannot drift.
            if (m_polarity > 0.0f) edge.step2 = 0.0f;
            else m_polarity = 1.0f;
        }
        else if (wrap)
        {
            if (m_polarity < 0.0f) edge.step2 = 0.0f;
            else m_polarity = -1.0f;
        }
        const float p = (phase - edge.at) / increment;
        // An edge left with two zero heights takes no slot.
        if ((edge.step != 0.0f || edge.step2 != 0.0f) && !StartEvent(p, edge.step, edge.step2))
        {
            m_sawAccumulator += edge.step;
            m_squareAccumulator += edge.step2;
        }
        if (wrap)
        {
            phase -= 1.0f;
            e = 0;
        }
        else
            ++e;
    }
}

// One event carries a height for each of the two shapes, so a single table read serves both. The
// first sum is returned, the second goes out through the argument.
float VOscSingle::MixContributions(float& second) noexcept
{
    float first = 0.0f;
    second = 0.0f;
    for (int32_t i = 0; i < pool.ActiveCount();)
    {
        const int32_t slot = pool.ActiveSlot(i);
        if (slot < 0) break;
        Event& e = m_events[slot];
        if (e.index > kLastStepIndex)
        {
            m_sawAccumulator += e.step;
            m_squareAccumulator += e.step2;
            pool.ReleaseActiveAt(i);
            continue;
        }
        const float shape = Read(VBLStep::ms_step, e);
        first += e.step * shape;
        second += e.step2 * shape;
        e.index += 16;
        ++i;
    }
    return first;
}

float VOscSingle::tickSawSqr(float f, float mix) noexcept
{
    const float increment = Clamp(f, 0.0f, 1.0f);
    m_sawAccumulator += PushIncrement(increment);
    // Both shapes share one phase: the square rises at mid-cycle, and at the cycle end saw and
    // square fall together in one event. A mix of 0 gives the saw alone, 1 the square alone.
    MixEdge edges[] = {{0.5f, 0.0f, 1.0f}, {1.0f, -1.0f, -1.0f}};
    MixEdges(m_sawPhase, increment, edges, 2, 0);
    float square = 0.0f;
    const float saw = MixContributions(square) + m_sawAccumulator;
    square += m_squareAccumulator;
    return saw + mix * (square - saw);
}

float VOscSingle::tickSawSqrPwm(float f, float m, float width, float mix) noexcept
{
    const float increment = MixIncrement(f, m);
    width = MixWidth(width);
    // Read before the new width replaces it, since the pulse offset below uses the width of an
    // earlier tick.
    const float oldWidth = m_widthHistory[m_historyIndex];
    m_widthHistory[m_historyIndex] = width;
    m_sawAccumulator += PushIncrement(increment);
    MixEdge edges[] = {{width, 0.0f, 1.0f}, {1.0f, -1.0f, -1.0f}};
    MixEdges(m_sawPhase, increment, edges, 2, 0);
    float pulse = 0.0f;
    const float saw = MixContributions(pulse) + m_sawAccumulator;
    // The pulse sits at width - 1 and width, as the square's pulse form.
    pulse += m_squareAccumulator + oldWidth - 0.5f;
    return saw + mix * (pulse - saw);
}

float VOscSingle::tickSawSqrPwm4(float f, float m, float width, float mix) noexcept
{
    const float increment = MixIncrement(f, m);
    // Scaling the clamped width puts it between about 0.001 and 0.124, below the first stair at
    // 0.25, so the edge list stays sorted.
    width = MixWidth(width) * 0.125f;
    const float oldWidth = m_widthHistory[m_historyIndex];
    m_widthHistory[m_historyIndex] = width;
    PushIncrement(increment);
    // The staircase has no ramp: all of it is steps, a quarter each, and
    // it sits at -3/8 .. 3/8 so it carries no DC.
    MixEdge edges[] = {{width, 0.0f, 1.0f}, {0.25f, 0.25f, 0.0f}, {0.5f, 0.25f, 0.0f}, {0.75f, 0.25f, 0.0f},
                       {1.0f, -0.75f, -1.0f}};
    MixEdges(m_sawPhase, increment, edges, 5, 0);
    float pulse = 0.0f;
    const float stairs = MixContributions(pulse) + m_sawAccumulator + 0.125f;
    pulse += m_squareAccumulator + oldWidth - 0.5f;
    return stairs + mix * (pulse - stairs);
}

float VOscSingle::tickTriSqrPwm(float f, float width, float mix) noexcept
{
    const float increment = Clamp(f, 0.0f, 1.0f);
    width = MixWidth(width);
    const float oldWidth = m_widthHistory[m_historyIndex];
    m_widthHistory[m_historyIndex] = width;
    const float d = PushIncrement(increment);
    // The first shape is a band-limited square whose integral is the
    // triangle, so the corners come out band-limited too.
    MixEdge edges[3];
    // The list has to stay sorted as the width passes the middle, and the pulse's index handed to
    // MixEdges changes with it.
    if (width < 0.5f)
    {
        edges[0] = {width, 0.0f, 1.0f};
        edges[1] = {0.5f, 1.0f, 0.0f};
    }
    else
    {
        edges[0] = {0.5f, 1.0f, 0.0f};
        edges[1] = {width, 0.0f, 1.0f};
    }
    edges[2] = {1.0f, -1.0f, -1.0f};
    MixEdges(m_squarePhase, increment, edges, 3, width < 0.5f ? 0 : 1);
    float pulse = 0.0f;
    const float square = MixContributions(pulse) + m_sawAccumulator;
    pulse += m_squareAccumulator + oldWidth - 0.5f;
    // The triangle falls from 1/2 to -1/2 over the first half, a slope of 2f
    // per sample; the DC tracker takes out what the float sum gathers.
    m_triangleOutput += 4.0f * d * square;
    const float triangle = m_triangleOutput - m_triangleDC;
    // Tying k to the increment gives the tracker a time constant of about ten cycles at any steady
    // pitch.
    const float k = 0.1f * d;
    m_triangleDC = m_triangleDC * (1.0f - k) + k * m_triangleOutput;
    return triangle + mix * (pulse - triangle);
}

// The start values belong together: phases at 0 and polarity -1 match accumulators at -0.5, the
// low end of saw and square. Changing one of them alone would shift the output level.
void VOscSingle::init(int32_t type, float f, bool warmUp) noexcept
{
    pool.ReleaseAll();
    m_type = type;
    m_sawAccumulator = -0.5f;
    m_squareAccumulator = -0.5f;
    m_triangleSlope = -1.0f;
    m_previousIncrement = 0.0f;
    m_sawPhase = 0.0f;
    m_squarePhase = 0.0f;
    m_previousModulation = 0.0f;
    m_storedWidth = 0.5f;
    m_polarity = -1.0f;
    m_triangleOutput = 0.0f;
    m_triangleDC = 0.0f;
    for (int i = 0; i < 4; ++i)
    {
        m_incrementHistory[i] = 0.0f;
        m_widthHistory[i] = 0.5f;
    }
    m_historyIndex = 0;
    m_stepStage = 0;
    if (type == kWhite || type == kPink) noise.seed();
    // The integrated triangle starts at its top.
    if (type == kTrianglePulse) m_triangleOutput = 0.5f;
    if (!warmUp) return;
    float sync = 0.0f;
    // The five outputs are dropped, but the phase has moved: a saw-square mix at f = 0.01 starts
    // at 0.05. Sync and modulation are 0, so no restart occurs. Types without a case here return
    // at once.
    for (int i = 0; i < 5; ++i)
    {
        switch (type)
        {
        case kSaw: tickSaw(f, 0.0f, sync); break;
        case kSquare: tickSqrPwm(f, 0.0f, 0.5f, sync); break;
        case kParabola: tickPrb(f, 0.0f, sync); break;
        case kTriangle: tickTri(f, 0.0f, sync); break;
        case kSawSync: tickSawSync(f, 0.0f, 1.0f, sync); break;
        case kSquareSync: tickSqrSync(f, 0.0f, sync); break;
        case kImpulse: tickPulse(f, 0.0f, sync); break;
        case kSawSquare: tickSawSqr(f, 0.5f); break;
        case kSawPulse: tickSawSqrPwm(f, 0.0f, 0.5f, 0.5f); break;
        case kSawPulse4: tickSawSqrPwm4(f, 0.0f, 0.5f, 0.5f); break;
        case kTrianglePulse: tickTriSqrPwm(f, 0.5f, 0.5f); break;
        default: return;
        }
    }
}

} // namespace VDSP
