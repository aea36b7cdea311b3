/*
 * Links the file list and its surrounding buttons to the browser controller, the allocation
 * manager and the audio thread, in both directions. ConnectControls binds skin controls by name to
 * handlers, and HandleMessage brings learned-controller messages to the same actions. The browser
 * delegate is the way to the allocation manager and the message port, so without one most actions
 * quietly do nothing. The editor delegate registers the learnable controls and supplies the
 * starting preview volume. The page's location buttons have to be handed over before either
 * delegate is set, since both setters read them.
 */
#include "BrowserPane.h"

#include "AllocationManager.h"
#include "AudioFileMarkers.h"
#include "Binding.h"
#include "BrowserFileList.h"
#include "BrowserPathNavigator.h"
#include "CToolTipProviderRequest.h"
#include "Convertor.h"
#include "CtrlEvent.h"
#include "FileTypes.h"
#include "IBrowserDelegate.h"
#include "IEditorDelegate.h"
#include "ILearningController.h"
#include "MessageType.h"
#include "Paths.h"
#include "RootControl.h"
#include "ToolTipProviders.h"
#include "VFileInfo.h"

using VCtrl::CtrlButton;
using VCtrl::CtrlEvent;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;
using VFoundation::VString;
using MainMessage = VMessaging::TMessage<6, 3>;
namespace MT = MessageType;

V_IMPLEMENT_CLASS(BrowserPane, VCtrl::CtrlPanel)

BrowserPane::BrowserPane(VFoundation::VClass* cls) : CtrlPanel(cls ? cls : TheClass())
{
    SString skin = Paths::GetResourcePath();
    // With an empty resource path no skin is loaded. Controls can therefore be missing, which is
    // why the handlers test their pointers.
    if (!skin.IsEmpty())
    {
        skin.AppendPathComponent(SString(kSkinFolder));
        skin.AppendPathComponent(SString(kSkinName));
        InitializeSkinFromXMLDefinitionFileNamed(VString(skin), true, true, false, false);
    }
    // Has to follow the skin load, because the controls are looked up by the names the skin gives
    // them.
    ConnectControls();
}

BrowserPane::~BrowserPane()
{
    // The controller outlives the page's panels; it must not call a gone pane.
    if (m_browserDelegate) m_browserDelegate->UnRegisterChangeDelegate(this);
    // The location buttons belong to the page and their listeners capture this pane, so they are
    // unhooked here. The pointers are raw: the buttons must still exist when the pane is
    // destroyed. The tooltip provider is cleared only while it is still this pane, so one
    // installed later by someone else stays.
    for (CtrlButton* location : {m_nextLocationButton, m_previousLocationButton})
        if (location)
        {
            location->RemoveListener(CtrlEvent::eValueChanged);
            if (location->GetToolTipProvider() == this) location->SetToolTipProvider(nullptr);
        }
}

