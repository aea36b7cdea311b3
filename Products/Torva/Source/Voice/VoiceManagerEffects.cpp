// The voice manager's effect stages: a voice's layer, pad and engine chains
// run in turn, each stage's sends added and its bus routed to its parent.
#include "VoiceManager.h"
#include "VoiceManagerBuses.h"

#include "AudioOutputs.h"
#include "Convertor.h"
#include "EffectChain.h"
#include "Engine.h"
#include "IVoiceDelegate.h"
#include "Layer.h"
#include "Pad.h"
#include "TorvaVoice.h"
#include "Track.h"
#include "VAccelerate.h"

#include <algorithm>

using VFoundation::VObjectRef;
using VA = VFoundation::VAccelerate;
using namespace VoiceManagerBuses;

namespace {
constexpr int kSources = Defines::kNumberOfQuellixSources;

// A send's level: its base unless some depth is set, else the row summed
// with the modulation values, within 0 .. 1.
float SendLevel(const AuxSendingObject& object, unsigned send, const float* values) noexcept
{
    // With no modulation set the base is returned as it is, without the clamp below.
    if (object.GetAuxSendModulationBitField(send) == 0)
        return object.GetAuxSend(send, Defines::ActualParameter);
    // Row entries of 0.5 and 0.25 against values of 1.0 and -1.0 give 0.25; a sum of 1.3 becomes
    // 1.0 and one of -0.2 becomes 0, which then counts as no send.
    float sum = 0.0f;
    for (int c = 0; c < kSources; ++c)
        sum += object.GetAuxSend(send, static_cast<Defines::QuellixSources>(c)) * values[c];
    return std::clamp(sum, 0.0f, 1.0f);
}

// Lowest and highest sample of each channel. The zero defaults matter: they are what a muted or
// silenced stage reports to its meter.
struct Levels
{
    float minLeft = 0.0f;
    float maxLeft = 0.0f;
    float minRight = 0.0f;
    float maxRight = 0.0f;
};

Levels Measure(const float* const out[2], unsigned n) noexcept
{
    Levels levels;
    if (n == 0) return levels;
    VA::MinMax(out[0], levels.minLeft, levels.maxLeft, n);
    VA::MinMax(out[1], levels.minRight, levels.maxRight, n);
    return levels;
}

// A send at 0 adds nothing: its bus is not even looked up.
bool AnySend(const float* levels) noexcept
{
    return levels[0] > 0.0f || levels[1] > 0.0f || levels[2] > 0.0f || levels[3] > 0.0f;
}
} // namespace

// Adds one stage's output to the global aux buses. Each stage calls it twice, with preFade true
// before its gain is applied and false after, and m_preFade, kept per aux bus, decides which of
// the two calls serves a bus. The out pointers already stand at the block's first sample, so start
// offsets only the aux bus.
void VoiceManager::AddSends(AuxSendingObject& object, const float* levels, bool preFade, const float* const out[2],
                            unsigned start, unsigned n) noexcept
{
    // The reciprocal of the block length, 0.015625 for 64 samples; n has to be at least 1 for it
    // to be finite.
    const float step = 1.0f / static_cast<float>(n);
    for (unsigned i = 0; i < 4; ++i)
    {
        if (m_preFade[i] != preFade || !(levels[i] > 0.0f)) continue;
        m_delegate->MarkGlobalAuxWritten(static_cast<int>(i));
        float** bus = m_delegate->GetGlobalAuxBuffer(static_cast<int>(i));
        object.ProcessAuxSend(i, out[0], out[1], bus[0] + start, bus[1] + start, m_buffers[kSendScratch],
                              m_buffers[kSendScratch + 1], levels[i], static_cast<int>(n), step);
    }
}

