#include "Layer.h"

#include "Convertor.h"
#include "ParameterRows.h"
#include "RelaxedCell.h"
#include "SerializationNode.h"

using VFoundation::SerializationNode;

V_IMPLEMENT_CLASS_RECORD(Layer, VFoundation::VObject, "Layer")
V_IMPLEMENT_CLASS_NO_FACTORY(Layer)
V_IMPLEMENT_CLASS_EMPTY_HOOKS(Layer)

namespace {
constexpr int kColumns = ParameterRows::kColumns;
constexpr auto kRelaxed = std::memory_order_relaxed;
} // namespace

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
    , m_parameters{}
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
    for (int p = 0; p < kNumberOfLayerParameters; ++p)
    {
        const auto parameter = static_cast<LayerParameters>(p);
        StoreRelaxed(m_parameters[p][column], column == 0 ? GetDefaultParameter(parameter, column) : 0.0f);
    }
    GetEffectChain().RemoveAllModulation(column);
}

void Layer::SetLayerParameter(LayerParameters parameter, float value, Defines::QuellixSources column) noexcept
{
    if (parameter < 0 || parameter >= kNumberOfLayerParameters || column < 0 || column >= kColumns) return;
    StoreRelaxed(m_parameters[parameter][column], ParameterRows::LimitCell(value, column));
}

float Layer::GetLayerParameter(LayerParameters parameter, Defines::QuellixSources column) const noexcept
{
    if (parameter < 0 || parameter >= kNumberOfLayerParameters || column < 0 || column >= kColumns) return 0.0f;
    return LoadRelaxed(m_parameters[parameter][column]);
}

float Layer::GetDefaultParameter(LayerParameters parameter, Defines::QuellixSources column) noexcept
{
    if (column != Defines::ActualParameter) return 0.0f;
    switch (parameter)
    {
    case Gain: return Convertor::kConvertorGainBase;
    case Pan:
    case Octave:
    case CoarseTune: return 0.5f;
    default: return 0.0f;
    }
}

void Layer::SetLayerPlaybackMode(int mode) noexcept
{
    if (mode >= OneShot && mode <= Looping) m_playbackMode.store(mode, kRelaxed);
}

void Layer::ResetParameters() noexcept
{
    for (int p = 0; p < kNumberOfLayerParameters; ++p)
        for (int c = 0; c < kColumns; ++c)
            StoreRelaxed(m_parameters[p][c],
                         GetDefaultParameter(static_cast<LayerParameters>(p), static_cast<Defines::QuellixSources>(c)));
}

void Layer::CopyFrom(const Layer& other, bool allocate)
{
    if (&other == this) return;
    CopyLockFrom(other);
    CopyMixFrom(other);
    CopyOutputsFrom(other);
    CopyAuxSendsFrom(other);
    GetEffectChain().CopyFrom(other.GetEffectChain(), allocate);
    m_hasWaveform.store(other.IsWaveformValid(), kRelaxed);
    m_playbackMode.store(other.GetLayerPlaybackMode(), kRelaxed);
    m_velocitySplit = other.m_velocitySplit;
    for (int p = 0; p < kNumberOfLayerParameters; ++p)
        for (int c = 0; c < kColumns; ++c) StoreRelaxed(m_parameters[p][c], LoadRelaxed(other.m_parameters[p][c]));
}

void Layer::SwapWith(Layer& other, bool allocate)
{
    if (&other == this) return;
    SwapLockWith(other);
    SwapMixWith(other);
    SwapOutputsWith(other);
    SwapAuxSendsWith(other);
    GetEffectChain().SwapWith(other.GetEffectChain(), allocate);
    m_hasWaveform.store(other.m_hasWaveform.exchange(IsWaveformValid(), kRelaxed), kRelaxed);
    m_playbackMode.store(other.m_playbackMode.exchange(GetLayerPlaybackMode(), kRelaxed), kRelaxed);
    m_velocitySplit.Swap(other.m_velocitySplit);
    for (int p = 0; p < kNumberOfLayerParameters; ++p)
        for (int c = 0; c < kColumns; ++c)
        {
            const float mine = LoadRelaxed(m_parameters[p][c]);
            StoreRelaxed(m_parameters[p][c], LoadRelaxed(other.m_parameters[p][c]));
            StoreRelaxed(other.m_parameters[p][c], mine);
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