// The lambdas capture this, so they may run only while the pane lives. Plain action buttons get
// the name tooltip, the two allocation switches the on/off one.
void BrowserPane::ConnectControls()
{
    VCtrl::ToolTipNameProvider& names = VCtrl::SharedNameToolTip();
    VCtrl::ToolTipBoolProvider& onOff = VCtrl::SharedOnOffToolTip();
    Connect(m_fileList, SString("FileList"),
            [this](const CtrlEvent& event) {
                // The list sends the chosen entry as the event's user value. The cast gives null
                // for an event that carries no file info, and such an event is ignored.
                const auto* entry = dynamic_cast<const VFoundation::VFileInfo*>(event.GetUserValue().ValueAsObject());
                if (entry && m_browserDelegate) m_browserDelegate->NavigateToPath(entry->filename, true);
            },
            -1);
    Connect(&m_nextFileButton, SString("NextFileButton"), [this](const CtrlEvent&) { SelectNextFile(); }, &names, -1);
    Connect(&m_previousFileButton, SString("PrevFileButton"), [this](const CtrlEvent&) { SelectPreviousFile(); },
            &names, -1);
    Connect(&m_refreshButton, SString("RefreshButton"),
            [this](const CtrlEvent&) {
                if (m_browserDelegate) m_browserDelegate->RefreshCurrentPath();
            },
            &names, -1);
    Connect(&m_enterButton, SString("EnterButton"), [this](const CtrlEvent&) { EnterSelectedFileFolder(); }, &names,
            -1);
    Connect(&m_parentButton, SString("ParentButton"),
            [this](const CtrlEvent&) {
                if (m_browserDelegate) m_browserDelegate->NavigateToParentOfPath();
            },
            &names, -1);
    Connect(&m_autoAllocateButton, SString("AutoAllocateButton"),
            [this](const CtrlEvent&) {
                // A click passes the button's value on to the manager. The learned message works
                // the other way round: HandleMessage flips the manager's state and makes the
                // button follow.
                if (IAllocationManager* manager = GetAllocationManager())
                    manager->SetAutoAllocateState(m_autoAllocateButton->BoolValue());
            },
            &onOff, -1);
    Connect(&m_sliceModeButton, SString("SliceModeButton"),
            [this](const CtrlEvent&) {
                if (IAllocationManager* manager = GetAllocationManager())
                    manager->SetAutoSliceMode(m_sliceModeButton->BoolValue());
            },
            &onOff, -1);
    // The double-click listener is added only when Connect succeeds, as the slider pointer is used
    // without a further check.
    if (Connect(&m_previewVolume, SString("PreviewVolume"), [this](const CtrlEvent&) { PreviewVolumeChanged(); }, -1))
        m_previewVolume->SetListener(CtrlEvent::eMouseLButtonDblClick,
                                     [this](const CtrlEvent&) { PreviewVolumeDoubleClicked(); });
    Connect(&m_stopButton, SString("StopButton"), [this](const CtrlEvent&) { StopButtonChanged(); }, &names, -1);
    Connect(&m_previewButton, SString("PreviewButton"),
            [this](const CtrlEvent&) {
                if (IAllocationManager* manager = GetAllocationManager())
                    manager->SetPreviewPlaybackState(m_previewButton->BoolValue());
                // Must come after the manager has the new state, because UpdateStopButtonState
                // reads the mode back from the manager and not from the button.
                UpdateStopButtonState();
            },
            &names, -1);
    // The same object as m_fileList, seen through its interface. The pointer is not counted and
    // stays valid only as long as m_fileList holds the list.
    m_fileListInterface = m_fileList.get();
    // The list's table starts small and follows the list from its first real size.
    if (m_fileList && m_fileList->GetTableView())
        m_fileList->GetTableView()->SetRect(0, 0, m_fileList->Width(), m_fileList->Height());
}

// Call this before both SetDelegate overloads: the browser one sets the buttons' enable state, the
// editor one registers them for learning, and neither is repeated here. Ownership stays with the
// page.
void BrowserPane::SetNextPreviousLocationButtons(CtrlButton* next, CtrlButton* previous)
{
    m_nextLocationButton = next;
    m_previousLocationButton = previous;
    if (next)
    {
        next->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent&) { MoveLocation(true); });
        next->SetToolTipProvider(this);
    }
    if (previous)
    {
        previous->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent&) { MoveLocation(false); });
        previous->SetToolTipProvider(this);
    }
}

// Nothing is shown yet; the pane hands the navigator a path in BrowserPathDidChange.
void BrowserPane::SetNavigator(BrowserPathNavigator* navigator)
{
    m_navigator = navigator;
}

void BrowserPane::SetDelegate(IBrowserDelegate* delegate)
{
    // The old controller must drop the pane before the pointer is overwritten, as the destructor
    // unregisters only from the current one.
    if (m_browserDelegate && m_browserDelegate != delegate) m_browserDelegate->UnRegisterChangeDelegate(this);
    m_browserDelegate = delegate;
    if (delegate)
    {
        RefreshLocationButtons();
        Invalidate();
        delegate->RegisterChangeDelegate(this);
    }
    // Passed on even when null, so that the list lets go of the old controller together with the
    // pane.
    if (m_fileList) m_fileList->SetBrowserDelegate(delegate);
    if (!delegate) return;
    // The switches take their values from the manager, so a newly opened pane shows the modes
    // already in force. After a null delegate they keep their last look, because the method has
    // returned by now.
    if (IAllocationManager* manager = GetAllocationManager())
    {
        if (m_autoAllocateButton) m_autoAllocateButton->SetValue(manager->GetAutoAllocateState());
        if (m_sliceModeButton) m_sliceModeButton->SetValue(manager->GetAutoSliceMode());
        if (m_previewButton) m_previewButton->SetValue(manager->GetPreviewPlaybackState());
    }
    UpdateStopButtonState();
}

