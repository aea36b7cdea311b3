/*
 * Turns each note into pool voices, one for each layer the pad picks, and renders them sub-block
 * by sub-block through layer, pad and engine buses. NoteOn takes a voice from one of two pools,
 * fills it and inserts it in m_sortedVoices, where voices of one engine, pad and layer stand
 * together, so the walk in ProcessAllVoices can run a group's stage right after its last voice.
 * m_entries and m_memos run parallel to that list, and what they hold stands until the list serial
 * or the memo epoch moves. The buses are shared by the stages, which must leave them clear behind
 * them. Notes and rendering need a delegate, and time-stretch engines are only requested by a note
 * and made later by PrepareRequestedTimeStretch.
 */
#include "VoiceManager.h"
#include "VoiceManagerBuses.h"

#include "AudioOutputs.h"
#include "BindingMap.h"
#include "BusPasses.h"
#include "Convertor.h"
#include "EditNotice.h"
#include "EffectChain.h"
#include "Engine.h"
#include "EngineState.h"
#include "FloatingPointRounding.h"
#include "IVoiceDelegate.h"
#include "Layer.h"
#include "LifecycleTrace.h"
#include "MemoryManager.h"
#include "MessageType.h"
#include "Options.h"
#include "Pad.h"
#include "PadState.h"
#include "ParameterRows.h"
#include "StepPattern.h"
#include "StepRecordMessage.h"
#include "TimeInfo.h"
#include "Track.h"
#include "TorvaVoice.h"
#include "VAccelerate.h"
#include "VectorOp.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <new>
#include <utility>

using VFoundation::VObjectRef;
using VA = VFoundation::VAccelerate;

namespace {
using namespace VoiceManagerBuses;

// Bounds the channel numbers that Target may look up in outputs; a location with its left or right
// channel at 72 or above gets no target, and its samples are dropped.
constexpr int kChannels = 72;
// Channels below this have a bit each in the 64-bit m_outputsWritten. Channels 64 to 71 are still
// written but leave no mark, as a shift by 64 or more is undefined.
constexpr unsigned kHostOutputs = 64;

// The largest magnitude of either sign: samples 0.2 and -0.5 give 0.5. With n at 0 it returns 0,
// which the kill checks read as quiet.
float Peak(const float* samples, unsigned n) noexcept
{
    float peak = 0.0f;
    for (unsigned i = 0; i < n; ++i) peak = std::max(peak, std::fabs(samples[i]));
    return peak;
}

// dst += src, then src cleared to +0: an add followed by a clear in one
// pass, for a bus that nothing reads after it is passed on. A null dst only
// clears.
void AddAndClear(float* dst, float* src, unsigned n) noexcept
{
    // The source is cleared even when it has nowhere to go, because ProcessAllVoices counts on
    // each stage leaving its bus clear and does not clear those frames again.
    if (!dst)
    {
        VA::SetZero(src, n);
        return;
    }
    for (unsigned i = 0; i < n; ++i)
    {
        dst[i] = dst[i] + src[i];
        src[i] = 0.0f;
    }
}

// Declared ahead of its definition, which stands with the stage helpers further down, because
// EntryOf needs it first.
bool StepRaisesSend(const Step& step) noexcept;

// Voice order: engine, pad, layer (unsigned), then the start delay still to
// wait, then the start serial; a null entry is never before another.
bool VoiceBefore(const TorvaVoice* a, const TorvaVoice* b) noexcept
{
    // A voice comes before a null, and two nulls rank as equal, so nulls gather at the end and the
    // order stays a strict one.
    if (!a || !b) return a && !b;
    // The cast sends a negative index to the end: -1 becomes the largest unsigned value and sorts
    // behind the real engines.
    const auto ae = static_cast<unsigned>(a->GetEngine()), be = static_cast<unsigned>(b->GetEngine());
    if (ae != be) return ae < be;
    const auto ap = static_cast<unsigned>(a->GetPad()), bp = static_cast<unsigned>(b->GetPad());
    if (ap != bp) return ap < bp;
    const auto al = static_cast<unsigned>(a->GetLayerIndex()), bl = static_cast<unsigned>(b->GetLayerIndex());
    if (al != bl) return al < bl;
    // Within one layer the voice with the least delay left comes first: delays of 0 and 100 frames
    // sort in that order. The last voice of a layer is thus the one CurrentIsNewest takes for the
    // newest, with the serial settling equal delays.
    if (a->GetStartDelay() != b->GetStartDelay()) return a->GetStartDelay() < b->GetStartDelay();
    return a->GetStartSerial() < b->GetStartSerial();
}
} // namespace

// ---- Construction and set-up

VoiceManager::VoiceManager()
    : m_normalPool(kNumberOfNormalVoices, this), m_timeStretchPool(kNumberOfTimeStretchVoices, this)
{
    LifecycleTrace::Record("+VoiceManager");
    // Normal voices first, then the time-stretch voices, one after another.
    static_assert(sizeof(TorvaVoice) % alignof(TorvaVoice) == 0);
    m_voiceBlock = MemoryManager::AllocateResident(sizeof(TorvaVoice) * kNumberOfPoolVoices);
    auto* slots = static_cast<TorvaVoice*>(m_voiceBlock);
    // Counts finished constructions, so that a throw from the fifth voice, with made at 4,
    // destroys the first four in reverse order and leaves the unbuilt slot alone before the block
    // is freed.
    unsigned made = 0;
    try
    {
        for (; made < kNumberOfPoolVoices; ++made) new (slots + made) TorvaVoice(made >= kNumberOfNormalVoices);
    }
    catch (...)
    {
        while (made > 0) slots[--made].~TorvaVoice();
        MemoryManager::FreeResident(m_voiceBlock, sizeof(TorvaVoice) * kNumberOfPoolVoices);
        throw;
    }
    for (unsigned i = 0; i < kNumberOfNormalVoices; ++i)
    {
        m_normalVoices[i] = slots + i;
        // The manager's own reference. While it is held, references taken and dropped elsewhere
        // cannot bring the count to zero, which must not happen to an object that lies inside a
        // shared block.
        m_normalVoices[i]->Retain();
        m_normalVoices[i]->SetOwner(this);
        m_normalVoices[i]->SetIdentifier(static_cast<int>(i));
        m_normalPool.AddFreeVoice(m_normalVoices[i]);
    }
    for (unsigned i = 0; i < kNumberOfTimeStretchVoices; ++i)
    {
        m_timeStretchVoices[i] = slots + kNumberOfNormalVoices + i;
        m_timeStretchVoices[i]->Retain();
        m_timeStretchVoices[i]->SetOwner(this);
        // Identifiers start again at 0 here, so they are unique within a pool and not across the
        // two: a normal voice and a time-stretch voice can both be number 3.
        m_timeStretchVoices[i]->SetIdentifier(static_cast<int>(i));
        m_timeStretchPool.AddFreeVoice(m_timeStretchVoices[i]);
    }
    // Room for all pool voices at once, since AddVoiceToSortedList refuses a voice rather than let
    // the vector grow.
    m_sortedVoices.reserve(kNumberOfPoolVoices);
    // The preview and click voices belong to no pool and never enter m_sortedVoices. Code that
    // covers every voice must therefore name them as well, as KillAllVoices and the end of
    // ProcessAllVoices do.
    m_previewVoice = VFoundation::MakeRef<TorvaVoice>(false, true);
    m_barClickVoice = VFoundation::MakeRef<TorvaVoice>(false, false, true);
    m_beatClickVoice = VFoundation::MakeRef<TorvaVoice>(false, false, true);
    m_barClickVoice->SetIdentifier(TorvaVoice::kBarClickIdentifier);
    m_beatClickVoice->SetIdentifier(TorvaVoice::kBeatClickIdentifier);
    for (TorvaVoice* voice : {m_previewVoice.get(), m_barClickVoice.get(), m_beatClickVoice.get()})
        voice->SetOwner(this);
    m_emptyFile = AudioFile::NewTyped();
    m_blankStep = VFoundation::MakeRef<Step>();
    m_blankStep->SetOutsideTracks();
    // One step for each engine and pad, found at engine * kPads + pad. SetDummyStepGraphValue
    // writes their graph values and NoteOn reads them for notes that have no step in a track, so
    // no note has to allocate one.
    m_dummySteps.reserve(kEngines * kPads);
    for (int i = 0; i < kEngines * kPads; ++i)
    {
        m_dummySteps.push_back(VFoundation::MakeRef<Step>());
        m_dummySteps.back()->SetOutsideTracks();
    }
    m_forcedLayersFallThrough = Options::ReadBoolean("ForcedLayersFallThrough", false);
    // Everything may play until UpdateComputedMuteAndSolo says otherwise. That method can rewrite
    // the engine cells alone, so the pad and layer cells need a valid value from the start.
    std::fill(std::begin(m_playTable), std::end(m_playTable), uint8_t{1});
}

VoiceManager::~VoiceManager()
{
    // The manager holds the pool's voices alone (its one reference each):
    // they go here, in place, and their block after them.
    for (TorvaVoice* voice : m_normalVoices) voice->~TorvaVoice();
    for (TorvaVoice* voice : m_timeStretchVoices) voice->~TorvaVoice();
    MemoryManager::FreeResident(m_voiceBlock, sizeof(TorvaVoice) * kNumberOfPoolVoices);
    LifecycleTrace::Record("-VoiceManager");
}

// Visits the pool voices first and then the three that stand alone. Settings that must reach every
// voice go through here, so a further kind of voice has to be added to this function too.
template <typename F>
static void ForEachVoice(TorvaVoice* const* normal, TorvaVoice* const* stretch, TorvaVoice* preview,
                         TorvaVoice* bar, TorvaVoice* beat, F&& f)
{
    for (unsigned i = 0; i < VoiceManager::kNumberOfNormalVoices; ++i) f(*normal[i]);
    for (unsigned i = 0; i < VoiceManager::kNumberOfTimeStretchVoices; ++i) f(*stretch[i]);
    f(*preview);
    f(*bar);
    f(*beat);
}

