// MIDI in and out: the block's event store and its order, the first pass at
// the block start (pad notes start at once at their offset, everything else
// waits in the event queue for its sample), the queued events' handlers,
// note repeat, and the send queue towards the host.
#include "Torva.h"

#include "Convertor.h"
#include "Defines.h"
#include "Engine.h"
#include "EngineState.h"
#include "MessageType.h"
#include "Sampler.h"
#include "VLog.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using MT = MessageType::EMessageType;
using MIDIEvent::Data;

// Moves events through two separate buffers: a store that processEvents fills and sorts, and a
// send queue that voices fill and ProcessVSTMIDIEventsSend empties block by block. Mapped live
// notes become immediate synth messages; what the note handlers turn down goes to the automation
// manager, and HandleMIDIEventImmediate acts on events whose time has come. With note repeat on,
// DoStartNote posts the next repetition as a note event, which returns through
// ProcessMIDINoteOnImmediate to DoStartNote. The MIDI map resolves keys on both routes, so a key
// means the same on each.
constexpr float kInverse127 = 0.007874016f;
constexpr int kModWheelSource = 25;
constexpr int kPitchWheelSource = 26;
constexpr int kChannelPressSource = 27;
// The state of a send queue record, kept in its reserved1 field: queued, due in this block, or
// sent and ready to be dropped. ProcessVSTMIDIEventsSend moves records along.
constexpr char kQueued = 'y';
constexpr char kDue = 't';
constexpr char kSent = 'n';

bool IsControllerChange(const VstMidiEvent& event) noexcept
{
    return event.type == kVstMidiType && MIDIEvent::Kind(event) == 0xB0;
}

// a before b: the smaller offset, and at equal offsets a controller change
// before anything else.
bool EventGoesFirst(const VstMidiEvent& a, const VstMidiEvent& b) noexcept
{
    if (a.deltaFrames != b.deltaFrames) return a.deltaFrames < b.deltaFrames;
    // False for two controller changes, so neither goes first and the sort keeps their arrival
    // order.
    return IsControllerChange(a) && !IsControllerChange(b);
}

// A stable merge sort through a scratch area of n records; nothing allocates.
void StableSortEvents(VstMidiEvent* events, VstMidiEvent* scratch, int n) noexcept
{
    bool sorted = true;
    for (int i = 1; i < n && sorted; ++i) sorted = !EventGoesFirst(events[i], events[i - 1]);
    if (sorted) return;
    VstMidiEvent* from = events;
    VstMidiEvent* to = scratch;
    // Runs of 1, 2, 4 and more records are merged in pairs, the buffers swapping roles after each
    // pass. The right-hand record goes out first only when it strictly precedes the left one,
    // which keeps equal ones in arrival order. std::min handles the tail: with n = 5 and width 2,
    // the last run is record 4 alone with nothing to its right.
    for (int width = 1; width < n; width *= 2)
    {
        for (int low = 0; low < n; low += 2 * width)
        {
            const int middle = std::min(low + width, n);
            const int high = std::min(low + 2 * width, n);
            int i = low;
            int j = middle;
            int k = low;
            while (i < middle && j < high) to[k++] = EventGoesFirst(from[j], from[i]) ? from[j++] : from[i++];
            while (i < middle) to[k++] = from[i++];
            while (j < high) to[k++] = from[j++];
        }
        std::swap(from, to);
    }
    // An odd number of passes ends in the scratch area, as the three passes for n = 5 do, and has
    // to be copied back.
    if (from != events) std::memcpy(events, from, sizeof(VstMidiEvent) * static_cast<size_t>(n));
}

} // namespace

VstMidiEvent* Torva::StoredMIDIEvents() const noexcept
{
    return reinterpret_cast<VstMidiEvent*>(m_midiEventStore.get());
}

VstMidiEvent* Torva::SendQueue() const noexcept
{
    return reinterpret_cast<VstMidiEvent*>(m_midiSendQueue.get());
}

// --- the store

