/*
 * Holds one engine of the kit: its pads, step patterns, effect chain, tempo, swing and a small
 * table of modulated parameters. Changes come through setters that limit or refuse values, through
 * whole copies and swaps between engines, or through Serialize, which both stores and restores.
 * Single values are relaxed atomics, and pads and patterns are replaced with ExchangeShared, so
 * another thread can read while they change. Code that alters tempo, swing depth or a pattern slot
 * calls SequencingMoved, and code that alters parameters calls Edited. Snapshots may share
 * unchanged patterns, which UnsharePatterns separates again.
 */
#include "Engine.h"

#include "ConversionFunctions.h"
#include "Convertor.h"
#include "Layer.h"
#include "NodeValues.h"
#include "Pad.h"
#include "RelaxedCell.h"
#include "SerializationNode.h"
#include "StepPattern.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>

using VFoundation::SerializationNode;
using VFoundation::SString;
using VFoundation::VFixedString;
using VFoundation::VObjectRef;

V_IMPLEMENT_CLASS_RECORD(Engine, SelfSerializableObject, "Engine")
V_IMPLEMENT_CLASS_NO_FACTORY(Engine)

void Engine::InitializeClass()
{
    ReplaceDisplayNames();
}

void Engine::UninitializeClass() {}

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;
constexpr int kColumns = ParameterRows::kColumns;
constexpr char kDefaultSwingTemplateName[] = "Default";

// The attribute names of every parameter cell, built once so that storing and restoring need not
// put them together each time.
struct EngineRowNames
{
    EngineRowNames()
    {
        for (int p = 0; p < Engine::kNumberOfEngineParameters; ++p)
            ParameterRows::BuildNames(Engine::ToString(static_cast<Engine::EngineParameters>(p)).c_str(),
                                      names[static_cast<size_t>(p)].data());
    }
    std::array<std::array<SString, kColumns>, Engine::kNumberOfEngineParameters> names;
};

// Gives the first of kColumns names for row p. The caller must pass a valid p, as nothing is
// checked here.
const SString* RowNames(int p)
{
    static const EngineRowNames table;
    return table.names[static_cast<size_t>(p)].data();
}

// GetDefaultParameter laid out as a table, so that rows can be handed whole to
// ParameterRows::Store and Restore.
struct EngineDefaults
{
    EngineDefaults()
    {
        for (int p = 0; p < Engine::kNumberOfEngineParameters; ++p)
            for (int c = 0; c < kColumns; ++c)
                rows[p][c] = Engine::GetDefaultParameter(static_cast<Engine::EngineParameters>(p),
                                                         static_cast<Defines::QuellixSources>(c));
    }
    float rows[Engine::kNumberOfEngineParameters][kColumns];
};

const EngineDefaults& Defaults()
{
    static const EngineDefaults defaults;
    return defaults;
}

// Both indices may come from casts, so negative values are refused as well as large ones.
bool IsValidParameter(int p, int column) noexcept
{
    return p >= 0 && p < Engine::kNumberOfEngineParameters && column >= 0 && column < kColumns;
}

// Names count from 1: index 0 with "Engine %u" gives "Engine 1".
VFixedString<64> IndexedName(const char* format, unsigned index)
{
    char text[64];
    std::snprintf(text, sizeof text, format, index + 1);
    return VFixedString<64>(text);
}

// The default template is parsed once per process and reused while its
// file's path and modification time stay the same.
class SwingTemplateCache
{
public:
    // Returns false and leaves out untouched when the file has no readable time stamp or does not
    // load. A failed load also leaves the earlier cached template in place.
    bool Get(const SString& path, SwingTemplate& out)
    {
        std::error_code error;
        // Taken before the file is parsed. If the file changes during the load, the older stamp is
        // kept with it, so the next call sees a difference and loads again.
        const auto stamp = std::filesystem::last_write_time(path.StdString(), error);
        if (error) return false;
        // Held during the load too, so a second thread asking for the same file waits and then
        // finds it in the cache.
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_valid && m_path == path.StdString() && m_stamp == stamp)
        {
            out = m_template;
            return true;
        }
        SwingTemplate loaded;
        if (!loaded.LoadFromFile(path)) return false;
        m_template = loaded;
        m_path = path.StdString();
        m_stamp = stamp;
        m_valid = true;
        out = loaded;
        return true;
    }

private:
    std::mutex m_lock;
    bool m_valid = false;
    std::string m_path;
    std::filesystem::file_time_type m_stamp;
    SwingTemplate m_template;
};

SwingTemplateCache& TheSwingTemplateCache()
{
    static SwingTemplateCache cache;
    return cache;
}

} // namespace

// ---- Names

EnumNames& Engine::CreatePadModeMap()
{
    static EnumNames names("Normal, Chromatic, Velocity, MuteAndSolo, Sampler, x0x");
    return names;
}

// These texts also go into the attribute names that RowNames builds, so changing one changes what
// Serialize writes and looks for.
EnumNames& Engine::CreateEngineParametersMap()
{
    static EnumNames names("Gain, Pan, Pitch");
    return names;
}