void VoiceManager::InitializeVoices() noexcept
{
    ForEachVoice(m_normalVoices, m_timeStretchVoices, m_previewVoice.get(), m_barClickVoice.get(),
                 m_beatClickVoice.get(), [](TorvaVoice& v) { v.Initialize(); });
    // Listed voices were reset under their entries.
    for (std::size_t i = 0; i < m_sortedVoices.size(); ++i)
    {
        m_entries[i] = EntryOf(m_sortedVoices[i]);
        m_memos[i] = EntryMemos{};
    }
    // The serial moves although no voice came or went: the new entries carry no plan, and
    // RefreshPlan would skip them if it found the serial it last saw.
    ++m_listSerial;
}

void VoiceManager::SetSampleRate(float rate) noexcept
{
    // Held for the whole change, so that PrepareTimeStretch on another thread cannot make engines
    // while the rate and the voices disagree.
    std::lock_guard<std::mutex> lock(m_stretchMutex);
    m_sampleRate = rate;
    // The voices drop their engines; the options in use are made again at
    // the new rate, the rest stay unmade.
    m_preparedStretch.store(0, std::memory_order_release);
    // Runs after the prepared bits are cleared, so that the checks made without the lock in
    // PrepareTimeStretch and RequestTimeStretch do not count on engines being dropped here.
    ForEachVoice(m_normalVoices, m_timeStretchVoices, m_previewVoice.get(), m_barClickVoice.get(),
                 m_beatClickVoice.get(), [rate](TorvaVoice& v) { v.SetSampleRate(rate); });
    PrepareTimeStretchLocked(m_wantedStretch);
}

// The option's number becomes a bit position, so option 1 gives the mask 2, and a layer that does
// not stretch gives 0. Masks of several layers can then be joined with OR, as the pad and engine
// versions do.
unsigned VoiceManager::TimeStretchOptionsOf(const Layer& layer) noexcept
{
    return layer.UsesTimeStretch() ? 1u << layer.GetTimeStretchOptions() : 0u;
}

unsigned VoiceManager::TimeStretchOptionsOf(const Pad& pad) noexcept
{
    unsigned options = 0;
    for (unsigned slot = 0; slot < Pad::kNumberOfLayers; ++slot)
        if (const Layer* layer = pad.GetLayerPtr(slot)) options |= TimeStretchOptionsOf(*layer);
    return options;
}

unsigned VoiceManager::TimeStretchOptionsOf(const Engine& engine) noexcept
{
    unsigned options = 0;
    for (unsigned i = 0; i < Engine::kNumberOfPads; ++i)
        if (const Pad* pad = engine.GetPadPtr(i)) options |= TimeStretchOptionsOf(*pad);
    return options;
}

void VoiceManager::PrepareTimeStretch(unsigned options)
{
    options &= kAllStretchOptions;
    // Made already: no lock, so a load of a plain kit costs nothing here.
    if ((m_preparedStretch.load(std::memory_order_acquire) & options) == options) return;
    // The bits are looked at again under the lock, because another thread may have made the same
    // engines while this one waited for it.
    std::lock_guard<std::mutex> lock(m_stretchMutex);
    PrepareTimeStretchLocked(options);
}

// The caller must hold m_stretchMutex; both PrepareTimeStretch and SetSampleRate take it first.
void VoiceManager::PrepareTimeStretchLocked(unsigned options)
{
    // Noted before anything is made and never taken back here, so that SetSampleRate can ask again
    // for options that failed at an earlier rate.
    m_wantedStretch |= options;
    for (int which : {static_cast<int>(Layer::Default), static_cast<int>(Layer::Fast)})
    {
        const unsigned bit = 1u << which;
        if (!(options & bit) || (m_preparedStretch.load(std::memory_order_relaxed) & bit)) continue;
        bool all = true;
        // The call stands on the left of && so that the remaining voices are still prepared after
        // one fails. The option's bit is set only when the whole pool has it, since a note may get
        // any voice of the pool.
        for (TorvaVoice* voice : m_timeStretchVoices) all = voice->PrepareTimeStretch(which) && all;
        // A rate the library refuses leaves the option to the next rate.
        if (all) m_preparedStretch.fetch_or(bit, std::memory_order_acq_rel);
    }
}

// Only sets bits, with no lock and nothing made, because NoteOn calls it while starting a note.
// Notes may raise the same bit again until the engines exist, which changes nothing.
void VoiceManager::RequestTimeStretch(unsigned options) noexcept
{
    options &= kAllStretchOptions;
    if ((m_preparedStretch.load(std::memory_order_acquire) & options) != options)
        m_requestedStretch.fetch_or(options, std::memory_order_acq_rel);
}

void VoiceManager::PrepareRequestedTimeStretch()
{
    // Reading and clearing are one atomic step, so a request that arrives while the engines are
    // being made stays for the next call instead of being wiped.
    const unsigned options = m_requestedStretch.exchange(0, std::memory_order_acq_rel);
    if (options) PrepareTimeStretch(options);
}

void VoiceManager::SetBlockSize(int32_t size) noexcept
{
    ForEachVoice(m_normalVoices, m_timeStretchVoices, m_previewVoice.get(), m_barClickVoice.get(),
                 m_beatClickVoice.get(), [size](TorvaVoice& v) { v.SetBlockSize(size); });
}

void VoiceManager::SetVoiceDelegate(IVoiceDelegate* delegate) noexcept
{
    m_delegate = delegate;
    ForEachVoice(m_normalVoices, m_timeStretchVoices, m_previewVoice.get(), m_barClickVoice.get(),
                 m_beatClickVoice.get(), [delegate](TorvaVoice& v) { v.SetVoiceDelegate(delegate); });
}

void VoiceManager::UpdateTemporaryBuffers() noexcept
{
    for (int i = 0; i < 21; ++i) m_buffers[i] = m_delegate ? m_delegate->GetTemporaryAudioBuffer(i) : nullptr;
    // The contents of the new buffers are unknown, so no frame counts as clear, and the next
    // sub-block that renders clears the buses up to its end.
    m_busesClearFrames = 0;
    // One null buffer is enough to keep ProcessAllVoices from rendering, so the stages can use the
    // buffers without testing each of them.
    m_buffersComplete = std::all_of(std::begin(m_buffers), std::end(m_buffers), [](const float* b) { return b; });
    // The voices render into the same buffers.
    ForEachVoice(m_normalVoices, m_timeStretchVoices, m_previewVoice.get(), m_barClickVoice.get(),
                 m_beatClickVoice.get(), [](TorvaVoice& v) { v.SetBlockSize(TorvaVoice::kDSPBlockSize); });
}

void VoiceManager::SetMetronomeSamples(VObjectRef<AudioFile> bar, VObjectRef<AudioFile> beat) noexcept
{
    m_barClickVoice->SetAudioFile(bar.get());
    m_beatClickVoice->SetAudioFile(beat.get());
}

// ---- Lists and pools

VoiceHandler& VoiceManager::PoolOf(const TorvaVoice* voice) noexcept
{
    return voice->IsTimeStretchVoice() ? m_timeStretchPool : m_normalPool;
}

void VoiceManager::AddVoiceToSortedList(TorvaVoice* voice) noexcept
{
    // Never past the reserve: every pool voice is listed at most once.
    if (std::find(m_sortedVoices.begin(), m_sortedVoices.end(), voice) != m_sortedVoices.end()) return;
    if (m_sortedVoices.size() >= m_sortedVoices.capacity()) return;
    m_sortedVoices.push_back(voice);
    ++m_listSerial;
    // The entry and memos go in at the new voice's own index before the sort, which then moves all
    // three together.
    m_entries[m_sortedVoices.size() - 1] = EntryOf(voice);
    m_memos[m_sortedVoices.size() - 1] = EntryMemos{};
    // Insertion sort: in place (std::stable_sort may allocate), and quick on
    // a list that was sorted before the append. Each entry moves with its
    // voice.
    for (std::size_t i = 1; i < m_sortedVoices.size(); ++i)
    {
        TorvaVoice* moving = m_sortedVoices[i];
        if (!VoiceBefore(moving, m_sortedVoices[i - 1])) continue;
        const Entry entry = m_entries[i];
        const EntryMemos memos = m_memos[i];
        // With pads 1, 3, 5 listed and pad 2 appended, the walk at i = 3 moves 5 to index 3 and 3
        // to index 2, then stops at pad 1 and puts pad 2 at index 1.
        std::size_t j = i;
        for (; j > 0 && VoiceBefore(moving, m_sortedVoices[j - 1]); --j)
        {
            m_sortedVoices[j] = m_sortedVoices[j - 1];
            MoveEntry(j - 1, j);
        }
        m_sortedVoices[j] = moving;
        m_entries[j] = entry;
        m_memos[j] = memos;
        // The steady check rules a new voice out: should one come all the
        // same, the head's walked voices stay behind the sub-block walks' start.
        if (m_restFrom != 0 && j < m_restFrom) ++m_restFrom;
    }
}

void VoiceManager::RemoveVoiceFromPlayingList(TorvaVoice* voice) noexcept
{
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_sortedVoices.size(); ++i)
    {
        if (m_sortedVoices[i] == voice)
        {
            // As above: the head's voices play on through a steady block.
            if (m_restFrom != 0 && i < m_restFrom) --m_restFrom;
            continue;
        }
        // The kept count falls behind i once the voice is found, so later voices close the gap in
        // their old order: taking b from a, b, c moves c from index 2 to 1, with its entry and
        // memos.
        m_sortedVoices[kept] = m_sortedVoices[i];
        if (kept != i) MoveEntry(i, kept);
        ++kept;
    }
    // The voice was not listed: nothing moved, so the serial stays and the plan remains valid.
    if (kept == m_sortedVoices.size()) return;
    m_sortedVoices.resize(kept);
    // The entries still carry closing flags worked out for the old neighbours. The new serial
    // makes RefreshPlan set them again before the next walk reads them.
    ++m_listSerial;
}

