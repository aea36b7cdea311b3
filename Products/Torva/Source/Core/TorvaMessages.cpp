// The message road: how an edit enters it, how the dispatcher routes each
// message to its handler group on the audio side, the few types it handles
// itself, and the hold token of whoever keeps the audio side off the model.
#include "Torva.h"

#include "AudioFileAllocationMessage.h"
#include "MessageType.h"
#include "RelaxedCell.h"
#include "ReplaceSongMessage.h"
#include "Sampler.h"
#include "StepRecordMessage.h"
#include "VThread.h"
#include "VoiceManager.h"

#include <algorithm>
#include <array>

namespace {

using MT = MessageType::EMessageType;
using VMessaging::Message;

// Names the handler group a message goes to. HandleMessage has a case for each value, so a new
// route needs both a row in kRoutes and a case there.
enum class Route
{
    kNone,
    kRegistryOptions,
    kRegistryFollowOptions,
    kRegistryMIDIOptions,
    kModulation,
    kTransport,
    kBinding,
    kRetardation,
    kSelection,
    kPad,
    kEngine,
    kEffect,
    kLayer,
    kBypassTrack,
    kGlobalAux,
    kMaster,
    kPattern,
    kDeallocation,
    kPreview,
    kMacro,
    kSampler,
    kScene,
    kSong,
    kControlSurface,
    kUndoCheckpoint,
    kEffectiveMuteAndSolo,
};

// One run of consecutive message types that share a route. A type inserted into the enumeration
// between first and last joins the row without an edit here.
struct Row
{
    uint32_t first;
    uint32_t last;
    Route route;
    bool modified;
};

// Inclusive ranges; a type no row holds goes nowhere.
constexpr Row kRoutes[] = {
    {MT::e_registryOptionsChanged, MT::e_registryOptionsChanged, Route::kRegistryOptions, false},
    {MT::e_registryFollowOptionsChanged, MT::e_registryFollowOptionsChanged, Route::kRegistryFollowOptions, false},
    {MT::e_registryMIDIOptionsChanged, MT::e_registryMIDIOptionsChanged, Route::kRegistryMIDIOptions, false},
    {MT::e_quellixSourceChanged, MT::e_quellixSourceChanged, Route::kModulation, true},
    {MT::e_setModulationSource, MT::e_setModulationSourceName, Route::kModulation, true},
    {MT::e_lockSynthThread, MT::e_setOversampling, Route::kTransport, false},
    {MT::e_panic, MT::e_panic, Route::kTransport, false},
    {MT::e_toggleRecord, MT::e_setMetroOnlyDuringRec, Route::kTransport, false},
    {MT::e_playSound, MT::e_stopPreview, Route::kTransport, false},
    {MT::e_setPreviewLoopPoints, MT::e_setPreviewLoopMode, Route::kTransport, false},
    {MT::e_setTargetLearnBinding, MT::e_lockBindings, Route::kBinding, true},
    {MT::e_sendBeginEdit, MT::e_bindingChanged, Route::kBinding, true},
    {MT::e_updateRetardation, MT::e_updateRetardation, Route::kRetardation, false},
    {MT::e_selectEngine, MT::e_selectPreviousPad, Route::kSelection, false},
    {MT::e_selectPattern, MT::e_selectPattern, Route::kSelection, false},
    {MT::e_setPadName, MT::e_setPadLinkage, Route::kPad, true},
    {MT::e_setPadSendLevel, MT::e_autoVelocityCross, Route::kPad, true},
    {MT::e_swapPads, MT::e_swapPads, Route::kEngine, true},
    {MT::e_setEngineName, MT::e_lockAllPatterns, Route::kEngine, true},
    {MT::e_updateNumVisiblePadsChanged, MT::e_updateNumVisiblePadsChanged, Route::kEngine, true},
    {MT::e_setFXParameter, MT::e_setEffect, Route::kEffect, true},
    {MT::e_setLayerName, MT::e_copyLayer, Route::kLayer, true},
    {MT::e_bypassTrack, MT::e_bypassTrack, Route::kBypassTrack, true},
    {MT::e_setGlobalAuxGain, MT::e_setGlobalAuxName, Route::kGlobalAux, true},
    {MT::e_setMasterChannelGain, MT::e_setMasterChannelTune, Route::kMaster, true},
    {MT::e_setPattern, MT::e_setPatternPowerState, Route::kPattern, true},
    {MT::e_startPattern, MT::e_setInstoMIDIGraphValue, Route::kPattern, true},
    {MT::e_deallocateSample, MT::e_deallocateSpecifiedSample, Route::kDeallocation, true},
    {MT::e_setPreviewOutputLocation, MT::e_setPreviewVolume, Route::kPreview, false},
    {MT::e_setMacroValue, MT::e_setMacroValue, Route::kMacro, true},
    {MT::e_samplerMessagesStart, MT::e_samplerMessagesEnd, Route::kSampler, false},
    {MT::e_sceneMessagesStart, MT::e_sceneMessagesEnd, Route::kScene, false},
    {MT::e_songMessagesStart, MT::e_songMessagesEnd, Route::kSong, false},
    {MT::e_controlSurfaceInitialize, MT::e_controlSurfaceInitialize, Route::kControlSurface, false},
    {MT::e_undoRedoCheckpoint, MT::e_undoRedoCheckpoint, Route::kUndoCheckpoint, false},
    // The song recorder follows mute and solo, pattern starts, stops and power.
    {MT::e_updateEngineMuteSoloState, MT::e_updateEngineMuteSoloState, Route::kSong, false},
    {MT::e_updatePatternStarted, MT::e_updatePatternStopped, Route::kSong, false},
    {MT::e_updatePatternPower, MT::e_updatePatternPower, Route::kSong, true},
    {MT::e_updateEffectiveMuteAndSolo, MT::e_updateEffectiveMuteAndSolo, Route::kEffectiveMuteAndSolo, false},
};

// The defaults are what a gap in kRoutes leaves behind: no route and no save mark.
struct Entry
{
    Route route = Route::kNone;
    bool modified = false;
};

// One entry per type, so a message finds its route in one look.
constexpr auto kByType = [] {
    // The extra slot keeps the total itself a valid index. The table is built at compile time, so
    // a row reaching past its end stops the build. Where two rows overlap, the later one wins.
    std::array<Entry, MessageType::e_totalNumberOfMessageTypes + 1> table{};
    for (const Row& row : kRoutes)
        for (uint32_t type = row.first; type <= row.last; ++type) table[type] = {row.route, row.modified};
    return table;
}();

} // namespace