EnumNames& Engine::CreateCloneDirectionMap()
{
    static EnumNames names("Centered, Upwards, Downwards");
    return names;
}

const std::string& Engine::ToString(PadMode mode) noexcept
{
    return CreatePadModeMap().ToString(mode);
}

Engine::PadMode Engine::StringToPadMode(const std::string& text) noexcept
{
    return static_cast<PadMode>(CreatePadModeMap().FromString(text));
}

void Engine::ReplacePadMode(PadMode mode, const std::string& text)
{
    CreatePadModeMap().Replace(mode, text);
}

const std::string& Engine::ToString(EngineParameters p) noexcept
{
    return CreateEngineParametersMap().ToString(p);
}

const std::string& Engine::ToString(CloneDirection direction) noexcept
{
    return CreateCloneDirectionMap().ToString(direction);
}

void Engine::ReplaceDisplayNames()
{
    ReplacePadMode(MuteAndSolo, "Engine M+S");
}

// ---- Construction

Engine::Engine(unsigned index, ILayerSerializationDelegate* delegate, VDSP::SongInfo* songInfo)
    : SelfSerializableObject(TheClass())
    , EffectChainUser(songInfo)
    , m_songInfo(songInfo)
    , m_index(index)
    , m_padMode(Normal)
    , m_previousPadMode(Normal)
    , m_tempoNumerator(1)
    , m_tempoDenominator(1)
    , m_swingDepth(0.0f)
{
    // The order matters: ResetState uses the state object and every pad without a null check, so
    // all of them must exist first. The swing template is loaded last and separately because
    // ResetState does not touch it.
    m_state = VFoundation::MakeRef<EngineState>();
    ShowOwnState();
    for (unsigned i = 0; i < kNumberOfPads; ++i) m_pads[i] = VFoundation::MakeRef<Pad>(index, i, delegate, songInfo);
    for (unsigned i = 0; i < kNumberOfPatterns; ++i) m_patterns[i] = VFoundation::MakeRef<StepPattern>(this, i);
    SequencingMoved();
    GetEffectChain().SetIdentity(static_cast<int>(index), EffectChain::kNoIndex, EffectChain::kNoIndex);
    ResetState(true);
    LoadDefaultSwingTemplate();
}

Engine::~Engine() = default;

namespace {
thread_local Engine::SharedSwingListing* t_swingListing = nullptr;
} // namespace

// While one of these lives, engines built on the same thread share a single listing of the
// template folder. Instances nest: each remembers the one before it and puts it back when
// destroyed, so they must end in reverse order on the thread that made them.
Engine::SharedSwingListing::SharedSwingListing() : m_outer(t_swingListing)
{
    t_swingListing = this;
}

Engine::SharedSwingListing::~SharedSwingListing()
{
    t_swingListing = m_outer;
}

const std::vector<SString>& Engine::SharedSwingListing::Paths()
{
    // Listed on the first request only. The flag, not an empty list, marks it as done, so a folder
    // without templates is not searched again for each engine.
    if (!m_listed) m_paths = SwingTemplate::GetSwingTemplatePaths();
    m_listed = true;
    return m_paths;
}

// Takes the template whose file name without extension is "Default", or else the first one listed.
// With no templates, or when the file fails to load, the engine keeps the template it has.
void Engine::LoadDefaultSwingTemplate()
{
    std::vector<SString> own;
    // Declared outside the choice because paths is a reference; the list must live until the
    // function ends.
    if (!t_swingListing) own = SwingTemplate::GetSwingTemplatePaths();
    const std::vector<SString>& paths = t_swingListing ? t_swingListing->Paths() : own;
    if (paths.empty()) return;
    const SString* chosen = &paths.front();
    for (const SString& path : paths)
        if (std::filesystem::path(path.StdString()).stem() == kDefaultSwingTemplateName)
        {
            chosen = &path;
            break;
        }
    TheSwingTemplateCache().Get(*chosen, m_swingTemplate);
}

// Must build the same text as ResetState and the restoring branch of Serialize. Otherwise an
// untouched engine would count as renamed and have its name stored.
bool Engine::IsNameDefault() const noexcept
{
    char text[64];
    std::snprintf(text, sizeof text, "Engine %u", m_index + 1);
    return GetName() == text;
}

// The effect chain and the pads are each given the pointer as well, so all of them must be told
// when it changes.
void Engine::UpdateSongInfo(VDSP::SongInfo* songInfo) noexcept
{
    m_songInfo = songInfo;
    GetEffectChain().UpdateSongInfo(songInfo);
    for (auto& pad : m_pads) pad->UpdateSongInfo(songInfo);
}

// ---- Pads and patterns

void Engine::SwapPad(unsigned i, VObjectRef<Pad>& incoming, VObjectRef<Pad>& outgoing) noexcept
{
    // The editor reads the slot while the audio side re-seats it: the new
    // pad is whole before it is published.
    if (incoming) incoming->Initialize(m_index, i);
    // The old pad is handed to the caller instead of being dropped here, so the caller decides
    // where its last reference goes.
    outgoing = ExchangeShared(m_pads[i], std::move(incoming));
}

