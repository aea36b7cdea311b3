/*
 * Holds a pad's layers, parameter rows, links, name and layer mode, and chooses the layers a note
 * plays. Layer slots are shared between threads, so a new layer enters its slot through
 * PublishLayer, and readers load the pointer through GetLayerPtr. Mode changes pass through
 * ExchangeLayerMode, which also keeps a count shared by the pads. Store, copy, swap and reset each
 * walk the same state, so a new field has to be added to all of them. Operations that alter sound
 * settings finish by calling Edited.
 */
#include "Pad.h"

#include "MixingParts.h"

#include "ConversionFunctions.h"
#include "Convertor.h"
#include "ILayerSerializationDelegate.h"
#include "Layer.h"
#include "NodeValues.h"
#include "RelaxedCell.h"
#include "SerializationNode.h"
#include "TorvaMathTools.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

using VFoundation::SerializationNode;
using VFoundation::SString;
using VFoundation::VFixedString;
using VFoundation::VObjectRef;

V_IMPLEMENT_ABSTRACT_CLASS(Pad, SelfSerializableObject)

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;
constexpr int kColumns = ParameterRows::kColumns;
constexpr unsigned kStoredVersion = 2;

// Indexed by layer mode. These texts are also what Serialize stores and compares on restore, so
// changing one makes data stored with the old text fall back to "All layers".
const char* const kLayerModeNames[Pad::kNumberOfLayerModes] = {"All layers", "Velocity split", "Round robin",
                                                               "Round robin reset", "Random"};

const VCtrl::SColour kTransparent(0, 0, 0, 0);

// When set, called at the start of a restoring Serialize, before the pad has changed.
void (*s_restoreHook)(Pad&) = nullptr;

const EnumNames& ParameterNames()
{
    static const EnumNames names("Gain, Pan, V2A, Pitch");
    return names;
}

// The 116 attribute names of the parameter rows, parameter by parameter.
struct ParameterAttributeNames
{
    // Names lie in one flat array, kColumns per parameter: with 29 columns, those of Pan start at
    // index 29.
    ParameterAttributeNames()
    {
        for (int p = 0; p < Pad::kNumberOfPadParameters; ++p)
            ParameterRows::BuildNames(ParameterNames().ToString(p).c_str(), &names[static_cast<size_t>(p * kColumns)]);
    }
    std::array<SString, Pad::kNumberOfPadParameters * kColumns> names;
};

// Returns the first of the kColumns names of parameter p, which must be valid. The table is built
// on the first call.
const SString* s_paramNames(int p)
{
    static const ParameterAttributeNames table;
    return &table.names[static_cast<size_t>(p * kColumns)];
}

// Tabulates GetDefaultParameter once, so that reset, restore, storing and the default test work
// from the same numbers.
struct DefaultRows
{
    DefaultRows()
    {
        for (int p = 0; p < Pad::kNumberOfPadParameters; ++p)
            for (int c = 0; c < kColumns; ++c)
                rows[p][c] = Pad::GetDefaultParameter(static_cast<Pad::PadParameters>(p),
                                                      static_cast<Defines::QuellixSources>(c));
    }
    float rows[Pad::kNumberOfPadParameters][kColumns];
};

const DefaultRows& Defaults()
{
    static const DefaultRows defaults;
    return defaults;
}

bool IsValidParameter(int p, int column) noexcept
{
    return p >= 0 && p < Pad::kNumberOfPadParameters && column >= 0 && column < kColumns;
}

} // namespace

// m_layerMode has to hold a value before the body runs: ResetState calls ExchangeLayerMode, which
// compares the old mode with the new one to adjust the shared count.
Pad::Pad(unsigned engineIndex, unsigned padIndex, ILayerSerializationDelegate* delegate, VDSP::SongInfo* songInfo)
    : SelfSerializableObject(TheClass())
    , EffectChainUser(songInfo)
    , m_delegate(delegate)
    , m_songInfo(songInfo)
    , m_engineIndex(engineIndex)
    , m_padIndex(padIndex)
    , m_layerMode(kAllLayers)
    , m_lastPlayedLayer(-1)
    , m_colour(kTransparent)
{
    m_links.store(0, kRelaxed);
    Initialize(engineIndex, padIndex);
    ResetState(true);
    UpdateSongInfo(songInfo);
}

