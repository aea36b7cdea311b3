/*
 * Runs the slicing page: it holds one audio file, keeps that file's user slice analysis in step
 * with the controls, and calls AllocateAudioFile when the result should be passed on. A control
 * first writes its setting into the allocation manager, because SliceAudioFile reads mode, chop
 * count and sensitivity back from there. Messages from the editor's port bring in the file and a
 * copy of the engine; Cancel and revert post an engine back to the synth from that copy. Loading
 * jobs are picked up in ATC_Tick, which also moves the playback cursor and the step lights. The
 * delegate, the manager, the file and the controls can each be absent, so methods test them before
 * use.
 */
#include "SlicePanel.h"

#include "AllocationManager.h"
#include "AllocationUndoObject.h"
#include "CtrlButton.h"
#include "CtrlButtonGroup.h"
#include "CtrlSlider.h"
#include "CtrlStyle.h"
#include "CtrlTextBox.h"
#include "CtrlValueBox.h"
#include "CtrlValueStepper.h"
#include "CToolTipProviderRequest.h"
#include "Defines.h"
#include "Engine.h"
#include "EngineState.h"
#include "FileDialog.h"
#include "FileTypes.h"
#include "IAllocationManager.h"
#include "IEditorDelegate.h"
#include "MessageObjects.h"
#include "MessageType.h"
#include "Paths.h"
#include "PatternEditorTrack.h"
#include "PlaybackMessage.h"
#include "SliceAnalyzer.h"
#include "SlicePanelPatternDisplay.h"
#include "SliceWaveEditor.h"
#include "StepPattern.h"
#include "ToolTipProviders.h"
#include "Torva.h"
#include "UndoManager.h"
#include "WaveDisplayZoomSlider.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

using VCtrl::Ctrl;
using VCtrl::CtrlEvent;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;
using VFoundation::VValue;
using MT = MessageType::EMessageType;
using MainMessage = VMessaging::TMessage<6, 3>;

V_IMPLEMENT_CLASS_RECORD(SlicePanel, VCtrl::CtrlPanel, "SlicePanel")
V_IMPLEMENT_CLASS_FACTORY(SlicePanel)
V_IMPLEMENT_CLASS_EMPTY_HOOKS(SlicePanel)

namespace {

constexpr const char kAutoDetectFormat[] =
    "Automatically calculate tempo and bars when values change within the wave display or corresponding text boxes: %s";
constexpr const char kSliceModeText[] = "If enabled, transients are detected and used to slice the file. If "
                                        "disabled the audio file is divided in to equal sections";

// "If enabled ..." with the button's state; the text is the Part's own.
class AutoDetectTooltip : public VCtrl::ICtrlToolTipProvider
{
public:
    void GetToolTipText(const VCtrl::CToolTipProviderRequest& request, VFoundation::VString& text,
                        VCtrl::TRect<int>&) override
    {
        const Ctrl* control = request.GetCtrl();
        if (!control) return;
        // The text is made at each request, so it names the state the button has at that moment.
        text = VFoundation::VString(SString::WithFormat<512>(kAutoDetectFormat, control->BoolValue() ? "Yes" : "No"));
    }
};

AutoDetectTooltip& SharedAutoDetectTooltip()
{
    // Built at first use and kept until the program ends, so the raw pointer given to a control
    // doesn't dangle when a page goes.
    static AutoDetectTooltip tooltip;
    return tooltip;
}

VCtrl::ToolTipLongPercentageProvider& SharedPercentageTooltip()
{
    static VCtrl::ToolTipLongPercentageProvider tooltip;
    return tooltip;
}

// Text to a number as the boxes read it: anything that is not a number is 0.
float ReadNumber(const VCtrl::CtrlTextBox* box)
{
    if (!box) return 0.0f;
    const char* text = box->GetText().CString();
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    // strtod leaves end at the start when it finds no number, as for the "-" shown when a file has
    // no analysis. "inf" and "nan" do parse, and are turned into 0 by the second test. Text after
    // a number is ignored: "120 bpm" gives 120.
    if (end == text || !std::isfinite(value)) return 0.0f;
    return static_cast<float>(value);
}

SString Formatted(float value)
{
    // Two decimals are also what ReadNumber gets back. An edit in one box reads all three, so a
    // tempo of 120.456 shown as 120.46 is stored as 120.46 from then on.
    return SString::WithFormat<64>("%0.02f", static_cast<double>(value));
}

} // namespace

void SlicePanel::SliceModeTooltipProvider::GetToolTipText(const VCtrl::CToolTipProviderRequest&,
                                                          VFoundation::VString& text, VCtrl::TRect<int>&)
{
    text = VFoundation::VString(kSliceModeText);
}

SlicePanel::SlicePanel(VFoundation::VClass* cls) : CtrlPanel(cls ? cls : TheClass()), CAutoTimerCallback(1)
{
    // This can return early, with no skin and no control connected, which is one reason the other
    // methods test each control pointer.
    LoadSkin();
    // The editor shell ticks the page after its messages; the shared timer never does.
    ATC_Pause();
    m_jobServer = VFoundation::MakeRef<VFoundation::VJobServer>(kServerName, kServerQueue, 1);
    m_jobServer->SetPriority(static_cast<VFoundation::VThread::ePriority>(2));
    m_jobServer->StartServer();
}

SlicePanel::~SlicePanel()
{
    // A job's notices reach this object: they end before it goes. A job
    // that started while the first kill ran is caught by the second.
    if (m_jobServer)
    {
        m_jobServer->KillAllJobs();
        m_jobServer->KillAllJobs();
        m_jobServer->StopServer();
    }
    // Done only after the server has stopped. The returned references are dropped at the end of
    // each statement, so the page keeps no hold on a job.
    TakeRunningJob();
    TakeFinishedJob();
    // The port was given this object's raw pointer, so the page must be off its handler list
    // before it is destroyed.
    Unregister();
}

