#include "Layer.h"

#include "MixingParts.h"

#include "Convertor.h"
#include "EnumNames.h"
#include "ParameterRows.h"
#include "RelaxedCell.h"
#include "SerializationNode.h"
#include "VectorOp.h"

#include <cmath>
#include <stdexcept>

using VFoundation::SerializationNode;

V_IMPLEMENT_CLASS_RECORD(Layer, VFoundation::VObject, "Layer")
V_IMPLEMENT_CLASS_NO_FACTORY(Layer)

void Layer::InitializeClass()
{
    ReplaceDisplayNames();
}

void Layer::UninitializeClass() {}

namespace {
constexpr int kColumns = ParameterRows::kColumns;
constexpr auto kRelaxed = std::memory_order_relaxed;
constexpr float kModulationThreshold = 1e-6f;

constexpr float kBaseDefaults[Layer::kNumberOfLayerParameters] = {
    Convertor::kConvertorGainBase, // Gain
    0.5f,                          // Pan
    Convertor::kConvertorGainBase, // VoiceGain
    0.5f, 0.5f, 0.5f, 0.5f,        // VoicePan, Octave, CoarseTune, FineTune
    0.0f,                          // PreDelay
    1.0f, 0.0f, 0.0f,              // FilterCutoff, FilterResonance, FilterType
    0.3f, 0.3f, 0.0f,              // FilterDrive, FilterAlgorithm, FilterActive
    // Amp, then free envelope: attack, decay, sustain, hold (-1: not yet
    // derived from the audio), release, three curves.
    0.0f, 0.02f, 1.0f, -1.0f, 0.001f, 0.5f, 0.5f, 0.5f,
    0.0f, 0.02f, 1.0f, -1.0f, 0.001f, 0.5f, 0.5f, 0.5f,
    0.5f, 0.5f, 0.5f, 0.5f,        // sample start, end, loop start, loop end offsets
    0.0f, 0.0f, 0.0f, 0.5f,        // LoopInRelease, AltLoopMode, XFadeLoopTime, XFadeLoopCurve
    0.0f, 0.5f, 0.0f, 0.0f,        // TimestretchActive, Amount, TracksBPM, Mode
};

EnumNames& LayerParametersMap()
{
    static EnumNames names(
        "Gain, Pan, VoiceGain, VoicePan, Octave, CoarseTune, FineTune, PreDelay, FilterCutoff, FilterResonance, "
        "FilterType, FilterDrive, FilterAlgorithm, FilterActive, AmpEnvAttack, AmpEnvDecay, AmpEnvSustain, "
        "AmpEnvHold, AmpEnvRelease, AmpEnvAttackCurve, AmpEnvDecayCurve, AmpEnvReleaseCurve, FreeEnvAttack, "
        "FreeEnvDecay, FreeEnvSustain, FreeEnvHold, FreeEnvRelease, FreeEnvAttackCurve, FreeEnvDecayCurve, "
        "FreeEnvReleaseCurve, SampleStartPoint, SampleEndPoint, SampleLoopStartPoint, SampleLoopEndPoint, "
        "LoopInRelease, AltLoopMode, XFadeLoopTime, XFadeLoopCurve, TimestretchActive, TimestretchAmount, "
        "TimestretchTracksBPM, TimestretchMode");
    return names;
}

bool IsParameter(int parameter) noexcept
{
    return parameter >= 0 && parameter < Layer::kNumberOfLayerParameters;
}

void CheckParameter(int parameter)
{
    if (!IsParameter(parameter)) throw std::out_of_range("Layer::LayerParameters");
}
} // namespace

void Layer::ReplaceDisplayNames()
{
    ReplaceLayerParameters(Gain, "LayerGain");
    ReplaceLayerParameters(Pan, "LayerPan");
    ReplaceLayerParameters(FilterCutoff, "Cutoff");
    ReplaceLayerParameters(FilterResonance, "Resonance");
    ReplaceLayerParameters(PreDelay, "PreDelayTime");
}