Pad::~Pad()
{
    // Gives back this pad's share of the count kept by ExchangeLayerMode.
    if (m_layerMode.load(kRelaxed) == kRoundRobinReset) s_roundRobinResetPads.fetch_sub(1, std::memory_order_release);
}

// Keeps s_roundRobinResetPads equal to the number of pads in the round robin reset mode. Going
// from random to that mode adds 1, leaving it subtracts 1, and setting the same mode again changes
// nothing. Writing m_layerMode directly would put the count out of step.
int Pad::ExchangeLayerMode(int mode) noexcept
{
    const int old = m_layerMode.exchange(mode, kRelaxed);
    if (const int change = (mode == kRoundRobinReset ? 1 : 0) - (old == kRoundRobinReset ? 1 : 0); change != 0)
        s_roundRobinResetPads.fetch_add(change, std::memory_order_release);
    return old;
}

// Gives the pad, its effect chain and its existing layers their new position, and clears the
// colour. The name is left alone, so a default name with the old number stops counting as default
// until SetNameToDefault runs.
void Pad::Initialize(unsigned engineIndex, unsigned padIndex) noexcept
{
    m_colour = kTransparent;
    m_engineIndex = engineIndex;
    m_padIndex = padIndex;
    GetEffectChain().SetIdentity(static_cast<int>(engineIndex), static_cast<int>(padIndex), EffectChain::kNoIndex);
    for (unsigned slot = 0; slot < kNumberOfLayers; ++slot)
        if (m_layers[slot]) m_layers[slot]->Initialize(engineIndex, padIndex, slot);
}

void Pad::UpdateSongInfo(VDSP::SongInfo* songInfo) noexcept
{
    m_songInfo = songInfo;
    GetEffectChain().UpdateSongInfo(songInfo);
    for (auto& layer : m_layers)
        if (layer) layer->UpdateSongInfo(songInfo);
}

// Default is relative to the current index: "Pad 3" is default for index 2 only. The text has to
// match what SetNameToDefault writes.
bool Pad::IsNameDefault() const noexcept
{
    char text[64];
    std::snprintf(text, sizeof text, "Pad %u", m_padIndex + 1);
    return GetName() == text;
}

void Pad::SetNameToDefault() noexcept
{
    // "Pad N", written by hand: every pad of every engine is named at each reset.
    char text[16] = "Pad ";
    // Ten digits hold the largest 32-bit number, and with "Pad " and the terminator the text needs
    // at most 15 of its 16 characters.
    char digits[10];
    int count = 0;
    // Digits come out lowest first, so 12 yields '2', '1' and the next loop reverses them. The
    // count test makes zero give one digit.
    for (unsigned n = m_padIndex + 1; n > 0 || count == 0; n /= 10) digits[count++] = static_cast<char>('0' + n % 10);
    for (int i = 0; i < count; ++i) text[4 + i] = digits[count - 1 - i];
    text[4 + count] = '\0';
    m_name.StoreRelaxed(VFoundation::TFixedString<64>(text));
}

// ---- Layers


Layer* Pad::GetLayerPtr(unsigned slot) const noexcept
{
    return LoadShared(m_layers[slot]);
}

// Puts incoming in the slot in one exchange. The former layer goes to outgoing; with a null
// outgoing this reference to it is dropped before returning.
void Pad::PublishLayer(unsigned slot, VObjectRef<Layer> incoming, VObjectRef<Layer>* outgoing) noexcept
{
    VObjectRef<Layer> was = ExchangeShared(m_layers[slot], std::move(incoming));
    if (outgoing) *outgoing = std::move(was);
}

void Pad::SwapLayer(unsigned slot, VObjectRef<Layer>& incoming, VObjectRef<Layer>& outgoing) noexcept
{
    // The layer learns its position before it is published, so a thread that finds it in the slot
    // does not see the old one. A null incoming empties the slot.
    if (incoming) incoming->Initialize(m_engineIndex, m_padIndex, slot);
    PublishLayer(slot, std::move(incoming), &outgoing);
    Edited();
}