// Copies one edit into a pooled message and posts it to the audio side. False means the edit did
// not get through: no port, no pooled message, or a refused post. True means only that it was
// queued, not that it has been applied.
bool Torva::SendMessageToSynth(uint32_t type, int32_t index0, int32_t index1, int32_t index2, int32_t index3,
                               int32_t index4, int32_t index5, const VFoundation::SValue& value0,
                               const VFoundation::SValue& value1, const VFoundation::SValue& value2)
{
    if (!m_messagePort) return false;
    // Pooled only: an exhausted pool means the audio side is behind, and the
    // caller must learn the edit was lost.
    VFoundation::VObjectRef<Message> message = m_messagePort->GetMessage(VMessaging::TMessage<6, 3>::TheClass());
    if (!message) return false;
    message->SetMessageType(type);
    // All six indices and three values are written each time, matching TMessage<6, 3>, so none are
    // left over from a pooled message's earlier use.
    message->SetMessageIndicies({index0, index1, index2, index3, index4, index5});
    message->SetMessageValues({VFoundation::VValue(value0), VFoundation::VValue(value1), VFoundation::VValue(value2)});
    // A full queue sends the message back to its pool: that edit is lost too.
    return m_messagePort->PostMessageToSynth(message);
}

// Handles messages recognised by their class, not by their type number. Returns true once handled,
// and HandleMessage then stops: the type table and HandleHostAutomationMessage are both skipped.
bool Torva::RoutedByClass(Message* message) noexcept
{
    if (message->IsKindOfClass(AudioFileAllocationMessage::TheClass()))
    {
        SetNeedsSave(true);
        HandleAudioFileAllocationMessage(message);
        return true;
    }
    if (message->IsKindOfClass(StepRecordMessage::TheClass()))
    {
        SetNeedsSave(true);
        HandleRecordingMessage(message);
        return true;
    }
    if (message->IsKindOfClass(ReplaceSongMessage::TheClass()))
    {
        SetNeedsSave(true);
        HandleSongMessage(message);
        return true;
    }
    return false;
}