// Last step of the layer and pad stages: sends the faded signal to its parent or output. True
// means the audio was left in its own bus, uncleared, and the parent stage must be run on that
// bus. False means it was routed and the bus is clear for the next group.
bool VoiceManager::PassOn(AuxSendingObject& object, const float* sendLevels, const float* const out[2], int location,
                          int bus, int parentBus, bool closesParent, bool& parentWritten, unsigned start, unsigned n,
                          float** outputs) noexcept
{
    // The parent's only group, worked in place: adding it into the clear
    // parent bus would copy it there unchanged.
    const bool handOver = m_handOver && closesParent && !parentWritten && location == AudioOutputs::kParent &&
                          out[0] == m_buffers[bus] + start;
    if (handOver)
    {
        // Pre-fade sends were already added by the caller, so only the post-fade ones remain here
        // and below. parentWritten stays false because nothing went into the parent bus.
        if (AnySend(sendLevels)) AddSends(object, sendLevels, false, out, start, n);
        return true;
    }
    // Set only after the hand-over test has read it. From here on a later group of the same parent
    // has to be mixed in, as the parent bus now holds audio.
    if (location == AudioOutputs::kParent) parentWritten = true;
    // Routing and clearing can be joined only if nobody reads the signal afterwards and the chain
    // left its result in the bus itself.
    if (!AnySend(sendLevels) && out[0] == m_buffers[bus] + start)
    {
        RouteAndClear(bus, location, m_buffers[parentBus], m_buffers[parentBus + 1], start, n, outputs);
        return false;
    }
    Route(out, location, m_buffers[parentBus], m_buffers[parentBus + 1], start, n, outputs);
    // The sends still read out, which may be the bus, so the clear has to come last.
    if (AnySend(sendLevels)) AddSends(object, sendLevels, false, out, start, n);
    ClearBus(bus, start, n);
    return false;
}

// Runs the layer stage for one voice over samples start to end. parentBus is the pad bus or the
// engine bus, and the result is that of PassOn; a voice without a layer clears its bus and hands
// nothing over.
bool VoiceManager::ProcessLayerFX(TorvaVoice* voice, bool closesPad, int parentBus, unsigned start, unsigned end,
                                  float** outputs) noexcept
{
    Layer* layer = voice->GetLayer();
    const unsigned n = end - start;
    if (!layer)
    {
        ClearBus(kLayerBus, start, n);
        return false;
    }
    const float* values = voice->GetComputedModulation();
    EffectChain& chain = layer->GetEffectChain();
    // An empty chain has nothing to ask its slots.
    const bool filled = !chain.IsEmpty();
    if (filled && chain.NeedsToProcess()) chain.Update(values, nullptr, nullptr, nullptr);
    float* out[2];
    // RunChain sets out to wherever the result lies, which need not be the layer bus; all later
    // steps work through out.
    RunChain(chain, filled, m_buffers[kLayerBus], m_buffers[kLayerBus + 1], start, n, out);
    const auto e = static_cast<unsigned>(voice->GetEngine());
    const auto p = static_cast<unsigned>(voice->GetPad());
    PadState* padState = m_group.padState;
    const int layerIndex = voice->GetLayerIndex();

    float sendLevels[4] = {};
    const uint32_t set = layer->GetSetAuxSends();
    for (unsigned i = 0; i < 4; ++i)
    {
        // Bit i of the set marks a send worth evaluating: with 0101 in binary, sends 0 and 2 are
        // computed and 1 and 3 are 0. The zeros are stored in the pad state too, replacing earlier
        // values.
        sendLevels[i] = (set >> i & 1u) != 0 ? SendLevel(*layer, i, values) : 0.0f;
        if (padState) padState->SetLayerQuellixValueAux(layerIndex, static_cast<int>(i), sendLevels[i]);
    }
    // Has to precede ProcessLinearGain, which changes out in place.
    if (AnySend(sendLevels)) AddSends(*layer, sendLevels, true, out, start, n);

    const float gain = layer->GetModulatedParameterValue(Layer::Gain, values);
    const float pan = layer->GetModulatedParameterValue(Layer::Pan, values);
    // Read before the setters change gain and pan, so that NoteFaderMove gets the state from
    // before this block.
    const bool wasNeutral = layer->IsNeutral();
    layer->SetGain(gain);
    layer->SetPan(pan);
    layer->ProcessLinearGain(out[0], out[1], static_cast<int>(n));
    layer->ResetLastPan();
    layer->ResetLastGain();
    NoteFaderMove(wasNeutral, *layer);
    if (padState)
    {
        padState->SetLayerQuellixValue(layerIndex, Layer::Gain, gain);
        padState->SetLayerQuellixValue(layerIndex, Layer::Pan, pan);
    }

    const bool metered = m_group.layersMetered;
    Levels levels;
    // Silencing keeps the levels at zero, so the meter falls to 0, and the kill check below sees
    // the silent block.
    if (!IsVoiceComputedToPlay(voice))
    {
        VA::SetZero(out[0], n);
        VA::SetZero(out[1], n);
    }
    else if (metered)
        levels = Measure(out, n);
    DoDetermineKillStatus(voice, kLayerLevel, out[0], out[1], n);
    if (metered)
        m_delegate->SetLayerOutputLevel(levels.minLeft, levels.maxLeft, levels.minRight, levels.maxRight, e, p,
                                        static_cast<unsigned>(layerIndex));
    // The written flag must belong to the bus actually used as parent, since a layer can feed the
    // engine bus directly.
    return PassOn(*layer, sendLevels, out, layer->GetOutputLocation(), kLayerBus, parentBus, closesPad,
                  parentBus == kEngineBus ? m_engineBusWritten : m_padBusWritten, start, n, outputs);
}