// --- skin

void SlicePanel::LoadSkin()
{
    SString path = Paths::GetResourcePath();
    if (path.IsEmpty()) return;
    path.AppendPathComponent(kSkinFolder);
    path.AppendPathComponent(kSkinName);
    // The skin's panel is read into the page itself.
    if (!InitializeSkinFromXMLDefinitionFileNamed(VFoundation::VString(path), true, true, false, false)) return;

    m_sliceEditor = SliceWaveEditor::NewTyped();
    // The skin only marks the place of the wave view. The editor takes over the placeholder's ID,
    // rectangle, parent, resize modes and name, so the layout still applies and a search for
    // "WaveDisplay" finds the editor.
    if (Ctrl* placeholder = GetChildWithName(SString("WaveDisplay"), true); placeholder && m_sliceEditor)
    {
        // Keeps the placeholder alive past RemoveChild, since its ID is still read afterwards.
        VObjectRef<Ctrl> held(placeholder);
        Ctrl* parent = placeholder->GetParent();
        const VCtrl::TRect<int> rect = placeholder->GetRect();
        Ctrl::AxisResizeInfo modes[4];
        std::copy_n(placeholder->GetAxisResizeModes(), 4, modes);
        if (parent) parent->RemoveChild(placeholder);
        m_sliceEditor->Init(placeholder->ID(), rect, parent);
        m_sliceEditor->SetAxisResizeModes(modes);
        m_sliceEditor->SetName(SString("WaveDisplay"));
    }

    VCtrl::ICtrlToolTipProvider* name = &VCtrl::SharedNameToolTip();
    VCtrl::ICtrlToolTipProvider* onOff = &VCtrl::SharedOnOffToolTip();
    Connect(&m_patternView, SString("PatternView"), 0, nullptr);
    // The handler is empty because a click has no effect of its own: DoHandleMetaDataChange reads
    // the button at the next metadata edit. It starts switched on.
    if (Connect(&m_autoDetect, SString("AutoDetect"), [](const CtrlEvent&) {}, &SharedAutoDetectTooltip(), 0))
        m_autoDetect->SetValue(true);
    // The group's value is cast straight to ESliceTool, so the order of the buttons in the skin
    // must match the enum. DoUpdateControlsBasedOnSlicingMode relies on the same order when it
    // disables button 3 for the drag tool.
    if (Connect(&m_tools, SString("ToolsButton"),
                [this](const CtrlEvent&) {
                    if (m_sliceEditor && m_tools)
                        m_sliceEditor->SetSliceTool(static_cast<SliceWaveEditor::ESliceTool>(m_tools->IntValue()));
                },
                0))
        for (const VObjectRef<VCtrl::CtrlButton>& button : m_tools->GetButtons()) button->SetToolTipProvider(name);
    if (Connect(&m_chopDivisions, SString("ChopDivisionBox"),
                [this](const CtrlEvent&) {
                    // Stored before slicing, because SliceAudioFile takes the count from the
                    // manager and not from the box.
                    if (m_allocation && m_chopDivisions)
                        m_allocation->SetChopCount(static_cast<float>(m_chopDivisions->IntValue()));
                    SliceAudioFile();
                    AllocateAudioFile(false);
                },
                0))
    {
        m_chopDivisions->SetValueConvertor(&VCtrl::CtrlValueBoxIntConvertor::ms_defaultConvertor);
        m_chopDivisions->SetMinMax(kMinChops, kMaxChops, 1.0f);
        m_chopDivisions->SetValue(static_cast<int>(Defines::kDefaultChops));
        // The number takes the field's text colours and font, not the
        // toolkit's default ink on the dark field.
        m_chopDivisions->TakeTextLookFromStyle();
    }
    // Each change of the slider slices the file again so the wave view follows the drag, but
    // allocation waits for the mouse button to be released. A long drag thus causes many slicings
    // and one allocation.
    if (Connect(&m_sensitivity, SString("Sensitivity"),
                [this](const CtrlEvent&) {
                    if (m_allocation && m_sensitivity) m_allocation->SetSliceSensitivity(m_sensitivity->FloatValue());
                    SliceAudioFile();
                },
                &SharedPercentageTooltip(), 0))
        m_sensitivity->SetListener(CtrlEvent::eMouseLButtonUp, [this](const CtrlEvent&) { AllocateAudioFile(false); });
    Connect(&m_done, SString("DoneButton"), [this](const CtrlEvent&) { DoDone(); }, name, 0);
    Connect(&m_cancel, SString("CancelButton"),
            [this](const CtrlEvent&) {
                DoCancelSlicing();
                // Dropped only after DoCancelSlicing, which needs the engine copy to build its
                // load message.
                m_audioFile.reset();
                m_engineCopy.reset();
            },
            name, 0);
    // Each box passes itself on, so that DoHandleMetaDataChange knows which value was typed: after
    // a tempo edit bars and beats are derived, after a bars or beats edit the tempo is.
    Connect(&m_tempoBox, SString("BPMBox"), [this](const CtrlEvent&) { DoHandleMetaDataChange(m_tempoBox); }, 0);
    Connect(&m_barsBox, SString("BarsBox"), [this](const CtrlEvent&) { DoHandleMetaDataChange(m_barsBox); }, 0);
    Connect(&m_beatsBox, SString("BeatsBox"), [this](const CtrlEvent&) { DoHandleMetaDataChange(m_beatsBox); }, 0);
    Connect(&m_sliceMode, SString("SliceMode"),
            [this](const CtrlEvent&) {
                DoEnableControls(false);
                DoHandleSlicingModeChange();
            },
            &m_sliceModeTooltip, 0);
    Connect(&m_multiLayers, SString("MultiLayersButton"),
            [this](const CtrlEvent&) {
                if (m_allocation && m_multiLayers) m_allocation->SetUseMultipleLayers(m_multiLayers->BoolValue());
                AllocateAudioFile(false);
            },
            onOff, 0);
    const struct
    {
        VCtrl::CtrlButton** button;
        const char* skinName;
        ISliceAnalyzerController::EExtractionMode mode;
    } extraction[] = {{&m_both, "BothButton", ISliceAnalyzerController::EExtractionMode(0)},
                      {&m_audioOnly, "AudioButton", ISliceAnalyzerController::EExtractionMode(1)},
                      {&m_patternOnly, "PatternButton", ISliceAnalyzerController::EExtractionMode(2)}};
    // The mode is captured by value, since the table is a local that is gone by the time a button
    // is clicked.
    for (const auto& entry : extraction)
        Connect(entry.button, SString(entry.skinName),
                [this, mode = entry.mode](const CtrlEvent&) {
                    if (m_allocation) m_allocation->SetExtractionMode(mode);
                    AllocateAudioFile(true);
                },
                name, 0);
    if (Connect(&m_zoomSlider, SString("WaveZoomSlider"), 0, nullptr))
        m_zoomSlider->UpdateToMatchStartPercentageAndSize(0.0f, 1.0f);
    if (Connect(&m_zoomIn, SString("ZoomInButton"), 0, nullptr)) m_zoomIn->SetToolTipProvider(name);
    if (Connect(&m_zoomOut, SString("ZoomOutButton"), 0, nullptr)) m_zoomOut->SetToolTipProvider(name);

    // Must come after the zoom slider and zoom buttons are connected, because it hands those
    // pointers to the editor.
    WireEditor();

    Connect(&m_loopPreview, SString("LoopPreview"),
            [this](const CtrlEvent&) {
                // Only a running preview needs to be told. With the preview off nothing is posted,
                // and the button is read when the next preview starts.
                if (m_preview && m_preview->BoolValue() && m_loopPreview)
                    PostToSynth(MT::e_setPreviewLoopMode, {VValue(SValue(m_loopPreview->BoolValue()))});
            },
            onOff, 0);
    Connect(&m_preview, SString("PreviewWave"),
            [this](const CtrlEvent&) {
                if (!m_audioFile || !m_preview) return;
                // The handler reads the value the button has now: off means the preview is to
                // stop, on means it is to start below.
                if (!m_preview->BoolValue())
                {
                    PostToSynth(MT::e_stopPreview, {});
                    return;
                }
                if (IAllocationManager* manager = m_delegate ? m_delegate->GetAllocationManager() : nullptr)
                {
                    // The markers are copied into a local and given to the call twice, so both
                    // arguments describe the same region.
                    const AudioFileMarkers region = m_audioFile->GetRegion();
                    manager->DoPreviewAudioFile(m_audioFile, region, m_loopPreview && m_loopPreview->BoolValue(), region,
                                                true);
                }
            },
            name, 0);
}

