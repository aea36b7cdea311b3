// Edits of effect slots and chains wherever a chain lives (layer, pad,
// engine, aux bus, master), and of the aux buses and the master channel.
#include "Torva.h"

#include "Effect.h"
#include "EffectChain.h"
#include "EffectParams.h"
#include "Engine.h"
#include "GlobalAux.h"
#include "Layer.h"
#include "MasterChannel.h"
#include "MessageObjects.h"
#include "MessageType.h"
#include "Pad.h"
#include "VFixedString.h"
#include "VObjectWrapper.h"

namespace {

using MT = MessageType::EMessageType;
using VMessaging::Message;
using VFoundation::VObjectRef;
using ParamsWrapper = VFoundation::VObjectWrapper<EffectParams>;
using ChainName = VFoundation::VFixedString<260>;
using AuxName = VFoundation::VFixedString<64>;

// Stands in the engine index of a message. It is negative, so it cannot be taken for an engine
// number, and it differs from the -1 that means "no pad" or "no layer" in the other two indices.
constexpr int kMasterOwner = -3;
// With this in the engine index, the pad index carries the number of the aux bus.
constexpr int kAuxOwner = -4;

Defines::QuellixSources Column(const VFoundation::VValue& value) noexcept
{
    return static_cast<Defines::QuellixSources>(value.ValueAsInt());
}

// The types that name their slot: index 3 of the panels' four-index class,
// value 0 of the main class.
bool NamesSlot(uint32_t type) noexcept
{
    // Types outside this list get slot -1 in the handler. A swap, for instance, reads its two
    // positions from its own values instead.
    switch (type)
    {
    case MT::e_setFXParameter:
    case MT::e_setAllFXParameters:
    case MT::e_setFXActive:
    case MT::e_setFXMix:
    case MT::e_setFXLevel:
    case MT::e_setFXTrim:
    case MT::e_setFXChainMix: return true;
    default: return false;
    }
}

} // namespace

// Turns the three indices of a message into the object that holds the chain. (2, -1, -1) is engine
// 2, (2, 5, -1) is its pad 5, (2, 5, 1) is layer 1 of that pad, and (-4, 0, -1) is aux bus 0. The
// two negative owners are tested first because they would otherwise be looked up as engines. The
// result can be null, so callers must test it.
EffectChainUser* Torva::GetEffectChainOwner(int engine, int pad, int layer) const noexcept
{
    if (engine == kMasterOwner) return m_masterChannel.get();
    // The bounds are checked before the array is indexed, so a bus number outside it gives null.
    if (engine == kAuxOwner) return pad >= 0 && pad < kNumGlobalAux ? m_globalAux[pad].get() : nullptr;
    if (pad == -1 && layer == -1) return GetEngine(engine);
    if (layer == -1) return GetPadPtr(engine, pad);
    return GetLayerPtr(engine, pad, layer);
}