// Layers are published by loads on other threads: read each one once, as published.
bool Pad::HasValidLayer(unsigned slot) const noexcept
{
    const Layer* layer = GetLayerPtr(slot);
    return layer && layer->IsWaveformValid();
}

// Writes the slots with a valid waveform in ascending order and returns their number. The array
// needs room for kNumberOfLayers entries.
int Pad::ValidLayerSlots(unsigned* slots) const noexcept
{
    int n = 0;
    for (unsigned slot = 0; slot < kNumberOfLayers; ++slot)
        if (HasValidLayer(slot)) slots[n++] = slot;
    return n;
}

bool Pad::IsPadEmpty() const noexcept
{
    return GetNumberOfLayersWithValidAudioFiles() == 0;
}

unsigned Pad::GetNumberOfLayersWithValidAudioFiles() const noexcept
{
    unsigned slots[kNumberOfLayers];
    return static_cast<unsigned>(ValidLayerSlots(slots));
}

// Looks for a layer object without a valid waveform; a slot with no layer object is passed over.
// The result 0 can also mean that no such slot was found.
unsigned Pad::GetFirstEmptyLayerIndex() const noexcept
{
    for (unsigned slot = 0; slot < kNumberOfLayers; ++slot)
    {
        const Layer* layer = GetLayerPtr(slot);
        if (layer && !layer->IsWaveformValid()) return slot;
    }
    return 0;
}

// One layer with a valid waveform and a playback mode above the bound makes the answer false. A
// pad without valid layers counts as one-shot. The test relies on the order of the playback mode
// values.
bool Pad::IsOneShotPad() const noexcept
{
    for (unsigned slot = 0; slot < kNumberOfLayers; ++slot)
    {
        const Layer* layer = GetLayerPtr(slot);
        if (layer && layer->IsWaveformValid() && layer->GetLayerPlaybackMode() > Layer::OneShotLengthBound)
            return false;
    }
    return true;
}

Pad::EPadLayerMode Pad::GetLayerMode() const noexcept
{
    return static_cast<EPadLayerMode>(m_layerMode.load(kRelaxed));
}

void Pad::SetLayerMode(EPadLayerMode mode) noexcept
{
    // A value outside the known modes leaves the current mode in place.
    if (mode >= kAllLayers && mode < kNumberOfLayerModes) ExchangeLayerMode(mode);
}

// Fills out with the layers to play and returns their number. A forced slot in range is tried
// first; a negative or too large one leaves the choice to the layer mode. The array must have room
// for kNumberOfLayers entries, since the first two modes can return every slot.
unsigned Pad::GetLayers(unsigned velocity, VObjectRef<Layer>* out, int forcedSlot, bool fallback) noexcept
{
    if (forcedSlot >= 0 && forcedSlot < static_cast<int>(kNumberOfLayers))
    {
        if (HasValidLayer(static_cast<unsigned>(forcedSlot)))
        {
            out[0] = m_layers[forcedSlot];
            return 1;
        }
        // Without fallback, a forced slot that has no valid waveform plays nothing rather than
        // another layer.
        if (!fallback) return 0;
    }
    const int mode = m_layerMode.load(kRelaxed);
    unsigned count = 0;
    switch (mode)
    {
    case kAllLayers:
    case kVelocitySplit:
        for (unsigned slot = 0; slot < kNumberOfLayers; ++slot)
        {
            if (!HasValidLayer(slot)) continue;
            // Splits may overlap, so one velocity can select several layers.
            if (mode == kVelocitySplit && !m_layers[slot]->GetVelocitySplit().IsVelocityInsideSplit(velocity)) continue;
            out[count++] = m_layers[slot];
        }
        return count;
    case kRandom:
    {
        // Remembers slots found invalid, so that repeated draws do not count twice and the search
        // ends once every slot has failed.
        bool tried[kNumberOfLayers] = {};
        unsigned triedCount = 0;
        while (triedCount < kNumberOfLayers)
        {
            // A random value of 0.5 gives 3.99 and so slot 3; the clamp holds results to 0 to 7.
            // This fixed range has to agree with kNumberOfLayers, as a slot that is never drawn
            // could keep the loop from ending.
            const int drawn = static_cast<int>(std::floor(TorvaMathTools::GetAudioThreadRandomNumber() * 7.99999f));
            const unsigned slot = static_cast<unsigned>(std::clamp(drawn, 0, 7));
            if (tried[slot]) continue;
            if (HasValidLayer(slot))
            {
                out[0] = m_layers[slot];
                return 1;
            }
            tried[slot] = true;
            ++triedCount;
        }
        return 0;
    }
    case kRoundRobin:
    case kRoundRobinReset:
    {
        const int last = m_lastPlayedLayer.load(kRelaxed);
        // The search begins after the stored slot; -1 makes it begin at slot 0.
        for (unsigned slot = static_cast<unsigned>(last + 1); slot < kNumberOfLayers; ++slot)
        {
            if (!HasValidLayer(slot)) continue;
            out[0] = m_layers[slot];
            // Stores this slot if a valid one follows, otherwise -1 to start over. With valid
            // slots 0, 2 and 5 the stored values are 0, 2 and -1, so the notes play 0, 2, 5 and
            // then 0 again.
            int next = -1;
            for (unsigned later = slot + 1; later < kNumberOfLayers; ++later)
                if (HasValidLayer(later)) next = static_cast<int>(slot);
            m_lastPlayedLayer.store(next, kRelaxed);
            return 1;
        }
        return 0;
    }
    default: return 0;
    }
}