void SlicePanel::WireEditor()
{
    SliceWaveEditor* editor = m_sliceEditor.get();
    if (!editor) return;
    if (m_zoomSlider) editor->SetScrollBar(VObjectRef<WaveDisplayZoomSlider>(m_zoomSlider));
    editor->SetZoomButtons(VObjectRef<VCtrl::CtrlButton>(m_zoomIn), VObjectRef<VCtrl::CtrlButton>(m_zoomOut));
    editor->SetDrawSlices(true);
    editor->SetTimelineRegistryName(VFoundation::VString("Slicer"));
    if (auto style = VCtrl::CtrlStyle::FindStyleWithName(SString("WaveDisplayStyle"))) editor->SetStyle(style);
    editor->SetDrawingCacheUID(SString("swed"));
    // A value change in the wave view is handled as if the tempo box had been edited: with
    // auto-detect on, bars and beats are worked out from the tempo for the current region.
    editor->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent&) { DoHandleMetaDataChange(m_tempoBox); });
    // Moves the loop points of a preview that is already on. Without one nothing is posted, since
    // starting a preview reads the region afresh. The sample positions travel as 32-bit integers.
    editor->SetListener(SliceWaveEditor::kRegionMovedEvent, [this](const CtrlEvent&) {
        if (!m_preview || !m_preview->BoolValue() || !m_audioFile) return;
        const AudioFileMarkers& region = m_audioFile->GetRegion();
        PostToSynth(MT::e_setPreviewLoopPoints, {VValue(SValue(static_cast<int32_t>(region.GetStartSample()))),
                                                 VValue(SValue(static_cast<int32_t>(region.GetEndSample())))});
    });
    // By hand the user decides when slices go to the pads, so an edit here is passed on only while
    // auto-allocate is on.
    editor->SetListener(CtrlEvent::eCustom, [this](const CtrlEvent&) {
        if (m_allocation && m_allocation->GetAutoAllocateState()) AllocateAudioFile(false);
    });
}

Ctrl* SlicePanel::GetControl(const char* name) const
{
    // The cast lets const callers use the child search; the control they get back can still be
    // changed.
    return const_cast<SlicePanel*>(this)->GetChildWithName(SString(name), true);
}

// --- set-up

void SlicePanel::SetRect(int x, int y, int width, int height)
{
    CtrlPanel::SetRect(x, y, width, height);
    // The step areas are computed from the pattern view's width, so they are laid out again once
    // the base class has taken the new size.
    SetPatternStepAreas();
}