// The plan's pad pointers in m_planPads are not moved. They count only under kPadKnown, and
// RefreshPlan wipes that bit after a change of the list.
void VoiceManager::MoveEntry(std::size_t from, std::size_t to) noexcept
{
    m_entries[to] = m_entries[from];
    m_memos[to] = m_memos[from];
}

// Copies what the walk and the stage plans need to know about a voice, so that they can look at
// neighbours without touching the voices. The voice must already be filled in, because later
// changes to its indices or step are not seen here.
VoiceManager::Entry VoiceManager::EntryOf(const TorvaVoice* voice) noexcept
{
    if (!voice) return Entry{};
    Entry entry;
    entry.layer = voice->GetLayer();
    entry.engine = voice->GetEngine();
    entry.pad = voice->GetPad();
    entry.layerIndex = voice->GetLayerIndex();
    entry.raisesSend = StepRaisesSend(voice->GetStep());
    return entry;
}

// An engine's block starts with the engine's own cell, then holds each pad's cell followed by that
// pad's layers; a negative pad or layer asks for the level above. In engine 0, pad 0 is at 1, its
// layer 0 at 2, and pad 1 at 2 + kLayers.
int VoiceManager::PlayTableIndex(int engine, int pad, int layer) noexcept
{
    int index = engine * kPlayTableEngineStride;
    if (pad >= 0) index += 1 + pad * (1 + kLayers);
    if (layer >= 0) index += 1 + layer;
    return index;
}

// The remainder keeps each index inside the table whatever the voice holds. Within range it
// changes nothing, so KillVoice and VoiceDidStart reach the same cell for the same voice.
std::atomic<uint8_t>& VoiceManager::LayerCount(const TorvaVoice* voice) noexcept
{
    const auto e = static_cast<unsigned>(voice->GetEngine()) % kEngines;
    const auto p = static_cast<unsigned>(voice->GetPad()) % kPads;
    const auto l = static_cast<unsigned>(voice->GetLayerIndex()) % kLayers;
    return m_layerVoiceCounts[e][p][l];
}

// ---- Notes

void VoiceManager::NoteOn(unsigned pad, unsigned engine, int step, int pattern, bool live, unsigned velocity,
                          double start, double duration, double shift, double pitch) noexcept
{
    if (VoiceManagerProbe* probe = m_probe.load(std::memory_order_acquire))
        probe->NoteRequested(pad, engine, step, pattern, live, velocity, start, duration, shift, pitch);
    // Runs before a voice is taken, so a refused note leaves the pools as they were. The pattern
    // is not checked: without a track the note falls back to the pad's dummy step.
    if (engine >= static_cast<unsigned>(kEngines) || pad >= static_cast<unsigned>(kPads) || !m_delegate) return;
    const int e = static_cast<int>(engine);
    const int p = static_cast<int>(pad);
    Engine* engineObject = m_delegate->GetEnginePtr(e);
    Pad* padObject = m_delegate->GetPadPtr(e, p);
    if (!engineObject || !padObject) return;
    Track* track = m_delegate->GetTrackPtr(e, pattern, p);

    // Step -1 is a note that belongs to no step. It takes the blank step while the engine's
    // pattern power is on, and otherwise the pad's dummy step. A step number the track cannot
    // supply also ends at the dummy step.
    const Step* noteStep = nullptr;
    if (step == -1)
        noteStep = engineObject->GetEngineState().IsPatternPowerOn() ? m_blankStep.get()
                                                                    : m_dummySteps[engine * kPads + pad].get();
    else if (track && track->GetStep(step))
        noteStep = track->GetStep(step);
    else
        noteStep = m_dummySteps[engine * kPads + pad].get();

    // The converted value is lowered by one to give a layer index: 1 becomes layer 0, and 0
    // becomes -1, which is no layer's index.
    const int forced = Convertor::ConvertNormalisedValueToForcedLayer(
                           Convertor::ConvertGraphValueToSynthesisVariant(noteStep, track, Step::ForcedLayer, true)) -
                       1;
    const unsigned count = padObject->GetLayers(velocity, m_layerScratch, forced, m_forcedLayersFallThrough);
    // No layer answers this velocity or forced choice, so no voice is used, but the note still
    // goes out as MIDI and can still be recorded.
    if (count == 0)
    {
        SendNonSoundNoteAsMIDIOut(pad, engine, step, pattern, live, velocity, start, duration, shift, pitch);
        return;
    }

    // The pad's and engine's effect tails are the same for every layer of the note, so they are
    // summed once. Each voice adds its own layer's: 100 for the layer, 200 for the pad and 400 for
    // the engine give a counter of 700 frames for TailDecides to run down.
    const int tailSum = padObject->GetEffectChain().GetLengthOfTail() + engineObject->GetEffectChain().GetLengthOfTail();
    IVoiceDelegate::Port* port = m_delegate->GetMessagePort();
    for (unsigned i = 0; i < count && i < static_cast<unsigned>(kLayers); ++i)
    {
        VObjectRef<Layer> layer = std::move(m_layerScratch[i]);
        if (!layer) continue;
        const bool stretches = layer->UsesTimeStretch();
        // A layer switched to stretching by a road that made no engines: the
        // tick makes them, and this note plays unstretched.
        if (stretches) RequestTimeStretch(TimeStretchOptionsOf(*layer));
        VoiceHandler& pool = stretches ? m_timeStretchPool : m_normalPool;
        TorvaVoice* voice = pool.PopFreeVoice();
        if (!voice)
        {
            voice = pool.StealVoice(m_startSerial);
            // Nothing to steal: this layer of the note is dropped (the pad
            // still holds the layer, so letting go here frees nothing).
            if (!voice) continue;
            if (port) port->PostGlobalMessageToEditor(MessageType::e_updateVoiceStolen, {});
        }
        // A reused or stolen voice may still hold the layer of its last note. It is taken out
        // before the voice is set up again and handed to the delegate.
        VObjectRef<Layer> previous = voice->TakeLayer();
        if (previous) m_delegate->DeleteLayer(previous);

        voice->Initialize();
        // Set before the voice is listed, because VoiceBefore uses the serial to order two voices
        // of one layer that have the same delay.
        voice->SetStartSerial(m_startSerial++);
        voice->SetTailCounter(layer->GetEffectChain().GetLengthOfTail() + tailSum);

        AudioFile* file = layer->GetAudioFilePtr();
        const AudioFile* previewFile = m_previewVoice->GetAudioFile();
        // The note is about to play the sample being previewed, or a shortened copy of it, so the
        // preview is faded out instead of sounding on top of the note.
        if (file && previewFile && m_previewVoice->GetVoiceState() != TorvaVoice::kFree &&
            (previewFile == file || file->IsTruncatedCopyOfAudioFile(*previewFile)))
            m_previewVoice->DoStartCutPhase(Defines::kCutTime, 0);

        voice->Initialize(*noteStep, layer.get(), file, start, pitch, static_cast<int>(layer->GetLayerIndex()), p, e,
                          step, static_cast<unsigned>(pattern), live, static_cast<int>(velocity), duration, shift);
        // Must follow Initialize: the sort and EntryOf read the engine, pad, layer, delay and step
        // that it has just set.
        AddVoiceToSortedList(voice);
        pool.AddPlayingVoice(voice);
    }
}