// Finds the chain, applies one edit to it and answers with notices. The cases leave with break
// rather than return, so that the hand-back at the end is reached on every route through the
// switch.
void Torva::HandleEffectChangeMessage(Message* message) noexcept
{
    const int i0 = message->GetMessageIndex(0);
    const int i1 = message->GetMessageIndex(1);
    const int i2 = message->GetMessageIndex(2);
    const uint32_t type = message->GetMessageType();
    EffectChainUser* owner = GetEffectChainOwner(i0, i1, i2);
    if (!owner)
    {
        HandBackObjects(*message);
        return;
    }
    // This reference and the effect below are fetched before the switch. The case that swaps the
    // whole chain works through owner and uses neither of them afterwards.
    EffectChain& chain = owner->GetEffectChain();
    const bool fourIndices = message->IsKindOfClass(VMessaging::TMessage<4, 4>::TheClass());
    const int slot = !NamesSlot(type) ? -1 : fourIndices ? message->GetMessageIndex(3) : message->GetMessageValue(0).ValueAsInt();
    // Null for an empty slot, so the cases test it before use. They still post their notice when
    // it is null, which lets the editor redraw from what the chain really holds.
    Effect* effect = chain.GetEffect(slot);
    // Read once, so that one message is handled under a single transport state.
    const bool running = IsTransportRunning();
    const VFoundation::VValue& v1 = message->GetMessageValue(1);
    const VFoundation::VValue& v2 = message->GetMessageValue(2);
    // The fourth index is the slot. The value tells what changed in it: a parameter number from 0
    // up, or -1 for mix, -2 for output level, -3 for input trim and -4 for the active switch. A
    // mix edit on slot 2 therefore posts index 2 and value -1.
    auto parameterNotice = [&](int which, int value) noexcept {
        PostNoticeToEditor(MT::e_updateEffectParameter, {i0, i1, i2, which}, {value});
    };
    // The fourth index is a slot, or -1 when the chain as a whole has changed.
    auto chainNotice = [&](int which) noexcept { PostNoticeToEditor(MT::e_updateEffectChain, {i0, i1, i2, which}, {}); };

    switch (type)
    {
    case MT::e_setFXParameter:
    {
        const int parameter = message->GetMessageValue(0).ValueAsInt();
        // The sign is tested before the casts below, because -1 as an unsigned number would be
        // 4294967295.
        if (effect && parameter >= 0)
        {
            // Value 1 is the column and value 2 the amount here. The mix, level and trim cases
            // have them the other way round.
            const float value = v2.ValueAsFloat();
            effect->SetParameter(value, static_cast<unsigned>(parameter), Column(v1));
            // While the transport runs the chain's own update pushes.
            if (!running) effect->PushParameterValue(value, static_cast<unsigned>(parameter));
        }
        parameterNotice(slot, parameter);
        break;
    }
    case MT::e_setAllFXParameters:
        if (VObjectRef<ParamsWrapper> params = MessageObjects::TakeObject<ParamsWrapper>(*message, 0))
        {
            // The flag follows the rule for a single parameter: true while the transport stands
            // still. The object goes back to the pool whether or not there was an effect to use
            // it.
            if (effect) effect->SetParameters(params->value, !running);
            ReturnObjectToPool(params);
        }
        chainNotice(slot);
        break;
    case MT::e_setFXActive:
        if (effect)
        {
            const bool active = v1.ValueAsBool();
            effect->SetActive(active);
            // A playing pad chain follows its pattern's steps instead.
            const bool padChain = i0 >= 0 && i1 >= 0 && i2 == -1;
            // The lasting switch is set in every case; this one is held back for a pad chain
            // during playback. With the transport running, (0, 3, -1) gets the first call alone,
            // while layer (0, 3, 1) gets both. Testing i0 >= 0 matters because aux bus 1 arrives
            // as (-4, 1, -1), which otherwise looks like a pad.
            if (!(padChain && running)) effect->SetCurrentlyActive(active);
        }
        parameterNotice(slot, -4);
        break;
    case MT::e_setFXMix:
    case MT::e_setFXLevel:
    case MT::e_setFXTrim:
        if (effect)
        {
            const float level = v1.ValueAsFloat();
            if (type == MT::e_setFXMix)
                effect->SetMix(level, Column(v2));
            else if (type == MT::e_setFXLevel)
                effect->SetOutputLevel(level, Column(v2));
            else
                effect->SetInputTrim(level, Column(v2));
        }
        parameterNotice(slot, type == MT::e_setFXMix ? -1 : type == MT::e_setFXLevel ? -2 : -3);
        break;
    case MT::e_swapFXSlots:
        // Value 0 is the slot to move from and value 1 the slot to move to. The range checks and
        // all notices are in MoveEffectSlot.
        MoveEffectSlot(i0, i1, i2, chain, message->GetMessageValue(0).ValueAsInt(), v1.ValueAsInt());
        break;
    case MT::e_setFXChainActive:
        chain.SetActive(message->GetMessageValue(0).ValueAsBool());
        chainNotice(-1);
        break;
    case MT::e_setFXChainName:
    {
        VObjectRef<ChainName> name = MessageObjects::TakeObject<ChainName>(*message, 0);
        if (!name)
        {
            // Without a name of the right class the chain keeps its present one, and the notice
            // still answers the edit.
            parameterNotice(-1, 0);
            break;
        }
        VObjectRef<ChainName> old;
        chain.SetNameOfCurrentPreset(name, old);
        ReturnObjectToPool(old);
        ReturnObjectToPool(name);
        chainNotice(-1);
        break;
    }
    case MT::e_setFXChainMix:
        chain.SetChainMix(message->GetMessageValue(0).ValueAsFloat());
        chainNotice(slot);
        break;
    case MT::e_setEffectChain:
        if (VObjectRef<EffectChain> incoming = MessageObjects::TakeObject<EffectChain>(*message, 0))
        {
            VObjectRef<EffectChain> outgoing;
            owner->SwapEffectChain(incoming, outgoing);
            ReturnObjectToPool(outgoing);
            chainNotice(-1);
        }
        break;
    case MT::e_setEffect:
    {
        const int position = message->GetMessageValue(0).ValueAsInt();
        // No object empties the slot; an object of another class is no effect.
        VObjectRef<Effect> incoming = MessageObjects::TakeObject<Effect>(*message, 1);
        // A null reference alone is ambiguous, so Carries tells "nothing sent", which goes on to
        // empty the slot, from "wrong class", which is refused. An effect sent for a position out
        // of range has already been taken from the message, so it must go back to the pool here.
        if ((!incoming && MessageObjects::Carries(*message, 1)) || position < 0 ||
            position >= EffectChain::kNumberOfEffectSlots)
        {
            ReturnObjectToPool(incoming);
            break;
        }
        VObjectRef<Effect> outgoing;
        chain.SetEffect(position, incoming, outgoing);
        ReturnObjectToPool(outgoing);
        chainNotice(-1);
        PostNoticeToEditor(MT::e_effectInserted, {i0, i1, i2}, {position});
        break;
    }
    default: break;
    }
    HandBackObjects(*message);
}

