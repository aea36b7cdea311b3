// Song-part recording: live pattern play and the erase switch turned into
// the part starts and stops the song editor builds its parts from.

#include "SongSequencer.h"

#include "Engine.h"
#include "EngineState.h"
#include "ISongSequencerDelegate.h"
#include "Message.h"
#include "MessagePort.h"
#include "MessageType.h"
#include "StepPattern.h"
#include "TimeInfo.h"

#include <algorithm>
#include <cstdio>

using MT = MessageType::EMessageType;

namespace {

// Negative, so it can never equal a pattern index. This is why the recorded pattern is held as an
// int and patterns are cast before comparing.
constexpr int kNoRecording = -1;
constexpr unsigned kEmpty = SongPart::kEmptyPattern;

// 0..23, or 25 for silence.
bool IsRecordablePattern(unsigned pattern) noexcept
{
    return pattern < SongPart::kNumberOfPatterns || pattern == kEmpty;
}

// A missing index becomes kNoPattern, which the two record methods refuse with an error instead of
// posting it.
unsigned PatternIndex(const VMessaging::Message& message) noexcept
{
    const int32_t index = message.GetMessageIndex(3);
    return index >= 0 ? static_cast<unsigned>(index) : SongPart::kNoPattern;
}

} // namespace

// Ends whatever the track is recording and starts the new pattern at the same time, so one part
// meets the next without a gap. The recorded pattern is tracked even while recording is off; the
// flag in the message tells the editor which it is.
void SongSequencer::RecordPatternStart(unsigned track, unsigned pattern, double time, bool recording,
                                       double phase) noexcept
{
    if (track >= kNumberOfTracks)
    {
        std::fprintf(stderr, "Error: bad track id %d in record pattern start\n", static_cast<int>(track));
        return;
    }
    if (!IsRecordablePattern(pattern))
    {
        std::fprintf(stderr, "Error: bad pattern id %d in record pattern start\n", static_cast<int>(pattern));
        return;
    }
    // A repeated start of the same pattern is dropped, so the part under way goes on unbroken.
    if (RecordingPattern(track) == static_cast<int>(pattern)) return;
    double t = SongPart::QuantizeTimeRound(time);
    if (t > 0.0)
        phase = std::max(0.0, phase);
    else
    {
        // A part cannot begin before the song does: it begins at 0 where the
        // pattern now stands.
        t = 0.0;
        // The caller's phase belongs to the earlier time, so it is worked out afresh for time 0. A
        // start at -0.5, for example, is placed at 0 with the phase the pattern has there.
        phase = ConvertLastPlayPositionToPartPhase(track, pattern, 0.0);
    }
    // The callers in this code fold the time already, but rounding may have moved it since.
    const double at = FoldTime(t);
    const int32_t index0 = static_cast<int32_t>(track);
    const int previous = RecordingPattern(track);
    // The stop must go out before the new start, because the editor pairs each stop with the start
    // before it.
    if (previous != kNoRecording && m_port)
        m_port->PostMessageToEditor(MT::e_songPatternStopped, {index0, -1, -1, previous, -1, -1}, {at, recording});
    SetRecordingPattern(track, static_cast<int>(pattern));
    if (m_port)
        m_port->PostMessageToEditor(MT::e_songPatternStarted, {index0, -1, -1, static_cast<int32_t>(pattern), -1, -1},
                                    {at, recording, phase});
}

// Ends the part under way, if there is one, and with startEmpty begins recording silence at the
// same time. When nothing is recording no stop is posted, but the silence can still begin.
void SongSequencer::RecordPatternStop(unsigned track, unsigned pattern, double time, bool recording,
                                      bool startEmpty) noexcept
{
    if (track >= kNumberOfTracks)
    {
        std::fprintf(stderr, "Error: bad track id %d in record pattern stop\n", static_cast<int>(track));
        return;
    }
    if (!IsRecordablePattern(pattern))
    {
        std::fprintf(stderr, "Error: bad pattern id %d in record pattern stop\n", static_cast<int>(pattern));
        return;
    }
    // Rounded first and then held at 0, so a stop at -0.25 is reported at 0.
    const double t = std::max(0.0, SongPart::QuantizeTimeRound(time));
    const int32_t index0 = static_cast<int32_t>(track);
    const int current = RecordingPattern(track);
    if (current != kNoRecording)
    {
        // The editor pairs a stop with the start before it: the stop names
        // what is recording, not what the caller thought was.
        if (current != static_cast<int>(pattern))
            std::fprintf(stderr, "Error: mismatch id %d (vs current id %d) in record pattern stop\n",
                         static_cast<int>(pattern), current);
        if (m_port)
            m_port->PostMessageToEditor(MT::e_songPatternStopped, {index0, -1, -1, current, -1, -1}, {t, recording});
        // Cleared even without a port, so the state does not depend on an editor being there.
        SetRecordingPattern(track, kNoRecording);
    }
    if (!startEmpty) return;
    SetRecordingPattern(track, static_cast<int>(kEmpty));
    if (m_port)
        m_port->PostMessageToEditor(MT::e_songPatternStarted, {index0, -1, -1, static_cast<int32_t>(kEmpty), -1, -1},
                                    {t, recording, 0.0});
}

