// The main object's lookups, selections, lock queries, modulation-source
// names and the small queries the voices, sequencers and panels ask.
#include "Torva.h"
#include "RelaxedCell.h"

#include "AudioFile.h"
#include "AudioFileMarkers.h"
#include "Defines.h"
#include "Engine.h"
#include "EngineState.h"
#include "GlobalAux.h"
#include "MasterChannel.h"
#include "MessageType.h"
#include "ModelQueries.h"
#include "Modulator.h"
#include "Pad.h"
#include "StepPattern.h"
#include "Track.h"
#include "VStringTokenizer.h"

#include <bit>
#include <cstdio>
#include <string>

namespace {

// The counts are held as int so that signed indexes, including -1, compare with them directly and
// without a conversion to unsigned.
constexpr int kPads = static_cast<int>(Engine::kNumberOfPads);
constexpr int kLayers = static_cast<int>(Pad::kNumberOfLayers);
constexpr int kPatterns = static_cast<int>(Engine::kNumberOfPatterns);
constexpr int kTracks = static_cast<int>(StepPattern::kMaxTracks);
// Every bit set: the mask handed out for pads or layers while the matching edit-all modifier is
// on.
constexpr unsigned long kAllBits = ~0ul;

bool InRange(int index, int count) noexcept
{
    return index >= 0 && index < count;
}

// The bit must not be negative and must lie below the width of unsigned long, as a shift beyond
// that is undefined.
bool BitSet(unsigned long mask, int bit) noexcept
{
    return (mask >> bit) & 1ul;
}

} // namespace

// --- lookups

VFoundation::VObjectRef<Pad> Torva::GetPad(int engine, int pad) const noexcept
{
    return VFoundation::VObjectRef<Pad>(GetPadPtr(engine, pad));
}

// The base of the pad and layer lookups. The pad is tested as an int before the cast, since -1
// would turn into a huge unsigned index. A missing engine or a pad out of range gives null.
Pad* Torva::GetPadPtr(int engine, int pad) const noexcept
{
    const Engine* owner = GetEngine(engine);
    return owner && InRange(pad, kPads) ? owner->GetPadPtr(static_cast<unsigned>(pad)) : nullptr;
}

VFoundation::VObjectRef<Layer> Torva::GetLayer(int engine, int pad, int layer) const noexcept
{
    // The slot is checked before the pad is looked up.
    if (!InRange(layer, kLayers)) return {};
    return VFoundation::VObjectRef<Layer>(GetLayerPtr(engine, pad, layer));
}

// Walks from engine to pad to layer; a gap at any level gives null, so callers need just one test.
Layer* Torva::GetLayerPtr(int engine, int pad, int layer) const noexcept
{
    if (!InRange(layer, kLayers)) return nullptr;
    const Pad* owner = GetPadPtr(engine, pad);
    return owner ? owner->GetLayerPtr(static_cast<unsigned>(layer)) : nullptr;
}

VFoundation::VObjectRef<Track> Torva::GetTrack(int engine, int pattern, int track) const noexcept
{
    return VFoundation::VObjectRef<Track>(GetTrackPtr(engine, pattern, track));
}

Track* Torva::GetTrackPtr(int engine, int pattern, int track) const noexcept
{
    const StepPattern* owner = GetPattern(engine, pattern);
    return owner && InRange(track, kTracks) ? owner->GetTrackPtr(static_cast<unsigned>(track)) : nullptr;
}