// Applies one message on the audio side: special classes first, then the type is looked up in
// kByType, the save mark is set if the entry asks for it, and the switch picks the handler.
void Torva::HandleMessage(Message* message) noexcept
{
    if (!message) return;
    // Most messages are of the main class: no class walk for them.
    if (message->Class() != VMessaging::TMessage<6, 3>::TheClass() && RoutedByClass(message)) return;
    const uint32_t type = message->GetMessageType();
    // A type past the table is treated like a gap: Entry{} gives kNone, so the lookup never reads
    // out of bounds.
    const Entry entry = type < kByType.size() ? kByType[type] : Entry{};
    // Marked before the switch, so the mark depends on the type alone, not on what the handler
    // makes of the message.
    if (entry.modified) SetNeedsSave(true);
    switch (entry.route)
    {

    case Route::kNone: break;
    case Route::kRegistryOptions:
        // Without a voice manager only this setting is dropped; active sensing is still updated.
        if (m_voiceManager) m_voiceManager->SetForcedLayersFallThrough(message->GetMessageValue(0).ValueAsBool());
        m_sendActiveSensing = message->GetMessageValue(1).ValueAsBool();
        break;
    case Route::kRegistryFollowOptions:
        SetMIDISelectionFollowing(message->GetMessageValue(0).ValueAsBool(),
                                  message->GetMessageValue(1).ValueAsBool());
        break;
    case Route::kRegistryMIDIOptions:
        SetMIDISendOptions(message->GetMessageValue(0).ValueAsBool(), message->GetMessageValue(1).ValueAsBool());
        break;
    case Route::kModulation: HandleModulationMessage(message); break;
    case Route::kTransport: HandleTransportMessage(message); break;
    case Route::kBinding: HandleBindingMessage(message); break;
    case Route::kRetardation:
        // Asks the host to hold its sequencer back (or not); the answer is of no use.
        if (getAudioMaster())
            hostVendorSpecific(kRetardationIndex, message->GetMessageValue(0).ValueAsBool() ? 1 : 0, nullptr, 0.0f);
        break;
    case Route::kSelection: HandleSelectionMessage(message); break;
    case Route::kPad: HandlePadMessage(message); break;
    case Route::kEngine: HandleEngineMessage(message); break;
    case Route::kEffect: HandleEffectChangeMessage(message); break;
    case Route::kLayer: HandleLayerMessage(message); break;
    case Route::kBypassTrack:
    {
        // Track 8 is no track: nothing bypassed.
        const int track = message->GetMessageValue(0).ValueAsBool() ? message->GetMessageIndex(0) : 8;
        // Both objects get the same track: value true with index 3 passes 3 to each, value false
        // passes 8 whatever the index.
        m_songSequencer.SetBypassTrack(static_cast<unsigned>(track));
        m_sceneManager.SetBypassTrack(track);
        break;
    }
    case Route::kGlobalAux: HandleGlobalAuxMessage(message); break;
    case Route::kMaster: HandleMasterMessage(message); break;
    case Route::kPattern: HandlePatternMessage(message); break;
    case Route::kDeallocation: HandleDeallocationMessage(message); break;
    case Route::kPreview: HandlePreviewMessage(message); break;
    case Route::kMacro:
    {
        const int macro = message->GetMessageIndex(0);
        // The index comes from the message and addresses three arrays below, so one outside 0 ..
        // kNumMacros - 1 is dropped before any write.
        if (macro < 0 || macro >= kNumMacros) break;
        const float value = message->GetMessageValue(0).ValueAsFloat();
        // Macros sit in one run of modulation sources: macro 0 is source 21, macro 2 is source 23.
        constexpr int kFirstMacroSource = 21;
        m_macroValues[macro] = value;
        StoreRelaxed(m_modValues[kFirstMacroSource + macro], value);
        // The held value can only rise here: with 0.6 held, a new 0.4 changes the current value
        // but leaves the 0.6.
        m_modHeldValues[kFirstMacroSource + macro] = std::max(m_modHeldValues[kFirstMacroSource + macro], value);
        ModulationRowsWritten();
        PostNoticeToEditor(MT::e_updateMacroChanged, {macro}, {value});
        break;
    }
    case Route::kSampler:
        if (m_sampler) m_sampler->HandleMessage(message);
        break;
    case Route::kScene: m_sceneManager.HandleMessage(message); break;
    case Route::kSong: HandleSongMessage(message); break;
    case Route::kControlSurface: PostNoticeToEditor(MT::e_controlSurfaceReattach, {}, {}); break;
    // Every message posted before the checkpoint has been applied.
    case Route::kUndoCheckpoint: PostNoticeToEditor(MT::e_undoRedoComplete, {}, {}); break;
    case Route::kEffectiveMuteAndSolo: RecalculateMixerEffectiveMuteStatus(); break;
    }
    // A break leaves only the switch, so every message that got as far as the type lookup ends
    // here, including one with no route or a rejected macro index.
    HandleHostAutomationMessage(message);
}

