#include "StepSequencer.h"

#include "Convertor.h"
#include "Engine.h"
#include "Layer.h"
#include "EngineState.h"
#include "IStepSequencerDelegate.h"
#include "LifecycleTrace.h"
#include "MessageType.h"
#include "Metronome.h"
#include "Modulator.h"
#include "Pad.h"
#include "PadState.h"
#include "Step.h"
#include "StepPattern.h"
#include "SwingTemplate.h"
#include "TimeInfo.h"
#include "Track.h"
#include "VoiceManager.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace {

constexpr double kTempoIn16th = 1.0 / 15.0;
constexpr int kNumberOfModulators = StepSequencer::kNumberOfSlots;
constexpr int kModulatorNoticeBase = 5;
// Window bounds and step times come from different sums of the same
// positions: a step this close to a bound is on it, and belongs to the
// window that starts there.
constexpr double kOnTheBound = 1e-6;

// Nearest integer, halves away from zero.
int64_t RoundHalfAway(double x) noexcept
{
    return static_cast<int64_t>(x < 0.0 ? x - 0.5 : x + 0.5);
}

int64_t PositiveModulo(int64_t x, int64_t n) noexcept
{
    const int64_t r = x % n;
    return r < 0 ? r + n : r;
}

// A tied step after an on step starts no note, unless the pad is one-shot;
// the step is step t of the allocated steps.
bool IsHeldByTie(const Step* steps, int64_t t, const Pad* pad) noexcept
{
    if (t <= 0 || !steps[t].IsTiedToPrevious()) return false;
    return steps[t - 1].IsStepOn() && !(pad && pad->IsOneShotPad());
}

// The tracks of no pattern.
Track* const kNoTracks[StepSequencer::kNumberOfTracks] = {};

bool AnySoloed(Track* const* tracks) noexcept
{
    for (int i = 0; i < StepSequencer::kNumberOfTracks; ++i)
        if (tracks[i] && tracks[i]->IsSoloed()) return true;
    return false;
}

double SamplesPerSixteenth(const TimeInfo& time, double multiplier) noexcept
{
    return static_cast<double>(time.GetSampleRate()) / (time.GetTempo() * multiplier * kTempoIn16th);
}

} // namespace

StepSequencer::StepSequencer(IStepSequencerDelegate* delegate) : m_delegate(delegate)
{
    LifecycleTrace::Record("+StepSequencer");
}

StepSequencer::~StepSequencer()
{
    LifecycleTrace::Record("-StepSequencer");
}

void StepSequencer::Process(double, double length, int, int) noexcept
{
    if (!m_delegate) return;
    const TimeInfo* time = m_delegate->GetTimeInfo();
    if (!time || !(time->IsPlaying() || time->IsPrerolling())) return;
    // The slots that hear the notes are read at the call's first note.
    m_inProcess = true;
    m_slotsKnown = false;
    // What every engine asks of the instance, once for the call; the count
    // before the engines it covers.
    const double tempo = time->GetTempo();
    const float rate = time->GetSampleRate();
    const Call call{time,
                    length,
                    std::bit_cast<uint64_t>(tempo),
                    std::bit_cast<uint32_t>(rate),
                    Engine::GetSequencingRevision(),
                    m_delegate->GetCurrentEngineIndex(),
                    !(tempo <= 0.0 || rate <= 0.0f),
                    m_delegate->IsInPreroll()};
    if (m_steady)
    {
        // Another call or an edit of what engines play sends every engine
        // down the full path once.
        const CoastKey key{call.tempo,
                           std::bit_cast<uint64_t>(length),
                           call.rate,
                           call.engines,
                           StepPattern::GetSlotRevision(),
                           StepPattern::GetSettingsRevision(),
                           Track::GetLayoutRevision(),
                           Step::GetOnRevision(),
                           Step::GetShiftRevision(),
                           call.currentEngine,
                           call.preroll,
                           time->IsRecording()};
        if (!(key == m_coastKey))
        {
            m_coastKey = key;
            for (Coasting& coasting : m_coasting) coasting.state = nullptr;
        }
        const double position = time->GetSubBlockPosition();
        for (unsigned engine = 0; engine < kNumberOfEngines; ++engine)
            if (!Coast(m_coasting[engine], position)) ProcessEngine(engine, call);
    }
    else
        for (unsigned engine = 0; engine < kNumberOfEngines; ++engine) ProcessEngine(engine, call);
    m_inProcess = false;
    m_slotsKnown = false;
}

void StepSequencer::BeginSteadyBlock() noexcept
{
    // Each engine's first call of the block takes the full path: the drains
    // before the block may have changed anything.
    m_steady = true;
    for (Coasting& coasting : m_coasting) coasting.state = nullptr;
}

void StepSequencer::EndSteadyBlock() noexcept
{
    m_steady = false;
}