void BrowserPane::SetDelegate(IEditorDelegate* delegate)
{
    EditorDelegateUser::SetDelegate(delegate);
    if (!delegate) return;
    // The casts give buttons and slider one common type for the list, and controls that are absent
    // are skipped. Each control here has a row in GetBindingForControl; one added here without a
    // row would get a binding with no name or message type.
    if (ILearningController* learning = delegate->GetLearningController())
        for (VCtrl::Ctrl* control : {static_cast<VCtrl::Ctrl*>(m_nextFileButton), static_cast<VCtrl::Ctrl*>(m_previousFileButton),
                                     static_cast<VCtrl::Ctrl*>(m_nextLocationButton),
                                     static_cast<VCtrl::Ctrl*>(m_previousLocationButton),
                                     static_cast<VCtrl::Ctrl*>(m_refreshButton), static_cast<VCtrl::Ctrl*>(m_enterButton),
                                     static_cast<VCtrl::Ctrl*>(m_parentButton), static_cast<VCtrl::Ctrl*>(m_previewButton),
                                     static_cast<VCtrl::Ctrl*>(m_autoAllocateButton),
                                     static_cast<VCtrl::Ctrl*>(m_sliceModeButton),
                                     static_cast<VCtrl::Ctrl*>(m_previewVolume), static_cast<VCtrl::Ctrl*>(m_stopButton)})
            if (control) learning->AddLearnableControl(control, this, false);
    // Only the starting value. Later changes arrive as e_updatePreviewVolume in HandleMessage.
    if (m_previewVolume) m_previewVolume->SetValue(delegate->GetPreviewOutputVolume());
}

IAllocationManager* BrowserPane::GetAllocationManager() const
{
    return m_browserDelegate ? m_browserDelegate->GetAllocationManager() : nullptr;
}

// A missing manager counts as off, which leaves the stop button acting as a play/stop switch.
bool BrowserPane::IsAutoPreviewOn() const
{
    IAllocationManager* manager = GetAllocationManager();
    return manager && manager->GetPreviewPlaybackState();
}

// A pane with no root, or with a root of another class, counts as not learning.
bool BrowserPane::IsLearning() const
{
    const auto* root = dynamic_cast<const RootControl*>(GetRoot());
    return root && root->GetMIDILearnState();
}

// Without a controller the buttons keep their last enable state.
void BrowserPane::RefreshLocationButtons()
{
    if (!m_browserDelegate) return;
    if (m_nextLocationButton) m_nextLocationButton->SetUserEnableState(m_browserDelegate->HasNextLocations());
    if (m_previousLocationButton)
        m_previousLocationButton->SetUserEnableState(m_browserDelegate->HasPreviousLocations());
}

void BrowserPane::MoveLocation(bool next)
{
    if (!m_browserDelegate) return;
    if (next)
        m_browserDelegate->MoveToNextLocation();
    else
        m_browserDelegate->MoveToPreviousLocation();
    // One step can exhaust one direction and open the other, so both buttons are updated. Moving
    // back from the newest location, for example, makes a next location available.
    RefreshLocationButtons();
    Invalidate();
}

// ---- IBrowserInterfaceDelegate

void BrowserPane::SelectNextFile()
{
    // The button, the learned message and outside callers of the interface all meet here; without
    // a file list the call does nothing.
    if (m_fileListInterface) m_fileListInterface->SelectNextFile();
}

void BrowserPane::SelectPreviousFile()
{
    if (m_fileListInterface) m_fileListInterface->SelectPreviousFile();
}

void BrowserPane::EnterSelectedFileFolder()
{
    if (m_fileListInterface) m_fileListInterface->EnterSelectedFileFolder();
}

// ---- IBrowserChangeDelegate

void BrowserPane::BrowserPathDidChange()
{
    // The notification carries no data: contents and path are fetched from the controller, so the
    // list and the navigator show its state at this moment.
    if (!m_browserDelegate) return;
    if (m_fileList) m_fileList->DisplayFileInfo(m_browserDelegate->GetCurrentPathData());
    if (m_navigator) m_navigator->SetDisplayPath(m_browserDelegate->GetCurrentPath());
    RefreshLocationButtons();
    Invalidate();
}

void BrowserPane::UpdateFileLoadProgress(const VString& path, float progress)
{
    if (m_fileList) m_fileList->UpdateFileLoadProgress(SString(path), progress);
}

// ---- preview