// The three indexes form an address. Engine -4 means a global aux, with pad as the aux number, and
// -3 the master channel. Otherwise -1 widens the scope: (2, 5, 1) is layer 1 of pad 5, (2, 5, -1)
// is the pad's own chain and (2, -1, -1) the engine's.
VFoundation::VObjectRef<EffectChain> Torva::GetEffectChain(int engine, int pad, int layer) const noexcept
{
    if (engine == -4) return ModelQueries::ChainOf(GetGlobalAux(pad));
    if (engine == -3) return ModelQueries::ChainOf(GetMasterChannel());
    // Has to come before the test of layer alone, which is also true for an engine address and
    // would then look up pad -1 and find nothing.
    if (pad == -1 && layer == -1)
    {
        const Engine* owner = GetEngine(engine);
        return owner ? owner->GetEffectChainRef() : VFoundation::VObjectRef<EffectChain>();
    }
    if (layer == -1)
    {
        const Pad* owner = GetPadPtr(engine, pad);
        return owner ? owner->GetEffectChainRef() : VFoundation::VObjectRef<EffectChain>();
    }
    const Layer* owner = GetLayerPtr(engine, pad, layer);
    return owner ? owner->GetEffectChainRef() : VFoundation::VObjectRef<EffectChain>();
}

VFoundation::VObjectRef<Effect> Torva::GetEffect(int engine, int pad, int layer, int slot) const noexcept
{
    const VFoundation::VObjectRef<EffectChain> chain = GetEffectChain(engine, pad, layer);
    // The chain is tested before it is dereferenced below, since an address that leads nowhere
    // comes back as an empty reference.
    if (!chain || !InRange(slot, EffectChain::kNumberOfEffectSlots)) return {};
    return ModelQueries::EffectInSlot(*chain, slot);
}

// Read only: a file changes on a layer through SetAudioFile, which moves its
// markers with it.
const VFoundation::VObjectRef<AudioFile>& Torva::GetAudioFileForLayer(int engine, int pad, int layer) noexcept
{
    // The method returns a reference, so a missing layer needs an object that outlives the call:
    // the member m_noAudioFile.
    if (const Layer* owner = GetLayerPtr(engine, pad, layer)) return owner->GetAudioFile();
    return m_noAudioFile;
}

// Finds the layer that holds this file with these start and end markers. The markers are compared
// too because several layers can share a file and differ only in the part they play. The three
// indexes are written on a match alone; on false they keep the caller's values.
bool Torva::FindLocationOfAudioFile(int& engine, int& pad, int& layer, const VFoundation::VObjectRef<AudioFile>& file,
                                    const AudioFileMarkers& markers) const noexcept
{
    auto searchEngine = [&](int e) {
        for (int p = 0; p < kPads; ++p)
            for (int l = 0; l < kLayers; ++l)
            {
                const Layer* candidate = GetLayerPtr(e, p, l);
                if (candidate && candidate->GetAudioFile() == file && candidate->GetStartEndMarkers() == markers)
                {
                    engine = e;
                    pad = p;
                    layer = l;
                    return true;
                }
            }
        return false;
    };
    // The current engine goes first, so its layer wins when the same file and markers also occur
    // in another engine. The loop below then visits the engines in order; passing the current one
    // again finds nothing new.
    if (searchEngine(GetCurrentEngineIndex())) return true;
    for (int e = 0; e < kNumEngines; ++e)
        if (searchEngine(e)) return true;
    return false;
}

// Takes the pattern before the engine, the reverse of GetPattern and the other lookups. The length
// is divided by the engine's tempo multiplier: 16 quarter notes at a multiplier of 2 last 8.
double Torva::GetLengthOfPatternIncludingMultiplierInQN(int pattern, int engine) const noexcept
{
    const Engine* owner = GetEngine(engine);
    if (!owner) return 0.0;
    const double multiplier = owner->GetTempoMultiplierFloat();
    // Zero, negative and tiny multipliers give a length of 0 in place of a division by nearly
    // nothing.
    if (multiplier < 0.001) return 0.0;
    const StepPattern* steps = GetPattern(engine, pattern);
    return steps ? ModelQueries::LengthInQuarterNotes(*steps) / multiplier : 0.0;
}

// Returns the slot itself, so a caller can replace the modulator through the reference.
VFoundation::VObjectRef<Modulator>& Torva::GetGlobalModulator(int slot) noexcept
{
    if (InRange(slot, kNumModulators)) return m_modulators[slot];
    // A caller may have assigned to this fallback through an earlier reference, so it is emptied
    // before it is handed out again.
    m_noModulator.reset();
    return m_noModulator;
}