bool StepSequencer::Coast(Coasting& coasting, double position) noexcept
{
    if (!coasting.state) return false;
    // ProcessEngine's sums, in its order.
    const double t0 = position * 4.0 * coasting.multiplier;
    const double t1 = t0 + coasting.window;
    bool same = RoundHalfAway(t0) == coasting.sixteenth;
    if (same && coasting.powered)
    {
        double w = coasting.last;
        if (w < 0.0 || w > t1) w = t0;
        const double x0 = (w + coasting.offset) * coasting.resolution;
        const double x1 = (t1 + coasting.offset) * coasting.resolution;
        // Every step time before `from` lies behind this window and none
        // from there on before `due` in it: the walk's bounds, as it tests them.
        same = RoundHalfAway(x0) == coasting.centre && x0 >= coasting.from && !(coasting.due < x1 - kOnTheBound);
    }
    if (!same)
    {
        coasting.state = nullptr;
        return false;
    }
    coasting.state->SetLastPlayPosition(t1);
    coasting.last = t1;
    return true;
}

bool StepSequencer::NothingDueWithin(unsigned frames) noexcept
{
    if (!m_delegate) return false;
    const TimeInfo* time = m_delegate->GetTimeInfo();
    if (!time) return false;
    if (time->IsPrerolling() || m_delegate->IsInPreroll() || time->IsRecording()) return false;
    if (!time->IsPlaying()) return true;
    const double tempo = time->GetTempo();
    const float rate = time->GetSampleRate();
    if (tempo <= 0.0 || rate <= 0.0f) return true;
    const uint32_t revision = Engine::GetSequencingRevision();
    for (unsigned engine = 0; engine < kNumberOfEngines; ++engine)
    {
        Engine* owner = m_delegate->GetEnginePtr(static_cast<int>(engine));
        if (!owner) continue;
        EngineView& view = Refresh(m_kept[engine].view, owner, revision);
        EngineState* state = view.state;
        if (!state->IsPatternPowerOn()) continue;
        // A resync moves the process offset at the next call.
        if (state->NeedsPhaseResync() || state->NeedsResync()) return false;
        const StepPattern* pattern = view.pattern;
        if (!pattern) continue;
        ShiftExtent& extent = m_kept[engine].extent;
        if (!extent.known || extent.pattern != pattern || extent.slots != StepPattern::GetSlotRevision() ||
            extent.settings != StepPattern::GetSettingsRevision() || extent.layout != Track::GetLayoutRevision() ||
            extent.revision != Step::GetShiftRevision() || extent.on != Step::GetOnRevision())
            Refresh(extent, pattern);
        if (extent.walked == 0) continue;
        if (!extent.placed || (view.padMode == Engine::Normal && state->IsNoteEraseEnabled())) return false;
        // The block's window in pattern steps, from where the last call
        // ended, widened far past the drift between one division and the
        // sub-blocks' sums.
        constexpr double kMargin = 1e-3;
        const double a16 = SamplesPerSixteenth(*time, view.multiplier);
        const double t0 = time->GetSubBlockPosition() * 4.0 * view.multiplier;
        const double last = state->GetLastPlaybackPosition();
        const double from = last >= 0.0 && last < t0 ? last : t0;
        const double res = extent.resolution;
        const double off = state->GetProcessOffset();
        const double x0 = (from + off) * res - kMargin;
        const double x1 = (t0 + static_cast<double>(frames) / a16 + off) * res + kMargin;
        if (!(x0 <= x1) || !std::isfinite(x0) || !std::isfinite(x1)) return false;
        const Candidates candidates = CandidatesBetween(view, extent, x0, x1);
        for (int64_t c = candidates.first; c <= candidates.end; ++c)
        {
            const int64_t l = PositiveModulo(c, candidates.steps);
            const Place& place = extent.places[l];
            if (!(place.lowest <= place.highest)) continue;
            const double grid = candidates.Grid(c, l);
            if (grid + (place.highest * 2.0 - 1.0) >= x0 && grid + (place.lowest * 2.0 - 1.0) < x1) return false;
        }
    }
    return true;
}

void StepSequencer::See(EngineView& view, Engine* owner, uint32_t revision) noexcept
{
    EngineState* state = &owner->GetEngineState();
    if (state != view.state) view.cleared = false;
    view.owner = owner;
    view.state = state;
    view.revision = revision;
    const unsigned numerator = owner->GetTempoNumerator();
    const unsigned denominator = owner->GetTempoDenominator();
    view.multiplier = denominator == 0 ? 1.0 : static_cast<double>(numerator) / denominator;
    view.depth = owner->GetSwingTemplateDepth();
    view.padMode = owner->GetPadMode();
    // The slots may hold other patterns.
    view.patternIndex = kNoPatternIndex;
    view.known = true;
}

