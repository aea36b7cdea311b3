/*
 * Plays the song by turning its parts into starts and stops with sample deltas, and follows the
 * transport, the loop and song recording. At the start of a block the parts in the coming stretch
 * of song time are queued in delta order; ComputeBlockEnd then gives the sample to split at,
 * Process sends what is due there, and ProcessEndOfBlock moves the rest into the next block.
 * m_nextCue marks how far the song has been searched, and m_loopWrapped tells later blocks that
 * the loop end was already passed. The editor is kept informed through notices and track copies
 * sent over the port.
 */
#include "SongSequencer.h"

#include "Engine.h"
#include "EngineState.h"
#include "IMemoryManagerDelegate.h"
#include "ISongSequencerDelegate.h"
#include "LifecycleTrace.h"
#include "MemoryManager.h"
#include "Message.h"
#include "MessagePort.h"
#include "MessageType.h"
#include "StepPattern.h"
#include "TimeInfo.h"
#include "Torva.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using MT = MessageType::EMessageType;
using VFoundation::SValue;

V_IMPLEMENT_CLASS(SongSequencer, SelfSerializableObject)

namespace {

// A stop is aimed this many quarter notes before a part's end. It is a little less than one tick
// of 1/960, so the stop still falls after the tick before the end.
constexpr double kStopAhead = 1.0 / 1024.0;
// A larger gap than this between the expected and the actual position counts as a jump. It is also
// how far past a host cycle's end the position may lie before a crossing is ruled out.
constexpr double kJumpQN = 0.5;

// The sample at or after x: a time that falls on a sample stays there even
// when the position it is measured from carries rounding noise.
double CeilSamples(double x) noexcept { return std::ceil(x - 1e-6); }

// t wrapped into [s, e); a loop whose end is not after its start wraps
// nothing, and a time at the end stays there.
double Wrap(double t, double s, double e) noexcept
{
    // Loop 4 to 8: 9 gives 5, and 17 also gives 5, because fmod takes out whole passes; 8 stays 8.
    return t > e && e > s ? s + std::fmod(t - e, e - s) : t;
}

} // namespace

// The type takes no part, so changes equal in delta, track, pattern and phase run in the order
// they were queued.
bool SongSequencer::TrackChange::CompareDelta(const TrackChange& a, const TrackChange& b) noexcept
{
    if (a.delta != b.delta) return a.delta < b.delta;
    if (a.track != b.track) return a.track < b.track;
    if (a.pattern != b.pattern) return a.pattern < b.pattern;
    return a.phase < b.phase;
}

SongSequencer::SongSequencer() : SelfSerializableObject(TheClass()), m_song(Song::NewTyped()), m_nextCue(SongPart::kInvalidTime)
{
    // The part's class record is made here, not by the first part the audio
    // thread makes.
    SongPart::TheClass();
    // -1 marks a track with no pattern being recorded; RecordAllPatternStops skips such tracks.
    for (auto& pattern : m_recordingPattern) pattern.store(-1, std::memory_order_relaxed);
    LifecycleTrace::Record("+SongSequencer");
}

SongSequencer::~SongSequencer() { LifecycleTrace::Record("-SongSequencer"); }

void SongSequencer::SetTorva(Torva* torva)
{
    if (torva)
        SetDelegates(torva, torva->GetMessagePort(), torva);
    else
        SetDelegates(nullptr, nullptr, nullptr);
}

void SongSequencer::SetDelegates(ISongSequencerDelegate* delegate, Port* port, IMemoryManagerDelegate* memory) noexcept
{
    m_delegate = delegate;
    m_port = port;
    m_memory = memory;
}

const TimeInfo* SongSequencer::Time() const noexcept { return m_delegate ? m_delegate->GetTimeInfo() : nullptr; }

const TimeInfo* SongSequencer::GetTimeInfo() const noexcept { return Time(); }

// --- loop and position

bool SongSequencer::IsHostLoopEnabled() const noexcept
{
    const TimeInfo* time = Time();
    return time && time->IsCycleActive();
}

bool SongSequencer::IsLoopActive() const noexcept { return IsHostLoopEnabled() || IsInternalLoopEnabled(); }

double SongSequencer::GetCurrentLoopStartQN() const noexcept
{
    // Time() can be used unchecked here, since a null one makes IsHostLoopEnabled false.
    return IsHostLoopEnabled() ? Time()->GetCycleStart() : GetInternalLoopStartQN();
}

double SongSequencer::GetCurrentLoopEndQN() const noexcept
{
    return IsHostLoopEnabled() ? Time()->GetCycleEnd() : GetInternalLoopEndQN();
}

