// Edits of pads and layers: the addressed one and, when it is selected, the
// whole selection; relative moves for the continuous values; whole pads and
// layers swapped in from the loaders, the clipboard and undo.
#include "Torva.h"

#include "CombFilter.h"
#include "CombLines.h"
#include "Engine.h"
#include "EngineState.h"
#include "Layer.h"
#include "MessageObjects.h"
#include "MessageType.h"
#include "Pad.h"
#include "PadState.h"
#include "VColour.h"
#include "VFixedString.h"
#include "VoiceManager.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

using MT = MessageType::EMessageType;
using VMessaging::Message;
using VFoundation::VObjectRef;
using Name = VFoundation::VFixedString<64>;
using VCtrl::VColour;

// Applies editor and automation messages to pads and layers. Each handler first checks the
// address, then picks a case, which works on the addressed object alone or runs a change through
// forTargets over the selection. Changes are followed by notices so the editor can read the new
// state. Parameters and sends set the addressed object outright and shift the rest of the
// selection by the same distance. Objects carried in a message are taken out by the case that uses
// them, and what remains is handed back at the end, so a case must leave by break and not by
// return.
constexpr int kPads = static_cast<int>(Pad::kNumberOfPads);
constexpr int kLayers = static_cast<int>(Pad::kNumberOfLayers);

// Used before an integer from a message becomes an index or an enum value.
bool InRange(int index, int count) noexcept
{
    return index >= 0 && index < count;
}

Defines::QuellixSources Column(const VFoundation::VValue& value) noexcept
{
    // The number is cast as it stands, with no range check here.
    return static_cast<Defines::QuellixSources>(value.ValueAsInt());
}

// A relative move keeps base values in 0 .. 1 and depths in -1 .. 1.
float Limit(float value, Defines::QuellixSources column) noexcept
{
    // With a move of 0.3, a base value of 0.9 stops at 1.0. A depth of -0.9 moved by -0.3 stops at
    // -1.0, while a base value would stop at 0.
    return std::clamp(value, column == Defines::ActualParameter ? 0.0f : -1.0f, 1.0f);
}

// Automation sends modes as 0 .. 1; the count of steps above 0 scales them.
int ModeValue(const Message& message, int steps) noexcept
{
    // Editor messages carry the mode number itself. With five modes, steps is 4: an automation
    // value of 0.5 gives mode 2, and 0.125 gives 0.5, which lround takes up to 1.
    if (!message.IsAutomationMessage()) return message.GetMessageValue(0).ValueAsInt();
    return static_cast<int>(std::lround(message.GetMessageValue(0).ValueAsFloat() * static_cast<float>(steps)));
}

// v x (frames - 1), rounded half away from zero.
uint32_t PositionOf(float v, uint32_t frames) noexcept
{
    // For 1000 frames, 1.0 lands on 999, the last frame, and 0.5 on 499.5, rounded to 500. The
    // subtraction is done in double, so 0 frames gives -1 and ends as position 0 instead of
    // wrapping round.
    const double product = static_cast<double>(v) * (static_cast<double>(frames) - 1.0);
    const double rounded = std::trunc(product + (product < 0.0 ? -0.5 : 0.5));
    // The upper limit keeps the value within uint32_t, since casting a larger double would be
    // undefined.
    return rounded <= 0.0 ? 0u : static_cast<uint32_t>(std::min(rounded, 4294967295.0));
}

uint32_t FrameValue(const VFoundation::VValue& value) noexcept
{
    // Without the max, -1 would turn into 4294967295.
    return static_cast<uint32_t>(std::max(value.ValueAsInt(), 0));
}

} // namespace

// --- targets

int Torva::GetPadTargets(const Message& message, int engine, int pad,
                         std::array<VObjectRef<Pad>, 64>& out) const noexcept
{
    // Fills out and returns the number of targets, 0 if the pad does not exist. Automation reaches
    // only the addressed pad. An edit by hand spreads to the selection if the pad is part of it or
    // edit-all is on. The pad index is a shift count here, so it must be valid; HandlePadMessage
    // turns away a pad it cannot find before it asks for targets.
    unsigned long mask = 0;
    GetSelectionOptions(engine, mask);
    if (!message.IsAutomationMessage() && (((mask >> pad) & 1ul) || GetEditAllPads()))
        return GetSelectedPads(engine, mask, out);
    out[0] = GetPad(engine, pad);
    return out[0] ? 1 : 0;
}