StepSequencer::EngineView& StepSequencer::Refresh(EngineView& view, Engine* owner, uint32_t revision) noexcept
{
    if (!view.known || view.owner != owner || view.revision != revision) See(view, owner, revision);
    if (const int32_t patternIndex = view.state->GetCurrentPattern(); patternIndex != view.patternIndex)
    {
        view.pattern = patternIndex >= 0 && patternIndex < static_cast<int32_t>(Engine::kNumberOfPatterns)
                           ? owner->GetPatternPtr(static_cast<unsigned>(patternIndex))
                           : nullptr;
        view.patternIndex = patternIndex;
    }
    return view;
}

void StepSequencer::ProcessEngine(unsigned engine, const Call& call) noexcept
{
    const int e = static_cast<int>(engine);
    Engine* owner = m_delegate->GetEnginePtr(e);
    const TimeInfo* time = call.time;
    const double length = call.length;
    if (!owner || !call.timed) return;
    EngineView& view = Refresh(m_kept[engine].view, owner, call.engines);
    EngineState* state = view.state;
    const StepPattern* pattern = view.pattern;
    const double multiplier = view.multiplier;
    // Every engine of every sub-block divides the same values unless the
    // tempo, rate, multiplier or length changed.
    const uint32_t rate = call.rate;
    const uint64_t tempo = call.tempo;
    const auto times = std::bit_cast<uint64_t>(multiplier);
    const auto span = std::bit_cast<uint64_t>(length);
    StepTime& known = m_stepTime;
    if (known.rate != rate || known.tempo != tempo || known.multiplier != times || known.length != span)
    {
        known.samplesPerSixteenth = SamplesPerSixteenth(*time, multiplier);
        known.window = length / known.samplesPerSixteenth;
        known.rate = rate;
        known.tempo = tempo;
        known.multiplier = times;
        known.length = span;
    }
    const double a16 = known.samplesPerSixteenth;
    // The sub-block position already follows cycle wraps and the pre-roll
    // inside the host block.
    const double t0 = time->GetSubBlockPosition() * 4.0 * multiplier;
    const int64_t q = RoundHalfAway(t0);
    // The next sub-block's first sample: windows tile the timeline and every
    // offset counts from this sub-block's first sample.
    const double t1 = t0 + known.window;

    const bool current = call.currentEngine == e;
    const bool newSixteenth = q != state->GetLastNumberOf16ths();
    if (newSixteenth && current)
    {
        const double resolution = pattern ? pattern->GetPatternResolutionFloatingPoint() : 1.0;
        const double steps = pattern ? static_cast<double>(pattern->GetNumberOfSteps()) : 16.0;
        m_delegate->GetMetronome().ProgressClick(q, std::trunc(a16 * (static_cast<double>(q) - t0)), resolution,
                                                 steps);
    }
    if (!state->IsPatternPowerOn())
    {
        if (newSixteenth && current) state->SetLastNumberOf16ths(static_cast<int32_t>(q));
        state->SetLastPlayPosition(t1);
        // Until the sixteenth moves (the only time the click or the shown
        // engine's count hears of it), nothing but the position changes.
        if (m_steady) m_coasting[engine] = {state, multiplier, known.window, 0.0, 1.0, t1, q, 0, false};
        return;
    }
    if (newSixteenth)
    {
        state->SetLastNumberOf16ths(static_cast<int32_t>(q));
        // Only the pads still counting down; each leaves the mask at zero.
        for (uint64_t left = state->GetSuppressedPads(); left != 0; left &= left - 1)
            state->DecrementPadSupression(std::countr_zero(left));
    }
    if (call.preroll) return;

    double w = state->GetLastPlaybackPosition();
    if (w < 0.0 || w > t1) w = t0;

    if (state->NeedsPhaseResync())
    {
        double offset = 0.0;
        if (pattern)
        {
            const double lengthIn16ths = pattern->GetPatternLengthIn16ths();
            if (lengthIn16ths > 0.0) offset = state->GetPhaseResync() - std::fmod(t0, lengthIn16ths);
        }
        state->SetProcessOffset(offset);
        state->SetPhaseResync(EngineState::kNoPhaseResync);
        state->SetNeedsResync(false);
    }
    if (state->NeedsResync())
    {
        const StepPattern::SyncMode mode = pattern ? pattern->GetSyncMode() : StepPattern::Sync;
        state->SetProcessOffset(mode == StepPattern::Trigger || mode == StepPattern::Shot ? -w : 0.0);
        state->SetNeedsResync(false);
    }
    ReadAndPlayStep(engine, current, view, time, a16, w, t1);
    state->SetLastPlayPosition(t1);
    // The resyncs taken, and nothing to walk or only steps on at places
    // (no short track's loop, nothing recorded or erased): until the
    // sixteenth or the centre step moves or a step could fall due, the walk
    // only sees what this call left.
    const ShiftExtent& extent = m_kept[engine].extent;
    if (!m_steady) return;
    const double offset = state->GetProcessOffset();
    const double resolution = extent.resolution;
    Coasting coasting{state, multiplier, known.window, offset, resolution,
                      t1, q, RoundHalfAway((w + offset) * resolution), true};
    if (pattern && (extent.walked != 0 || time->IsRecording()))
    {
        if (time->IsRecording() || !extent.placed || (view.padMode == Engine::Normal && state->IsNoteEraseEnabled()))
            return;
        // As the walk's window ends; a sixteenth spans `resolution` steps.
        const double x1 = (t1 + offset) * resolution;
        constexpr double kFarStep = 0x1p52;
        if (!(std::fabs(x1) < kFarStep) || !(resolution > 0.0 && resolution < 1024.0)) return;
        coasting.from = x1;
        coasting.due = NextDue(view, extent, x1 - kOnTheBound, x1 + resolution);
    }
    m_coasting[engine] = coasting;
}