void BrowserPane::ShowStopGlyph(bool stop)
{
    // Changes the glyph and the display name only. The button's value is left to the callers,
    // which treat it differently.
    if (!m_stopButton) return;
    m_stopButton->SetText(SString(stop ? kStopGlyph : kStartGlyph));
    m_stopButton->SetDisplayName(SString(stop ? kStopName : kStartName));
    m_stopButton->Invalidate();
}

void BrowserPane::PreviewStarted(const SString& path)
{
    // With auto-preview on, the button already shows the stop glyph permanently, so only the list
    // needs to hear about the start.
    if (!IsAutoPreviewOn()) ShowStopGlyph(true);
    if (m_fileList) m_fileList->PreviewStarted(path);
}

void BrowserPane::PreviewStopped()
{
    if (!IsAutoPreviewOn())
    {
        ShowStopGlyph(false);
        // A preview can end by itself while the switch is still on. Left on, the next click would
        // turn it off and send a stop instead of starting the file.
        if (m_stopButton) m_stopButton->SetValue(false);
    }
    if (m_fileList) m_fileList->PreviewStopped();
}

// Gives the button one of two roles. With auto-preview on it is momentary and only stops; with it
// off it latches, on to play the selected file and off to stop. Call this after each change of the
// mode.
void BrowserPane::UpdateStopButtonState()
{
    if (!m_stopButton) return;
    if (IsAutoPreviewOn())
    {
        ShowStopGlyph(true);
        m_stopButton->SetIsMomentary(true);
        m_stopButton->SetValue(false);
    }
    else
    {
        ShowStopGlyph(false);
        m_stopButton->SetIsMomentary(false);
    }
}

void BrowserPane::StopButtonChanged()
{
    if (!m_stopButton) return;
    if (IsAutoPreviewOn())
    {
        // In this role a press means stop whatever the button's value is, so the value is not
        // read.
        PostToSynth(MT::e_stopPreview);
        return;
    }
    if (m_stopButton->BoolValue())
    {
        // Only the first selected item is played. The counted reference also keeps the entries
        // alive while the plain pointer to the first one is in use.
        VObjectRef<BrowserFileList::Entries> selected = m_fileList ? m_fileList->GetSelectedItems() : nullptr;
        const VFoundation::VFileInfo* first = selected && selected->Count() > 0 ? selected->ObjectPtrAtIndex(0) : nullptr;
        IAllocationManager* manager = GetAllocationManager();
        // Files that the browser can open like a folder are turned down along with real folders,
        // and so is an empty selection.
        if (first && manager && !FileTypes::CanFileIdentifiedBeTreatedAsFolder(*first))
        {
            manager->DoPreviewFile(VString(first->filename), false, AudioFileMarkers(0, 0));
            ShowStopGlyph(true);
        }
        else
        {
            // Nothing to play: the switch does not stay on over silence.
            m_stopButton->SetValue(false);
        }
        return;
    }
    // The switch was turned off: the glyph changes at once and does not wait for PreviewStopped.
    ShowStopGlyph(false);
    PostToSynth(MT::e_stopPreview);
}

// The slider's value goes straight to the audio thread; nothing is stored in the pane.
void BrowserPane::PreviewVolumeChanged()
{
    if (m_previewVolume) PostToSynth(MT::e_setPreviewVolume, SValue(m_previewVolume->FloatValue()));
}

void BrowserPane::PreviewVolumeDoubleClicked()
{
    // The slider follows when the audio side echoes the volume back.
    PostToSynth(MT::e_setPreviewVolume, SValue(Convertor::kConvertorGainBase));
}

// Without a controller or a port the message is dropped silently. The six indices of -1 and the
// three values match the shape of MainMessage, which the learned bindings use too.
void BrowserPane::PostToSynth(uint32_t type, const SValue& value0)
{
    IBrowserDelegate::Port* port = m_browserDelegate ? m_browserDelegate->GetMessagePort() : nullptr;
    if (port) port->PostMessageToSynth(type, {-1, -1, -1, -1, -1, -1}, {value0, SValue(), SValue()});
}

// ---- messages forwarded by the page

