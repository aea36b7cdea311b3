/*
 * Puts a saved copy of a model object back when an undo entry fires. SetObject and SetIndicies
 * fill the entry first; Process then looks at the index for the slice-analysis mark and otherwise
 * at the class of the object, which decides the message type and how its values are laid out. The
 * message carries the object away through Post, and the entry lets go of its own reference.
 * RestoreSliceAnalysis takes the other path: it writes straight into the cached audio file and
 * only notifies the editor.
 */
#include "AllocationUndoObject.h"

#include "AudioFile.h"
#include "AudioFileManager.h"
#include "Effect.h"
#include "EffectChain.h"
#include "Engine.h"
#include "Layer.h"
#include "MessageType.h"
#include "Modulator.h"
#include "Pad.h"
#include "SliceAnalysis.h"
#include "StepPattern.h"
#include "VObjectWrapper.h"

namespace MT = MessageType;
using VFoundation::VValue;

V_IMPLEMENT_CLASS(AllocationUndoObject, UndoObject)

AllocationUndoObject::AllocationUndoObject(VFoundation::VClass* cls) : UndoObject(cls ? cls : TheClass()) {}

AllocationUndoObject::~AllocationUndoObject() = default;

void AllocationUndoObject::SetObject(const VFoundation::VObjectRef<VFoundation::VObject>& object)
{
    m_object = object;
}

// The order matters to Process, which copies the four into the message unchanged, reads the effect
// slot from the last and the modulation slot from the first.
void AllocationUndoObject::SetIndicies(int32_t i0, int32_t i1, int32_t i2, int32_t i3)
{
    m_indices[0] = i0;
    m_indices[1] = i1;
    m_indices[2] = i2;
    m_indices[3] = i3;
}

void AllocationUndoObject::RestoreSliceAnalysis()
{
    // The cast gives null when the entry holds something other than a slice snapshot, and the
    // restore then does nothing. The file is found by its identity, as the snapshot keeps no
    // reference to the file itself.
    auto* held = dynamic_cast<VFoundation::VObjectWrapper<SliceAnalysisSnapshot>*>(m_object.get());
    AudioFileManager* files = GetAudioFileManager();
    if (!held || !files) return;
    VFoundation::VObjectRef<AudioFile> file = files->GetFileWithIdentity(held->value.identity);
    if (!file) return; // the file has left the cache: nothing to put back
    file->SetUserSliceAnalysis(held->value.analysis);
    file->GetRegion() = held->value.markers;
    // Comes after both assignments, so an editor that reads the file on this notice finds the
    // restored state. Without a port the file is still restored, just not announced.
    if (UndoPort* port = GetPort()) port->PostGlobalMessageToEditor(MT::e_notifySlicePanelAnalysisChanged, {});
}

void AllocationUndoObject::Process()
{
    if (!m_object) return;
    // Tested before the port is required and before the class checks, because a slice snapshot is
    // a wrapper that none of them would match.
    if (m_indices[0] == kSliceAnalysisIndex)
    {
        RestoreSliceAnalysis();
        return;
    }
    UndoPort* port = GetPort();
    if (!port) return;
    VFoundation::VObjectRef<VMessaging::Message> message =
        port->GetAllocatableMessage(VMessaging::TMessage<6, 3>::TheClass());
    if (!message) return;
    message->SetMessageIndicies({m_indices[0], m_indices[1], m_indices[2], m_indices[3]});
    // Every value is emptied first, so those the chosen type does not fill go out as empty
    // VValues.
    for (unsigned long i = 0; i < message->GetNumberOfMessageValues(); ++i) message->SetMessageValue(i, VValue());

    // A plain pointer that m_object keeps alive: the values have to be filled from it before the
    // reset further down.
    VFoundation::VObject* object = m_object.get();
    int modulatorSlot = -1;
    if (object->IsKindOfClass(Engine::TheClass()))
    {
        // The live engine's patterns are its own: later snapshots may share
        // this one's.
        static_cast<Engine*>(object)->UnsharePatterns();
        message->SetMessageType(MT::e_pasteEngine);
    }
    else if (object->IsKindOfClass(Pad::TheClass()))
        message->SetMessageType(MT::e_setPad);
    else if (object->IsKindOfClass(Layer::TheClass()))
        message->SetMessageType(MT::e_setLayer);
    else if (object->IsKindOfClass(EffectChain::TheClass()))
        message->SetMessageType(MT::e_setEffectChain);
    else if (object->IsKindOfClass(Effect::TheClass()))
        message->SetMessageType(MT::e_setEffect);
    else if (object->IsKindOfClass(StepPattern::TheClass()))
        message->SetMessageType(MT::e_setPattern);
    else if (object->IsKindOfClass(Modulator::TheClass()))
    {
        // A snapshot of kTypeNone means the slot was empty, so undoing clears the slot instead of
        // installing a source. Either way the slot travels as value 0 and the message indices are
        // emptied.
        const bool empty = static_cast<Modulator*>(object)->GetModulationType() == Modulator::kTypeNone;
        message->SetMessageType(empty ? MT::e_clearModulationSource : MT::e_setModulationSource);
        message->SetMessageIndicies({});
        modulatorSlot = m_indices[0];
    }
    else
    {
        // No message installs this kind. The unused message is given back, and the entry keeps its
        // object.
        Dispose(message);
        return;
    }

    const uint32_t type = message->GetMessageType();
    if (type == MT::e_setEffect)
    {
        // The effect slot goes in as value 0 and pushes the object to value 1; engines, pads,
        // layers, chains and patterns have the object as value 0.
        message->SetMessageValue(0, VValue(m_indices[3]));
        message->SetMessageValue(1, VValue(object));
    }
    else if (type == MT::e_setModulationSource)
    {
        message->SetMessageValue(0, VValue(modulatorSlot));
        message->SetMessageValue(1, VValue(object));
    }
    else if (type == MT::e_clearModulationSource)
        message->SetMessageValue(0, VValue(modulatorSlot));
    else
        message->SetMessageValue(0, VValue(object));
    // The copy is the audio side's from here on.
    m_object.reset();
    Post(message);

    if (type == MT::e_setModulationSource)
    {
        // The modulation column of the slot follows the sources' first five.
        const int column = modulatorSlot + 5;
        const VFoundation::VClass* cls = VMessaging::TMessage<6, 3>::TheClass();
        // Both sides are told, after the install message was posted; slot 2 is announced as column
        // 7. Clearing a source sends no such notice.
        port->PostAllocatableMessageToEditor(MT::e_quellixSourceChanged, {}, {column}, cls);
        port->PostAllocatableMessageToSynth(MT::e_quellixSourceChanged, {}, {column}, cls);
    }
}