// Sends a note for a pad that has no layer to sound: note on, the step's bound controllers, then
// note off. It also tells the editor and, for a live note under the conditions below, posts a step
// to be recorded. The duration argument is left unnamed because the length comes from the step.
void VoiceManager::SendNonSoundNoteAsMIDIOut(unsigned pad, unsigned engine, int step, int pattern, bool live,
                                             unsigned velocity, double start, double, double shift,
                                             double pitch) noexcept
{
    if (!m_delegate) return;
    const int e = static_cast<int>(engine);
    const int p = static_cast<int>(pad);
    m_delegate->SendVoiceMIDINote(start, engine, pad, velocity, 0, true);

    const Track* track = m_delegate->GetTrackPtr(e, pattern, p);
    // Without a real step in the track the blank one supplies the values; unlike NoteOn, this path
    // does not use the pad's dummy step.
    const Step* noteStep = m_blankStep.get();
    if (step != -1 && track && track->GetStep(step)) noteStep = track->GetStep(step);

    if (const BindingMap* bindings = m_delegate->GetBindingMap())
    {
        // One pass over the controllers for all the step's items.
        static_assert(BindingMap::kNumberOfGraphItems == Step::kNumberOfStepGraphItems);
        BindingMap::GraphBindings bound;
        bindings->GetGraphBindings(e, pattern, p, bound);
        for (int item = 0; item < Step::kNumberOfStepGraphItems; ++item)
        {
            if (!bound.found[item]) continue;
            // Graph values from 0 to 1 become controller values from 0 to 127 with rounding, so
            // 0.5 gives 63.5 and is sent as 64.
            const float value = noteStep->GetGraphStatus(static_cast<Step::StepGraphItems>(item));
            m_delegate->SendVoiceMIDICC(start, bound.channel[item], bound.controller[item],
                                        static_cast<unsigned>(std::lround(value * 127.0f)));
        }
    }

    // This constant stands when the pattern is missing or has no steps. Otherwise the step's
    // duration scales one step's length: a duration of 1 in a pattern of 4 quarter notes and 16
    // steps, at 24000 samples a beat, gives 6000 samples. Without time information the length is
    // 0, and the note off falls on the start.
    double length = kNonSoundNoteLength;
    const TimeInfo* time = m_delegate->GetTimeInfo();
    if (const StepPattern* owner = m_delegate->GetPatternPtr(e, pattern); owner && owner->GetNumberOfSteps() > 0)
        length = noteStep->GetGraphStatus(Step::Duration) *
                 (owner->GetPatternLengthInQN() / static_cast<double>(owner->GetNumberOfSteps())) *
                 (time ? time->SamplesPerBeat() : 0.0);
    m_delegate->SendVoiceMIDINote(start + length, engine, pad, 0, 0, false);

    IVoiceDelegate::Port* port = m_delegate->GetMessagePort();
    const bool current = m_delegate->IsEngineTheCurrentEngine(e);
    if (current && port)
        port->PostMessageToEditor(MessageType::e_voiceStarted, {e, p, 0, pattern, p, step}, {});

    const Pad* padObject = m_delegate->GetPadPtr(e, p);
    // Recording needs a live note, a playing transport, an unlocked pad, and an enabled engine and
    // pattern that are the current ones. Failing any of these, the note has been sent and nothing
    // more is done.
    if (!live || !time || !time->IsPlaying() || !port || !padObject || padObject->IsObjectLocked() || !current ||
        !m_delegate->IsPatternTheCurrentPattern(e, pattern) || !m_delegate->IsEngineGateEnabled(e))
        return;
    VObjectRef<VMessaging::Message> message = port->GetMessage(StepRecordMessage::TheClass());
    auto* record = static_cast<StepRecordMessage*>(message.get());
    if (!record) return;
    Step& recorded = record->GetStep();
    recorded.Initialize();
    recorded.SetStepOn();
    recorded.SetGraphStatus(Step::Volume, Convertor::ConvertVelocityToNormalisedValue(velocity));
    recorded.SetGraphStatus(Step::PitchCoarse, Convertor::ConvertPitchToNormalisedValue(std::clamp(pitch, -12.0, 12.0)));
    // The stored shift has its centre at 0.5: a shift of 0 is kept as 0.5, -0.25 as 0.25, and 0.75
    // is held at 1. With quantize on, the centre is stored whatever the shift was.
    recorded.SetGraphStatus(Step::Shift,
                            time->IsQuantizeOn() ? 0.5f : static_cast<float>(std::clamp(shift + 0.5, 0.0, 1.0)));
    record->SetMessageIndicies({e, p, -1, pattern, p, step});
    port->PostMessageToSynth(message);
    m_delegate->SuppressStep(e, p);
}

void VoiceManager::NoteOff(unsigned engine, unsigned pad, double time, bool live, float pitch) noexcept
{
    if (VoiceManagerProbe* probe = m_probe.load(std::memory_order_acquire))
        probe->NoteOffRequested(engine, pad, time, live, pitch);
    if (!m_delegate) return;
    const Engine* engineObject = m_delegate->GetEnginePtr(static_cast<int>(engine));
    // Both pools are told, because one note's layers can be split between them when only some of
    // the layers stretch.
    m_normalPool.NoteOff(engineObject, engine, pad, time, live, pitch);
    m_timeStretchPool.NoteOff(engineObject, engine, pad, time, live, pitch);
}

void VoiceManager::KillVoicesOnEngine(unsigned engine) noexcept
{
    if (VoiceManagerProbe* probe = m_probe.load(std::memory_order_acquire)) probe->EngineVoicesKilled(engine);
    m_normalPool.KillVoicesOnEngine(engine);
    m_timeStretchPool.KillVoicesOnEngine(engine);
}

void VoiceManager::KillVoiceIfMatchesAudioFile(const VObjectRef<AudioFile>& file) noexcept
{
    if (!file) return;
    if (VoiceManagerProbe* probe = m_probe.load(std::memory_order_acquire)) probe->FileVoicesKilled(file.get());
    m_normalPool.KillVoicesWithSample(file.get());
    m_timeStretchPool.KillVoicesWithSample(file.get());
}

void VoiceManager::KillAllVoices() noexcept
{
    m_normalPool.KillAllVoices();
    m_timeStretchPool.KillAllVoices();
    // These three are in no pool, so the two calls above do not reach them.
    KillVoice(m_previewVoice.get());
    KillVoice(m_barClickVoice.get());
    KillVoice(m_beatClickVoice.get());
}

void VoiceManager::KillVoice(TorvaVoice* voice) noexcept
{
    if (!voice) return;
    if (voice->IsPreview())
    {
        if (voice->GetVoiceState() != TorvaVoice::kFree) voice->NotifyEditorOfVoiceStopped();
        voice->SetVoiceState(TorvaVoice::kFree);
        // Cleared before the voice lets go of its file, so that the shared pointer does not go on
        // naming a file the voice no longer holds.
        m_previewFile.store(nullptr, std::memory_order_release);
        voice->SetAudioFile(nullptr);
    }
    else if (voice->IsMetronome())
    {
        voice->SetVoiceState(TorvaVoice::kFree);
    }
    else
    {
        const TorvaVoice::VoiceState state = voice->GetVoiceState();
        // A second kill must not lower the layer's count again or restart a release that is
        // already running.
        if (state == TorvaVoice::kFree || state == TorvaVoice::kKilled) return;
        // Only a started voice was counted.
        if (state == TorvaVoice::kPlaying)
        {
            std::atomic<uint8_t>& count = LayerCount(voice);
            const uint8_t n = count.load(std::memory_order_relaxed);
            // The test keeps the byte from wrapping from 0 to 255. A separate load and store are
            // enough only while a single thread changes the counts; other threads may read them.
            if (n > 0) count.store(static_cast<uint8_t>(n - 1), std::memory_order_relaxed);
        }
        voice->SetVoiceState(TorvaVoice::kKilled);
    }
    voice->DoStartReleasePhase();
}

// Ends a voice whose sound is over. A pool voice goes on its pool's kill list rather than being
// freed here, because the stages call this in the middle of the walk, where taking it off
// m_sortedVoices would shift the entries being walked.
void VoiceManager::KillVoiceWithPrejudice(TorvaVoice* voice) noexcept
{
    if (!voice) return;
    if (voice->IsPreview())
    {
        m_previewFile.store(nullptr, std::memory_order_release);
        voice->SetAudioFile(nullptr);
        return;
    }
    if (voice->IsMetronome()) return;
    if (voice->GetVoiceState() == TorvaVoice::kFree) return;
    // Does nothing for a voice that is already killed, which is how the tail checks find it; the
    // kill list entry below is then the part that counts.
    KillVoice(voice);
    PoolOf(voice).AddVoiceToKillList(voice);
}

void VoiceManager::VoiceDidStart(TorvaVoice* voice) noexcept
{
    if (!voice || voice->IsPreview() || voice->IsMetronome()) return;
    // Counted when the voice starts and not in NoteOn, so a voice still waiting out its delay does
    // not show as playing. KillVoice takes the count back only from the playing state, which keeps
    // the two matched.
    std::atomic<uint8_t>& count = LayerCount(voice);
    const uint8_t n = count.load(std::memory_order_relaxed);
    // Stops at 255, where one more would wrap the byte to 0 and show a busy layer as idle.
    if (n < 255) count.store(static_cast<uint8_t>(n + 1), std::memory_order_relaxed);
    CutSamples(voice);
}

void VoiceManager::CutSamples(TorvaVoice* voice) noexcept
{
    if (!m_delegate || !voice) return;
    const VObjectRef<Layer> layer = m_delegate->GetLayer(voice->GetEngine(), voice->GetPad(), voice->GetLayerIndex());
    if (!layer) return;
    // Both pools are searched, since the voices to be cut may be of the other kind than the one
    // that starts.
    m_timeStretchPool.CutSamples(voice, layer.get());
    m_normalPool.CutSamples(voice, layer.get());
}

void VoiceManager::SetDummyStepGraphValue(Step::StepGraphItems item, float value, unsigned engine,
                                          unsigned pad) noexcept
{
    if (VoiceManagerProbe* probe = m_probe.load(std::memory_order_acquire))
        probe->DummyStepGraphSet(item, value, engine, pad);
    if (engine >= static_cast<unsigned>(kEngines) || pad >= static_cast<unsigned>(kPads)) return;
    m_dummySteps[engine * kPads + pad]->SetGraphStatus(item, value);
}

// ---- Preview and metronome

void VoiceManager::StartPreviewVoice(const VObjectRef<AudioFile>& file, const AudioFileMarkers& markers, bool loop,
                                     const AudioFileMarkers& loopMarkers) noexcept
{
    if (VoiceManagerProbe* probe = m_probe.load(std::memory_order_acquire))
        probe->PreviewStarted(file.get(), markers, loop, loopMarkers);
    TorvaVoice& preview = *m_previewVoice;
    preview.Initialize();
    preview.Initialize(*m_blankStep, nullptr, file.get(), 0.0, 0.0, 0, 0, 0, 0, 0, false, 127, 0.0, 0.0);
    preview.SetPreviewMarkers(markers);
    preview.SetPreviewLoopMarkers(loopMarkers, loop);
    // Published last with release order, so that a reader who gets this file through the acquire
    // load finds the voice already set up with it.
    m_previewFile.store(file.get(), std::memory_order_release);
}

void VoiceManager::SetPreviewLoopPoints(const AudioFileMarkers& markers) noexcept
{
    // Markers and loop flag are set in one call, so this method and SetPreviewVoiceLoopMode each
    // pass back the half they do not change.
    m_previewVoice->SetPreviewLoopMarkers(markers, m_previewVoice->IsPreviewLooping());
}

void VoiceManager::SetPreviewVoiceLoopMode(bool loop) noexcept
{
    m_previewVoice->SetPreviewLoopMarkers(m_previewVoice->GetPreviewLoopMarkers(), loop);
}

