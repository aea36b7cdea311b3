// The road of every message: the type vocabulary, where each of the 516 types
// goes and whether it marks the instrument modified, the classes routed before
// their type, the few types the dispatcher answers itself, the two ways in,
// and the hold token of whoever keeps the audio side off the model.
#include "AudioFileAllocationMessage.h"
#include "Message.h"
#include "ReplaceSongMessage.h"
#include "SceneUpdateMessage.h"
#include "Sampler.h"
#include "Startup.h"
#include "TorvaMessageRoad.h"
#include "VoiceManager.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>

namespace {

using namespace TorvaTest;
using MT = MessageType::EMessageType;

// Every name in its place, as the stored files know them.
const char* const kNames[] = {
    "e_noMessage", "e_registryOptionsChanged", "e_registryFollowOptionsChanged", "e_registryMIDIOptionsChanged",
    "e_flushStyleSheets", "e_quellixSourceChanged", "e_quellixSourceEntered", "e_quellixSourceExited",
    "e_highlightQuellixSource", "e_lockSynthThread", "e_unlockSynthThread", "e_resetTorva", "e_setOversampling",
    "e_setTargetLearnBinding", "e_clearTargetLearnBinding", "e_removeBinding", "e_removeAllBindings",
    "e_lockBindings", "e_panic", "e_updateRetardation", "e_toggleRecord", "e_togglePlayback", "e_setPlaybackState",
    "e_retriggerPlayback", "e_toggleMetronome", "e_toggleQuantize", "e_setTempo", "e_tapTempo", "e_setCurrentTime",
    "e_returnToZero", "e_setNoteEraseState", "e_setNoteRepeatState", "e_setNoteRepeatBase", "e_setFullLevelState",
    "e_setFullLevelLevel", "e_grabRetroRecording", "e_setMetronomeLevel", "e_setMetronomeOutputLocation",
    "e_setModifiers", "e_setPrerollMode", "e_setPrerollOnlyOnRec", "e_setRecWaitsForMIDI", "e_setMetroOnlyDuringRec",
    "e_setModulationSource", "e_clearModulationSource", "e_setModulationSourceTrigger",
    "e_setModulationSourceTransportStart", "e_setModulationSourcePatternChange", "e_setModulationSourceParameter",
    "e_setModulationSourcePolarMode", "e_removeModulationSourceDestinations", "e_setModulationSourceName",
    "e_sendBeginEdit", "e_sendEndEdit", "e_setVSTParameter", "e_setVSTParameterImmediate", "e_bindToVSTParameter",
    "e_bindToMIDICC", "e_bindingChanged", "e_playSound", "e_playSoundWithPitch", "e_stopSound",
    "e_stopSoundWithPitch", "e_stopPreview", "e_voiceStarted", "e_selectEngine", "e_selectPad",
    "e_setEngineSelections", "e_setPadSelections", "e_setLayerSelections", "e_selectNextPad", "e_selectPreviousPad",
    "e_setPadName", "e_setPadColour", "e_lockPad", "e_unlockAllPads", "e_mutePad", "e_soloPad", "e_setPadParameter",
    "e_setPadOutput", "e_setPadOutputNoSelection", "e_setPadLayerMode", "e_setPadLayerMode01", "e_setPadLinkage",
    "e_swapPads", "e_setPadSendLevel", "e_setPad", "e_autoVelocitySplitPad", "e_autoVelocityCross",
    "e_setFXParameter", "e_setAllFXParameters", "e_setFXActive", "e_setFXMix", "e_setFXLevel", "e_setFXTrim",
    "e_swapFXSlots", "e_setFXChainActive", "e_setFXChainName", "e_setFXChainMix", "e_setEffectChain", "e_setEffect",
    "e_setLayerName", "e_setLayerParameter", "e_resetLayerParameter", "e_resetParameterModulation",
    "e_setLayerCutMode", "e_setLayerPlayMode", "e_setLayerSynthesisMode", "e_setLayerOutput",
    "e_setLayerOutputNoSelection", "e_setLayerReverseStatus", "e_setLayerPhasePosition",
    "e_setLayerEnvelopeTracking", "e_setLayerModulationDepth", "e_setLayerModulationDestination", "e_setLayerLock",
    "e_setLayerMute", "e_setLayerSolo", "e_setLayerAudioFileStartSample", "e_setLayerAudioFileEndSample",
    "e_setLayerAudioFileLoopStartSample", "e_setLayerAudioFileLoopEndSample", "e_setLayerAudioFileStartSample01",
    "e_setLayerAudioFileEndSample01", "e_setLayerAudioFileLoopStartSample01", "e_setLayerAudioFileLoopEndSample01",
    "e_setLayerVelocitySplitMin", "e_setLayerVelocitySplitMinTurnover", "e_setLayerVelocitySplitMax",
    "e_setLayerVelocitySplitMaxTurnover", "e_setLayerSendDepth", "e_setLayer", "e_resetSingleLayer",
    "e_resetLayer", "e_resetLayerEnvelopes", "e_resetLayerHoldTime", "e_tuneLayer", "e_copyLayer",
    "e_setEngineName", "e_setKitName", "e_muteEngine", "e_soloEngine", "e_unMuteEngine", "e_unSoloEngine",
    "e_setEngineParameter", "e_setEngineOutput", "e_setEngineMode", "e_setEngineTempoNum", "e_setEngineTempoDenom",
    "e_setEngineSwingTemplateDepth", "e_setEngineSwingTemplate", "e_pasteEngine", "e_setEngineSendLevel",
    "e_loadEngine", "e_loadKit", "e_resetEngine", "e_lockAllPads", "e_lockAllPatterns", "e_bypassTrack",
    "e_setGlobalAuxGain", "e_muteGlobalAux", "e_soloGlobalAux", "e_setGlobalAuxOutput", "e_setGlobalAuxPrePost",
    "e_setGlobalAuxName", "e_setMasterChannelGain", "e_setMasterChannelTune", "e_setPattern",
    "e_setPatternPowerState", "e_selectPattern", "e_startPattern", "e_stopPattern", "e_lockPattern",
    "e_quantizePatternTiming", "e_quantizePatternVelocity", "e_clearPattern", "e_clearAllPatterns",
    "e_clearSelectedStepsInPattern", "e_setPatternStepLength", "e_setPatternName", "e_setPatternSyncMode",
    "e_setPatternStepCount", "e_setPatternMonoMode", "e_lockTrack", "e_lockAllTracks", "e_unlockAllTracks",
    "e_clearTrack", "e_setTrackMuteStatus", "e_setTrackSoloStatus", "e_quantizeTrackTiming",
    "e_quantizeTrackVelocity", "e_clearTrackAutomation", "e_clearAllTrackAutomation", "e_clearAllPatternAutomation",
    "e_nudgeTrackForward", "e_nudgeTrackBackwards", "e_nudgeSelectedForward", "e_nudgeSelectedBackwards",
    "e_nudgePatternForward", "e_nudgePatternBackwards", "e_clearPatternSelections", "e_selectTrackSteps",
    "e_setTrackLength", "e_moveSelectedStepsInPattern", "e_copyMoveSelectedStepsInPattern", "e_pastePadTrack",
    "e_swapPatterns", "e_x2PatternGraph", "e_div2PatternGraph", "e_setGraphRandomisation", "e_setStepOn",
    "e_setStepOff", "e_setStepState", "e_setStepVelocity", "e_setStepGraphState", "e_setStepSelectionState",
    "e_setInstoGraphValue", "e_setInstoMIDIGraphValue", "e_setTrackEndPoint", "e_previewVoice",
    "e_setPreviewLoopPoints", "e_setPreviewLoopMode", "e_allocateSample", "e_allocateLoop", "e_audioReplaced",
    "e_deallocateSample", "e_clearLayer", "e_deallocatePadSamples", "e_deallocateEngineSamples",
    "e_deallocateAllSamples", "e_deallocateSpecifiedSample", "e_setPreviewOutputLocation", "e_setPreviewVolume",
    "e_startAutoLoopPreview", "e_setMacroValue", "e_samplerMessagesStart", "e_samplerToggleArmed",
    "e_samplerSetArmed", "e_samplerSetNotArmed", "e_samplerToggleRecord", "e_samplerStartRecord",
    "e_samplerStopRecord", "e_samplerSetStartMode", "e_samplerSetTimedMode", "e_samplerSetInputGain01",
    "e_samplerSetOutputGain01", "e_samplerSetStartThreshold02", "e_samplerSetStopThreshold02",
    "e_samplerSetRecordTimeSecs", "e_samplerSetRecordTimeBarsBeats", "e_samplerSetBeatsMode", "e_samplerClearTake",
    "e_samplerClearAllTakes", "e_samplerSetRecordSource", "e_samplerSetMonoMode", "e_samplerSetThruMode",
    "e_samplerSetAutoMode", "e_samplerSetAutoTarget", "e_samplerCDVLProducersChanged",
    "e_samplerCDVLConnectionChanged", "e_samplerMessagesEnd", "e_sceneMessagesStart", "e_sceneRequestState",
    "e_sceneClearAll", "e_sceneClear", "e_sceneSelect", "e_sceneTrigger", "e_sceneTriggerNext", "e_sceneTriggerPrev",
    "e_sceneSnapshot", "e_sceneSnapshotToNext", "e_sceneSetStartMode", "e_sceneSetName", "e_sceneCutToClipboard",
    "e_sceneCopyToClipboard", "e_scenePasteFromClipboard", "e_sceneReplaceScene", "e_sceneMessagesEnd",
    "e_songMessagesStart", "e_songSetActive", "e_songClearAll", "e_songAddPart", "e_songDeletePart",
    "e_songSetPartBounds", "e_songReplaceTrack", "e_songStartRecording", "e_songStopRecording",
    "e_songSetShuffleMode", "e_songSetInternalLoopActive", "e_songSetInternalLoopRange", "e_songRequestState",
    "e_songSetEraseState", "e_songArmRecord", "e_songMessagesEnd", "e_controlSurfaceMessagesStart",
    "e_controlSurfaceInitialize", "e_controlSurfaceSendMIDI", "e_controlSurfaceFocusChanged",
    "e_controlSurfaceMessagesEnd", "e_undoRedoCheckpoint", "e_updateAll", "e_updatePresetLoaded",
    "e_removeDialog", "e_updateMIDIMessageReceieved", "e_updateMIDINotification", "e_updateParameterNameChanged",
    "e_updateMIDILearnStateChanged", "e_updateSetPresetName", "e_displayErrorMessage", "e_runFindFile",
    "e_extractGrooveFromPattern", "e_importMIDITemplate", "e_importVexoTemplate", "e_selectSwingTemplate",
    "e_switchToSlicerPanel", "e_notifySlicePanelNewProcessStarted", "e_notifySlicePanelLoadingStarted",
    "e_notifySlicePanelFileLoadedSlicingStarted", "e_notifySlicePanelFileLoadedClassificationStarted",
    "e_notifySlicePanelPatternExtractionStarted", "e_notifySlicePanelLoadingComplete",
    "e_notifySlicePanelLoadProgress", "e_notifySlicePanelAnalysisChanged", "e_notifyFileLoadProgress",
    "e_updateModifiers", "e_closeSlicingPanel", "e_switchToPatternPanel", "e_switchToScenesPanel",
    "e_switchToSongPanel", "e_switchToMixerPanel", "e_switchToPadMixerPanel", "e_switchToLayerMixerPanel",
    "e_switchToMappingPanel", "e_switchToQuellixPanel", "e_switchToBrowserPanel", "e_switchToMixPanel",
    "e_switchToSendsPanel", "e_switchToEffectPanel", "e_resetUISizeToDefault", "e_resetUIScaleToDefault",
    "e_sendPatternNameChange", "e_updateBrowserNextFile", "e_updateBrowserPrevFile", "e_updateBrowserNextLocation",
    "e_updateBrowserPrevLocation", "e_updateBrowserRefresh", "e_updateBrowserEnter", "e_updateBrowserParent",
    "e_updateBrowserAutoMode", "e_updateBrowserSliceMode", "e_updateBrowserPreviewMode",
    "e_updateBrowserPreviewVolume", "e_updateBrowserStartFilter", "e_updateBrowserStartFind",
    "e_updateBrowserGoToLocation", "e_updateBrowserLocationChanged", "e_updateModulationSourceChanged",
    "e_updateModulationSourceNameChanged", "e_updateModulationSourceParamChanged",
    "e_updateModulationSourceTriggerChanged", "e_updateModulationSourcePolarStateChanged",
    "e_updateModulationSourceTriggered", "e_updateOpenPrefs", "e_updateOpenAbout", "e_updateOpenPreset",
    "e_updateOpenEngine", "e_updateOpenKit", "e_updateOpenPad", "e_updateOpenPatternBank", "e_updateOpenPattern",
    "e_updateOpenPatternAsMIDI", "e_updateOpenBindings", "e_updateSavePreset", "e_updateSaveEngine",
    "e_updateSavePresetAs", "e_updateSaveEngineAs", "e_updateSaveKit", "e_updateSaveKitAs", "e_updateSavePad",
    "e_updateSavePatternBank", "e_updateSavePattern", "e_updateSavePatternAsMIDI", "e_updateSaveBindings",
    "e_updateExportAsAudio", "e_updateSelectedPatternChanged", "e_updateEngineSelectionChanged",
    "e_updatePadSelectionChanged", "e_updateLayerSelectionChanged", "e_updateMemoryUsage", "e_updateSetTempo",
    "e_updateEraseState", "e_updateRepeatState", "e_updateRepeatCount", "e_updatePadModeChanged",
    "e_updateVoiceStolen", "e_updateNumVisiblePadsChanged", "e_updateFollowStateChanged", "e_updateUndo",
    "e_updateRedo", "e_updateDelete", "e_updateBindingChanged", "e_updateHostParameters", "e_updateMasterGain",
    "e_updateMasterPitch", "e_updateGraphRecord", "e_updateFullLevelState", "e_updateEngineParameter",
    "e_updateEngineMixer", "e_updateEngineMuteSoloState", "e_updateGlobalMixer", "e_updateGlobalAux",
    "e_updateGlobalAuxNameChanged", "e_updateEngineSwing", "e_updateEffectiveMuteAndSolo", "e_updatePattern",
    "e_updateTrack", "e_updateTrackAllocated", "e_updatePatternPosition", "e_updatePatternCycled",
    "e_updatePatternRetroRecorded", "e_updateStorePatternUndo", "e_updatePatternStarted", "e_updatePatternStopped",
    "e_updatePatternPower", "e_updatePatternStates", "e_updatePatternName", "e_updatePatternGraphChanged",
    "e_updateEnginePatternPowerChanged", "e_updateStepErased", "e_updateTrackRandomisationChanged",
    "e_updateTrackScale", "e_updateTrackComp", "e_updateTrackRand", "e_updatePatternSetting",
    "e_updatePatternLengthFromBinding", "e_updateStepLengthFromBinding", "e_updateDecreasePatternLengthFromBinding",
    "e_updateIncreasePatternLengthFromBinding", "e_updateDuplicatePatternFromBinding", "e_updateNudgeBackFromBinding",
    "e_updateNudgeForwardFromBinding", "e_updateNudgeTrackBackFromBinding", "e_updateNudgeTrackForwardFromBinding",
    "e_updateQuantizeFromBinding", "e_updatePatternGateFromBinding", "e_updatePatternRestartFromBinding",
    "e_updatePatternRemixFromBinding", "e_updatePatternCopyToNextFromBinding", "e_updatePad", "e_updateAllPads",
    "e_updatePadParameter", "e_updatePadSetting", "e_updatePadSends", "e_updateShowSplits", "e_updateEditAllPads",
    "e_updateEditAllLayers", "e_updateLayer", "e_updateLayerParameter", "e_updateLayerSetting",
    "e_updateLayerPlayPoints", "e_updateLayerSends", "e_updateShowAmpEnvDisplay", "e_updateShowFreeEnvDisplay",
    "e_updateEngineMultiplier", "e_updateEffect", "e_effectInserted", "e_updateEffectParameter",
    "e_updateEffectChain", "e_updatePlayButtonState", "e_updateRecordButtonState", "e_updateMetronomeButtonState",
    "e_updateQuantizeButtonState", "e_updateLayerChanged", "e_updateMetronomeLevel", "e_updateSliceModeChanged",
    "e_updatePreviewModeChanged", "e_updateSamplerState", "e_samplerDataRecorded", "e_samplerStartThresholdCrossed",
    "e_samplerTakeStarted", "e_samplerTakeStopped", "e_samplerTakeCleared", "e_samplerTakesCleared",
    "e_samplerFull", "e_samplerLoaded", "e_samplerAutoTargetChanged", "e_samplerAutoExportToPad", "e_scenesLoaded",
    "e_sceneStateChanged", "e_sceneStatesChanged", "e_scenesFull", "e_sceneChangeCued", "e_sceneChangeActivated",
    "e_sceneChangesCleared", "e_sceneSelectionChanged", "e_songLoaded", "e_songTrackChanged", "e_songFull",
    "e_songPatternStarted", "e_songPatternStopped", "e_songRecordStateChanged", "e_songActiveChanged",
    "e_songStateChanged", "e_songForciblyDeactivated", "e_songStartNewRetroRecord", "e_songApplyRetroRecord",
    "e_updatePreviewVolume", "e_updateAudioPlaybackStarted", "e_updateAudioPlaybackStopped",
    "e_updateAutomationReceieved", "e_updateMacroChanged", "e_undoRedoComplete", "e_controlSurfaceReattach",
    "e_controlSurfaceUpdatePage", "e_controlSurfaceUpdateShift", "e_totalNumberOfMessageTypes"};

// Checks the number, the name and both conversions of each type. The numbers are the positions in
// the table, so a name inserted or removed in the middle would shift every one after it.
TEST(MessageVocabulary, EveryNameStandsInItsPlaceAndBothConversionsHold)
{
    // Checked first because the loop below reads kNames up to index 515.
    ASSERT_EQ(std::size(kNames), 516u);
    // No fixture stands behind this test, so the startup is called by hand before the conversions
    // are used.
    Torva2Startup::Start();
    for (uint32_t type = 0; type < 516; ++type)
    {
        // An assert, not an expect: one displaced name shifts all that follow, and the first
        // mismatch already tells where.
        ASSERT_STREQ(MessageType::kMessageTypeStrings[type], kNames[type]) << type;
        EXPECT_STREQ(VMessaging::Message::ConvertMessageTypeToString(type).CString(), kNames[type]);
        const uint32_t back = VMessaging::Message::ConvertStringToMessageType(kNames[type]);
        // Zero is both the number of e_noMessage and the answer for a text that names no message,
        // so the last entry, 515, converts to its name but not back.
        EXPECT_EQ(back, type < 515 ? type : 0u) << kNames[type]; // the count is no message
    }
    EXPECT_EQ(VMessaging::Message::ConvertStringToMessageType("e_setTempo"), 26u);
    // The match is exact: other case, a trailing space or a missing prefix each give 0, the same
    // answer as for an unknown name.
    for (const char* text : {"E_SETTEMPO", "e_setTempo ", "setTempo", "", "e_settempo"})
        EXPECT_EQ(VMessaging::Message::ConvertStringToMessageType(text), 0u) << text;
}

// Where each type must go, written from the message table.
enum class Where
{
    kNowhere,
    kGroup,
    // Inline types and types that go nowhere share Group::kNone, since no handler group sees
    // either of them.
    kInline,
    // The sampler and the scenes have no test double, so their rows carry Group::kNone too and
    // their real handlers run even with doubles on.
    kSampler,
    kScene,
    kSong,
};
// One row covers the types from first to last, both ends included.
struct Expected
{
    uint32_t first;
    uint32_t last;
    Where where;
    Group group;
    // What NeedsSave answers at the moment the message is recorded. For a doubled group that is on
    // entry to its handler, so the mark has to be set before the handler is called.
    bool modified;
};
// The ranges do not overlap, so their order carries no meaning. Single rows cut exceptions out of
// a run: 84, e_swapPads, goes to the engine group between the pad ranges 72 to 83 and 85 to 88,
// and 169 goes to selection between two pattern ranges.
const Expected kExpected[] = {
    {1, 3, Where::kInline, Group::kNone, false},
    {5, 5, Where::kGroup, Group::kModulation, true},
    {43, 51, Where::kGroup, Group::kModulation, true},
    {9, 12, Where::kGroup, Group::kTransport, false},
    {18, 18, Where::kGroup, Group::kTransport, false},
    {20, 42, Where::kGroup, Group::kTransport, false},
    {59, 63, Where::kGroup, Group::kTransport, false},
    {220, 221, Where::kGroup, Group::kTransport, false},
    {13, 17, Where::kGroup, Group::kBinding, true},
    {52, 58, Where::kGroup, Group::kBinding, true},
    {19, 19, Where::kInline, Group::kNone, false},
    {65, 71, Where::kGroup, Group::kSelection, false},
    {169, 169, Where::kGroup, Group::kSelection, false},
    {72, 83, Where::kGroup, Group::kPad, true},
    {85, 88, Where::kGroup, Group::kPad, true},
    {84, 84, Where::kGroup, Group::kEngine, true},
    {138, 157, Where::kGroup, Group::kEngine, true},
    {395, 395, Where::kGroup, Group::kEngine, true},
    {89, 100, Where::kGroup, Group::kEffect, true},
    {101, 137, Where::kGroup, Group::kLayer, true},
    {158, 158, Where::kInline, Group::kNone, true},
    {159, 164, Where::kGroup, Group::kGlobalAux, true},
    {165, 166, Where::kGroup, Group::kMaster, true},
    {167, 168, Where::kGroup, Group::kPattern, true},
    {170, 217, Where::kGroup, Group::kPattern, true},
    {225, 230, Where::kGroup, Group::kDeallocation, true},
    {231, 232, Where::kGroup, Group::kPreview, false},
    {234, 234, Where::kInline, Group::kNone, true},
    {235, 260, Where::kSampler, Group::kNone, false},
    {261, 277, Where::kScene, Group::kNone, false},
    {278, 293, Where::kSong, Group::kSong, false},
    {295, 295, Where::kInline, Group::kNone, false},
    {299, 299, Where::kInline, Group::kNone, false},
    {408, 408, Where::kSong, Group::kSong, false},
    {421, 422, Where::kSong, Group::kSong, false},
    {423, 423, Where::kSong, Group::kSong, true},
    {413, 413, Where::kInline, Group::kNone, false},
};

// Takes the first row whose range holds the type: 90 falls in 89 to 100 and is expected at the
// effect group, with the instrument marked modified.
Expected ExpectedFor(uint32_t type)
{
    for (const Expected& row : kExpected)
        if (type >= row.first && type <= row.last) return row;
    // A type in no row, such as 4 or 64, is expected to reach no group and to leave the instrument
    // unmarked.
    return {type, type, Where::kNowhere, Group::kNone, false};
}

class MessageRouting : public MessageRoadTest
{
};

// Sends all the types in one go and then compares the recorded list with the table. The doubles
// record without acting, so the doubled groups cannot disturb the types still in the queue.
TEST_F(MessageRouting, EveryTypeReachesItsHandlerThroughThePortAndMarksOnlyEdits)
{
    m_torva->UseDoubles(true);
    // A mark left from setting up would count against type 0. After that RoadTorva clears the mark
    // behind each message while doubles are on, so each type is judged by its own effect alone.
    m_torva->SetNeedsSave(false);
    // Drops the notices still waiting, so that the scene answer counted below comes from this run.
    Take();
    // All indices go as -1 and all values empty: only the routing is under test, not what a
    // handler makes of its arguments.
    for (uint32_t type = 0; type < 516; ++type) ASSERT_TRUE(Send(type, {}));
    Drain();
    // The scene range reached the scene manager: its state request answers.
    EXPECT_EQ(Take().notices.CountOf(MT::e_scenesLoaded), 1);

    // After the 516 come only what the real handlers post back to the audio
    // side while the queue drains: the sampler stopping the preview, the
    // mute and solo state of every engine.
    ASSERT_GE(m_torva->ReachedCount(), 516);
    int followUps[516] = {};
    for (int i = 516; i < m_torva->ReachedCount(); ++i)
    {
        const uint32_t type = m_torva->ReachedAt(i).type;
        // Anything else past the first 516 would be a message that a real handler posted
        // unexpectedly.
        ASSERT_TRUE(type == MT::e_stopPreview || type == MT::e_updateEngineMuteSoloState) << kNames[type];
        ++followUps[type];
    }
    for (uint32_t type = 0; type < 516; ++type)
    {
        SCOPED_TRACE(kNames[type]);
        // The queue keeps the order of sending and each message leaves one record, so record
        // number and type agree. Follow-ups are posted during the drain and land behind all 516.
        const RoadTorva::Reached& reached = m_torva->ReachedAt(static_cast<int>(type));
        const Expected expected = ExpectedFor(type);
        EXPECT_EQ(reached.type, type);
        EXPECT_EQ(reached.group, expected.group);
        EXPECT_EQ(reached.modified, expected.modified);
        EXPECT_TRUE(reached.offered) << "every type-routed message meets the host-automation check";
    }
}

// The first three messages carry a transport type and must still end in the handler of their
// class. The other three show that a special class alone is not enough to leave the routing by
// type.
TEST_F(MessageRouting, ThreeClassesGoByClassBeforeTypeAndSkipTheHostCheck)
{
    m_torva->UseDoubles(true);
    // A transport type inside each class: the class decides.
    ASSERT_TRUE(Post<AudioFileAllocationMessage>(MT::e_setTempo, {}, {90.0}));
    ASSERT_TRUE(Post<StepRecordMessage>(MT::e_setTempo, {}, {90.0}));
    ASSERT_TRUE(Post<ReplaceSongMessage>(MT::e_setTempo, {}, {90.0}));
    // Other classes go by type: a scene update to the scenes, the two panel classes to their groups.
    ASSERT_TRUE(Post<SceneUpdateMessage>(MT::e_sceneReplaceScene, {}, {0}));
    using Effect = VMessaging::TMessage<4, 4>;
    using Modulation = VMessaging::TMessage<1, 4>;
    // The trailing 2 stands in the fourth index, with the two between left at -1; this class holds
    // four indices and four values, where the usual one holds six and three.
    ASSERT_TRUE(Post<Effect>(MT::e_setFXParameter, {0, -1, -1, 2}, {0.5f}));
    ASSERT_TRUE(Post<Modulation>(MT::e_setModulationSourceParameter, {0}, {1, 2, 0, 0.5f}));
    Drain();

    // One record for each post, in the order posted; the rows below rely on that order.
    ASSERT_EQ(m_torva->ReachedCount(), 6);
    const struct
    {
        Group group;
        bool modified;
        // False for the three classes routed ahead of the type, since they never come to the
        // host-automation check. The scene update reaches no double, so its record is the one made
        // by that check, with kNone as its group.
        bool offered;
    } rows[] = {{Group::kAudioFileAllocation, true, false}, {Group::kRecording, true, false},
                {Group::kSong, true, false},                {Group::kNone, false, true},
                {Group::kEffect, true, true},               {Group::kModulation, true, true}};
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(m_torva->ReachedAt(i).group, rows[i].group);
        EXPECT_EQ(m_torva->ReachedAt(i).modified, rows[i].modified);
        EXPECT_EQ(m_torva->ReachedAt(i).offered, rows[i].offered);
    }
    const MessageRecord& notices = Take().notices;
    // The scenes have no double, so the real manager handled the update and answered. The assert
    // also guards the pointer that the next line follows.
    ASSERT_NE(notices.Find(MT::e_sceneStateChanged), nullptr) << "the scene update reached the scenes";
    EXPECT_EQ(notices.Find(MT::e_sceneStateChanged)->value[0], 0.0);
    EXPECT_EQ(Time().GetTempo(), 120.0);
}

