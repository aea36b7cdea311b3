/*
 * Runs one effect slot: it keeps the stored settings, works out the values in force and passes
 * audio through the effect's nodes. Each setting is a row with its base in column 0 and one
 * modulation depth per source after it. SetEffect installs the nodes and caches their control
 * ports, Update turns the rows into current values and sends them to those ports, and Process uses
 * the current mix, level and trim on a block. Code that changes the parameter rows must also keep
 * the modulation flags in step, because Update relies on them. Restoring, copying and swapping
 * therefore finish by bringing flags and ports back in line with the rows.
 */
#include "Effect.h"

#include "Convertor.h"
#include "EffectCatalogue.h"
#include "EffectPresetScan.h"
#include "EffectSlotDefaults.h"
#include "NodeValues.h"
#include "Paths.h"
#include "RelaxedCell.h"
#include "SongInfo.h"
#include "Step.h"
#include "VAccelerate.h"
#include "SerializationNode.h"
#include "VDSPConvertTimeBeat.h"
#include "VDSPNodeCatalogue.h"
#include "VDSPPortControlIn.h"
#include "VEQSSLESeriesS.h"
#include "VFilterEQ2S.h"
#include "VFiltersSSLChanS.h"
#include "VFileManager.h"
#include "VHiLoBalanceS.h"
#include "VXMLFile.h"
#include "VectorOp.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

using VFoundation::SerializationNode;
using VFoundation::SString;
using VFoundation::VAccelerate;

V_IMPLEMENT_CLASS_NO_FACTORY(Effect)
V_IMPLEMENT_CLASS_RECORD(Effect, SelfSerializableObject, "Effect")
V_IMPLEMENT_CLASS_EMPTY_HOOKS(Effect)

namespace {

// These bases are also what Restore falls back on when a file lacks the key, so changing one
// changes how such files read.
constexpr float kBaseMix = EffectSlotDefaults::kMix;
constexpr float kBaseOutputLevel = EffectSlotDefaults::kOutputLevel;
constexpr float kBaseInputTrim = EffectSlotDefaults::kInputTrim;

// The level in dB of a normalised feedback value, as the delay tails use it.
double ValueToLeveldB(double x) noexcept
{
    // A value of 0.8 is 0 dB, 1.0 about +6 dB and 0.4 about -18.6 dB. The threshold keeps the
    // logarithm away from zero and gives -1000 dB instead.
    return x > 5.64045724672641e-17 ? static_cast<double>(26.888344f) * std::log(1.25 * x) : -1000.0;
}

// Samples as an int, never converting a value outside the range.
int ToSamples(double samples, double cap) noexcept
{
    // Written as a negated comparison so that a NaN, which fails every comparison, also gives 0.
    if (!(samples > 0.0)) return 0;
    return static_cast<int>(std::min(samples, cap));
}

} // namespace

const Effect::PresetNameRef& Effect::GetDefaultEffectName()
{
    // Built once, on the first call, and shared by the slots that have no preset name of their
    // own.
    static const PresetNameRef name = VFoundation::MakeRef<VFoundation::VFixedString<260>>(kEffectDefaultPresetName);
    return name;
}

Effect::Effect(VDSP::SongInfo* songInfo)
    : SelfSerializableObject(TheClass())
    , m_songInfo(songInfo)
    , m_inputTrimGain(1.0f, 1.0f)
    , m_isActive(true)
    , m_currentActive(true)
    , m_currentMix(kBaseMix)
    // The rows' bases, so a block before the first update is at unity.
    , m_currentOutputLevel(kBaseOutputLevel)
    , m_currentInputTrim(kBaseInputTrim)
    , m_type(kNoEffect)
    , m_defaultValues{}
    , m_hasModulation{}
    , m_currentValues{}
    , m_isFolded(false)
    , m_hasNodes(false)
    , m_portCache{}
{
    // Makes the shared name now, so GetNameOfCurrentPreset does not have to allocate it later.
    GetDefaultEffectName();
    // The tails convert times through the shared mode list: made here, not on
    // the audio thread.
    VDSP::VConvertTimeBeat::ConvertMode::GetConvertor();
    ResetRow(m_mix.cells, kBaseMix);
    ResetRow(m_outputLevel.cells, kBaseOutputLevel);
    ResetRow(m_inputTrim.cells, kBaseInputTrim);
    for (Row& row : m_rows) ResetRow(row.cells, 0.0f);
    m_currentValues[kMixIndex] = 1.0f;
    m_currentValues[kOutputLevelIndex] = 1.0f;
    m_currentValues[kInputTrimIndex] = 1.0f;
}

Effect::~Effect() = default;

void Effect::UpdateSongInfo(VDSP::SongInfo* songInfo)
{
    // The slot keeps a plain pointer and does not own the song info, which must outlive its use
    // here. The adaptor has its own setting, so both are updated together.
    m_songInfo = songInfo;
    m_adaptor.InitializeSongInfo(songInfo);
}

void Effect::SetEffect(EEffectType type, NodeRef& node1, NodeRef& node2, NodeRef& oldNode1, NodeRef& oldNode2,
                       VDSP::SongInfo* songInfo, bool loadDefaultPreset)
{
    if (type == m_type) return;
    // Set before any preset is loaded: Restore calls SetEffect again with the preset's type, and
    // the equal type makes that inner call return at once.
    m_type = type;
    // The argument only fills an empty pointer. UpdateSongInfo is the way to replace one already
    // held.
    if (!m_songInfo) m_songInfo = songInfo;
    // Choosing no effect stops here, before the adaptor and the port cache are touched. From then
    // on the type alone keeps Process and PushParameterValue from using them.
    if (type == kNoEffect) return;
    m_adaptor.SetEffect(node1, node2, oldNode1, oldNode2, m_songInfo);
    m_hasNodes = static_cast<bool>(m_adaptor.GetNode(0));
    // The cache must be filled before the values are pushed, since PushParameterValue reaches the
    // nodes through it. The row values go in after the type's fixed settings.
    FillPortCache();
    SetupInternalParameters();
    PushAllParameterValues();
    if (loadDefaultPreset)
    {
        LoadDefaultPreset();
        // Taken after the preset, so the defaults are the preset's values, or the rows as they
        // stood if no preset was loaded.
        CaptureDefaultValues();
    }
}