const std::string& Layer::ToString(LayerParameters parameter)
{
    CheckParameter(parameter);
    TheClass(); // the replaced names are in once the record exists
    return LayerParametersMap().ToString(parameter);
}

void Layer::ReplaceLayerParameters(LayerParameters parameter, const std::string& text)
{
    CheckParameter(parameter);
    LayerParametersMap().Replace(parameter, text);
}

Layer::Layer(unsigned engineIndex, unsigned padIndex, unsigned layerIndex, ILayerSerializationDelegate* delegate,
             VDSP::SongInfo* songInfo)
    : VObject(TheClass())
    , EffectChainUser(songInfo)
    , m_delegate(delegate)
    , m_songInfo(songInfo)
    , m_engineIndex(engineIndex)
    , m_padIndex(padIndex)
    , m_layerIndex(layerIndex)
    , m_hasWaveform(false)
    , m_playbackMode(OneShot)
    , m_hasModulation{}
{
    ResetParameters();
    Initialize(engineIndex, padIndex, layerIndex);
}

Layer::~Layer() = default;

void Layer::Initialize(unsigned engineIndex, unsigned padIndex, unsigned layerIndex) noexcept
{
    m_engineIndex = engineIndex;
    m_padIndex = padIndex;
    m_layerIndex = layerIndex;
    GetEffectChain().SetIdentity(static_cast<int>(engineIndex), static_cast<int>(padIndex),
                                 static_cast<int>(layerIndex));
}

void Layer::UpdateSongInfo(VDSP::SongInfo* songInfo) noexcept
{
    m_songInfo = songInfo;
    GetEffectChain().UpdateSongInfo(songInfo);
}

void Layer::SetWaveformPresentForStandIn(bool present) noexcept
{
    m_hasWaveform.store(present, kRelaxed);
}

void Layer::ClearAudioFile() noexcept
{
    m_hasWaveform.store(false, kRelaxed);
}

void Layer::ForceClearAllSamples() noexcept
{
    ClearAudioFile();
}

void Layer::Panic() noexcept
{
    GetEffectChain().Panic();
}

void Layer::RemoveAllModulation(Defines::QuellixSources column) noexcept
{
    if (column < 0 || column >= kColumns) return;
    for (int p = 0; p < kNumberOfLayerParameters; ++p)
        StoreRelaxed(m_parameters[p][column], column == Defines::ActualParameter ? kBaseDefaults[p] : 0.0f);
    GetEffectChain().RemoveAllModulation(column);
}

void Layer::SetLayerParameter(LayerParameters parameter, float value, Defines::QuellixSources column) noexcept
{
    if (!IsParameter(parameter) || column < 0 || column >= kColumns) return;
    StoreRelaxed(m_parameters[parameter][column], ParameterRows::LimitCell(value, column));
    if (column != Defines::ActualParameter) UpdateHasModulation(parameter);
}

float Layer::GetLayerParameter(LayerParameters parameter, Defines::QuellixSources column) const noexcept
{
    if (!IsParameter(parameter) || column < 0 || column >= kColumns) return 0.0f;
    return LoadRelaxed(m_parameters[parameter][column]);
}

const float* Layer::GetLayerParameterAndItsModulation(LayerParameters parameter) const noexcept
{
    return IsParameter(parameter) ? m_parameters[parameter].Data() : nullptr;
}

float Layer::GetDefaultLayerParameter(LayerParameters parameter, Defines::QuellixSources column) noexcept
{
    return column == Defines::ActualParameter && IsParameter(parameter) ? kBaseDefaults[parameter] : 0.0f;
}

bool Layer::DoesParameterHaveModulation(LayerParameters parameter) const noexcept
{
    return IsParameter(parameter) && LoadRelaxed(m_hasModulation[parameter]);
}

void Layer::UpdateHasModulation(LayerParameters parameter) noexcept
{
    if (IsParameter(parameter))
        StoreRelaxed(m_hasModulation[parameter], ParameterRows::ModulationBitField(m_parameters[parameter].Data()) != 0);
}