// Doubles stay off here, so the dispatcher's own answers take effect and can be read from the
// model.
TEST_F(MessageRouting, InlineTypesActAsTheirRowsSay)
{
    // Macro: value, source 21 + m, and a peak that only rises.
    Apply(MT::e_setMacroValue, {2}, 0.9f);
    // The first macro message may have left the mark set; clearing it makes the check below speak
    // for the second one.
    m_torva->SetNeedsSave(false);
    const RoadRecorder& macro = Apply(MT::e_setMacroValue, {2}, 0.7f);
    EXPECT_FLOAT_EQ(m_torva->GetMacroValue(2), 0.7f);
    // Macro 2 feeds source 21 + 2 = 23. After 0.9 and then 0.7 the source stands at 0.7 while its
    // held value stays at 0.9.
    EXPECT_FLOAT_EQ(m_torva->GetModulationValue(23), 0.7f);
    EXPECT_FLOAT_EQ(m_torva->GetModulationHeldValue(23), 0.9f);
    EXPECT_TRUE(m_torva->NeedsSave());
    ASSERT_EQ(macro.notices.Count(), 1);
    EXPECT_EQ(macro.notices.At(0).type, MT::e_updateMacroChanged);
    EXPECT_EQ(macro.notices.At(0).index[0], 2);
    // The value went in as a float, and 0.7f widened to double is about 0.00000001 below 0.7, so
    // an exact comparison would fail.
    EXPECT_NEAR(macro.notices.At(0).value[0], 0.7, 1e-6);
    EXPECT_EQ(Apply(MT::e_setMacroValue, {4}, 0.3f).notices.Count(), 0) << "macro 4 does not exist";

    // Bypass: a track when true, track 8 (none) when false, for the song and the scenes alike.
    for (const auto& [on, track] : {std::pair{true, 3}, std::pair{false, 8}})
    {
        // The index is 3 both times. Off does not mean track 3 but no track at all, which both
        // readers hold as 8.
        Apply(MT::e_bypassTrack, {3}, on);
        EXPECT_EQ(m_torva->GetSongEditorDelegate()->GetBypassTrack(), static_cast<unsigned>(track));
        EXPECT_EQ(m_torva->GetSceneManager().GetBypassTrack(), static_cast<unsigned>(track));
    }

    // The three option messages.
    Apply(MT::e_registryOptionsChanged, {}, true, false);
    Apply(MT::e_registryFollowOptionsChanged, {}, false, true);
    Apply(MT::e_registryMIDIOptionsChanged, {}, false, true);
    EXPECT_TRUE(m_torva->GetVoiceManager()->GetForcedLayersFallThrough());
    EXPECT_FALSE(m_torva->GetSendActiveSensing());
    // Each variable starts as the opposite of what is expected, so a getter that left one
    // untouched would fail the checks below.
    bool pads = true, engines = false, notes = true, controllers = false;
    m_torva->GetMIDISelectionFollowing(pads, engines);
    m_torva->GetMIDISendOptions(notes, controllers);
    EXPECT_FALSE(pads);
    EXPECT_TRUE(engines);
    EXPECT_FALSE(notes);
    EXPECT_TRUE(controllers);

    // Answers.
    EXPECT_EQ(Types(Apply(MT::e_controlSurfaceInitialize, {})), std::vector<uint32_t>{MT::e_controlSurfaceReattach});
    EXPECT_EQ(Types(Apply(MT::e_undoRedoCheckpoint, {})), std::vector<uint32_t>{MT::e_undoRedoComplete});

    // The private host call.
    m_host.ClearCalls();
    Apply(MT::e_updateRetardation, {}, true);
    bool called = false;
    // Other host calls may come along, so the list is searched for the matching opcode and index
    // instead of taking a fixed position.
    for (int i = 0; i < m_host.CallCount(); ++i)
        if (m_host.CallAt(i).opcode == audioMasterVendorSpecific && m_host.CallAt(i).index == 999857)
        {
            called = true;
            EXPECT_EQ(m_host.CallAt(i).value, 1);
            EXPECT_EQ(m_host.CallAt(i).ptr, nullptr);
        }
    // If no call matched, the checks inside the loop would not have run at all and the test would
    // pass without this line.
    EXPECT_TRUE(called);
}