int32_t Torva::processEvents(VstEvents* list) noexcept
{
    // A further list before the store is emptied is appended, and the whole store is sorted again.
    // Null entries are passed over and events past the capacity are left out.
    if (!list || !m_midiEventStore) return 1;
    m_lastListSize = list->numEvents;
    VstMidiEvent* store = StoredMIDIEvents();
    for (int32_t i = 0; i < list->numEvents && m_midiEventCount < kMaxStoredMidiEvents; ++i)
    {
        const VstEvent* event = EventsOf(*list)[i];
        if (!event) continue;
        std::memcpy(&store[m_midiEventCount++], event, sizeof(VstMidiEvent));
    }
    StableSortEvents(store, m_midiSortScratch.get(), m_midiEventCount);
    return 1;
}

// Both ends count, so neighbouring sub-blocks need ranges such as 0 to 63 and 64 to 127, or an
// event on the border would be handled twice.
void Torva::ProcessVSTMIDIEvents(unsigned first, unsigned last) noexcept
{
    const VstMidiEvent* store = StoredMIDIEvents();
    for (int i = 0; i < m_midiEventCount; ++i)
    {
        const auto at = static_cast<unsigned>(store[i].deltaFrames); // negative lies outside
        if (at >= first && at <= last) ProcessMIDIEvent(&store[i]);
    }
}

// --- the first pass

bool Torva::ProcessMIDIEvent(const VstMidiEvent* event) noexcept
{
    if (!event || event->type != kVstMidiType) return false;
    if (m_midiMonitorRequest.load(std::memory_order_relaxed))
        PostNoticeToEditor(MT::e_updateMIDIMessageReceieved, {},
                           {event->midiData[0], event->midiData[1], event->midiData[2]});
    const unsigned kind = MIDIEvent::Kind(*event);
    const unsigned channel = MIDIEvent::Channel(*event);
    // At a block size of 512 the offset ends up in 0 to 511. The inner max keeps the upper bound
    // at 0 for an empty block, since std::clamp does not allow a bound below the lower one.
    const int offset = std::clamp(event->deltaFrames, 0, std::max(getBlockSize() - 1, 0));
    const unsigned note = Data(*event, 1) & 0x7Fu;
    if (m_sampler) m_sampler->ProcessMIDI(kind, channel, note, Data(*event, 2), offset);
    switch (kind)
    {
    case 0x90:
        // False means the note took no live action, so it goes on to act at its own sample, as
        // command and pattern keys do outside Chromatic mode.
        if (!ProcessMIDINoteOn(channel, note, Data(*event, 2), offset)) m_automationManager.ProcessEvent(event);
        break;
    case 0x80:
        if (!ProcessMIDINoteOff(channel, note, Data(*event, 2), offset)) m_automationManager.ProcessEvent(event);
        break;
    case 0xA0:
    case 0xB0:
    case 0xD0:
    case 0xE0:
    case 0xFF:
        m_automationManager.ProcessEvent(event);
        break;
    default:
        break;
    }
    return true;
}