const VFoundation::VObjectRef<Modulator>& Torva::GetGlobalModulator(int slot) const noexcept
{
    if (InRange(slot, kNumModulators)) return m_modulators[slot];
    // Also cleared from this const overload, so m_noModulator has to stay mutable.
    m_noModulator.reset();
    return m_noModulator;
}

// --- selections

void Torva::SetEngineSelections(SelectionPair selection) noexcept
{
    // Stored before the message is posted, so an editor that reacts to it reads the new selection.
    // Without a message port the selection is still stored.
    m_engineSelection.Store(selection);
    if (m_messagePort) m_messagePort->PostGlobalMessageToEditor(MessageType::e_updateEngineSelectionChanged, {});
}

void Torva::SetPadSelections(int engine, SelectionPair selection) noexcept
{
    EngineState* state = GetEngineState(engine);
    if (!state) return;
    state->SetPadSelection(selection);
    if (m_messagePort)
        m_messagePort->PostMessageToEditor(MessageType::e_updatePadSelectionChanged, {engine, -1, -1, -1, -1, -1}, {});
}

void Torva::SetLayerSelections(int engine, int pad, SelectionPair selection) noexcept
{
    EngineState* state = GetEngineState(engine);
    // The pad is tested here because GetPadState takes it as unsigned and returns something to
    // call straight away, with no null to test afterwards.
    if (!state || !InRange(pad, kPads)) return;
    state->GetPadState(static_cast<unsigned>(pad)).SetLayerSelection(selection);
    if (m_messagePort)
        m_messagePort->PostMessageToEditor(MessageType::e_updateLayerSelectionChanged, {engine, pad, -1, -1, -1, -1},
                                           {});
}

void Torva::SetModifiers(bool editAllLayers, bool editAllPads) noexcept
{
    // Two separate relaxed stores: a reader on another thread can see one new flag beside one old
    // one, so code must not rely on them changing together.
    m_editAllLayers.store(editAllLayers, std::memory_order_relaxed);
    m_editAllPads.store(editAllPads, std::memory_order_relaxed);
}

void Torva::GetModifiers(bool& editAllLayers, bool& editAllPads) const noexcept
{
    editAllLayers = m_editAllLayers.load(std::memory_order_relaxed);
    editAllPads = m_editAllPads.load(std::memory_order_relaxed);
}

bool Torva::AreMultipleLayersSelected() const noexcept
{
    // Edit-all counts as a multiple selection whatever the stored selection holds.
    if (m_editAllLayers.load(std::memory_order_relaxed)) return true;
    const SelectionPair layers = GetLayerSelections(GetCurrentEngineIndex(), GetCurrentPadOfCurrentEngineIndex());
    // Only the low eight bits of the mask are counted. Items of 0b101 have two bits set and give
    // true; 0b100 has one and gives false.
    return std::popcount(layers.items & 0xFFu) > 1;
}

bool Torva::AreMultiplePadsSelected() const noexcept
{
    if (m_editAllPads.load(std::memory_order_relaxed)) return true;
    return std::popcount(GetPadSelections(GetCurrentEngineIndex()).items) > 1;
}

// Leaves pair as it was when the engine has no state or the pad is out of range, so the caller
// must set it beforehand.
void Torva::GetLayerSelections(int engine, int pad, SelectionPair& pair) const noexcept
{
    const EngineState* state = GetEngineState(engine);
    if (state && InRange(pad, kPads)) pair = state->GetPadState(static_cast<unsigned>(pad)).GetLayerSelection();
}

SelectionPair Torva::GetLayerSelections(int engine, int pad) const noexcept
{
    // Starts at zero because the call below may write nothing; an unknown engine or pad then reads
    // as an empty selection.
    SelectionPair pair{0, 0};
    GetLayerSelections(engine, pad, pair);
    return pair;
}

void Torva::GetPadSelections(int engine, SelectionPair& pair) const noexcept
{
    if (const EngineState* state = GetEngineState(engine)) pair = state->GetPadSelection();
}

