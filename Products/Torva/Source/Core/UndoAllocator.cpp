/*
 * Builds the undo entries for edits to engines, pads, layers, patterns, effects, modulators and
 * slice analyses, and their inverses for redo. An entry is either a copied object with the indices
 * it goes back to, or a message holding the old value of one parameter, send or setting. The
 * Create methods pick the form and the text, let a Get method read the live state, and pass the
 * result to the undo manager through Record. Since the live state is what gets stored, they have
 * to run before the edit is applied. GetRedoObject goes the other way: it reads the address out of
 * an entry and runs the matching Get method again.
 */
#include "UndoAllocator.h"
#include "RelaxedCell.h"

#include "AllocationUndoObject.h"
#include "AudioFile.h"
#include "AudioFileManager.h"
#include "Effect.h"
#include "EffectChain.h"
#include "IUndoManager.h"
#include "LifecycleTrace.h"
#include "MessageType.h"
#include "Modulator.h"
#include "MultiMessageUndoObject.h"
#include "SliceAnalysis.h"
#include "StepPattern.h"
#include "Torva.h"
#include "VObjectWrapper.h"
#include "VStringTokenizer.h"

#include <bit>
#include <cstdarg>
#include <utility>

namespace MT = MessageType;
using VFoundation::MakeRef;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObject;
using VFoundation::VObjectRef;
using Source = Defines::QuellixSources;