// An immediate message is handled on the caller's thread before the call returns. It does not wait
// for a drain, so the lock that holds back the queue does not hold it back.
TEST_F(MessageRouting, ImmediateMessagesApplyAtOnceEvenWhileLockedAndBypassThePort)
{
    m_torva->SetSynthThreadLocked(true);
    {
        ScopedRealtimeCheck check("an immediate message");
        // The six -1 are the unused indices and the tempo is the first value, the same layout that
        // Send fills in for queued messages.
        m_torva->PostMessageToSynthImmediate(MT::e_setTempo, -1, -1, -1, -1, -1, -1, 93.0, 0, 0);
    }
    EXPECT_EQ(Time().GetTempo(), 93.0);
    VFoundation::VObjectRef<VMessaging::Message> queued;
    // Popping from the audio side's queue must find nothing, as a message that had gone by the
    // port would still lie there undrained.
    EXPECT_FALSE(m_torva->GetMessagePort()->SynthQueue().PopObject(queued)) << "nothing went through the port";
    // The edit skipped the port on its way in, but its notice still reaches the editor queue.
    EXPECT_EQ(Types(Take()), std::vector<uint32_t>{MT::e_updateSetTempo});
    // Unlocked again so that the fixture takes down an instrument that is not held.
    m_torva->SetSynthThreadLocked(false);
}