void Pad::ResetLastPlayedLayer() noexcept
{
    // Plain round robin keeps its position; only the reset variant starts again from the first
    // layer.
    if (GetLayerMode() == kRoundRobinReset) m_lastPlayedLayer.store(-1, kRelaxed);
}

void Pad::AutoVelocitySplit() noexcept
{
    unsigned slots[kNumberOfLayers];
    const int n = ValidLayerSlots(slots);
    if (n == 0) return;
    // 127 divided by the number of layers, rounded up. Three layers give 43 and the ranges 0-42,
    // 43-85 and 86-127; the last one takes what is left.
    const unsigned width = (127u + static_cast<unsigned>(n) - 1u) / static_cast<unsigned>(n);
    for (int k = 0; k < n; ++k)
    {
        const unsigned low = static_cast<unsigned>(k) * width;
        const unsigned high = k == n - 1 ? 127u : low + width - 1u;
        m_layers[slots[k]]->GetVelocitySplit().Initialize(low, low, high, high);
    }
}

// Lays out even splits, then widens each inner edge by a share of the width. Three layers and an
// amount of 0.5 give a cross of 21: the first layer then reaches up to 63 and the second down to
// 22. The outer edges are not moved.
void Pad::AutoVelocityCross(float amount) noexcept
{
    unsigned slots[kNumberOfLayers];
    const int n = ValidLayerSlots(slots);
    if (n == 0) return;
    // Starts from fresh splits, so repeated calls do not widen the overlap further, and splits set
    // by hand are replaced.
    AutoVelocitySplit();
    const unsigned width = (127u + static_cast<unsigned>(n) - 1u) / static_cast<unsigned>(n);
    const float scaled = std::floor(static_cast<float>(width) * amount);
    // A negative amount counts as no overlap; converting a negative float to unsigned would be
    // undefined.
    const unsigned cross = scaled > 0.0f ? static_cast<unsigned>(scaled) : 0u;
    for (int k = 0; k < n; ++k)
    {
        LayerVelocitySplit& split = m_layers[slots[k]]->GetVelocitySplit();
        if (k > 0)
        {
            const unsigned lowest = split.GetLowestVelocityValue();
            // Stops at 0, since the unsigned subtraction would otherwise wrap to a huge velocity.
            split.SetLowestVelocityValue(lowest > cross ? lowest - cross : 0u);
        }
        if (k < n - 1) split.SetHighestVelocityValue(split.GetHighestVelocityValue() + cross);
    }
}

void Pad::ForceClearAllSamples() noexcept
{
    for (auto& layer : m_layers)
        if (layer) layer->ForceClearAllSamples();
}

void Pad::ClearAudioFiles() noexcept
{
    for (auto& layer : m_layers)
        if (layer) layer->ClearAudioFile();
}

void Pad::Panic() noexcept
{
    GetEffectChain().Panic();
    for (auto& layer : m_layers)
        if (layer) layer->Panic();
}