VObjectRef<AudioFile> VoiceManager::GetPreviewAudioFile() const noexcept
{
    return VObjectRef<AudioFile>(m_previewFile.load(std::memory_order_acquire));
}

void VoiceManager::KillPreviewVoice() noexcept
{
    // Fades the preview out over the cut time, where KillVoice would free it at once.
    // m_previewFile is left set here and is cleared when the voice is killed.
    m_previewVoice->DoStartCutPhase(Defines::kCutTime, 0);
}

void VoiceManager::StartMetronomeVoice(bool bar, double offset) noexcept
{
    if (VoiceManagerProbe* probe = m_probe.load(std::memory_order_acquire)) probe->ClickRequested(bar, offset);
    // There is one voice for each of the two sounds, so a click that arrives while the last of its
    // kind still sounds takes that voice over.
    TorvaVoice& click = bar ? *m_barClickVoice : *m_beatClickVoice;
    click.Initialize(*m_blankStep, nullptr, m_emptyFile.get(), offset, 0.0, 0, 0, 0, 0, 0, false, 127, 0.0, 0.0);
}

// ---- Positions, counts and the play table

void VoiceManager::NotifyEditorOfVoicePosition() noexcept
{
    if (m_previewVoice->GetVoiceState() != TorvaVoice::kFree) m_previewVoice->NotifyEditorOfVoicePosition();
}

// The editor sees one position for each pad and layer of the current engine, so the table needs no
// engine index. Several voices may play the same layer; letting only the newest write keeps the
// shown position from jumping between them.
void VoiceManager::ShowPosition(const TorvaVoice& voice) noexcept
{
    if (!m_group.positionsShown || voice.GetVoiceState() == TorvaVoice::kFree || !voice.GetLayer()) return;
    // The walk renders the voice at m_current: its neighbour's entry answers.
    const bool current = m_current < m_sortedVoices.size() && m_sortedVoices[m_current] == &voice;
    if (!(current ? CurrentIsNewest() : IsTheNewestVoiceForPadAndLayer(&voice))) return;
    SetCurrentEngineAndPadPlaybackPosition(voice.GetPad(), voice.GetLayerIndex(), voice.GetPlaybackInfo().m_position,
                                           voice.ShownBuffer());
}

void VoiceManager::SetCurrentEngineAndPadPlaybackPosition(int pad, int layer, double position, void* buffer) noexcept
{
    // The unsigned comparison refuses negative indices together with those that are too large.
    if (static_cast<unsigned>(pad) >= static_cast<unsigned>(kPads) ||
        static_cast<unsigned>(layer) >= static_cast<unsigned>(kLayers))
        return;
    m_padPositions[pad][layer].store(position, std::memory_order_relaxed);
    m_padPositionBuffers[pad][layer].store(buffer, std::memory_order_relaxed);
}

double VoiceManager::GetCurrentEngineAndPadVoicePlaybackPosition(int pad, int layer, void*& buffer) const noexcept
{
    // Out of range returns 0 and leaves the caller's buffer argument as it was.
    if (static_cast<unsigned>(pad) >= static_cast<unsigned>(kPads) ||
        static_cast<unsigned>(layer) >= static_cast<unsigned>(kLayers))
        return 0.0;
    buffer = m_padPositionBuffers[pad][layer].load(std::memory_order_relaxed);
    return m_padPositions[pad][layer].load(std::memory_order_relaxed);
}

void VoiceManager::SetPreviewVoicePlaybackPosition(double position, void* buffer) noexcept
{
    m_previewPosition.store(position, std::memory_order_relaxed);
    m_previewPositionBuffer.store(buffer, std::memory_order_relaxed);
}

double VoiceManager::GetPreviewVoicePlaybackPosition(void*& buffer) const noexcept
{
    buffer = m_previewPositionBuffer.load(std::memory_order_relaxed);
    return m_previewPosition.load(std::memory_order_relaxed);
}

int VoiceManager::GetNumberOfVoicesPlayingLayer(int engine, int pad, int layer) const noexcept
{
    if (static_cast<unsigned>(engine) >= static_cast<unsigned>(kEngines) ||
        static_cast<unsigned>(pad) >= static_cast<unsigned>(kPads) ||
        static_cast<unsigned>(layer) >= static_cast<unsigned>(kLayers))
        return 0;
    const int counted = m_layerVoiceCounts[engine][pad][layer].load(std::memory_order_relaxed);
    const VoiceManagerProbe* probe = m_probe.load(std::memory_order_acquire);
    return probe ? probe->VoicesPlayingLayer(engine, pad, layer, counted) : counted;
}

void VoiceManager::UpdateComputedMuteAndSolo(int engine, int pad, int layer) noexcept
{
    if (VoiceManagerProbe* probe = m_probe.load(std::memory_order_acquire)) probe->MuteAndSoloUpdated(engine, pad, layer);
    if (!m_delegate || engine == -1) return;
    // The plan holds the play verdicts and the pad memos hold mute states, so both must be read
    // again after this change.
    ++m_memoEpoch;
    // Every engine is gone through, whichever one changed, because a solo in one place can silence
    // the others. The pad and layer arguments only set the depth: -1 for the pad updates engine
    // cells alone, and -1 for the layer stops at the pads.
    for (int e = 0; e < kEngines; ++e)
    {
        m_playTable[PlayTableIndex(e, -1, -1)] = m_delegate->IsEngineEffectivelyMuted(e) ? 0 : 1;
        if (pad == -1) continue;
        for (int p = 0; p < kPads; ++p)
        {
            m_playTable[PlayTableIndex(e, p, -1)] = m_delegate->IsPadEffectivelyMuted(p, e) ? 0 : 1;
            if (layer == -1) continue;
            const Pad* padObject = m_delegate->GetPadPtr(e, p);
            for (int l = 0; l < kLayers; ++l)
            {
                const Layer* own = padObject ? padObject->GetLayerPtr(static_cast<unsigned>(l)) : nullptr;
                // A missing layer keeps 1, a muted one gets 0 even when soloed, and a plain one
                // gets 0 when another layer with a valid waveform is soloed. With layer 0 soloed,
                // layer 1 plain and layer 2 muted, the cells become 1, 0 and 0.
                uint8_t value = 1;
                if (own && own->IsMuted())
                    value = 0;
                else if (own && !own->IsSoloed())
                    for (int o = 0; o < kLayers; ++o)
                    {
                        const Layer* other = padObject->GetLayerPtr(static_cast<unsigned>(o));
                        if (o != l && other && other != own && other->IsWaveformValid() && other->IsSoloed())
                        {
                            value = 0;
                            break;
                        }
                    }
                m_playTable[PlayTableIndex(e, p, l)] = value;
            }
        }
    }
}

bool VoiceManager::IsVoiceComputedToPlay(const TorvaVoice* voice) const noexcept
{
    if (!voice) return false;
    if (voice->IsPreview() || voice->IsMetronome()) return true;
    return PlayTableAllows(voice->GetEngine(), voice->GetPad(), voice->GetLayerIndex());
}

bool VoiceManager::PlayTableAllows(int engine, int pad, int layer) const noexcept
{
    if (static_cast<unsigned>(engine) >= static_cast<unsigned>(kEngines) ||
        static_cast<unsigned>(pad) >= static_cast<unsigned>(kPads) ||
        static_cast<unsigned>(layer) >= static_cast<unsigned>(kLayers))
        return false;
    // All three levels must allow the voice: a muted engine silences it whatever its pad and layer
    // cells say. Keeping the levels apart lets one be rewritten without redoing the others.
    return m_playTable[PlayTableIndex(engine, -1, -1)] && m_playTable[PlayTableIndex(engine, pad, -1)] &&
           m_playTable[PlayTableIndex(engine, pad, layer)];
}

// The newest voice of a layer is the last of it in the sorted list, so looking at the next entry
// is enough. Both callers first make sure that m_current names a listed voice, as it does during
// the walk.
bool VoiceManager::CurrentIsNewest() const noexcept
{
    const std::size_t next = m_current + 1;
    if (next == m_sortedVoices.size() || !m_sortedVoices[next]) return true;
    const Entry& a = m_entries[m_current];
    const Entry& b = m_entries[next];
    return a.engine != b.engine || a.pad != b.pad || a.layerIndex != b.layerIndex;
}

bool VoiceManager::IsTheNewestVoiceForPadAndLayer(const TorvaVoice* voice) const noexcept
{
    // The list holds a voice once: the entry being rendered is the one a
    // search finds, and the walk's entries tell its neighbour's indices.
    if (m_current < m_sortedVoices.size() && m_sortedVoices[m_current] == voice) return CurrentIsNewest();
    const auto it = std::find(m_sortedVoices.begin(), m_sortedVoices.end(), voice);
    if (it == m_sortedVoices.end()) return false;
    const auto next = it + 1;
    return next == m_sortedVoices.end() || !*next || !(*next)->IsSameLayer(*voice);
}

// ---- Rendering

void VoiceManager::ClearBus(int first, unsigned start, unsigned n) noexcept
{
    if (m_buffers[first]) VA::SetZero(m_buffers[first] + start, n);
    if (m_buffers[first + 1]) VA::SetZero(m_buffers[first + 1] + start, n);
}

bool VoiceManager::IsSilent() const noexcept
{
    // An attached probe counts as sound, because it may write to the outputs even when no voice
    // plays.
    return !m_probe.load(std::memory_order_acquire) && m_sortedVoices.empty() &&
           m_previewVoice->GetVoiceState() == TorvaVoice::kFree &&
           m_barClickVoice->GetVoiceState() == TorvaVoice::kFree &&
           m_beatClickVoice->GetVoiceState() == TorvaVoice::kFree;
}