// An edit can be lost in two ways, with no free message in the pool or with no room in the queue.
// Each is brought about alone, and each time the tempo must still be 120 after a drain.
TEST_F(MessageRouting, SendAnswersFalseWhenTheEditIsLost)
{
    Torva::Port* port = m_torva->GetMessagePort();
    // An exhausted pool.
    std::vector<VFoundation::VObjectRef<VMessaging::Message>> taken;
    while (auto message = port->GetMessage(VMessaging::TMessage<6, 3>::TheClass())) taken.push_back(message);
    EXPECT_FALSE(Send(MT::e_setTempo, {}, 91.0));
    // The messages go back to the pool first, so the second half meets a full queue and not an
    // empty pool.
    for (auto& message : taken) port->DisposeOfMessage(message);
    taken.clear();
    Drain();
    EXPECT_EQ(Time().GetTempo(), 120.0);

    // A full queue, filled as any poster fills it: counted, so the block's
    // empty check sees there is something to drain.
    for (;;)
    {
        // The fillers are created outside the pool. Taken from it, they could exhaust the pool
        // before the queue was full, and the wrong failure would be tested.
        VFoundation::VObjectRef<VMessaging::Message> filler =
            VFoundation::VObjectRefCast<VMessaging::Message>(VMessaging::TMessage<6, 3>::New());
        // The first refusal is the sign that the queue is full; its capacity need not be known
        // here.
        if (!port->PostMessageToSynth(filler)) break;
    }
    EXPECT_FALSE(Send(MT::e_setTempo, {}, 92.0));
    Drain();
    EXPECT_EQ(Time().GetTempo(), 120.0);
    // Refusal is not lasting: one drain makes room, and the next edit is accepted and applied.
    EXPECT_TRUE(Send(MT::e_setTempo, {}, 94.0)) << "room again once drained";
    Drain();
    EXPECT_EQ(Time().GetTempo(), 94.0);
}