double StepSequencer::NextDue(const EngineView& view, const ShiftExtent& extent, double from, double until) noexcept
{
    // ReadAndPlayStep's sums of a step's time, so the bound is the walk's. A
    // candidate `reach` past another is later than all that one's times.
    const Candidates candidates = CandidatesBetween(view, extent, from, until);
    const int64_t reach = candidates.reach;
    const int64_t n = candidates.steps;
    double due = static_cast<double>(candidates.end + 1 - reach);
    int64_t l = PositiveModulo(candidates.first, n);
    for (int64_t c = candidates.first; c <= candidates.end && static_cast<double>(c - reach) <= due;
         ++c, l = l + 1 == n ? 0 : l + 1)
    {
        const Place& place = extent.places[l];
        if (place.on == 0) continue;
        const double grid = candidates.Grid(c, l);
        if (grid >= from) due = std::min(due, grid);
        for (uint64_t rest = place.on; rest != 0; rest &= rest - 1)
        {
            const Row& row = extent.rows[std::countr_zero(rest)];
            if (l >= row.allocated) continue;
            const double at = grid + (row.steps[l].GetGraphStatus(Step::Shift) * 2.0 - 1.0);
            if (at >= from) due = std::min(due, at);
        }
    }
    return due;
}

StepSequencer::Candidates StepSequencer::CandidatesBetween(const EngineView& view, const ShiftExtent& extent,
                                                          double from, double until) noexcept
{
    Candidates candidates;
    candidates.swing = &view.owner->GetSwingTemplate();
    candidates.swingSteps = std::max(1u, candidates.swing->GetNumberOfSteps());
    candidates.depth = view.depth;
    candidates.reach = static_cast<int64_t>(std::ceil(std::fabs(view.depth))) + 2;
    candidates.steps = static_cast<int64_t>(extent.steps);
    candidates.first = static_cast<int64_t>(std::floor(from)) - candidates.reach;
    candidates.end = static_cast<int64_t>(std::ceil(until)) + candidates.reach;
    return candidates;
}

double StepSequencer::Candidates::Grid(int64_t c, int64_t l) const noexcept
{
    return static_cast<double>(c) + swing->GetStepValue(static_cast<unsigned>(l) % swingSteps) * depth;
}