void BrowserPane::HandleMessage(VMessaging::Message* message)
{
    if (!message) return;
    const uint32_t type = message->GetMessageType();
    // A message without values gives a default SValue, so the cases below can read value0 without
    // checking the count.
    const SValue value0 = message->GetNumberOfMessageValues() > 0 ? message->GetMessageValue(0) : SValue();
    // Handled ahead of the IsLearning test below, which would otherwise swallow the message
    // whenever the root already reports learning.
    if (type == MT::e_updateMIDILearnStateChanged)
    {
        const bool learning = value0.ValueAsBool();
        if (m_fileList) m_fileList->SetUserEnableState(!learning);
        if (learning)
        {
            // These buttons are enabled whatever the list or path allows, so that each can be
            // picked as a learning target.
            for (CtrlButton* button : {m_nextFileButton, m_previousFileButton, m_refreshButton, m_enterButton, m_parentButton})
                if (button) button->SetUserEnableState(true);
        }
        else
        {
            // The history decides again which location buttons can be used.
            RefreshLocationButtons();
            Invalidate();
        }
        return;
    }
    // While learning, a controller being moved must not also step through files or flip modes.
    // State updates such as the volume echo are skipped as well.
    if (IsLearning()) return;
    IAllocationManager* manager = GetAllocationManager();
    switch (type)
    {
    case MT::e_updateBrowserNextFile: SelectNextFile(); break;
    case MT::e_updateBrowserPrevFile: SelectPreviousFile(); break;
    case MT::e_updateBrowserEnter: EnterSelectedFileFolder(); break;
    case MT::e_updateBrowserNextLocation: MoveLocation(true); break;
    case MT::e_updateBrowserPrevLocation: MoveLocation(false); break;
    case MT::e_updateBrowserRefresh:
        if (m_browserDelegate) m_browserDelegate->RefreshCurrentPath();
        break;
    case MT::e_updateBrowserParent:
        if (m_browserDelegate) m_browserDelegate->NavigateToParentOfPath();
        break;
    // A trigger binding always sends 1: each press flips the switch, so a
    // learned button turns the mode off as well as on.
    case MT::e_updateBrowserAutoMode:
        if (manager)
        {
            // The manager's state is flipped, not the button's, so the action also works when the
            // skin has no such button. If the manager says on, both end up off.
            const bool on = !manager->GetAutoAllocateState();
            if (m_autoAllocateButton)
            {
                m_autoAllocateButton->SetValue(on);
                m_autoAllocateButton->Invalidate();
            }
            manager->SetAutoAllocateState(on);
        }
        break;
    case MT::e_updateBrowserSliceMode:
        if (manager)
        {
            const bool on = !manager->GetAutoSliceMode();
            if (m_sliceModeButton)
            {
                m_sliceModeButton->SetValue(on);
                m_sliceModeButton->Invalidate();
            }
            manager->SetAutoSliceMode(on);
        }
        break;
    case MT::e_updateBrowserPreviewMode:
        if (m_previewButton)
        {
            // Unlike the two modes above, the manager is not set here: notifying the listeners
            // runs the button's own handler, which sets the manager and then updates the stop
            // button. Without a manager the button's own value is flipped.
            m_previewButton->SetValue(manager ? !manager->GetPreviewPlaybackState() : !m_previewButton->BoolValue());
            m_previewButton->NotifyListeners(CtrlEvent::eValueChanged);
        }
        break;
    case MT::e_stopPreview:
        if (m_stopButton)
        {
            // Outside auto-preview the value picks the action in StopButtonChanged: 1 plays the
            // selected file, 0 stops. In auto-preview it is not needed, since that handler just
            // stops.
            if (!IsAutoPreviewOn()) m_stopButton->SetValue(value0.ValueAsBool());
            m_stopButton->NotifyListeners(CtrlEvent::eValueChanged);
        }
        break;
    case MT::e_updatePreviewModeChanged:
        if (manager && m_autoAllocateButton)
        {
            m_autoAllocateButton->SetValue(manager->GetAutoAllocateState());
            m_autoAllocateButton->Invalidate();
        }
        break;
    case MT::e_updateSliceModeChanged:
    {
        // When slice mode has been turned on, the selected file is handled again as a click, so
        // the mode applies to it without the user clicking. This needs exactly one selected item.
        if (!manager || !manager->GetAutoSliceMode() || !m_fileList || !m_browserDelegate) break;
        VObjectRef<BrowserFileList::Entries> selected = m_fileList->GetSelectedItems();
        if (!selected || selected->Count() != 1) break;
        const VFoundation::VFileInfo* item = selected->ObjectPtrAtIndex(0);
        if (!item || FileTypes::CanFileIdentifiedBeTreatedAsFolder(*item)) break;
        // The extension is taken from the last path component only, so a dot in a folder name
        // plays no part: "Kit.v2/beat.wav" is tested as "wav".
        if (!FileTypes::IsSupportedAudioFile(item->filename.GetLastPathComponent().GetPathExtension())) break;
        m_browserDelegate->HandleFileClick(*item, false, true);
        break;
    }
    case MT::e_updatePreviewVolume:
        // While the slider is modal, an echoed value is ignored, so that it does not pull against
        // the one being set by hand.
        if (m_previewVolume && !m_previewVolume->IsModal())
        {
            m_previewVolume->SetValue(value0.ValueAsFloat());
            m_previewVolume->Invalidate();
        }
        break;
    default:
        break;
    }
}