// Renders one sub-block: frees finished voices, brings the plan up to date, then walks the sorted
// list. Each voice adds to the layer bus or straight into a later one, and the stage of a layer,
// pad or engine runs when its last voice has been rendered. The preview and clicks follow the
// walk.
void VoiceManager::ProcessAllVoices(unsigned start, unsigned end, float** outputs) noexcept
{
    // A test's probe may write any bus or channel.
    m_wroteLastSubBlock = false;
    if (VoiceManagerProbe* probe = m_probe.load(std::memory_order_acquire))
    {
        probe->SubBlockStarted(start, end, outputs);
        m_busesClearFrames = 0;
        m_outputsWritten = ~uint64_t{0};
        m_wroteLastSubBlock = true;
        if (m_delegate) m_delegate->MarkGlobalAuxWritten(-1);
    }
    if (!m_delegate || end <= start) return;
    if (!m_buffers[kVoiceLeft]) UpdateTemporaryBuffers();
    if (!m_buffersComplete) return;
    const unsigned n = end - start;
    m_normalPool.TerminateVoices();
    m_timeStretchPool.TerminateVoices();
    // Nothing plays: the buses are neither written nor read, and stay as the
    // last voice left them, cleared.
    if (m_sortedVoices.empty() && m_previewVoice->GetVoiceState() == TorvaVoice::kFree &&
        m_barClickVoice->GetVoiceState() == TorvaVoice::kFree && m_beatClickVoice->GetVoiceState() == TorvaVoice::kFree)
        return;
    m_wroteLastSubBlock = true;
    // Every stage clears what it wrote, so the buses stay clear from one
    // sub-block to the next: only frames not known clear are cleared.
    if (end > m_busesClearFrames)
    {
        // The clear extent is counted from frame 0. After a sub-block from 0 to 32, one from 32 to
        // 64 clears 0 to 64, and later ones that end at 64 or before clear nothing.
        for (int bus : {kLayerBus, kPadBus, kEngineBus}) ClearBus(bus, 0, end);
        m_busesClearFrames = end;
    }
    for (int i = 0; i < 4; ++i) m_preFade[i] = m_delegate->IsGlobalAuxPreFade(i);
    // This flag holds for one sub-block and drops itself, while m_meterLookHeld keeps the metering
    // check off for as long as it is set.
    if (m_meteringDone)
        m_meteringDone = false;
    else if (!m_meterLookHeld)
        UpdateMetering(n);
    m_padBusWritten = m_engineBusWritten = false;
    // Rounding down is what makes passing a bus on equal to adding it into a clear one, bit for
    // bit: +0 plus -0 gives -0 in that mode and +0 in round to nearest. The shift by 3 moves the
    // rounding bits from their x87 place to their MXCSR place, 0x400 to 0x2000.
    m_handOver = (_mm_getcsr() & VDSP::FloatingPointControl::kSSERounding) ==
                 static_cast<unsigned>(FE_DOWNWARD) << 3;
    m_group = Group{};
    m_group.modCompute = m_delegate->GetModCompute();
    m_group.rounding = TorvaVoice::ChunkRounding();

    const int s = static_cast<int>(start);
    const int e = static_cast<int>(end);
    m_passThrough = m_handOver && m_passThroughAllowed.load(std::memory_order_relaxed);
    // Comes after TerminateVoices, which may change the list, and before the walk, which relies on
    // the entries' free, closes and plan values.
    RefreshPlan();
    m_group.masterPitch = m_delegate->GetMasterPitch();
    m_group.modGeneration = m_delegate->GetModGenerationCell();
    std::size_t from = 0;
    if (m_restFrom != 0 && m_restFrom <= m_sortedVoices.size())
    {
        // Behind a steady head: the walk goes on from where the head's left
        // it, every pad before it closed. The head's last engine closes here
        // once no voice behind the head is of it any more (or when its stage
        // was the sub-block walks' to run from the start).
        from = m_restFrom;
        // The saved group spares looking up the head's engine and pad again, but four of its
        // values belong to the sub-block and are taken from the fresh one.
        const Group fresh = m_group;
        m_group = m_restGroup;
        m_group.modCompute = fresh.modCompute;
        m_group.rounding = fresh.rounding;
        m_group.masterPitch = fresh.masterPitch;
        m_group.modGeneration = fresh.modGeneration;
        m_engineBusWritten = m_restEngineBusWritten;
        if (m_restEngineOpen && (m_entries[from - 1].closes & kClosesEngine))
        {
            m_current = from - 1;
            ProcessEngineFX(m_sortedVoices[from - 1], kEngineBus, start, end, outputs);
        }
    }
    const std::size_t walked = std::min(m_sortedVoices.size(), m_walkEnd);
    // The first voice opens both a pad and a layer. Skipping a free entry leaves both flags true,
    // because Closes ends every group in front of such an entry.
    bool layerStarts = true, padStarts = true;
    // No prefetch of the next voice's lines or frames here: on the groove,
    // asking for them measured slower, and the more lines the slower; each
    // voice's own read asks for its next frames.
    for (std::size_t i = from; i < walked; ++i)
    {
        TorvaVoice* voice = m_sortedVoices[i];
        // Only the pools free a voice, between walks: the pass's reading stands.
        const Entry& entry = m_entries[i];
        if (!voice || entry.free) continue;
        m_current = i;
        LookUpGroup(entry.engine, entry.pad);
        const bool closesLayer = (entry.closes & kClosesLayer) != 0;
        const bool closesPad = (entry.closes & kClosesPad) != 0;
        // A steady head's last engine may have voices behind the head.
        const bool closesEngine =
            (entry.closes & kClosesEngine) != 0 && (i + 1 != m_walkEnd || m_headClosesEngine);
        // The pad is planned first: PlanLayer needs the target bus that PlanPad chooses and may
        // reuse its verdict on the layer.
        if (padStarts) PlanPad(i);
        if (layerStarts) PlanLayer(i);
        padStarts = closesPad;
        layerStarts = closesLayer;
        m_group.plays = (entry.plan & kPlays) != 0;
        if (m_layerDirect)
            voice->TakeHandOff(&m_group, closesLayer, m_buffers[m_padTarget], m_buffers[m_padTarget + 1], m_layerPeaks);
        else
            voice->TakeHandOff(&m_group, closesLayer, nullptr, nullptr, false);
        if (m_steadyChunk)
            m_oneChunkFrames += voice->ProcessSteady(start, end, m_steadyChunk, outputs);
        else
            voice->Process(s, e, outputs);
        voice->HandChunkFacts(nullptr);
        bool layerHandedOver = false;
        if (closesLayer && m_layerDirect)
            PassLayerThrough(voice, start, n);
        else if (closesLayer)
            layerHandedOver = ProcessLayerFX(voice, closesPad && !m_padDirect, m_padTarget, start, end, outputs);
        // When the layer stage hands over, its result has stayed in the layer bus, and the pad
        // stage must read it there instead of in the pad bus. The pad's hand-over to the engine
        // stage works the same way.
        const int padBus = layerHandedOver ? kLayerBus : kPadBus;
        bool padHandedOver = false;
        // A direct pad already has its samples in the engine bus. An idle one that could not go
        // direct has them in its own bus, and they only need adding to the engine's.
        if (closesPad && (m_padDirect || m_padIdle))
            PassPadThrough(voice, m_padDirect ? kEngineBus : padBus, start, n, outputs);
        else if (closesPad)
            padHandedOver = ProcessPadFX(voice, padBus, closesEngine, start, end, outputs);
        if (closesEngine) ProcessEngineFX(voice, padHandedOver ? padBus : kEngineBus, start, end, outputs);
    }
    // Outside the walk no list position is current, so ShowPosition and
    // IsTheNewestVoiceForPadAndLayer search for the voice instead.
    m_current = kNoVerdict;
    // The steady head's walk: none of these sounds (its check saw to it).
    if (m_steadyChunk == 0)
        for (TorvaVoice* voice : {m_previewVoice.get(), m_barClickVoice.get(), m_beatClickVoice.get()})
            if (voice->GetVoiceState() != TorvaVoice::kFree) voice->Process(s, e, outputs);
    // Voices put on a kill list by the tail checks during the walk can leave now that no list
    // index is in use.
    m_normalPool.TerminateVoices();
    m_timeStretchPool.TerminateVoices();
}

void VoiceManager::RefreshPlan() noexcept
{
    NoteEdits();
    // The plan stands while the list and the memo epoch do: a listed voice
    // turns free only as it leaves the list (or all are reset under it).
    if (m_planList == m_listSerial && m_planEpoch == m_memoEpoch) return;
    // A loop of its own, because Closes looks at the free flag of the entry after the one it
    // judges, so the flags must be in place before the second loop.
    for (std::size_t i = 0; i < m_sortedVoices.size(); ++i)
    {
        const TorvaVoice* voice = m_sortedVoices[i];
        m_entries[i].free = voice && voice->GetVoiceState() == TorvaVoice::kFree;
    }
    for (std::size_t i = 0; i < m_sortedVoices.size(); ++i)
    {
        Entry& entry = m_entries[i];
        entry.closes = Closes(i);
        // Assigning the whole value also wipes the known bits for pad and layer, so PadIdle and
        // LayerVerdict ask again after any change of list or epoch.
        entry.plan = PlayTableAllows(entry.engine, entry.pad, entry.layerIndex) ? kPlays : 0;
    }
    m_planList = m_listSerial;
    m_planEpoch = m_memoEpoch;
}

