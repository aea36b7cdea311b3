/*
 * Brings the instrument's process-wide state up and takes it down again. Start sets up the
 * platform and vector code, registers classes, first from a table of names and getters and then by
 * direct calls, sorts the class list and ends with the audio and DSP libraries. A class that does
 * not register is reported on stderr and the start goes on, since Start returns no result.
 * StartupClasses shows the same table to callers. Stop releases the timers, the editor's shared
 * state and the HTTP count, and StartEditor adds FileTypes, which Start does not register.
 */
#include "Startup.h"

#include "Binding.h"
#include "CStaticTimer.h"
#include "Convertor.h"
#include "DSPUtility.h"
#include "EffectChain.h"
#include "HeaderBar.h"
#include "Editor.h"
#include "AboutPanel.h"
#include "ColoursPanel.h"
#include "Browser.h"
#include "BrowserController.h"
#include "BrowserFileList.h"
#include "BrowserFileListItem.h"
#include "BrowserHeader.h"
#include "BrowserPane.h"
#include "BrowserPathNavigator.h"
#include "BrowserDragList.h"
#include "BrowserObject.h"
#include "BrowserSearchController.h"
#include "BrowserSearchPane.h"
#include "BrowserSearchPaneOptionItem.h"
#include "BrowserSourceList.h"
#include "BrowserSourceListCell.h"
#include "ContentPackBrowserObject.h"
#include "EditorEngineSelector.h"
#include "EditorEngineSelectors.h"
#include "EditorPad.h"
#include "EditorPads.h"
#include "EditorScene.h"
#include "EditorScenePanel.h"
#include "EditorSongPanel.h"
#include "EditorSongTrackBodyPanel.h"
#include "EditorSongTrackHeaderPanel.h"
#include "EditorSongTrackScrollPanel.h"
#include "EditorSongTrackTimelinePanel.h"
#include "EditorSongPatternPopupPanel.h"
#include "EditorMixerAuxChannel.h"
#include "EditorMixerEngineChannel.h"
#include "EditorMixerMasterChannel.h"
#include "LayerMixerPanel.h"
#include "LayerDrawPanel.h"
#include "LayerPanel.h"
#include "LayerSelectionButton.h"
#include "LayerTableCurveRenderer.h"
#include "LayerWaveDisplay.h"
#include "MIDIMapPanel.h"
#include "MixerPanel.h"
#include "PadInspector.h"
#include "PadSelectionButton.h"
#include "PadMixerPanel.h"
#include "PatternEditor.h"
#include "PatternEditorBackingPanel.h"
#include "PatternEditorBackingPanelStyle.h"
#include "PatternEditorPanel.h"
#include "SlicePanelPatternDisplay.h"
#include "PatternEditorTimeline.h"
#include "PatternEditorGraph.h"
#include "PatternEditor.h"
#include "PatternEditorGraphControls.h"
#include "PatternEditorTrack.h"
#include "PatternEditorTrackMarkerRenderer.h"
#include "PatternEditorTrackStyle.h"
#include "PatternPanel.h"
#include "PatternConvertor.h"
#include "PatternSelector.h"
#include "PatternSelectors.h"
#include "PatternEditorToolBar.h"
#include "QuellixButtonPanel.h"
#include "QuellixPanel.h"
#include "Styles.h"
#include "EditorEffectDynamics.h"
#include "EditorEffectVariEQ.h"
#include "EffectDisplayPanel.h"
#include "EffectEQPlot.h"
#include "QuellixChildPanel.h"
#include "QuellixDisplayPanel.h"
#include "QuellixTriggerPanel.h"
#include "QuellixSequencerPanel.h"
#include "QuellixSourcePanels.h"
#include "EffectChainPanel.h"
#include "EffectPanel.h"
#include "EmptyEffectPanel.h"
#include "EffectParameterPanel.h"
#include "SamplerSlider.h"
#include "SimpleWaveDisplay.h"
#include "SongPanelStyle.h"
#include "SongPartStyle.h"
#include "SlicePanel.h"
#include "SliceWaveEditor.h"
#include "WaveDisplay.h"
#include "WaveDisplayChannel.h"
#include "WaveDisplayStyle.h"
#include "WaveDisplayZoomSlider.h"
#include "Engine.h"
#include "ExportJob.h"
#include "ExportPanel.h"
#include "FlashingButton.h"
#include "FileTypes.h"
#include "ImportPanel.h"
#include "ISoundIO.h"
#include "InsertablePatterns.h"
#include "PatternEditorTrackControls.h"
#include "TrackControlsRenderer.h"
#include "Layer.h"
#include "MessageType.h"
#include "OptionKeys.h"
#include "OptionsPanel.h"
#include "Options.h"
#include "PlatformHTTP.h"
#include "StepPattern.h"
#include "Torva.h"
#include "Track.h"
#include "TimedKnob.h"
#include "VelocitySplitEditor.h"
#include "VelocitySplitPanel.h"
#include "TorvaLogo.h"
#include "UndoDisplay.h"
#include "VAccelerate.h"
#include "VAudioLibrary.h"
#include "VDSPConvertTimeBeat.h"
#include "VDSPLibrary.h"
#include "VDSPNodeCatalogue.h"
#include "VDSPTransientDesignerS.h"
#include "VObject.h"
#include "VectorOp.h"
#include "VoiceFilter.h"