SelectionPair Torva::GetPadSelections(int engine) const noexcept
{
    SelectionPair pair{0, 0};
    GetPadSelections(engine, pair);
    return pair;
}

void Torva::GetSelectionOptions(int engine, int pad, unsigned long& padMask, unsigned long& layerMask) const noexcept
{
    // Wraps any pad number into range, negative ones too. In C++ the remainder of -1 is -1, so
    // kPads is added and the remainder taken again, which makes -1 the last pad and kPads the
    // first.
    const int slot = ((pad % kPads) + kPads) % kPads;
    // Without edit-all the mask holds just the given pad, not the engine's pad selection; the
    // overload without a pad uses that selection.
    padMask = m_editAllPads.load(std::memory_order_relaxed) ? kAllBits : 1ul << slot;
    layerMask = m_editAllLayers.load(std::memory_order_relaxed) ? kAllBits : GetLayerSelections(engine, slot).items;
}

void Torva::GetSelectionOptions(int engine, unsigned long& padMask) const noexcept
{
    padMask = m_editAllPads.load(std::memory_order_relaxed) ? kAllBits : GetPadSelections(engine).items;
}

// Packs the chosen pads into out from the front in pad order and returns how many were written.
// Entries from that count onwards are not touched and may hold references from an earlier call.
int Torva::GetSelectedPads(int engine, unsigned long padMask,
                           std::array<VFoundation::VObjectRef<Pad>, 64>& out) const noexcept
{
    const Engine* owner = GetEngine(engine);
    if (!owner) return 0;
    // Read once before the loop, so a modifier that changes meanwhile can't give half the pads one
    // rule and half the other. When set, it overrides padMask.
    const bool all = m_editAllPads.load(std::memory_order_relaxed);
    int written = 0;
    for (int p = 0; p < kPads; ++p)
        if (all || BitSet(padMask, p)) out[static_cast<size_t>(written++)] = owner->GetPad(static_cast<unsigned>(p));
    return written;
}

// Collects the layers that pass both masks, pad by pad, leaving out empty slots. With the
// modifiers off, a padMask of 0b10 and a layerMask of 0b101 give layers 0 and 2 of pad 1 and
// return 2 if both exist. As in GetSelectedPads, only the returned number of entries is valid.
int Torva::GetSelectedLayers(int engine, unsigned long padMask, unsigned long layerMask,
                             std::array<VFoundation::VObjectRef<Layer>, 512>& out) const noexcept
{
    const Engine* owner = GetEngine(engine);
    if (!owner) return 0;
    const bool allPads = m_editAllPads.load(std::memory_order_relaxed);
    const bool allLayers = m_editAllLayers.load(std::memory_order_relaxed);
    int written = 0;
    for (int p = 0; p < kPads; ++p)
    {
        if (!allPads && !BitSet(padMask, p)) continue;
        const Pad* pad = owner->GetPadPtr(static_cast<unsigned>(p));
        if (!pad) continue;
        for (int l = 0; l < kLayers; ++l)
        {
            if (!allLayers && !BitSet(layerMask, l)) continue;
            if (Layer* layer = pad->GetLayerPtr(static_cast<unsigned>(l)))
                out[static_cast<size_t>(written++)] = VFoundation::VObjectRef<Layer>(layer);
        }
    }
    return written;
}

// True only when every pad exists and is locked. A missing pad counts as unlocked, and no current
// engine gives false.
bool Torva::AreAllPadsOfCurrentEngineLocked() const noexcept
{
    const Engine* owner = GetEngine(GetCurrentEngineIndex());
    if (!owner) return false;
    for (int p = 0; p < kPads; ++p)
    {
        const Pad* pad = owner->GetPadPtr(static_cast<unsigned>(p));
        if (!pad || !pad->IsObjectLocked()) return false;
    }
    return true;
}

bool Torva::AreAllPatternsOfCurrentEngineLocked() const noexcept
{
    const Engine* owner = GetEngine(GetCurrentEngineIndex());
    if (!owner) return false;
    for (int p = 0; p < kPatterns; ++p)
    {
        const StepPattern* pattern = owner->GetPatternPtr(static_cast<unsigned>(p));
        if (!pattern || !pattern->IsObjectLocked()) return false;
    }
    return true;
}