// Turns notices about live play into recorded starts and stops. Tracks that are not armed ignore
// pattern starts, while a live stop arms the track by itself.
void SongSequencer::HandleLivePatternNotice(const VMessaging::Message& message) noexcept
{
    const int32_t index0 = message.GetMessageIndex(0);
    if (index0 < 0 || index0 >= kNumberOfTracks) return;
    const unsigned track = static_cast<unsigned>(index0);
    const uint32_t type = message.GetMessageType();
    // The layout depends on the type: a power notice has its time in value 1 and the song flag in
    // value 2, while starts and stops have them in values 0 and 1.
    const auto value = [&message](unsigned long i) -> const VFoundation::VValue& { return message.GetMessageValue(i); };
    // The song's own starts and stops are the song, not something to record.
    const bool songTriggered = value(type == MT::e_updatePatternPower ? 2 : 1).ValueAsBool();
    if (songTriggered) return;
    const bool recording = IsRecording();
    switch (type)
    {
    case MT::e_updatePatternStarted:
    {
        const unsigned pattern = PatternIndex(message);
        const Engine* engine = m_delegate ? m_delegate->GetEngine(index0) : nullptr;
        const StepPattern* steps =
            engine && pattern < SongPart::kNumberOfPatterns ? engine->GetPatternPtr(pattern) : nullptr;
        // Only a pattern with content arms the track. An empty one is still recorded if the track
        // was armed before.
        if (steps && !steps->IsEmpty(false)) m_armed[track] = true;
        if (m_armed[track])
            RecordPatternStart(track, pattern, FoldTime(value(0).ValueAsDouble()), recording,
                               value(2).ValueAsDouble());
        break;
    }
    case MT::e_updatePatternStopped:
        m_armed[track] = true;
        // Silence after a live stop is recorded too.
        RecordPatternStop(track, PatternIndex(message), FoldTime(value(0).ValueAsDouble()), recording, true);
        break;
    // Acts only in song mode, on an armed track that is recording silence. The stop passes
    // startEmpty as false, or a new silence would begin at once.
    case MT::e_updatePatternPower:
        // The silence ends before the pattern that powers on starts its part.
        if (value(0).ValueAsBool() && IsActive() && m_armed[track] &&
            RecordingPattern(track) == static_cast<int>(kEmpty))
            RecordPatternStop(track, kEmpty, FoldTime(value(1).ValueAsDouble()), recording, false);
        break;
    default: break;
    }
}

// Switching on ends the current part and records silence from the play position. Switching off
// ends the silence and, outside song mode, picks up the engine's current pattern again.
void SongSequencer::SetEraseState(unsigned track, bool on) noexcept
{
    // Without time info the position is taken as 0.
    const TimeInfo* time = Time();
    const double blockStart = time ? time->GetSongPosition() : 0.0;
    const double position = FoldTime(blockStart);
    const bool recording = IsRecording();
    if (track >= kNumberOfTracks)
    {
        // Either operation reports the bad track; nothing changes.
        if (on)
            RecordPatternStart(track, kEmpty, position, recording, 0.0);
        else
            RecordPatternStop(track, kEmpty, position, recording, false);
        return;
    }
    m_armed[track] = true;
    if (on)
    {
        const int current = RecordingPattern(track);
        // Silence already being recorded is stopped as well. Otherwise RecordPatternStart would
        // see the same pattern and drop the new start.
        if (current != kNoRecording)
            RecordPatternStop(track, static_cast<unsigned>(current), position, recording, false);
        RecordPatternStart(track, kEmpty, position, recording, 0.0);
    }
    else
    {
        RecordPatternStop(track, kEmpty, position, recording, false);
        // Outside song mode the engine's own pattern goes on being recorded.
        const EngineState* state = m_delegate ? m_delegate->GetEngineState(static_cast<int>(track)) : nullptr;
        if (!IsActive() && state)
        {
            // A negative current pattern becomes kNoPattern, so RecordPatternStart reports it and
            // starts nothing.
            const int32_t current = state->GetCurrentPattern();
            const unsigned pattern = current >= 0 ? static_cast<unsigned>(current) : SongPart::kNoPattern;
            // The phase is taken from the unfolded block start, while the part itself is placed at
            // the folded position.
            RecordPatternStart(track, pattern, position, recording,
                               ConvertLastPlayPositionToPartPhase(track, pattern, blockStart));
        }
    }
    PostToEditor(MT::e_songStateChanged);
}