void StepSequencer::Refresh(ShiftExtent& extent, const StepPattern* pattern) noexcept
{
    static_assert(StepPattern::kMaxTracks == kNumberOfTracks);
    static_assert(kMaxPlaces == StepPattern::kMaxNumberOfSteps);
    static_assert(offsetof(ShiftExtent, lowest) == 64, "a quiet sub-block reads the first line alone");
    static_assert(offsetof(Kept, extent) == 64, "the view and the extent's first line share a pair of lines");
    // The counts before what they guard: an edit after them moves them again.
    const uint32_t settings = StepPattern::GetSettingsRevision();
    const uint32_t layout = Track::GetLayoutRevision();
    const uint32_t revision = Step::GetShiftRevision();
    const uint32_t on = Step::GetOnRevision();
    const uint32_t steps = pattern ? std::max(1u, pattern->GetNumberOfSteps()) : 16u;
    extent.settings = settings;
    extent.resolution = pattern ? pattern->GetPatternResolutionFloatingPoint() : 1.0;
    if (steps != extent.steps) extent.firstCandidate = kNoCandidate;
    // The 64 track pointers are compared only when this pattern is another
    // than last time or some slot anywhere may have taken another track.
    bool moved = false;
    if (const uint32_t slots = StepPattern::GetSlotRevision(); extent.pattern != pattern || extent.slots != slots)
    {
        moved = pattern && pattern->GetTracks(extent.tracks);
        extent.pattern = pattern;
        extent.slots = slots;
    }
    if (!pattern)
    {
        // No walk, only the bookkeeping; the tracks are read anew for the
        // next pattern.
        extent.steps = steps;
        extent.known = false;
        return;
    }
    if (extent.known && !moved && extent.layout == layout && extent.revision == revision && extent.on == on &&
        extent.steps == steps)
        return;
    const auto n = static_cast<int64_t>(steps);
    const bool placed = n <= kMaxPlaces;
    if (placed) std::fill_n(extent.places, n, Place{});
    double lowest = 0.0, highest = 0.0;
    uint64_t shortTracks = 0;
    uint64_t walked = 0;
    for (unsigned i = 0; i < kNumberOfTracks; ++i)
    {
        Track* track = extent.tracks[i];
        Row& row = extent.rows[i];
        row = track ? Row{track->GetAllocatedSteps(), static_cast<int64_t>(track->GetNumberOfAllocatedSteps()),
                          static_cast<int64_t>(track->GetTrackLength())}
                    : Row{nullptr, 0, 0};
        const bool isShort = row.length > 0 && row.length < n;
        if (isShort) shortTracks |= uint64_t{1} << i;
        bool anyOn = false;
        for (int64_t k = 0; k < row.allocated; ++k)
        {
            const Step& step = row.steps[k];
            const float shift = step.GetGraphStatus(Step::Shift);
            const double d = shift * 2.0 - 1.0;
            lowest = std::min(lowest, d);
            highest = std::max(highest, d);
            const bool stepOn = step.IsStepOn();
            anyOn |= stepOn;
            if (placed && stepOn && k < n)
            {
                Place& place = extent.places[k];
                // The grid too: a Shift put back on it moves no count.
                place.lowest = std::min(place.lowest, std::min(shift, 0.5f));
                place.highest = std::max(place.highest, std::max(shift, 0.5f));
                place.on |= uint64_t{1} << i;
            }
        }
        if (anyOn || isShort) walked |= uint64_t{1} << i;
    }
    extent.lowest = lowest;
    extent.highest = highest;
    extent.shortTracks = shortTracks;
    extent.anyShort = shortTracks != 0;
    extent.placed = placed && shortTracks == 0;
    extent.walked = walked;
    extent.steps = steps;
    extent.revision = revision;
    extent.layout = layout;
    extent.on = on;
    extent.known = true;
}