bool Torva::ProcessMIDINoteOn(unsigned channel, unsigned note, unsigned velocity, int offset) noexcept
{
    const MIDIMapItem* item = m_midiMap.GetMidiMapItem(channel, note);
    if (!item) return false;
    const int engineIndex = item->Engine == MIDIMapItem::kNoEngine || item->Engine == MIDIMapItem::kCurrentEngine
                                ? GetCurrentEngine()
                                : item->Engine;
    Engine* engine = GetEngine(engineIndex);
    if (!engine) return false;
    EngineState& state = engine->GetEngineState();
    if (state.IsFullLevelEnabled()) velocity = static_cast<unsigned>(state.GetFullLevelVelocity());
    const int currentPad = state.GetCurrentPad();
    if (item->Type == MIDIMapItem::kScene)
    {
        if (item->Scene > 96) return false;
        m_sceneManager.AddSceneChange(static_cast<unsigned>(item->Scene), static_cast<unsigned>(offset), true);
        return true;
    }
    const Engine::PadMode mode = engine->GetPadMode();
    // Chromatic mode needs the note number and not the pad, so it takes any mapped key that is not
    // a scene; the other modes go on with pad keys alone.
    if (item->Type != MIDIMapItem::kPad && mode != Engine::Chromatic) return false;
    if (m_waitingForMIDI)
    {
        // Recording waited for this note: the transport starts at 0.
        m_waitingForMIDI = false;
        m_timeInfo.SetStartRequested(true);
        m_timeInfo.SetSubBlockPosition(0.0);
        m_timeInfo.SetSongPosition(0.0);
        ProcessTransportStarted();
        PostNoticeToEditor(MT::e_updatePlayButtonState, {}, {true});
    }
    const bool current = engineIndex == GetCurrentEngine();
    switch (mode)
    {
    case Engine::MuteAndSolo:
    {
        if (item->Type != MIDIMapItem::kPad) return false;
        const int pad = item->Pad;
        if (pad < 0 || pad > 15) return true;
        // Pads 0 to 7 toggle mute on engines 0 to 7, and pads 8 to 15 toggle solo on the same
        // engines: pad 11 is engine 3's solo. Higher pads use up the note without effect.
        const bool mute = pad < 8;
        const int target = mute ? pad : pad - 8;
        const Engine* targetEngine = GetEngine(target);
        if (!targetEngine) return true;
        const bool value = mute ? !targetEngine->IsMuted() : !targetEngine->IsSoloed();
        PostMessageToSynthImmediate(mute ? MT::e_muteEngine : MT::e_soloEngine, target, -1, -1, -1, -1, -1, value, 0,
                                    0);
        return true;
    }
    case Engine::Chromatic:
        // The last argument is the distance from the current pad's own key, 36 plus the pad: note
        // 43 with pad 2 current gives 43 - 36 - 2 = 5.
        PostMessageToSynthImmediate(MT::e_playSoundWithPitch, engineIndex, currentPad, -1, -1, -1, -1,
                                    static_cast<int>(velocity), static_cast<float>(offset),
                                    static_cast<double>(note) - 36.0 - currentPad);
        if (current) PostNoticeToEditor(MT::e_voiceStarted, {engineIndex, currentPad, 0, -1, -1, -1}, {});
        return true;
    default:
    {
        int pad = item->Pad;
        if (mode == Engine::Velocity && !state.IsFullLevelEnabled())
        {
            // Velocity mode asks for the current pad and lets the struck pad pick the velocity.
            // With full level on this is skipped and the fixed velocity stays.
            pad = currentPad;
            velocity = Convertor::ConvertPadToVelocity(static_cast<unsigned>(std::max(item->Pad, 0)),
                                                       state.GetNumVisiblePads());
        }
        PostMessageToSynthImmediate(MT::e_playSound, engineIndex, pad, -1, -1, -1, -1, static_cast<int>(velocity),
                                    static_cast<float>(offset), true);
        if (current) PostNoticeToEditor(MT::e_voiceStarted, {engineIndex, item->Pad, 0, -1, -1, -1}, {});
        return true;
    }
    }
}

// Resolves engine and pad as ProcessMIDINoteOn does, so that the stop matches the start: Chromatic
// computes the same pitch, and Velocity stops the current pad, not the struck one.
bool Torva::ProcessMIDINoteOff(unsigned channel, unsigned note, unsigned, int offset) noexcept
{
    const MIDIMapItem* item = m_midiMap.GetMidiMapItem(channel, note);
    if (!item) return false;
    const int engineIndex = item->Engine == MIDIMapItem::kNoEngine || item->Engine == MIDIMapItem::kCurrentEngine
                                ? GetCurrentEngine()
                                : item->Engine;
    Engine* engine = GetEngine(engineIndex);
    if (!engine) return false;
    const int currentPad = engine->GetEngineState().GetCurrentPad();
    const Engine::PadMode mode = engine->GetPadMode();
    if (mode == Engine::Chromatic)
    {
        PostMessageToSynthImmediate(MT::e_stopSoundWithPitch, engineIndex, currentPad, -1, -1, -1, -1,
                                    static_cast<double>(offset), static_cast<double>(note) - 36.0 - currentPad, 0);
        return true;
    }
    if (item->Type == MIDIMapItem::kScene)
    {
        if (item->Scene > 96) return false;
        m_sceneManager.AddSceneChange(static_cast<unsigned>(item->Scene), static_cast<unsigned>(offset), false);
        return true;
    }
    if (item->Type != MIDIMapItem::kPad) return false;
    const int pad = mode == Engine::Velocity ? currentPad : item->Pad;
    PostMessageToSynthImmediate(MT::e_stopSound, engineIndex, pad, -1, -1, -1, -1, static_cast<double>(offset), 0, 0);
    return true;
}