int Torva::GetLayerTargets(const Message& message, int engine, int pad, int layer,
                           std::array<VObjectRef<Layer>, 512>& out) const noexcept
{
    // Works like GetPadTargets, but the selection is a pair of masks, so the selected layers are
    // gathered across the selected pads and not just in the addressed one.
    unsigned long padMask = 0;
    unsigned long layerMask = 0;
    GetSelectionOptions(engine, pad, padMask, layerMask);
    const uint32_t type = message.GetMessageType();
    bool selection = false;
    if (message.IsAutomationMessage())
        selection = (type >= MT::e_setLayerCutMode && type <= MT::e_setLayerSolo) || type == MT::e_setLayerSendDepth;
    else
        selection = ((layerMask >> layer) & 1ul) || GetEditAllLayers();
    if (selection) return GetSelectedLayers(engine, padMask, layerMask, out);
    out[0] = GetLayer(engine, pad, layer);
    return out[0] ? 1 : 0;
}

// --- pads

void Torva::HandlePadMessage(Message* message) noexcept
{
    const int e = message->GetMessageIndex(0);
    const int p = message->GetMessageIndex(1);
    const uint32_t type = message->GetMessageType();
    Engine* engine = GetEngine(e);
    // Only the unlock of every pad names no pad.
    if (!engine || (type != MT::e_unlockAllPads && !GetPadPtr(e, p)))
    {
        // Objects in a refused message still have to go back, or nobody would return them.
        HandBackObjects(*message);
        return;
    }
    const int typeValue = static_cast<int>(type);
    // A reference into the message, so it shows what value 0 holds at the time it is read.
    const VFoundation::VValue& v0 = message->GetMessageValue(0);
    std::array<VObjectRef<Pad>, 64> targets;
    auto forTargets = [&](auto&& change) noexcept {
        // The targets are looked up anew on each call, and the references held in the array keep
        // the pads alive while the change runs. The loop also ends at the first empty entry.
        const int n = GetPadTargets(*message, e, p, targets);
        for (int i = 0; i < n && targets[static_cast<size_t>(i)]; ++i) change(*targets[static_cast<size_t>(i)]);
    };
    auto settingNotice = [&](const Pad& pad) noexcept {
        // Addressed to the pad that was changed, not the one in the message. The message type
        // travels as the value and tells the editor which setting moved.
        PostNoticeToEditor(MT::e_updatePadSetting, {e, static_cast<int>(pad.GetPadIndex())}, {typeValue});
    };
    auto padNotice = [&](const Pad& pad) noexcept {
        PostNoticeToEditor(MT::e_updatePad, {e, static_cast<int>(pad.GetPadIndex())}, {});
    };

    switch (type)
    {
    case MT::e_setPadName:
        // A name goes to the addressed pad alone, even when a selection exists.
        if (VObjectRef<Name> name = MessageObjects::TakeObject<Name>(*message, 0))
        {
            engine->GetPadPtr(static_cast<unsigned>(p))->SetName(*name);
            PostNoticeToEditor(MT::e_updatePadSetting, {e, p}, {typeValue});
            ReturnObjectToPool(name);
        }
        break;
    case MT::e_setPadColour:
        if (VObjectRef<VColour> colour = MessageObjects::TakeObject<VColour>(*message, 0))
        {
            forTargets([&](Pad& pad) noexcept {
                pad.SetPadColour(*colour);
                settingNotice(pad);
            });
            // Edit-all works on the selection, which may leave out the addressed pad; this notice
            // reaches the editor for that pad as well.
            PostNoticeToEditor(MT::e_updatePadSetting, {e, p}, {typeValue});
            // Returned only after the loop, because each target reads the same colour object.
            ReturnObjectToPool(colour);
        }
        break;
    case MT::e_lockPad:
        forTargets([&](Pad& pad) noexcept {
            pad.SetLockState(v0.ValueAsBool());
            padNotice(pad);
        });
        break;
    case MT::e_unlockAllPads:
        // Goes through the pads directly, since p is unchecked for this type and must not be used.
        for (unsigned i = 0; i < Pad::kNumberOfPads; ++i)
            if (Pad* pad = engine->GetPadPtr(i))
            {
                pad->SetLockState(false);
                padNotice(*pad);
            }
        break;
    case MT::e_mutePad:
    case MT::e_soloPad:
        forTargets([&](Pad& pad) noexcept {
            const int index = static_cast<int>(pad.GetPadIndex());
            // The setter already recalculates the marks of all engines if the switch changes, so
            // the voices are updated after it. The notice is posted even if the pad already had
            // that state.
            if (type == MT::e_mutePad)
                SetPadMuteStatus(index, e, v0.ValueAsBool());
            else
                SetPadSoloStatus(index, e, v0.ValueAsBool());
            if (m_voiceManager) m_voiceManager->UpdateComputedMuteAndSolo(e, index, -1);
            settingNotice(pad);
        });
        break;
    case MT::e_setPadParameter:
    case MT::e_setPadSendLevel:
    {
        // The two messages lay out their values differently. A send has row, level, column; a
        // parameter has level, row, column. With a parameter message, row holds a truncated level
        // and is not used.
        const bool send = type == MT::e_setPadSendLevel;
        const int row = v0.ValueAsInt(); // the parameter, or the aux send
        const float value = message->GetMessageValue(1).ValueAsFloat();
        // The parameter's value is value 0, its row value 1.
        const float newValue = send ? value : v0.ValueAsFloat();
        const int parameter = send ? row : message->GetMessageValue(1).ValueAsInt();
        const Defines::QuellixSources column = Column(message->GetMessageValue(2));
        // Checked before the lambdas run, as they cast the row to an index or enum value without a
        // test of their own.
        if (send ? !InRange(row, AuxSendingObject::kNumberOfAuxSends)
                 : !InRange(parameter, Pad::kNumberOfPadParameters))
            break;
        auto get = [&](const Pad& pad) noexcept {
            return send ? pad.GetAuxSend(static_cast<unsigned>(row), column)
                        : pad.GetParameter(static_cast<Pad::PadParameters>(parameter), column);
        };
        auto set = [&](Pad& pad, float cell) noexcept {
            if (send)
                pad.SetAuxSend(static_cast<unsigned>(row), cell, column);
            else
                pad.SetParameter(static_cast<Pad::PadParameters>(parameter), cell, column);
            PostNoticeToEditor(send ? MT::e_updatePadSends : MT::e_updatePadParameter,
                               {e, static_cast<int>(pad.GetPadIndex())}, {send ? row : parameter});
        };
        // The addressed pad takes the value as sent, whether or not it is among the targets.
        Pad& addressed = *engine->GetPadPtr(static_cast<unsigned>(p));
        const float old = get(addressed);
        set(addressed, newValue);
        // Read back rather than taken from newValue, so the others follow the distance the pad
        // really moved. If it goes from 0.5 to 0.8, a pad at 0.2 goes to 0.5 and one at 0.9 stops
        // at 1.0.
        const float delta = get(addressed) - old;
        forTargets([&](Pad& pad) noexcept {
            // The addressed pad has already moved and would otherwise shift twice.
            if (&pad != &addressed) set(pad, Limit(get(pad) + delta, column));
        });
        break;
    }
    case MT::e_setPadOutput:
        forTargets([&](Pad& pad) noexcept {
            pad.SetOutputLocation(static_cast<AudioOutputs::EAudioOutputs>(v0.ValueAsInt()));
            settingNotice(pad);
        });
        break;
    case MT::e_setPadOutputNoSelection:
        engine->GetPadPtr(static_cast<unsigned>(p))
            ->SetOutputLocation(static_cast<AudioOutputs::EAudioOutputs>(v0.ValueAsInt()));
        // The editor knows this setting by the selection form's type.
        PostNoticeToEditor(MT::e_updatePadSetting, {e, p}, {static_cast<int>(MT::e_setPadOutput)});
        break;
    case MT::e_setPadLayerMode:
    case MT::e_setPadLayerMode01:
    {
        // The second form carries 0 .. 1 over modes 0 to 4, so 0.5 gives 2 and 1.0 gives 4.
        const int mode = type == MT::e_setPadLayerMode
                             ? v0.ValueAsInt()
                             : static_cast<int>(std::lround(v0.ValueAsFloat() * 4.0f));
        forTargets([&](Pad& pad) noexcept {
            pad.SetLayerMode(static_cast<Pad::EPadLayerMode>(mode));
            settingNotice(pad);
        });
        break;
    }
    case MT::e_setPadLinkage:
    {
        const int linked = v0.ValueAsInt();
        // The linked pad comes from the message and has not been covered by the address check at
        // the top.
        if (!InRange(linked, kPads)) break;
        forTargets([&](Pad& pad) noexcept {
            pad.SetLink(static_cast<unsigned>(linked), message->GetMessageValue(1).ValueAsBool());
            settingNotice(pad);
        });
        break;
    }
    case MT::e_setPad: ReplacePad(*message, e, p); break;
    case MT::e_autoVelocitySplitPad:
        forTargets([&](Pad& pad) noexcept {
            pad.AutoVelocitySplit();
            padNotice(pad);
        });
        break;
    case MT::e_autoVelocityCross:
        forTargets([&](Pad& pad) noexcept {
            pad.AutoVelocityCross(v0.ValueAsFloat());
            padNotice(pad);
        });
        break;
    default: break;
    }
    // Reached from all cases. It returns, for example, an object of the wrong class that
    // TakeObject left in the message.
    HandBackObjects(*message);
}

