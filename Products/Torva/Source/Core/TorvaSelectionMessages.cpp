// Which engine, pad, layer and pattern the user works on; steps recorded live
// by the voices; MIDI-learn and host-automation bindings; the browser's
// preview output; and the report to the host of edits a host binding follows.
#include "Torva.h"

#include "Binding.h"
#include "BindingMap.h"
#include "Engine.h"
#include "EngineState.h"
#include "MessageObjects.h"
#include "MessageType.h"
#include "Pad.h"
#include "Sampler.h"
#include "StepPattern.h"
#include "StepRecordMessage.h"
#include "Track.h"
#include "VObjectWrapper.h"

#include <utility>

namespace {

using MT = MessageType::EMessageType;
using VMessaging::Message;
using SelectionWrapper = VFoundation::VObjectWrapper<std::pair<int, unsigned long>>;

using MessageObjects::InRange;
using MessageObjects::TakeObject;

} // namespace

void Torva::HandBackObjects(Message& message) noexcept
{
    for (unsigned long i = 0; i < message.GetNumberOfMessageValues(); ++i)
    {
        VFoundation::VValue& value = message.GetMessageValue(i);
        if (value.GetValueType() != VFoundation::SValue::kValueObject) continue;
        VFoundation::VObjectRef<VFoundation::VObject> object(value.ValueAsMutableObject());
        value.SetValueToBool(false);
        ReturnVObjectToPool(object);
    }
}

// --- selection

void Torva::HandleSelectionMessage(Message* message) noexcept
{
    const int engine = message->GetMessageIndex(0);
    const int pad = message->GetMessageIndex(1);
    const uint32_t type = message->GetMessageType();
    // The engine selection names no engine in its indices.
    const bool needsEngine = type != MT::e_setEngineSelections;
    if (needsEngine && (!InRange(engine, kNumEngines) || !m_engines[engine]))
    {
        HandBackObjects(*message);
        return;
    }
    EngineState& state = m_engines[needsEngine ? engine : 0]->GetEngineState();
    switch (type)
    {
    case MT::e_selectEngine: SelectEngine(static_cast<unsigned>(engine)); break;
    case MT::e_selectPad:
        if (InRange(pad, EngineState::kNumberOfPads)) SelectPad(static_cast<unsigned>(engine), static_cast<unsigned>(pad));
        break;
    case MT::e_setEngineSelections:
    case MT::e_setPadSelections:
    case MT::e_setLayerSelections:
    {
        VFoundation::VObjectRef<SelectionWrapper> wrapper = MessageObjects::TakeObject<SelectionWrapper>(*message, 0);
        if (wrapper)
        {
            const SelectionPair pair{wrapper->value.first, wrapper->value.second};
            if (type == MT::e_setEngineSelections && InRange(pair.anchor, kNumEngines))
                SetEngineSelections(pair);
            else if (type == MT::e_setPadSelections && InRange(pair.anchor, EngineState::kNumberOfPads))
                SetPadSelections(static_cast<unsigned>(engine), pair);
            else if (type == MT::e_setLayerSelections && InRange(pad, EngineState::kNumberOfPads) &&
                     InRange(pair.anchor, EngineState::kNumberOfLayers))
                SetLayerSelections(static_cast<unsigned>(engine), static_cast<unsigned>(pad), pair);
            ReturnObjectToPool(wrapper);
        }
        HandBackObjects(*message);
        RetargetSampler();
        break;
    }
    case MT::e_selectNextPad:
    {
        const int current = state.GetCurrentPad();
        SelectPad(static_cast<unsigned>(engine), current >= EngineState::kNumberOfPads - 1 ? 0u : static_cast<unsigned>(current + 1));
        break;
    }
    case MT::e_selectPreviousPad:
    {
        const int current = state.GetCurrentPad();
        SelectPad(static_cast<unsigned>(engine),
                  current <= 0 ? static_cast<unsigned>(EngineState::kNumberOfPads - 1) : static_cast<unsigned>(current - 1));
        break;
    }
    case MT::e_selectPattern:
    {
        const int pattern = message->GetMessageIndex(3);
        if (IsSlicerOpen() || !InRange(pattern, EngineState::kNumberOfPatterns)) break;
        SelectPatternForEngine(static_cast<unsigned>(engine), static_cast<unsigned>(pattern),
                               message->GetMessageValue(0).ValueAsBool());
        break;
    }
    default: break;
    }
}