// --- queued events at their sample

void Torva::HandleMIDIEventImmediate(const VstMidiEvent& event) noexcept
{
    const unsigned channel = MIDIEvent::Channel(event);
    switch (MIDIEvent::Kind(event))
    {
    case 0x80:
        ProcessMIDINoteOffImmediate(channel, Data(event, 1) & 0x7Fu, Data(event, 2));
        break;
    case 0x90:
        ProcessMIDINoteOnImmediate(channel, Data(event, 1) & 0x7Fu, Data(event, 2),
                                   static_cast<signed char>(event.midiData[3]));
        break;
    case 0xB0:
        ProcessMIDICC(channel, Data(event, 1) & 0x7Fu, Data(event, 2));
        break;
    case 0xD0:
        if (Engine* engine = GetEngine(GetCurrentEngine()))
        {
            // Pressure also becomes the current pad's last velocity, which note repeat reads for
            // each repetition, so it shapes repeats that are already running.
            EngineState& state = engine->GetEngineState();
            state.SetLastVelocity(Data(event, 1), state.GetCurrentPad());
        }
        SetSourceValue(kChannelPressSource, static_cast<float>(Data(event, 1)) * kInverse127);
        break;
    case 0xE0:
        // Joins two 7-bit halves, the high one times 128, and scales 0 to 16383 to 0 to 1. The
        // centre, 64 and 0, is 8192 and gives about 0.5.
        SetSourceValue(kPitchWheelSource,
                       static_cast<float>((Data(event, 2) & 0x7Fu) * 128u + (Data(event, 1) & 0x7Fu)) * 6.103888e-5f);
        break;
    default:
        break;
    }
}

// Works in two steps: a waiting learn binding is tied to this controller first, then the value
// goes through the binding map. A continuous binding can therefore follow the very change that
// taught it.
void Torva::ProcessMIDICC(unsigned channel, unsigned controller, unsigned value) noexcept
{
    bool acts = true;
    if (m_pendingLearnBinding)
    {
        if (m_bindingMap)
            m_bindingMap->AddMIDICCBinding(channel, controller, m_pendingLearnBinding);
        // The change that taught a switch binding does not also throw it.
        acts = m_pendingLearnBinding->GetBindingType() == Binding::kContinuous;
        // Returned only now because the map and the type test above still needed the binding.
        ReturnObjectToPool(m_pendingLearnBinding);
        PostNoticeToEditor(MT::e_updateBindingChanged, {}, {});
    }
    if (acts)
    {
        m_lastController[0].store(static_cast<int>(controller), std::memory_order_relaxed);
        m_lastController[1].store(static_cast<int>(channel), std::memory_order_relaxed);
        if (m_bindingMap)
            m_bindingMap->ProcessMIDICC(static_cast<int>(channel), static_cast<int>(controller),
                                        static_cast<float>(value) * kInverse127);
    }
    if (controller == 1) SetSourceValue(kModWheelSource, static_cast<float>(value) * kInverse127);
}