void SlicePanel::RegisterWith(IEditorDelegate* delegate)
{
    // Leaves the old port first, so the page isn't registered twice and no longer hears a former
    // delegate. With a null delegate this is all that happens.
    Unregister();
    IEditorDelegate::Port* port = delegate ? delegate->GetMessagePort() : nullptr;
    if (!port) return;
    port->RegisterHandler(MainMessage::TheClass(), this, port->EditorHandlers());
    port->RegisterHandler(PlaybackMessage::TheClass(), this, port->EditorHandlers());
    // The port itself is remembered because Unregister has to reach the one that was registered
    // with, even after m_delegate has changed.
    m_registeredWith = port;
}

void SlicePanel::Unregister()
{
    // A second call finds null and does nothing, so RegisterWith and the destructor can both call
    // this without checking.
    if (!m_registeredWith) return;
    m_registeredWith->UnregisterHandler(MainMessage::TheClass(), this);
    m_registeredWith->UnregisterHandler(PlaybackMessage::TheClass(), this);
    m_registeredWith = nullptr;
}

void SlicePanel::SetDelegate(IEditorDelegate* delegate)
{
    EditorDelegateUser::SetDelegate(delegate);
    // A null delegate takes the page off its port, and the two child views below are given the
    // same null.
    RegisterWith(delegate);
    if (m_sliceEditor) m_sliceEditor->SetDelegate(delegate);
    if (m_patternView) m_patternView->SetDelegate(delegate);
}

void SlicePanel::SetAllocationManager(IAllocationManager* allocation)
{
    m_allocation = allocation;
    if (m_sliceEditor) m_sliceEditor->SetAllocationManager(allocation);
    if (!allocation) return;
    // The manager's settings take precedence: the controls are set from it, not the other way
    // round, so the page shows what the next slicing will use.
    if (m_sensitivity) m_sensitivity->SetValue(allocation->GetSliceSensitivity());
    if (m_multiLayers) m_multiLayers->SetValue(allocation->GetUseMultipleLayers());
    // Button on stands for mode 0, slices found by sensitivity; off stands for mode 1, equal
    // chops. DoHandleSlicingModeChange makes the reverse translation, and the two must agree.
    if (m_sliceMode) m_sliceMode->SetValue(allocation->GetSliceMode() == ISliceAnalyzerController::ESliceMode(0));
    if (m_chopDivisions) m_chopDivisions->SetValue(static_cast<int>(allocation->GetChopCount()));
    DoUpdateControlsBasedOnSlicingMode();
}

void SlicePanel::AnimateOutFinished(VCtrl::Animation const*)
{
    Ctrl* parent = GetParent();
    if (!parent) return;
    // Parks the page one parent height above the visible area, at y = -600 for a parent 600 high,
    // before taking it out. A page that already has no parent is left as it is.
    SetRect(0, -parent->Height(), parent->Width(), parent->Height());
    parent->RemoveChild(this);
}

// --- helpers

bool SlicePanel::IsFixedREXLoop() const
{
    if (!m_audioFile) return false;
    const SString& path = m_audioFile->GetPath();
    // A REX file counts as fixed unless it has the extension for truncated files. For a fixed loop
    // the sensitivity and tempo controls stay locked, and the tempo shown comes from the master
    // analysis.
    return FileTypes::IsREXFile(path) &&
           !FileTypes::DoesFileHaveExtension(path.GetLastPathComponent().GetPathExtension(),
                                             SString(Defines::kFileExtensionTruncated));
}

bool SlicePanel::IsShownInHierarchy() const
{
    // Having a parent is asked first: once AnimateOutFinished has removed the page it counts as
    // not shown, whatever its own visibility flag says.
    return GetParent() && IsHierarchyVisible();
}

bool SlicePanel::CanActOnModeChange() const
{
    // A page sliding out after its run closed acts no more: its copy is of a
    // run that is over.
    Torva* torva = m_delegate ? m_delegate->GetTorva() : nullptr;
    return torva && torva->IsSlicerOpen() && IsShownInHierarchy() && IsEnabled() && IsVisible();
}

bool SlicePanel::PostToSynth(uint32_t type, std::initializer_list<VValue> values)
{
    IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr;
    return port && port->PostGlobalMessageToSynth(type, values);
}

bool SlicePanel::PostToEditor(uint32_t type)
{
    IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr;
    if (!port) return false;
    // A notice from the editor to itself: made when the pool is empty, so
    // the page is never left open by a full pool.
    return port->PostGlobalMessageToEditor(type, {}) ||
           port->PostAllocatableMessageToEditor(type, {-1, -1, -1, -1, -1, -1}, {}, MainMessage::TheClass());
}

void SlicePanel::StopPreviewButton()
{
    // Does nothing when the button is already off, so callers can use it freely without sending
    // the synth a needless stop.
    if (!m_preview || !m_preview->BoolValue()) return;
    PostToSynth(MT::e_stopPreview, {});
    m_preview->SetValue(false);
    m_preview->Invalidate();
}

void SlicePanel::ShowNoEngineAlert()
{
    VCtrl::FileDialog::AlertBox(this, kNoEngineText);
}

VObjectRef<VMessaging::Message> SlicePanel::MakeLoadEngineMessage(const VObjectRef<Engine>& engine)
{
    IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr;
    // An empty result means there was no port, no engine or no message to be had. Both callers
    // test for it before posting.
    if (!port || !engine) return {};
    VObjectRef<VMessaging::Message> message = port->GetMessage(MainMessage::TheClass());
    if (!message) return {};
    message->SetMessageType(MT::e_loadEngine);
    // The target is the engine current at this moment, not the index stored in the engine object.
    message->SetMessageIndex(0, m_delegate->GetCurrentEngineIndex());
    message->GetMessageValue(0).SetValueToObject(engine.get());
    return message;
}

// --- slicing