void Torva::SelectEngine(unsigned engine) noexcept
{
    if (IsSlicerOpen() || engine >= static_cast<unsigned>(kNumEngines)) return;
    // Step selections do not survive an engine change.
    if (Engine* current = GetEngine(GetCurrentEngine()))
    {
        const int pattern = current->GetEngineState().GetCurrentPattern();
        if (InRange(pattern, EngineState::kNumberOfPatterns))
            if (StepPattern* steps = current->GetPatternPtr(static_cast<unsigned>(pattern)))
                steps->ClearEditorSelections();
    }
    const SelectionPair only = SelectionPair::SelectionWithAnchor(static_cast<int32_t>(engine));
    SetEngineSelections({only.anchor, only.items});
    RetargetSampler();
}

void Torva::SelectPad(unsigned engine, unsigned pad) noexcept
{
    if (engine >= static_cast<unsigned>(kNumEngines) || pad >= static_cast<unsigned>(EngineState::kNumberOfPads) ||
        !m_engines[engine])
        return;
    EngineState& state = m_engines[engine]->GetEngineState();
    if (static_cast<int>(pad) != state.GetCurrentPad())
    {
        const SelectionPair only = SelectionPair::SelectionWithAnchor(static_cast<int32_t>(pad));
        SetPadSelections(engine, {only.anchor, only.items});
        state.ClearLayerLevels(); // the layer meters start again
    }
    if (static_cast<int>(engine) == GetCurrentEngine()) RetargetSampler();
}

void Torva::RetargetSampler() noexcept
{
    if (!m_sampler) return;
    const int engine = GetCurrentEngine();
    Engine* current = GetEngine(engine);
    if (!current) return;
    const int pad = current->GetEngineState().GetCurrentPad();
    if (!InRange(pad, EngineState::kNumberOfPads)) return;
    const Pad* target = current->GetPad(static_cast<unsigned>(pad)).get();
    Sampler::Target where;
    where.engine = static_cast<uint32_t>(engine);
    where.pad = static_cast<uint32_t>(pad);
    where.layer = target ? static_cast<uint32_t>(target->GetFirstEmptyLayerIndex()) : 0;
    m_sampler->SetAutoSamplerTarget(where);
}

// --- recording

void Torva::HandleRecordingMessage(Message* message) noexcept
{
    auto* recorded = static_cast<StepRecordMessage*>(message);
    const int engine = message->GetMessageIndex(0);
    const int patternIndex = message->GetMessageIndex(3);
    const int track = message->GetMessageIndex(4);
    const int step = message->GetMessageIndex(5);
    if (!InRange(engine, kNumEngines) || !m_engines[engine] || !InRange(patternIndex, EngineState::kNumberOfPatterns) ||
        !InRange(track, static_cast<int>(StepPattern::kMaxTracks)) || step < 0)
        return;
    Engine& target = *m_engines[engine];
    if (target.GetPadMode() == Engine::x0x) return;
    const bool recording = m_timeInfo.IsRecording();
    StepPattern* pattern = target.GetPatternPtr(static_cast<unsigned>(patternIndex));
    if (recording)
    {
        // A locked pattern or track discards the step, and the editor hears nothing of it.
        if (!pattern || pattern->IsObjectLocked()) return;
        VFoundation::VObjectRef<Track>& steps =
            AllocateTrack(*pattern, static_cast<unsigned>(engine), static_cast<unsigned>(patternIndex),
                          static_cast<unsigned>(track));
        if (steps && steps->IsObjectLocked()) return;
        if (steps)
            if (Step* into = steps->GetStep(step))
            {
                into->CopyFrom(recorded->GetStep(), false);
                pattern->MonoizeSteps(static_cast<unsigned>(step), static_cast<unsigned>(track), nullptr);
            }
    }
    if (m_messagePort)
    {
        VFoundation::VObjectRef<Message> copy = m_messagePort->GetMessage(StepRecordMessage::TheClass());
        if (copy)
        {
            copy->SetMessageType(message->GetMessageType());
            for (unsigned long i = 0; i < 6; ++i) copy->SetMessageIndex(i, message->GetMessageIndex(i));
            static_cast<StepRecordMessage*>(copy.get())->GetStep().CopyFrom(recorded->GetStep(), false);
            m_messagePort->PostMessageToEditor(copy);
        }
    }
    if (recording) PostPatternChangedMessage();
}

// --- bindings