// Voices come sorted by engine and pad, so the delegate is asked only where one of them changes
// and the answers serve the rest of the group.
void VoiceManager::LookUpGroup(int e, int p) noexcept
{
    if (e != m_group.engine)
    {
        m_group.engine = e;
        // Forces the pad lookup below: pad 3 of the new engine is another pad than pad 3 of the
        // last, though the number is the same.
        m_group.pad = -1;
        m_group.engineObject = m_delegate->GetEnginePtr(e);
        m_group.engineState = m_delegate->GetEngineStatePtr(e);
        m_group.padsMetered = m_metering && m_delegate->IsPadMetered(static_cast<unsigned>(e));
        m_group.positionsShown = m_delegate->IsEngineTheCurrentEngine(e);
    }
    if (p != m_group.pad)
    {
        m_group.pad = p;
        m_group.padObject = m_delegate->GetPadPtr(e, p);
        m_group.padState = m_group.engineState ? &m_group.engineState->GetPadState(static_cast<unsigned>(p)) : nullptr;
        m_group.layersMetered =
            m_metering && m_delegate->IsLayerMetered(static_cast<unsigned>(e), static_cast<unsigned>(p));
    }
}

// Metering runs only while someone reads the meters. When off, it looks for reads on each call;
// when on, about once a second: at 48000 Hz and 64 frames that is every 750th call. A second
// without reads turns it off and clears the meters.
void VoiceManager::UpdateMetering(unsigned n) noexcept
{
    if (!m_metering)
    {
        m_metering = m_delegate->TakeMeterReads();
        m_meterFrames = 0;
        return;
    }
    m_meterFrames += n;
    if (m_meterFrames < static_cast<unsigned>(m_sampleRate)) return;
    m_meterFrames = 0;
    if (m_delegate->TakeMeterReads()) return;
    m_metering = false;
    m_delegate->ClearVoiceMeters();
}

// Leaves in out where the result lies: in the bus itself when nothing ran, or in the chain's
// output buffers. Either way out points at the sub-block's first frame, so Route adds start to its
// target but not to out.
void VoiceManager::RunChain(EffectChain& chain, bool filled, float* left, float* right, unsigned start, unsigned n,
                            float* out[2]) noexcept
{
    if (!filled || !chain.NeedsToProcess())
    {
        // The stage works on its bus in place: the bus is cleared after it.
        out[0] = left + start;
        out[1] = right + start;
        return;
    }
    out[0] = m_buffers[kChainOutput];
    out[1] = m_buffers[kChainOutput + 1];
    const float* in[2] = {left + start, right + start};
    float* scratch[4] = {m_buffers[kChainScratch], m_buffers[kChainScratch + 1], m_buffers[kChainScratch + 2],
                         m_buffers[kChainScratch + 3]};
    chain.Process(in, out, scratch, static_cast<int>(n), m_delegate->GetSongInfo());
}

void VoiceManager::Route(const float* const out[2], int location, float* parentLeft, float* parentRight,
                         unsigned start, unsigned n, float** outputs) noexcept
{
    float* left = nullptr;
    float* right = nullptr;
    Target(location, parentLeft, parentRight, outputs, left, right);
    if (left) VA::Add(left + start, out[0], n);
    if (right) VA::Add(right + start, out[1], n);
}

void VoiceManager::RouteAndClear(int bus, int location, float* parentLeft, float* parentRight, unsigned start,
                                 unsigned n, float** outputs) noexcept
{
    float* left = nullptr;
    float* right = nullptr;
    Target(location, parentLeft, parentRight, outputs, left, right);
    // Two distinct targets can be served in one pass. When left and right go to the same channel,
    // the two calls below add one after the other, so the channel gets the sum of both.
    if (left && right && left != right)
    {
        BusPasses::AddAndClearPair(left + start, right + start, m_buffers[bus] + start, m_buffers[bus + 1] + start, n);
        return;
    }
    AddAndClear(left ? left + start : nullptr, m_buffers[bus] + start, n);
    AddAndClear(right ? right + start : nullptr, m_buffers[bus + 1] + start, n);
}

// Finds where a stage's output goes. It sets left and right only when there is a target, so
// callers must pass them in as null. Parent without a parent bus means the master input.
void VoiceManager::Target(int location, float* parentLeft, float* parentRight, float** outputs, float*& left,
                          float*& right) noexcept
{
    if (location == AudioOutputs::kParent && parentLeft)
    {
        left = parentLeft;
        right = parentRight;
    }
    else if (location == AudioOutputs::kParent || location == AudioOutputs::kMaster ||
             location == AudioOutputs::kSubOutput32)
    {
        // Sub output 32 is heard as Master: the master writes its pair and
        // would erase anything added there.
        left = m_buffers[kMasterInput];
        right = m_buffers[kMasterInput + 1];
    }
    else
    {
        unsigned l = 0, r = 0;
        AudioOutputs::GetChannelsForOutputLocation(static_cast<AudioOutputs::EAudioOutputs>(location), l, r);
        // Returning here leaves both targets null: Route then adds nothing, and RouteAndClear only
        // clears the bus.
        if (!outputs || l >= static_cast<unsigned>(kChannels) || r >= static_cast<unsigned>(kChannels)) return;
        left = outputs[l];
        right = outputs[r];
        // Marks the channels as written, so channels 2 and 3 set the bits 0xC.
        for (const unsigned c : {l, r})
            if (c < kHostOutputs) m_outputsWritten |= uint64_t{1} << c;
        if (int aux = -1; AudioOutputs::IsOutputBuss(static_cast<AudioOutputs::EAudioOutputs>(location), aux))
            m_delegate->MarkGlobalAuxWritten(aux);
    }
}

void VoiceManager::DoDetermineKillStatus(TorvaVoice* voice, int level, const float* left, const float* right,
                                         unsigned n) noexcept
{
    // TailDecides must be asked first, because it also counts the tail down. The buffers are
    // scanned only once it says that this stage decides.
    if (TailDecides(voice, level, n) && Peak(left, n) < Defines::kVoiceNoiseFloor &&
        Peak(right, n) < Defines::kVoiceNoiseFloor)
        KillVoiceWithPrejudice(voice);
}

// Lowers the tail counter of a killed voice on each call: 700 with calls of 64 frames is spent on
// the eleventh, at -4. From then on it tells whether this stage is the place to judge silence.
bool VoiceManager::TailDecides(TorvaVoice* voice, int level, unsigned n) noexcept
{
    if (voice->GetVoiceState() != TorvaVoice::kKilled) return false;
    voice->SetTailCounter(voice->GetTailCounter() - static_cast<int>(n));
    if (voice->GetTailCounter() > 0) return false;
    if (level == kEngineLevel) return true;
    // A tail is judged where nothing else of the group still sounds into it.
    for (const TorvaVoice* other : m_sortedVoices)
    {
        if (!other || other == voice || other->GetVoiceState() == TorvaVoice::kFree) continue;
        // If another voice still sounds in the same pad, or for the pad level in the same engine,
        // the next bus will hold its sound too, so silence must be judged here. If there is none,
        // the decision is left to the next stage, where effects may still ring.
        if (level == kLayerLevel ? other->IsSamePad(*voice) : other->IsSameEngine(*voice)) return true;
    }
    return false;
}

// Tells which groups end with entry i; closing a pad closes its layer too, and closing an engine
// closes all three. For layers 0 and 2 of pad 1, then pad 3, the entries close the layer, then
// layer and pad, then everything, as the list ends.
uint8_t VoiceManager::Closes(std::size_t i) const noexcept
{
    constexpr uint8_t kAll = kClosesLayer | kClosesPad | kClosesEngine;
    const TorvaVoice* voice = m_sortedVoices[i];
    const TorvaVoice* next = i + 1 < m_sortedVoices.size() ? m_sortedVoices[i + 1] : nullptr;
    if (!voice || !next || next == voice || m_entries[i + 1].free) return kAll;
    const Entry& a = m_entries[i];
    const Entry& b = m_entries[i + 1];
    if (a.engine != b.engine) return kAll;
    if (a.pad != b.pad) return kClosesLayer | kClosesPad;
    return a.layerIndex != b.layerIndex ? kClosesLayer : 0;
}

namespace {
// No send set, a fader held at unity and centre, and the parent as output:
// with a chain that runs nothing, the stage passes its bus on unchanged.
template <typename Object>
bool IdleMix(const Object& object) noexcept
{
    return object.GetOutputLocation() == AudioOutputs::kParent && object.GetSetAuxSends() == 0 &&
           object.IsNeutral();
}

// A step's send graph above its middle raises a send at 0.
bool StepRaisesSend(const Step& step) noexcept
{
    // Counts on the send items following Send1 one after another in the enum. A value of exactly
    // 0.5 raises nothing.
    for (int i = 0; i < AuxSendingObject::kNumberOfAuxSends; ++i)
        if (step.GetGraphStatus(static_cast<Step::StepGraphItems>(Step::Send1 + i)) > 0.5f) return true;
    return false;
}

// The chain of a stage whose memo found it empty is not touched.
bool ChainIdle(bool empty, const EffectChain& chain) noexcept
{
    return empty || !chain.NeedsToProcess();
}
} // namespace

void VoiceManager::NoteEdits() noexcept
{
    const uint32_t generation = ParameterRows::LatestEditGeneration();
    const uint32_t edits = EditNotice::Count();
    // Tests for a difference and not for a larger value, so a counter that wraps round is still
    // noticed. Any edit outdates all memos at once, since they share one epoch.
    if (generation != m_seenGeneration || edits != m_seenEdits)
    {
        m_seenGeneration = generation;
        m_seenEdits = edits;
        ++m_memoEpoch;
    }
}

std::size_t VoiceManager::LastOfLayer(std::size_t first) const noexcept
{
    // Ends within the list because Closes marks the last entry as closing everything; RefreshPlan
    // must therefore have run on the current list.
    std::size_t last = first;
    while (!(m_entries[last].closes & kClosesLayer)) ++last;
    return last;
}