// Gives the position the song is heard at. A stopped transport gives the last stop time whatever t
// is. An active host cycle takes precedence over the internal loop, and when slaved to the host t
// is returned as it is, so callers can see a position beyond the cycle end.
double SongSequencer::GetPpqPosAccountingForInternalLoop(double t) const noexcept
{
    const TimeInfo* time = Time();
    if (!time) return t;
    if (!time->IsPlaying()) return GetLastStopTimeQN();
    if (time->IsCycleActive())
    {
        if (m_delegate->IsSlavedToHost()) return t;
        return Wrap(t, time->GetCycleStart(), time->GetCycleEnd());
    }
    return IsInternalLoopEnabled() ? Wrap(t, GetInternalLoopStartQN(), GetInternalLoopEndQN()) : t;
}

double SongSequencer::GetEffectivePpqPos() const noexcept
{
    const TimeInfo* time = Time();
    if (!time || !time->IsPlaying()) return GetLastStopTimeQN();
    return GetPpqPosAccountingForInternalLoop(time->GetSongPosition());
}

// Folds t without asking whether the transport runs, so the stop path can work out a new stop time
// instead of getting the old one back. Outside song mode t is returned unchanged.
double SongSequencer::FoldTime(double t) const noexcept
{
    if (IsActive() && IsLoopActive() && t > GetCurrentLoopEndQN())
        return Wrap(t, GetCurrentLoopStartQN(), GetCurrentLoopEndQN());
    return t;
}

void SongSequencer::SetInternalLoopActive(bool on) noexcept
{
    if (on == IsInternalLoopEnabled()) return;
    // Read before the flag changes, because the wrapping depends on it. In a loop from 4 to 8 a
    // raw position of 9 is heard at 5; with the loop off, playback would be at 9 unless 5 is
    // posted as the current time.
    const double position = GetEffectivePpqPos();
    m_loopEnabled.store(on, std::memory_order_relaxed);
    if (!on && m_delegate && !m_delegate->IsSlavedToHost() && m_port)
        m_port->PostGlobalMessageToSynth(MT::e_setCurrentTime, {position});
    PostToEditor(MT::e_songStateChanged);
}

void SongSequencer::SetInternalLoopRange(double start, double end, bool movePlayhead) noexcept
{
    const TimeInfo* time = Time();
    // Folded with the old range, so this must come before the new bounds are stored.
    const double position = GetPpqPosAccountingForInternalLoop(time ? time->GetSongPosition() : 0.0);
    const double newStart = SongPart::QuantizeTimeRound(start);
    const double newEnd = SongPart::QuantizeTimeRound(end);
    m_loopStart.store(newStart, std::memory_order_relaxed);
    m_loopEnd.store(newEnd, std::memory_order_relaxed);
    // The position is posted only if it lies in the new range. Heard at 5, a new range of 4 to 6
    // posts 5, while 6 to 8 posts nothing.
    if (movePlayhead && position >= newStart && position < newEnd && m_port && m_delegate)
    {
        m_port->PostGlobalMessageToSynth(MT::e_setCurrentTime, {position});
        m_delegate->ProcessMessages();
    }
    PostToEditor(MT::e_songStateChanged);
}

// --- the block

void SongSequencer::ProcessStartOfBlock(double position, unsigned samples, unsigned offset) noexcept
{
    const TimeInfo* time = Time();
    if (!time) return;
    if (time->HasCycleChanged() || time->HasTimeSignatureChanged() || time->HasPositionJumped())
        PostToEditor(MT::e_songStateChanged);
    // Copies that found no message or no room in the queue are tried again once per block.
    PostHeldTracks();
    CueUpTrackChanges(position, samples, offset);
}