void SlicePanel::DoUpdateControlsBasedOnSlicingMode()
{
    // Without a manager this is false, so the page falls back to the sensitivity slider and locks
    // the chop count.
    const bool chops = m_allocation && m_allocation->GetSliceMode() == ISliceAnalyzerController::ESliceMode(1);
    if (m_chopDivisions) m_chopDivisions->SetUserEnableState(chops);
    if (m_sensitivity)
    {
        m_sensitivity->SetUserEnableState(!chops);
        // The mode alone would unlock the slider; a fixed REX loop must keep it locked in this
        // mode too.
        if (!chops) m_sensitivity->SetEnabled(!IsFixedREXLoop());
        m_sensitivity->Invalidate();
    }
    const bool autoAllocate = m_allocation && m_allocation->GetAutoAllocateState();
    // Button 3 is accessed below, so the group needs at least four buttons. A skin with fewer
    // simply skips this step.
    if (m_tools && m_tools->GetButtons().size() > 3)
    {
        if (autoAllocate)
        {
            // The drag-out gives slices away by hand: with every change
            // allocated at once it has no place.
            if (m_tools->IntValue() == SliceWaveEditor::kSliceToolDrag)
            {
                // Group and editor are both set to the pen, so the highlighted button and the tool
                // in use stay the same.
                m_tools->SetValue(static_cast<int>(SliceWaveEditor::kSliceToolPen));
                if (m_sliceEditor) m_sliceEditor->SetSliceTool(SliceWaveEditor::kSliceToolPen);
            }
            m_tools->GetButtons()[3]->SetEnabled(false);
        }
        else
            m_tools->GetButtons()[3]->SetEnabled(true);
    }
    // The choice of audio, pattern or both is open only while allocation is done by hand.
    for (VCtrl::CtrlButton* button : {m_both, m_audioOnly, m_patternOnly})
        if (button) button->SetUserEnableState(!autoAllocate);
}

void SlicePanel::DoHandleSlicingModeChange()
{
    // The mode has to be stored first: the control update and SliceAudioFile both ask the manager
    // for it. A missing button counts as mode 1.
    if (m_allocation)
        m_allocation->SetSliceMode(ISliceAnalyzerController::ESliceMode(m_sliceMode && m_sliceMode->BoolValue() ? 0 : 1));
    DoUpdateControlsBasedOnSlicingMode();
    SliceAudioFile();
    AllocateAudioFile(false);
}

void SlicePanel::SliceAudioFile()
{
    if (!m_audioFile || !m_allocation) return;
    AudioFile& file = *m_audioFile;
    // Slicing fills a new analysis instead of changing the old one. Metadata and locked slices are
    // carried over; the other slices are made anew, so unlocked edits by hand are lost.
    VObjectRef<SliceAnalysis> fresh = SliceAnalysis::NewTyped();
    const VObjectRef<SliceAnalysis>& user = file.GetUserSliceAnalysis();
    const VObjectRef<SliceAnalysis>& master = file.GetMasterSliceAnalysis();
    // The user's metadata goes before the master's, so a tempo typed into the page survives each
    // new slicing.
    if (user)
        fresh->GetMetaData() = user->GetMetaData();
    else if (master)
        fresh->GetMetaData() = master->GetMetaData();
    VObjectRef<SliceAnalysis> previous;
    if (user)
    {
        // The old analysis is copied before the file gets the fresh one, because its locked slices
        // are still needed after the replacement.
        previous = SliceAnalysis::NewTyped();
        previous->CopyFrom(*user);
    }
    file.SetUserSliceAnalysis(fresh);
    // Mode 1 cuts by count and needs no master analysis. The other mode picks slices from the
    // master by sensitivity; without a master nothing is cut, and only locked slices from before
    // can appear.
    if (m_allocation->GetSliceMode() == ISliceAnalyzerController::ESliceMode(1))
        SliceAnalyzer::ChopAudioFile(file, *fresh, m_allocation->GetChopCount());
    else if (master)
        master->GetUserSliceAnalysisForSensitivity(m_allocation->GetSliceSensitivity(), *fresh);
    if (previous)
    {
        // Locked slices join a list that already holds the new ones, so the list has to be sorted
        // again afterwards.
        fresh->CopyLockedSlicesFrom(*previous, false, false);
        fresh->SortSlices();
    }
    if (m_sliceEditor) m_sliceEditor->Invalidate();
}

void SlicePanel::SetPatternStepAreas()
{
    if (!m_delegate || !m_patternView) return;
    const int engine = m_delegate->GetCurrentEngineIndex();
    const StepPattern* pattern = m_delegate->GetPattern(engine, m_delegate->GetCurrentPatternOfCurrentEngineIndex());
    // Sixteen steps stand in when there is no pattern. A pattern with no steps gets a width of 1
    // below, which avoids dividing by zero.
    const int steps = pattern ? static_cast<int>(pattern->GetNumberOfSteps()) : 16;
    // Each step overlaps its neighbour by one pixel, so one pixel per step is added before
    // dividing. A view 784 wide with 16 steps gives (784 + 16) / 16 = 50; steps then start 49
    // apart, at 0, 49, 98 and so on.
    const float width = steps < 1 ? 1.0f
                                  : static_cast<float>(m_patternView->Width() + steps) / static_cast<float>(steps);
    unsigned rows = 16;
    // One row more than there are slices, with 64 as the limit: 8 slices give 9 rows, 64 slices
    // still give 64. The count is at least 1, so the row height below can be divided by it.
    if (m_audioFile && m_audioFile->GetUserSliceAnalysis())
        rows = std::min(m_audioFile->GetUserSliceAnalysis()->GetNumberOfSlices() + 1, 64u);
    const VCtrl::TRect<int> rect = m_patternView->GetRect();
    // The height is put back to the constant first, so the row height comes from the same base
    // each time and doesn't drift as the number of rows changes.
    m_patternView->SetRect(rect.x, rect.y, rect.width, kPatternViewHeight);
    // Rounded down to whole pixels; the frame is then shrunk to fit. If the view were 330 high, 9
    // rows would be 36 each and the frame 9 * 36 + 4 = 328.
    const float rowHeight = std::floor(static_cast<float>(m_patternView->Height()) / static_cast<float>(rows));
    auto areas = std::make_shared<std::vector<VCtrl::GraphicsRect>>();
    float x = 0.0f;
    for (int step = 0; step < steps; ++step)
    {
        areas->emplace_back(x, 0.0f, width, rowHeight);
        // Neighbouring steps share one pixel column.
        x += width - 1.0f;
    }
    m_patternView->ClearCachedImages();
    m_patternView->SetStepAreas(areas, rows);
    // A view lying directly in the page must not resize it: the page's SetRect calls this method
    // again, and the two would call each other without end.
    if (Ctrl* frame = m_patternView->GetParent(); frame && frame != this)
    {
        const VCtrl::TRect<int> at = frame->GetRect();
        frame->SetRect(at.x, at.y, at.width,
                       static_cast<int>(std::lround(static_cast<double>(rows) * rowHeight + 4.0)));
    }
}