// Walks through one hold step by step: take the token, send the lock, let the editor's drain apply
// it, queue work, drain it here, give the token back. No audio blocks are run, so until the hold
// the editor's ticks are the only drain.
TEST_F(MessageRouting, TheFallbackDrainHandlesAHoldersLockThenWaitsForItsFinalDrain)
{
    ASSERT_TRUE(m_torva->TryTakeHoldToken());
    // The token is not counted per thread: the second try fails although the same thread already
    // holds it.
    EXPECT_FALSE(m_torva->TryTakeHoldToken()) << "one holder at a time";
    // The editor's ticks on a thread of their own: this thread is the holder.
    auto ticks = [this](int n) {
        std::thread editor([this, n] {
            for (int i = 0; i < n; ++i) m_torva->RunEditorTick();
        });
        editor.join();
    };
    ASSERT_TRUE(Send(MT::e_lockSynthThread, {}));
    // The lock is only a queued message until somebody drains it. These 25 ticks have to be enough
    // for the fallback drain to step in and apply it.
    ticks(25);
    ASSERT_TRUE(m_torva->IsSynthThreadLocked()) << "no audio blocks: the editor's drain took the lock";
    EXPECT_TRUE(m_torva->IsAudioSideHeld());
    ASSERT_TRUE(Send(MT::e_setTempo, {}, 95.0));
    ASSERT_TRUE(Send(MT::e_unlockSynthThread, {}));
    // Twice as many ticks as sufficed for the lock, so an unchanged tempo means that the drain
    // held back and not that it had no time yet.
    ticks(50);
    EXPECT_EQ(Time().GetTempo(), 120.0) << "the fallback drain skips while the audio side is held";
    EXPECT_TRUE(m_torva->IsSynthThreadLocked());
    // Both messages are applied in the order sent, the tempo and then the unlock. The holder has
    // to do this itself, as the editor's drain would leave the unlock in the queue and the lock
    // would stay.
    m_torva->ProcessMessages(); // the holder's final drain
    EXPECT_EQ(Time().GetTempo(), 95.0);
    EXPECT_FALSE(m_torva->IsSynthThreadLocked());
    // Given back only after the unlock has been applied, so the next holder does not find the old
    // lock still in place.
    m_torva->GiveBackHoldToken();
    EXPECT_FALSE(m_torva->IsAudioSideHeld());
    ASSERT_TRUE(Send(MT::e_setTempo, {}, 96.0));
    ticks(25);
    EXPECT_EQ(Time().GetTempo(), 96.0) << "the fallback drain runs again";
}

