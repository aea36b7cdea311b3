// Every edit of a step pattern, of one of its tracks or of one step, and the
// start, stop, power and selection of patterns: applied on the audio side so
// the step sequencer never sees a pattern half changed, with the tie rules
// by which one step's edit reaches its chain.
#include "Torva.h"

#include "Engine.h"
#include "EngineState.h"
#include "MemoryManager.h"
#include "MessageObjects.h"
#include "MessageType.h"
#include "Modulator.h"
#include "Pad.h"
#include "StepPattern.h"
#include "Track.h"
#include "VFixedString.h"
#include "VoiceManager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

using MT = MessageType::EMessageType;
using VMessaging::Message;
using MessageObjects::InRange;
using MessageObjects::TakeObject;

// Applies pattern messages to an engine's live state and tells the editor and the synth what
// changed. HandlePatternMessage passes selection edits on to HandlePatternEditingMessage, checks
// the indices the other types rely on, then runs one case per group of types on the StepPattern or
// the EngineState. Tracks are pulled from a pool when first needed, so code that asks for one has
// to cope with getting none. Objects carried by a message are taken out by the case that uses
// them, and HandBackObjects is called on every exit after the engine lookup.
constexpr int kTracks = static_cast<int>(StepPattern::kMaxTracks);

// The song's time grid: 1/960 quarter note, halves away from zero.
double QuantizeTimeRound(double time) noexcept
{
    // The cast cuts toward zero, so the half is added with the sign of the value. 1.0005 quarter
    // notes scale to 960.48, become 960.98 and are cut to 960, which gives 1.0. The scaled value
    // has to fit in 32 bits, a limit of about 2.2 million quarter notes.
    const double scaled = time * 960.0;
    return static_cast<double>(static_cast<int32_t>(scaled >= 0.0 ? scaled + 0.5 : scaled - 0.5)) * (1.0 / 960.0);
}

// Patterns in these modes have their gate opened on selection and at power on. Gate and Shot
// patterns wait for e_startPattern instead.
bool StartsWithTheTransport(StepPattern::SyncMode mode) noexcept
{
    return mode == StepPattern::Sync || mode == StepPattern::Trigger;
}

// These modes take their place from the song position, so selecting a pattern sets its trigger
// back to the start of the cycle under way. Trigger and Shot go through RestartSteps when started.
bool KeepsItsPlaceInTheBar(StepPattern::SyncMode mode) noexcept
{
    return mode == StepPattern::Sync || mode == StepPattern::Gate;
}

// Each track has a step counter of its own because a track may be shorter than its pattern.
// Resetting only the engine's counter would leave the short tracks in the middle of their loops.
void RestartSteps(EngineState& state) noexcept
{
    state.SetNeedsResync(true);
    state.SetCurrentStep(0);
    for (int t = 0; t < EngineState::kNumberOfTracks; ++t)
    {
        state.SetCurrentStep(0, t);
        state.SetTrackLooping(false, t);
    }
}

// Ties only mean something on a pad that holds its notes.
bool PadHoldsTies(const Engine& engine, int track) noexcept
{
    const Pad* pad = engine.GetPadPtr(static_cast<unsigned>(track));
    return pad && !pad->IsOneShotPad();
}

// Graph numbers arrive as plain integers in message values, so this has to pass before one is cast
// to StepGraphItems.
bool IsValidGraph(int graph) noexcept
{
    return InRange(graph, Step::kNumberOfGraphItems);
}

// This list has to match the cases in HandlePatternEditingMessage. A type named here without a
// case there is dropped silently, because the handler returns straight after passing it on.
bool IsEditingType(uint32_t type) noexcept
{
    switch (type)
    {
    case MT::e_nudgeTrackForward:
    case MT::e_nudgeTrackBackwards:
    case MT::e_nudgeSelectedForward:
    case MT::e_nudgeSelectedBackwards:
    case MT::e_nudgePatternForward:
    case MT::e_nudgePatternBackwards:
    case MT::e_moveSelectedStepsInPattern:
    case MT::e_copyMoveSelectedStepsInPattern:
    case MT::e_selectTrackSteps:
    case MT::e_clearPatternSelections: return true;
    default: return false;
    }
}

// The types whose index 4 must name a track.
bool NeedsTrack(uint32_t type) noexcept
{
    // The cases behind these types turn index 4 into an unsigned track number, where -1 would
    // become a huge one. e_setInstoGraphValue is left out because it takes its track from the
    // current pad.
    switch (type)
    {
    case MT::e_lockTrack:
    case MT::e_clearTrack:
    case MT::e_setTrackMuteStatus:
    case MT::e_setTrackSoloStatus:
    case MT::e_quantizeTrackTiming:
    case MT::e_quantizeTrackVelocity:
    case MT::e_clearTrackAutomation:
    case MT::e_clearAllTrackAutomation:
    case MT::e_setTrackLength:
    case MT::e_pastePadTrack:
    case MT::e_x2PatternGraph:
    case MT::e_div2PatternGraph:
    case MT::e_setGraphRandomisation:
    case MT::e_setStepOn:
    case MT::e_setStepOff:
    case MT::e_setStepState:
    case MT::e_setStepVelocity:
    case MT::e_setStepGraphState:
    case MT::e_setStepSelectionState:
    case MT::e_setInstoMIDIGraphValue: return true;
    default: return false;
    }
}

bool NeedsStep(uint32_t type) noexcept
{
    // Relies on the order of the message enum: the step types must stay together between these
    // two, with no other type among them. Only a negative step is refused here; the cases that
    // fetch the step test the pointer GetStep returns.
    return type >= MT::e_setStepOn && type <= MT::e_setStepSelectionState;
}

} // namespace

// --- the small operations