// Searches the song from m_nextCue to this block's end, rounded up to the grid, and queues what
// each track's parts call for. A range that crosses the loop end is split into the loop's tail and
// its head or, when it lies wholly beyond the end, shifted back by one loop length. position is
// the song time of the block's first sample, and offset is added to each delta.
void SongSequencer::CueUpTrackChanges(double position, unsigned samples, unsigned offset) noexcept
{
    const TimeInfo& time = *Time();
    if (!time.IsPlaying()) return;
    const double playing = GetPpqPosAccountingForInternalLoop(position);
    double pos = playing;
    const double bps = time.BeatsPerSample();
    const double loopStart = GetCurrentLoopStartQN();
    const double loopEnd = GetCurrentLoopEndQN();
    // A loop whose end is not after its start is no loop here.
    const bool loop = IsLoopActive() && loopEnd > loopStart;
    // The loop is widened to whole ticks, since a host's cycle bounds need not lie on the grid.
    const double le = SongPart::QuantizeTimeCeil(loopEnd);
    const double ls = SongPart::QuantizeTimeFloor(loopStart);
    const double posF = SongPart::QuantizeTimeFloor(pos);
    const double loopLength = loopEnd - loopStart;
    const bool changed = time.HasTransportChanged();
    // The first search after construction has no earlier end to go on from and starts at the
    // current tick.
    if (m_nextCue == SongPart::kInvalidTime) m_nextCue = posF;

    double rangeStart = posF;
    double blockEnd = 0.0;
    if (m_loopWrapped && loop && posF >= le && !changed)
    {
        // Still beyond a loop end the previous block already wrapped.
        rangeStart = std::max(SongPart::QuantizeTimeRound(posF - loopLength), m_nextCue);
        pos -= loopLength;
        blockEnd = pos + bps * samples;
    }
    else
    {
        if (!changed && std::fabs(m_nextCue - posF) > kJumpQN)
        {
            // The old patterns end where the search had got to, not at the new position. This call
            // must come before StopRecording: it empties the recording slots, so the stops
            // StopRecording would post at the new position are not sent.
            RecordAllPatternStops(SongPart::QuantizeTimeRound(m_nextCue), IsRecording());
            ClearArmedFlags();
            StopRecording();
            ResyncSong();
            m_nextCue = posF;
        }
        if (m_loopWrapped)
        {
            // Back inside the loop: each pass records parts of its own.
            const bool recording = IsRecording();
            RecordAllPatternStops(SongPart::QuantizeTimeRound(m_nextCue), recording);
            if (recording)
            {
                StopRecording();
                ResyncSong();
                StartRecording();
            }
            else
            {
                ResyncSong();
            }
            m_loopWrapped = false;
        }
        blockEnd = pos + bps * samples;
        // The last range was rounded up and can reach past this block's start; going on from its
        // end keeps the same tick from being cued twice.
        if (!changed && m_nextCue > posF) rangeStart = m_nextCue;
    }

    const double blockEndC = SongPart::QuantizeTimeCeil(blockEnd);
    // A short block may bring no new tick. At 120 BPM and 48 kHz a tick is 25 samples, so a block
    // of 16 can end within a tick that was already searched.
    if (rangeStart >= blockEndC) return;

    bool crossing = false;
    if (loop)
    {
        if (time.IsCycleActive() && m_delegate->IsSlavedToHost())
        {
            // A slaved host's position is not wrapped, so playing on beyond the cycle must not
            // look like a crossing. More than kJumpQN past the end is never one; nearer than that,
            // it counts only once a wrap is under way.
            const double current = time.GetSubBlockPosition();
            if (loopEnd + kJumpQN < current)
                crossing = false;
            else if (m_loopWrapped)
                crossing = blockEndC > le;
            else
                crossing = blockEndC > le && !(current > loopEnd);
        }
        else
        {
            crossing = blockEndC > le;
        }
    }
    bool split = false;
    bool shifted = false;
    double wrappedEnd = 0.0;
    if (crossing)
    {
        // Loop 0 to 4 and a block end of 4.0125: the head of the loop is searched up to 0.0125.
        wrappedEnd = SongPart::QuantizeTimeRound(blockEndC - loopLength);
        // This happens when the last range ended exactly on the loop end. With a loop from 0 to 4,
        // m_nextCue is 4 although the position may still be 3.999, so no tail is left and the
        // search starts at 0.
        if (rangeStart >= le)
        {
            shifted = true;
            rangeStart = std::max(m_nextCue - loopLength,
                                  SongPart::QuantizeTimeRound(SongPart::QuantizeTimeFloor(pos) - loopLength));
            m_loopWrapped = true;
        }
        else
        {
            split = true;
        }
        // A recorded pattern does not run across the loop end: its stop is posted there, and the
        // slots are empty before busy is worked out below.
        RecordAllPatternStops(SongPart::QuantizeTimeRound(le), IsRecording());
    }

    if (IsActive())
    {
        const unsigned bypass = GetBypassTrack();
        for (unsigned t = 0; t < kNumberOfTracks; ++t)
        {
            // Parts are not cued on a track that is being recorded or is armed, as they would cut
            // into the live playing.
            const bool busy = RecordingPattern(t) != -1 || m_armed[t];
            if (t == bypass)
            {
                // The bypassed track ignores its parts. If its gate is closed, its current pattern
                // is started from phase 0 on the block's first sample.
                const EngineState* state = m_delegate->GetEngineState(static_cast<int>(t));
                if (!busy && state && !state->IsGateEnabled())
                    AddTrackChange(TrackChange::Start, t, static_cast<unsigned>(state->GetCurrentPattern()), 0.0,
                                   offset, offset + samples);
                continue;
            }
            if (split)
            {
                if (!busy) CueUpTrackChangesInRange(samples, t, rangeStart, le, pos, false, offset);
                if (t == 0)
                {
                    const double atEnd = CeilSamples(time.SamplesPerBeat() * (le - pos));
                    // Queued with track 0 alone, since one Resync closes the gates of all engines.
                    // With track, pattern and phase all 0, and queued before the head's changes,
                    // it sorts ahead of those on the same sample.
                    AddTrackChange(TrackChange::Resync, 0, 0, 0.0,
                                   static_cast<int64_t>(std::max(0.0, atEnd)) + offset, offset + samples);
                }
                // The loop start ends the armed state, so the head is cued even for a track whose
                // tail was left out.
                m_armed[t] = false;
                // forced is set because the Resync is only queued: the gate still reads open here,
                // and a part spanning the loop start would pass for one already playing.
                CueUpTrackChangesInRange(samples, t, ls, wrappedEnd, pos - loopLength, true, offset);
                m_loopWrapped = true;
            }
            else if (!busy)
            {
                // A shifted range needs a base one loop length earlier. At 3.99 in a loop from 0
                // to 4 the base is -0.01, so time 0 lands 0.01 quarter notes into the block.
                CueUpTrackChangesInRange(samples, t, rangeStart, shifted ? wrappedEnd : blockEndC,
                                         shifted ? playing - loopLength : pos, false, offset);
            }
        }
    }
    // After a crossing the mark is kept in loop time, 0.0125 instead of 4.0125, to match the
    // positions that follow.
    m_nextCue = crossing ? wrappedEnd : blockEndC;
}