void Pad::SetLink(unsigned pad, bool linked) noexcept
{
    if (pad >= kNumberOfPads) return;
    // One bit per pad, so kNumberOfPads must not exceed 64. The one is 64 bits wide because
    // shifting an int could not reach the upper pads. The atomic or and and below keep
    // simultaneous changes to different links from undoing each other.
    const uint64_t bit = uint64_t{1} << pad;
    if (linked)
        m_links.fetch_or(bit, kRelaxed);
    else
        m_links.fetch_and(~bit, kRelaxed);
}

// ---- Parameters

void Pad::SetParameter(PadParameters p, float value, Defines::QuellixSources column) noexcept
{
    // An invalid parameter or column is ignored. The value is limited before it is stored, and
    // DepthsChanged follows the store when a modulation column rather than the actual value was
    // written.
    if (!IsValidParameter(p, column)) return;
    StoreRelaxed(m_parameters[p][column], ParameterRows::LimitCell(value, column));
    if (column != Defines::ActualParameter) m_parameters[p].DepthsChanged();
    Edited();
}

float Pad::GetParameter(PadParameters p, Defines::QuellixSources column) const noexcept
{
    return IsValidParameter(p, column) ? LoadRelaxed(m_parameters[p][column]) : 0.0f;
}

// Points into the live row, so the values can change while the caller reads them. p must be a
// valid parameter.
const float* Pad::GetParameterAndItsModulation(PadParameters p) const noexcept
{
    return m_parameters[p].Data();
}

float Pad::GetModulatedParameterValue(PadParameters p, const float* values) const noexcept
{
    return IsValidParameter(p, 0) ? m_parameters[p].Sum(values) : 0.0f;
}

uint32_t Pad::GetParameterModulationBitField(PadParameters p) const noexcept
{
    return IsValidParameter(p, 0) ? ParameterRows::ModulationBitField(m_parameters[p].Data()) : 0;
}

void Pad::RemoveAllModulation(Defines::QuellixSources column) noexcept
{
    if (column < 0 || column >= kColumns) return;
    for (int p = 0; p < kNumberOfPadParameters; ++p)
    {
        // Column 0 holds the parameter's own value and returns to its default; the other columns
        // hold modulation depths, whose neutral value is 0.
        StoreRelaxed(m_parameters[p][column], column == 0 ? Defaults().rows[p][0] : 0.0f);
        m_parameters[p].DepthsChanged();
    }
    Edited();
    for (auto& layer : m_layers)
        if (layer) layer->RemoveAllModulation(column);
    GetEffectChain().RemoveAllModulation(column);
}

// With includeModulation false only column 0 is compared. Differences up to about one millionth
// count as default, which absorbs rounding.
bool Pad::AreAllParametersDefault(bool includeModulation) const noexcept
{
    for (int p = 0; p < kNumberOfPadParameters; ++p)
    {
        if (std::fabs(LoadRelaxed(m_parameters[p][0]) - Defaults().rows[p][0]) > 1e-6f) return false;
        if (!includeModulation) continue;
        for (int c = 1; c < kColumns; ++c)
            if (std::fabs(LoadRelaxed(m_parameters[p][c])) >= 1e-6f) return false;
    }
    return true;
}

void Pad::ResetParameters() noexcept
{
    const DefaultRows& defaults = Defaults();
    for (int p = 0; p < kNumberOfPadParameters; ++p)
    {
        // Unrolled: atomic stores are never vectorised, and every pad of
        // every engine is reset more than once as the instance starts.
#pragma GCC unroll 29
        for (int c = 0; c < kColumns; ++c) StoreRelaxed(m_parameters[p][c], defaults.rows[p][c]);
        m_parameters[p].DepthsChanged();
    }
    Edited();
}

// Defaults are in the stored 0 to 1 scale: 0.5 is the centre for Pan and Pitch, which
// ConvertValueToMinMaxRange turns into 0, and 1.0 for V2A becomes 100. Modulation columns default
// to 0.
float Pad::GetDefaultParameter(PadParameters p, Defines::QuellixSources column) noexcept
{
    if (column != Defines::ActualParameter) return 0.0f;
    switch (p)
    {
    case Gain: return Convertor::kConvertorGainBase;
    case Pan: return 0.5f;
    case V2A: return 1.0f;
    case Pitch: return 0.5f;
    default: return 0.0f;
    }
}