// Runs the pad stage on the group's summed layers. The bus is a parameter because a handed-over
// layer leaves its audio in the layer bus instead of the pad bus.
bool VoiceManager::ProcessPadFX(TorvaVoice* voice, int bus, bool closesEngine, unsigned start, unsigned end,
                                float** outputs) noexcept
{
    // The pad bus is clear after this stage (or was never written).
    m_padBusWritten = false;
    const unsigned n = end - start;
    ShowPosition(*voice);
    const int e = voice->GetEngine();
    const int p = voice->GetPad();
    Pad* pad = m_group.padObject;
    if (!pad)
    {
        ClearBus(bus, start, n);
        return false;
    }
    // The modulation values come from the group here, while the layer stage takes them from the
    // voice.
    const float* values = m_group.modCompute;
    EffectChain& chain = pad->GetEffectChain();
    const bool filled = !chain.IsEmpty();
    if (filled && chain.NeedsToProcess())
        chain.Update(values, &voice->GetStep(), m_delegate->GetTrackPtr(e, static_cast<int>(voice->GetPattern()), p),
                     &voice->GetNoteStep());
    float* out[2];
    RunChain(chain, filled, m_buffers[bus], m_buffers[bus + 1], start, n, out);
    EngineState* state = m_group.engineState;

    float sendLevels[4] = {};
    const uint32_t set = pad->GetSetAuxSends();
    for (unsigned i = 0; i < 4; ++i)
    {
        // Relies on the four send items following one another in the enum, starting at Send1.
        const auto item = static_cast<Step::StepGraphItems>(Step::Send1 + static_cast<int>(i));
        const float level = (set >> i & 1u) != 0 ? SendLevel(*pad, i, values) : 0.0f;
        const float graph = voice->GetStep().GetGraphStatus(item);
        // Only a graph above its middle raises a send at 0.
        sendLevels[i] = level == 0.0f && !(graph > 0.5f) ? 0.0f : Convertor::ModulateValuePosNeg(level, graph);
        if (state) state->SetPadQuellixValueAux(p, static_cast<int>(i), sendLevels[i]);
    }
    if (AnySend(sendLevels)) AddSends(*pad, sendLevels, true, out, start, n);

    const float gain = pad->GetModulatedParameterValue(Pad::Gain, values);
    const float pan = pad->GetModulatedParameterValue(Pad::Pan, values);
    const bool wasNeutral = pad->IsNeutral();
    pad->SetGain(gain);
    pad->SetPan(pan);
    if (state)
    {
        state->SetPadQuellixValue(p, Pad::Gain, gain);
        state->SetPadQuellixValue(p, Pad::Pan, pan);
    }
    const bool metered = m_group.padsMetered;
    Levels levels;
    // Muting comes after the pre-fade sends, so those still carry the pad's signal; post-fade
    // sends, meter and kill check get silence.
    if (m_delegate->IsPadEffectivelyMuted(p, e))
    {
        VA::SetZero(out[0], n);
        VA::SetZero(out[1], n);
    }
    else
    {
        pad->ProcessLinearGain(out[0], out[1], static_cast<int>(n));
        if (metered) levels = Measure(out, n);
    }
    // Done on both paths, so a muted block also ends with the last gain and pan reset.
    pad->ResetLastGain();
    pad->ResetLastPan();
    NoteFaderMove(wasNeutral, *pad);
    DoDetermineKillStatus(voice, kPadLevel, out[0], out[1], n);
    if (metered)
        m_delegate->SetPadOutputLevel(levels.minLeft, levels.maxLeft, levels.minRight, levels.maxRight,
                                      static_cast<unsigned>(e), static_cast<unsigned>(p));
    // Layers routed straight to the engine bus set the same flag, and the pad is then mixed in
    // instead of handed over.
    return PassOn(*pad, sendLevels, out, pad->GetOutputLocation(), bus, kEngineBus, closesEngine, m_engineBusWritten,
                  start, n, outputs);
}