// Queues what one track needs in the range from s up to but not including e. base is the song time
// at sample offset, on the same time line as s and e; times before it land on offset itself. At
// 24000 samples per beat, 0.005 after base is 120 samples later.
void SongSequencer::CueUpTrackChangesInRange(unsigned samples, unsigned track, double s, double e, double base,
                                             bool forced, unsigned offset) noexcept
{
    const EngineState* state = m_delegate->GetEngineState(static_cast<int>(track));
    const SongTrack* songTrack = m_song->GetTrack(track);
    if (!state || !songTrack) return;
    const double spb = Time()->SamplesPerBeat();
    const int64_t blockLength = static_cast<int64_t>(offset) + samples;
    const auto deltaAt = [&](double t) noexcept {
        return static_cast<int64_t>(std::max(0.0, CeilSamples(spb * (t - base)))) + offset;
    };
    const bool gate = state->IsGateEnabled();
    const unsigned current = static_cast<unsigned>(state->GetCurrentPattern());
    // Only the last overlapping part counts. An empty part plays nothing: it
    // counts as no part.
    const SongPart* last = songTrack->GetLastPartOverlappingTimeRangeExclusive(s, e);
    if (!last || last->GetPattern() == SongPart::kEmptyPattern)
    {
        // An open gate means something still sounds, so it is stopped where the range begins. A
        // pattern being recorded is left alone.
        if (gate && RecordingPattern(track) == -1)
            AddTrackChange(TrackChange::Stop, track, current, 0.0, deltaAt(s), blockLength);
        return;
    }
    const SongPart& part = *last;
    const double ps = part.GetStartTime();
    const double pe = part.GetEndTime();
    const unsigned pattern = part.GetPattern();
    // The part began earlier and lasts through the range. If it is not playing yet it is joined
    // midway: a part from 4 with phase 1, joined at 6, starts at phase 3.
    if (ps < s && pe >= e)
    {
        const bool playing = !forced && gate && current == pattern;
        if (!playing)
        {
            if (!IsStartQueued(track, pattern))
                AddTrackChange(TrackChange::Start, track, pattern, part.GetPhase() + (s - ps), deltaAt(s),
                               blockLength);
            return;
        }
    }
    // Just before the end, and never raised to the next sample: the stop
    // lands inside the part.
    const auto stopAt = [&](double end) noexcept {
        // For an end at 1.0 with base 0 and 24000 samples per beat this gives sample 23976, not
        // 24000.
        return static_cast<int64_t>(std::trunc(spb * (end - kStopAhead - base))) + offset;
    };
    if (s <= ps && ps < e)
    {
        // A part that ends in this range before the last one starts still
        // stops at its own end: else it plays on up to the start, and a
        // step on its end sounds where the start rounds up to a sample.
        double before = -1.0;
        for (const SongPart& other : songTrack->GetAllPartsConst())
            if (&other != &part && other.GetPattern() < SongPart::kEmptyPattern && other.GetEndTime() > s &&
                other.GetEndTime() <= ps)
                before = std::max(before, other.GetEndTime());
        const int64_t start = deltaAt(ps);
        // A stop that would fall before the block moves to its first sample. It is queued only
        // when it comes before the start, which otherwise takes over by itself.
        const int64_t stopBefore = std::max<int64_t>(stopAt(before), offset);
        if (gate && before >= 0.0 && stopBefore < start)
            AddTrackChange(TrackChange::Stop, track, current, 0.0, stopBefore, blockLength);
        AddTrackChange(TrackChange::Start, track, pattern, part.GetPhase(), start, blockLength);
        return;
    }
    // A playing part that ends exactly on e also gets here: its end is outside the range, but its
    // stop is 1/1024 earlier and so inside.
    const double stop = pe - kStopAhead;
    if (s <= stop && stop < e && gate) AddTrackChange(TrackChange::Stop, track, pattern, 0.0, stopAt(pe), blockLength);
}