namespace {

// True for two or more set bits: 0b0101 counts 2 and is several, while 0b0100 and an empty mask
// are not. An empty selection therefore takes the single-item path, which uses the index the
// caller passed and not the mask.
bool Several(uint64_t mask) noexcept
{
    return std::popcount(mask) >= 2;
}

// Declared apart from its body because GCC does not take the attribute in this position on a
// definition. It makes the compiler check the arguments against the format, so a %d given a string
// is reported at build time.
SString Printed(const char* format, ...) __attribute__((format(printf, 1, 2)));
SString Printed(const char* format, ...)
{
    char buffer[256];
    va_list arguments;
    va_start(arguments, format);
    SString::FormatV(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    return SString(buffer);
}

// An empty result stands for no port or no message to be had, and callers must test for it before
// they set fields. Initialize runs before the caller writes anything, so the caller's type,
// indices and values come after it and stay.
VObjectRef<VMessaging::Message> MessageOf(UndoPort* port, VFoundation::VClass* cls)
{
    if (!port) return {};
    VObjectRef<VMessaging::Message> message = port->GetAllocatableMessage(cls);
    if (message) message->Initialize();
    return message;
}

} // namespace

UndoAllocator::UndoAllocator(IUndoManager* manager, Torva* torva)
    : m_manager(manager), m_torva(torva), m_delegate(torva)
{
    LifecycleTrace::Record("+UndoAllocator");
}

UndoAllocator::~UndoAllocator()
{
    LifecycleTrace::Record("-UndoAllocator");
}

// The word that fills "Changed %s on ...". Engine, pad and layer variants share one word because
// the E, P and L numbers in the text already tell the level. A new setting needs a case here for
// its label and one in SettingValue for its value; without the latter no value entry is made. An
// unlisted type yields an empty string, not null, because the result goes straight into a %s.
const char* UndoAllocator::SettingName(uint32_t type) noexcept
{
    switch (type)
    {
    case MT::e_muteEngine:
    case MT::e_mutePad:
    case MT::e_setLayerMute: return "Mute";
    case MT::e_soloEngine:
    case MT::e_soloPad:
    case MT::e_setLayerSolo: return "Solo";
    case MT::e_setEngineOutput:
    case MT::e_setPadOutput:
    case MT::e_setLayerOutput: return "Output";
    case MT::e_setEngineTempoNum: return "Numerator";
    case MT::e_setEngineTempoDenom: return "Denominator";
    case MT::e_setEngineSwingTemplateDepth: return "Swing";
    case MT::e_setPatternPowerState: return "Pattern power";
    case MT::e_lockPad:
    case MT::e_setLayerLock: return "Lock";
    case MT::e_setPadLayerMode: return "Layer mode";
    case MT::e_setLayerCutMode: return "Cut mode";
    case MT::e_setLayerPlayMode: return "Play mode";
    case MT::e_setLayerSynthesisMode: return "Synthesis mode";
    case MT::e_setLayerReverseStatus: return "Reverse";
    case MT::e_setLayerPhasePosition: return "Phase";
    case MT::e_setLayerEnvelopeTracking: return "Env mode";
    default: return "";
    }
}

SString UndoAllocator::ParameterName(const std::string& enumerationName)
{
    return SString(VFoundation::VStringTokenizer::ConvertFromCamelCase(enumerationName).c_str());
}

// A null entry is how the Get methods report that there was nothing to store, so it ends here as
// false and never reaches the manager. Each caller has tested CanRecord before building the entry.
bool UndoAllocator::Record(const VObjectRef<UndoObject>& entry)
{
    return entry && m_manager->AddUndoObject(entry);
}

// The four indices are the address the object goes back to, with -1 for a level that does not
// apply. For objects inside an engine they are engine, pad, layer, and last the pattern or effect
// slot. Modulators put their slot first, and slice analyses put a marker there. GetRedoObject
// reads the same positions, so a change to the layout has to be made in both places.
VObjectRef<UndoObject> UndoAllocator::Snapshot(const SString& description, const VObjectRef<VObject>& object,
                                               int32_t i0, int32_t i1, int32_t i2, int32_t i3)
{
    VObjectRef<AllocationUndoObject> entry = AllocationUndoObject::NewTyped();
    // Names this object as the one to ask for the inverse, which GetRedoObject then builds from
    // the class and the indices stored here.
    entry->SetRedoProvider(this);
    entry->SetDescription(description);
    entry->SetObject(object);
    entry->SetIndicies(i0, i1, i2, i3);
    return entry;
}

// ---- snapshots

void UndoAllocator::GetEngineChangeUndoRef(VObjectRef<UndoObject>& entry, const SString& description, int engine)
{
    const Engine* live = m_torva ? m_torva->GetEngine(engine) : nullptr;
    if (!live) return;
    auto copy = MakeRef<Engine>(static_cast<unsigned>(engine), m_torva, m_torva->GetSongInfo());
    // The pattern slots are indexed by engine number. If the number of engines changes and the
    // array does not, the build stops here instead of the index running past the array.
    static_assert(sizeof m_snapshotPatterns / sizeof m_snapshotPatterns[0] == Torva::kNumEngines);
    const bool kept = engine >= 0 && engine < Torva::kNumEngines;
    // The order matters: the copy is first made with the engine's slot as it stands from earlier
    // snapshots, and the slot goes to KeepSnapshotPatterns only once the copy is complete. An
    // engine number without a slot passes null and skips the second step.
    copy->CopyForSnapshotFrom(*live, kept ? &m_snapshotPatterns[engine] : nullptr);
    if (kept) copy->KeepSnapshotPatterns(m_snapshotPatterns[engine]);
    entry = Snapshot(description, copy, engine, -1, -1, -1);
}

void UndoAllocator::GetPadChangeUndoRef(VObjectRef<UndoObject>& entry, const SString& description, int engine,
                                        int pad)
{
    // The reference is held until the copy is done, so the pad stays alive meanwhile even if its
    // slot is given another one. A slot without a pad stores nothing, unlike an empty layer slot
    // below.
    VObjectRef<Pad> live = m_torva ? m_torva->GetPad(engine, pad) : VObjectRef<Pad>();
    if (!live) return;
    auto copy = MakeRef<Pad>(static_cast<unsigned>(engine), static_cast<unsigned>(pad), m_torva,
                             m_torva->GetSongInfo());
    copy->CopyFrom(*live, true);
    entry = Snapshot(description, copy, engine, pad, -1, -1);
}

void UndoAllocator::GetLayerChangeUndoRef(VObjectRef<UndoObject>& entry, const SString& description, int engine,
                                          int pad, int layer)
{
    // A slot without a layer is put back empty by a fresh layer.
    if (!m_torva || !m_torva->GetPadPtr(engine, pad) || layer < 0 || layer >= static_cast<int>(Pad::kNumberOfLayers))
        return;
    // The new layer is built whether or not the slot is filled, and the live one is copied over it
    // only if there is one. That is why the pad and the layer index are tested beforehand: a null
    // layer cannot serve as the sign of a bad address here.
    auto copy = MakeRef<Layer>(static_cast<unsigned>(engine), static_cast<unsigned>(pad), static_cast<unsigned>(layer),
                               m_torva, m_torva->GetSongInfo());
    if (VObjectRef<Layer> live = m_torva->GetLayer(engine, pad, layer)) copy->CopyFrom(*live, true);
    entry = Snapshot(description, copy, engine, pad, layer, -1);
}

void UndoAllocator::GetPatternChangeUndoRef(VObjectRef<UndoObject>& entry, const SString& description, int engine,
                                            int pattern)
{
    StepPattern* live = m_torva ? m_torva->GetPattern(engine, pattern) : nullptr;
    if (!live) return;
    // The copy takes its step count from the live pattern, so a later change of length is undone
    // together with the steps.
    auto copy = MakeRef<StepPattern>(live, m_torva->GetEngine(engine), static_cast<unsigned>(pattern),
                                     live->GetNumberOfSteps());
    // The pattern number goes in the fourth position, with pad and layer at -1: pattern 3 of
    // engine 0 is stored as 0, -1, -1, 3. GetRedoObject reads the first and the fourth.
    entry = Snapshot(description, copy, engine, -1, -1, pattern);
}

void UndoAllocator::GetEffectChainUndo(VObjectRef<UndoObject>& entry, const SString& description, int engine,
                                       int pad, int layer)
{
    // The address is left to GetEffectChain to resolve, and without a chain nothing is stored. An
    // empty effect slot is treated differently, see GetEffectUndo.
    VObjectRef<EffectChain> live = m_torva ? m_torva->GetEffectChain(engine, pad, layer) : VObjectRef<EffectChain>();
    if (!live) return;
    auto copy = MakeRef<EffectChain>(m_torva->GetSongInfo());
    copy->CopyFrom(*live, true);
    entry = Snapshot(description, copy, engine, pad, layer, -1);
}

void UndoAllocator::GetEffectUndo(VObjectRef<UndoObject>& entry, const SString& description, int engine, int pad,
                                  int layer, unsigned slot)
{
    if (!m_torva) return;
    // A slot without an effect is stored as a new, unfilled Effect, so that adding an effect to an
    // empty slot can be undone too. The copy below happens only when the slot holds something.
    auto copy = MakeRef<Effect>(m_torva->GetSongInfo());
    if (VObjectRef<Effect> live = m_torva->GetEffect(engine, pad, layer, static_cast<int>(slot)))
        copy->CopyFromNoNodes(*live);
    entry = Snapshot(description, copy, engine, pad, layer, static_cast<int32_t>(slot));
}

// The file is found by its identity string and not by a place in the engine tree, and the same
// string is stored in the entry so that a redo can find the file again. A file the manager does
// not know stores nothing.
void UndoAllocator::GetSliceAnalysisUndo(VObjectRef<UndoObject>& entry, const SString& description,
                                         const SString& identity)
{
    AudioFileManager* files = m_torva ? m_torva->GetAudioFileManager() : nullptr;
    if (!files) return;
    VObjectRef<AudioFile> file = files->GetFileWithIdentity(identity);
    if (!file) return;
    auto held = VFoundation::VObjectWrapper<SliceAnalysisSnapshot>::NewTyped();
    held->value.identity = identity;
    // Made even when the file has no analysis of the user's: the entry then holds an unfilled one,
    // and reading the snapshot needs no null test for it.
    held->value.analysis = MakeRef<SliceAnalysis>();
    if (const VObjectRef<SliceAnalysis>& analysis = file->GetUserSliceAnalysis())
        held->value.analysis->CopyFrom(*analysis);
    // The markers are stored beside the analysis in one entry, so a single undo step covers both.
    held->value.markers = file->GetRegion();
    // The marker in the first position takes the place of an engine number. GetRedoObject tests
    // for it before it looks at the object's class, because the remaining indices say nothing
    // here.
    VObjectRef<UndoObject> made = Snapshot(description, held, AllocationUndoObject::kSliceAnalysisIndex, -1, -1, -1);
    // The entry is given the manager because its address is an identity string, which only a file
    // look-up can resolve.
    made->SetAudioFileManager(files);
    entry = std::move(made);
}

void UndoAllocator::GetModulationUndo(VObjectRef<UndoObject>& entry, const SString& description, int slot)
{
    if (!m_torva || slot < 0 || slot >= Torva::kNumModulators) return;
    // Slots are swapped as shared references when a state is restored, so the slot is loaded once
    // into a local reference. The modulator read below then stays the same one and stays alive
    // until the copy is finished.
    const VObjectRef<Modulator> live(LoadShared(std::as_const(*m_torva).GetGlobalModulator(slot)));
    // An empty slot is put back by a source of no type, which clears it.
    VObjectRef<Modulator> copy =
        Modulator::AllocateModulator(live ? live->GetModulationType()
                                          : static_cast<Modulator::ModulatorType>(Modulator::kTypeNone));
    if (live)
    {
        *copy = *live;
        // A name is written only if the live modulator has one of its own. Setting a default name
        // explicitly would make it look like a chosen one.
        if (!live->IsNameDefault()) copy->SetName(live->GetName().CString());
    }
    const float rate = m_torva->GetTimeInfo()->GetSampleRate();
    // The copy is a new object, so it is told the current rate before it is stored, with the same
    // form of call that a restored modulator gets when a whole state is loaded.
    copy->SetSampleRate(rate, rate, 1);
    entry = Snapshot(description, copy, slot, -1, -1, -1);
}

// ---- values

void UndoAllocator::GetEngineParameterChangeUndoRef(VObjectRef<UndoObject>& entry, const SString& description,
                                                    int engine, Engine::EngineParameters parameter, Source source)
{
    const Engine* live = m_torva ? m_torva->GetEngine(engine) : nullptr;
    if (!live || !m_manager) return;
    // The order of the last three arguments is the order of the message's values: old level,
    // parameter, source. Pad parameters use the same order, but layer parameters put the parameter
    // first. GetValueRedo depends on these positions.
    m_manager->GetUndoObject(entry, this, description, MT::e_setEngineParameter, engine, -1, -1,
                             live->GetParameter(parameter, source), static_cast<int>(parameter),
                             static_cast<int>(source));
}

void UndoAllocator::GetEngineSendChangeUndoRef(VObjectRef<UndoObject>& entry, const SString& description, int engine,
                                               int send, Source source)
{
    const Engine* live = m_torva ? m_torva->GetEngine(engine) : nullptr;
    // The range is tested while send is still signed. Cast to unsigned first, -1 would become
    // 4294967295 and be used as an index.
    if (!live || !m_manager || send < 0 || send >= AuxSendingObject::kNumberOfAuxSends) return;
    // A send message holds the send number, then the old level, then the source, which is not the
    // order of an engine or pad parameter message.
    m_manager->GetUndoObject(entry, this, description, MT::e_setEngineSendLevel, engine, -1, -1, send,
                             live->GetAuxSend(static_cast<unsigned>(send), source), static_cast<int>(source));
}

// The level follows from the negative indices: (2, -1, -1) reads engine 2, (2, 5, -1) reads its
// pad 5, and (2, 5, 0) reads that pad's layer 0. The type must belong to that level, so e_mutePad
// with pad -1 gives false. On false the value is untouched. Enumerations are cast to int where the
// cast is written out, so that the message carries a plain number.
bool UndoAllocator::SettingValue(uint32_t type, int engine, int pad, int layer, SValue& value) const
{
    if (!m_torva) return false;
    if (pad < 0)
    {
        const Engine* target = m_torva->GetEngine(engine);
        if (!target) return false;
        switch (type)
        {
        case MT::e_muteEngine: value = SValue(target->IsMuted()); return true;
        case MT::e_soloEngine: value = SValue(target->IsSoloed()); return true;
        case MT::e_setEngineOutput: value = SValue(static_cast<int>(target->GetOutputLocation())); return true;
        case MT::e_setEngineTempoNum: value = SValue(static_cast<int>(target->GetTempoNumerator())); return true;
        case MT::e_setEngineTempoDenom: value = SValue(static_cast<int>(target->GetTempoDenominator())); return true;
        case MT::e_setEngineSwingTemplateDepth: value = SValue(target->GetSwingTemplateDepth()); return true;
        case MT::e_setPatternPowerState: value = SValue(target->GetEngineState().IsPatternPowerOn()); return true;
        default: return false;
        }
    }
    // Reached only with a pad number of 0 or more, so a negative layer now means the pad itself.
    if (layer < 0)
    {
        const Pad* target = m_torva->GetPadPtr(engine, pad);
        if (!target) return false;
        switch (type)
        {
        case MT::e_lockPad: value = SValue(target->IsObjectLocked()); return true;
        case MT::e_mutePad: value = SValue(target->IsMuted()); return true;
        case MT::e_soloPad: value = SValue(target->IsSoloed()); return true;
        case MT::e_setPadOutput: value = SValue(static_cast<int>(target->GetOutputLocation())); return true;
        case MT::e_setPadLayerMode: value = SValue(static_cast<int>(target->GetLayerMode())); return true;
        default: return false;
        }
    }
    // A slot without a layer records nothing: there is no setting to put back.
    const Layer* target = m_torva->GetLayerPtr(engine, pad, layer);
    if (!target) return false;
    switch (type)
    {
    case MT::e_setLayerCutMode: value = SValue(target->GetLayerCutMode()); return true;
    case MT::e_setLayerPlayMode: value = SValue(target->GetLayerPlaybackMode()); return true;
    case MT::e_setLayerSynthesisMode: value = SValue(target->GetLayerSynthesisMode()); return true;
    case MT::e_setLayerOutput: value = SValue(static_cast<int>(target->GetOutputLocation())); return true;
    case MT::e_setLayerReverseStatus: value = SValue(target->IsReversed()); return true;
    // Stored as a switch and not as the position itself: kPhaseNormal gives false, and a position
    // other than that gives true.
    case MT::e_setLayerPhasePosition: value = SValue(target->GetPhasePosition() != Layer::kPhaseNormal); return true;
    case MT::e_setLayerEnvelopeTracking: value = SValue(target->GetEnvTracksPitch()); return true;
    case MT::e_setLayerLock: value = SValue(target->IsObjectLocked()); return true;
    case MT::e_setLayerMute: value = SValue(target->IsMuted()); return true;
    case MT::e_setLayerSolo: value = SValue(target->IsSoloed()); return true;
    default: return false;
    }
}

// The one builder behind the engine, pad and layer setting methods. The value is read first, so an
// unknown type or an empty slot returns before the manager is asked for an entry. A setting needs
// only the first of the three message values; the other two are filled with 0.
void UndoAllocator::GetSettingEntry(VObjectRef<UndoObject>& entry, const SString& description, int engine, int pad,
                                    int layer, uint32_t type)
{
    SValue value;
    if (!m_manager || !SettingValue(type, engine, pad, layer, value)) return;
    m_manager->GetUndoObject(entry, this, description, type, engine, pad, layer, value, SValue(0), SValue(0));
}

void UndoAllocator::GetEngineSettingChangeUndoRef(VObjectRef<UndoObject>& entry, const SString& description,
                                                  int engine, uint32_t type)
{
    // The -1 for pad and layer picks the engine branch in SettingValue, and it stays in the
    // message, where GetValueRedo uses it to recognise an engine setting.
    GetSettingEntry(entry, description, engine, -1, -1, type);
}

void UndoAllocator::GetPadParameterChangeUndoRef(VObjectRef<UndoObject>& entry, const SString& description,
                                                 int engine, int pad, Pad::PadParameters parameter, Source source)
{
    const Pad* live = m_torva ? m_torva->GetPadPtr(engine, pad) : nullptr;
    if (!live || !m_manager) return;
    // Same order of values as for an engine parameter: level, parameter, source. The pad is added
    // as the second index.
    m_manager->GetUndoObject(entry, this, description, MT::e_setPadParameter, engine, pad, -1,
                             live->GetParameter(parameter, source), static_cast<int>(parameter),
                             static_cast<int>(source));
}

void UndoAllocator::GetPadSendChangeUndoRef(VObjectRef<UndoObject>& entry, const SString& description, int engine,
                                            int pad, int send, Source source)
{
    const Pad* live = m_torva ? m_torva->GetPadPtr(engine, pad) : nullptr;
    if (!live || !m_manager || send < 0 || send >= AuxSendingObject::kNumberOfAuxSends) return;
    m_manager->GetUndoObject(entry, this, description, MT::e_setPadSendLevel, engine, pad, -1, send,
                             live->GetAuxSend(static_cast<unsigned>(send), source), static_cast<int>(source));
}

void UndoAllocator::GetPadSettingChangeUndoRef(VObjectRef<UndoObject>& entry, const SString& description,
                                               int engine, int pad, uint32_t type)
{
    GetSettingEntry(entry, description, engine, pad, -1, type);
}

void UndoAllocator::GetLayerParameterChangeUndoRef(VObjectRef<UndoObject>& entry, const SString& description,
                                                   int engine, int pad, int layer, Layer::LayerParameters parameter,
                                                   Source source)
{
    if (!m_torva || !m_manager) return;
    const Layer* live = m_torva->GetLayerPtr(engine, pad, layer);
    // A slot without a layer is recorded with a value of 0, so the edit still gets an entry. Layer
    // settings behave differently: for such a slot SettingValue returns false and no entry is
    // made.
    const float value = live ? live->GetLayerParameter(parameter, source) : 0.0f;
    // The parameter comes before the value here, the reverse of the engine and pad messages, so
    // GetValueRedo reads it from position 0 instead of 1.
    m_manager->GetUndoObject(entry, this, description, MT::e_setLayerParameter, engine, pad, layer,
                             static_cast<int>(parameter), value, static_cast<int>(source));
}

void UndoAllocator::GetLayerSendChangeUndoRef(VObjectRef<UndoObject>& entry, const SString& description, int engine,
                                              int pad, int layer, int send, Source source)
{
    if (!m_torva || !m_manager || send < 0 || send >= AuxSendingObject::kNumberOfAuxSends) return;
    const Layer* live = m_torva->GetLayerPtr(engine, pad, layer);
    // As with layer parameters, an empty slot is recorded as a send level of 0.
    const float value = live ? live->GetAuxSend(static_cast<unsigned>(send), source) : 0.0f;
    m_manager->GetUndoObject(entry, this, description, MT::e_setLayerSendDepth, engine, pad, layer, send, value,
                             static_cast<int>(source));
}

void UndoAllocator::GetLayerSettingChangeUndoRef(VObjectRef<UndoObject>& entry, const SString& description,
                                                 int engine, int pad, int layer, uint32_t type)
{
    GetSettingEntry(entry, description, engine, pad, layer, type);
}

void UndoAllocator::GetEffectParameterUndo(VObjectRef<UndoObject>& entry, const SString& description, int engine,
                                           int pad, int layer, unsigned slot, unsigned parameter, Source source)
{
    if (!m_torva) return;
    VObjectRef<Effect> live = m_torva->GetEffect(engine, pad, layer, static_cast<int>(slot));
    if (!live) return;
    // The message is put together by hand because an effect needs four indices, and the manager's
    // own builder is given three in the other methods. With no port or no message the method
    // returns and leaves entry alone.
    VObjectRef<VMessaging::Message> message =
        MessageOf(m_torva->GetMessagePort(), VMessaging::TMessage<4, 4>::TheClass());
    if (!message) return;
    message->SetMessageType(MT::e_setFXParameter);
    message->SetMessageIndicies({engine, pad, layer, static_cast<int32_t>(slot)});
    // The layout is parameter, source, old value, and an empty fourth value. The source is at
    // position 1 here, while the engine, pad and layer messages have it at 2.
    message->SetMessageValue(0, SValue(static_cast<int>(parameter)));
    message->SetMessageValue(1, SValue(static_cast<int>(source)));
    message->SetMessageValue(2, SValue(live->GetParameter(parameter, source)));
    message->SetMessageValue(3, SValue());
    // The entry is completed in a local reference and handed over last, so the caller never
    // receives one that is only partly filled.
    VObjectRef<UndoObject> made = UndoObject::NewTyped();
    made->SetMessage(std::move(message));
    made->SetRedoProvider(this);
    made->SetDescription(description);
    entry = std::move(made);
}

void UndoAllocator::GetModulationParameterUndo(VObjectRef<UndoObject>& entry, const SString& description, int slot,
                                               int parameter, Source source)
{
    if (!m_torva || slot < 0 || slot >= Torva::kNumModulators) return;
    const VObjectRef<Modulator> live(LoadShared(std::as_const(*m_torva).GetGlobalModulator(slot)));
    if (!live) return;
    // A modulator belongs to no engine, so its slot travels as value 0 and no indices are set.
    // GetValueRedo reads slot, parameter and source from values 0, 1 and 2.
    VObjectRef<VMessaging::Message> message =
        MessageOf(m_torva->GetMessagePort(), VMessaging::TMessage<1, 4>::TheClass());
    if (!message) return;
    message->SetMessageType(MT::e_setModulationSourceParameter);
    message->SetMessageValue(0, SValue(slot));
    message->SetMessageValue(1, SValue(parameter));
    message->SetMessageValue(2, SValue(static_cast<int>(source)));
    message->SetMessageValue(3, SValue(live->GetParameter(parameter, static_cast<int>(source))));
    VObjectRef<UndoObject> made = UndoObject::NewTyped();
    made->SetMessage(std::move(message));
    made->SetRedoProvider(this);
    made->SetDescription(description);
    entry = std::move(made);
}

// Gathers one message per selected engine into a single undo step. The mask 0b1010 gives messages
// for engines 1 and 3, each with that engine's own old value. Bits at or above kNumEngines are not
// looked at.
void UndoAllocator::GetMultiEngineParameterUndo(VObjectRef<UndoObject>& entry, const SString& description,
                                                uint64_t engines, Engine::EngineParameters parameter, Source source)
{
    VObjectRef<MultiMessageUndoObject> made = MultiMessageUndoObject::NewTyped();
    for (int e = 0; e < Torva::kNumEngines; ++e)
    {
        // The shifted 1 is 64 bits wide like the mask; a plain int would not reach the upper bits.
        if (!(engines & (uint64_t(1) << e))) continue;
        VObjectRef<UndoObject> one;
        GetEngineParameterChangeUndoRef(one, description, e, parameter, source);
        // An engine that yields no entry is left out, and the others are still recorded.
        if (!one) continue;
        VObjectRef<VMessaging::Message> message = one->GetMessage();
        // The single entry served only to have the message built. It lets go of the message before
        // it is dropped at the end of the round, and the multi entry takes the message over.
        one->SetMessage({});
        // Each engine goes back to its own value, not moved with the others.
        message->SetAsAutomationMessage(true);
        made->AddMessage(message);
    }
    // An entry without messages would be an undo step that does nothing, so none is handed over.
    if (made->GetNumberOfMessages() == 0) return;
    made->SetRedoProvider(this);
    made->SetDescription(description);
    entry = made;
}

// ---- the Create operations

bool UndoAllocator::CreateEngineUndo(const SString& description, int engine)
{
    if (!CanRecord()) return false;
    VObjectRef<UndoObject> entry;
    GetEngineChangeUndoRef(entry, description, engine);
    return Record(entry);
}

// A change to the pattern bank can touch several patterns, so the whole engine is stored and a
// single step brings them all back.
bool UndoAllocator::CreatePatternBankUndo(const SString& description, int engine)
{
    return CreateEngineUndo(description, engine);
}

bool UndoAllocator::CreatePadUndo(const SString& description, int engine, int pad)
{
    if (!CanRecord()) return false;
    VObjectRef<UndoObject> entry;
    GetPadChangeUndoRef(entry, description, engine, pad);
    return Record(entry);
}

bool UndoAllocator::CreateLayerUndo(const SString& description, int engine, int pad, int layer)
{
    if (!CanRecord()) return false;
    VObjectRef<UndoObject> entry;
    GetLayerChangeUndoRef(entry, description, engine, pad, layer);
    return Record(entry);
}

bool UndoAllocator::CreatePatternUndo(const SString& description, int engine, int pattern)
{
    if (!CanRecord()) return false;
    VObjectRef<UndoObject> entry;
    GetPatternChangeUndoRef(entry, description, engine, pattern);
    return Record(entry);
}

bool UndoAllocator::CreateEffectChainUndo(const SString& description, int engine, int pad, int layer)
{
    if (!CanRecord()) return false;
    VObjectRef<UndoObject> entry;
    GetEffectChainUndo(entry, description, engine, pad, layer);
    return Record(entry);
}

bool UndoAllocator::CreateEffectUndo(const SString& description, int engine, int pad, int layer, unsigned slot)
{
    if (!CanRecord()) return false;
    VObjectRef<UndoObject> entry;
    GetEffectUndo(entry, description, engine, pad, layer, slot);
    return Record(entry);
}

bool UndoAllocator::CreateSliceAnalysisUndo(const SString& description, const VObjectRef<AudioFile>& file)
{
    if (!CanRecord() || !file) return false;
    VObjectRef<UndoObject> entry;
    // Only the identity is passed on, and GetSliceAnalysisUndo looks the file up again, so what is
    // stored is the state of the file the manager knows by that string.
    GetSliceAnalysisUndo(entry, description, SString(file->GetIdentity().CString()));
    return Record(entry);
}

bool UndoAllocator::CreateEffectParameterUndo(const SString& description, int engine, int pad, int layer,
                                              unsigned slot, unsigned parameter, Source source)
{
    if (!CanRecord()) return false;
    VObjectRef<UndoObject> entry;
    GetEffectParameterUndo(entry, description, engine, pad, layer, slot, parameter, source);
    return Record(entry);
}

bool UndoAllocator::CreateEngineParameterUndo(int engine, Engine::EngineParameters parameter, Source source)
{
    if (!CanRecord()) return false;
    const SString name = ParameterName(Engine::ToString(parameter));
    // The mask decides between the two forms. With 0b100 selected, the entry goes to the engine
    // passed in; with 0b101 it covers engines 0 and 2, and the engine argument is no longer used.
    // Texts count from 1, so engine 0 is shown as "E 1".
    const uint64_t engines = m_torva->GetEngineSelections().items;
    VObjectRef<UndoObject> entry;
    if (!Several(engines))
        GetEngineParameterChangeUndoRef(entry, Printed("Changed %s on E %d", name.CString(), engine + 1), engine,
                                        parameter, source);
    else
        GetMultiEngineParameterUndo(entry, Printed("Changed %s on multiple engines", name.CString()), engines,
                                    parameter, source);
    return Record(entry);
}

bool UndoAllocator::CreateEngineSettingUndo(int engine, uint32_t type)
{
    // With two or more engines selected no step is recorded for a setting, because the
    // multi-engine form above carries parameters only. The same holds for engine sends.
    if (!CanRecord() || Several(m_torva->GetEngineSelections().items)) return false;
    VObjectRef<UndoObject> entry;
    GetEngineSettingChangeUndoRef(entry, Printed("Changed %s on E %d", SettingName(type), engine + 1), engine, type);
    return Record(entry);
}

bool UndoAllocator::CreateEngineSendUndo(int engine, int send, Source source)
{
    if (!CanRecord() || Several(m_torva->GetEngineSelections().items)) return false;
    VObjectRef<UndoObject> entry;
    GetEngineSendChangeUndoRef(entry, Printed("Changed send %d on E %d", send + 1, engine + 1), engine, send, source);
    return Record(entry);
}

bool UndoAllocator::CreatePadParameterUndo(int engine, int pad, Pad::PadParameters parameter, Source source)
{
    if (!CanRecord()) return false;
    const SString name = ParameterName(Pad::ToString(parameter));
    VObjectRef<UndoObject> entry;
    // One pad is undone by its old value alone. If several pads are selected, or all pads are
    // edited together, the edit reaches beyond this pad, so the whole engine is copied: it is the
    // smallest object that holds all of them.
    if (!Several(m_torva->GetPadSelections(engine).items) && !m_torva->GetEditAllPads())
        GetPadParameterChangeUndoRef(entry, Printed("Changed %s on E %d P %d", name.CString(), engine + 1, pad + 1),
                                     engine, pad, parameter, source);
    else
        GetEngineChangeUndoRef(entry, Printed("Changed %s on multiple pads on E %d", name.CString(), engine + 1),
                               engine);
    return Record(entry);
}

bool UndoAllocator::CreatePadSettingUndo(int engine, int pad, uint32_t type)
{
    if (!CanRecord()) return false;
    const char* name = SettingName(type);
    VObjectRef<UndoObject> entry;
    // The type matters only on the single-pad path, where SettingValue must know it. The engine
    // copy does not look at it, so there an unlisted type is still recorded, only without a word
    // in its text.
    if (!Several(m_torva->GetPadSelections(engine).items) && !m_torva->GetEditAllPads())
        GetPadSettingChangeUndoRef(entry, Printed("Changed %s on E %d P %d", name, engine + 1, pad + 1), engine, pad,
                                   type);
    else
        GetEngineChangeUndoRef(entry, Printed("Changed %s on multiple pads on E %d", name, engine + 1), engine);
    return Record(entry);
}

bool UndoAllocator::CreatePadSendUndo(int engine, int pad, int send, Source source)
{
    if (!CanRecord()) return false;
    VObjectRef<UndoObject> entry;
    if (!Several(m_torva->GetPadSelections(engine).items) && !m_torva->GetEditAllPads())
        GetPadSendChangeUndoRef(entry, Printed("Changed send %d on E %d P %d", send + 1, engine + 1, pad + 1), engine,
                                pad, send, source);
    else
        GetEngineChangeUndoRef(entry, Printed("Changed send %d on multiple pads on E %d", send + 1, engine + 1),
                               engine);
    return Record(entry);
}

// Stores the smallest object that covers the edit: the engine for several pads, the pad for
// several layers, otherwise the one value.
bool UndoAllocator::CreateLayerParameterUndo(int engine, int pad, int layer, Layer::LayerParameters parameter,
                                             Source source)
{
    if (!CanRecord()) return false;
    const SString name = ParameterName(Layer::ToString(parameter));
    VObjectRef<UndoObject> entry;
    // Pads are tested before layers because the wider case has to win. With two pads and two
    // layers selected, asking about layers first would store a single pad and lose the old state
    // of the other.
    if (Several(m_torva->GetPadSelections(engine).items) || m_torva->GetEditAllPads())
        GetEngineChangeUndoRef(entry, Printed("Changed %s on multiple pads on E %d", name.CString(), engine + 1),
                               engine);
    else if (Several(m_torva->GetLayerSelections(engine, pad).items) || m_torva->GetEditAllLayers())
        GetPadChangeUndoRef(entry,
                            Printed("Changed %s on multiple layers on P %d E %d", name.CString(), pad + 1, engine + 1),
                            engine, pad);
    else
        GetLayerParameterChangeUndoRef(
            entry, Printed("Changed %s on E %d P %d L %d", name.CString(), engine + 1, pad + 1, layer + 1), engine,
            pad, layer, parameter, source);
    return Record(entry);
}

bool UndoAllocator::CreateLayerSettingUndo(int engine, int pad, int layer, uint32_t type)
{
    if (!CanRecord()) return false;
    const char* name = SettingName(type);
    VObjectRef<UndoObject> entry;
    // The same order as for layer parameters, widest first. Only the last branch depends on the
    // type and on a layer being in the slot.
    if (Several(m_torva->GetPadSelections(engine).items) || m_torva->GetEditAllPads())
        GetEngineChangeUndoRef(entry, Printed("Changed %s on multiple pads on E %d", name, engine + 1), engine);
    else if (Several(m_torva->GetLayerSelections(engine, pad).items) || m_torva->GetEditAllLayers())
        GetPadChangeUndoRef(entry, Printed("Changed %s on multiple layers on P %d E %d", name, pad + 1, engine + 1),
                            engine, pad);
    else
        GetLayerSettingChangeUndoRef(
            entry, Printed("Changed %s on E %d P %d L %d", name, engine + 1, pad + 1, layer + 1), engine, pad, layer,
            type);
    return Record(entry);
}

bool UndoAllocator::CreateLayerSendUndo(int engine, int pad, int layer, int send, Source source)
{
    if (!CanRecord()) return false;
    VObjectRef<UndoObject> entry;
    if (Several(m_torva->GetPadSelections(engine).items) || m_torva->GetEditAllPads())
        GetEngineChangeUndoRef(entry, Printed("Changed send %d on multiple pads on E %d", send + 1, engine + 1),
                               engine);
    else if (Several(m_torva->GetLayerSelections(engine, pad).items) || m_torva->GetEditAllLayers())
        GetPadChangeUndoRef(entry,
                            Printed("Changed send %d on multiple layers on P %d E %d", send + 1, pad + 1, engine + 1),
                            engine, pad);
    else
        GetLayerSendChangeUndoRef(
            entry, Printed("Changed send %d on E %d P %d L %d", send + 1, engine + 1, pad + 1, layer + 1), engine,
            pad, layer, send, source);
    return Record(entry);
}

// For edits that are not a single value. Even for one layer the whole layer is copied, because no
// message could carry the old state. The caller's words open the text: "Reversed" on engine 0, pad
// 2, layer 0 reads "Reversed E 1 P 3 L 1".
bool UndoAllocator::CreateLayerActionUndo(const SString& action, int engine, int pad, int layer)
{
    if (!CanRecord()) return false;
    const char* text = action.CString();
    VObjectRef<UndoObject> entry;
    if (Several(m_torva->GetPadSelections(engine).items) || m_torva->GetEditAllPads())
        GetEngineChangeUndoRef(entry, Printed("%s multiple pads on E %d", text, engine + 1), engine);
    else if (Several(m_torva->GetLayerSelections(engine, pad).items) || m_torva->GetEditAllLayers())
        GetPadChangeUndoRef(entry, Printed("%s multiple layers on E %d P %d", text, engine + 1, pad + 1), engine, pad);
    else
        GetLayerChangeUndoRef(entry, Printed("%s E %d P %d L %d", text, engine + 1, pad + 1, layer + 1), engine, pad,
                              layer);
    return Record(entry);
}

bool UndoAllocator::CreateModulationParameterUndo(int slot, int parameter, Source source)
{
    if (!CanRecord() || slot < 0 || slot >= Torva::kNumModulators) return false;
    // Loaded here for its type, which the parameter's name depends on. GetModulationParameterUndo
    // loads the slot again for the value; if it has been emptied in between, entry stays null and
    // Record answers false.
    const VObjectRef<Modulator> live(LoadShared(std::as_const(*m_torva).GetGlobalModulator(slot)));
    if (!live) return false;
    const int type = live->GetModulationType();
    VObjectRef<UndoObject> entry;
    GetModulationParameterUndo(entry,
                               Printed("Changed %s on %s (Slot %d)", Modulator::GetParameterName(type, parameter),
                                       Modulator::ToString(type), slot + 1),
                               slot, parameter, source);
    return Record(entry);
}

// ---- inverses

VObjectRef<UndoObject> UndoAllocator::GetValueRedo(const UndoObject& entry, const VMessaging::Message& message)
{
    const SString& description = entry.GetDescription();
    const uint32_t type = message.GetMessageType();
    auto index = [&](unsigned long i) { return message.GetMessageIndex(i); };
    // Addresses and numbers are read as int. The positions differ from message to message and must
    // match what the Get method for that type wrote.
    auto value = [&](unsigned long i) { return message.GetMessageValue(i).ValueAsInt(); };
    auto source = [&](unsigned long i) { return static_cast<Source>(value(i)); };
    VObjectRef<UndoObject> inverse;
    switch (type)
    {
    case MT::e_setModulationSourceParameter:
        GetModulationParameterUndo(inverse, description, value(0), value(1), source(2));
        break;
    // Position 1, since position 0 of an engine or pad parameter message is the level.
    case MT::e_setPadParameter:
        GetPadParameterChangeUndoRef(inverse, description, index(0), index(1),
                                     static_cast<Pad::PadParameters>(value(1)), source(2));
        break;
    case MT::e_setPadSendLevel:
        GetPadSendChangeUndoRef(inverse, description, index(0), index(1), value(0), source(2));
        break;
    case MT::e_setFXParameter:
        GetEffectParameterUndo(inverse, description, index(0), index(1), index(2), static_cast<unsigned>(index(3)),
                               static_cast<unsigned>(value(0)), source(1));
        break;
    case MT::e_setLayerParameter:
        GetLayerParameterChangeUndoRef(inverse, description, index(0), index(1), index(2),
                                       static_cast<Layer::LayerParameters>(value(0)), source(2));
        break;
    case MT::e_setLayerSendDepth:
        GetLayerSendChangeUndoRef(inverse, description, index(0), index(1), index(2), value(0), source(2));
        break;
    case MT::e_setEngineParameter:
        GetEngineParameterChangeUndoRef(inverse, description, index(0),
                                        static_cast<Engine::EngineParameters>(value(1)), source(2));
        break;
    case MT::e_setEngineSendLevel:
        GetEngineSendChangeUndoRef(inverse, description, index(0), value(0), source(2));
        break;
    // Types without a case of their own are taken as settings, whose type alone tells what to
    // read. The level comes from the -1 marks: (2, -1, -1) is an engine, (2, 5, -1) a pad, and
    // anything else a layer. A type that SettingValue does not know leaves the inverse null.
    default:
        if (index(1) == -1)
            GetEngineSettingChangeUndoRef(inverse, description, index(0), type);
        else if (index(2) == -1)
            GetPadSettingChangeUndoRef(inverse, description, index(0), index(1), type);
        else
            GetLayerSettingChangeUndoRef(inverse, description, index(0), index(1), index(2), type);
        break;
    }
    return inverse;
}

// Makes the entry that reverses the given one, under the same description, so undo and redo show
// the same text. The special kinds are tested first and the plain message comes last. As each path
// reads the live state, the call belongs before the entry is applied. An empty result means there
// is no inverse.
VObjectRef<UndoObject> UndoAllocator::GetRedoObject(const UndoObject& entry)
{
    const SString& description = entry.GetDescription();
    VObjectRef<UndoObject> inverse;
    if (entry.IsKindOfClass(MultiMessageUndoObject::TheClass()))
    {
        const auto& multi = static_cast<const MultiMessageUndoObject&>(entry);
        // The first message stands for the whole entry: its type decides what the entry is about,
        // and without it there is nothing to go by.
        VObjectRef<VMessaging::Message> first = multi.GetMessage(0);
        if (!first) return {};
        if (first->GetMessageType() == MT::e_setEngineParameter)
        {
            // Each engine the entry names, at its value now.
            uint64_t engines = 0;
            // Collects the engines into a mask again, so messages for engines 1 and 3 give 0b1010.
            // The range is tested before the shift, because shifting by a negative count is
            // undefined.
            for (int32_t i = 0; i < multi.GetNumberOfMessages(); ++i)
                if (VObjectRef<VMessaging::Message> message = multi.GetMessage(i))
                    if (message->GetMessageIndex(0) >= 0 && message->GetMessageIndex(0) < Torva::kNumEngines)
                        engines |= uint64_t(1) << message->GetMessageIndex(0);
            // Parameter and source are taken from the first message, since
            // GetMultiEngineParameterUndo writes the same pair into all of them; only the engine
            // and the level differ.
            GetMultiEngineParameterUndo(inverse, description, engines,
                                        static_cast<Engine::EngineParameters>(first->GetMessageValue(1).ValueAsInt()),
                                        static_cast<Source>(first->GetMessageValue(2).ValueAsInt()));
            return inverse;
        }
        // Other groups of messages are reversed by a copy of the effect chain that the first
        // message points to, so the inverse is a snapshot even though the entry was not.
        GetEffectChainUndo(inverse, description, first->GetMessageIndex(0), first->GetMessageIndex(1),
                           first->GetMessageIndex(2));
        return inverse;
    }
    if (entry.IsKindOfClass(AllocationUndoObject::TheClass()))
    {
        // The copied object is looked at for its class only; the inverse is a new copy of what is
        // now at the same indices. If the entry holds a deleted layer, the slot is empty at this
        // moment, so the inverse holds a blank layer and a redo empties the slot again.
        const auto& snapshot = static_cast<const AllocationUndoObject&>(entry);
        const VObject* object = snapshot.GetObject().get();
        if (!object) return {};
        const int32_t i0 = snapshot.GetIndex(0), i1 = snapshot.GetIndex(1), i2 = snapshot.GetIndex(2),
                      i3 = snapshot.GetIndex(3);
        // Must come before the class tests: the object is a wrapper and the first index is no
        // engine number. If the wrapper is of another type, the cast gives null and there is no
        // inverse.
        if (i0 == AllocationUndoObject::kSliceAnalysisIndex)
        {
            if (auto* held = dynamic_cast<const VFoundation::VObjectWrapper<SliceAnalysisSnapshot>*>(object))
                GetSliceAnalysisUndo(inverse, description, held->value.identity);
        }
        else if (object->IsKindOfClass(Layer::TheClass()))
            GetLayerChangeUndoRef(inverse, description, i0, i1, i2);
        else if (object->IsKindOfClass(Pad::TheClass()))
            GetPadChangeUndoRef(inverse, description, i0, i1);
        else if (object->IsKindOfClass(Engine::TheClass()))
            GetEngineChangeUndoRef(inverse, description, i0);
        else if (object->IsKindOfClass(StepPattern::TheClass()))
            GetPatternChangeUndoRef(inverse, description, i0, i3);
        else if (object->IsKindOfClass(EffectChain::TheClass()))
            GetEffectChainUndo(inverse, description, i0, i1, i2);
        else if (object->IsKindOfClass(Effect::TheClass()))
            GetEffectUndo(inverse, description, i0, i1, i2, static_cast<unsigned>(i3));
        else if (object->IsKindOfClass(Modulator::TheClass()))
            GetModulationUndo(inverse, description, i0);
        // Still null if the class was none of those above, or if the live object is gone and the
        // Get method had nothing to copy.
        return inverse;
    }
    // A plain entry with a message is a single value. One without a message has no address to read
    // from and gets no inverse.
    if (const VObjectRef<VMessaging::Message>& message = entry.GetMessage()) return GetValueRedo(entry, *message);
    return {};
}