void Torva::HandleBindingMessage(Message* message) noexcept
{
    const VFoundation::VValue& value0 = message->GetMessageValue(0);
    auto notify = [this](bool names) noexcept {
        PostNoticeToEditor(MT::e_updateBindingChanged, {}, {});
        if (names) PostNoticeToEditor(MT::e_updateParameterNameChanged, {}, {});
    };
    switch (message->GetMessageType())
    {
    case MT::e_setTargetLearnBinding:
        if (VFoundation::VObjectRef<Binding> binding = MessageObjects::TakeObject<Binding>(*message, 0))
            SetPendingLearnBinding(std::move(binding));
        break;
    case MT::e_clearTargetLearnBinding:
        if (m_pendingLearnBinding) ReturnObjectToPool(m_pendingLearnBinding);
        break;
    case MT::e_removeBinding:
    {
        if (!m_bindingMap) break;
        if (m_pendingLearnBinding) ReturnObjectToPool(m_pendingLearnBinding);
        VFoundation::VObjectRef<Binding> binding = MessageObjects::TakeObject<Binding>(*message, 0);
        if (binding)
        {
            m_bindingMap->RemoveBinding(binding);
            ReturnObjectToPool(binding);
        }
        notify(true);
        break;
    }
    case MT::e_removeAllBindings:
        if (!m_bindingMap) break;
        m_bindingMap->RemoveAllBindings();
        notify(false);
        break;
    case MT::e_lockBindings:
        if (m_bindingMap) m_bindingMap->SetLocked(value0.ValueAsBool());
        break;
    case MT::e_bindToVSTParameter:
    {
        const int parameter = value0.ValueAsInt();
        VFoundation::VObjectRef<Binding> binding = MessageObjects::TakeObject<Binding>(*message, 1);
        if (!m_bindingMap || !binding || !InRange(parameter, kNumParameters))
        {
            ReturnObjectToPool(binding);
            break;
        }
        if (m_pendingLearnBinding) ReturnObjectToPool(m_pendingLearnBinding);
        m_bindingMap->AddHostBinding(static_cast<unsigned>(parameter), binding);
        ReturnObjectToPool(binding); // the map keeps its own reference
        notify(true);
        break;
    }
    case MT::e_bindToMIDICC:
    {
        const int channel = value0.ValueAsInt();
        const int controller = message->GetMessageValue(1).ValueAsInt();
        VFoundation::VObjectRef<Binding> binding = MessageObjects::TakeObject<Binding>(*message, 2);
        if (!m_bindingMap || !binding || channel < 0 || controller < 0)
        {
            ReturnObjectToPool(binding);
            break;
        }
        if (m_pendingLearnBinding) ReturnObjectToPool(m_pendingLearnBinding);
        m_bindingMap->AddMIDICCBinding(static_cast<unsigned>(channel), static_cast<unsigned>(controller), binding);
        ReturnObjectToPool(binding);
        notify(true);
        break;
    }
    case MT::e_bindingChanged:
    {
        if (!m_bindingMap) break;
        VFoundation::VObjectRef<Binding> binding = MessageObjects::TakeObject<Binding>(*message, 0);
        if (!binding) break;
        m_bindingMap->UpdateMatchingBinding(*binding);
        ReturnObjectToPool(binding);
        notify(true);
        break;
    }
    default: break; // begin and end edit, host parameters: nothing here
    }
    // Whatever a binding message carried and nobody kept goes back whole.
    HandBackObjects(*message);
}

// --- preview

void Torva::HandlePreviewMessage(Message* message) noexcept
{
    switch (message->GetMessageType())
    {
    case MT::e_setPreviewOutputLocation: m_previewOutputLocation = message->GetMessageValue(0).ValueAsInt(); break;
    case MT::e_setPreviewVolume:
    {
        const float volume = message->GetMessageValue(0).ValueAsFloat();
        m_previewOutputVolume = volume;
        PostNoticeToEditor(MT::e_updatePreviewVolume, {}, {volume});
        break;
    }
    default: break;
    }
}

// --- host automation

void Torva::HandleHostAutomationMessage(Message* message) noexcept
{
    const uint32_t type = message->GetMessageType();
    if (type == MT::e_sendBeginEdit || type == MT::e_sendEndEdit || type == MT::e_setVSTParameter ||
        type == MT::e_bindToMIDICC)
        return;
    // A binding's own message: the host already knows.
    if (!message->IsMemberOfClass(VMessaging::TMessage<6, 3>::TheClass()) || message->IsAutomationMessage()) return;
    if (!m_bindingMap) return;
    // Host bindings are stored with the pad in index 5 as well; the message
    // gets its own index back for the handlers after this one.
    const int32_t index5 = message->GetMessageIndex(5);
    message->SetMessageIndex(5, message->GetMessageIndex(1));
    const unsigned parameter = m_bindingMap->GetIndexOfHostBindingWithMatchingPrototype(message, m_scratchBinding);
    message->SetMessageIndex(5, index5);
    if (parameter >= static_cast<unsigned>(kNumParameters)) return;
    // The normalised value, read from the message with the binding's own reader.
    const Binding::Getter read = m_scratchBinding.GetGetter();
    if (!read) return;
    const float normalised = read(message);
    m_bindingMap->SetVSTParameter(parameter, normalised);
    SendAutomationToHost(static_cast<int>(parameter), normalised, false);
}