// The engine's state shows a start only after it has been processed. A start rounded into the next
// block is still waiting when that block is cued, and would be queued twice without this test.
bool SongSequencer::IsStartQueued(unsigned track, unsigned pattern) const noexcept
{
    for (int i = 0; i < m_queueSize; ++i)
        if (m_queue[i].type == TrackChange::Start && m_queue[i].track == track && m_queue[i].pattern == pattern)
            return true;
    return false;
}

// Inserts one change in delta order and returns false if it is refused. The empty pattern, 25, is
// refused as well, so callers must turn an empty part into a stop first.
bool SongSequencer::AddTrackChange(TrackChange::Type type, unsigned track, unsigned pattern, double phase,
                                   int64_t delta, int64_t blockLength) noexcept
{
    if (delta < 0) delta = 0;
    // With a block length of 64, 128 stays as it is and 129 becomes 64, the first sample after the
    // block.
    if (delta > 2 * blockLength) delta = blockLength;
    if (track >= kNumberOfTracks)
    {
        std::fprintf(stderr, "Error: unexpected track in track change %d\n", static_cast<int>(track));
        return false;
    }
    if (pattern >= SongPart::kNumberOfPatterns)
    {
        std::fprintf(stderr, "Error: unexpected pattern in track change %d\n", static_cast<int>(pattern));
        return false;
    }
    // Must come before the shift below, which writes one slot past the present end. A change that
    // finds the queue full is dropped.
    if (m_queueSize >= kQueueRoom) return false;
    TrackChange change;
    change.type = type;
    change.track = track;
    change.pattern = pattern;
    change.phase = phase;
    change.delta = static_cast<int32_t>(std::min<int64_t>(delta, INT32_MAX));
    // After every equal change: equal ones keep the order they came in.
    TrackChange* end = m_queue + m_queueSize;
    TrackChange* at = std::upper_bound(m_queue, end, change, TrackChange::CompareDelta);
    std::move_backward(at, end, end + 1);
    *at = change;
    ++m_queueSize;
    return true;
}

unsigned SongSequencer::ComputeBlockEnd(unsigned from, unsigned limit) const noexcept
{
    for (int i = 0; i < m_queueSize; ++i)
    {
        // Changes at from belong to the sub-block that starts there. The queue is sorted, so the
        // first later one is the nearest: with deltas 0, 40 and 90 and a limit of 64, from 0 gives
        // 40 and from 40 gives 64.
        if (m_queue[i].delta <= static_cast<int64_t>(from)) continue;
        return std::min(static_cast<unsigned>(m_queue[i].delta), limit);
    }
    return limit;
}

void SongSequencer::Process(unsigned from, unsigned to) noexcept { ProcessTrackChanges(from, to); }

void SongSequencer::ProcessTrackChanges(unsigned from, unsigned to) noexcept
{
    int taken = 0;
    // Takes the run at the front that is due exactly at from. This relies on sub-blocks ending at
    // each queued delta, as ComputeBlockEnd arranges: a change left behind from would stay in
    // front and hold up the rest.
    while (taken < m_queueSize && m_queue[taken].delta == static_cast<int64_t>(from))
    {
        const TrackChange change = m_queue[taken++];
        ActivateTrackChange(change);
    }
    if (taken == 0) return;
    if (taken == m_queueSize)
    {
        m_queueSize = 0;
        return;
    }
    std::move(m_queue + taken, m_queue + m_queueSize, m_queue);
    m_queueSize -= taken;
    for (int i = 0; i < m_queueSize; ++i)
    {
        // What remains must lie at or after to, or the sub-block would run past it. If not, the
        // whole queue is dropped with a trace line.
        if (m_queue[i].delta >= static_cast<int64_t>(to)) continue;
        std::fprintf(stderr, "Error: song change at delta %d inside the sub-block %u to %u\n", m_queue[i].delta, from,
                     to);
        m_queueSize = 0;
        return;
    }
}