void Engine::SwapPattern(unsigned i, VObjectRef<StepPattern>& incoming, VObjectRef<StepPattern>& outgoing) noexcept
{
    // An empty incoming reference is allowed and clears the slot, which is why the loops over
    // patterns test each entry.
    if (incoming) incoming->Initialize(this, i, false);
    outgoing = ExchangeShared(m_patterns[i], std::move(incoming));
    SequencingMoved();
}

// Whether each name is a default one is noted before the swap, and such pads are named again after
// Initialize has given them their new place. With pads 0 and 5, a default-named pad moving from 0
// to 5 takes the default name there, while a name the user gave travels with the pad.
void Engine::SwapPads(unsigned a, unsigned b) noexcept
{
    const bool aDefault = m_pads[a]->IsNameDefault(), bDefault = m_pads[b]->IsNameDefault();
    std::swap(m_pads[a], m_pads[b]);
    m_pads[a]->Initialize(m_index, a);
    m_pads[b]->Initialize(m_index, b);
    // The pad now in slot a came from slot b.
    if (bDefault) m_pads[a]->SetNameToDefault();
    if (aDefault) m_pads[b]->SetNameToDefault();
}

void Engine::SwapPatterns(unsigned a, unsigned b) noexcept
{
    const bool aDefault = m_patterns[a] && m_patterns[a]->IsNameDefault();
    const bool bDefault = m_patterns[b] && m_patterns[b]->IsNameDefault();
    // The inner exchange puts b's pattern into slot a and returns a's old one, which the outer
    // exchange puts into b. In between both slots hold the same pattern, so a reader never finds
    // an occupied slot empty through the swap.
    ExchangeShared(m_patterns[b], ExchangeShared(m_patterns[a], m_patterns[b]));
    SequencingMoved();
    if (m_patterns[a]) m_patterns[a]->Initialize(this, a, false);
    if (m_patterns[b]) m_patterns[b]->Initialize(this, b, false);
    // No null check is needed: bDefault is true only if slot b held a pattern, and that pattern is
    // now in slot a.
    if (bDefault) m_patterns[a]->SetNameOfPatternToDefault();
    if (aDefault) m_patterns[b]->SetNameOfPatternToDefault();
}

void Engine::ClearAllPatterns() noexcept
{
    for (auto& pattern : m_patterns)
        if (pattern) pattern->TurnOffAllSteps();
}

void Engine::UpdatePatternsToReflectEffectMove(int from, const int* layout) noexcept
{
    for (auto& pattern : m_patterns)
        if (pattern) pattern->UpdateGraphToReflectEffectMove(from, layout);
}

// Copies the source pad over the target, then moves the coarse tune of each layer present by
// semitoneShift. The shift starts from the layer's own tuning, so layers tuned apart stay apart
// until a limit is reached.
void Engine::CloneTo(unsigned source, unsigned target, int semitoneShift)
{
    Pad& pad = *m_pads[target];
    pad.CopyFrom(*m_pads[source], true);
    for (unsigned slot = 0; slot < Pad::kNumberOfLayers; ++slot)
    {
        Layer* layer = pad.GetLayerPtr(slot);
        if (!layer) continue;
        double semitones =
            Convertor::ConvertNormalisedValueToPitch(layer->GetLayerParameter(Layer::CoarseTune, Defines::ActualParameter),
                                                     false) +
            semitoneShift;
        // Counts the octaves moved to bring the tuning back into range; it goes negative in the
        // first loop and positive in the second. The octave parameter is written only when a wrap
        // takes place. If kMaxPitch were 12, a result of 15 semitones would be stored as octave 1
        // and coarse tune 3.
        int wraps = 0;
        while (semitones < Defines::kMinPitch)
        {
            --wraps;
            const double octave = std::max(static_cast<double>(wraps), Defines::kMinOctave);
            layer->SetLayerParameter(Layer::Octave, Convertor::ConvertOctaveToNormalisedValue(static_cast<float>(octave)),
                                     Defines::ActualParameter);
            // Once the octaves run out the tuning is set to the limit itself, which also ends the
            // loop.
            semitones = wraps < Defines::kMinOctave ? Defines::kMinPitch : semitones + 12.0;
        }
        while (semitones > Defines::kMaxPitch)
        {
            ++wraps;
            const double octave = std::min(static_cast<double>(wraps), Defines::kMaxOctave);
            layer->SetLayerParameter(Layer::Octave, Convertor::ConvertOctaveToNormalisedValue(static_cast<float>(octave)),
                                     Defines::ActualParameter);
            semitones = wraps > Defines::kMaxOctave ? Defines::kMaxPitch : semitones - 12.0;
        }
        layer->SetLayerParameter(Layer::CoarseTune, Convertor::ConvertPitchToNormalisedValue(semitones),
                                 Defines::ActualParameter);
    }
}