// Two threads take ten turns each at the full hold sequence while a third keeps ticking as the
// editor. The checks inside a turn show that the other holder is out until the token is returned.
TEST_F(MessageRouting, TwoHoldersOnTwoThreadsNeverHoldAtOnce)
{
    std::atomic<bool> done{false};
    // The editor's tick, with no audio blocks: its fallback drain takes each lock.
    std::thread editor([&] {
        while (!done.load()) m_torva->RunEditorTick();
    });
    int inside = 0; // plain on purpose: two holders at once would race here
    int turns = 0;
    auto holder = [&] {
        // Ten rounds on each of two threads make the 20 turns expected at the end.
        for (int round = 0; round < 10; ++round)
        {
            // One limit of ten seconds serves both waits of a round, so a hold that is never
            // released ends in a failure and not in a hang.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!m_torva->TryTakeHoldToken())
            {
                ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "poll budget";
                std::this_thread::yield();
            }
            // This only queues the lock. The editor thread's drain has to apply it, which is why
            // the holder polls below.
            ASSERT_TRUE(Send(MT::e_lockSynthThread, {}));
            while (!m_torva->IsSynthThreadLocked())
            {
                ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "lock budget";
                std::this_thread::yield();
            }
            // Seen locked before the token was in force, this holder would
            // drain beside the editor's drain, and hand its token back to a
            // later holder whose lock then waits forever.
            EXPECT_TRUE(m_torva->IsAudioSideHeld()) << "locked only once the token is in force";
            // The increment yields the old value: 0 when this thread is alone, 1 when the other
            // holder is still between here and the decrement.
            EXPECT_EQ(inside++, 0);
            ++turns;
            // A real edit for the holder's own drain to carry, from 101 on the first turn to 120
            // on the last.
            ASSERT_TRUE(Send(MT::e_setTempo, {}, 100.0 + turns));
            // Counted out before the unlock is sent and the token returned, since from then on the
            // other holder may count itself in.
            --inside;
            ASSERT_TRUE(Send(MT::e_unlockSynthThread, {}));
            // Applies the tempo and the unlock on this thread. It has to come before the token
            // goes back, or the unlock could be left for a time when somebody else holds the
            // token.
            m_torva->ProcessMessages();
            m_torva->GiveBackHoldToken();
        }
    };
    std::thread first(holder), second(holder);
    first.join();
    second.join();
    // The editor stops only after both holders have finished. Its ticks apply their locks, so
    // without it a holder would wait until its limit ran out.
    done = true;
    editor.join();
    // Read after the joins, so the plain counter is settled; fewer than 20 would mean that a
    // holder gave up early or that two increments collided.
    EXPECT_EQ(turns, 20);
    EXPECT_FALSE(m_torva->IsSynthThreadLocked());
}

} // namespace