void SongSequencer::ActivateTrackChange(const TrackChange& change) noexcept
{
    if (change.track >= kNumberOfTracks)
    {
        std::fprintf(stderr, "Error: unexpected track selected %d\n", static_cast<int>(change.track));
        return;
    }
    if (change.pattern >= SongPart::kNumberOfPatterns)
    {
        std::fprintf(stderr, "Error: unexpected pattern selected %d\n", static_cast<int>(change.pattern));
        return;
    }
    const int32_t track = static_cast<int32_t>(change.track);
    const int32_t pattern = static_cast<int32_t>(change.pattern);
    switch (change.type)
    {
    case TrackChange::Stop:
        m_delegate->PostMessageToSynthImmediate(MT::e_stopPattern, track, -1, -1, pattern, -1, -1, SValue(true),
                                                SValue(), SValue());
        break;
    case TrackChange::Resync: ResyncSong(); break;
    case TrackChange::Start:
        // The order is power, select, start, so the pattern is selected before the start message
        // brings its phase in quarter notes.
        m_delegate->PostMessageToSynthImmediate(MT::e_setPatternPowerState, track, -1, -1, pattern, -1, -1,
                                                SValue(true), SValue(true), SValue());
        m_delegate->PostMessageToSynthImmediate(MT::e_selectPattern, track, -1, -1, pattern, -1, -1, SValue(true),
                                                SValue(), SValue());
        m_delegate->PostMessageToSynthImmediate(MT::e_startPattern, track, -1, -1, pattern, -1, -1, SValue(true),
                                                SValue(change.phase), SValue());
        break;
    }
}

// Rounding the search up to the grid can leave changes beyond the block. They are rebased here:
// delta 70 after 64 frames becomes 6. One that should already have run empties the queue.
void SongSequencer::ProcessEndOfBlock(unsigned frames) noexcept
{
    for (int i = 0; i < m_queueSize; ++i)
    {
        if (m_queue[i].delta < static_cast<int64_t>(frames))
        {
            std::fprintf(stderr, "Error: Process end of block bad delta %d for block ending %d\n", m_queue[i].delta,
                         static_cast<int>(frames));
            m_queueSize = 0;
            return;
        }
    }
    for (int i = 0; i < m_queueSize; ++i) m_queue[i].delta -= static_cast<int32_t>(frames);
}

void SongSequencer::ProcessTransportChange(bool started) noexcept
{
    const TimeInfo* time = Time();
    if (started)
    {
        PostToEditor(MT::e_songStartNewRetroRecord);
        if (!IsActive()) return;
        if (GetRecordState() == kRecordArmed) StartRecording();
        ClearArmedFlags();
        return;
    }
    // Changes still waiting belong to the run that has just ended and must not sound at the next
    // start.
    m_queueSize = 0;
    const double stoppedAt = FoldTime(time ? time->GetSongPosition() : 0.0);
    // Posted while IsRecording still tells the truth; the later StopRecording then finds the slots
    // empty and posts no second set of stops.
    RecordAllPatternStops(SongPart::QuantizeTimeRound(stoppedAt), IsRecording());
    SetLastStopTimeQN(stoppedAt);
    if (!IsActive()) return;
    if (IsRecording()) StopRecording();
    ClearArmedFlags();
}

void SongSequencer::ClearArmedFlags() noexcept
{
    for (bool& armed : m_armed) armed = false;
}

// --- song mode, bypass, recording

void SongSequencer::SetActive(bool active) noexcept
{
    if (!active && GetRecordState() != kRecordOff) StopRecording();
    if (active != IsActive())
    {
        // Stored before the work below, because FoldTime, ResyncSong and the cueing all look at
        // it. FoldTime, for one, folds into the loop only in song mode.
        m_active.store(active, std::memory_order_relaxed);
        const TimeInfo* time = Time();
        const bool recordSwitch = time && time->IsRecording();
        if (active)
        {
            RecordAllPatternStops(SongPart::QuantizeTimeRound(FoldTime(time ? time->GetSongPosition() : 0.0)),
                                  IsRecording());
            for (int e = 0; e < kNumberOfTracks; ++e)
                if (EngineState* state = m_delegate ? m_delegate->GetEngineState(e) : nullptr)
                    state->SetNeedsResync(true);
            if (recordSwitch) StartRecording();
        }
        else
        {
            if (recordSwitch) StopRecording();
            // Patterns run live again.
            for (int e = 0; e < kNumberOfTracks; ++e)
                if (EngineState* state = m_delegate ? m_delegate->GetEngineState(e) : nullptr)
                {
                    state->SetNeedsResync(true);
                    state->SetGateEnabled(true);
                }
        }
        if (m_port) m_port->PostGlobalMessageToEditor(MT::e_songActiveChanged, {active});
    }
    // Sent even when the mode did not change.
    PostToEditor(MT::e_songStateChanged);
}

// Closes the gates so that the next cueing takes no part as already playing: a part under the
// playhead gets a new start, with its phase worked out from the position.
void SongSequencer::ResyncSong() noexcept
{
    if (!IsActive() || !m_delegate) return;
    for (int e = 0; e < kNumberOfTracks; ++e)
        if (EngineState* state = m_delegate->GetEngineState(e)) state->SetGateEnabled(false);
}

