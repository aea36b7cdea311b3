/*
 * Gives each stored setting one fixed text, so that a reader and a writer of a setting meet at the
 * same entry of the preference store. A caller wraps a constant in an SString and hands it, with a
 * default of its own, to a typed call of Options. The constants carry no type or default, so all
 * users of a key must agree on them. The text, not the constant's name, ties a stored value to its
 * setting: a constant can be renamed, while a changed text leaves values stored under the old one
 * unread.
 */
#pragma once
// The names of every setting in the product's preference domain. Code reads
// and writes settings through these constants only.

namespace OptionKeys {

// Paths::GetUserLocalDocumentsPath reads this on each call, with the product's folder in the
// user's documents as the default. A change therefore redirects the user's styles, effects and
// effect chains from the next call on. Files in the old folder are not moved by it, and the data
// root with "Temp" and "System" does not depend on it.
inline constexpr const char kOptionKeyGlobalLocalPath[] = "LocalDocumentsPath";
// A separate entry from "DeveloperMode" further down: the texts differ, and a write to one leaves
// the other as it was.
inline constexpr const char kOptionKeyAudioDeveloperMode[] = "AudioDeveloperMode";
inline constexpr const char kOptionKeyMIDINumbering[] = "MIDINumbering";
// Constant and text differ here, as on many later lines: the preference store holds "AutoMIDICC",
// so a search of it for the constant's name finds nothing.
inline constexpr const char kOptionKeyPatternAutoAssignMIDICC[] = "AutoMIDICC";
inline constexpr const char kOptionKeyFirstRunFlag[] = "FirstRun";
// A setting read with Options::ReadBoolean is compared with exact texts: "True", "yes" or "1" give
// true, but "TRUE" or "on" give false even when the caller's default is true, since the default
// counts only for an absent key.
inline constexpr const char kOptionKeySaveSamplesWithChunks[] = "SaveSamplesWithChunks";
inline constexpr const char kOptionKeySaveRelativePathWithChunks[] = "SaveRelativePathsWithChunks";
inline constexpr const char kOptionKeyPadSelectionFollowsNotes[] = "PadSelectionFollowsMIDI";
inline constexpr const char kOptionKeyEngineSelectionFollowsNotes[] = "EngineSelectionFollowsMIDI";
inline constexpr const char kOptionKeyAuxesArePreFade[] = "AuxesArePreFade";
// A key read with Options::ReadInteger is stored with the caller's default when it is absent. If
// the first read passes 50, the store holds 50 from then on, and a later read that passes 100
// still gets 50; a default changed in code reaches only users without the entry.
inline constexpr const char kOptionKeyMaxUndoSteps[] = "MaxUndoSteps";
inline constexpr const char kOptionKeyMetronomeSounds[] = "MetronomeSound";
inline constexpr const char kOptionKeyInstallThisPack[] = "InstallThisPack";
inline constexpr const char kOptionKeyBindingsLocked[] = "BindingsLocked";
inline constexpr const char kOptionKeySendActiveSensing[] = "SendActiveSensing";
inline constexpr const char kOptionKeySendMIDINotes[] = "SendMIDINotes";
inline constexpr const char kOptionKeySendMIDICCs[] = "SendMIDICCs";
inline constexpr const char kOptionKeySelectMIDIBinding[] = "SelectIncomingBindings";
inline constexpr const char kOptionKeySequencerRetardation[] = "SequencerRetardation";
inline constexpr const char kOptionKeyDoubleClickResets[] = "DoubleClickResets";
// Size, resolution and scale factor are three entries, and Options has no call that writes several
// at once; another instance reading between two writes can get the new size with the old scale.
inline constexpr const char kOptionKeyLastEditorSize[] = "LastEditorSize";
inline constexpr const char kOptionKeyLastEditorResolution[] = "LastEditorResolution";
inline constexpr const char kOptionKeyEditorScaling[] = "LastEditorScaleFactor";
inline constexpr const char kOptionKeyStyleSheetName[] = "StyleSheet";
inline constexpr const char kOptionKeyRemoveModulatorBehaviour[] = "RemoveModBehavour";
inline constexpr const char kOptionKeyPadVelocityMode[] = "PadVelocityBehaviour";
inline constexpr const char kOptionKeyPrerollTime[] = "PrerollTime";
inline constexpr const char kOptionKeyPrerollOnlyWhenRecording[] = "PrerollOnlyOnRecord";
inline constexpr const char kOptionKeyRecordingWaitsForMIDI[] = "WaitForMIDI";
// Its own switch: sharing the pre-roll key made one menu entry change the other.
inline constexpr const char kOptionKeyMetroOnWhenRecording[] = "MetroOnlyOnRecord";
inline constexpr const char kOptionKeyPatternEditorLastViewMode[] = "PatternEditorViewMode";
inline constexpr const char kOptionKeyPatternEditorRightClickMenu[] = "PatternEditorRightClickMode";
inline constexpr const char kOptionKeyPatternEditorFollow[] = "PatternEditorFollow";
inline constexpr const char kOptionKeyPatternEditorShadingMode[] = "PatternEditorShadingMode";
inline constexpr const char kOptionKeyPatternEditorDragEditType[] = "PatternEditorDragEditType";
inline constexpr const char kOptionKeyDisplayWavePeak[] = "DrawWavePeak";
inline constexpr const char kOptionKeyWaveDisplayZoomMode[] = "WaveDisplayZoomMode";
inline constexpr const char kOptionKeyTimelineMode[] = "WaveDisplayTimelineMode";
inline constexpr const char kOptionKeyAmpEnvVisible[] = "AmpEnvVisible";
inline constexpr const char kOptionKeyFreeEnvVisible[] = "FreeEnvVisible";
inline constexpr const char kOptionKeyLockDecay[] = "LockDecay";
inline constexpr const char kOptionKeyLockRelease[] = "LockRelease";
inline constexpr const char kOptionKeyPreDelayIsInMsec[] = "PreDelayInMsec";
inline constexpr const char kOptionKeySamplerRecordPath[] = "SamplerRecordPath";
inline constexpr const char kOptionKeySamplerLastStartMode[] = "SamplerLastStartMode";
inline constexpr const char kOptionKeySamplerLastTimedMode[] = "SamplerLastTimedMode";
inline constexpr const char kOptionKeySamplerLastSyncMode[] = "SamplerLastSyncMode";
inline constexpr const char kOptionKeySamplerLastBeats[] = "SamplerLastBeats";
inline constexpr const char kOptionKeySamplerLastBars[] = "SamplerLastBars";
inline constexpr const char kOptionKeySamplerLastSeconds[] = "SamplerLastSeconds";
inline constexpr const char kOptionKeySamplerLastMonoMode[] = "SamplerLastMonoMode";
inline constexpr const char kOptionKeySamplerLastThruMode[] = "SamplerLastThruMode";
// A value with a fraction goes through Options::ReadFloat, which turns the caller's default into
// its shortest exact text and back, so an absent key yields that default unchanged. Unlike
// ReadInteger, that read stores nothing.
inline constexpr const char kOptionKeySamplerLastStartThreshold[] = "SamplerLastStartThreshold";
inline constexpr const char kOptionKeySamplerLastStopThreshold[] = "SamplerLastStopThreshold";
inline constexpr const char kOptionKeySamplerLastAutoCrop[] = "SamplerLastAutoCrop";
inline constexpr const char kOptionKeyFileHeaderShowStateName[] = "FileHeaderShowStateName";
inline constexpr const char kOptionKeyFileHeaderShowStateType[] = "FileHeaderShowStateType";
inline constexpr const char kOptionKeyFileHeaderShowStateSize[] = "FileHeaderShowStateSize";
inline constexpr const char kOptionKeyBrowserLastPath[] = "BrowserLastPath";
inline constexpr const char kOptionKeyLastLoadPath[] = "LastLoadPath";
inline constexpr const char kOptionKeyLastSavePath[] = "LastSavePath";
inline constexpr const char kOptionKeyBrowserSearchSubFolders[] = "SearchSubFolders";
inline constexpr const char kOptionKeyBrowserSearchFavourites[] = "SearchFavourites";
inline constexpr const char kOptionKeyBrowserPadsTrackBrowser[] = "PadsTrackBrowser";
inline constexpr const char kOptionKeyAllocatorPlayPreview[] = "AllocatorPlayPreview";
inline constexpr const char kOptionKeyAllocatorPreviewInPlace[] = "AllocatorPreviewInPlace";
inline constexpr const char kOptionKeyAllocatorAutoSlice[] = "AllocatorAutoSlice";
inline constexpr const char kOptionKeyAllocatorQuantizeREX[] = "AllocatorQuantizeREX";
inline constexpr const char kOptionKeyAllocatorMultipleLayers[] = "AllocatorMultiLayers";
inline constexpr const char kOptionKeyAllocatorResetLayerOnLoad[] = "AllocatorClearLayersOnLoad";
inline constexpr const char kOptionKeyForcedLayersFallThrough[] = "ForcedLayersFallThrough";
inline constexpr const char kOptionKeyAllocatorRestoreOutputsOnLoad[] = "AllocatorRestoreOutputs";
// The largest sample file a load opens, in MiB (default 2048).
inline constexpr const char kOptionKeyMaximumSampleFileSize[] = "MaximumSampleFileSizeMB";
inline constexpr const char kOptionKeyModulatorsShouldSaveTriggers[] = "ReplacedModulatorsRetainTriggers";
inline constexpr const char kOptionKeySongLastTool[] = "SongLastTool";
inline constexpr const char kOptionKeySongLastShuffleMode[] = "SongLastShuffleMode";
inline constexpr const char kOptionKeySongLastQuantizeMode[] = "SongLastQuantizeMode";
inline constexpr const char kOptionKeyExportNormalizeMode[] = "ExportNormalizeMode";
inline constexpr const char kOptionKeyExportTailSecs[] = "ExportTailSecs";
inline constexpr const char kOptionKeyExportLoopMode[] = "ExportLoopMode";
inline constexpr const char kOptionKeyExportAutoCropMode[] = "ExportAutoCropMode";
inline constexpr const char kOptionKeyExportSource[] = "ExportSource";
inline constexpr const char kOptionKeyExportOutputType[] = "ExportOutputType";
inline constexpr const char kOptionKeyExportSingleOutput[] = "ExportSingleOutput";
inline constexpr const char kOptionKeyRespondToKeyboard[] = "RespondToKeyboard";
inline constexpr const char kOptionKeyRespondToExtendedKeyboard[] = "RespondToExtendedKeyboard";

// The tools and help menus: the developer consoles and the help pages'
// addresses (empty by default: nothing opens until one is set).
inline constexpr const char kOptionKeyDeveloperMode[] = "DeveloperMode";
inline constexpr const char kOptionKeyShowFrameMeters[] = "ShowFrameMeters";
// Read with Options::ReadString and an empty default, an absent entry and a stored empty text give
// the same empty result, so one IsEmpty test covers both.
inline constexpr const char kOptionKeyManualURL[] = "ManualURL";
inline constexpr const char kOptionKeyVideosURL[] = "VideosURL";
inline constexpr const char kOptionKeyForumURL[] = "ForumURL";
inline constexpr const char kOptionKeyFAQURL[] = "FAQURL";
inline constexpr const char kOptionKeySupportURL[] = "SupportURL";

} // namespace OptionKeys