// One layout drives the bindings, the chain and the step graphs. If one of them were left out, it
// would go on addressing effects by their old slots.
void Torva::MoveEffectSlot(int i0, int i1, int i2, EffectChain& chain, int from, int to) noexcept
{
    constexpr int kSlots = EffectChain::kNumberOfEffectSlots;
    // A refused move still posts a notice. The range must hold before the layout is built, since
    // the array has exactly kSlots entries.
    if (from == to || from < 0 || from >= kSlots || to < 0 || to >= kSlots)
    {
        PostNoticeToEditor(MT::e_updateEffectParameter, {i0, i1, i2, -1}, {0});
        return;
    }
    int layout[kSlots];
    EffectChain::GetLayoutWhenEffectIsMoved(from, to, layout);
    // Bindings, slots and, for pad and layer chains, the step graphs move together.
    if (m_bindingMap) m_bindingMap->UpdateEffectMessages(layout, i0, i1, i2);
    chain.MoveEffect(from, to, layout);
    // Engine chains, with i1 at -1, and the master and aux chains have no step graphs to rewrite.
    // The owner tests also keep -3 and -4 from indexing m_engines.
    if (i0 != kMasterOwner && i0 != kAuxOwner && i1 != -1)
    {
        m_engines[i0]->UpdatePatternsToReflectEffectMove(i1, layout);
        PostNoticeToEditor(MT::e_updatePatternGraphChanged, {i0, i1, i2, -1, i1, -1}, {i1});
    }
    // The notices follow all the changes, so an editor that reads the chain on receiving one finds
    // the finished order.
    PostNoticeToEditor(MT::e_updateEffectChain, {i0, i1, i2}, {});
    PostNoticeToEditor(MT::e_updateEffect, {i0, i1, i2}, {from});
    PostNoticeToEditor(MT::e_updateEffect, {i0, i1, i2}, {to});
    PostNoticeToEditor(MT::e_updateBindingChanged, {}, {});
    PostNoticeToEditor(MT::e_updateEffectChain, {i0, i1, i2, -1}, {});
}

// --- aux buses and master

void Torva::HandleGlobalAuxMessage(Message* message) noexcept
{
    // Index 0 is the bus number itself here, unlike in effect messages, where it is -4 and the bus
    // comes second.
    const int a = message->GetMessageIndex(0);
    if (a < 0 || a >= kNumGlobalAux || !m_globalAux[a])
    {
        HandBackObjects(*message);
        return;
    }
    GlobalAux& aux = *m_globalAux[a];
    const VFoundation::VValue& v0 = message->GetMessageValue(0);
    switch (message->GetMessageType())
    {
    case MT::e_setGlobalAuxGain: aux.SetGain(v0.ValueAsFloat()); break;
    case MT::e_muteGlobalAux:
        // The status is set before the mixer is recalculated, so that the result takes in the new
        // value. Solo below keeps the same order.
        aux.SetMuteStatus(v0.ValueAsBool());
        RecalculateMixerEffectiveMuteStatus();
        break;
    case MT::e_soloGlobalAux:
        aux.SetSoloStatus(v0.ValueAsBool());
        RecalculateMixerEffectiveMuteStatus();
        break;
    case MT::e_setGlobalAuxOutput: aux.SetOutputLocation(static_cast<AudioOutputs::EAudioOutputs>(v0.ValueAsInt())); break;
    case MT::e_setGlobalAuxPrePost: aux.SetPreFade(v0.ValueAsBool()); break;
    case MT::e_setGlobalAuxName:
        if (VObjectRef<AuxName> name = MessageObjects::TakeObject<AuxName>(*message, 0))
        {
            aux.SetName(name->CString());
            ReturnObjectToPool(name);
            PostNoticeToEditor(MT::e_updateGlobalAuxNameChanged, {a}, {});
        }
        break;
    default: break;
    }
    // Sent for each type that gets this far, so a rename posts two notices.
    PostNoticeToEditor(MT::e_updateGlobalAux, {a}, {});
    HandBackObjects(*message);
}

void Torva::HandleMasterMessage(Message* message) noexcept
{
    if (!m_masterChannel) return;
    const float value = message->GetMessageValue(0).ValueAsFloat();
    switch (message->GetMessageType())
    {
    case MT::e_setMasterChannelGain:
        m_masterChannel->SetGain(value);
        // Sends back the gain as the channel now reports it, whereas the pitch notice repeats the
        // value received.
        PostNoticeToEditor(MT::e_updateMasterGain, {}, {m_masterChannel->GetGain()});
        break;
    case MT::e_setMasterChannelTune:
        m_masterChannel->SetPitch(value);
        PostNoticeToEditor(MT::e_updateMasterPitch, {}, {value});
        break;
    default: break;
    }
}