void Effect::GetNodesForEffectType(EEffectType type, NodeRef& node1, NodeRef& node2)
{
    node2.reset();
    if (type == kNoEffect)
    {
        node1.reset();
        return;
    }
    // A type outside the range leaves node1 as the caller passed it; node2 is already empty by
    // then.
    if (type < kNoEffect || type >= kNumberOfEffectTypes) return;
    NodeRef first, second;
    VDSP::VDSPNodeCatalogue::CreateNodes(type, first, second);
    node1 = std::move(first);
    node2 = std::move(second);
}

void Effect::SetEffect(EEffectType type, VDSP::SongInfo* songInfo, bool loadDefaultPreset)
{
    // The same type keeps its nodes: nothing is built for it.
    if (type == m_type) return;
    // This overload creates its nodes on the spot. A thread that must not do so gets them
    // beforehand from GetNodesForEffectType and hands them to the other overload.
    NodeRef node1, node2, old1, old2;
    GetNodesForEffectType(type, node1, node2);
    SetEffect(type, node1, node2, old1, old2, songInfo, loadDefaultPreset);
}

void Effect::FillPortCache() noexcept
{
    // Clears first because the loop below writes only the parameters of this type and the nodes
    // that exist. An entry left over would still point at a port of a replaced node.
    ClearPortCache();
    const int count = std::min(GetNumberOfParameters(), kMaxParameters);
    for (int which = 0; which < 2; ++which)
    {
        const NodeRef node = m_adaptor.GetNode(which);
        if (!node) continue;
        // The row index is translated to the node's own input number. The cached pointers are
        // plain, so they hold only while the adaptor keeps these nodes; whoever exchanges the
        // nodes must refill or exchange the cache too.
        for (int i = 0; i < count; ++i)
            m_portCache[i][which] = node->GetControlIn(GetEffectParameterIndexFromLayerParameterIndex(m_type, i));
    }
}

void Effect::ClearPortCache() noexcept
{
    for (auto& entry : m_portCache) entry[0] = entry[1] = nullptr;
}

void Effect::CaptureDefaultValues() noexcept
{
    for (int i = 0; i < kMaxParameters; ++i) m_defaultValues[i] = m_rows[i].cells[0];
    m_defaultValues[kMixIndex] = m_mix.cells[0];
    m_defaultValues[kOutputLevelIndex] = m_outputLevel.cells[0];
    m_defaultValues[kInputTrimIndex] = m_inputTrim.cells[0];
    // The current values follow at once, so a reader sees the defaults before the first Update.
    for (int i = 0; i < kNumberOfValues; ++i) SetCurrentValue(i, m_defaultValues[i]);
}

void Effect::SetupInternalParameters() noexcept
{
    int count = 0;
    // These are inputs the type needs at a fixed value and which are sent straight to the adaptor,
    // not through a row. The count starts at 0, so without settings the loop does nothing.
    const EffectCatalogue::FixedSetting* settings = EffectCatalogue::GetFixedSettings(m_type, count);
    for (int i = 0; i < count; ++i) m_adaptor.SetParameter(settings[i].input, settings[i].value01);
}

void Effect::PushParameterValue(float value01, unsigned parameter) noexcept
{
    // The unsigned index turns a negative number into a huge one, so one comparison refuses both
    // ends. It also lets callers loop to kMaxParameters and have the surplus dropped.
    if (m_type == kNoEffect || parameter >= static_cast<unsigned>(GetNumberOfParameters())) return;
    // An effect can be made of two nodes, and both get the same value where they have the port.
    for (VDSP::VDSPPortControlIn* port : m_portCache[parameter])
        if (port) port->SetValue01(value01);
}

void Effect::PushParameterValues(const float* values) noexcept
{
    const int count = std::min(GetNumberOfParameters(), kMaxParameters);
    for (int i = 0; i < count; ++i) PushParameterValue(values[i], static_cast<unsigned>(i));
}

void Effect::PushAllParameterValues() noexcept
{
    // Sends the bases alone. Modulation comes back into the ports with the next Update.
    for (int i = 0; i < kMaxParameters; ++i) PushParameterValue(m_rows[i].cells[0], static_cast<unsigned>(i));
}

void Effect::PushNodeParameters(const Effect& other) noexcept
{
    // The types must agree, because the same parameter index means a different input in another
    // effect. The slot's own rows are not changed, only its ports.
    if (m_type != other.m_type || m_type < 1 || m_type >= kNumberOfEffectTypes) return;
    for (int i = 0; i < kMaxParameters; ++i) PushParameterValue(other.m_rows[i].cells[0], static_cast<unsigned>(i));
}

bool Effect::IsColumn(int column) noexcept
{
    return column >= 0 && column < kNumberOfColumns;
}

// A mix of exactly zero counts as not live, so the nodes are not run for a result that would not
// be heard.
bool Effect::IsLive() const noexcept
{
    // A typed slot without nodes (a copy across types before nodes are built
    // for it) passes its input through rather than mixing stale buffers.
    return m_currentActive && m_currentMix != 0.0f && m_type != kNoEffect && m_hasNodes;
}