// The caller must have checked that engine e exists, because it is dereferenced here without a
// test.
void Torva::ReplacePad(Message& message, int e, int p) noexcept
{
    // Every voice of the engine stops, whatever the message carries.
    if (m_voiceManager) m_voiceManager->KillVoicesOnEngine(e);
    VObjectRef<Pad> incoming = MessageObjects::TakeObject<Pad>(message, 0);
    // The pad stays as it was, but its engine has already gone silent.
    if (!incoming) return;
    Engine& engine = *m_engines[e];
    VObjectRef<Pad> outgoing;
    // The old pad comes out in the same step as the new one goes in, and is then passed to the
    // pool rather than released here.
    engine.SwapPad(static_cast<unsigned>(p), incoming, outgoing);
    ReturnObjectToPool(outgoing);
    PadState& state = engine.GetEngineState().GetPadState(static_cast<unsigned>(p));
    // The display settings belonged to the layers of the old pad and would not fit the new ones.
    for (int layer = 0; layer < kLayers; ++layer) state.SetLayerWaveDisplaySettings(layer, {});
    PostNoticeToEditor(MT::e_updatePad, {e, p}, {});
    PostNoticeToEditor(MT::e_updateEffectChain, {e, p}, {});
    // The new pad brings its own mute and solo switches, and a solo among them can change marks in
    // other engines. It must therefore follow the swap.
    RecalculateMixerEffectiveMuteStatus();
}