// Acts on a note whose time has come: a command, a pattern start or a pad repetition. The velocity
// is ignored, since a repetition asks the engine for the pad's last one, while the pitch arrives
// in the fourth data byte that DoStartNote filled.
void Torva::ProcessMIDINoteOnImmediate(unsigned channel, unsigned note, unsigned, int pitch) noexcept
{
    const MIDIMapItem* item = m_midiMap.GetMidiMapItem(channel, note);
    if (!item || item->Type == MIDIMapItem::kNone) return;
    int engine = item->Engine == MIDIMapItem::kCurrentEngine ? GetCurrentEngine() : item->Engine;
    if (engine == MIDIMapItem::kNoEngine && item->Scene == -1) return;
    switch (item->Type)
    {
    case MIDIMapItem::kCommand:
        switch (item->Command)
        {
        case 1: PostNoticeToEditor(MT::e_updateUndo, {}, {}); break;
        case 2: PostNoticeToEditor(MT::e_updateRedo, {}, {}); break;
        case 3: PostMessageToSynthImmediate(MT::e_setNoteRepeatState, engine, -1, -1, -1, -1, -1, true, 0, 0); break;
        case 4: PostMessageToSynthImmediate(MT::e_setNoteEraseState, engine, -1, -1, -1, -1, -1, true, 0, 0); break;
        case 5: PostNoticeToEditor(MT::e_grabRetroRecording, {}, {}); break;
        case 6:
            // Commands 6 and 7 flip the present state on each note, while 3, 4 and 8 switch on
            // here and off again in ProcessMIDINoteOffImmediate.
            PostMessageToSynthImmediate(MT::e_setPlaybackState, -1, -1, -1, -1, -1, -1, !m_timeInfo.IsPlaying(), 0, 0);
            break;
        case 7:
            PostMessageToSynthImmediate(MT::e_toggleRecord, -1, -1, -1, -1, -1, -1, !m_timeInfo.IsRecording(), 0, 0);
            break;
        case 8: PostMessageToSynthImmediate(MT::e_songSetEraseState, engine, -1, -1, -1, -1, -1, true, 0, 0); break;
        default: break;
        }
        break;
    case MIDIMapItem::kPattern:
        PostMessageToSynthImmediate(MT::e_selectPattern, engine, -1, -1, item->Pattern, -1, -1, false, 0, 0);
        PostMessageToSynthImmediate(MT::e_startPattern, engine, -1, -1, item->Pattern, -1, -1, false, -999.0, 0);
        break;
    case MIDIMapItem::kPad:
    {
        // A repetition: the pad plays again while it is held.
        Engine* owner = GetEngine(engine);
        // A repetition stops here once its engine is no longer current, repeat is off or the pad
        // is released. The next one is queued by the DoStartNote call below, so stopping one ends
        // the chain.
        if (!owner || engine != GetCurrentEngine()) break;
        EngineState& state = owner->GetEngineState();
        if (!state.IsNoteRepeatEnabled() || !state.IsNoteOn(item->Pad)) break;
        DoStartNote(engine, item->Pad, state.GetLastVelocity(item->Pad), m_timeInfo.GetSubBlockStart(), pitch, true);
        break;
    }
    default:
        break;
    }
}

void Torva::ProcessMIDINoteOffImmediate(unsigned channel, unsigned note, unsigned) noexcept
{
    const MIDIMapItem* item = m_midiMap.GetMidiMapItem(channel, note);
    if (!item || item->Type == MIDIMapItem::kNone) return;
    const int engine = item->Engine == MIDIMapItem::kCurrentEngine ? GetCurrentEngine() : item->Engine;
    if (engine == MIDIMapItem::kNoEngine) return;
    if (item->Type == MIDIMapItem::kCommand)
    {
        // These commands hold only while their note is held.
        if (item->Command == 3)
            PostMessageToSynthImmediate(MT::e_setNoteRepeatState, engine, -1, -1, -1, -1, -1, false, 0, 0);
        else if (item->Command == 4)
            PostMessageToSynthImmediate(MT::e_setNoteEraseState, engine, -1, -1, -1, -1, -1, false, 0, 0);
        else if (item->Command == 8)
            PostMessageToSynthImmediate(MT::e_songSetEraseState, engine, -1, -1, -1, -1, -1, false, 0, 0);
    }
    else if (item->Type == MIDIMapItem::kPattern)
    {
        PostMessageToSynthImmediate(MT::e_stopPattern, engine, -1, -1, item->Pattern, -1, -1, false, 0, 0);
    }
}

// --- note starts and repeat

double Torva::NoteRepeatRate(int32_t base) noexcept
{
    // Lengths in beats: index 4 is one beat, and each odd index is two thirds of the one before
    // it, so 5 gives 2/3. An index outside the table falls back to one beat.
    static constexpr double kRates[] = {4.0,       8.0 / 3.0, 2.0,       4.0 / 3.0, 1.0,        2.0 / 3.0, 0.5,
                                        1.0 / 3.0, 0.25,      1.0 / 6.0, 0.125,     1.0 / 12.0, 0.0625,    1.0 / 24.0};
    return base >= 0 && base < static_cast<int32_t>(std::size(kRates)) ? kRates[base] : 1.0;
}