// --- modulation-source names

VFoundation::SString Torva::GetQuellixSourceDisplayName(int source, bool shortForm, bool withPolarity) const
{
    // Guards the short-name table and the polarity array, both indexed by source further down. An
    // unknown source gives an empty name.
    if (!InRange(source, Defines::kNumberOfQuellixSources)) return VFoundation::SString();
    const auto column = static_cast<Defines::QuellixSources>(source);
    // The plain name of a source: the short table's entry, or the enumerator's own name split at
    // its capitals. Slots without a modulator fall back to it too.
    auto standardName = [&] {
        return shortForm ? std::string(Defines::kShortQuellixNames[source])
                         : VFoundation::VStringTokenizer::ConvertFromCamelCase(Defines::ToString(column));
    };
    char suffix[32];
    std::string name;
    if (column >= Defines::Slot1 && column <= Defines::Slot16)
    {
        const Modulator* slot = LoadShared(m_modulators[source - Defines::Slot1]);
        if (slot)
        {
            const int32_t type = slot->GetModulationType();
            name = shortForm ? Modulator::GetShortNameForModulator(type) : Modulator::ToString(type);
            // The offset is tied to the enum: labels start at S1 only while Slot1 is 5. Source 7
            // then ends in (S3).
            std::snprintf(suffix, sizeof(suffix), " (S%d)", source - 4);
            name += suffix;
        }
        else
            name = standardName();
    }
    else if (column >= Defines::Macro1 && column <= Defines::Macro4)
    {
        // Numbered from 1 as long as Macro1 is 21: source 22 is macro 2 and reads m_macroNames[1].
        // Moving the enumerators means changing this offset and the one for the slots.
        const int number = source - 20;
        name = m_macroNames[number - 1].CString();
        char defaultName[32];
        std::snprintf(defaultName, sizeof(defaultName), "Macro %d", number);
        // A macro that still has its default name shrinks to "M 2" in the short form. Otherwise
        // the number is appended, so a macro 2 called Growl becomes "Growl (M2)". The commas keep
        // the formatting and the assignment in one statement, as the branches have no braces.
        if (shortForm && name == defaultName)
            std::snprintf(suffix, sizeof(suffix), "M %d", number), name = suffix;
        else
            std::snprintf(suffix, sizeof(suffix), " (M%d)", number), name += suffix;
    }
    else
        name = standardName();
    // Added last, behind any slot or macro number: a set flag shows as (->), a clear one as (<->).
    if (withPolarity) name += m_modPolarity[source] ? " (->)" : " (<->)";
    return VFoundation::SString(name);
}

// --- queries of the voices, sequencers and panels

bool Torva::IsGlobalAuxPreFade(int aux) const noexcept
{
    const GlobalAux* bus = GetGlobalAux(aux);
    return bus && ModelQueries::IsBusPreFade(*bus);
}

// One soloed bus is enough for true; empty aux slots are passed over.
bool Torva::IsGlobalAuxSoloed() const noexcept
{
    for (const auto& bus : m_globalAux)
        if (bus && ModelQueries::IsBusSoloed(*bus)) return true;
    return false;
}

float Torva::GetMasterPitch() const noexcept
{
    const MasterChannel* master = GetMasterChannel();
    // Without a master channel the pitch reads as 0.5.
    return master ? ModelQueries::PitchOf(*master) : 0.5f;
}

void Torva::GetChunkModel(int engine, int pad, ChunkModel& model) const noexcept
{
    // Each voice asks this every chunk: the lookups without a call each.
    Engine* owner = InRange(engine, kNumEngines) ? m_engines[engine].get() : nullptr;
    // Every field is written on each call, with null for an engine or pad that does not exist, so
    // a reused model keeps no pointer from the previous chunk. The reader has to test the
    // pointers.
    model.engine = owner;
    model.engineState = owner ? &owner->GetEngineState() : nullptr;
    model.pad = owner && InRange(pad, kPads) ? owner->GetPadPtr(static_cast<unsigned>(pad)) : nullptr;
    // The qualified name fixes the target at compile time, so the call is never dispatched
    // virtually.
    model.masterPitch = Torva::GetMasterPitch();
    model.modGeneration = LoadRelaxed(m_modGeneration);
}