void SongSequencer::SetBypassTrack(unsigned track) noexcept
{
    const unsigned previous = GetBypassTrack();
    if (track > kNoBypassTrack || track == previous || !m_delegate) return;
    // The engine leaving the song is started if its gate is closed, so that it plays live. The
    // engine handed back is stopped if its gate is open; later cueing starts it again when a part
    // calls for it.
    if (track < kNoBypassTrack && IsActive())
    {
        const EngineState* state = m_delegate->GetEngineState(static_cast<int>(track));
        if (state && !state->IsGateEnabled() && m_port)
            m_port->PostMessageToSynth(MT::e_startPattern,
                                       {static_cast<int32_t>(track), -1, -1, state->GetCurrentPattern(), -1, -1},
                                       {true, EngineState::kNoPhaseResync});
    }
    if (previous < kNoBypassTrack && IsActive())
    {
        const EngineState* state = m_delegate->GetEngineState(static_cast<int>(previous));
        if (state && state->IsGateEnabled() && m_port)
            m_port->PostMessageToSynth(MT::e_stopPattern,
                                       {static_cast<int32_t>(previous), -1, -1, state->GetCurrentPattern(), -1, -1},
                                       {true});
    }
    m_bypassTrack.store(track, std::memory_order_relaxed);
}

// Posts a stop for each track with a recording pattern and then empties the slots, so a second
// call posts nothing. Callers use this to fix the stop time before calling StopRecording.
void SongSequencer::RecordAllPatternStops(double time, bool recording) noexcept
{
    for (unsigned t = 0; t < kNumberOfTracks; ++t)
    {
        const int pattern = RecordingPattern(t);
        if (pattern == -1) continue;
        if (m_port)
            m_port->PostMessageToEditor(MT::e_songPatternStopped, {static_cast<int32_t>(t), -1, -1, pattern, -1, -1},
                                        {time, recording});
    }
    for (unsigned t = 0; t < kNumberOfTracks; ++t) SetRecordingPattern(t, -1);
}

void SongSequencer::StartRecording() noexcept
{
    const TimeInfo* time = Time();
    if (IsRecording() || !time) return;
    // Patterns left over from before are closed with the recording flag false, ahead of the state
    // change, so their stops do not count as recorded.
    RecordAllPatternStops(FoldTime(time->GetSongPosition()), false);
    for (unsigned t = 0; t < kNumberOfTracks; ++t) SetRecordingPattern(t, -1);
    ClearArmedFlags();
    m_recordState.store(kRecording, std::memory_order_relaxed);
    PostToEditor(MT::e_songRecordStateChanged);
}

void SongSequencer::StopRecording() noexcept
{
    const TimeInfo* time = Time();
    // Without time info there is no stop time to post, and the state stays as it is.
    if (!IsRecording() || !time) return;
    RecordAllPatternStops(FoldTime(time->GetSongPosition()), true);
    m_recordState.store(kRecordOff, std::memory_order_relaxed);
    PostToEditor(MT::e_songRecordStateChanged);
}

void SongSequencer::ArmRecording() noexcept
{
    if (GetRecordState() != kRecordOff) return;
    m_recordState.store(kRecordArmed, std::memory_order_relaxed);
    const TimeInfo* time = Time();
    if (!time) return;
    // With the transport running, recording starts at once and playback is retriggered. Otherwise
    // the state stays armed until ProcessTransportChange reports a start in song mode.
    if (time->IsPlaying())
    {
        StartRecording();
        if (m_port) m_port->PostGlobalMessageToSynth(MT::e_retriggerPlayback, {true});
    }
    PostToEditor(MT::e_songRecordStateChanged);
}

void SongSequencer::DisarmRecording() noexcept
{
    if (IsRecording()) StopRecording();
    // After StopRecording the state is off, so this returns and the notice is not sent twice.
    if (GetRecordState() != kRecordArmed) return;
    m_recordState.store(kRecordOff, std::memory_order_relaxed);
    PostToEditor(MT::e_songRecordStateChanged);
}

bool SongSequencer::IsErasing(unsigned track) const noexcept
{
    if (track >= kNumberOfTracks)
    {
        std::fprintf(stderr, "Error: bad trackID %d in IsErasing\n", static_cast<int>(track));
        return false;
    }
    // Erasing is recording the empty pattern: 25 in the slot, while an idle track has -1.
    return RecordingPattern(track) == static_cast<int>(SongPart::kEmptyPattern);
}

// --- phases