// The signal goes through the input trim into the scratch channels, through the nodes, is mixed
// with the untouched input and is scaled by the output level last. The pointer arrays need two
// entries even in mono, because the second pointer is read when the wet and trimmed arrays are set
// up.
void Effect::Process(const float* const* inputs, float* const* outputs, float* const* scratch, int frames, bool mono,
                     VDSP::SongInfo* songInfo) noexcept
{
    if (frames <= 0) return;
    const auto n = static_cast<std::uint64_t>(frames);
    const int channels = mono ? 1 : 2;
    if (IsLive())
    {
        // One block's share of the trim ramp per sample, 1/64 for 64 frames. The early return for
        // zero frames keeps this from dividing by zero.
        const float step = 1.0f / static_cast<float>(frames);
        m_inputTrimGain.InitializeNormalized(m_currentInputTrim);
        if (mono)
            m_inputTrimGain.Process(inputs[0], scratch[0], frames, step);
        else
            m_inputTrimGain.Process(inputs[0], inputs[1], scratch[0], scratch[1], frames, step);
        // Processing in place would lose the dry signal under the wet one:
        // the nodes then write into the scratch channels instead.
        const bool inPlace = outputs[0] == inputs[0] || (!mono && outputs[1] == inputs[1]);
        float* wet[2] = {inPlace ? scratch[0] : outputs[0], inPlace ? scratch[1] : outputs[1]};
        // When the block is processed in place, this is the same memory as wet, so the nodes must
        // accept equal input and output buffers.
        const float* trimmed[2] = {scratch[0], scratch[1]};
        if (mono)
            m_adaptor.ProcessMono(trimmed, wet, songInfo);
        else
            m_adaptor.ProcessStereo(trimmed, wet, songInfo);
        if (mono)
            VAccelerate::Crossfade(outputs[0], wet[0], inputs[0], m_currentMix, n);
        else
            VAccelerate::Crossfade(outputs[0], outputs[1], wet[0], wet[1], inputs[0], inputs[1], m_currentMix, n);
    }
    else
    {
        // Channels that already share a buffer need no copy, and memmove allows for buffers that
        // partly overlap.
        for (int c = 0; c < channels; ++c)
            if (outputs[c] != inputs[c]) std::memmove(outputs[c], inputs[c], n * sizeof(float));
    }
    // Applies to a passed-through signal as well, for instance at zero mix, but not to an inactive
    // or empty slot. Within a millionth of unity the multiplication is skipped.
    if (m_currentActive && m_type != kNoEffect && std::fabs(m_currentOutputLevel - 1.0f) > 1e-6f)
        for (int c = 0; c < channels; ++c) VAccelerate::Multiply(outputs[c], m_currentOutputLevel, n);
}

int Effect::GetLengthOfTail() const noexcept
{
    if (!m_songInfo || !IsActive() || !m_hasNodes) return 0;
    // The tail is counted in samples at the oversampled rate, not the plain one.
    const float rate = m_songInfo->overSampleRate;
    const double sr = rate;
    const float b0 = m_rows[0].cells[0];
    const float b1 = m_rows[1].cells[0];
    switch (m_type)
    {
        case kDelay:
        case kBloom:
        {
            // The two effects share the calculation but keep time, sync and feedback at different
            // inputs: 0, 1, 2 for the delay and 3, 4, 7 for the other. The values come from the
            // adaptor and not from the rows.
            const bool delay = m_type == kDelay;
            const float time01 = m_adaptor.GetParameter(delay ? 0 : 3);
            const float sync01 = m_adaptor.GetParameter(delay ? 1 : 4);
            const double feedback01 = m_adaptor.GetParameter(delay ? 2 : 7);
            // A minute of ring-out at most: the ratio has a pole at the
            // feedback value whose level is 0 dB.
            const double cap = 60.0 * sr;
            const float seconds = VDSP::VConvertTimeBeat::ConvertToUnits(time01, sync01, m_songInfo->secondsPerBeat);
            const double t = static_cast<double>(seconds) * sr;
            // The number of repeats until the noise floor: the floor's level divided by what one
            // repeat loses. If the floor lay at -93 dB, a feedback of 0.4 with its -18.6 dB would
            // need 5 repeats, and with the first delay the tail is 6 delay times.
            const double q = std::fabs(ValueToLeveldB(Defines::kVoiceNoiseFloor) / ValueToLeveldB(feedback01));
            const double tail = t + q * t;
            // At a feedback of 0.8 the divisor is about 0 dB and the ratio is infinite or huge.
            // The result is then the cap, 2880000 samples at 48000 Hz.
            if (!std::isfinite(q) || !std::isfinite(tail) || tail > cap) return ToSamples(cap, cap);
            return ToSamples(tail, cap);
        }
        case kFlanger:
            // 10 ms, so 480 samples at 48000 Hz.
            return ToSamples(sr * 0.01, INT_MAX);
        case kChorus:
            return ToSamples(sr * 0.015, INT_MAX);
        case kAudioFreezer:
            // Two seconds with the first parameter at 1, one second at 0.5.
            return ToSamples(static_cast<double>(rate * 2.0f * b0), INT_MAX);
        case kDaviruzHall:
        case kDaviruzPlate:
        case kDaviruzRoom:
        case kDaviruzInverse:
            // From 0.6 seconds with both parameters at 0 to 20.5 seconds with both at 1.
            return ToSamples(static_cast<double>((b0 * 19.400002f + 0.6f + b1 * 0.5f) * rate), INT_MAX);
        case kTinCanVerb:
            // From about a quarter of a second to 50 seconds.
            return ToSamples(static_cast<double>((b0 * 49.751003f + 0.249f) * rate), INT_MAX);
        default:
            return 0;
    }
}

void Effect::Panic() noexcept
{
    // Resets the adaptor and nothing else: the rows and current values stay as they are.
    m_adaptor.Reset();
}

void Effect::GetStringParameter(int parameter, VFoundation::SString& text, float value01) const
{
    VDSP::SParameterInfo info;
    const int input = GetEffectParameterIndexFromLayerParameterIndex(m_type, parameter);
    m_adaptor.GetParameterInformationForSpecifiedValue(input, info, value01);
    // A negative index means that no information was found. The text is then emptied, so the
    // caller is not left with what it held before.
    text = info.parameterIndex >= 0 ? info.text.CString() : "";
}