// The first two numbers are the limits in the converted scale, so they have to agree with the two
// conversions below.
ParameterRows::Range Pad::GetParameterMinMaxRange(PadParameters p) noexcept
{
    switch (p)
    {
    case Gain: return {-100.0f, 6.0f, 3.0f};
    case Pan: return {-1.0f, 1.0f, 0.1f};
    case V2A: return {0.0f, 100.0f, 1.0f};
    case Pitch: return {-12.0f, 12.0f, 1.0f};
    default: return {0.0f, 1.0f, 0.0f};
    }
}

float Pad::ConvertValueToMinMaxRange(PadParameters p, float value)
{
    switch (p)
    {
    // The floor matches the lower limit of the gain range, so a very small gain does not show a
    // value below it.
    case Gain: return std::max(ConversionFunctions::Value01ToDecibels(value), -100.0f);
    case Pan: return -1.0f + 2.0f * value;
    case V2A: return 100.0f * value;
    case Pitch: return -12.0f + 24.0f * value;
    default: return value;
    }
}

// Undoes the conversion above: a Pitch of 6 gives 18 / 24 = 0.75. The linear cases do not limit
// their result, so 24 gives 1.5.
float Pad::ConvertValueFromMinMaxRange(PadParameters p, float value)
{
    switch (p)
    {
    case Gain: return ConversionFunctions::DecibelsToValue01(value);
    case Pan: return (value + 1.0f) / 2.0f;
    case V2A: return value / 100.0f;
    case Pitch: return (value + 12.0f) / 24.0f;
    default: return value;
    }
}

const std::string& Pad::ToString(PadParameters p) noexcept
{
    return ParameterNames().ToString(p);
}

const char* Pad::GetNameOfLayerMode(int mode) noexcept
{
    return mode >= 0 && mode < kNumberOfLayerModes ? kLayerModeNames[mode] : "";
}

// ---- Persistence

bool Pad::RequiresSerialize() const noexcept
{
    // A field added to Serialize needs its test in this method too, or a pad that differs only in
    // that field reports nothing to store. The round robin position is not stored and so not
    // tested.
    if (!IsNameDefault() || !IsPadEmpty() || !AreAllParametersDefault(true)) return true;
    if (m_links.load(kRelaxed) != 0) return true;
    // Everything else the node keeps, so that an empty pad's settings survive.
    // (The node's "Gain" and "Pan" are the parameter rows', tested above.)
    return IsObjectLocked() || m_colour.iAlpha() > 0 || GetLayerMode() != kAllLayers || IsMuted() || IsSoloed() ||
           GetOutputLocation() != AudioOutputs::kParent || !AreAuxSendsDefault() ||
           !GetEffectChain().IsInDefaultState();
}

// Builds a layer with this pad's position, without publishing it. The delegate's song info is
// preferred; the pad's own pointer serves when there is no delegate.
VObjectRef<Layer> Pad::MakeLayer(unsigned slot)
{
    VDSP::SongInfo* songInfo = m_delegate ? m_delegate->GetSongInfo() : m_songInfo;
    return VFoundation::MakeRef<Layer>(m_engineIndex, m_padIndex, slot, m_delegate, songInfo);
}