// Runs the engine stage, the last of the three. It has no parent to hand over to, so it returns
// nothing and leaves its bus clear on every path.
void VoiceManager::ProcessEngineFX(TorvaVoice* voice, int bus, unsigned start, unsigned end,
                                   float** outputs) noexcept
{
    // Reset for the next engine, whose first group must find its parent bus unwritten.
    m_engineBusWritten = false;
    const unsigned n = end - start;
    const int e = voice->GetEngine();
    Engine* engine = m_group.engineObject;
    if (!engine)
    {
        ClearBus(bus, start, n);
        return;
    }
    const float* values = m_group.modCompute;
    EffectChain& chain = engine->GetEffectChain();
    const bool filled = !chain.IsEmpty();
    if (filled && chain.NeedsToProcess()) chain.Update(values, nullptr, nullptr, nullptr);
    float* out[2];
    RunChain(chain, filled, m_buffers[bus], m_buffers[bus + 1], start, n, out);

    float sendLevels[4] = {};
    const uint32_t set = engine->GetSetAuxSends();
    for (unsigned i = 0; i < 4; ++i)
    {
        sendLevels[i] = (set >> i & 1u) != 0 ? SendLevel(*engine, i, values) : 0.0f;
        // The computed values are kept on the engine itself, where the layer and pad stages write
        // to a separate state object.
        engine->SetQuellixValueAux(i, sendLevels[i]);
    }
    if (AnySend(sendLevels)) AddSends(*engine, sendLevels, true, out, start, n);

    const float gain = engine->GetModulatedParameterValue(Engine::Gain, values);
    const float pan = engine->GetModulatedParameterValue(Engine::Pan, values);
    engine->SetGain(gain);
    engine->SetPan(pan);
    engine->SetQuellixValueParameter(Engine::Gain, gain);
    engine->SetQuellixValueParameter(Engine::Pan, pan);
    Levels levels;
    if (m_delegate->IsEngineEffectivelyMuted(e))
    {
        VA::SetZero(out[0], n);
        VA::SetZero(out[1], n);
    }
    else
    {
        engine->ProcessLinearGain(out[0], out[1], static_cast<int>(n));
        if (m_metering) levels = Measure(out, n);
    }
    engine->ResetLastGain();
    engine->ResetLastPan();
    if (m_metering)
        m_delegate->SetEngineOutputLevel(levels.minLeft, levels.maxLeft, levels.minRight, levels.maxRight,
                                         static_cast<unsigned>(e));
    // Runs before the solo test, so an engine kept from its output is still checked on its real
    // signal.
    DoDetermineKillStatus(voice, kEngineLevel, out[0], out[1], n);
    // While an aux bus is soloed only soloed engines reach their output.
    const bool heard = !m_delegate->IsGlobalAuxSoloed() || engine->IsSoloed();
    // An engine has no parent bus, hence the null parent pointers in both routing calls.
    if (heard && !AnySend(sendLevels) && out[0] == m_buffers[bus] + start)
    {
        RouteAndClear(bus, engine->GetOutputLocation(), nullptr, nullptr, start, n, outputs);
        return;
    }
    if (heard) Route(out, engine->GetOutputLocation(), nullptr, nullptr, start, n, outputs);
    // Not tied to heard: an unsoloed engine is dropped from its output but still feeds the aux
    // buses.
    if (AnySend(sendLevels)) AddSends(*engine, sendLevels, false, out, start, n);
    // Also needed when nothing was routed, or this engine's audio would mix into the next use of
    // the bus.
    ClearBus(bus, start, n);
}