float Effect::StringToValue01(int parameter, const char* text) const
{
    return m_adaptor.ConvertStringToParameterValue01(GetEffectParameterIndexFromLayerParameterIndex(m_type, parameter),
                                                     text);
}

int Effect::GetEnumParameter(int parameter) const
{
    return m_adaptor.GetEnumParameter(GetEffectParameterIndexFromLayerParameterIndex(m_type, parameter));
}

float Effect::GetOutputParameter(int index) const
{
    return m_adaptor.GetOutParameter(index);
}

// The caller sizes the outer vector to say how many curves it wants, and parts beyond that are
// dropped. Only the first node is asked. A node of another class than the type leads us to expect
// leaves the curves as they were.
void Effect::GetVisualization(std::vector<std::vector<float>>& curves, int) const
{
    const NodeRef node = m_adaptor.GetNode(0);
    if (!node) return;
    auto fill = [&curves](int curve, auto&& part) {
        if (curve < static_cast<int>(curves.size())) part(curves[static_cast<size_t>(curve)]);
    };
    switch (m_type)
    {
        case kParametricEQ:
        case kDJEQ:
            if (auto* eq = dynamic_cast<const VDSP::VEQSSLESeriesS*>(node.get()))
            {
                // Both equalisers use the same node class but show different parts of it. The
                // parametric one puts parts 1 and 2 into curves 0 and 1, the other puts parts 0, 2
                // and 3 into curves 0 to 2.
                const std::vector<int> parts =
                    m_type == kParametricEQ ? std::vector<int>{1, 2} : std::vector<int>{0, 2, 3};
                for (size_t i = 0; i < parts.size(); ++i)
                    fill(static_cast<int>(i),
                         [&](std::vector<float>& c) { eq->GetDisplayVisualisationPart(parts[i], c); });
            }
            break;
        case kVariEQ:
            if (auto* eq = dynamic_cast<const VDSP::VFilterEQ2S*>(node.get()))
                fill(0, [&](std::vector<float>& c) { eq->GetDisplayVisualisationPart(c); });
            break;
        case kHiLoBalance:
            if (auto* balance = dynamic_cast<const VDSP::VHiLoBalanceS*>(node.get()))
                for (int i = 0; i < 2; ++i)
                    fill(i, [&](std::vector<float>& c) { balance->GetDisplayVisualisationPart(i, c); });
            break;
        case kFilter:
            if (auto* filter = dynamic_cast<const VDSP::VFiltersSSLChanS*>(node.get()))
                for (size_t i = 0; i < curves.size(); ++i)
                    filter->GetDisplayVisualisationPart(static_cast<int>(i), curves[i]);
            break;
        default:
            break;
    }
}

// --- rows

void Effect::SetCell(float* row, int column, float value) noexcept
{
    // Does no range check; the callers make sure of the column first.
    StoreRelaxed(row[column], value);
}

// Leaves the row with its base and no depths. The modulation flags are not touched, so whoever
// resets a parameter row must see to its flag.
void Effect::ResetRow(float* row, float base) noexcept
{
    SetCell(row, 0, base);
    for (int c = 1; c < 32; ++c) SetCell(row, c, 0.0f);
}

bool Effect::RowHasModulation(const float* row) noexcept
{
    // Starts at 1 because column 0 is the base. The size of the depth counts, so a negative depth
    // is modulation too.
    for (int c = 1; c < kNumberOfColumns; ++c)
        if (std::fabs(row[c]) >= kModulationThreshold) return true;
    return false;
}

void Effect::SetCurrentValue(int index, float value) noexcept
{
    StoreRelaxed(m_currentValues[index], value);
}

// Changes the row but not the nodes, which get the value with the next Update or push.
void Effect::SetParameter(float value, unsigned parameter, Defines::QuellixSources column) noexcept
{
    if (m_type == kNoEffect || parameter >= static_cast<unsigned>(kMaxParameters) || !IsColumn(column)) return;
    SetCell(m_rows[parameter].cells, column, value);
    // A new base shows at once as the current value. A new depth must refresh the flag instead, or
    // Update would go on taking the bare base for this parameter.
    if (column == Defines::ActualParameter)
        SetCurrentValue(static_cast<int>(parameter), value);
    else
        UpdateHasModulation(parameter);
}

float Effect::GetParameter(unsigned parameter, Defines::QuellixSources column) const noexcept
{
    return parameter < static_cast<unsigned>(kMaxParameters) && IsColumn(column)
               ? LoadRelaxed(m_rows[parameter].cells[column])
               : 0.0f;
}

void Effect::SetMix(float value, Defines::QuellixSources column) noexcept
{
    if (!IsColumn(column)) return;
    SetCell(m_mix.cells, column, value);
    // Unlike a parameter, the mix has no modulation flag to refresh: Update sums its row each
    // time. The same holds for output level and input trim.
    if (column == Defines::ActualParameter) SetCurrentValue(kMixIndex, value);
}

void Effect::SetOutputLevel(float value, Defines::QuellixSources column) noexcept
{
    if (!IsColumn(column)) return;
    SetCell(m_outputLevel.cells, column, value);
    if (column == Defines::ActualParameter) SetCurrentValue(kOutputLevelIndex, value);
}

void Effect::SetInputTrim(float value, Defines::QuellixSources column) noexcept
{
    if (!IsColumn(column)) return;
    SetCell(m_inputTrim.cells, column, value);
    if (column == Defines::ActualParameter) SetCurrentValue(kInputTrimIndex, value);
}

float Effect::GetMix(Defines::QuellixSources column) const noexcept
{
    return IsColumn(column) ? LoadRelaxed(m_mix.cells[column]) : 0.0f;
}

float Effect::GetOutputLevel(Defines::QuellixSources column) const noexcept
{
    return IsColumn(column) ? LoadRelaxed(m_outputLevel.cells[column]) : 0.0f;
}