VFoundation::VObjectRef<Track>& Torva::AllocateTrack(StepPattern& pattern, unsigned engine, unsigned patternIndex,
                                                     unsigned track) noexcept
{
    VFoundation::VObjectRef<Track>& slot = pattern.GetTrack(track);
    // A filled slot is returned at once, so callers can ask before every edit. The result may
    // still be empty and has to be tested before use.
    if (slot || track >= StepPattern::kMaxTracks || !m_memoryManager) return slot;
    // An empty pool leaves the slot empty: the caller skips the track until
    // the next editor tick refills the pool.
    VFoundation::VObjectRef<Track> fresh = m_memoryManager->PullPatternTrack();
    if (!fresh) return slot;
    // A pooled track ends where the pattern ends, not at its own 16 steps.
    fresh->SetNumberOfSteps(pattern.GetNumberOfSteps());
    // Both lengths are set while the track is still outside the pattern, so it is never in place
    // with the pool's figures.
    fresh->SetTrackLength(pattern.GetNumberOfSteps());
    VFoundation::VObjectRef<Track> outgoing;
    pattern.SetTrack(fresh, track, outgoing);
    // A displaced track goes back to the pool; merely dropping its last reference here could free
    // memory on the audio side.
    if (outgoing) ReturnObjectToPool(outgoing);
    // Posted only by the call that fills the slot, since later calls return at the top.
    PostNoticeToEditor(MT::e_updateTrackAllocated,
                       {static_cast<int32_t>(engine), -1, -1, static_cast<int32_t>(patternIndex),
                        static_cast<int32_t>(track)},
                       {});
    return pattern.GetTrack(track);
}

// Does nothing unless both the engine and the pattern are on view. A range is sent as its first
// step and the sum of location and length, so location 4 with length 2 goes out as 4 and 6, and a
// single step 5 with length 0 as 5 and 5. Without a range both are -1.
void Torva::PostTrackChangeMessage(int engine, int pattern, int track, int graph,
                                   const VFoundation::VRange* range) noexcept
{
    if (engine != GetCurrentEngine()) return;
    const Engine* owner = GetEngine(engine);
    if (!owner || owner->GetEngineState().GetCurrentPattern() != pattern) return;
    const int first = range ? range->location : -1;
    const int second = range ? range->location + range->length : -1;
    PostNoticeToEditor(MT::e_updateTrack, {engine, track, -1, pattern, track, -1}, {graph, first, second});
}

// Folds many changes into one notice: the first call sets the flag and later calls return while it
// is set. The notice names the engine and pattern on view, not the ones edited. The flag is set
// only once the engine has been found, so a failed lookup does not hold back later notices.
void Torva::PostPatternChangedMessage() noexcept
{
    if (m_patternChangedNoticeSent) return;
    const int engine = GetCurrentEngine();
    Engine* current = GetEngine(engine);
    if (!current) return;
    const EngineState& state = current->GetEngineState();
    m_patternChangedNoticeSent = true;
    PostNoticeToEditor(MT::e_updatePattern, {engine, state.GetCurrentPad(), -1, state.GetCurrentPattern()}, {});
}

// Sends nothing while pattern power is off. Code that switches power on must therefore store the
// new state before calling this.
void Torva::PostPatternStartedMessageToSynth(unsigned engine, unsigned pattern, double position,
                                             bool songTriggered) noexcept
{
    const Engine* owner = GetEngine(static_cast<int>(engine));
    if (!owner || !owner->GetEngineState().IsPatternPowerOn()) return;
    // The time is put on the grid before the phase is worked out, so both values in the message
    // describe the same instant.
    const double time = QuantizeTimeRound(position);
    const double phase = m_songSequencer.ConvertLastPlayPositionToPartPhase(static_cast<int>(engine),
                                                                            static_cast<int>(pattern), time);
    PostMessageToSynthImmediate(MT::e_updatePatternStarted, static_cast<int32_t>(engine), -1, -1,
                                static_cast<int32_t>(pattern), -1, -1, time, songTriggered, phase);
}

// The same power test applies here, so a stop has to be posted before power is switched off, or it
// is lost. The position goes out unrounded and the phase is 0.
void Torva::PostPatternStoppedMessageToSynth(unsigned engine, unsigned pattern, double position,
                                             bool songTriggered) noexcept
{
    const Engine* owner = GetEngine(static_cast<int>(engine));
    if (!owner || !owner->GetEngineState().IsPatternPowerOn()) return;
    PostMessageToSynthImmediate(MT::e_updatePatternStopped, static_cast<int32_t>(engine), -1, -1,
                                static_cast<int32_t>(pattern), -1, -1, position, songTriggered, 0);
}

// Has no power test, unlike the start and stop messages, because it must also get through when
// power has just gone off.
void Torva::PostPatternPowerMessageToSynth(unsigned engine, bool power, double position, bool songTriggered) noexcept
{
    PostMessageToSynthImmediate(MT::e_updatePatternPower, static_cast<int32_t>(engine), -1, -1, -1, -1, -1, power,
                                position, songTriggered);
}

// --- the tie rules