// Reached from RoutedByClass and from the kSong route, so the class is checked again here to tell
// a song replacement from the ordinary messages, which include mute, solo and pattern starts and
// stops.
void Torva::HandleSongMessage(Message* message) noexcept
{
    if (message->IsKindOfClass(ReplaceSongMessage::TheClass()))
        m_songSequencer.HandleReplaceSongMessage(message);
    else
        m_songSequencer.HandleMessage(message);
}

void Torva::GetMIDISelectionFollowing(bool& pads, bool& engines) const noexcept
{
    pads = m_padSelectionFollowsMIDI;
    engines = m_engineSelectionFollowsMIDI;
}

// One attempt, no waiting: false means another thread, or this same one earlier, already has the
// token. Takes are not counted, so each true is matched by one GiveBackHoldToken.
bool Torva::TryTakeHoldToken() noexcept
{
    int expected = kHoldFree;
    // The strong form does not fail spuriously, so false really means taken. Its acquire side
    // pairs with the release in GiveBackHoldToken, letting the new holder see what the previous
    // one wrote.
    if (!m_holdToken.compare_exchange_strong(expected, kHoldTaken, std::memory_order_acq_rel,
                                             std::memory_order_relaxed))
        return false;
    // Written after the token is won, so a failed attempt never overwrites the holder's ID. For a
    // moment the token is taken while this ID is not yet set.
    m_holderThread.store(VFoundation::VThread::GetCurrentThreadID(), std::memory_order_release);
    return true;
}

// Only for the caller whose TryTakeHoldToken returned true; both stores are unconditional.
void Torva::GiveBackHoldToken() noexcept
{
    // Cleared while the token is still held. The other way round, a new holder could store its ID
    // only for this null to wipe it. The release store below keeps the two in order.
    m_holderThread.store(nullptr, std::memory_order_relaxed);
    m_holdToken.store(kHoldFree, std::memory_order_release);
}