void Layer::UpdateAllHasModulation() noexcept
{
    for (int p = 0; p < kNumberOfLayerParameters; ++p) UpdateHasModulation(static_cast<LayerParameters>(p));
}

bool Layer::DoAnyParameterHaveModulationFromSource(Defines::QuellixSources column) const noexcept
{
    if (column < 0 || column >= kColumns) return false;
    for (int p = 0; p < kNumberOfLayerParameters; ++p)
        if (std::fabs(LoadRelaxed(m_parameters[p][column])) >= kModulationThreshold) return true;
    return false;
}

uint32_t Layer::GetLayerParameterModulationBitField(LayerParameters parameter) const noexcept
{
    return IsParameter(parameter) ? ParameterRows::ModulationBitField(m_parameters[parameter].Data()) : 0u;
}

float Layer::GetModulatedParameterValue(LayerParameters parameter, const float* values) const noexcept
{
    if (!IsParameter(parameter)) return 0.0f;
    if (!LoadRelaxed(m_hasModulation[parameter])) return LoadRelaxed(m_parameters[parameter][Defines::ActualParameter]);
    return VDSP::VectorOp::VectorParameterSum(m_parameters[parameter].Data(), values, kColumns);
}

void Layer::SetLayerPlaybackMode(int mode) noexcept
{
    if (mode >= OneShot && mode <= Looping) m_playbackMode.store(mode, kRelaxed);
}

void Layer::ResetParameters() noexcept
{
    for (int p = 0; p < kNumberOfLayerParameters; ++p)
    {
        for (int c = 0; c < kColumns; ++c) StoreRelaxed(m_parameters[p][c], c == 0 ? kBaseDefaults[p] : 0.0f);
        StoreRelaxed(m_hasModulation[p], false);
    }
}

void Layer::CopyFrom(const Layer& other, bool allocate)
{
    if (&other == this) return;
    CopyMixingPartsFrom(*this, other, allocate);
    m_hasWaveform.store(other.IsWaveformValid(), kRelaxed);
    m_playbackMode.store(other.GetLayerPlaybackMode(), kRelaxed);
    m_velocitySplit = other.m_velocitySplit;
    for (int p = 0; p < kNumberOfLayerParameters; ++p)
    {
        m_parameters[p].CopyFrom(other.m_parameters[p]);
        StoreRelaxed(m_hasModulation[p], LoadRelaxed(other.m_hasModulation[p]));
    }
}

void Layer::SwapWith(Layer& other, bool allocate)
{
    if (&other == this) return;
    SwapMixingPartsWith(*this, other, allocate);
    m_hasWaveform.store(other.m_hasWaveform.exchange(IsWaveformValid(), kRelaxed), kRelaxed);
    m_playbackMode.store(other.m_playbackMode.exchange(GetLayerPlaybackMode(), kRelaxed), kRelaxed);
    m_velocitySplit.Swap(other.m_velocitySplit);
    for (int p = 0; p < kNumberOfLayerParameters; ++p)
    {
        m_parameters[p].SwapWith(other.m_parameters[p]);
        const bool mine = LoadRelaxed(m_hasModulation[p]);
        StoreRelaxed(m_hasModulation[p], LoadRelaxed(other.m_hasModulation[p]));
        StoreRelaxed(other.m_hasModulation[p], mine);
    }
}

void Layer::ResetState(bool allocate)
{
    ResetMixState();
    ResetOutputState();
    ResetAuxSends();
    GetEffectChain().ResetState(allocate);
    m_playbackMode.store(OneShot, kRelaxed);
    m_velocitySplit.Reset();
    ResetParameters();
}

void Layer::Serialize(SerializationNode& node, VFoundation::ESerializationMode mode)
{
    SerializeLockState(node, mode);
    SerializeMixState(node, mode);
    SerializeOutputState(node, mode);
    SerializeEffectChain(node, mode);
    SerializeAuxSends(node, mode);
}