// The shared parts run in both directions through the same calls. After them, storing writes the
// pad's own fields and returns early, while restoring goes on below and gives a default to what
// the node lacks, so that nothing of the pad's former state shows through.
void Pad::Serialize(SerializationNode& node, VFoundation::ESerializationMode mode)
{
    char name[32];
    const bool storing = VFoundation::IsStoring(mode);
    if (!storing && s_restoreHook) s_restoreHook(*this);
    if (storing) node.SetVersion(kStoredVersion);

    SerializeLockState(node, mode);
    SerializeMixState(node, mode);
    SerializeOutputState(node, mode);
    SerializeEffectChain(node, mode);
    SerializeAuxSends(node, mode);

    const SString colourName("PadColour"), modeName("PadMode"), padName("PadName"), fixedString("FixedString");
    if (storing)
    {
        for (unsigned slot = 0; slot < kNumberOfLayers; ++slot)
        {
            // A layer without a valid waveform is not written, so its slot is reset or left
            // without a layer on restore.
            if (!HasValidLayer(slot)) continue;
            std::snprintf(name, sizeof name, "Layer%u", slot);
            node.AddChildNode(SString(name), *m_layers[slot]);
        }
        node.SetAttribute(modeName, GetNameOfLayerMode(GetLayerMode()), kLayerModeNames[kAllLayers]);
        // A default name is left out, so that a restore into another position takes the number of
        // that position.
        if (!IsNameDefault()) node.SerializeChild(fixedString, padName, m_name, mode);
        if (m_colour.iAlpha() > 0) node.SetAttribute(colourName, m_colour.GetAsString(true));
        for (size_t k = 0; k < kNumberOfPads; ++k)
        {
            if (!IsLinked(static_cast<unsigned>(k))) continue;
            std::snprintf(name, sizeof name, "Link%zu", k);
            node.SetAttribute(SString(name), "true");
        }
        for (int p = 0; p < kNumberOfPadParameters; ++p)
            ParameterRows::Store(node, s_paramNames(p), m_parameters[p].Data(), Defaults().rows[p]);
        return;
    }

    SString text;
    if (node.GetAttributeAsStringIfExists(colourName, text))
        m_colour.SetWithString(text);
    else
        m_colour = kTransparent;

    for (unsigned slot = 0; slot < kNumberOfLayers; ++slot)
    {
        std::snprintf(name, sizeof name, "Layer%u", slot);
        const SString layerName(name);
        SerializationNode* child = node.GetChildWithClassAndInstanceName(SString(Layer::TheClass()->Name()), layerName);
        // An existing layer object is reused and one is made only for an empty slot. A slot
        // missing from the node keeps its object but has it reset.
        if (child)
        {
            if (!m_layers[slot]) PublishLayer(slot, MakeLayer(slot), nullptr);
            m_layers[slot]->Serialize(*child, mode);
        }
        else if (m_layers[slot])
            m_layers[slot]->ResetState(true);
    }

    // Missing or unknown text gives the all-layers mode.
    int layerMode = kAllLayers;
    if (node.GetAttributeAsStringIfExists(modeName, text))
        for (int m = 0; m < kNumberOfLayerModes; ++m)
            if (text.StdString() == kLayerModeNames[m]) layerMode = m;
    ExchangeLayerMode(layerMode);

    bool named = false;
    // The name counts only if the child exists, can be read and is not empty; otherwise the pad
    // gets its default name.
    if (node.GetChildWithClassAndInstanceName(fixedString, padName))
        named = node.SerializeChild(fixedString, padName, m_name, mode) && !m_name.IsEmpty();
    if (!named) SetNameToDefault();

    // Collected locally and stored once, so other threads see either the old links or the complete
    // new set.
    uint64_t links = 0;
    for (size_t k = 0; k < kNumberOfPads; ++k)
    {
        std::snprintf(name, sizeof name, "Link%zu", k);
        if (node.GetAttributeAsStringIfExists(SString(name), text) && text.StdString() == "true")
            links |= uint64_t{1} << k;
    }
    m_links.store(links, kRelaxed);
    for (int p = 0; p < kNumberOfPadParameters; ++p)
    {
        ParameterRows::Restore(node, s_paramNames(p), m_parameters[p].Data(), Defaults().rows[p]);
        // Restore writes through the raw row pointer, so the row has to be told that its depths
        // changed.
        m_parameters[p].DepthsChanged();
    }
    Edited();
}

void Pad::SetRestoreHookForTesting(void (*hook)(Pad&))
{
    s_restoreHook = hook;
}

// ---- Copy, exchange and reset

