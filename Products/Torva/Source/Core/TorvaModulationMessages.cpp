// The sixteen global modulation-source slots and the polarity of the 29
// sources, changed only by the modulation editor's messages. Modulators and
// names are built on the editor side and only carried in; whatever the audio
// side lets go of goes back there.
#include "Torva.h"
#include "RelaxedCell.h"

#include "EditNotice.h"
#include "Engine.h"
#include "MessageType.h"
#include "Modulator.h"
#include "VFixedString.h"

namespace {

using MT = MessageType::EMessageType;
using VMessaging::Message;
using Name = VFoundation::VFixedString<64>;

// The object of value `position`, taken out of the message, or empty when it
// holds none of that class.
template <class T>
VFoundation::VObjectRef<T> TakeObject(Message& message, unsigned long position, bool& carried) noexcept
{
    VFoundation::VValue& value = message.GetMessageValue(position);
    carried = value.GetValueType() == VFoundation::SValue::kValueObject && value.ValueAsObject();
    if (!carried || !value.ValueAsObject()->IsKindOfClass(T::TheClass())) return {};
    VFoundation::VObjectRef<T> object(static_cast<T*>(value.ValueAsMutableObject()));
    value.SetValueToBool(false); // the reference above keeps it alive
    return object;
}

} // namespace

void Torva::HandleModulationMessage(Message* message) noexcept
{
    const uint32_t type = message->GetMessageType();
    if (type == MT::e_quellixSourceChanged) return;
    const int index0 = message->GetMessageIndex(0);
    const int raw = message->GetMessageValue(0).ValueAsInt();
    const bool bySource = type == MT::e_setModulationSourcePolarMode || type == MT::e_removeModulationSourceDestinations;
    // Slots are read by their low byte; sources whole.
    const int slot = raw & 0xFF;
    if (bySource ? (raw < 0 || raw >= kNumQuellixSources) : slot >= kNumModulators)
    {
        HandBackObjects(*message);
        return;
    }
    // A slot may fill or empty: the idle check asks the slots again.
    EditNotice::Raise();
    VFoundation::VObjectRef<Modulator>* held = bySource ? nullptr : &m_modulators[slot];
    Modulator* modulator = held ? held->get() : nullptr;
    switch (type)
    {
    case MT::e_setModulationSource:
    {
        bool carried = false;
        VFoundation::VObjectRef<Modulator> incoming = TakeObject<Modulator>(*message, 1, carried);
        HandBackObjects(*message); // an object of another class stays out of the slot
        // Exchanged whole: the editor reads the slot meanwhile.
        VFoundation::VObjectRef<Modulator> previous = ExchangeShared(*held, incoming);
        // Handed back even when it is the one coming in: the slot keeps its own reference.
        if (previous) ReturnObjectToPool(previous);
        if (incoming)
        {
            // A new source starts in step with the transport.
            incoming->TransportStarted(m_timeInfo.GetSongPosition(), static_cast<float>(m_timeInfo.GetTempo()),
                                       *this);
            if (!m_timeInfo.IsPlaying()) incoming->TransportStopped();
        }
        PostNoticeToEditor(MT::e_updateModulationSourceChanged, {index0}, {slot});
        break;
    }
    case MT::e_clearModulationSource:
        if (*held) ReturnObjectToPool(*held);
        PostNoticeToEditor(MT::e_updateModulationSourceChanged, {index0}, {slot});
        break;
    case MT::e_setModulationSourceTrigger:
    {
        const int pad = message->GetNumberOfMessageIndicies() > 1 ? message->GetMessageIndex(1) : -1;
        if (!modulator || index0 < 0 || index0 >= kNumEngines || pad < 0 || pad >= 64) break;
        modulator->SetTriggerPad(static_cast<char>(index0), static_cast<char>(pad),
                                 message->GetMessageValue(1).ValueAsBool());
        break;
    }
    case MT::e_setModulationSourceTransportStart:
        if (modulator) modulator->SetResetsOnTransportStarted(message->GetMessageValue(1).ValueAsBool());
        break;
    case MT::e_setModulationSourcePatternChange:
        if (!modulator || index0 < 0 || index0 >= kNumEngines) break;
        modulator->SetEngineTrigger(static_cast<char>(index0), message->GetMessageValue(1).ValueAsBool());
        break;
    case MT::e_setModulationSourceParameter:
    {
        if (!modulator || message->GetNumberOfMessageValues() < 4) break;
        const int column = message->GetMessageValue(2).ValueAsInt();
        if (column < 0 || column >= kNumQuellixSources) break;
        modulator->SetParameter(static_cast<unsigned char>(message->GetMessageValue(1).ValueAsInt()), column,
                                message->GetMessageValue(3).ValueAsFloat());
        PostNoticeToEditor(MT::e_updateModulationSourceParamChanged, {index0},
                           {slot, VFoundation::VValue(message->GetMessageValue(1))});
        break;
    }
    case MT::e_setModulationSourcePolarMode:
    {
        const bool unipolar = message->GetMessageValue(1).ValueAsBool();
        // A bipolar source maps 0..1 onto -1..1.
        m_modPolarity[raw] = unipolar;
        m_modGains[raw] = unipolar ? 1.0f : 2.0f;
        m_modSubtractors[raw] = unipolar ? 0.0f : 1.0f;
        ModulationRowsWritten();
        PostNoticeToEditor(MT::e_updateModulationSourcePolarStateChanged, {index0},
                           {VFoundation::VValue(message->GetMessageValue(0))});
        break;
    }
    case MT::e_removeModulationSourceDestinations:
    {
        const auto source = static_cast<Defines::QuellixSources>(raw);
        for (auto& engine : m_engines)
            if (engine) engine->RemoveAllModulation(source);
        for (auto& each : m_modulators)
            if (each) each->RemoveAllModulation(source);
        PostNoticeToEditor(MT::e_updateAll, {}, {});
        break;
    }
    case MT::e_setModulationSourceName:
    {
        bool carried = false;
        VFoundation::VObjectRef<Name> name = TakeObject<Name>(*message, 1, carried);
        if (!carried) break;
        if (name && modulator) modulator->SetName(name->CString());
        // The modulator copied the text; an empty slot keeps nothing either.
        if (name) ReturnObjectToPool(name);
        HandBackObjects(*message);
        PostNoticeToEditor(MT::e_updateModulationSourceNameChanged, {index0}, {slot});
        break;
    }
    default: break;
    }
}