float Effect::GetInputTrim(Defines::QuellixSources column) const noexcept
{
    return IsColumn(column) ? LoadRelaxed(m_inputTrim.cells[column]) : 0.0f;
}

void Effect::SetParameters(const EffectParams& params, bool push) noexcept
{
    if (m_type != kNoEffect)
    {
        for (int p = 0; p < kMaxParameters; ++p)
        {
            for (int c = 0; c < kNumberOfColumns; ++c) SetCell(m_rows[p].cells, c, params.rows[p][c]);
            SetCurrentValue(p, params.rows[p][0]);
        }
        // Must follow the loop, since the flags are worked out from the finished rows.
        UpdateAllHasModulation();
        if (push) PushAllParameterValues();
    }
    // The incoming set has no rows for mix, level and trim. They keep their bases and lose their
    // depths, even when the slot has no effect.
    for (int c = 1; c < kNumberOfColumns; ++c)
    {
        SetCell(m_mix.cells, c, 0.0f);
        SetCell(m_outputLevel.cells, c, 0.0f);
        SetCell(m_inputTrim.cells, c, 0.0f);
    }
}

void Effect::RemoveAllModulation(Defines::QuellixSources column) noexcept
{
    if (!IsColumn(column)) return;
    SetCell(m_mix.cells, column, 0.0f);
    SetCell(m_outputLevel.cells, column, 0.0f);
    SetCell(m_inputTrim.cells, column, 0.0f);
    for (Row& row : m_rows) SetCell(row.cells, column, 0.0f);
}

void Effect::UpdateHasModulation(unsigned parameter) noexcept
{
    if (parameter >= static_cast<unsigned>(kMaxParameters)) return;
    // Looks at the whole row again, because clearing one depth does not tell whether another is
    // left.
    StoreRelaxed(m_hasModulation[parameter], RowHasModulation(m_rows[parameter].cells));
}

void Effect::UpdateAllHasModulation() noexcept
{
    for (unsigned p = 0; p < static_cast<unsigned>(kMaxParameters); ++p) UpdateHasModulation(p);
}

bool Effect::DoesParameterHaveModulation(unsigned parameter) const noexcept
{
    // Limited to the parameters the current type has, so a flag on a row beyond them reports
    // nothing.
    if (parameter >= static_cast<unsigned>(GetNumberOfParameters())) return false;
    return LoadRelaxed(m_hasModulation[parameter]);
}

bool Effect::DoAnyParameterHaveModulationFromSource(Defines::QuellixSources column) const noexcept
{
    // Column 0 is refused as well: the base is not a source of modulation.
    if (column < 1 || column >= kNumberOfColumns) return false;
    const int count = std::min(GetNumberOfParameters(), kMaxParameters);
    for (int p = 0; p < count; ++p)
        if (std::fabs(LoadRelaxed(m_rows[p].cells[column])) >= kModulationThreshold) return true;
    return false;
}

// Bit c stands for the source in column c, so depths in columns 1 and 3 give 10. Bit 0 is never
// set, and an unknown row gives 0.
std::uint32_t Effect::GetParameterModulationBitField(int row) const noexcept
{
    const float* cells = nullptr;
    if (row == kMixRow)
        cells = m_mix.cells;
    else if (row == kOutputLevelRow)
        cells = m_outputLevel.cells;
    else if (row == kInputTrimRow)
        cells = m_inputTrim.cells;
    else if (row >= 0 && row < kMaxParameters)
        cells = m_rows[row].cells;
    if (!cells) return 0;
    std::uint32_t bits = 0;
    for (int c = 1; c < kNumberOfColumns; ++c)
        if (std::fabs(LoadRelaxed(cells[c])) >= kModulationThreshold) bits |= 1u << c;
    return bits;
}

// Works out the values for the coming audio from the rows, the sources' values and, when there is
// one, the step's graphs. The rows are only read, so the bases survive the modulation. The values
// array must hold one entry per column.
void Effect::Update(const float* values, const Step* step, const Track* track, const Step* trackStep,
                    int position) noexcept
{
    // Each slot has its own run of graph items in a step: first the active state, then mix, level
    // and the parameters.
    const int first = Step::Fx1Active + Step::kGraphItemsPerFXSlot * position;
    auto graph = [&](int item) {
        // With a track and its step the graph value goes through the conversion that takes them
        // into account; otherwise the step's plain value is used.
        if (track && trackStep)
            return Convertor::ConvertGraphValueToSynthesisVariantWithPrecomputedRandom(step, track, item, trackStep);
        return step->GetGraphStatus(static_cast<Step::StepGraphItems>(item));
    };
    bool active = IsActive();
    if (step)
    {
        const float g = step->GetGraphStatus(static_cast<Step::StepGraphItems>(first));
        // A graph value of 0 gives 1 and leaves the slot's own switch in charge, 0.5 gives 2 and
        // turns the effect on, and 1 gives 3 and turns it off.
        const int d = static_cast<int>(std::floor(2.0f * g + 1.0f));
        if (d == 3)
            active = false;
        else if (d != 1)
            active = true;
    }
    float mix = VDSP::VectorOp::VectorParameterSum(m_mix.cells, values, kNumberOfColumns);
    float level = VDSP::VectorOp::VectorParameterSum(m_outputLevel.cells, values, kNumberOfColumns);
    const float trim = VDSP::VectorOp::VectorParameterSum(m_inputTrim.cells, values, kNumberOfColumns);
    if (step)
    {
        // The step scales the modulated value: a mix of 0.8 under a graph value of 0.5 becomes
        // 0.4. The input trim has no such graph.
        mix *= graph(first + 1);
        level *= graph(first + 2);
    }
    float parameters[kMaxParameters];
    for (int p = 0; p < kMaxParameters; ++p)
        parameters[p] = DoesParameterHaveModulation(static_cast<unsigned>(p))
                            ? VDSP::VectorOp::VectorParameterSum(m_rows[p].cells, values, kNumberOfColumns)
                            : m_rows[p].cells[0];
    // Only the first kParamsPerFXSlot parameters have a graph in the step.
    if (step)
        for (int p = 0; p < Step::kParamsPerFXSlot; ++p) parameters[p] *= graph(first + 3 + p);
    // From here the results are published: Process reads the members, GetCurrentValue reads the
    // array, and the nodes get the parameters last.
    SetCurrentlyActive(active);
    StoreRelaxed(m_currentMix, mix);
    StoreRelaxed(m_currentOutputLevel, level);
    StoreRelaxed(m_currentInputTrim, trim);
    for (int p = 0; p < kMaxParameters; ++p) SetCurrentValue(p, parameters[p]);
    SetCurrentValue(kMixIndex, mix);
    SetCurrentValue(kOutputLevelIndex, level);
    SetCurrentValue(kInputTrimIndex, trim);
    PushParameterValues(parameters);
}