// Starts a voice and, when note repeat is on for the current engine, also queues the next
// repetition. With repeat set the call is itself a repetition: it keeps the offset it was given as
// the base for the next one and leaves the pad's note state and the selection untouched.
void Torva::DoStartNote(int engineIndex, int pad, unsigned velocity, double offset, double pitch, bool repeat) noexcept
{
    Engine* engine = GetEngine(engineIndex);
    if (!engine) return;
    EngineState& state = engine->GetEngineState();
    if (state.IsFullLevelEnabled()) velocity = static_cast<unsigned>(state.GetFullLevelVelocity());
    const Engine::PadMode mode = engine->GetPadMode();
    if (mode == Engine::Chromatic || mode == Engine::Velocity) pad = state.GetCurrentPad();
    // The mode test leans on the order of PadMode: a mode placed after Velocity does not repeat.
    if (engineIndex == GetCurrentEngine() && state.IsNoteRepeatEnabled() && mode <= Engine::Velocity)
    {
        const double rate = NoteRepeatRate(state.GetNoteRepeatBase());
        const double samplesPerBeat = m_timeInfo.SamplesPerBeat();
        const double subBlockStart = m_timeInfo.GetSubBlockStart();
        double nextBase = offset;
        if (!repeat)
        {
            if (state.IsNoteRepeatSynced())
            {
                // The first point of the rate's grid at or after the note.
                const double position = m_timeInfo.GetSongPosition();
                // Counts in steps of the rate and rounds up with 0.99999, not 1, so a note on the
                // grid stays put. At position 1.3, rate 0.5 and offset 0, floor(2.6 + 0.99999) is
                // 3, which is beat 1.5, 0.2 beats ahead; at 24000 samples per beat that makes 4800
                // samples. A note a hair past a point would come out negative, hence the limit of
                // 0.
                offset = std::max(
                    0.0, (std::floor((offset / samplesPerBeat + position) / rate + 0.99999) * rate - position) *
                             samplesPerBeat);
                nextBase = subBlockStart + offset;
                offset = subBlockStart + offset;
            }
            else
            {
                nextBase = subBlockStart + offset;
            }
        }
        VstMidiEvent next{};
        // One period after the base: 24000 samples per beat at rate 0.25 with a base of 128 give
        // 6000 + 128 = 6128, which may lie well beyond this block.
        next.deltaFrames = static_cast<int32_t>(std::trunc(std::ceil(samplesPerBeat * rate) + nextBase));
        // Written as a note on the engine's channel with the pad's own key, so the MIDI map leads
        // it back to this pad when it falls due.
        next.midiData[0] = static_cast<char>(0x90 + engineIndex);
        next.midiData[1] = static_cast<char>(
            m_midiMap.GetMIDINoteForPadAndEngine(static_cast<unsigned>(engineIndex), static_cast<unsigned>(pad)));
        next.midiData[2] = static_cast<char>(velocity);
        next.midiData[3] = static_cast<char>(std::trunc(pitch));
        m_automationManager.ProcessEvent(&next);
    }
    StartVoiceDelayed(Defines::kPadIsFromLiveMIDI, static_cast<unsigned>(pad), static_cast<unsigned>(engineIndex),
                      velocity, offset, pitch);
    if (repeat) return;
    state.DoNoteOn(pad, velocity, pitch);
    const bool samplerAllows = !m_sampler || m_sampler->GetState() == 0 ||
                               m_sampler->GetAutoSamplerTargetEngine() == GetCurrentEngine();
    if (samplerAllows && engineIndex != GetCurrentEngine() && m_engineSelectionFollowsMIDI)
        SelectEngine(static_cast<unsigned>(engineIndex));
    // The current engine is read again after the engine selection above, so a note that has just
    // switched engines can select its pad too.
    if (m_padSelectionFollowsMIDI && engineIndex == GetCurrentEngine() && samplerAllows && mode != Engine::x0x &&
        pad != state.GetCurrentPad())
        SelectPad(static_cast<unsigned>(engineIndex), static_cast<unsigned>(pad));
}