void Torva::TurnStepOffIncludingLinkage(Message* message, int& first, int& end) noexcept
{
    // The early returns leave first and end as the caller set them, so the caller has to
    // initialise both.
    const int e = message->GetMessageIndex(0);
    const int p = message->GetMessageIndex(3);
    const int t = message->GetMessageIndex(4);
    const int s = message->GetMessageIndex(5);
    Engine* engine = GetEngine(e);
    if (!engine || !InRange(p, EngineState::kNumberOfPatterns) || !InRange(t, kTracks)) return;
    StepPattern* pattern = engine->GetPatternPtr(static_cast<unsigned>(p));
    Track* track = pattern ? pattern->GetTrackPtr(static_cast<unsigned>(t)) : nullptr;
    if (!track || !track->GetStep(s)) return;
    first = s;
    end = s;
    // Take step 4 on and untied, 5 and 6 on and tied, 7 off. An edit on 5 moves end to 7 and then
    // finds the head at 4, so 4, 5 and 6 go off. On a pad that does not hold ties, first and end
    // stay equal and the range is empty.
    if (PadHoldsTies(*engine, t))
    {
        const int count = static_cast<int>(track->GetNumberOfSteps());
        int i = s + 1;
        while (i < count && track->GetStep(i) && track->GetStep(i)->IsStepOn() && track->GetStep(i)->IsTiedToPrevious())
            ++i;
        // end is one past the last tied step, as the clearing loop below expects.
        end = i;
        if (track->GetStep(s)->IsTiedToPrevious())
        {
            // Back to the head of the chain: the first step that is on and not tied.
            first = 0;
            // The search passes over steps that are off. When it finds no head, the range begins
            // at step 0.
            for (int j = s - 1; j >= 0; --j)
            {
                const Step* step = track->GetStep(j);
                if (step && step->IsStepOn() && !step->IsTiedToPrevious())
                {
                    first = j;
                    break;
                }
            }
        }
    }
    for (int i = first; i < end; ++i)
        if (Step* step = track->GetStep(i))
        {
            // The tie is removed as well as the step, so a step switched on again later does not
            // join whatever comes before it.
            step->SetUnTied();
            step->SetStepOff();
        }
    // On a pad without ties the range above is empty, and these lines are what turns the step off.
    // Inside a chain they repeat what the loop has done.
    Step* own = track->GetStep(s);
    own->SetUnTied();
    own->SetStepOff();
}

// Writes the value to one step and carries it along the chain that step is tied into. An early
// return leaves range untouched, so callers give it a usable value first.
void Torva::SetStepGraphStatusIncludingLinkage(Step::StepGraphItems graph, float value, int e, int p, int t, int s,
                                               VFoundation::VRange* range) noexcept
{
    Engine* engine = GetEngine(e);
    if (!engine || !InRange(p, EngineState::kNumberOfPatterns) || !InRange(t, kTracks)) return;
    StepPattern* pattern = engine->GetPatternPtr(static_cast<unsigned>(p));
    if (!pattern) return;
    Track* track = AllocateTrack(*pattern, static_cast<unsigned>(e), static_cast<unsigned>(p), static_cast<unsigned>(t))
                       .get();
    Step* own = track ? track->GetStep(s) : nullptr;
    if (!own) return;
    // Written before the tie test, so the addressed step gets its value even on a one-shot pad,
    // for an untied step, or for a graph that is not shared along the chain.
    own->SetGraphStatus(graph, value);
    int lo = s, hi = s;
    // Duration and Link stay with the single step; the other graphs take one value along the whole
    // chain.
    if (PadHoldsTies(*engine, t) && graph != Step::Duration && graph != Step::Link)
    {
        const int count = static_cast<int>(track->GetNumberOfSteps());
        for (int i = s + 1; i < count; ++i)
        {
            Step* step = track->GetStep(i);
            // The chain ends at the first step that is off or not tied, and hi stays on the last
            // step written.
            if (!step || !step->IsStepOn() || !step->IsTiedToPrevious()) break;
            step->SetGraphStatus(graph, value);
            hi = i;
        }
        // Each round tests the tie on step j and then writes step j - 1. That way the untied head
        // is written too, and the next test ends the walk. A step that is off is passed over
        // without being written and does not move lo.
        for (int j = s; j > 0 && track->GetStep(j) && track->GetStep(j)->IsTiedToPrevious(); --j)
        {
            Step* previous = track->GetStep(j - 1);
            if (!previous) break;
            if (previous->IsStepOn())
            {
                previous->SetGraphStatus(graph, value);
                lo = j - 1;
            }
        }
    }
    if (range)
    {
        // The length is the distance from first to last, not a count. With 4, 5 and 6 tied, an
        // edit on 5 gives location 4 and length 2; a lone step gives length 0.
        range->location = lo;
        range->length = hi - lo;
    }
}

// Works out track, step and graph from the message, then leaves the writing to the overload above.
// The value argument is used for live input and when volumeOnly is set; otherwise it is replaced
// by message value 1.
void Torva::SetStepGraphStatusIncludingLinkage(Message* message, bool volumeOnly, float value,
                                               VFoundation::VRange* range) noexcept
{
    const uint32_t type = message->GetMessageType();
    const int e = message->GetMessageIndex(0);
    Engine* engine = GetEngine(e);
    if (!engine) return;
    EngineState& state = engine->GetEngineState();
    const bool live = type == MT::e_setInstoGraphValue || type == MT::e_setInstoMIDIGraphValue;
    const int t = type == MT::e_setInstoGraphValue ? state.GetCurrentPad() : message->GetMessageIndex(4);
    // Live input has no step of its own and lands on the step now playing, not on index 5.
    const int s = live ? state.GetCurrentLimitedStep() : message->GetMessageIndex(5);
    int graph = Step::Volume;
    if (type == MT::e_setInstoMIDIGraphValue)
        graph = message->GetMessageValue(1).ValueAsInt();
    else if (type == MT::e_setInstoGraphValue)
    {
        if (InRange(t, EngineState::kNumberOfPads))
        {
            // The first visible automation lane receives the live value, and Volume does when none
            // is shown. The e_setInstoGraphValue case in the handler makes the same choice, and
            // the two must agree, or the last CC would be filed under a graph that was not
            // written.
            const TrackAutomationTypes& shown = state.GetTrackAutoType(t);
            if (shown.Size() > 0 && state.IsTrackAutomationVisible(t)) graph = static_cast<int>(shown[0]);
        }
    }
    else if (!volumeOnly)
    {
        // Here the graph is value 0 and the amount value 1; in e_setInstoMIDIGraphValue they are
        // the other way round.
        graph = message->GetMessageValue(0).ValueAsInt();
        value = message->GetMessageValue(1).ValueAsFloat();
    }
    if (!IsValidGraph(graph)) return;
    SetStepGraphStatusIncludingLinkage(static_cast<Step::StepGraphItems>(graph), value, e,
                                       message->GetMessageIndex(3), t, s, range);
}

// --- pattern selection