float Effect::GetCurrentValue(int index) const noexcept
{
    // Parameters, mix, level and trim share one array, with the last three at their named indices.
    // An index outside it reads as 0.
    return index >= 0 && index < kNumberOfValues ? LoadRelaxed(m_currentValues[index]) : 0.0f;
}

float Effect::GetDefaultValue(int index) const noexcept
{
    return index >= 0 && index < kNumberOfValues ? LoadRelaxed(m_defaultValues[index]) : 0.0f;
}

float Effect::GetCurrentMix() const noexcept
{
    return LoadRelaxed(m_currentMix);
}

float Effect::GetCurrentOutputLevel() const noexcept
{
    return LoadRelaxed(m_currentOutputLevel);
}

float Effect::GetCurrentInputTrim() const noexcept
{
    return LoadRelaxed(m_currentInputTrim);
}

// --- preset name

void Effect::SetNameOfCurrentPreset(PresetNameRef& newName, PresetNameRef& oldName) noexcept
{
    // Moves only: the audio thread neither frees the old name nor copies text.
    PresetNameRef previous = std::move(m_presetName);
    m_presetName = std::move(newName);
    // The caller gets the old name and with it the decision where it is released. The detour
    // through a third reference also lets one variable serve as both arguments, which makes the
    // call a swap.
    oldName = std::move(previous);
}

const VFoundation::VFixedString<260>& Effect::GetNameOfCurrentPreset() const noexcept
{
    // The reference points into the held name, so it should not be kept past the next change of
    // preset.
    return m_presetName ? *m_presetName : *GetDefaultEffectName();
}

SString Effect::GetDefaultPresetPath(const SString& effectsFolder, EEffectType type)
{
    // An empty path stands for no folder, and LoadPresetOfType takes it as no file.
    if (effectsFolder.IsEmpty()) return SString();
    SString path = effectsFolder;
    path.AppendPathComponent(EffectTypeToString(type));
    path.AppendPathComponent(kEffectDefaultPresetName);
    path.AppendPathExtension(kPresetExtension);
    return path;
}

namespace {

// A default preset is taken only whole and only for its own type: a file
// that names another type would turn the new slot into something else.
bool LoadPresetOfType(Effect& effect, const SString& path)
{
    if (path.IsEmpty() || !VFoundation::VFileManager::FileExistsAtPath(path)) return false;
    SerializationNode root(SString(SelfSerializableObject::kRootNodeName), SString(""), 1);
    if (!VFoundation::VXMLFile::Load(path, root)) return false;
    const SString className(Effect::TheClass()->Name());
    SerializationNode* child = root.GetChildWithInstanceName(SString(""));
    if (!child || child->GetClassName() != className) return false;
    // Like the checks above, this comes before the restore, so a refused file leaves the slot as
    // it was.
    if (Effect::GetEffectTypeForType(child->GetAttributeAsString(SString("EffectType"))) != effect.GetEffectType())
        return false;
    return root.RestoreChildNode(className, SString(""), effect);
}

} // namespace

void Effect::LoadDefaultPreset()
{
    if (m_type <= kNoEffect || m_type >= kNumberOfEffectTypes) return;
    // Without either file the slot keeps its rows, which become its defaults.
    if (LoadPresetOfType(*this, GetDefaultPresetPath(Paths::GetUserEffectsPath(), m_type))) return;
    LoadPresetOfType(*this, GetDefaultPresetPath(Paths::GetSystemEffectsPath(), m_type));
}

void Effect::ScanFolderForPresetsForEffectType(const SString& folder, std::vector<SString>& list, EEffectType)
{
    EffectPresetScan::Scan(folder, kPresetExtension, kEffectDefaultPresetName, list);
}

std::vector<SString> Effect::GetPresetsForEffectType(EEffectType type)
{
    std::vector<SString> list;
    if (type <= kNoEffect || type >= kNumberOfEffectTypes) return list;
    // The user's folder is scanned before the system's, both into the same list.
    for (const SString& root : {Paths::GetUserEffectsPath(), Paths::GetSystemEffectsPath()})
    {
        if (root.IsEmpty()) continue;
        ScanFolderForPresetsForEffectType(root.CopyWithPathComponentAppended(EffectTypeToString(type)), list, type);
    }
    return list;
}

// --- stored form