// --- metadata

void SlicePanel::DoUpdateMetaDataFromAudioFile()
{
    // The dashes remain when the file has no analysis, or when there is no file.
    SString tempo("-"), beats("-"), bars("-");
    const SliceAnalysis* user = m_audioFile ? m_audioFile->GetUserSliceAnalysis().get() : nullptr;
    const SliceAnalysis* master = m_audioFile ? m_audioFile->GetMasterSliceAnalysis().get() : nullptr;
    if (const SliceAnalysis* shown = user ? user : master)
    {
        const AudioFileMetaData& data = shown->GetMetaData();
        tempo = Formatted(data.m_tempo);
        beats = Formatted(data.m_beats);
        bars = Formatted(data.m_bars);
    }
    const bool fixed = IsFixedREXLoop();
    if (fixed && master)
    {
        const AudioFileMetaData& data = master->GetMetaData();
        // For a fixed loop the file's own tempo is shown, unless it is negative, which here means
        // there is none. A file tempo of -1 with a tempo of 120 shows 120.00; a file tempo of 0 is
        // shown as 0.00.
        tempo = Formatted(data.m_fileTempo < 0.0f ? data.m_tempo : data.m_fileTempo);
    }
    if (m_tempoBox)
    {
        m_tempoBox->SetText(tempo);
        m_tempoBox->SetEnabled(!fixed);
    }
    if (m_beatsBox) m_beatsBox->SetText(beats);
    if (m_barsBox) m_barsBox->SetText(bars);
}

void SlicePanel::DoHandleMetaDataChange(Ctrl* changed)
{
    // The audio is needed to relate tempo to length, and the user analysis to store the result.
    // Without either, the typed text stays in the box and nothing is stored.
    if (!m_audioFile || !m_audioFile->HasAudioBuffer() || !m_audioFile->GetUserSliceAnalysis()) return;
    // Unreadable text arrives as 0 and is raised to the lowest tempo. The boxes are rewritten at
    // the end, so the user sees the limited values and not what was typed.
    float tempo = std::clamp(ReadNumber(m_tempoBox), kMinTempo, kMaxTempo);
    float bars = std::clamp(ReadNumber(m_barsBox), 0.0f, kMaxBars);
    float beats = std::clamp(ReadNumber(m_beatsBox), 0.0f, kMaxBeats);
    if (m_autoDetect && m_autoDetect->BoolValue())
    {
        // Carries every four beats over as one bar: 2 bars and 9 beats become 4 bars and 1 beat.
        // With auto-detect off the numbers are kept as typed.
        while (beats >= 4.0f)
        {
            beats -= 4.0f;
            bars += 1.0f;
        }
        const VAudio::VAudioBuffer& buffer = *m_audioFile->GetAudioBuffer();
        const AudioFileMarkers& region = m_audioFile->GetRegion();
        // Only an edit of the tempo box derives bars and beats. A null sender also takes the other
        // branch, so a missing box is not mistaken for a tempo edit.
        if (changed && changed == m_tempoBox)
            AudioFileMetaData::DoDetermineBarsAndBeatsFromTempo(buffer, region, tempo, bars, beats);
        else
            AudioFileMetaData::DoDetermineTempoFromBarsAndBeats(buffer, region, tempo, bars, beats);
    }
    AudioFileMetaData& data = m_audioFile->GetUserSliceAnalysis()->GetMetaData();
    data.m_tempo = tempo;
    data.m_bars = bars;
    data.m_beats = beats;
    // Called after the values are stored, because it reads them back from the analysis to fill the
    // boxes.
    DoUpdateMetaDataFromAudioFile();
    if (m_allocation && m_allocation->GetAutoAllocateState()) AllocateAudioFile(false);
}

// --- showing a file

void SlicePanel::HandleSlicingStarted(const VObjectRef<AudioFile>& file, bool)
{
    // Only a different file resets the zoom. When the same file is sliced again the user keeps the
    // current view, and just the progress display below starts over.
    if (file && file != m_audioFile)
    {
        m_audioFile = file;
        if (m_sliceEditor)
        {
            m_sliceEditor->SetAudioFile(file);
            m_sliceEditor->DoResetZoom();
        }
    }
    if (m_sliceEditor)
    {
        m_sliceEditor->SetLoadingState(SliceWaveEditor::kWaveSlicing);
        m_sliceEditor->SetLoadingProgress(0.0f);
    }
    StopPreviewButton();
    DoUpdateMetaDataFromAudioFile();
}