// On a miss the memo is stamped as valid straight away, so the caller must fill it in at once. The
// pointer is compared as well as the epoch, so another object in the same place is not answered
// for by the old one.
bool VoiceManager::MemoHolds(StageMemo& memo, const void* object) noexcept
{
    if (memo.object == object && memo.epoch == m_memoEpoch) return true;
    memo.object = object;
    memo.epoch = m_memoEpoch;
    return false;
}

// The memos ask only whether a fader is neutral, so a move between two other positions leaves them
// valid and costs no new reading. The caller has to take wasNeutral before the move.
void VoiceManager::NoteFaderMove(bool wasNeutral, const MixableObject& fader) noexcept
{
    if (wasNeutral != fader.IsNeutral()) ++m_memoEpoch;
}

bool VoiceManager::LayerPassesThrough(std::size_t first, std::size_t last, bool& lasts) noexcept
{
    // The closing voice's layer (its stage's), read with the list: the voice
    // itself is not touched before its turn.
    const Layer* layer = m_entries[last].layer;
    // Listed voices are pool voices: computed to play, their engine, pad and
    // layer are in range.
    if (!layer || !(m_entries[first].plan & kPlays)) return false;
    StageMemo& memo = m_memos[last].layer;
    if (!MemoHolds(memo, layer))
    {
        // Unmodulated, the stage's gain and pan are the stored bases.
        memo.idle = IdleMix(*layer) && !layer->DoesParameterHaveModulation(Layer::Gain) &&
                    !layer->DoesParameterHaveModulation(Layer::Pan) &&
                    layer->GetLayerParameter(Layer::Gain, Defines::ActualParameter) == MixableObject::kDefaultGain &&
                    layer->GetLayerParameter(Layer::Pan, Defines::ActualParameter) == MixableObject::kDefaultPan;
        memo.chainEmpty = layer->GetEffectChain().IsEmpty();
    }
    if (!memo.idle) return false;
    // An empty chain gives an answer that holds until the next edit, but one with effects can
    // begin or stop needing to run without one, so its answer is not kept.
    lasts = memo.chainEmpty;
    return ChainIdle(memo.chainEmpty, layer->GetEffectChain());
}

void VoiceManager::PlanPad(std::size_t first) noexcept
{
    m_padDirect = m_padPeaks = m_padIdle = false;
    m_padTarget = kPadBus;
    m_layerVerdictAt = kNoVerdict;
    const auto e = static_cast<unsigned>(m_group.engine), p = static_cast<unsigned>(m_group.pad);
    if (!m_passThrough || !m_group.padObject || m_group.padsMetered || e >= kEngines || p >= kPads) return;
    if (!PadIdle(first)) return;
    m_padIdle = true;
    if (m_engineBusWritten)
    {
        // Into a written bus only a lone voice adds as its pad bus would.
        if (!(m_entries[first].closes & kClosesPad)) return;
        m_layerVerdictAt = first;
        m_layerVerdict = LayerVerdict(first, first);
        if (!m_layerVerdict) return;
        // The engine bus already holds other pads, so the voice's own peaks must be used to tell
        // whether it has gone quiet.
        m_padPeaks = true;
    }
    m_padDirect = true;
    m_padTarget = kEngineBus;
}

bool VoiceManager::PadIdle(std::size_t first) noexcept
{
    Entry& entry = m_entries[first];
    // A pad swapped into the slot is read anew, as its memo would be.
    const Pad* padObject = m_group.padObject;
    // The answer is kept at the pad's first voice, where the walk asks, while the memo sits at the
    // last, whose step also decides whether a send is raised.
    if ((entry.plan & kPadKnown) && m_planPads[first] == padObject) return (entry.plan & kPadIdle) != 0;
    entry.plan &= static_cast<uint8_t>(~(kPadKnown | kPadIdle));
    m_planPads[first] = padObject;
    std::size_t last = first;
    while (!(m_entries[last].closes & kClosesPad)) ++last;
    const Pad& pad = *m_group.padObject;
    StageMemo& memo = m_memos[last].pad;
    if (!MemoHolds(memo, &pad))
    {
        memo.idle = IdleMix(pad) && !pad.DoesParameterHaveModulation(Pad::Gain) &&
                    !pad.DoesParameterHaveModulation(Pad::Pan) &&
                    pad.GetParameter(Pad::Gain, Defines::ActualParameter) == MixableObject::kDefaultGain &&
                    pad.GetParameter(Pad::Pan, Defines::ActualParameter) == MixableObject::kDefaultPan;
        memo.chainEmpty = pad.GetEffectChain().IsEmpty();
        memo.muted = m_delegate->IsPadEffectivelyMuted(m_entries[last].pad, m_entries[last].engine);
    }
    // Such a refusal stands as long as the plan does, so the pad is marked known without the idle
    // bit, and the next call returns false at once.
    if (!memo.idle || memo.muted || m_entries[last].raisesSend)
    {
        entry.plan |= kPadKnown;
        return false;
    }
    // A chain with effects is asked every sub-block whether it runs.
    if (!memo.chainEmpty) return !pad.GetEffectChain().NeedsToProcess();
    entry.plan |= kPadKnown | kPadIdle;
    return true;
}

bool VoiceManager::LayerVerdict(std::size_t first, std::size_t last) noexcept
{
    // Asked before the kept answer, because UpdateMetering can switch metering on or off without
    // moving the epoch. A metered layer must not skip its stage.
    if (m_group.layersMetered) return false;
    Entry& entry = m_entries[first];
    if (entry.plan & kLayerKnown) return (entry.plan & kLayerPasses) != 0;
    bool lasts = true;
    const bool passes = LayerPassesThrough(first, last, lasts);
    // Kept only when the answer lasts until the next edit; otherwise the layer's chain is asked
    // again in the next sub-block.
    if (lasts) entry.plan |= static_cast<uint8_t>(kLayerKnown | (passes ? kLayerPasses : 0));
    return passes;
}

void VoiceManager::PlanLayer(std::size_t first) noexcept
{
    m_layerDirect = m_layerPeaks = false;
    if (!m_passThrough) return;
    const bool lone = (m_entries[first].closes & kClosesLayer) != 0;
    // A lone voice's pad plan has just asked the same of the same voice.
    if (!(lone && first == m_layerVerdictAt ? m_layerVerdict : LayerVerdict(first, lone ? first : LastOfLayer(first))))
        return;
    const bool clear = !TargetWritten();
    // Several voices may go straight into a bus only while it is clear, for the same reason of
    // summing order as in PlanPad.
    if (!clear && !lone) return;
    m_layerDirect = true;
    // Into a clear bus the group's sum is the bus itself.
    m_layerPeaks = !clear;
}

bool& VoiceManager::TargetWritten() noexcept
{
    return m_padTarget == kEngineBus ? m_engineBusWritten : m_padBusWritten;
}

bool VoiceManager::IsPassedThroughQuiet(const TorvaVoice& voice, bool peaks, int bus, unsigned start,
                                        unsigned n) const noexcept
{
    if (peaks)
        return voice.GetDirectPeak(0) < Defines::kVoiceNoiseFloor && voice.GetDirectPeak(1) < Defines::kVoiceNoiseFloor;
    return Peak(m_buffers[bus] + start, n) < Defines::kVoiceNoiseFloor &&
           Peak(m_buffers[bus + 1] + start, n) < Defines::kVoiceNoiseFloor;
}

void VoiceManager::PassLayerThrough(TorvaVoice* voice, unsigned start, unsigned n) noexcept
{
    // Stores what the skipped stage would have: no sends, and gain and pan at their defaults.
    // Otherwise the values from the last time it ran would stay.
    if (PadState* padState = m_group.padState)
    {
        const int layerIndex = voice->GetLayerIndex();
        for (int i = 0; i < AuxSendingObject::kNumberOfAuxSends; ++i)
            padState->SetLayerQuellixValueAux(layerIndex, i, 0.0f);
        padState->SetLayerQuellixValue(layerIndex, Layer::Gain, MixableObject::kDefaultGain);
        padState->SetLayerQuellixValue(layerIndex, Layer::Pan, MixableObject::kDefaultPan);
    }
    if (TailDecides(voice, kLayerLevel, n) && IsPassedThroughQuiet(*voice, m_layerPeaks, m_padTarget, start, n))
        KillVoiceWithPrejudice(voice);
    // The next layer of this pad then finds the bus in use, and only a lone voice may still go
    // straight into it.
    TargetWritten() = true;
}

void VoiceManager::PassPadThrough(TorvaVoice* voice, int bus, unsigned start, unsigned n, float** outputs) noexcept
{
    // The pad bus is clear for the next pad: either this one never used it, or the routing below
    // empties it.
    m_padBusWritten = false;
    ShowPosition(*voice);
    if (EngineState* state = m_group.engineState)
    {
        const int p = voice->GetPad();
        for (int i = 0; i < AuxSendingObject::kNumberOfAuxSends; ++i) state->SetPadQuellixValueAux(p, i, 0.0f);
        state->SetPadQuellixValue(p, Pad::Gain, MixableObject::kDefaultGain);
        state->SetPadQuellixValue(p, Pad::Pan, MixableObject::kDefaultPan);
    }
    const bool passedThrough = bus == kEngineBus;
    // Must stay ahead of RouteAndClear, which empties the bus this check measures.
    if (TailDecides(voice, kPadLevel, n) && IsPassedThroughQuiet(*voice, passedThrough && m_padPeaks, bus, start, n))
        KillVoiceWithPrejudice(voice);
    // An idle pad kept to its bus: the engine bus is written (else it would
    // have passed through), so its bus is added there as the stage would.
    if (!passedThrough)
        RouteAndClear(bus, AudioOutputs::kParent, m_buffers[kEngineBus], m_buffers[kEngineBus + 1], start, n, outputs);
    // Later pads of the engine now meet a written bus, so PlanPad lets only lone voices go direct.
    m_engineBusWritten = true;
}