namespace {

constexpr float kDepthLimit = 1.0f;

// The key of a parameter cell: the display name without white space, and for
// a depth "_" and the source's name.
SString ParameterKey(const char* name, int column)
{
    // A parameter shown as "Low Cut" is stored under "LowCut", and its depths under "LowCut_" and
    // the source's name. Renaming a parameter or a source therefore changes the keys, and files
    // with the old ones no longer match.
    SString key = SString(name).CopyWithWhiteSpaceStripped(SString::kWhiteSpaceAll);
    if (column > 0)
    {
        key += "_";
        key += Defines::ToString(static_cast<Defines::QuellixSources>(column));
    }
    return key;
}

// The numbered form, such as "Parameter3", which is read when a file lacks the named key.
SString LegacyKey(int parameter, int column)
{
    char name[32];
    std::snprintf(name, sizeof name, "Parameter%d", parameter);
    return ParameterKey(name, column);
}

SString SpecialKey(const char* base, int column)
{
    return ParameterKey(base, column);
}

// Bases 0 .. 1, depths -1 .. 1: a file cannot push a value outside what the
// nodes and the row sums expect.
float HoldCell(float value, int column) noexcept
{
    // A base of 1.7 is held at 1, a depth of -3 at -1.
    return column == 0 ? std::clamp(value, 0.0f, 1.0f) : std::clamp(value, -kDepthLimit, kDepthLimit);
}

void StoreCell(SerializationNode& node, const SString& key, float value, float base, int column)
{
    // Negligible depths are left out of the file. RestoreCell reads the missing key as 0, so
    // nothing else is needed.
    if (column > 0 && std::fabs(value) < Effect::kModulationThreshold) return;
    node.SetAttribute(key, value, column == 0 ? base : 0.0f, 16);
}

float RestoreCell(const SerializationNode& node, const SString& key, float base, int column)
{
    return HoldCell(NodeValues::FloatOr(node, key, column == 0 ? base : 0.0f), column);
}

// The order must match the arrays of rows and bases in Store and Restore, which are indexed
// alongside it. The names are part of the stored form.
constexpr const char* kSpecialNames[3] = {"Mix", "Level", "Trim"};

} // namespace

// Works on a separate set of rows, not on a slot. Rows beyond the type's parameters are left
// alone, so a caller that restores must fill them beforehand.
void Effect::Serialize(SerializationNode& node, VFoundation::ESerializationMode mode, EEffectType type,
                       EffectParams& params)
{
    const int count = std::min(GetNumberOfParametersForEffect(type), kMaxParameters);
    const bool storing = VFoundation::IsStoring(mode);
    for (int p = 0; p < count; ++p)
    {
        const char* name = GetParameterNameForEffect(type, p);
        for (int c = 0; c < kNumberOfColumns; ++c)
        {
            const SString key = ParameterKey(name, c);
            if (storing)
            {
                StoreCell(node, key, params.rows[p][c], 0.0f, c);
                continue;
            }
            // Decided cell by cell, so one file may mix both kinds of key. If neither is there,
            // the cell becomes 0.
            const SString& readKey = node.HasAttributeNamed(key) ? key : LegacyKey(p, c);
            params.rows[p][c] = RestoreCell(node, readKey, 0.0f, c);
        }
    }
}

void Effect::Serialize(SerializationNode& node, VFoundation::ESerializationMode mode)
{
    if (VFoundation::IsStoring(mode))
        Store(node);
    else
        Restore(node, mode);
}

void Effect::Store(SerializationNode& node)
{
    node.SetVersion(kStoredVersion);
    node.SetAttribute(SString("IsActive"), IsActive(), true);
    node.SetAttribute(SString("IsFolded"), m_isFolded, false);
    const Row* special[3] = {&m_mix, &m_outputLevel, &m_inputTrim};
    const float bases[3] = {kBaseMix, kBaseOutputLevel, kBaseInputTrim};
    for (int c = 0; c < kNumberOfColumns; ++c)
        for (int r = 0; r < 3; ++r)
            StoreCell(node, SpecialKey(kSpecialNames[r], c), LoadRelaxed(special[r]->cells[c]), bases[r], c);
    // Without a name no child is written, and Restore then clears the name it holds.
    if (m_presetName) node.SerializeChild(SString("PresetName"), *m_presetName, VFoundation::ISerializable::kSerializeStore);
    node.SetAttribute(SString("EffectType"), EffectTypeToString(m_type));
    EffectParams params;
    for (int p = 0; p < kMaxParameters; ++p)
        for (int c = 0; c < kNumberOfColumns; ++c) params.rows[p][c] = LoadRelaxed(m_rows[p].cells[c]);
    Serialize(node, VFoundation::ISerializable::kSerializeStore, m_type, params);
}

void Effect::Restore(SerializationNode& node, VFoundation::ESerializationMode mode)
{
    // The other restoring modes differ in two ways: they reuse the name object already held, and
    // they leave the current mix, level, trim and active state to the next Update.
    const bool plainRestore = mode == VFoundation::ISerializable::kSerializeRestore;
    SetActive(NodeValues::BoolOr(node, SString("IsActive"), true));
    m_isFolded = NodeValues::BoolOr(node, SString("IsFolded"), false);
    Row* special[3] = {&m_mix, &m_outputLevel, &m_inputTrim};
    const float bases[3] = {kBaseMix, kBaseOutputLevel, kBaseInputTrim};
    for (int c = 0; c < kNumberOfColumns; ++c)
        for (int r = 0; r < 3; ++r)
            SetCell(special[r]->cells, c, RestoreCell(node, SpecialKey(kSpecialNames[r], c), bases[r], c));

    const SString presetKey("PresetName");
    if (node.HasChildWithInstanceName(presetKey))
    {
        PresetNameRef name = !plainRestore && m_presetName ? m_presetName
                                                           : VFoundation::MakeRef<VFoundation::VFixedString<260>>();
        if (node.RestoreChildNode(presetKey, *name))
        {
            SString text(name->CString());
            // Takes a leading marker off the stored name, so "$U$/Big Hall" becomes "Big Hall".
            text.DeletePrefix("$U$/");
            text.DeletePrefix("$S$/");
            name->SetText(text.CString());
            m_presetName = std::move(name);
        }
        else if (plainRestore)
            m_presetName.reset();
    }
    else
        m_presetName.reset();

    if (plainRestore)
    {
        // Puts the restored bases in force, so a block that comes before the next Update already
        // uses them.
        SetCurrentlyActive(IsActive());
        StoreRelaxed(m_currentMix, m_mix.cells[0]);
        StoreRelaxed(m_currentOutputLevel, m_outputLevel.cells[0]);
        StoreRelaxed(m_currentInputTrim, m_inputTrim.cells[0]);
    }

    // The type has to be settled before the rows are read, because the keys are made from its
    // parameter names. No default preset is loaded, since the values in the file would replace it.
    SetEffect(GetEffectTypeForType(node.GetAttributeAsString(SString("EffectType"))), m_songInfo, false);
    // Rows of a type that names nothing are not read.
    EffectParams params;
    // Parameters the type does not have are not read below, so they must start at zero here.
    for (int p = 0; p < kMaxParameters; ++p)
        for (int c = 0; c < kNumberOfColumns; ++c) params.rows[p][c] = 0.0f;
    Serialize(node, mode, m_type, params);
    for (int p = 0; p < kMaxParameters; ++p)
        for (int c = 0; c < kNumberOfColumns; ++c) SetCell(m_rows[p].cells, c, params.rows[p][c]);
    UpdateAllHasModulation();
    // SetEffect may already have pushed the earlier rows, so the restored ones are sent again.
    PushAllParameterValues();
}