// --- layers

void Torva::HandleLayerMessage(Message* message) noexcept
{
    const int e = message->GetMessageIndex(0);
    const int p = message->GetMessageIndex(1);
    const int l = message->GetMessageIndex(2);
    const uint32_t type = message->GetMessageType();
    Pad* pad = GetPadPtr(e, p);
    // The pad must exist and the slot number must be valid, but the slot itself may be empty. The
    // cases below therefore test addressed before they use it.
    if (!pad || !InRange(l, kLayers))
    {
        HandBackObjects(*message);
        return;
    }
    const int typeValue = static_cast<int>(type);
    const VFoundation::VValue& v0 = message->GetMessageValue(0);
    Layer* addressed = pad->GetLayerPtr(static_cast<unsigned>(l));
    std::array<VObjectRef<Layer>, 512> targets;
    auto forTargets = [&](auto&& change) noexcept {
        const int n = GetLayerTargets(*message, e, p, l, targets);
        for (int i = 0; i < n && targets[static_cast<size_t>(i)]; ++i) change(*targets[static_cast<size_t>(i)]);
    };
    // A notice on the layer's own pad and slot, with a value or none.
    auto notice = [&](uint32_t noticeType, const Layer& layer, int value, bool withValue) noexcept {
        const int padIndex = static_cast<int>(layer.GetPadIndex());
        const int layerIndex = static_cast<int>(layer.GetLayerIndex());
        if (withValue)
            PostNoticeToEditor(noticeType, {e, padIndex, layerIndex}, {value});
        else
            PostNoticeToEditor(noticeType, {e, padIndex, layerIndex}, {});
    };
    auto settingNotice = [&](const Layer& layer) noexcept { notice(MT::e_updateLayerSetting, layer, typeValue, true); };
    auto layerNotice = [&](const Layer& layer) noexcept { notice(MT::e_updateLayer, layer, 0, false); };
    // A base gain or pan moved on a silent layer starts its next ramp there.
    auto settleMix = [&](Layer& layer, int parameter, Defines::QuellixSources column) noexcept {
        if (column != Defines::ActualParameter || (parameter != Layer::Gain && parameter != Layer::Pan)) return;
        // Without a voice manager the check is passed over and the last gain and pan are reset.
        if (m_voiceManager && m_voiceManager->GetNumberOfVoicesPlayingLayer(
                                  e, static_cast<int>(layer.GetPadIndex()), static_cast<int>(layer.GetLayerIndex())) != 0)
            return;
        layer.ResetLastGain();
        layer.ResetLastPan();
    };
    // A layer switched to stretching: the editor tick makes its engines; to
    // the comb: the editor tick backs the voices' comb lines.
    auto askStretch = [&](const Layer& layer, int parameter) noexcept {
        // Both tests read the layer's present state, so this has to run after the new value is
        // stored.
        if ((parameter == Layer::TimestretchActive || parameter == Layer::TimestretchMode) && m_voiceManager)
            m_voiceManager->RequestTimeStretch(VoiceManager::TimeStretchOptionsOf(layer));
        if ((parameter == Layer::FilterActive || parameter == Layer::FilterAlgorithm) && CombLines::UsedBy(layer))
            CombFilter::RequestBacking();
    };
    // Set by the cases that can change a layer's switches as a whole. The voices are then updated
    // once after the switch and not once per target.
    bool muteAndSoloOfAll = false;

    switch (type)
    {
    case MT::e_setLayerName:
        if (VObjectRef<Name> name = MessageObjects::TakeObject<Name>(*message, 0))
        {
            if (addressed)
            {
                addressed->SetName(name->CString());
                settingNotice(*addressed);
            }
            // Returned even if the slot was empty and nobody took the name.
            ReturnObjectToPool(name);
        }
        break;
    case MT::e_setLayerParameter:
    case MT::e_setLayerSendDepth:
    {
        const bool send = type == MT::e_setLayerSendDepth;
        const int row = v0.ValueAsInt(); // the parameter, or the aux send
        const float value = message->GetMessageValue(1).ValueAsFloat();
        const Defines::QuellixSources column = Column(message->GetMessageValue(2));
        if (send ? !InRange(row, AuxSendingObject::kNumberOfAuxSends)
                 : !InRange(row, Layer::kNumberOfLayerParameters))
            break;
        // A send on an empty slot moves nothing.
        if (send && !addressed) break;
        const auto parameter = static_cast<Layer::LayerParameters>(row);
        auto get = [&](const Layer& layer) noexcept {
            return send ? layer.GetAuxSend(static_cast<unsigned>(row), column)
                        : layer.GetLayerParameter(parameter, column);
        };
        auto set = [&](Layer& layer, float cell) noexcept {
            if (send)
            {
                layer.SetAuxSend(static_cast<unsigned>(row), cell, column);
                notice(MT::e_updateLayerSends, layer, row, true);
                return;
            }
            // The order matters: settling and stretching look at the stored value, and the notice
            // comes last so the editor finds the finished state.
            layer.SetLayerParameter(parameter, cell, column);
            settleMix(layer, row, column);
            askStretch(layer, row);
            notice(MT::e_updateLayerParameter, layer, row, true);
        };
        // Stays 0 for an empty slot. The selected layers are then written with their own values
        // and still post notices, but do not move.
        float delta = 0.0f;
        if (addressed)
        {
            const float old = get(*addressed);
            set(*addressed, value);
            // As with pads, this is the move after the layer applied its limits. If 0.9 is sent up
            // to 1.5 and the layer stops at 1.0, the others move by 0.1.
            delta = get(*addressed) - old;
        }
        forTargets([&](Layer& layer) noexcept {
            if (&layer == addressed) return;
            // The layer limits its own cells; sends are limited here.
            set(layer, send ? Limit(get(layer) + delta, column) : get(layer) + delta);
        });
        break;
    }
    case MT::e_resetLayerParameter:
    case MT::e_resetParameterModulation:
    {
        const int row = v0.ValueAsInt();
        if (!InRange(row, Layer::kNumberOfLayerParameters)) break;
        const auto parameter = static_cast<Layer::LayerParameters>(row);
        const bool modulation = type == MT::e_resetParameterModulation;
        // A modulation reset carries row and column and writes 0. A parameter reset carries row,
        // value and column.
        const Defines::QuellixSources column = Column(message->GetMessageValue(modulation ? 1 : 2));
        const float value = modulation ? 0.0f : message->GetMessageValue(1).ValueAsFloat();
        // Every target gets the same value here; nothing is moved relative to the addressed layer.
        forTargets([&](Layer& layer) noexcept {
            // Hold times have their own reset, so the value in the message is not used for these
            // two rows.
            if (!modulation && (parameter == Layer::AmpEnvHold || parameter == Layer::FreeEnvHold))
                layer.ResetHoldTime(false, parameter == Layer::AmpEnvHold, parameter == Layer::FreeEnvHold);
            else
                layer.SetLayerParameter(parameter, value, column);
            if (!modulation) settleMix(layer, row, column);
            askStretch(layer, row);
            notice(MT::e_updateLayerParameter, layer, row, true);
        });
        break;
    }
    case MT::e_setLayerCutMode:
    {
        const int mode = ModeValue(*message, Layer::kNumberOfCutModes - 1);
        forTargets([&](Layer& layer) noexcept {
            // A mode outside the range leaves the layer unchanged, though the notice still goes
            // out. The relaxed store makes the change atomic without ordering other writes around
            // it.
            if (InRange(mode, Layer::kNumberOfCutModes)) layer.m_cutMode.store(mode, std::memory_order_relaxed);
            settingNotice(layer);
        });
        break;
    }
    case MT::e_setLayerPlayMode:
    case MT::e_setLayerSynthesisMode:
    {
        const bool play = type == MT::e_setLayerPlayMode;
        // The highest mode number differs between the two, and ModeValue needs the right one to
        // scale automation.
        const int mode = ModeValue(*message, play ? Layer::kNumberOfPlaybackModes - 1 : Layer::kNumberOfSynthesisModes - 1);
        forTargets([&](Layer& layer) noexcept {
            if (play)
                layer.SetLayerPlaybackMode(mode);
            else
                layer.SetLayerSynthesisMode(mode);
            settingNotice(layer);
        });
        break;
    }
    case MT::e_setLayerOutput:
        forTargets([&](Layer& layer) noexcept {
            layer.SetOutputLocation(static_cast<AudioOutputs::EAudioOutputs>(v0.ValueAsInt()));
            settingNotice(layer);
        });
        break;
    case MT::e_setLayerOutputNoSelection:
        // This form skips the selection, and an empty slot posts nothing.
        if (!addressed) break;
        addressed->SetOutputLocation(static_cast<AudioOutputs::EAudioOutputs>(v0.ValueAsInt()));
        settingNotice(*addressed);
        break;
    case MT::e_setLayerReverseStatus:
    case MT::e_setLayerPhasePosition:
    case MT::e_setLayerEnvelopeTracking:
    {
        const bool on = v0.ValueAsBool();
        forTargets([&](Layer& layer) noexcept {
            if (type == MT::e_setLayerReverseStatus)
                layer.SetReversed(on);
            else if (type == MT::e_setLayerPhasePosition)
                layer.SetPhasePosition(on ? Layer::kPhaseInverted : Layer::kPhaseNormal);
            else
                layer.SetEnvTracksPitch(on);
            settingNotice(layer);
        });
        break;
    }
    case MT::e_setLayerLock:
        forTargets([&](Layer& layer) noexcept {
            layer.SetLockState(v0.ValueAsBool());
            // Uses the whole-layer notice but adds the message type, which layerNotice would leave
            // out.
            notice(MT::e_updateLayer, layer, typeValue, true);
        });
        break;
    case MT::e_setLayerMute:
    case MT::e_setLayerSolo:
        forTargets([&](Layer& layer) noexcept {
            // Taken from the layer, since targets can lie in pads other than the addressed one.
            const int padIndex = static_cast<int>(layer.GetPadIndex());
            const int layerIndex = static_cast<int>(layer.GetLayerIndex());
            if (type == MT::e_setLayerMute)
                SetLayerMuteStatus(layerIndex, padIndex, e, v0.ValueAsBool());
            else
                SetLayerSoloStatus(layerIndex, padIndex, e, v0.ValueAsBool());
            if (m_voiceManager) m_voiceManager->UpdateComputedMuteAndSolo(e, padIndex, layerIndex);
            settingNotice(layer);
        });
        break;
    case MT::e_setLayerAudioFileStartSample:
    case MT::e_setLayerAudioFileEndSample:
    case MT::e_setLayerAudioFileLoopStartSample:
    case MT::e_setLayerAudioFileLoopEndSample:
    case MT::e_setLayerAudioFileStartSample01:
    case MT::e_setLayerAudioFileEndSample01:
    case MT::e_setLayerAudioFileLoopStartSample01:
    case MT::e_setLayerAudioFileLoopEndSample01:
        // Play points go to the addressed layer only, as they are measured against the frames of
        // that layer's own file.
        if (addressed) SetLayerPlayPoint(*message, e, p, *addressed);
        break;
    case MT::e_setLayerVelocitySplitMin:
    case MT::e_setLayerVelocitySplitMinTurnover:
    case MT::e_setLayerVelocitySplitMax:
    case MT::e_setLayerVelocitySplitMaxTurnover:
    {
        // Negative input becomes 0 before the cast, which would otherwise make a huge velocity of
        // it.
        const auto velocity = static_cast<unsigned>(std::max(v0.ValueAsInt(), 0));
        forTargets([&](Layer& layer) noexcept {
            LayerVelocitySplit& split = layer.GetVelocitySplit();
            if (type == MT::e_setLayerVelocitySplitMin)
                split.SetLowestVelocityValue(velocity);
            else if (type == MT::e_setLayerVelocitySplitMinTurnover)
                split.SetLowTurnOverVelocityValue(velocity);
            else if (type == MT::e_setLayerVelocitySplitMax)
                split.SetHighestVelocityValue(velocity);
            else
                split.SetHighTurnOverVelocityValue(velocity);
            settingNotice(layer);
        });
        break;
    }
    case MT::e_setLayer:
        ReplaceLayer(*message, e, p, l);
        // Set even if ReplaceLayer refused the object; the extra update changes no switch.
        muteAndSoloOfAll = true;
        break;
    case MT::e_resetSingleLayer:
        if (!addressed) break;
        addressed->ResetStateParameters(false);
        layerNotice(*addressed);
        muteAndSoloOfAll = true;
        break;
    case MT::e_resetLayer:
        forTargets([&](Layer& layer) noexcept {
            layer.ResetStateParameters(false);
            layerNotice(layer);
        });
        muteAndSoloOfAll = true;
        break;
    case MT::e_resetLayerEnvelopes:
        forTargets([&](Layer& layer) noexcept {
            layer.ResetEnvelopeState();
            layerNotice(layer);
        });
        break;
    case MT::e_resetLayerHoldTime:
        if (!addressed) break;
        addressed->ResetHoldTime(false, true, true);
        layerNotice(*addressed);
        break;
    case MT::e_tuneLayer:
    {
        // Read once, so all targets are tuned to the same tempo.
        const auto tempo = static_cast<float>(GetTempo());
        forTargets([&](Layer& layer) noexcept {
            layer.TuneToBPM(tempo);
            layerNotice(layer);
        });
        break;
    }
    case MT::e_copyLayer:
        if (VObjectRef<Layer> source = MessageObjects::TakeObject<Layer>(*message, 0))
        {
            if (addressed)
            {
                // Copies into the layer already in the slot, so the object itself stays, in
                // contrast to e_setLayer, which swaps it.
                addressed->CopyFrom(*source);
                layerNotice(*addressed);
                PostNoticeToEditor(MT::e_updatePad, {e, p}, {});
                muteAndSoloOfAll = true;
            }
            ReturnObjectToPool(source);
        }
        break;
    default: break; // modulation depth and destination: nothing
    }
    // Runs after the cases have finished with the layers, so the voices are computed from the new
    // switches.
    if (muteAndSoloOfAll && m_voiceManager) m_voiceManager->UpdateComputedMuteAndSolo(-2, -2, -2);
    HandBackObjects(*message);
}