void Pad::CopyFrom(const Pad& other, bool allocate)
{
    if (&other == this) return;
    CopyMixingPartsFrom(*this, other, allocate);
    m_links.store(other.m_links.load(kRelaxed), kRelaxed);
    ExchangeLayerMode(other.m_layerMode.load(kRelaxed));
    m_lastPlayedLayer.store(other.m_lastPlayedLayer.load(kRelaxed), kRelaxed);
    m_colour = other.m_colour;
    // A default name is not copied as text: "Pad 3" copied to index 6 becomes "Pad 7".
    if (other.IsNameDefault())
        SetNameToDefault();
    else
        m_name.StoreRelaxed(other.GetName());
    for (unsigned slot = 0; slot < kNumberOfLayers; ++slot)
    {
        const Layer* source = other.m_layers[slot].get();
        if (source && m_layers[slot])
            m_layers[slot]->CopyFrom(*source, allocate);
        else if (m_layers[slot])
            m_layers[slot]->ResetState(allocate);
        else if (source)
        {
            // The new layer is filled before it is published, so other threads do not find it half
            // copied.
            VObjectRef<Layer> made = MakeLayer(slot);
            made->CopyFrom(*source, allocate);
            PublishLayer(slot, std::move(made), nullptr);
        }
    }
    for (int p = 0; p < kNumberOfPadParameters; ++p) m_parameters[p].CopyFrom(other.m_parameters[p]);
    Edited();
}

void Pad::SwapWith(Pad& other, bool allocate)
{
    if (&other == this) return;
    SwapMixingPartsWith(*this, other, allocate);
    m_links.store(other.m_links.exchange(m_links.load(kRelaxed), kRelaxed), kRelaxed);
    // The inner call gives the other pad this mode and returns its old one for this pad. Both go
    // through ExchangeLayerMode, so when one pad is in the reset mode the count drops by 1 and
    // rises again.
    ExchangeLayerMode(other.ExchangeLayerMode(m_layerMode.load(kRelaxed)));
    m_lastPlayedLayer.store(other.m_lastPlayedLayer.exchange(m_lastPlayedLayer.load(kRelaxed), kRelaxed), kRelaxed);
    std::swap(m_colour, other.m_colour);

    // Both tests come before any name is written, because the exchange changes what they would
    // return. If both names are default nothing needs to move.
    const bool mineDefault = IsNameDefault(), otherDefault = other.IsNameDefault();
    if (!mineDefault || !otherDefault)
    {
        const VFixedString<64> mine = GetName();
        m_name.StoreRelaxed(other.GetName());
        other.m_name.StoreRelaxed(mine);
        // A default name stays the default of the slot it lands in.
        if (otherDefault) SetNameToDefault();
        if (mineDefault) other.SetNameToDefault();
    }

    for (unsigned slot = 0; slot < kNumberOfLayers; ++slot)
    {
        VObjectRef<Layer>& mine = m_layers[slot];
        VObjectRef<Layer>& theirs = other.m_layers[slot];
        if (mine && theirs)
            mine->SwapWith(*theirs, allocate);
        else if (theirs)
        {
            // Only the other pad has a layer here, so a new one takes over its content and is then
            // published. The old object stays in the other pad's slot with the content of the new
            // one.
            VObjectRef<Layer> made = MakeLayer(slot);
            made->SwapWith(*theirs, allocate);
            PublishLayer(slot, std::move(made), nullptr);
        }
        else if (mine)
        {
            // Moved to the other pad, the mirror of the case above.
            VObjectRef<Layer> made = other.MakeLayer(slot);
            made->SwapWith(*mine, allocate);
            other.PublishLayer(slot, std::move(made), nullptr);
        }
    }
    for (int p = 0; p < kNumberOfPadParameters; ++p) m_parameters[p].SwapWith(other.m_parameters[p]);
    Edited();
    other.Edited();
    // A custom name that came with the swap is replaced if this pad ends up without a valid
    // waveform.
    if (IsPadEmpty()) SetNameToDefault();
}

void Pad::ResetState(bool allocate)
{
    // Goes through the exchange, so that a pad in the round robin reset mode leaves the shared
    // count.
    ExchangeLayerMode(kAllLayers);
    m_lastPlayedLayer.store(-1, kRelaxed);
    GetEffectChain().ResetState(allocate);
    m_links.store(0, kRelaxed);
    ResetAuxSends();
    ResetLockState();
    ResetMixState();
    ResetOutputState();
    ResetParameters();
    for (auto& layer : m_layers)
    {
        if (!layer) continue;
        // The lock is taken off before the reset, so the layer is unlocked while its ResetState
        // runs. Layer objects are kept in their slots.
        layer->SetLockState(false);
        layer->ResetState(allocate);
    }
    SetNameToDefault();
}