// --- copies

void Effect::CopyEffectSetup(const Effect& other)
{
    if (&other == this) return;
    SetActive(other.IsActive());
    // Makes a new name object with the same text, so that a change of one slot's name cannot show
    // in the other.
    m_presetName = other.m_presetName
                       ? VFoundation::MakeRef<VFoundation::VFixedString<260>>(other.m_presetName->CString())
                       : PresetNameRef();
    for (int c = 0; c < kNumberOfColumns; ++c)
    {
        SetCell(m_mix.cells, c, other.m_mix.cells[c]);
        SetCell(m_outputLevel.cells, c, other.m_outputLevel.cells[c]);
        SetCell(m_inputTrim.cells, c, other.m_inputTrim.cells[c]);
        for (int p = 0; p < kMaxParameters; ++p) SetCell(m_rows[p].cells, c, other.m_rows[p].cells[c]);
    }
    for (int p = 0; p < kMaxParameters; ++p) StoreRelaxed(m_hasModulation[p], other.m_hasModulation[p]);
}

void Effect::CopyFrom(const Effect& other, bool)
{
    if (&other == this) return;
    // First makes nodes of the other's type and captures that type's defaults. CopyEffectSetup
    // then overwrites the rows, so the defaults remain those of the preset and not of the copied
    // slot.
    SetEffect(other.m_type, m_songInfo, true);
    CopyEffectSetup(other);
    PushNodeParameters(other);
    StoreRelaxed(m_currentMix, other.m_mix.cells[0]);
    SetCurrentlyActive(other.IsCurrentlyActive());
    StoreRelaxed(m_currentOutputLevel, other.m_currentOutputLevel);
}

// Takes the type and settings without creating nodes. A slot that already has the same type is
// left untouched.
void Effect::CopyFromNoNodes(const Effect& other)
{
    if (&other == this || other.m_type == m_type) return;
    m_type = other.m_type;
    if (m_type == kNoEffect) return;
    CopyEffectSetup(other);
    StoreRelaxed(m_currentMix, other.m_mix.cells[0]);
    SetCurrentlyActive(other.IsCurrentlyActive());
    StoreRelaxed(m_currentOutputLevel, other.m_currentOutputLevel);
}

void Effect::SwapWith(Effect& other, bool)
{
    if (&other == this) return;
    const bool active = IsActive(), currentActive = IsCurrentlyActive();
    SetActive(other.IsActive());
    other.SetActive(active);
    SetCurrentlyActive(other.IsCurrentlyActive());
    other.SetCurrentlyActive(currentActive);
    std::swap(m_currentMix, other.m_currentMix);
    std::swap(m_currentOutputLevel, other.m_currentOutputLevel);
    std::swap(m_type, other.m_type);
    std::swap(m_presetName, other.m_presetName);
    std::swap(m_mix, other.m_mix);
    std::swap(m_outputLevel, other.m_outputLevel);
    std::swap(m_inputTrim, other.m_inputTrim);
    std::swap(m_rows, other.m_rows);
    std::swap(m_hasModulation, other.m_hasModulation);
    // Nodes, m_hasNodes and the port cache must change sides together, as each cache points into
    // the ports of its nodes.
    m_adaptor.SwapNodes(other.m_adaptor);
    std::swap(m_hasNodes, other.m_hasNodes);
    std::swap(m_portCache, other.m_portCache);
    // Both sets of nodes start again from the bases of the rows that came with them.
    PushAllParameterValues();
    other.PushAllParameterValues();
}

void Effect::MoveFrom(Effect& other, bool allocate)
{
    // Needed here although CopyFrom has the same check: without it, a move onto itself would go on
    // to reset the slot.
    if (&other == this) return;
    CopyFrom(other, allocate);
    other.ResetState(allocate);
}

void Effect::ResetState(bool)
{
    SetActive(false);
    m_presetName.reset();
    SetCurrentlyActive(false);
    // The values in force go to zero, while the rows below return to their bases, ready for the
    // next effect.
    StoreRelaxed(m_currentMix, 0.0f);
    StoreRelaxed(m_currentOutputLevel, 0.0f);
    StoreRelaxed(m_currentInputTrim, 0.0f);
    for (int i = 0; i < kNumberOfValues; ++i) SetCurrentValue(i, 0.0f);
    ResetRow(m_mix.cells, kBaseMix);
    ResetRow(m_outputLevel.cells, kBaseOutputLevel);
    ResetRow(m_inputTrim.cells, kBaseInputTrim);
    for (Row& row : m_rows) ResetRow(row.cells, 0.0f);
    for (bool& flag : m_hasModulation) StoreRelaxed(flag, false);
    NodeRef none1, none2, old1, old2;
    // Comes last and changes only the type; the four empty references are not used on that path.
    SetEffect(kNoEffect, none1, none2, old1, old2, m_songInfo, false);
}