void SlicePanel::DoEnableControls(bool enabled)
{
    const bool fixed = IsFixedREXLoop();
    // Enabling the page must not unlock these two for a fixed REX loop, so its state is combined
    // with the request.
    if (m_sensitivity) m_sensitivity->SetEnabled(enabled && !fixed);
    if (m_tempoBox) m_tempoBox->SetEnabled(enabled && !fixed);
    for (Ctrl* control : std::initializer_list<Ctrl*>{m_chopDivisions, m_sliceMode, m_barsBox, m_beatsBox, m_multiLayers,
                                                      m_done, m_both, m_audioOnly, m_patternOnly, m_cancel})
        if (control) control->SetEnabled(enabled);
}

// --- leaving

void SlicePanel::DoDone()
{
    // A failed save is only written to stderr: the page closes all the same. The path is read
    // here, before the file reference is dropped.
    if (m_audioFile && !m_audioFile->SaveSliceAnalysis())
        std::fprintf(stderr, "%s (%s)\n", kSaveFailedText, m_audioFile->GetPath().CString());
    if (m_allocation) m_allocation->DoForceUndo();
    m_audioFile.reset();
    m_engineCopy.reset();
    PostToSynth(MT::e_bypassTrack, {VValue(SValue(false))});
    // The page doesn't remove itself; it asks the editor to close it, and AnimateOutFinished takes
    // it out of its parent.
    PostToEditor(MT::e_closeSlicingPanel);
}

void SlicePanel::DoRevertChanges()
{
    // Without the engine copy from the start of the run there is no state to return to, so the
    // user is told and nothing is posted.
    if (!m_engineCopy || !m_delegate)
    {
        ShowNoEngineAlert();
        return;
    }
    // The audio side takes the posted engine as its own: it gets a copy, and
    // the page keeps its copy as it was, to reload again.
    auto copy = VFoundation::MakeRef<Engine>(m_engineCopy->GetIndex(), m_delegate->GetTorva(),
                                             m_delegate->GetSongInfo());
    copy->CopyFrom(*m_engineCopy, true);
    VObjectRef<VMessaging::Message> message = MakeLoadEngineMessage(copy);
    if (IEditorDelegate::Port* port = m_delegate->GetMessagePort(); port && message) port->PostMessageToSynth(message);
}

void SlicePanel::DoCancelSlicing()
{
    if (!m_engineCopy || !m_delegate)
    {
        ShowNoEngineAlert();
        return;
    }
    UndoManager* undo = m_delegate->GetUndoManager();
    if (undo) undo->DoClearToMarker();
    // Cleared before anything is posted: CanActOnModeChange tests this flag, so a mode change that
    // arrives while the page slides out can't start a second cancel.
    if (Torva* torva = m_delegate->GetTorva()) torva->SetSlicerOpen(false);
    // Here the page hands over its own engine copy, not a duplicate as in DoRevertChanges, because
    // the run is over and the reference is dropped on the next line.
    VObjectRef<VMessaging::Message> load = MakeLoadEngineMessage(m_engineCopy);
    m_engineCopy.reset();
    if (undo) undo->DoClearToKindOfClass(AllocationUndoObject::TheClass());
    PostToSynth(MT::e_bypassTrack, {VValue(SValue(false))});
    PostToSynth(MT::e_stopPreview, {});
    if (IEditorDelegate::Port* port = m_delegate->GetMessagePort(); port && load) port->PostMessageToSynth(load);
    PostToEditor(MT::e_closeSlicingPanel);
    if (m_allocation) m_allocation->DoForceUndo();
}

// --- messages

void SlicePanel::HandlePlaybackMessage(VMessaging::Message* message)
{
    auto* playback = dynamic_cast<PlaybackMessage*>(message);
    if (!playback || !IsShownInHierarchy() || !m_audioFile || !playback->GetAudioFile() || !m_sliceEditor) return;
    switch (message->GetMessageType())
    {
    case MT::e_updateAudioPlaybackStarted:
    {
        const AudioFile* played = playback->GetAudioFile();
        // The page may hold a truncated copy while the full file is what plays. Both cases move
        // the cursor; playback of another file leaves it alone.
        if (played == m_audioFile.get() || m_audioFile->IsTruncatedCopyOfAudioFile(*played))
            m_sliceEditor->SetPlaybackPosition(message->GetMessageValue(1).ValueAsDouble());
        break;
    }
    case MT::e_updateAudioPlaybackStopped:
        m_sliceEditor->SetPlaybackPosition(0.0);
        // The sound has already ended, so only the button is switched off. StopPreviewButton would
        // also post a stop.
        if (m_preview && m_preview->BoolValue())
        {
            m_preview->SetValue(false);
            m_preview->Invalidate();
        }
        break;
    default: break;
    }
}