double SongSequencer::ConvertLastPlayPositionToPartPhase(unsigned track, unsigned pattern, double offset) const noexcept
{
    const Engine* engine = m_delegate ? m_delegate->GetEngine(static_cast<int>(track)) : nullptr;
    const EngineState* state = m_delegate ? m_delegate->GetEngineState(static_cast<int>(track)) : nullptr;
    const StepPattern* steps =
        engine && pattern < SongPart::kNumberOfPatterns ? engine->GetPatternPtr(pattern) : nullptr;
    if (!state || !steps) return 0.0;
    const StepPattern::SyncMode sync = steps->GetSyncMode();
    if (sync == StepPattern::Trigger || sync == StepPattern::Shot) return 0.0;
    // Sixteenths per quarter note. With a multiplier of 1 it is 4, so position 18 in a pattern of
    // 16 wraps to 2 and gives a phase of 0.5.
    const double k = 4.0 * engine->GetTempoMultiplierFloat();
    double p = state->GetLastPlaybackPosition() + state->GetProcessOffset();
    // A negative position is replaced by offset, which is in quarter notes and so is scaled by k.
    if (p < 0.0) p = state->GetProcessOffset() + offset * k;
    const double length = steps->GetPatternLengthIn16ths();
    // PhaseMod needs a length above 0, and the result is divided by k.
    if (length < 0.001 || k <= 0.0) return 0.0;
    return SongPart::PhaseMod(p, length) / k;
}

double SongSequencer::ConvertPartPhaseToLastPlayPosition(unsigned track, unsigned pattern, double phase) const noexcept
{
    const Engine* engine = m_delegate ? m_delegate->GetEngine(static_cast<int>(track)) : nullptr;
    const EngineState* state = m_delegate ? m_delegate->GetEngineState(static_cast<int>(track)) : nullptr;
    const StepPattern* steps =
        engine && pattern < SongPart::kNumberOfPatterns ? engine->GetPatternPtr(pattern) : nullptr;
    if (!state || !steps) return 0.0;
    const double k = 4.0 * engine->GetTempoMultiplierFloat();
    const double length = steps->GetPatternLengthIn16ths();
    if (length < 0.001) return 0.0;
    // The way back: phase 0.5 times 4 is sixteenth 2. Sync modes are not looked at here.
    return SongPart::PhaseMod(phase * k, length);
}

// --- editor notices and track copies

void SongSequencer::PostToEditor(uint32_t type, int32_t track, int32_t pattern) noexcept
{
    if (!m_port) return;
    // One index is enough to make the message an indexed one; the other then goes out as -1.
    if (track < 0 && pattern < 0)
        m_port->PostGlobalMessageToEditor(type, {});
    else
        m_port->PostMessageToEditor(type, {track, -1, -1, pattern, -1, -1}, {});
}

void SongSequencer::PostTrackToEditor(unsigned track) noexcept
{
    if (track >= kNumberOfTracks || !m_song || !m_port) return;
    // With no editor listening a copy could only wait in a pooled message.
    if (!m_port->editorMessagingEnabled.load(std::memory_order_relaxed)) return;
    // A copy held from an earlier try is used before a new one is pulled. It is refilled below, so
    // the editor gets the track as it is now, not as it was when the sending failed.
    VFoundation::VObjectRef<SongTrack> copy = std::move(m_held[track]);
    m_held[track].reset();
    if (!copy)
    {
        MemoryManager* memory = m_memory ? m_memory->GetMemoryManager() : nullptr;
        if (memory) copy = memory->PullSongTrack();
    }
    if (!copy) return;
    copy->CopyFrom(*m_song->GetTrack(track), SongTrack::kReservedParts);
    VFoundation::VObjectRef<VMessaging::Message> message = m_port->GetMessage(VMessaging::TMessage<6, 3>::TheClass());
    if (!message)
    {
        m_held[track] = std::move(copy);
        return;
    }
    message->SetMessageType(MT::e_songTrackChanged);
    message->SetMessageIndicies({static_cast<int32_t>(track), -1, -1, -1, -1, -1});
    message->SetMessageValues({VFoundation::VValue(copy.get()), VFoundation::VValue(0), VFoundation::VValue(0)});
    if (m_port->EditorQueue().PushObject(message))
    {
        copy.reset(); // the message holds it now
        return;
    }
    // A full queue: the message goes back to its pool empty, not holding the
    // copy for whoever takes it next to free, and the copy waits here.
    message->GetMessageValue(0).SetValueToBool(false);
    m_port->DisposeOfMessage(message);
    m_held[track] = std::move(copy);
}

void SongSequencer::PostHeldTracks() noexcept
{
    for (unsigned t = 0; t < kHoldingRoom; ++t)
        if (m_held[t]) PostTrackToEditor(t);
}

void SongSequencer::UpdateSongLength() noexcept
{
    double length = 0.0;
    if (m_song)
        for (unsigned t = 0; t < kNumberOfTracks; ++t) length = std::max(length, m_song->GetTrack(t)->GetLength());
    // Worked out in a local and stored once, so that a reader on another thread sees the old
    // length or the new one, never a partial maximum. Without a song it is 0.
    m_songLength.store(length, std::memory_order_relaxed);
}