// --- MIDI out

bool Torva::SendVoiceMIDINote(double offset, unsigned engine, unsigned pad, unsigned velocity, unsigned,
                              bool noteOn) noexcept
{
    // With note sending off this counts as done, and nothing is recorded as dropped.
    if (!m_sendMIDINotes) return true;
    if (m_sendQueueCount >= kMaxStoredMidiEvents || !m_midiSendQueue)
    {
        // Counted only: the editor's tick writes the warning.
        m_droppedMIDIOutNotes.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    VstMidiEvent& event = SendQueue()[m_sendQueueCount++];
    event = VstMidiEvent{};
    event.type = kVstMidiType;
    event.byteSize = 24;
    // Voices count from their sub-block's start; the host from its block's.
    event.deltaFrames = static_cast<int32_t>(std::trunc(offset + m_timeInfo.GetSubBlockStart()));
    // The engine becomes the channel and the pad a key from 36 up: engine 3 and pad 2 give status
    // 0x93 and key 38 for a note on.
    event.midiData[0] = static_cast<char>((noteOn ? 0x90 : 0x80) + engine);
    event.midiData[1] = static_cast<char>(pad + 36);
    event.midiData[2] = static_cast<char>(noteOn ? velocity : 0);
    event.reserved1 = kQueued;
    return true;
}

bool Torva::SendVoiceMIDICC(double offset, unsigned channel, unsigned controller, unsigned value) noexcept
{
    if (m_sendQueueCount >= kMaxStoredMidiEvents || !m_midiSendQueue)
    {
        m_droppedMIDIOutCCs.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    if (!m_sendMIDICCs) return true;
    VstMidiEvent& event = SendQueue()[m_sendQueueCount++];
    event = VstMidiEvent{};
    event.type = kVstMidiType;
    event.byteSize = 24;
    event.deltaFrames = static_cast<int32_t>(std::trunc(offset + m_timeInfo.GetSubBlockStart()));
    event.midiData[0] = static_cast<char>(0xB0 + channel);
    event.midiData[1] = static_cast<char>(controller);
    event.midiData[2] = static_cast<char>(value);
    event.reserved1 = kQueued;
    return true;
}

void Torva::ReportDroppedMIDIOut()
{
    // The counters are compared with the values last reported and not reset, so the sending side
    // needs only to add. Several losses since the last call give one line for each kind.
    const uint32_t notes = m_droppedMIDIOutNotes.load(std::memory_order_relaxed);
    const uint32_t controllers = m_droppedMIDIOutCCs.load(std::memory_order_relaxed);
    if (notes != m_reportedMIDIOutNotes)
        VFoundation::VLog::Trace("%s, Warning - Dropping MIDI Note events because no capacity in the send buffer!\n",
                                 "SendVoiceMIDINote");
    if (controllers != m_reportedMIDIOutCCs)
        VFoundation::VLog::Trace("%s, Warning - Dropping MIDI CC events because no capacity in the send buffer!\n",
                                 "SendVoiceMIDICC");
    m_reportedMIDIOutNotes = notes;
    m_reportedMIDIOutCCs = controllers;
}

// Sends the due part of the queue in time order and keeps the rest. The first loop marks due
// records, the second repeatedly sends those with the earliest offset, and the last closes the
// gaps.
void Torva::ProcessVSTMIDIEventsSend(int32_t frames) noexcept
{
    if (!m_midiOutputList || !m_midiSendQueue) return;
    VstEvents* list = m_midiOutputList->AsEvents();
    auto* records = reinterpret_cast<VstMidiEvent*>(m_midiOutputRecords.get());
    if (m_sendActiveSensing)
    {
        // Held at one interval below zero so a long idle run cannot overflow.
        m_activeSensingCountdown = std::max(m_activeSensingCountdown - m_activeSensingInterval, -m_activeSensingInterval);
        // Active sensing goes out only while the queue is empty. With an interval of 100, a
        // sending pass leaves the countdown at 100, the next idle call makes it 0, and the one
        // after makes it -100 and sends 0xFE.
        if (m_activeSensingCountdown < 0 && m_sendQueueCount == 0)
        {
            records[0] = VstMidiEvent{};
            records[0].type = kVstMidiType;
            records[0].byteSize = 24;
            records[0].midiData[0] = static_cast<char>(0xFE);
            list->numEvents = 1;
            sendVstEventsToHost(list);
        }
    }
    if (m_sendQueueCount == 0) return;
    VstMidiEvent* queue = SendQueue();
    list->numEvents = 0;
    bool kept = false;
    for (int i = 0; i < m_sendQueueCount; ++i)
    {
        if (queue[i].reserved1 == kSent) continue;
        if (queue[i].deltaFrames < frames)
        {
            queue[i].reserved1 = kDue;
        }
        else
        {
            // Counts the offset from the next block's start: 700 with 512 frames becomes 188, due
            // in the next call if that block has more than 188 frames.
            queue[i].deltaFrames -= frames;
            kept = true;
        }
    }
    for (;;)
    {
        bool found = false;
        int32_t earliest = 0;
        for (int i = 0; i < m_sendQueueCount; ++i)
        {
            if (queue[i].reserved1 != kDue) continue;
            if (!found || queue[i].deltaFrames < earliest) earliest = queue[i].deltaFrames;
            found = true;
            if (earliest == 0) break;
        }
        if (!found) break;
        m_activeSensingCountdown = m_activeSensingInterval;
        // Going through in queue order keeps events at one offset in the order they were queued.
        // At least one record is marked as sent each time round, so the outer loop ends.
        for (int i = 0; i < m_sendQueueCount; ++i)
        {
            if (queue[i].reserved1 != kDue || queue[i].deltaFrames != earliest) continue;
            records[list->numEvents] = queue[i];
            records[list->numEvents].reserved1 = 0;
            queue[i].reserved1 = kSent;
            // A full list goes out at once and is filled again from 0, so one block may reach the
            // host as several lists.
            if (++list->numEvents == kMaxSentEventsPerList)
            {
                sendVstEventsToHost(list);
                list->numEvents = 0;
            }
        }
    }
    sendVstEventsToHost(list);
    if (!kept)
    {
        m_sendQueueCount = 0;
        return;
    }
    // Compacts in place: n never passes i, so no record is overwritten before it has been moved,
    // and the order stays.
    int n = 0;
    for (int i = 0; i < m_sendQueueCount; ++i)
        if (queue[i].reserved1 != kSent) queue[n++] = queue[i];
    m_sendQueueCount = n;
}

// --- options and editor-side reads

void Torva::UpdateInterpolatedParameters() noexcept
{
    if (m_bindingMap) m_bindingMap->UpdateInterpolatedParameters();
}

void Torva::GetMIDISendOptions(bool& notes, bool& controllers) const noexcept
{
    notes = m_sendMIDINotes;
    controllers = m_sendMIDICCs;
}

void Torva::SetMIDISendOptions(bool notes, bool controllers) noexcept
{
    m_sendMIDINotes = notes;
    m_sendMIDICCs = controllers;
}

void Torva::SetMIDISelectionFollowing(bool pads, bool engines) noexcept
{
    m_padSelectionFollowsMIDI = pads;
    m_engineSelectionFollowsMIDI = engines;
}

// Reading clears the flag, so an arrival is reported to one caller only.
bool Torva::WasMidiMessageRecieved() noexcept
{
    return m_midiReceived.exchange(false, std::memory_order_relaxed);
}

// Reading sets both fields back to -1, which stands for no controller change since the last call.
int Torva::GetLastMIDICCDetails(int& channel) noexcept
{
    channel = m_lastController[1].exchange(-1, std::memory_order_relaxed);
    return m_lastController[0].exchange(-1, std::memory_order_relaxed);
}

void Torva::SetPendingLearnBinding(VFoundation::VObjectRef<Binding> binding) noexcept
{
    // A binding still waiting goes back to the pool before it is replaced; a null argument just
    // cancels the learning.
    if (m_pendingLearnBinding) ReturnObjectToPool(m_pendingLearnBinding);
    m_pendingLearnBinding = std::move(binding);
}