void StepSequencer::ReadAndPlayStep(unsigned engine, bool current, EngineView& view, const TimeInfo* time,
                                    double a16, double w, double t1) noexcept
{
    const int e = static_cast<int>(engine);
    Engine* owner = view.owner;
    EngineState* state = view.state;
    const StepPattern* pattern = view.pattern;
    const int32_t patternIndex = view.patternIndex;
    ShiftExtent& extent = m_kept[engine].extent;
    // What the call keeps of the pattern holds while the pattern and every
    // count it came from stay: a sub-block where nothing moved reads the
    // extent's first line, not the pattern.
    if (!extent.known || extent.pattern != pattern || extent.slots != StepPattern::GetSlotRevision() ||
        extent.settings != StepPattern::GetSettingsRevision() || extent.layout != Track::GetLayoutRevision() ||
        extent.revision != Step::GetShiftRevision() || extent.on != Step::GetOnRevision())
        Refresh(extent, pattern);
    const double res = extent.resolution;
    const auto n = static_cast<int64_t>(extent.steps);
    const double off = state->GetProcessOffset();

    const double x0 = (w + off) * res;
    const double x1 = (t1 + off) * res;
    const int64_t s = RoundHalfAway(x0);
    Track* const* tracks = pattern ? extent.tracks : kNoTracks;
    const Row* rows = extent.rows;
    const bool anyShort = extent.anyShort;

    // Every step that can fall into the window, however many it spans; the
    // candidate at s keeps the display and wrap bookkeeping, which is all
    // there is to do while no step is on and nothing records.
    const bool bookkeepingOnly = !pattern || (extent.walked == 0 && !time->IsRecording());
    // Only the walk over the tracks reads these.
    const SwingTemplate& swing = owner->GetSwingTemplate();
    const unsigned swingSteps = bookkeepingOnly ? 1u : std::max(1u, swing.GetNumberOfSteps());
    const double depth = bookkeepingOnly ? 0.0 : view.depth;
    const bool erase = !bookkeepingOnly && view.padMode == Engine::Normal && state->IsNoteEraseEnabled();
    const bool gate = !bookkeepingOnly && state->IsGateEnabled();
    bool wrapped = false;
    int solo = kSoloUnknown;
    // The walk's alone too: the library's floor is a call on this target.
    const int64_t behind = bookkeepingOnly ? s : static_cast<int64_t>(std::floor(x0));
    const int64_t first = bookkeepingOnly ? s : std::min<int64_t>(behind - 1, s);
    const int64_t last = bookkeepingOnly ? s : std::max<int64_t>(static_cast<int64_t>(std::ceil(x1)) + 1, s);
    // The candidates' places in the pattern step on by one: one division for
    // the call, not one a candidate, and none while the first candidate and
    // the step count are those of the last call (a step lasts many calls).
    if (extent.firstCandidate != first)
    {
        extent.firstPlace = static_cast<uint32_t>(PositiveModulo(first, n));
        extent.firstCandidate = first;
    }
    int64_t nextPlace = extent.firstPlace;
    for (int64_t c = first; c <= last; ++c)
    {
        const int64_t l = nextPlace;
        if (++nextPlace == n) nextPlace = 0;
        // Before the song's start, the place in the pattern's first pass.
        const int64_t u = c < 0 ? l : c;
        const bool centre = c == s;

        if (centre && l != state->GetCurrentLimitedStep())
        {
            const int32_t previous = state->GetCurrentLimitedStep();
            if (previous > l)
            {
                if (current)
                    if (auto* port = m_delegate->GetMessagePort())
                        port->PostMessageToEditor(MessageType::e_updatePatternCycled,
                                                  {e, -1, -1, patternIndex, -1, previous}, {});
                owner->ResetLastPlayedLayer();
                // Not 64 pads' graphs (six lines each) while they all still
                // hold what the last wrap left.
                if (const uint32_t records = PadState::GetGraphRecordRevision();
                    !view.cleared || view.clearedAt != records)
                {
                    for (unsigned pad = 0; pad < kNumberOfTracks; ++pad)
                        state->GetPadState(pad).ClearGraphRecordLastCC();
                    view.cleared = true;
                    view.clearedAt = records;
                }
                wrapped = true;
            }
            state->SetCurrentLimitedStep(static_cast<int32_t>(l));
            state->SetIndexOfRecordingStep(static_cast<int32_t>(l));
            // Only a short track may show another step: its kept row, not
            // the 64 tracks' lines or rows a step.
            const uint64_t shortTracks = pattern && anyShort ? extent.shortTracks : 0;
            for (int i = 0; i < kNumberOfTracks; ++i)
            {
                int64_t shown = l;
                if (shortTracks >> i & 1)
                {
                    const int64_t length = rows[i].length;
                    if (state->IsTrackLooping(i) || (u >= length && l >= length)) shown = u % length;
                }
                state->SetCurrentStep(static_cast<int32_t>(shown), i);
            }
        }
        if (!pattern) continue;

        const bool recordControllers = centre && time->IsRecording() && !wrapped;
        // Off steps only take recorded controllers; a track with no step on
        // that is not short has nothing else to do.
        uint64_t visit = recordControllers ? ~uint64_t{0} : extent.walked;
        if (visit == 0) continue;
        const double base = swing.GetStepValue(static_cast<unsigned>(l) % swingSteps) * depth;
        // A Shift moves a step by at most one step either way: a candidate
        // that cannot reach the window has nothing to do unless it records
        // or erases.
        const double grid = static_cast<double>(c) + base;
        const bool reachable = grid - 1.0 < x1 && grid + 1.0 >= x0;
        // A held note erases the steps next to the nearest one, and at fast
        // tempos every step the window passes; not the look-ahead beyond.
        const bool erasable =
            erase && ((c >= s - 1 && c <= s + 1) || (c >= behind && static_cast<double>(c) < x1));
        if (!reachable && !recordControllers && !erasable) continue;
        // No step's shift reaches the window: only the start of the short
        // tracks' own loops is left to do.
        if (!recordControllers && !erasable &&
            (grid + extent.highest < x0 - kOnTheBound || grid + extent.lowest >= x1 - kOnTheBound))
        {
            if (anyShort && c >= behind && static_cast<double>(c) < x1)
                for (uint64_t rest = extent.shortTracks; rest != 0; rest &= rest - 1)
                {
                    const int i = std::countr_zero(rest);
                    const int64_t length = rows[i].length;
                    if (u >= length && l >= length) state->SetTrackLooping(true, i);
                }
            continue;
        }
        if (!recordControllers && extent.placed)
        {
            // Nor does any step on at this place: nothing to do here at all.
            const Place& place = extent.places[l];
            if (!erasable &&
                (!(place.lowest <= place.highest) || grid + (place.highest * 2.0 - 1.0) < x0 - kOnTheBound ||
                 grid + (place.lowest * 2.0 - 1.0) >= x1 - kOnTheBound))
                continue;
            // Every track plays or erases only its step at this place: only
            // those with it on are visited.
            visit &= place.on;
        }
        for (; visit != 0; visit &= visit - 1)
        {
            const auto i = static_cast<unsigned>(std::countr_zero(visit));
            Track* track = tracks[i];
            if (!track) continue;
            const Row& row = rows[i];
            const int64_t length = row.length;
            int64_t t = l;
            if (length > 0 && length < n)
            {
                if (state->IsTrackLooping(static_cast<int>(i)))
                    t = u % length;
                else if (u < length || l < length)
                    t = l;
                else
                {
                    // Only a grid position this window reaches starts the
                    // track's own loop: neither one from before playback nor
                    // the look-ahead past the window.
                    if (c >= behind && static_cast<double>(c) < x1)
                        state->SetTrackLooping(true, static_cast<int>(i));
                    t = u % length;
                }
            }
            Step* step = t < row.allocated ? row.steps + t : nullptr;
            // An off step neither plays nor erases: only recording writes it.
            if (!step || (!recordControllers && !step->IsStepOn())) continue;

            PadState& padState = state->GetPadState(i);
            if (recordControllers && padState.IsGraphRecordLastCCDirty())
            {
                int32_t remembered[Step::kNumberOfGraphItems];
                padState.GetGraphRecordLastCC(remembered);
                for (int g = 0; g < Step::kNumberOfGraphItems; ++g)
                    if (remembered[g] != -1)
                        step->SetGraphStatus(static_cast<Step::StepGraphItems>(g),
                                             static_cast<float>(remembered[g]) * (1.0f / 127.0f));
                padState.ClearGraphRecordLastCC();
            }

            // The step's time in pattern steps; a Shift of 0.5 sits on the grid.
            const double at = grid + (step->GetGraphStatus(Step::Shift) * 2.0 - 1.0);
            const bool on = step->IsStepOn();
            const bool due = on && gate && x0 - kOnTheBound <= at && at < x1 - kOnTheBound &&
                             state->GetPadSupression(static_cast<int>(i)) <= 0;
            const Pad* pad = due ? m_delegate->GetPadPtr(e, static_cast<int>(i)) : nullptr;
            if (due && !IsHeldByTie(row.steps, t, pad))
            {
                const float p = step->GetGraphStatus(Step::Probability);
                bool plays = true;
                if (std::fabs(p - 1.0f) > 1e-6f)
                {
                    const float noise = std::clamp(m_randomiser.GetWhite(0.0f, 1.0f), 0.0f, 1.0f);
                    plays = noise <= p * 0.99f + 0.01f;
                }
                if (plays)
                {
                    if (solo == kSoloUnknown) solo = AnySoloed(tracks) ? kSoloSomewhere : kSoloNowhere;
                    // The track, its step and the pad are known: straight to the notes.
                    const double sps = a16 / res;
                    PlayNotes(*step, track, pad, patternIndex, static_cast<int>(t), i, engine, sps,
                              std::max(0.0, (at - x0) * sps), 0, 0.0, false, 0.0, solo);
                }
            }
            if (erasable && on && state->IsNoteOn(static_cast<int>(i)))
            {
                if (auto* port = m_delegate->GetMessagePort())
                {
                    const int pad = static_cast<int>(i);
                    const int stepIndex = static_cast<int>(t);
                    port->PostMessageToSynth(MessageType::e_setStepOff, {e, pad, -1, patternIndex, pad, stepIndex},
                                             {true});
                    port->PostMessageToEditor(MessageType::e_updateStepErased,
                                              {e, pad, -1, patternIndex, pad, stepIndex},
                                              {step->GetGraphStatus(Step::Volume),
                                               step->GetGraphStatus(Step::Duration), step->IsTiedToPrevious()});
                }
            }
        }
    }
}