// Walks outwards from the source, one semitone per pad. From source 3 going down, pads 2, 1 and 0
// get -1, -2 and -3; going up, pad 4 gets +1. Centered runs both loops, and the source pad itself
// is never written.
void Engine::ClonePad(unsigned source, CloneDirection direction)
{
    if (source >= kNumberOfPads) return;
    // The test comes before the decrement, so the unsigned index stops after pad 0 instead of
    // wrapping round, and a source of 0 gives no pass at all.
    if (direction == Centered || direction == Downwards)
        for (unsigned t = source; t-- > 0;) CloneTo(source, t, -static_cast<int>(source - t));
    if (direction == Centered || direction == Upwards)
        for (unsigned t = source + 1; t < kNumberOfPads; ++t) CloneTo(source, t, static_cast<int>(t - source));
}

// ---- Tempo and swing

void Engine::SetTempoNumerator(unsigned numerator) noexcept
{
    // A value outside 1 .. kEngineMaxTempoModifier is ignored and the old one stays. This keeps
    // zero out of the denominator's counterpart below too.
    if (numerator >= 1 && numerator <= Defines::kEngineMaxTempoModifier) m_tempoNumerator.store(numerator, kRelaxed);
    SequencingMoved();
}

void Engine::SetTempoDenominator(unsigned denominator) noexcept
{
    if (denominator >= 1 && denominator <= Defines::kEngineMaxTempoModifier)
        m_tempoDenominator.store(denominator, kRelaxed);
    SequencingMoved();
}

// A numerator of 3 over a denominator of 4 gives 0.75. The division is done in double, as unsigned
// division would give 0.
double Engine::GetTempoMultiplierFloat() const noexcept
{
    const unsigned denominator = GetTempoDenominator();
    return denominator == 0 ? 1.0 : static_cast<double>(GetTempoNumerator()) / denominator;
}

void Engine::SetSwingTemplateDepth(float depth) noexcept
{
    // NaN fails both comparisons and is refused along with values outside the range.
    if (depth >= 0.0f && depth <= 1.0f) m_swingDepth.store(depth, kRelaxed);
    SequencingMoved();
}

// ---- Parameters

void Engine::SetParameter(EngineParameters p, float value, Defines::QuellixSources column) noexcept
{
    if (!IsValidParameter(p, column)) return;
    // The cell gets the limited value, and so does the display copy, so the two agree after an
    // edit.
    const float limited = ParameterRows::LimitCell(value, column);
    StoreRelaxed(m_parameters[p][column], limited);
    // Column 0 holds the parameter's own value and the other columns hold modulation depths. Every
    // write to a depth cell must be followed by DepthsChanged on its row.
    if (column == Defines::ActualParameter)
        m_parameterDisplay[p].store(limited, kRelaxed);
    else
        m_parameters[p].DepthsChanged();
    Edited();
}

float Engine::GetParameter(EngineParameters p, Defines::QuellixSources column) const noexcept
{
    return IsValidParameter(p, column) ? LoadRelaxed(m_parameters[p][column]) : 0.0f;
}

// Gives the whole row, own value first, without copying. The caller must pass a valid p, as there
// is no check, and the pointer lasts only as long as the engine.
const float* Engine::GetParameterAndItsModulation(EngineParameters p) const noexcept
{
    return m_parameters[p].Data();
}

float Engine::GetModulatedParameterValue(EngineParameters p, const float* values) const noexcept
{
    return IsValidParameter(p, 0) ? m_parameters[p].Sum(values) : 0.0f;
}

uint32_t Engine::GetParameterModulationBitField(EngineParameters p) const noexcept
{
    return IsValidParameter(p, 0) ? ParameterRows::ModulationBitField(m_parameters[p].Data()) : 0;
}

// Clears one source's depths in the engine, its pads and its effect chain. Column 0 is the value
// itself and not a depth, so it goes back to its default instead of to 0.
void Engine::RemoveAllModulation(Defines::QuellixSources column) noexcept
{
    if (column < 0 || column >= kColumns) return;
    for (int p = 0; p < kNumberOfEngineParameters; ++p)
    {
        StoreRelaxed(m_parameters[p][column], column == 0 ? Defaults().rows[p][0] : 0.0f);
        m_parameters[p].DepthsChanged();
    }
    Edited();
    for (auto& pad : m_pads) pad->RemoveAllModulation(column);
    GetEffectChain().RemoveAllModulation(column);
}

float Engine::GetDefaultParameter(EngineParameters p, Defines::QuellixSources column) noexcept
{
    if (column != Defines::ActualParameter) return 0.0f;
    switch (p)
    {
    case Gain: return Convertor::kConvertorGainBase;
    case Pan:
    case Pitch: return 0.5f;
    default: return 0.0f;
    }
}

ParameterRows::Range Engine::GetParameterMinMaxRange(EngineParameters p) noexcept
{
    switch (p)
    {
    case Gain: return {-100.0f, 6.0f, 3.0f};
    case Pan: return {-1.0f, 1.0f, 0.1f};
    case Pitch: return {-12.0f, 12.0f, 1.0f};
    default: return {0.0f, 1.0f, 0.1f};
    }
}