#include <cstdio>

namespace Torva2Startup {

namespace {

// Each getter joins when its class is built (see STANDINS.md).
const StartupClass kStartupClasses[] = {
    {"Editor", &Editor::TheClass},
    {"Torva", &Torva::TheClass},
    {"Engine", &Engine::TheClass},
    {"Layer", &Layer::TheClass},
    {"StepPattern", &StepPattern::TheClass},
    {"Track", &Track::TheClass},
    {"WaveDisplay", &WaveDisplay::TheClass},
    {"WaveDisplayChannel", &WaveDisplayChannel::TheClass},
    {"WaveDisplayZoomSlider", &WaveDisplayZoomSlider::TheClass},
    {"Binding", &Binding::TheClass},
    {"ContentPackBrowserObject", &ContentPackBrowserObject::TheClass},
    {"EditorEngineSelectors", &EditorEngineSelectors::TheClass},
    {"VelocitySplitEditor", &VelocitySplitEditor::TheClass},
    {"LayerSelectionButton", &LayerSelectionButton::TheClass},
    {"LayerWaveDisplay", &LayerWaveDisplay::TheClass},
    {"EditorMixerEngineChannel", &EditorMixerEngineChannel::TheClass},
    {"EditorMixerAuxChannel", &EditorMixerAuxChannel::TheClass},
    {"EditorMixerMasterChannel", &EditorMixerMasterChannel::TheClass},
    {"BrowserSearchPaneOptionItem", &BrowserSearchPaneOptionItem::TheClass},
    {"EffectPanel", &EffectPanel::TheClass},
    {"EffectChainPanel", &EffectChainPanel::TheClass},
    {"EffectChain", &EffectChain::TheClass},
    {"FlashingButton", &FlashingButton::TheClass},
    {"MIDIMapPanel", &MIDIMapPanel::TheClass},
    {"PatternSelector", &PatternSelector::TheClass},
    {"PatternSelectors", &PatternSelectors::TheClass},
    {"PatternConvertor", &PatternConvertor::TheClass},
    {"PatternPanel", &PatternPanel::TheClass},
    {"PatternEditorToolBar", &PatternEditorToolBar::TheClass},
    {"TimedKnob", &TimedKnob::TheClass},
    {"PatternEditorGraphControls", &PatternEditorGraphControls::TheClass},
    {"PatternEditorTrackControls", &PatternEditorTrackControls::TheClass},
    {"PatternEditor", &PatternEditor::TheClass},
    {"InsertablePatterns", &InsertablePatterns::TheClass},
    {"EditorPads", &EditorPads::TheClass},
    {"PatternEditorPanel", &PatternEditorPanel::TheClass},
    {"SlicePanel", &SlicePanel::TheClass},
    {"SlicePanelPatternDisplay", &SlicePanelPatternDisplay::TheClass},
    {"SliceWaveEditor", &SliceWaveEditor::TheClass},
    {"QuellixDisplayPanel", &QuellixDisplayPanel::TheClass},
    {"VelocitySplitPanel", &VelocitySplitPanel::TheClass},
    {"PadSelectionButton", &PadSelectionButton::TheClass},
    {"LayerPanel", &LayerPanel::TheClass},
    {"PadInspector", &PadInspector::TheClass},
    {"HeaderBar", &HeaderBar::TheClass},
    {"BrowserSourceList", &BrowserSourceList::TheClass},
    {"BrowserPane", &BrowserPane::TheClass},
    {"BrowserHeader", &BrowserHeader::TheClass},
    {"BrowserSearchPane", &BrowserSearchPane::TheClass},
    {"BrowserSearchController", &BrowserSearchController::TheClass},
    {"BrowserPathNavigator", &BrowserPathNavigator::TheClass},
    {"BrowserFileList", nullptr},
    {"EditorPad", &EditorPad::TheClass},
    {"WaveDisplayStyle", &WaveDisplayStyle::TheClass},
    {"PatternEditorTrackStyle", &PatternEditorTrackStyle::TheClass},
    {"PatternEditorBackingPanelStyle", &PatternEditorBackingPanelStyle::TheClass},
    {"EditorSongTrackBodyPanel", &EditorSongTrackBodyPanel::TheClass},
    {"EditorSongTrackScrollPanel", &EditorSongTrackScrollPanel::TheClass},
    {"SlicePoint", nullptr},
    {"SamplerSlider", &SamplerSlider::TheClass},
    {"QuellixButtonPanel", &QuellixButtonPanel::TheClass},
    {"TorvaLogo", &TorvaLogo::TheClass},
    {"EffectEQPlot", &EffectEQPlot::TheClass},
    {"UndoDisplay", &UndoDisplay::TheClass},
    {"ImportPanel", &ImportPanel::TheClass},
    {"OptionsPanel", &OptionsPanel::TheClass},
};

// Calls the getter for its effect as much as for its result: the call is what registers the class,
// and only a null answer is reported. Nothing is returned or thrown here, so the caller cannot
// tell a failure from a success and carries on with the next class. The name is the trace's text
// alone; it plays no part in finding the class, so a misspelt one changes only the message.
void RegisterOrTrace(const char* name, VFoundation::VClass* (*theClass)())
{
    // The pointer is tested before it is called: || stops at a null getter, so a null pointer is
    // traced and not called through. The second test is the registration itself; taking it out as
    // a mere check would leave the class unregistered.
    if (!theClass || !theClass()) std::fprintf(stderr, "%s failed to startup\n", name);
}

// A class that fails is named; the ones not built yet (no getter) are one
// line with their count, so a host's log gets one line per load for them.
void RegisterTable()
{
    // Counts the rows without a getter, so that they end in one line and do not go through
    // RegisterOrTrace, which would print a line for each.
    int unbuilt = 0;
    for (const StartupClass& row : kStartupClasses)
    {
        // Rows are handled in table order, so failures are traced in that order too. A null getter
        // is an expected state of the table here, not an error of its own: the row keeps its name
        // and place until a getter is filled in, and then this test sends it to RegisterOrTrace
        // with no other change.
        if (row.theClass)
            RegisterOrTrace(row.name, row.theClass);
        else
            ++unbuilt;
    }
    // The table holds two null getters, BrowserFileList and SlicePoint, so unbuilt ends at 2 and
    // the line reads "2 classes (not built yet) failed to startup". With a getter in each row the
    // count stays 0 and nothing is printed.
    if (unbuilt > 0) std::fprintf(stderr, "%d classes (not built yet) failed to startup\n", unbuilt);
}

} // namespace

// Hands out the table itself, not a copy: it has static storage, so the pointer stays good for the
// life of the process and the caller must not free it. Rows with a null getter are included, so a
// caller has to test theClass before calling it. Classes that Start registers by direct calls
// appear only if they also have a row.
const StartupClass* StartupClasses(int& count)
{
    // The size of the whole array over the size of one row gives the number of rows, so the count
    // follows the table when rows are added or removed. This works because kStartupClasses is an
    // array in this scope; through a pointer the division would give a wrong count.
    count = static_cast<int>(sizeof kStartupClasses / sizeof kStartupClasses[0]);
    return kStartupClasses;
}

// The steps run in a fixed order, and several depend on it: the name changes come before any
// engine exists, and the registrations come before the sort. There is no early exit, so a class
// that fails leaves the later steps to run as usual. Each call raises the HTTP count by one and
// needs a Stop to lower it again.
void Start()
{
    VFoundation::Platform::HTTPGlobalInit(); // before any thread uses HTTP; counted
    // AllPositiveZero picks its kernel by the instruction set VAccelerate reports, so this comes
    // early, before an engine can process a block.
    VFoundation::VAccelerate::Initialize();
    // Done well ahead of VDSP::InitializeLibrary, which is near the end of Start, so vector work
    // in any step between finds it set up.
    VDSP::VectorOp::Initialize();
    MessageType::RegisterMessageTypeNames(); // stored messages carry their type by name
    // Engine, StepPattern and Binding have rows in the table, so their classes are registered
    // before the calls below change their display names and binding type.
    RegisterTable();
    Engine::ReplaceDisplayNames(); // before any engine exists
    VoiceFilter::ReplaceDisplayNames();
    StepPattern::ReplaceDisplayNames();
    // Read once per process: how the pre-delay is shown and played.
    Convertor::kConvertorPreDelayIsInMsec =
        Options::ReadBoolean(VFoundation::SString(OptionKeys::kOptionKeyPreDelayIsInMsec), true);
    Binding::ReplaceBindingType(Binding::kFlipFlop, "Flip Flop");
    // The export's job and its server, before the class list is sorted.
    RegisterOrTrace("ExportJob", &ExportJob::TheClass);
    // The job server's class belongs to VFoundation, yet it is registered from here like the
    // instrument's own, and a failure is traced the same way.
    RegisterOrTrace("VJobServer", &VFoundation::VJobServer::TheClass);
    RegisterOrTrace("ExportPanel", &ExportPanel::TheClass);
    // The editor's pages outside the table above.
    RegisterOrTrace("EditorEngineSelector", &EditorEngineSelector::TheClass);
    RegisterOrTrace("LayerDrawPanel", &LayerDrawPanel::TheClass);
    RegisterOrTrace("PatternEditorBackingPanel", &PatternEditorBackingPanel::TheClass);
    RegisterOrTrace("PatternEditorTimeline", &PatternEditorTimeline::TheClass);
    RegisterOrTrace("PatternEditorTrack", &PatternEditorTrack::TheClass);
    RegisterOrTrace("PatternEditorGraph", &PatternEditorGraph::TheClass);
    RegisterOrTrace("PatternEditorTrackMarkerRenderer", &PatternEditorTrackMarkerRenderer::TheClass);
    RegisterOrTrace("TrackControlsRenderer", &TrackControlsRenderer::TheClass);
    RegisterOrTrace("LayerTableCurveRenderer", &LayerTableCurveRenderer::TheClass);
    // A class nested in PatternEditor. The outer class has its own row in the table, and
    // registering that one does not stand in for this call.
    RegisterOrTrace("PatternEditorDragInfo", &PatternEditor::PatternEditorDragInfo::TheClass);
    RegisterOrTrace("EditorScenePanel", &EditorScenePanel::TheClass);
    RegisterOrTrace("EditorScene", &EditorScene::TheClass);
    RegisterOrTrace("EditorSongPanel", &EditorSongPanel::TheClass);
    RegisterOrTrace("EditorSongTrackHeaderPanel", &EditorSongTrackHeaderPanel::TheClass);
    RegisterOrTrace("EditorSongTrackTimelinePanel", &EditorSongTrackTimelinePanel::TheClass);
    RegisterOrTrace("EditorSongPatternPopupPanel", &EditorSongPatternPopupPanel::TheClass);
    RegisterOrTrace("SongPartStyle", &SongPartStyle::TheClass);
    RegisterOrTrace("SongPanelStyle", &SongPanelStyle::TheClass);
    RegisterOrTrace("MixerPanel", &MixerPanel::TheClass);
    RegisterOrTrace("PadMixerPanel", &PadMixerPanel::TheClass);
    RegisterOrTrace("LayerMixerPanel", &LayerMixerPanel::TheClass);
    RegisterOrTrace("QuellixPanel", &QuellixPanel::TheClass);
    RegisterOrTrace("EffectParameterPanel", &EffectParameterPanel::TheClass);
    RegisterOrTrace("EffectDisplayPanel", &EffectDisplayPanel::TheClass);
    RegisterOrTrace("EditorEffectVariEQ", &EditorEffectVariEQ::TheClass);
    RegisterOrTrace("EditorEffectChannelComp", &EditorEffectChannelComp::TheClass);
    // Each of these calls stands alone: if this getter answered null, stderr would get
    // "EditorEffectBusComp failed to startup" and the next editor would still be registered.
    RegisterOrTrace("EditorEffectBusComp", &EditorEffectBusComp::TheClass);
    RegisterOrTrace("EditorEffectVCAComp", &EditorEffectVCAComp::TheClass);
    RegisterOrTrace("EditorEffectLimiter", &EditorEffectLimiter::TheClass);
    RegisterOrTrace("EmptyEffectPanel", &EmptyEffectPanel::TheClass);
    // The modulation editors' frame and its popup.
    RegisterOrTrace("QuellixChildPanel", &QuellixChildPanel::TheClass);
    RegisterOrTrace("QuellixTriggerPanel", &QuellixTriggerPanel::TheClass);
    // The editors of the eight modulator types.
    RegisterOrTrace("QuellixLFOPanel", &QuellixLFOPanel::TheClass);
    RegisterOrTrace("QuellixMorphLFOPanel", &QuellixMorphLFOPanel::TheClass);
    RegisterOrTrace("QuellixSampleAndHoldPanel", &QuellixSampleAndHoldPanel::TheClass);
    RegisterOrTrace("QuellixEnvPanel", &QuellixEnvPanel::TheClass);
    RegisterOrTrace("QuellixMathPanel", &QuellixMathPanel::TheClass);
    RegisterOrTrace("QuellixConstantPanel", &QuellixConstantPanel::TheClass);
    RegisterOrTrace("QuellixBouncingBallPanel", &QuellixBouncingBallPanel::TheClass);
    RegisterOrTrace("QuellixSequencerPanel", &QuellixSequencerPanel::TheClass);
    // Made in code (the zoom bar's overview), outside the table.
    RegisterOrTrace("SimpleWaveDisplay", &SimpleWaveDisplay::TheClass);
    RegisterOrTrace("Browser", &Browser::TheClass);
    RegisterOrTrace("BrowserController", &BrowserController::TheClass);
    RegisterOrTrace("BrowserObject", &BrowserObject::TheClass);
    RegisterOrTrace("BrowserDragList", &BrowserDragList::TheClass);
    RegisterOrTrace("BrowserSearchOptions", &BrowserSearchOptions::TheClass);
    RegisterOrTrace("BrowserSearchLocations", &BrowserSearchLocations::TheClass);
    RegisterOrTrace("BrowserSearchObject", &BrowserSearchObject::TheClass);
    RegisterOrTrace("BrowserSearchJob", &BrowserSearchJob::TheClass);
    // The table's row of this name has a null getter, which RegisterTable only counts, so this
    // call is the one that registers the class.
    RegisterOrTrace("BrowserFileList", &BrowserFileList::TheClass);
    RegisterOrTrace("BrowserFileListItem", &BrowserFileListItem::TheClass);
    RegisterOrTrace("BrowserSourceListCell", &BrowserSourceListCell::TheClass);
    // The about and colour-scheme dialogs.
    RegisterOrTrace("AboutPanel", &AboutPanel::TheClass);
    RegisterOrTrace("ColoursPanel", &ColoursPanel::TheClass);
    // One sort covers the table's classes and those of the direct calls above. A new registration
    // in Start belongs above this line; below it, the class would join the list after the sort.
    VFoundation::VClass::SortClassArray();
    // The audio library comes first, then VDSP's, whose effect nodes are set up before the
    // instrument adds its own node to the catalogue.
    VAudio::InitializeLibrary();
    // The trig and step tables, the time/beat converter (once per process: the
    // converter list keeps the one reference) and the library's effect nodes.
    VDSP::InitializeLibrary();
    // The envelope shaper lives with the instrument; the DSP library cannot see it.
    VDSP::VDSPNodeCatalogue::Register<VDSPTransientDesignerS>(12, 1);
}

// Undoes only part of Start: class registrations, replaced names and the audio and DSP libraries
// have no counterpart here. The timers go first, so that none can tick into the editor state, icon
// font or styles released after them.
void Stop()
{
    VCtrl::CStaticTimer::StopAndDispose();
    Editor::UninitializeClass();
    // Called whether or not StartEditor ran, as nothing here records that it did.
    FileTypes::UninitializeClass(); // lets the icon font go; harmless twice
    Styles::ForgetLoadedStyles(); // the style registries go with the toolkit
    // Start's first step is undone last. As the set-up is counted, two Starts and one Stop leave a
    // count of 1, and HTTP stays up for the user that remains.
    VFoundation::Platform::HTTPGlobalCleanup();
}

// Kept apart from Start, so a process that never calls it does not register FileTypes from here.
// As in Start, a failure is only traced, and the caller gets no sign of it.
void StartEditor()
{
    RegisterOrTrace("FileTypes", &FileTypes::TheClass);
}

} // namespace Torva2Startup