void Torva::SelectPatternForEngine(unsigned e, unsigned newPattern, bool songTriggered) noexcept
{
    Engine* engine = GetEngine(static_cast<int>(e));
    if (!engine || newPattern >= Engine::kNumberOfPatterns) return;
    EngineState& state = engine->GetEngineState();
    // Modulators are told first, while the state still names the old pattern.
    for (const auto& modulator : m_modulators)
        if (modulator) modulator->EngineChangedPattern(static_cast<int>(e), *this);
    if (!songTriggered)
        PostMessageToSynthImmediate(MT::e_songArmRecord, static_cast<int32_t>(e), -1, -1, -1, -1, -1, true, 0, 0);
    const bool playing = m_timeInfo.IsPlaying();
    const double position = m_timeInfo.GetSubBlockPosition();
    const int old = state.GetCurrentPattern();
    // Has to come before the state changes below, because the flag saying whether the song
    // triggered the pattern still describes the old one at this point.
    if (playing && state.IsGateEnabled() && state.IsPatternPowerOn())
        PostPatternStoppedMessageToSynth(e, static_cast<unsigned>(old), position, state.DidSongTriggerCurrentPattern());
    const StepPattern* left =
        InRange(old, EngineState::kNumberOfPatterns) ? engine->GetPatternPtr(static_cast<unsigned>(old)) : nullptr;
    // The mode of the pattern being left decides how the new one starts.
    const StepPattern::SyncMode mode = left ? left->GetSyncMode() : StepPattern::Sync;
    // After a Gate or Shot pattern the gate is closed, and the new pattern waits for a start
    // message.
    if (mode == StepPattern::Gate || mode == StepPattern::Shot) state.SetGateEnabled(false);
    state.SetCurrentPattern(static_cast<int32_t>(newPattern));
    state.SetSongTriggeredCurrentPattern(songTriggered);
    if (StartsWithTheTransport(mode))
    {
        // The gate is opened even while the transport stands still; only the message to the synth
        // needs a running transport and pattern power.
        state.SetGateEnabled(true);
        if (mode == StepPattern::Trigger) RestartSteps(state);
        if (playing && state.IsPatternPowerOn())
            PostPatternStartedMessageToSynth(e, newPattern, position, songTriggered);
    }
    if (static_cast<int>(e) == GetCurrentEngine())
        PostNoticeToEditor(MT::e_updateSelectedPatternChanged,
                           {static_cast<int32_t>(e), state.GetCurrentPad(), -1, static_cast<int32_t>(newPattern)}, {});
    double trigger = position;
    const StepPattern* entered = engine->GetPatternPtr(newPattern);
    if (KeepsItsPlaceInTheBar(mode) && entered)
    {
        const double cycle = entered->GetPatternLengthInQN() * engine->GetTempoMultiplierFloat();
        // Goes back to the start of the cycle under way. At position 37 with a cycle of 16 quarter
        // notes, fmod gives 5 and the trigger becomes 32, so the new pattern is entered five
        // quarter notes in. Without a positive cycle the trigger stays at the present position, as
        // it does after Trigger and Shot patterns.
        if (cycle > 0.0) trigger = position - std::fmod(position, cycle);
    }
    state.SetPatternTriggerPPQPos(trigger);
}

// --- the handler