// From the stored 0 .. 1 to the shown range: 0.75 gives a pan of 0.5 and a pitch of 6. Gain is cut
// off at -100, the bottom of its range, so that very small values do not go below it.
float Engine::ConvertValueToMinMaxRange(EngineParameters p, float value)
{
    switch (p)
    {
    case Gain: return std::max(ConversionFunctions::Value01ToDecibels(value), -100.0f);
    case Pan: return -1.0f + 2.0f * value;
    case Pitch: return -12.0f + 24.0f * value;
    default: return value;
    }
}

// The inverse for pan and pitch: a pitch of 6 gives 18 / 24 = 0.75. The input is not limited here.
float Engine::ConvertValueFromMinMaxRange(EngineParameters p, float value)
{
    switch (p)
    {
    case Gain: return ConversionFunctions::DecibelsToValue01(value);
    case Pan: return (value + 1.0f) / 2.0f;
    case Pitch: return (value + 12.0f) / 24.0f;
    default: return value;
    }
}

// Writes the display copy only. The parameter stays as it is and Edited is not called, so a moving
// modulated value does not count as an edit. The next SetParameter of the value itself overwrites
// it.
void Engine::SetQuellixValueParameter(EngineParameters p, float value) noexcept
{
    if (IsValidParameter(p, 0)) m_parameterDisplay[p].store(value, kRelaxed);
}

float Engine::GetQuellixValueParameter(EngineParameters p) const noexcept
{
    return IsValidParameter(p, 0) ? m_parameterDisplay[p].load(kRelaxed) : 0.0f;
}

void Engine::SetQuellixValueAux(unsigned aux, float value) noexcept
{
    if (aux < AuxSendingObject::kNumberOfAuxSends) m_auxDisplay[aux].store(value, kRelaxed);
}

float Engine::GetQuellixValueAux(unsigned aux) const noexcept
{
    return aux < AuxSendingObject::kNumberOfAuxSends ? m_auxDisplay[aux].load(kRelaxed) : 0.0f;
}

// Writes the cells directly, so it does by hand what SetParameter would do: DepthsChanged, the
// display copy and one Edited at the end.
void Engine::ResetParameters() noexcept
{
    for (int p = 0; p < kNumberOfEngineParameters; ++p)
    {
        for (int c = 0; c < kColumns; ++c) StoreRelaxed(m_parameters[p][c], Defaults().rows[p][c]);
        m_parameters[p].DepthsChanged();
        m_parameterDisplay[p].store(Defaults().rows[p][0], kRelaxed);
    }
    Edited();
}

// ---- Locks, mute and solo, samples

void Engine::GloballyLockAllPads() noexcept
{
    // Works as a toggle over the whole set: only when every pad is locked does it unlock them.
    // With 63 of 64 locked, the call locks the last one and a second call unlocks all.
    bool allLocked = true;
    for (auto& pad : m_pads) allLocked = allLocked && pad->IsObjectLocked();
    for (auto& pad : m_pads) pad->SetLockState(!allLocked);
}

void Engine::GloballyLockAllPatterns() noexcept
{
    // The same toggle as for the pads, except that empty slots count neither way.
    bool allLocked = true;
    for (auto& pattern : m_patterns)
        if (pattern) allLocked = allLocked && pattern->IsObjectLocked();
    for (auto& pattern : m_patterns)
        if (pattern) pattern->SetLockState(!allLocked);
}

// Clears mute at all three levels, engine, pad and layer, as each keeps a status of its own.
void Engine::UnmuteAll() noexcept
{
    SetMuteStatus(false);
    for (auto& pad : m_pads)
    {
        pad->SetMuteStatus(false);
        for (unsigned slot = 0; slot < Pad::kNumberOfLayers; ++slot)
            if (Layer* layer = pad->GetLayerPtr(slot)) layer->SetMuteStatus(false);
    }
}

void Engine::UnsoloAll() noexcept
{
    SetSoloStatus(false);
    for (auto& pad : m_pads)
    {
        pad->SetSoloStatus(false);
        for (unsigned slot = 0; slot < Pad::kNumberOfLayers; ++slot)
            if (Layer* layer = pad->GetLayerPtr(slot)) layer->SetSoloStatus(false);
    }
}

void Engine::ForceClearAllSamples() noexcept
{
    for (auto& pad : m_pads) pad->ForceClearAllSamples();
}

void Engine::Panic() noexcept
{
    GetEffectChain().Panic();
    for (auto& pad : m_pads) pad->Panic();
}

void Engine::ResetLastPlayedLayer() noexcept
{
    // The setting is shared by all pads, so it is read once; at 0 the round robin positions are
    // left as they are.
    if (Pad::GetRoundRobinResetPads() == 0) return;
    for (auto& pad : m_pads) pad->ResetLastPlayedLayer();
}

// ---- Copy, exchange and reset

void Engine::CopyKitPartsFrom(const Engine& other, bool allocate)
{
    if (&other == this) return;
    // A locked pad keeps its contents when another kit is copied in. The kit name is taken over
    // regardless.
    for (unsigned i = 0; i < kNumberOfPads; ++i)
        if (!m_pads[i]->IsObjectLocked()) m_pads[i]->CopyFrom(*other.m_pads[i], allocate);
    m_kitName.StoreRelaxed(other.GetKitName());
}