// Two flags drawn from the type choose among four markers: loop picks the marker pair, start picks
// the end of it. The caller passes only the eight play-point types and an existing layer.
void Torva::SetLayerPlayPoint(const Message& message, int e, int p, Layer& layer) noexcept
{
    const uint32_t type = message.GetMessageType();
    const VFoundation::VValue& v0 = message.GetMessageValue(0);
    const AudioFile* file = layer.GetAudioFilePtr();
    // Depends on the four 0 .. 1 types standing after the four plain ones in the enum.
    const bool normalised = type >= MT::e_setLayerAudioFileStartSample01;
    const bool loop = type == MT::e_setLayerAudioFileLoopStartSample || type == MT::e_setLayerAudioFileLoopEndSample ||
                      type == MT::e_setLayerAudioFileLoopStartSample01 ||
                      type == MT::e_setLayerAudioFileLoopEndSample01;
    const bool start = type == MT::e_setLayerAudioFileStartSample || type == MT::e_setLayerAudioFileLoopStartSample ||
                       type == MT::e_setLayerAudioFileStartSample01 ||
                       type == MT::e_setLayerAudioFileLoopStartSample01;
    // Without a file there is nothing to place a point in.
    if (file)
    {
        const uint32_t frames = file->GetNumberOfFrames();
        uint32_t point = normalised ? PositionOf(v0.ValueAsFloat(), frames) : FrameValue(v0);
        // Plain start and end points may reach the frame count itself, one past the last frame.
        // Loop points are passed on as sent.
        if (!normalised && !loop) point = std::min(point, frames);
        AudioFileMarkers& markers = loop ? layer.GetLoopMarkers() : layer.GetStartEndMarkers();
        if (start)
            markers.SetStartSample(point);
        else
            markers.SetEndSample(point);
    }
    // Runs without a file too, and the notice follows it so the editor reads the updated markers.
    layer.UpdateAllAudioMarkers();
    PostNoticeToEditor(MT::e_updateLayerPlayPoints, {e, p, static_cast<int>(layer.GetLayerIndex())},
                       {static_cast<int>(type)});
}

void Torva::ReplaceLayer(Message& message, int e, int p, int l) noexcept
{
    // No object empties the slot; an object of another class is no layer.
    VObjectRef<Layer> incoming = MessageObjects::TakeObject<Layer>(message, 0);
    // The refused object is still in the message, and HandleLayerMessage hands it back at its end.
    if (!incoming && MessageObjects::Carries(message, 0)) return;
    Pad& pad = *m_engines[e]->GetPadPtr(static_cast<unsigned>(p));
    VObjectRef<Layer> outgoing;
    // An empty incoming reference goes through the same swap and leaves the slot without a layer.
    pad.SwapLayer(static_cast<unsigned>(l), incoming, outgoing);
    // A voice still playing the old layer holds it and hands it back when stolen.
    ReturnObjectToPool(outgoing);
    // The view settings of the old layer are cleared for this slot only; the other layers of the
    // pad keep theirs.
    m_engines[e]->GetEngineState().GetPadState(static_cast<unsigned>(p)).SetLayerWaveDisplaySettings(l, {});
    PostNoticeToEditor(MT::e_updateLayer, {e, p, l}, {});
    PostNoticeToEditor(MT::e_updatePad, {e, p}, {});
}