void Torva::HandlePatternMessage(Message* message) noexcept
{
    const uint32_t type = message->GetMessageType();
    if (IsEditingType(type))
    {
        HandlePatternEditingMessage(message);
        return;
    }
    if (type == MT::e_selectPattern)
    {
        // No pattern is selected at this point; the message only asks for a redraw.
        PostPatternChangedMessage();
        return;
    }
    const int e = message->GetMessageIndex(0);
    Engine* engine = GetEngine(e);
    if (!engine)
    {
        // A message for an engine that does not exist may still carry pooled objects, and these
        // have to go back as well.
        HandBackObjects(*message);
        return;
    }
    EngineState& state = engine->GetEngineState();
    // Power belongs to the engine, so this type ignores index 3 and works with the current
    // pattern.
    const int p = type == MT::e_setPatternPowerState ? state.GetCurrentPattern() : message->GetMessageIndex(3);
    const int t = message->GetMessageIndex(4);
    const int s = message->GetMessageIndex(5);
    StepPattern* pattern = InRange(p, EngineState::kNumberOfPatterns) ? engine->GetPatternPtr(static_cast<unsigned>(p))
                                                                       : nullptr;
    // Only e_setPattern may name an empty pattern slot, since it is the one that fills it. Past
    // this test the other cases use pattern without checking it again.
    if (!InRange(p, EngineState::kNumberOfPatterns) || (!pattern && type != MT::e_setPattern) ||
        (NeedsTrack(type) && !InRange(t, kTracks)) || (NeedsStep(type) && s < 0))
    {
        HandBackObjects(*message);
        return;
    }
    const VFoundation::VValue& value0 = message->GetMessageValue(0);
    const VFoundation::VValue& value1 = message->GetMessageValue(1);
    const VFoundation::VValue& value2 = message->GetMessageValue(2);
    // ut means something only for the types in NeedsTrack. For others index 4 may be -1, and ut is
    // then a huge number.
    const unsigned ue = static_cast<unsigned>(e), up = static_cast<unsigned>(p), ut = static_cast<unsigned>(t);
    const double position = m_timeInfo.GetSubBlockPosition();
    const int32_t current = state.GetCurrentPattern();
    const bool locked = pattern && pattern->IsObjectLocked();
    auto trackChanged = [&](int track, int graph, const VFoundation::VRange* range) noexcept {
        PostTrackChangeMessage(e, p, track, graph, range);
    };
    // Fills an empty slot when called, so it suits edits that need a track to write to. Cases that
    // have nothing to do on an empty slot use GetTrackPtr instead.
    auto trackOf = [&]() noexcept -> Track* { return AllocateTrack(*pattern, ue, up, ut).get(); };
    // In mono mode a step that comes on silences the other tracks at that step.
    auto monoize = [&]() noexcept {
        // Left uninitialised, so it may be read only after MonoizeSteps has returned true. In that
        // case notices go to the flagged tracks; otherwise the edited track alone gets one.
        bool changed[StepPattern::kMaxTracks];
        const VFoundation::VRange step(s, 0);
        if (pattern->MonoizeSteps(static_cast<unsigned>(s), ut, changed))
        {
            for (int q = 0; q < kTracks; ++q)
                if (changed[q]) trackChanged(q, -1, &step);
        }
        else
            trackChanged(t, -1, &step);
    };
    // The message type itself is sent as the value, which tells the editor which setting has
    // changed.
    auto patternSetting = [&]() noexcept {
        PostNoticeToEditor(MT::e_updatePatternSetting, {e, -1, -1, current}, {static_cast<int>(type)});
    };

    switch (type)
    {
    case MT::e_setPattern:
    {
        VFoundation::VObjectRef<StepPattern> incoming = TakeObject<StepPattern>(*message, 0);
        if (!incoming) break;
        VFoundation::VObjectRef<StepPattern> outgoing;
        engine->SwapPattern(up, incoming, outgoing);
        if (outgoing) ReturnObjectToPool(outgoing);
        // The running steps are fitted to the new pattern's lengths.
        const StepPattern& now = *engine->GetPatternPtr(up);
        const int32_t count = static_cast<int32_t>(now.GetNumberOfSteps());
        // Step 20 in a new pattern of 16 steps becomes step 4. The test on count avoids a modulo
        // by zero.
        const int32_t limited = count > 0 ? state.GetCurrentLimitedStep() % count : 0;
        state.SetCurrentLimitedStep(limited);
        for (int track = 0; track < kTracks; ++track)
        {
            const Track* steps = now.GetTrackPtr(static_cast<unsigned>(track));
            const int32_t length = steps ? static_cast<int32_t>(steps->GetTrackLength()) : 0;
            // A track shorter than its pattern loops by itself and keeps its own counter: at step
            // 12 with a length of 5 it goes on from step 2. The others follow the pattern's step.
            if (steps && length > 0 && length < count)
                state.SetCurrentStep(state.GetCurrentStep(track) % length, track);
            else
                state.SetCurrentStep(limited, track);
        }
        state.SetNeedsResync(true);
        const int viewed = GetCurrentEngine();
        // Posted directly, so it goes out even while the flag in PostPatternChangedMessage holds
        // its notice back. It names the engine on view, whichever engine received the pattern.
        if (const Engine* shown = GetEngine(viewed))
            PostNoticeToEditor(MT::e_updatePattern,
                               {viewed, shown->GetEngineState().GetCurrentPad(), -1,
                                shown->GetEngineState().GetCurrentPattern()},
                               {});
        PostNoticeToEditor(MT::e_updatePatternStates, {}, {});
        PostPatternChangedMessage();
        break;
    }
    case MT::e_setPatternPowerState:
    {
        const bool power = value0.ValueAsBool();
        const bool song = value1.ValueAsBool();
        const bool was = state.IsPatternPowerOn();
        if (power != was)
        {
            // The stop has to be sent before SetPatternPower, because the function sends nothing
            // once power is off.
            if (was && state.IsGateEnabled())
                PostPatternStoppedMessageToSynth(ue, static_cast<unsigned>(current), position, song);
            state.SetPatternPower(power);
            PostPatternPowerMessageToSynth(ue, power, position, song);
            const StepPattern::SyncMode mode = pattern->GetSyncMode();
            // Comes after SetPatternPower for the same reason: the start would be dropped while
            // power still read as off. No start is sent here while the song sequencer is active.
            if (power && !m_songSequencer.IsActive() && StartsWithTheTransport(mode))
            {
                state.SetGateEnabled(true);
                PostPatternStartedMessageToSynth(ue, static_cast<unsigned>(current), position, song);
            }
            if (power && KeepsItsPlaceInTheBar(mode))
            {
                // Switched on between two steps, the pads wait for the next
                // step rather than sound the one already under way.
                const double steps = static_cast<double>(pattern->GetNumberOfSteps());
                // Length of one step in quarter notes: 16 sixteenths over 16 steps at a multiplier
                // of 1 give 16 / 16 / 4 = 0.25.
                const double grid = steps > 0.0 ? pattern->GetPatternLengthIn16ths() / steps /
                                                      (4.0 * engine->GetTempoMultiplierFloat())
                                                : 0.0;
                const double w = 4.0 * m_timeInfo.BeatsPerSample();
                // Compares the step four samples before and after the position. At 1.1 with a grid
                // of 0.25 both sides fall in step 4, so the pads are suppressed. At exactly 1.0
                // they fall in steps 3 and 4, which counts as being on a step, and the pads sound
                // at once.
                if (grid > 0.0 && std::floor((position + w) / grid) == std::floor((position - w) / grid))
                    for (int pad = 0; pad < EngineState::kNumberOfPads; ++pad) state.SetPadSuppressed(1, pad);
            }
            PostNoticeToEditor(MT::e_updateEnginePatternPowerChanged, {e}, {power});
        }
        PostPatternChangedMessage();
        break;
    }
    case MT::e_startPattern:
    {
        const bool song = value0.ValueAsBool();
        // A start from the song is dropped when the song may not change this engine's patterns; a
        // player's start skips that test.
        if (song && !CanSongChangePatternsOnEngine(e)) break;
        const double phase = value1.ValueAsDouble();
        // kNoPhaseResync is a marker value meaning that no phase was asked for, hence the exact
        // comparison of doubles.
        const bool resyncPhase = phase != EngineState::kNoPhaseResync;
        if (resyncPhase) state.SetPhaseResync(m_songSequencer.ConvertPartPhaseToLastPlayPosition(e, p, phase));
        state.SetGateEnabled(true);
        // Shot starts from step 0 and tells the synth, Gate tells the synth but keeps its place,
        // Trigger only goes back to step 0, and for Sync opening the gate is enough.
        switch (pattern->GetSyncMode())
        {
        case StepPattern::Shot:
            RestartSteps(state);
            PostPatternStartedMessageToSynth(ue, static_cast<unsigned>(current), position,
                                             state.DidSongTriggerCurrentPattern());
            break;
        case StepPattern::Gate:
            PostPatternStartedMessageToSynth(ue, static_cast<unsigned>(current), position,
                                             state.DidSongTriggerCurrentPattern());
            break;
        case StepPattern::Trigger: RestartSteps(state); break;
        default: break;
        }
        // Has to follow the switch, because RestartSteps sets the resync flag. A phase given with
        // the message takes the place of that resync.
        if (resyncPhase) state.SetNeedsResync(false);
        break;
    }
    case MT::e_stopPattern:
    {
        const bool song = value0.ValueAsBool();
        if (song && !CanSongChangePatternsOnEngine(e)) break;
        const StepPattern::SyncMode mode = pattern->GetSyncMode();
        // A player's stop leaves the patterns that follow the transport running.
        if (song || state.DidSongTriggerCurrentPattern() || mode == StepPattern::Gate || mode == StepPattern::Shot)
        {
            state.SetGateEnabled(false);
            PostPatternStoppedMessageToSynth(ue, static_cast<unsigned>(current), position,
                                             state.DidSongTriggerCurrentPattern());
        }
        break;
    }
    case MT::e_lockPattern:
        // This toggles, while e_lockTrack carries the state it wants. Sending the message twice
        // therefore leaves the pattern as it was.
        pattern->InvertLockState();
        PostPatternChangedMessage();
        break;
    case MT::e_quantizePatternTiming: pattern->QuantizeStepPositions(value0.ValueAsBool()); break;
    case MT::e_quantizePatternVelocity:
        pattern->QuantizeStepVelocities();
        PostPatternChangedMessage();
        break;
    case MT::e_clearPattern:
    case MT::e_clearAllPatterns:
        // Clearing all patterns passes the same index test as clearing one, so that message must
        // name a valid pattern too.
        if (type == MT::e_clearPattern)
            pattern->TurnOffAllSteps();
        else
            engine->ClearAllPatterns();
        PostNoticeToEditor(MT::e_updateSelectedPatternChanged, {e, -1, -1, current}, {});
        PostPatternChangedMessage();
        break;
    case MT::e_clearSelectedStepsInPattern:
        pattern->DeleteAllEditorSelectedSteps();
        PostPatternChangedMessage();
        break;
    case MT::e_setPatternStepLength:
    {
        const int resolution = value0.ValueAsInt();
        // A refused change still posts a redraw, so an editor already showing the new value can
        // return to the one the pattern holds.
        if (locked || !InRange(resolution, StepPattern::kNumberOfResolutions))
        {
            PostPatternChangedMessage();
            break;
        }
        pattern->SetResolution(static_cast<StepPattern::Resolution>(resolution));
        patternSetting();
        break;
    }
    case MT::e_setPatternName:
    {
        VFoundation::VObjectRef<VFoundation::VFixedString<64>> name =
            TakeObject<VFoundation::VFixedString<64>>(*message, 0);
        if (!name)
        {
            PostPatternChangedMessage();
            break;
        }
        pattern->SetNameOfPattern(*name);
        // The name goes back to the pool straight after the call above, so SetNameOfPattern must
        // not hold on to a reference to it.
        ReturnObjectToPool(name);
        PostNoticeToEditor(MT::e_updatePatternName, {e, -1, -1, p}, {});
        break;
    }
    case MT::e_setPatternSyncMode:
    {
        const int mode = value0.ValueAsInt();
        if (locked || !InRange(mode, StepPattern::kNumberOfSyncModes))
        {
            if (locked) PostPatternChangedMessage();
            break;
        }
        const StepPattern::SyncMode from = pattern->GetSyncMode();
        const auto to = static_cast<StepPattern::SyncMode>(mode);
        pattern->SetSyncMode(to);
        // Only a change between the two groups of modes touches the gate. Sync to Trigger leaves
        // it alone, Sync to Gate closes it and sends a stop, and Shot to Sync opens it and sends a
        // start.
        if (StartsWithTheTransport(to) != StartsWithTheTransport(from))
        {
            state.SetGateEnabled(StartsWithTheTransport(to));
            state.SetNeedsResync(true);
            if (StartsWithTheTransport(to))
                PostPatternStartedMessageToSynth(ue, static_cast<unsigned>(current), position,
                                                 state.DidSongTriggerCurrentPattern());
            else
                PostPatternStoppedMessageToSynth(ue, static_cast<unsigned>(current), position,
                                                 state.DidSongTriggerCurrentPattern());
        }
        break;
    }
    case MT::e_setPatternStepCount:
        if (!locked)
        {
            pattern->SetNumberOfSteps(value0.ValueAsInt(), true);
            patternSetting();
        }
        PostPatternChangedMessage();
        break;
    case MT::e_setPatternMonoMode:
        if (locked) break;
        pattern->SetMonoModeActive(value0.ValueAsBool());
        patternSetting();
        break;
    case MT::e_lockTrack:
    {
        const bool lock = value0.ValueAsBool();
        auto lockOne = [&](int track) noexcept {
            if (Track* steps = AllocateTrack(*pattern, ue, up, static_cast<unsigned>(track)).get())
                steps->SetLockState(lock);
            trackChanged(track, -1, nullptr);
        };
        unsigned long selected = 0;
        GetSelectionOptions(e, selected);
        // The mask has one bit per track, and the lock spreads only if the addressed track belongs
        // to the selection or all pads are being edited. With a mask of 6 a lock on track 1 also
        // reaches track 2, while a lock on track 0 stays there.
        if (GetEditAllPads() || (selected >> t & 1ul))
            for (int q = 0; q < kTracks; ++q)
                if (GetEditAllPads() || (selected >> q & 1ul)) lockOne(q);
        // May repeat a track the loop has done, which changes nothing further because lockOne sets
        // a given state and does not toggle.
        lockOne(t);
        break;
    }
    case MT::e_lockAllTracks:
        // Locking needs a track to hold the lock, so empty slots are filled here. Unlocking below
        // leaves them empty.
        for (unsigned track = 0; track < StepPattern::kMaxTracks; ++track)
            if (Track* steps = AllocateTrack(*pattern, ue, up, track).get()) steps->Lock();
        PostPatternChangedMessage();
        break;
    case MT::e_unlockAllTracks:
        for (unsigned track = 0; track < StepPattern::kMaxTracks; ++track)
            if (Track* steps = pattern->GetTrackPtr(track)) steps->UnLock();
        PostPatternChangedMessage();
        break;
    case MT::e_clearTrack:
        if (Track* steps = trackOf()) steps->TurnOffAllSteps();
        trackChanged(t, -1, nullptr);
        break;
    case MT::e_setTrackMuteStatus:
    case MT::e_setTrackSoloStatus:
        if (Track* steps = trackOf())
        {
            if (type == MT::e_setTrackMuteStatus)
                steps->SetMuteStatus(value0.ValueAsBool());
            else
                steps->SetSoloStatus(value0.ValueAsBool());
        }
        PostPatternChangedMessage();
        break;
    case MT::e_quantizeTrackTiming:
    case MT::e_quantizeTrackVelocity:
    case MT::e_clearTrackAutomation:
    case MT::e_clearAllTrackAutomation:
    {
        // No track is pulled from the pool, since an empty slot has nothing to quantize or clear.
        // The graph number matters only to e_clearTrackAutomation; the other three types ignore
        // it.
        Track* steps = pattern->GetTrackPtr(ut);
        const int graph = value0.ValueAsInt();
        if (steps)
        {
            if (type == MT::e_quantizeTrackTiming)
                steps->QuantizeStepPositions(false);
            else if (type == MT::e_quantizeTrackVelocity)
                steps->QuantizeStepVelocities();
            else if (type == MT::e_clearAllTrackAutomation)
                steps->RevertGraphsToDefault();
            else if (IsValidGraph(graph))
                steps->RevertGraphsToDefault(static_cast<Step::StepGraphItems>(graph));
        }
        trackChanged(t, -1, nullptr);
        break;
    }
    case MT::e_clearAllPatternAutomation:
        pattern->RevertGraphsToDefault();
        PostPatternChangedMessage();
        break;
    case MT::e_setTrackLength:
        if (locked)
        {
            PostPatternChangedMessage();
            break;
        }
        // A negative length is raised to 0 first, because the cast would turn it into a huge
        // unsigned number.
        if (Track* steps = trackOf()) steps->SetTrackLength(static_cast<unsigned>(std::max(0, value0.ValueAsInt())));
        trackChanged(t, -1, nullptr);
        break;
    case MT::e_pastePadTrack:
    {
        VFoundation::VObjectRef<Track> incoming = TakeObject<Track>(*message, 0);
        if (incoming)
        {
            VFoundation::VObjectRef<Track> outgoing;
            // The pasted track itself goes into the pattern, not a copy, so only the displaced one
            // is returned to the pool.
            pattern->SetTrack(incoming, ut, outgoing);
            if (outgoing) ReturnObjectToPool(outgoing);
        }
        PostPatternChangedMessage();
        break;
    }
    case MT::e_swapPatterns:
    {
        const int other = value0.ValueAsInt();
        // The checks at the top cover the pattern in index 3 only, so the second one is tested
        // here.
        if (!InRange(other, EngineState::kNumberOfPatterns)) break;
        engine->SwapPatterns(up, static_cast<unsigned>(other));
        PostNoticeToEditor(MT::e_updatePatternStates, {}, {});
        PostPatternChangedMessage();
        break;
    }
    case MT::e_x2PatternGraph:
    case MT::e_div2PatternGraph:
    {
        const int graph = value0.ValueAsInt();
        if (!IsValidGraph(graph)) break;
        const auto item = static_cast<Step::StepGraphItems>(graph);
        if (type == MT::e_x2PatternGraph)
            pattern->X2Graphs(ut, item);
        else
            pattern->Div2Graphs(ut, item);
        const VFoundation::VRange all(0, static_cast<int32_t>(pattern->GetNumberOfSteps()));
        trackChanged(t, graph, &all);
        break;
    }
    case MT::e_setGraphRandomisation:
    {
        // The graph is value 1 and the amount value 0, the reverse of e_setStepGraphState.
        const int graph = value1.ValueAsInt();
        if (!IsValidGraph(graph)) break;
        if (Track* steps = trackOf())
            steps->SetRandomisationAmount(value0.ValueAsFloat(), static_cast<Step::StepGraphItems>(graph));
        PostNoticeToEditor(MT::e_updateTrackRandomisationChanged, {e, t, -1, p, t}, {graph});
        break;
    }
    case MT::e_setStepOn:
    {
        if (locked)
        {
            PostPatternChangedMessage();
            break;
        }
        Track* steps = trackOf();
        Step* step = steps ? steps->GetStep(s) : nullptr;
        if (!step) break;
        const bool trackLocked = steps->IsObjectLocked();
        if (!trackLocked)
        {
            step->SetStepOn();
            step->SetGraphStatus(Step::Volume, value0.ValueAsFloat());
            // On a pad that holds its notes, value 1 is the duration and value 2 adds a tie; a
            // false value 2 leaves the present tie alone. On any other pad the tie is removed and
            // the duration is not written.
            if (PadHoldsTies(*engine, t))
            {
                step->SetGraphStatus(Step::Duration, value1.ValueAsFloat());
                if (value2.ValueAsBool()) step->SetTied();
            }
            else
                step->SetUnTied();
        }
        monoize();
        break;
    }
    case MT::e_setStepOff:
    {
        if (locked)
        {
            PostPatternChangedMessage();
            break;
        }
        Track* steps = trackOf();
        Step* step = steps ? steps->GetStep(s) : nullptr;
        if (!step) break;
        if (steps->IsObjectLocked())
        {
            PostPatternChangedMessage();
            break;
        }
        // The selection comes first: switching off one selected step deletes them all. Otherwise
        // value 0 chooses between the whole tied chain and this step alone.
        if (step->IsEditorSelected())
            pattern->DeleteAllEditorSelectedSteps();
        else if (value0.ValueAsBool())
        {
            int first = s, end = s;
            TurnStepOffIncludingLinkage(message, first, end);
        }
        else
        {
            step->SetUnTied();
            step->SetStepOff();
        }
        monoize();
        break;
    }
    case MT::e_setStepState:
    {
        // Taken out before the lock is tested, so every path below has to return it to the pool,
        // the refused ones included.
        VFoundation::VObjectRef<Step> incoming = TakeObject<Step>(*message, 0);
        if (locked)
        {
            if (incoming) ReturnObjectToPool(incoming);
            PostPatternChangedMessage();
            break;
        }
        Track* steps = trackOf();
        Step* step = steps ? steps->GetStep(s) : nullptr;
        // The contents are copied into the track's own step and the carried one never enters the
        // track, which is why it can go back to the pool.
        if (incoming && step && !steps->IsObjectLocked()) step->CopyFrom(*incoming, false);
        if (incoming) ReturnObjectToPool(incoming);
        if (step) monoize();
        break;
    }
    case MT::e_setStepVelocity:
    {
        if (locked) break;
        Track* steps = trackOf();
        Step* step = steps ? steps->GetStep(s) : nullptr;
        if (!step) break;
        // The starting value would be sent as -1 and -1, the same as no range at all.
        VFoundation::VRange range(-1, 0);
        bool filled = false;
        if (!steps->IsObjectLocked())
        {
            const float velocity = value0.ValueAsFloat();
            // Selected steps move by a difference, not to a value: dragging one from 0.5 to 0.7
            // asks for an offset of 0.2 on the whole selection.
            if (step->IsEditorSelected())
                pattern->OffsetEditorSelectedStepVelocitiesBy(velocity - step->GetGraphStatus(Step::Volume));
            else
            {
                // volumeOnly has to be true, because value 0 is the velocity in this message and
                // would otherwise be read as a graph number.
                SetStepGraphStatusIncludingLinkage(message, true, velocity, &range);
                filled = true;
            }
        }
        trackChanged(t, -1, filled ? &range : nullptr);
        break;
    }
    case MT::e_setStepGraphState:
    {
        const int graph = value0.ValueAsInt();
        const float value = value1.ValueAsFloat();
        // A locked pattern yields no track, so a refused edit does not pull one from the pool and
        // ends in the same refusal as a missing step.
        Track* steps = locked ? nullptr : trackOf();
        Step* step = steps ? steps->GetStep(s) : nullptr;
        if (!step || steps->IsObjectLocked() || !IsValidGraph(graph))
        {
            PostPatternChangedMessage();
            break;
        }
        const auto item = static_cast<Step::StepGraphItems>(graph);
        // With value 2 false only this step changes, even if it is selected or tied. With it true
        // the edit reaches the selection, or the tied chain when the step is not selected.
        if (!value2.ValueAsBool())
        {
            step->SetGraphStatus(item, value);
            PostPatternChangedMessage();
        }
        else if (step->IsEditorSelected())
        {
            pattern->OffsetEditorSelectedGraphBy(value - step->GetGraphStatus(item), item);
            PostPatternChangedMessage();
        }
        else
        {
            // Starts as the edited step alone, which remains a valid range to redraw if the call
            // returns early.
            VFoundation::VRange range(s, 0);
            SetStepGraphStatusIncludingLinkage(item, value, e, p, t, s, &range);
            trackChanged(t, graph, &range);
        }
        break;
    }
    case MT::e_setStepSelectionState:
    {
        pattern->SetStepSelectionState(static_cast<unsigned>(s), ut, value0.ValueAsBool());
        const VFoundation::VRange step(s, 0);
        trackChanged(t, -1, &step);
        break;
    }
    case MT::e_setInstoGraphValue:
    case MT::e_setInstoMIDIGraphValue:
    {
        const float value = value0.ValueAsFloat();
        const bool midi = type == MT::e_setInstoMIDIGraphValue;
        // A step is written only while the gate is open and the transport is recording.
        if (state.IsGateEnabled() && m_timeInfo.IsRecording())
        {
            SetStepGraphStatusIncludingLinkage(message, false, value, nullptr);
            int pad = t;
            int graph = midi ? value1.ValueAsInt() : Step::Volume;
            if (!midi)
            {
                pad = state.GetCurrentPad();
                if (InRange(pad, EngineState::kNumberOfPads))
                {
                    // Mirrors the choice of graph made by the call above; a change to one has to
                    // be made in the other.
                    const TrackAutomationTypes& shown = state.GetTrackAutoType(pad);
                    if (shown.Size() > 0 && state.IsTrackAutomationVisible(pad)) graph = static_cast<int>(shown[0]);
                }
            }
            // Nearest, not truncated: a controller's 100 / 127 must come back as 100.
            state.SetGraphRecordLastCC(pad, graph, static_cast<int32_t>(std::lround(value * 127.0f)));
        }
        else if (midi && !state.IsPatternPowerOn() && m_voiceManager)
        {
            // With pattern power off, a MIDI value goes to the voice manager for this engine and
            // track and no step is changed.
            const int graph = value1.ValueAsInt();
            if (IsValidGraph(graph))
                m_voiceManager->SetDummyStepGraphValue(static_cast<Step::StepGraphItems>(graph), value, ue, ut);
        }
        // Sent whether or not the value was recorded, and for the non-MIDI type only.
        if (!midi) PostNoticeToEditor(MT::e_updateGraphRecord, {}, {value});
        break;
    }
    default: break;
    }
    // Cases leave by break, not return, so that they reach this call. A new case has to do the
    // same, or objects still in its message would not go back.
    HandBackObjects(*message);
}