// Leaves out the patterns, the pad mode and the engine parameters, which CopyFrom adds. The effect
// chain is optional for callers that want to keep their own.
void Engine::CopyAudioPartsFrom(const Engine& other, bool allocate, bool copyEffectChain)
{
    if (&other == this) return;
    CopyMixFrom(other);
    CopyOutputsFrom(other);
    CopyAuxSendsFrom(other);
    CopyKitPartsFrom(other, allocate);
    m_state->CopyFrom(*other.m_state);
    m_tempoNumerator.store(other.GetTempoNumerator(), kRelaxed);
    m_tempoDenominator.store(other.GetTempoDenominator(), kRelaxed);
    m_swingDepth.store(other.GetSwingTemplateDepth(), kRelaxed);
    SequencingMoved();
    m_swingTemplate = other.m_swingTemplate;
    m_name.StoreRelaxed(other.GetName());
    if (copyEffectChain) GetEffectChain().CopyFrom(other.GetEffectChain(), allocate);
}

void Engine::CopyPatternPartsFrom(const Engine& other, bool allocate)
{
    CopyPatternsFrom(other, allocate, nullptr);
}

// Copies slot by slot, with one of four outcomes: share the kept pattern, copy into the existing
// one, empty the slot, or make a new pattern. With shared null no pattern is ever shared.
void Engine::CopyPatternsFrom(const Engine& other, bool allocate, const SnapshotPatterns* shared)
{
    if (&other == this) return;
    for (unsigned i = 0; i < kNumberOfPatterns; ++i)
    {
        const StepPattern* source = other.m_patterns[i].get();
        const VObjectRef<StepPattern>* kept = shared ? &(*shared)[i] : nullptr;
        // The kept pattern is reused only if it holds the same contents as the source, so a
        // snapshot pays only for the patterns that changed since the previous one.
        if (source && kept && *kept && (*kept)->HoldsTheSameAs(*source))
        {
            // The lock too: nothing writes to a shared pattern.
            ExchangeShared(m_patterns[i], *kept);
            continue;
        }
        if (source && m_patterns[i])
            m_patterns[i]->CopyFrom(*source, allocate);
        else if (m_patterns[i])
            ExchangeShared(m_patterns[i], {});
        else if (source)
        {
            VObjectRef<StepPattern> made = VFoundation::MakeRef<StepPattern>(this, i);
            made->CopyFrom(*source, allocate);
            ExchangeShared(m_patterns[i], std::move(made));
        }
        // A pattern copy leaves the lock alone; a copy of the whole engine
        // (undo snapshots, loads into copies) must not unlock its patterns.
        if (source && m_patterns[i]) m_patterns[i]->CopyLockFrom(*source);
    }
    SequencingMoved();
    // The pattern power belongs to the state object but goes with the patterns, so a copy of the
    // pattern parts alone brings it along.
    m_state->SetPatternPower(other.m_state->IsPatternPowerOn());
}

void Engine::CopyFrom(const Engine& other, bool allocate)
{
    if (&other == this) return;
    CopyAudioPartsFrom(other, allocate, true);
    CopyPatternPartsFrom(other, allocate);
    m_state->CopyFrom(*other.m_state);
    SetPadMode(other.GetPadMode());
    for (int p = 0; p < kNumberOfEngineParameters; ++p) m_parameters[p].CopyFrom(other.m_parameters[p]);
    Edited();
}

// Differs from CopyFrom in that patterns may be shared with the previous snapshot. The result must
// not have its patterns edited until UnsharePatterns has run, or the change would show in every
// snapshot that shares them.
void Engine::CopyForSnapshotFrom(const Engine& other, const SnapshotPatterns* previous)
{
    if (&other == this) return;
    CopyAudioPartsFrom(other, true, true);
    CopyPatternsFrom(other, true, previous);
    m_state->CopyFrom(*other.m_state);
    SetPadMode(other.GetPadMode());
    for (int p = 0; p < kNumberOfEngineParameters; ++p) m_parameters[p].CopyFrom(other.m_parameters[p]);
    Edited();
}

// Takes references and not copies; the patterns stay alive as long as out holds them. The result
// is what CopyForSnapshotFrom expects as previous.
void Engine::KeepSnapshotPatterns(SnapshotPatterns& out) const
{
    for (unsigned i = 0; i < kNumberOfPatterns; ++i) out[i] = m_patterns[i];
}

// Gives this engine a pattern of its own wherever another holder exists, and leaves sole
// references uncopied. The lock is copied separately because a pattern copy leaves it alone.
void Engine::UnsharePatterns()
{
    for (unsigned i = 0; i < kNumberOfPatterns; ++i)
    {
        VObjectRef<StepPattern>& pattern = m_patterns[i];
        if (!pattern) continue;
        if (pattern->RetainCount() > 1)
        {
            auto own = VFoundation::MakeRef<StepPattern>(this, i);
            own->CopyFrom(*pattern, true);
            own->CopyLockFrom(*pattern);
            ExchangeShared(pattern, std::move(own));
        }
        // Needed for uncopied patterns too: one that was shared may still refer to the engine it
        // was made for.
        pattern->Initialize(this, i, false);
    }
}