bool Torva::IsPadTheCurrentPadOfTheCurrentEngine(int pad, int engine) const noexcept
{
    return IsEngineTheCurrentEngine(engine) && pad == GetCurrentPadOfCurrentEngineIndex();
}

// Compares the pad index alone, against whichever engine is current. Use the method above when the
// engine matters too.
bool Torva::IsPadCurrentPadOfCurrentEngine(int pad) const noexcept
{
    return pad == GetCurrentPadOfCurrentEngineIndex();
}

// Asks about the given engine's own current pattern; that engine need not be the current one.
bool Torva::IsPatternTheCurrentPattern(int engine, int pattern) const noexcept
{
    const EngineState* state = GetEngineState(engine);
    return state && state->GetCurrentPattern() == pattern;
}

bool Torva::IsEngineGateEnabled(int engine) const noexcept
{
    const EngineState* state = GetEngineState(engine);
    return state && state->IsGateEnabled();
}

bool Torva::IsEnginesPatternPowerEnabled(int engine) const noexcept
{
    const EngineState* state = GetEngineState(engine);
    return state && state->IsPatternPowerOn();
}

void Torva::SuppressStep(int engine, int pad) noexcept
{
    if (EngineState* state = GetEngineState(engine)) state->SetPadSuppressed(2, pad);
}

unsigned Torva::GetCurrentStep(int engine) const noexcept
{
    const EngineState* state = GetEngineState(engine);
    // 0 stands for the first step as well as for an engine without state, so the result can't tell
    // the two apart.
    return state ? static_cast<unsigned>(state->GetCurrentLimitedStep()) : 0u;
}

void Torva::GetFullLevelDetailsForEngine(int engine, bool& enabled, int& velocity) const noexcept
{
    // Both outputs are written in every case: without a state they become false and 0.
    const EngineState* state = GetEngineState(engine);
    enabled = state && state->IsFullLevelEnabled();
    velocity = state ? state->GetFullLevelVelocity() : 0;
}

void Torva::SetEditorAutomationExpansionState(int engine, int pad, bool visible) noexcept
{
    // The setter takes the flag first and the pad second, the reverse of this method.
    if (EngineState* state = GetEngineState(engine)) state->SetTrackAutomationVisible(visible, pad);
}

bool Torva::GetEditorAutomationExpansionState(int engine, int pad) const noexcept
{
    const EngineState* state = GetEngineState(engine);
    return state && state->IsTrackAutomationVisible(pad);
}

void Torva::SetEditorAutomationIndex(int engine, int pad, const std::vector<unsigned>& types) noexcept
{
    // The vector's unsigned values are passed on below as uint32_t through a pointer cast, which
    // needs both types to have the same size.
    static_assert(sizeof(unsigned) == sizeof(uint32_t));
    if (EngineState* state = GetEngineState(engine))
        state->SetTrackAutomationType(pad, reinterpret_cast<const uint32_t*>(types.data()),
                                      static_cast<unsigned>(types.size()));
}

std::vector<unsigned> Torva::GetEditorAutomationIndex(int engine, int pad) const
{
    std::vector<unsigned> types;
    EngineState* state = GetEngineState(engine);
    // Tested before the lookup below, which returns a reference and so has no null to report a bad
    // pad with. The caller gets an empty list.
    if (!state || !InRange(pad, kPads)) return types;
    const TrackAutomationTypes& lanes = state->GetTrackAutoType(pad);
    const unsigned count = lanes.Size();
    // The size is known, so the copy needs a single allocation. The caller receives its own list,
    // and changing it does not alter the engine state.
    types.reserve(count);
    for (unsigned i = 0; i < count; ++i) types.push_back(lanes[i]);
    return types;
}