void SlicePanel::HandleMessage(VMessaging::Message* message)
{
    if (!message) return;
    // Playback notices are told apart by class before the type is looked at, so the switch below
    // deals with the rest.
    if (message->IsKindOfClass(PlaybackMessage::TheClass()))
    {
        HandlePlaybackMessage(message);
        return;
    }
    switch (message->GetMessageType())
    {
    case MT::e_notifySlicePanelNewProcessStarted:
    {
        VObjectRef<Engine> engine = MessageObjects::TakeObject<Engine>(*message, 0);
        // The first engine of a run is kept. If more files are loaded while the page is open,
        // Cancel still goes back to the state before the first of them.
        if (!m_engineCopy) m_engineCopy = std::move(engine);
        // The value is overwritten once the engine has been taken, so the message no longer
        // carries the object.
        message->GetMessageValue(0).SetValueToBool(false);
        break;
    }
    case MT::e_notifySlicePanelLoadingStarted:
        // The old file goes as soon as loading starts, so slicing, metadata edits and the preview
        // button find no file and do nothing until the next one arrives.
        m_audioFile.reset();
        if (m_sliceEditor)
        {
            m_sliceEditor->SetAudioFile(VObjectRef<AudioFile>());
            m_sliceEditor->SetLoadingState(SliceWaveEditor::kWaveLoading);
            m_sliceEditor->SetLoadingProgress(0.0f);
        }
        StopPreviewButton();
        DoEnableControls(false);
        break;
    case MT::e_notifySlicePanelFileLoadedSlicingStarted:
    {
        VObjectRef<AudioFile> file = MessageObjects::TakeObject<AudioFile>(*message, 0);
        message->GetMessageValue(0).SetValueToBool(false);
        if (file) HandleSlicingStarted(file, false);
        break;
    }
    case MT::e_notifySlicePanelLoadingComplete:
        if (!m_audioFile) break;
        // A file that already has a user analysis keeps it and is only redrawn. SliceAudioFile
        // would replace its unlocked slices.
        if (m_audioFile->GetUserSliceAnalysis())
        {
            if (m_sliceEditor) m_sliceEditor->Invalidate();
        }
        else
            SliceAudioFile();
        AllocateAudioFile(false);
        break;
    case MT::e_notifySlicePanelLoadProgress:
        if (m_sliceEditor) m_sliceEditor->SetLoadingProgress(static_cast<float>(message->GetMessageValue(0).ValueAsDouble()));
        break;
    case MT::e_notifySlicePanelAnalysisChanged:
        // A hidden page must not allocate, so the notice is dropped and not kept for later.
        if (!IsShownInHierarchy()) break;
        if (m_sliceEditor) m_sliceEditor->Invalidate();
        AllocateAudioFile(false);
        break;
    case MT::e_updateSetTempo:
        if (m_sliceEditor) m_sliceEditor->Invalidate();
        break;
    case MT::e_updatePattern:
        // The new pattern may have another number of steps, so the areas are laid out before the
        // steps are drawn into them.
        SetPatternStepAreas();
        if (m_patternView)
        {
            m_patternView->DoRenderSteps(true);
            m_patternView->Invalidate();
        }
        break;
    case MT::e_updatePlayButtonState:
        if (m_sliceEditor) m_sliceEditor->SetPlaybackPosition(0.0);
        break;
    case MT::e_updateSliceModeChanged:
        // Leaving auto-slice mode while the page is open ends the run just as the Cancel button
        // does, including the reload of the earlier engine.
        if (m_allocation && !m_allocation->GetAutoSliceMode() && CanActOnModeChange()) DoCancelSlicing();
        break;
    case MT::e_updatePreviewModeChanged:
        if (!CanActOnModeChange()) break;
        DoUpdateControlsBasedOnSlicingMode();
        // DoEnableControls(false) locks Cancel as well, and the control update above doesn't touch
        // it, so it is unlocked here by hand.
        if (m_cancel) m_cancel->SetEnabled(true);
        // With auto-allocate now on, the current file goes to the pads at once. With it off, the
        // engine is reloaded from the copy to take such an allocation back.
        if (m_allocation && m_allocation->GetAutoAllocateState())
        {
            if (m_audioFile) AllocateAudioFile(false);
        }
        else
            DoRevertChanges();
        break;
    default: break;
    }
}

// --- tick

void SlicePanel::ATC_Tick()
{
    // This also holds back the job handling at the end: while the page is hidden, a finished job
    // stays in its slot and its callback runs on a later tick.
    if (!m_delegate || !IsShownInHierarchy()) return;
    if (m_sliceEditor && m_audioFile && m_audioFile->HasAudioBuffer())
    {
        // The address serves only to recognise whether a voice is playing this file's buffer;
        // nothing is read through these pointers.
        const void* ours = m_audioFile->GetAudioBuffer().get();
        void* buffer = nullptr;
        const double preview = m_delegate->GetPreviewVoicePlaybackPosition(buffer);
        // A preview of this file goes first. Only without one are the pads searched, layer by
        // layer, for a voice that plays the same buffer.
        if (buffer && buffer == ours)
            m_sliceEditor->SetPlaybackPosition(preview);
        else
            for (int pad = 0; pad < SPadLayout::kPads; ++pad)
                for (int layer = 0; layer < SPadLayout::kLayers; ++layer)
                {
                    void* played = nullptr;
                    const double position = m_delegate->GetCurrentEngineAndPadVoicePlaybackPosition(pad, layer, played);
                    if (played && played == ours)
                    {
                        m_sliceEditor->SetPlaybackPosition(position);
                        break; // on to the next pad: the highest playing pad wins
                    }
                }
    }
    // A negative step is raised to 0 before the cast; otherwise -1 would turn into a huge unsigned
    // step number. Rows that don't exist are skipped.
    if (m_patternView)
        if (const EngineState* state = m_delegate->GetEngineState(m_delegate->GetCurrentEngineIndex()))
            for (unsigned track = 0; track < SlicePanelPatternDisplay::kMaxRows; ++track)
                if (PatternEditorTrack* row = m_patternView->GetRow(track))
                    row->SetCurrentStep(static_cast<unsigned>(std::max(0, state->GetCurrentStep(static_cast<int>(track)))));

    // The job leaves its slot while the progress function runs and is then put back, so the next
    // tick finds it again.
    if (VObjectRef<LoopLoadJob> running = TakeRunningJob())
    {
        if (running->data.progressFunction && m_jobServer)
            running->data.progressFunction(running->data, m_jobServer->CurrentJobProgress());
        PutBackRunningJob(std::move(running));
    }
    // This job is not put back, so it gets one callback at most: completion after success, failure
    // otherwise. Both functions are optional.
    if (VObjectRef<LoopLoadJob> finished = TakeFinishedJob())
    {
        LoopLoadData& data = finished->data;
        if (finished->WasCompletedSuccessfully())
        {
            if (data.completionFunction) data.completionFunction(data);
        }
        else if (data.failureFunction)
            data.failureFunction(data);
    }
}