// Exchanges contents while both engines keep their index. Each pair of pads also swaps contents,
// so the pad objects stay in their slots.
void Engine::SwapWith(Engine& other, bool allocate)
{
    if (&other == this) return;
    SwapMixWith(other);
    SwapOutputsWith(other);
    SwapAuxSendsWith(other);
    GetEffectChain().SwapWith(other.GetEffectChain(), allocate);
    m_state->SwapWith(*other.m_state);
    // The inner exchange leaves this engine's value in the other and returns the other's, which is
    // stored here. With 3 here and 4 there, the exchange writes 3 there and returns 4.
    m_tempoNumerator.store(other.m_tempoNumerator.exchange(GetTempoNumerator(), kRelaxed), kRelaxed);
    m_tempoDenominator.store(other.m_tempoDenominator.exchange(GetTempoDenominator(), kRelaxed), kRelaxed);
    m_swingDepth.store(other.m_swingDepth.exchange(GetSwingTemplateDepth(), kRelaxed), kRelaxed);
    SequencingMoved();
    const SwingTemplate swing(m_swingTemplate);
    m_swingTemplate = other.m_swingTemplate;
    other.m_swingTemplate = swing;
    // Both names are copied out first, since the next lines overwrite them.
    const VFixedString<64> name(GetName()), kitName(GetKitName());
    m_name.StoreRelaxed(other.GetName());
    other.m_name.StoreRelaxed(name);
    m_kitName.StoreRelaxed(other.GetKitName());
    other.m_kitName.StoreRelaxed(kitName);
    for (unsigned i = 0; i < kNumberOfPads; ++i) m_pads[i]->SwapWith(*other.m_pads[i], allocate);
    for (unsigned i = 0; i < kNumberOfPatterns; ++i)
        if (m_patterns[i] && other.m_patterns[i]) m_patterns[i]->SwapWith(*other.m_patterns[i], allocate);
    for (int p = 0; p < kNumberOfEngineParameters; ++p) m_parameters[p].SwapWith(other.m_parameters[p]);
    Edited();
    other.Edited();
}

// Brings the engine back to a new one's settings, locks included. The swing template is kept, and
// only its depth goes to 0. Empty pattern slots stay empty.
void Engine::ResetState(bool allocate)
{
    m_swingDepth.store(0.0f, kRelaxed);
    m_tempoNumerator.store(1, kRelaxed);
    m_tempoDenominator.store(1, kRelaxed);
    SetPadMode(Normal);
    char text[64];
    std::snprintf(text, sizeof text, "Engine %u", m_index + 1);
    m_name.StoreRelaxed(VFixedString<64>(text));
    m_kitName.StoreRelaxed(VFixedString<64>(""));
    GetEffectChain().ResetState(allocate);
    m_state->Initialize();
    ResetAuxSends();
    ResetMixState();
    ResetOutputState();
    for (auto& pad : m_pads)
    {
        pad->SetLockState(false);
        pad->ResetState(allocate);
    }
    for (auto& pattern : m_patterns)
    {
        if (!pattern) continue;
        pattern->SetLockState(false);
        pattern->ResetState(allocate);
    }
    ResetParameters();
}

// ---- Persistence

void Engine::Serialize(SerializationNode& node, VFoundation::ESerializationMode mode)
{
    float progress = 0.0f;
    bool abort = false;
    Serialize(node, mode, false, progress, abort);
}