void StepSequencer::StartVoice(int step, unsigned pad, unsigned engine, double samplesPerStep, double offset,
                               unsigned velocity, double pitch, bool live, double shift) noexcept
{
    StartNotes(step, pad, engine, samplesPerStep, offset, velocity, pitch, live, shift, kSoloUnknown);
}

void StepSequencer::StartNotes(int step, unsigned pad, unsigned engine, double samplesPerStep, double offset,
                               unsigned velocity, double pitch, bool live, double shift, int solo) noexcept
{
    if (!m_delegate || engine >= kNumberOfEngines || pad >= kNumberOfTracks) return;
    const int e = static_cast<int>(engine);
    const EngineState* state = m_delegate->GetEngineStatePtr(e);
    if (!state) return;
    const int32_t patternIndex = state->GetCurrentPattern();
    const Track* track = m_delegate->GetTrackPtr(e, patternIndex, static_cast<int>(pad));

    // A note without a step of its own plays a default step; only then is one
    // made (on the stack).
    const Pad* owner = m_delegate->GetPadPtr(e, static_cast<int>(pad));
    if (const Step* source = track && step >= 0 ? track->GetStep(step) : nullptr)
        return PlayNotes(*source, track, owner, patternIndex, step, pad, engine, samplesPerStep, offset, velocity,
                         pitch, live, shift, solo);
    const Step blank;
    PlayNotes(blank, track, owner, patternIndex, step, pad, engine, samplesPerStep, offset, velocity, pitch, live,
              shift, solo);
}