// ---- tooltips and learning

void BrowserPane::GetToolTipText(const VCtrl::CToolTipProviderRequest& request, VString& text, VCtrl::TRect<int>&)
{
    // The text is built on each request and so follows the history: with "Drums" as the previous
    // location it reads "Return to Drums". For other controls, or without a controller, the text
    // is left untouched.
    const VCtrl::Ctrl* control = request.GetCtrl();
    if (!control || !m_browserDelegate) return;
    if (control == m_previousLocationButton)
        text = VString(SString(("Return to " + m_browserDelegate->GetPreviousLocation().StdString()).c_str()));
    else if (control == m_nextLocationButton)
        text = VString(SString(("Move to " + m_browserDelegate->GetNextLocation().StdString()).c_str()));
}

// Describes how a learned controller drives one control. The caller's reference is replaced in any
// case: a control outside the table yields a binding with path and range but no name or message
// type.
void BrowserPane::GetBindingForControl(VCtrl::Ctrl* control, VObjectRef<Binding>& binding)
{
    binding.reset();
    binding = Binding::NewTyped();
    binding->SetPath(kBindingPath);
    binding->SetMin(0.0f);
    binding->SetMax(1.0f);
    // The controller's value travels in value slot 0, the one HandleMessage reads as value0.
    binding->SetStuffer(&Binding::StuffToValue0);
    binding->SetGetter(&Binding::GetValueFromValue0);
    struct Row
    {
        const VCtrl::Ctrl* control;
        const char* name;
        uint32_t type;
        bool toAudio;
    };
    // Only the preview volume goes to the audio side, with the same message the slider posts. The
    // other rows are editor messages that come back through HandleMessage, so each type used here
    // needs a case there.
    const Row rows[] = {
        {m_autoAllocateButton, "Auto Mode", MT::e_updateBrowserAutoMode, false},
        {m_sliceModeButton, "Slice Mode", MT::e_updateBrowserSliceMode, false},
        {m_previewButton, "Preview", MT::e_updateBrowserPreviewMode, false},
        {m_previewVolume, "Preview Volume", MT::e_setPreviewVolume, true},
        {m_stopButton, "Stop preview", MT::e_stopPreview, false},
        {m_nextFileButton, "Next file", MT::e_updateBrowserNextFile, false},
        {m_previousFileButton, "Previous file", MT::e_updateBrowserPrevFile, false},
        {m_nextLocationButton, "Next location", MT::e_updateBrowserNextLocation, false},
        {m_previousLocationButton, "Previous location", MT::e_updateBrowserPrevLocation, false},
        {m_refreshButton, "Refresh", MT::e_updateBrowserRefresh, false},
        {m_enterButton, "Enter location", MT::e_updateBrowserEnter, false},
        {m_parentButton, "Parent location", MT::e_updateBrowserParent, false},
    };
    VObjectRef<VMessaging::Message> prototype = VFoundation::VObjectRefCast<VMessaging::Message>(MainMessage::NewTyped());
    prototype->SetMessageIndicies({-1, -1, -1, -1, -1, -1});
    // The binding gets the prototype before its message type is known. The loop below sets the
    // type through the same reference, so this relies on the binding sharing the object.
    binding->SetMessagePrototype(prototype);
    for (const Row& row : rows)
    {
        // Controls missing from the skin leave null entries in the table; without the first test a
        // null control would match one of them.
        if (!control || control != row.control) continue;
        binding->SetName(row.name);
        binding->SetBindingType(row.toAudio ? Binding::kContinuous : Binding::kTrigger);
        binding->SetEditorOnly(!row.toAudio);
        prototype->SetMessageType(row.type);
        return;
    }
}