// Stores or restores the engine part by part in a fixed order. Parts in their default state are
// mostly left out when storing, so when restoring a missing part has to be reset, or the old
// contents would survive. An abort returns at once and leaves what was already restored in place.
// With kitOnly, swing, tempo and patterns are neither written nor touched.
void Engine::Serialize(SerializationNode& node, VFoundation::ESerializationMode mode, bool kitOnly, float& progress,
                       bool& abort)
{
    const bool storing = VFoundation::IsStoring(mode);
    const float step = 1.0f / static_cast<float>(storing ? (kitOnly ? 77 : 102) : (kitOnly ? 78 : 103));
    // Each part adds its share; an abort raised during a part ends the call after it.
    const auto done = [&progress, &abort, step]() {
        progress += step;
        return abort;
    };
    char name[32];
    if (storing) node.SetVersion(kStoredVersion);

    SerializeMixState(node, mode);
    if (done()) return;
    SerializeOutputState(node, mode);
    if (done()) return;
    SerializeEffectChain(node, mode);
    if (done()) return;
    SerializeAuxSends(node, mode);
    if (done()) return;

    const SString swingName("SwingTemplate"), depthName("SwingTemplateDepth"), numeratorName("TempoNumerator"),
        denominatorName("TempoDenominator"), stateName("EngineState"), nameName("Name"), kitName("KitName"),
        padModeName("EnginePadMode");
    if (!kitOnly)
    {
        if (storing)
        {
            node.AddChildNode(swingName, m_swingTemplate);
            node.SetAttribute(depthName, GetSwingTemplateDepth(), 0.0f, 16);
            node.SetAttribute(numeratorName, GetTempoNumerator(), 1u);
            node.SetAttribute(denominatorName, GetTempoDenominator(), 1u);
        }
        else
        {
            node.RestoreChildNode(swingName, m_swingTemplate);
            // Values the setters would refuse (0 divides by zero in the sequencer) take their defaults.
            const float depth = NodeValues::FloatOr(node, depthName, 0.0f);
            // Stored directly and not through the setters: a setter ignores a bad value, which
            // would leave the previous engine's setting instead of the default.
            m_swingDepth.store(depth >= 0.0f && depth <= 1.0f ? depth : 0.0f, kRelaxed);
            const uint32_t numerator = NodeValues::UInt32Or(node, numeratorName, 1);
            const uint32_t denominator = NodeValues::UInt32Or(node, denominatorName, 1);
            const auto inRange = [](uint32_t v) { return v >= 1 && v <= Defines::kEngineMaxTempoModifier; };
            m_tempoNumerator.store(inRange(numerator) ? numerator : 1, kRelaxed);
            m_tempoDenominator.store(inRange(denominator) ? denominator : 1, kRelaxed);
            SequencingMoved();
        }
        if (done()) return;
    }

    if (storing)
    {
        // The state is written only when it differs from its default; the restoring branch below
        // initialises it when the node is absent.
        if (!m_state->IsInDefaultState()) node.AddChildNode(stateName, *m_state);
    }
    else if (!node.RestoreChildNode(stateName, *m_state))
        m_state->Initialize();
    if (done()) return;

    if (storing)
    {
        // A default name is not stored, as it depends on the index. When such an engine is
        // restored into index 4 it is called "Engine 5", wherever it was stored from.
        if (!IsNameDefault()) node.SetAttribute(nameName, GetName().CString());
    }
    else
    {
        SString text;
        // A node older than kStoredVersion has its name ignored and gets the default one.
        if (node.GetVersion() >= kStoredVersion && node.GetAttributeAsStringIfExists(nameName, text))
            m_name.StoreRelaxed(VFixedString<64>(text.CString()));
        else
            m_name.StoreRelaxed(IndexedName("Engine %u", m_index));
    }
    if (done()) return;
    if (storing)
    {
        if (!GetKitName().IsEmpty()) node.SetAttribute(kitName, GetKitName().CString());
    }
    else
        m_kitName.StoreRelaxed(VFixedString<64>(node.GetAttributeAsString(kitName).CString()));
    if (done()) return;

    if (!kitOnly)
    {
        for (unsigned i = 0; i < kNumberOfPatterns; ++i)
        {
            std::snprintf(name, sizeof name, "StepPattern%u", i);
            if (storing)
            {
                if (m_patterns[i] && !m_patterns[i]->IsDefaulted()) node.AddChildNode(SString(name), *m_patterns[i]);
            }
            else
            {
                // A slot can be empty after a copy or swap, and restoring needs an object to fill.
                if (!m_patterns[i])
                {
                    m_patterns[i] = VFoundation::MakeRef<StepPattern>(this, i);
                    SequencingMoved();
                }
                if (!node.RestoreChildNode(SString(name), *m_patterns[i])) m_patterns[i]->ResetState(true);
            }
            if (done()) return;
        }
    }

    for (unsigned i = 0; i < kNumberOfPads; ++i)
    {
        std::snprintf(name, sizeof name, "Pad%u", i);
        if (storing)
        {
            // A pad that needs no storing has no node, which the restoring branch answers with a
            // reset.
            if (m_pads[i]->RequiresSerialize()) node.AddChildNode(SString(name), *m_pads[i]);
        }
        else if (!node.RestoreChildNode(SString(name), *m_pads[i]))
            m_pads[i]->ResetState(true);
        if (done()) return;
    }

    // The mode is stored by name and not by number, so the order of the enum can change without
    // altering what a stored name means.
    if (storing)
        node.SetAttribute(padModeName, ToString(GetPadMode()), ToString(Normal).c_str());
    else
    {
        SString text;
        PadMode padMode = Normal;
        if (node.GetAttributeAsStringIfExists(padModeName, text)) padMode = StringToPadMode(text.StdString());
        // A name that matches no mode gives Normal, so that a later store has a name to write.
        SetPadMode(padMode == kNumberOfPadModes ? Normal : padMode);
    }
    if (done()) return;

    for (int p = 0; p < kNumberOfEngineParameters; ++p)
    {
        if (storing)
            ParameterRows::Store(node, RowNames(p), m_parameters[p].Data(), Defaults().rows[p]);
        else
        {
            // Restore writes into the row itself, past SetParameter, so the depths, the display
            // copy and the edit mark are brought up to date here.
            ParameterRows::Restore(node, RowNames(p), m_parameters[p].Data(), Defaults().rows[p]);
            m_parameters[p].DepthsChanged();
            m_parameterDisplay[p].store(LoadRelaxed(m_parameters[p][0]), kRelaxed);
            Edited();
        }
        if (done()) return;
    }
    // Restoring counts one part more than storing, and this is that last share.
    if (!storing) done();
}