void StepSequencer::PlayNotes(const Step& note, const Track* track, const Pad* owner, int32_t patternIndex, int step,
                              unsigned pad, unsigned engine, double samplesPerStep, double offset,
                              unsigned velocity, double pitch, bool live, double shift, int solo) noexcept
{
    IQuellixHost* host = m_delegate->GetTorvaAsQuellixHost();
    const auto hear = [&](int slot, Modulator& modulator) {
        modulator.NoteOn(engine, pad, *host);
        if (modulator.WillTriggerOnPad(engine, pad))
            if (auto* port = m_delegate->GetMessagePort())
                port->PostGlobalMessageToEditor(MessageType::e_updateModulationSourceTriggered,
                                                {static_cast<int32_t>(slot + kModulatorNoticeBase)});
    };
    if (m_inProcess && !m_slotsKnown)
    {
        // Once for every note of the call.
        m_slotCount = 0;
        if (host)
            for (int slot = 0; slot < kNumberOfModulators; ++slot)
                if (Modulator* modulator = m_delegate->GetGlobalModulator(slot).get())
                    m_slots[m_slotCount++] = {slot, modulator};
        m_slotsKnown = true;
    }
    if (m_slotsKnown)
        for (int k = 0; k < m_slotCount; ++k) hear(m_slots[k].slot, *m_slots[k].modulator);
    else if (host)
        for (int slot = 0; slot < kNumberOfModulators; ++slot)
            if (Modulator* modulator = m_delegate->GetGlobalModulator(slot).get()) hear(slot, *modulator);

    if (!live)
    {
        const bool audible = solo == kSoloUnknown ? GetTrackPlaybackStatusFromMuteSolo(engine, patternIndex, pad)
                                                  : track && !track->IsMuted() &&
                                                        (track->IsSoloed() || solo == kSoloNowhere);
        if (!audible) return;
    }

    if (!live)
        velocity = track ? Convertor::ConvertNormalisedValueToVelocity(
                               Convertor::ConvertGraphValueToSynthesisVariant(&note, track, Step::Volume, true))
                         : 127u;
    int repeats = 1;
    if (track)
        repeats = Convertor::ConvertNormalisedValueToRepeats(
            Convertor::ConvertGraphValueToSynthesisVariant(&note, track, Step::Repeats, true));
    if (live && repeats > 1) repeats = 1;
    if (repeats <= 0) return;
    const double interval = samplesPerStep / static_cast<double>(repeats);
    offset = std::max(0.0, offset);

    double length = -1.0;
    if (!live)
    {
        if (repeats >= 2)
            length = note.GetGraphStatus(Step::Duration) * interval;
        else if (step >= 0 && track)
        {
            // A tie chain never wraps past the track's end.
            const int steps = static_cast<int>(track->GetNumberOfSteps());
            int tied = 0;
            float lastDuration = note.GetGraphStatus(Step::Duration);
            for (int next = step + 1; next < steps; ++next)
            {
                const Step* following = track->GetStep(next);
                if (!following || !following->IsStepOn() || !following->IsTiedToPrevious()) break;
                ++tied;
                lastDuration = following->GetGraphStatus(Step::Duration);
            }
            length = (static_cast<double>(tied) + lastDuration) * samplesPerStep;
        }
        else
            length = samplesPerStep;
    }

    VoiceManager* voices = m_delegate->GetVoiceManager();
    if (!voices) return;
    unsigned linked[kNumberOfTracks];
    unsigned links = 0;
    if (owner)
        for (uint64_t rest = owner->GetLinks() & ~(uint64_t{1} << pad); rest != 0; rest &= rest - 1)
            linked[links++] = static_cast<unsigned>(std::countr_zero(rest));
    for (int j = 0; j < repeats; ++j)
    {
        const double start = offset + static_cast<double>(j) * interval;
        voices->NoteOn(pad, engine, step, patternIndex, live, velocity, start, length, shift, pitch);
        for (unsigned k = 0; k < links; ++k)
            voices->NoteOn(linked[k], engine, step, patternIndex, live, velocity, start, length, shift, pitch);
    }
}

bool StepSequencer::GetTrackPlaybackStatusFromMuteSolo(unsigned engine, int pattern, unsigned pad) const noexcept
{
    if (!m_delegate) return false;
    const int e = static_cast<int>(engine);
    const StepPattern* owner = m_delegate->GetPatternPtr(e, pattern);
    if (!owner || pad >= kNumberOfTracks) return false;
    const Track* track = owner->GetTrackPtr(pad);
    if (!track || track->IsMuted()) return false;
    if (track->IsSoloed()) return true;
    for (unsigned i = 0; i < kNumberOfTracks; ++i)
    {
        if (i == pad) continue;
        const Track* other = owner->GetTrackPtr(i);
        if (other && other->IsSoloed()) return false;
    }
    return true;
}
