/*
 * Runs the editor's top bar: it binds skin controls by name, turns clicks into messages for the
 * audio or editor side, and shows the state that comes back through HandleMessage. Construction
 * loads the skin and connects the controls before the timer starts; SetDelegate later supplies the
 * model, and until then m_delegate is null and posting does nothing. ATC_Tick polls what no
 * message reports here, such as output levels, incoming MIDI and a stalled audio process.
 * m_settledGain links the gain slider, the model's gain notices and the undo entries: it holds the
 * level from before a drag. Controls may be missing from a skin, so their pointers are tested
 * before use.
 */
#include "HeaderBar.h"

#include "AboutPanel.h"
#include "Binding.h"
#include "ColoursPanel.h"
#include "CtrlButton.h"
#include "CtrlEvent.h"
#include "CtrlLabel.h"
#include "CtrlOptionMenu.h"
#include "CtrlOptionMenuSliderItem.h"
#include "CtrlRoot.h"
#include "CtrlSlider.h"
#include "CtrlStyle.h"
#include "CtrlTempoBox.h"
#include "Defines.h"
#include "EditorEngineSelectors.h"
#include "Engine.h"
#include "ExportPanel.h"
#include "FileFindPanel.h"
#include "FileDialog.h"
#include "OptionsPanel.h"
#include "IEditorDelegate.h"
#include "ILearningController.h"
#include "MasterChannel.h"
#include "MessageType.h"
#include "Metronome.h"
#include "OptionKeys.h"
#include "Options.h"
#include "Paths.h"
#include "RetroRecorder.h"
#include "RootControl.h"
#include "SongSequencer.h"
#include "StepPattern.h"
#include "StepStorage.h"
#include "TimeInfo.h"
#include "ToolTipProviders.h"
#include "Torva.h"
#include "TorvaLogo.h"
#include "UndoAllocator.h"
#include "UndoManager.h"
#include "UndoObject.h"
#include "VDiskInfo.h"
#include "VMidiFile.h"
#include "VString.h"
#include "VWindow.h"
#include "ZIRRuntimeWindow.h"

V_IMPLEMENT_CLASS(HeaderBar, VCtrl::CtrlPanel)

using VCtrl::CtrlButton;
using VCtrl::CtrlEvent;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;
using VFoundation::VValue;

namespace {

using InstrumentMessage = VMessaging::TMessage<6, 3>;

// References to shared providers, bound during static initialisation. The buttons are handed the
// addresses of these two objects, so the same provider serves many buttons.
VCtrl::ToolTipBoolProvider& s_onOffToolTip = VCtrl::SharedOnOffToolTip();
VCtrl::ToolTipNameProvider& s_nameToolTip = VCtrl::SharedNameToolTip();

} // namespace

HeaderBar::HeaderBar(Torva* torva)
    : CtrlPanel(TheClass()), CAutoTimerCallback(1), m_torva(torva),
      m_gainConverter(ConversionFunctions::DecibelsConversion(SString("Master Level"))),
      m_fileFindPanelFactory(FileFindPanel::MakeFactory())
{
    // The timer starts last, so that the first tick finds the controls already connected.
    // m_delegate is still null here, and ATC_Tick returns early until SetDelegate has run.
    LoadSkin();
    SetupDialogPaths();
    StartTimerCallbacks();
}

HeaderBar::~HeaderBar()
{
    // First: a timer pass on another thread must not find it half destroyed.
    StopTimerCallbacks();
    ReleaseDeveloperWindows();
}

// --- skin

void HeaderBar::LoadSkin()
{
    // With no resource path the skin is skipped but ConnectControls still runs. The named controls
    // may then not exist, which is why the code that follows tests the pointers.
    SString skin = Paths::GetResourcePath();
    if (!skin.IsEmpty())
    {
        skin.AppendPathComponent(SString(kSkinName));
        InitializeSkinFromXMLDefinitionFileNamed(skin, true, true, false, false);
    }
    // Has to follow the skin, because the connections look up by name the controls that the
    // definition file creates.
    ConnectControls();
}

// Ties each member pointer to its named control, sets the starting looks, and installs the click
// handlers. The handlers read the members when they run, not when they are installed.
void HeaderBar::ConnectControls()
{
    ConnectGlobalGain();
    Connect(&m_tempoBox, SString("BPMTextBox"),
            [this](const CtrlEvent&) {
                if (m_tempoBox && m_delegate)
                    if (IEditorDelegate::Port* port = m_delegate->GetMessagePort())
                        port->PostMessageToSynth(MessageType::e_setTempo, {}, {VValue(m_tempoBox->GetTempo())});
            },
            0);
    Connect(&m_engineSelectors, SString("EngineSelectors"), 0, nullptr);
    Connect(&m_presetLabel, SString("PresetLabel"), 0, nullptr);
    Connect(&m_kitLabel, SString("KitLabel"), 0, nullptr);
    Connect(&m_masterVU, SString("MasterVU"), 0, nullptr);
    // The base layer is drawn once per size; the level over it every tick.
    if (m_masterVU) m_masterVU->SetDrawingCacheUID(SString("MasterVU"));
    Connect(&m_memoryUsageBox, SString("MemoryUsageBox"), 0, nullptr);
    Connect(&m_midiIndi, SString("MIDIIndi"), 0, nullptr);
    Connect(&m_voiceIndi, SString("VoiceIndi"), 0, nullptr);
    Connect(&m_metroVolLearnButton, SString("MetroVolLearnButton"), 0, nullptr);

    // Usable only as a learn target: LearnStateChanged enables it when learning starts and
    // disables it again afterwards.
    if (m_metroVolLearnButton) m_metroVolLearnButton->SetUserEnableState(false);
    if (m_memoryUsageBox) SetMemoryUsage(0);
    // They only display.
    if (m_midiIndi) m_midiIndi->SetEnabled(false);
    if (m_voiceIndi) m_voiceIndi->SetEnabled(false);
    // A placeholder tempo until SetDelegate reads the real one from the time info.
    if (m_tempoBox && !m_tempoBox->IsModal()) m_tempoBox->SetTempo(static_cast<float>(Defines::kDefaultTempo));

    const auto state = [](CtrlButton* button) { return VValue(button->BoolValue()); };
    // Asks the audio side and shows the old state until its notice answers,
    // so a button never lights for a change that did not happen.
    const auto ask = [this](uint32_t type, CtrlButton* button) {
        // The click has already flipped the button. If Play was off, BoolValue() is now true: true
        // is posted, the button is put back to off, and e_updatePlayButtonState lights it later.
        // With no port nothing is posted and the button simply stays off.
        const bool wanted = button->BoolValue();
        PostGlobal(type, VValue(wanted));
        button->SetValue(!wanted);
    };
    Connect(&m_optionsButton, SString("OptionsButton"), [this](const CtrlEvent&) { ShowOptionsMenu(); },
            &s_nameToolTip, 0);
    Connect(&m_panicButton, SString("PanicButton"), [this](const CtrlEvent&) { SendToSynth(MessageType::e_panic); },
            &s_nameToolTip, 0);
    // The [=] capture copies the ask helper into the handler. A reference would dangle, since ask
    // is a local of this function and the handler runs long after it has returned.
    Connect(&m_quantizeButton, SString("QuantizeButton"),
            [=, this](const CtrlEvent&) { ask(MessageType::e_toggleQuantize, m_quantizeButton); },
            &s_onOffToolTip, 0);
    Connect(&m_playButton, SString("PlayButton"),
            [=, this](const CtrlEvent&) { ask(MessageType::e_setPlaybackState, m_playButton); },
            &s_onOffToolTip, 0);
    Connect(&m_recButton, SString("RecButton"),
            [=, this](const CtrlEvent&) { ask(MessageType::e_toggleRecord, m_recButton); },
            &s_onOffToolTip, 0);
    Connect(&m_retroButton, SString("RetroButton"), [this](const CtrlEvent&) { GrabRetroRecording(); },
            &s_nameToolTip, 0);
    Connect(&m_learnButton, SString("LearnButton"), [this](const CtrlEvent&) { LearnButtonChanged(); },
            &s_onOffToolTip, 0);
    Connect(&m_undoButton, SString("UndoButton"), [this](const CtrlEvent&) { UndoRequest(); }, &s_nameToolTip,
            0);
    Connect(&m_redoButton, SString("RedoButton"), [this](const CtrlEvent&) { RedoRequest(); }, &s_nameToolTip,
            0);
    Connect(&m_undoHistory, SString("UndoHistory"), [this](const CtrlEvent& e) { DoShowUndoRedoMenu(e.GetPoint(), false); },
            &s_nameToolTip, 0);
    Connect(&m_redoHistory, SString("RedoHistory"), [this](const CtrlEvent& e) { DoShowUndoRedoMenu(e.GetPoint(), true); },
            &s_nameToolTip, 0);
    Connect(&m_metroButton, SString("MetroButton"),
            [=, this](const CtrlEvent&) { ask(MessageType::e_toggleMetronome, m_metroButton); },
            &s_onOffToolTip, 0);
    // Unlike the ask buttons, Song and Loop keep the clicked state at once and post it.
    // SongStateChanged(true) later sets both from the sequencer, which corrects them if the change
    // was not taken.
    Connect(&m_songButton, SString("SongButton"),
            [=, this](const CtrlEvent&) {
                if (IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr)
                    port->PostMessageToSynth(MessageType::e_songSetActive, {},
                                             {state(m_songButton), VValue(false)});
            },
            &s_onOffToolTip, 0);
    Connect(&m_loopButton, SString("LoopButton"),
            [=, this](const CtrlEvent&) {
                if (IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr)
                    port->PostMessageToSynth(MessageType::e_songSetInternalLoopActive, {}, {state(m_loopButton)});
            },
            &s_onOffToolTip, 0);
    Connect(&m_restartButton, SString("RestartButton"),
            [this](const CtrlEvent&) { SendToSynth(MessageType::e_returnToZero); }, &s_nameToolTip, 0);
    Connect(&m_loadButton, SString("LoadButton"), [this](const CtrlEvent&) { ShowFileMenu(); }, 0);
    Connect(&m_toolButton, SString("ToolButton"), [this](const CtrlEvent&) { ShowToolsMenu(); }, 0);
    Connect(&m_helpButton, SString("HelpButton"), [this](const CtrlEvent&) { ShowHelpMenu(); }, 0);

    if (m_presetLabel) m_presetLabel->SetValue(VFoundation::VString());
    if (m_kitLabel) m_kitLabel->SetValue(VFoundation::VString());
}

// Finds a connected control by its skin name: the controls that are no buttons first, then the
// button table. Null means either an unknown name or a control the skin does not have.
VCtrl::Ctrl* HeaderBar::GetControl(const std::string& name) const
{
    if (name == "GlobalGain") return m_globalGain;
    if (name == "BPMTextBox") return m_tempoBox;
    if (name == "PresetLabel") return m_presetLabel;
    if (name == "KitLabel") return m_kitLabel;
    if (name == "MemoryUsageBox") return m_memoryUsageBox;
    if (name == "MasterVU") return reinterpret_cast<VCtrl::Ctrl*>(m_masterVU);
    return GetButton(name);
}

CtrlButton* HeaderBar::GetButton(const std::string& name) const
{
    // Built afresh on each call, so it holds the current member pointers. A new button needs a row
    // here as well as its Connect call, or lookup by name will not find it.
    const std::pair<const char*, CtrlButton*> buttons[] = {
        {"MIDIIndi", m_midiIndi},         {"VoiceIndi", m_voiceIndi},     {"MetroVolLearnButton", m_metroVolLearnButton},
        {"OptionsButton", m_optionsButton}, {"PanicButton", m_panicButton}, {"QuantizeButton", m_quantizeButton},
        {"PlayButton", m_playButton},     {"RecButton", m_recButton},     {"RetroButton", m_retroButton},
        {"LearnButton", m_learnButton},   {"UndoButton", m_undoButton},   {"RedoButton", m_redoButton},
        {"UndoHistory", m_undoHistory},   {"RedoHistory", m_redoHistory}, {"MetroButton", m_metroButton},
        {"SongButton", m_songButton},     {"LoopButton", m_loopButton},   {"RestartButton", m_restartButton},
        {"LoadButton", m_loadButton},     {"ToolButton", m_toolButton},   {"HelpButton", m_helpButton}};
    for (const auto& [n, button] : buttons)
        if (name == n) return button;
    return nullptr;
}

// --- posting

void HeaderBar::PostGlobal(uint32_t type, const VValue& value)
{
    if (IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr)
        port->PostGlobalMessageToSynth(type, {value});
}

// For commands that carry no data, such as panic and return to zero: the six index arguments are
// -1 and the three values are zero.
void HeaderBar::SendToSynth(uint32_t type)
{
    if (!m_delegate) return;
    const SValue zero(0);
    m_delegate->SendMessageToSynth(type, -1, -1, -1, -1, -1, -1, zero, zero, zero);
}

// --- master level

void HeaderBar::ConnectGlobalGain()
{
    // Without a slider there is nothing to listen to, and the lines below dereference the pointer,
    // so the function has to stop here.
    if (!Connect(&m_globalGain, SString("GlobalGain"),
                 [this](const CtrlEvent&) {
                     // During a drag the slider is modal, so m_settledGain keeps the level from
                     // before the press while PostGain still sends each step. A change made
                     // outside a drag settles at once.
                     if (!m_globalGain->IsModal()) m_settledGain = m_globalGain->FloatValue();
                     PostGain();
                 },
                 0))
        return;
    m_settledGain = m_globalGain->FloatValue();
    // The end of the drag: the level reached becomes the starting point that the next undo entry
    // will store.
    m_globalGain->SetListener(CtrlEvent::eMouseLButtonUp,
                              [this](const CtrlEvent&) { m_settledGain = m_globalGain->FloatValue(); });
    m_globalGain->SetListener(CtrlEvent::eMouseLButtonDblClick, [this](const CtrlEvent&) {
        // The option decides what a double click does, and it counts as on when it has never been
        // stored.
        if (Options::ReadBoolean(SString(OptionKeys::kOptionKeyDoubleClickResets), true))
            ResetGain();
        else
            EditGain();
    });
    // One drag is one undo step. The slider has already jumped to the
    // pressed point when it tells of the press, so the entry keeps the level
    // from before.
    m_globalGain->SetListener(CtrlEvent::eMouseLButtonDown, [this](const CtrlEvent&) { RecordGainUndo(); });
    m_globalGain->SetListener(CtrlEvent::eMouseRButtonDown, [this](const CtrlEvent& e) { ShowGainMenu(e); });
    m_globalGain->SetToolTipFunction(
        [this](const VCtrl::CToolTipProviderRequest*, VFoundation::VString& text, VCtrl::TRect<int>&, unsigned int&) {
            text = m_globalGain ? VFoundation::VString(m_gainConverter.GetString(m_globalGain->FloatValue(), true))
                                : VFoundation::VString();
        });
}

void HeaderBar::PostGain()
{
    if (!m_globalGain) return;
    if (IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr)
        port->PostMessageToSynth(MessageType::e_setMasterChannelGain, {}, {VValue(m_globalGain->FloatValue())});
}

// Stores the level to go back to, not the one showing. With a settled level of 0.5 and a press at
// 0.8, the slider already reads 0.8 but the entry holds 0.5. That works only while every path that
// ends a change updates m_settledGain.
void HeaderBar::RecordGainUndo()
{
    UndoManager* undo = m_delegate ? m_delegate->GetUndoManager() : nullptr;
    if (!undo || !m_globalGain) return;
    VObjectRef<UndoObject> entry;
    undo->GetUndoObject(entry, this, SString(), MessageType::e_setMasterChannelGain, -1, -1, -1,
                        SValue(m_settledGain), SValue(0), SValue(0));
    // The undo manager may hand back no entry; the gain change then goes ahead without an undo
    // step.
    if (!entry) return;
    entry->SetDescription(SString(kMasterGainUndo));
    undo->AddUndoObject(entry);
}

void HeaderBar::ResetGain()
{
    if (!m_globalGain) return;
    m_globalGain->SetValue(kUnityGain);
    // Setting the value does not by itself tell the listeners. This notification does, so a reset
    // reaches the same handler as a move of the slider.
    m_globalGain->NotifyListeners(CtrlEvent::eValueChanged);
}

// Opens the converter's text entry on the slider; the typed value comes back through ApplyEdit.
void HeaderBar::EditGain()
{
    if (!m_globalGain) return;
    m_gainConverter.StartEdit(GetRoot(), m_globalGain, [this](const CtrlEvent& e) { ApplyEdit(e); });
}

void HeaderBar::ShowGainMenu(const CtrlEvent& event)
{
    VCtrl::CtrlRoot* root = GetRoot();
    if (!root || !m_globalGain) return;
    VObjectRef<VCtrl::CtrlOptionMenu> menu = root->GetOptionMenu(true, true, true, nullptr);
    if (!menu) return;
    menu->AddItem(SString("Reset"), [this](const CtrlEvent&) { ResetGain(); }, true, nullptr);
    menu->AddItem(SString("Edit"), [this](const CtrlEvent&) { EditGain(); }, true, nullptr);
    menu->Appear(event.GetPoint(), m_globalGain, 0);
}

// Takes the value from a finished text entry and gives it to the control that sent the event. It
// does not name the gain slider, so it works for other controls too.
void HeaderBar::ApplyEdit(const CtrlEvent& event)
{
    VCtrl::Ctrl* control = event.GetSender();
    if (!control) return;
    const float value = event.GetUserValue().ValueAsFloat();
    // A button has two states, so the number is split at one half: 0.5 turns it on and 0.49 turns
    // it off.
    if (auto* button = dynamic_cast<CtrlButton*>(control))
        button->SetValue(value >= 0.5f);
    else
        control->SetValue(value);
    control->NotifyListeners(CtrlEvent::eValueChanged, SValue(666), 0);
}

// Builds the counterpart of a gain undo entry: the same message type and all six indices, but with
// the level the slider shows now. It must therefore be called before the undo moves the slider, or
// redo would store the undone level. An entry without a message gives an empty reference.
VObjectRef<UndoObject> HeaderBar::GetRedoObject(const UndoObject& entry)
{
    UndoManager* undo = m_delegate ? m_delegate->GetUndoManager() : nullptr;
    const VObjectRef<VMessaging::Message>& message = entry.GetMessage();
    if (!message || !undo) return {};
    VObjectRef<UndoObject> redo;
    const float value = m_globalGain ? m_globalGain->FloatValue() : 0.0f;
    undo->GetUndoObject(redo, this, SString(), message->GetMessageType(), message->GetMessageIndex(0),
                        message->GetMessageIndex(1), message->GetMessageIndex(2), message->GetMessageIndex(3),
                        message->GetMessageIndex(4), message->GetMessageIndex(5), SValue(value), SValue(0), SValue(0));
    if (redo) redo->SetDescription(SString(kMasterGainUndo));
    return redo;
}

// --- learn mode

bool HeaderBar::IsLearning() const
{
    // A bar that is not yet under a RootControl has no learn state and counts as not learning.
    const auto* root = dynamic_cast<const RootControl*>(GetRoot());
    return root && root->GetMIDILearnState();
}

void HeaderBar::LearnButtonChanged()
{
    auto* root = dynamic_cast<RootControl*>(GetRoot());
    if (!root || !m_learnButton) return;
    const bool learn = m_learnButton->BoolValue();
    // The root's state is set before the notice goes out. LearnStateChanged ends in
    // SongStateChanged, which asks the root through IsLearning and would otherwise see the old
    // state.
    root->SetMIDILearnState(learn);
    if (IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr)
        port->PostGlobalMessageToEditor(MessageType::e_updateMIDILearnStateChanged, {VValue(learn)});
}

// While learning, the menus that would get in the way are disabled and the metronome volume target
// is enabled; leaving the mode reverses both.
void HeaderBar::LearnStateChanged(bool learn)
{
    if (m_metroVolLearnButton) m_metroVolLearnButton->SetUserEnableState(learn);
    if (m_optionsButton) m_optionsButton->SetUserEnableState(!learn);
    RefreshUndo(learn);
    for (CtrlButton* button : {m_loadButton, m_toolButton, m_helpButton})
        if (button) button->SetEnabled(!learn);
    // False, because learning changes which song controls can be clicked but not whether song or
    // loop is on.
    SongStateChanged(false);
}

// Brings the song controls in line with the sequencer. Enabling is refreshed on each call; the on
// and off values are written only with touchValues.
void HeaderBar::SongStateChanged(bool touchValues)
{
    SongSequencer* song = m_delegate ? m_delegate->GetSongEditorDelegate() : nullptr;
    if (!song) return;
    if (GetRoot())
    {
        const bool learn = IsLearning();
        if (m_restartButton) m_restartButton->SetEnabled(learn || song->IsActive());
        // While learning, the loop button must be clickable so it can be assigned. Otherwise it
        // needs an active song whose loop the host does not control: an active song with the host
        // loop enabled leaves it disabled.
        if (m_loopButton) m_loopButton->SetEnabled(learn || (song->IsActive() && !song->IsHostLoopEnabled()));
    }
    if (!touchValues) return;
    if (m_songButton) m_songButton->SetValue(song->IsActive());
    if (m_loopButton) m_loopButton->SetValue(song->IsInternalLoopEnabled());
}

// Describes the message a learned controller should send for a control. The row is found by
// pointer, and a control with no row leaves binding as the caller passed it.
void HeaderBar::GetBindingForControl(VCtrl::Ctrl* control, VObjectRef<Binding>& binding)
{
    struct Row
    {
        VCtrl::Ctrl* control;
        const char* path;
        const char* name;
        Binding::BindingType type;
        uint32_t message;
        bool editorOnly;
        bool secondValueFalse;
    };
    // The rows marked editorOnly (retro, undo, redo) carry messages that HandleMessage answers in
    // this bar. The others address the audio side. A control needs a row here and a place in
    // SetDelegate's list to be learnable.
    const Row rows[] = {
        {m_globalGain, "Global", "Gain", Binding::kContinuous, MessageType::e_setMasterChannelGain, false, false},
        {m_playButton, "Transport", "Play", Binding::kGated, MessageType::e_togglePlayback, false, false},
        {m_recButton, "Transport", "Record", Binding::kGated, MessageType::e_toggleRecord, false, false},
        {m_metroButton, "Transport", "Metronome", Binding::kGated, MessageType::e_toggleMetronome, false, false},
        {m_quantizeButton, "Transport", "Quantize", Binding::kGated, MessageType::e_toggleQuantize, false, false},
        {m_panicButton, "Transport", "Panic", Binding::kContinuous, MessageType::e_panic, false, false},
        {m_retroButton, "Transport", "Retro", Binding::kTrigger, MessageType::e_grabRetroRecording, true, false},
        {m_undoButton, "Global", "Undo", Binding::kTrigger, MessageType::e_updateUndo, true, false},
        {m_redoButton, "Global", "Redo", Binding::kTrigger, MessageType::e_updateRedo, true, false},
        {m_songButton, "Transport", "Song", Binding::kContinuous, MessageType::e_songSetActive, false, true},
        {m_loopButton, "Transport", "Loop", Binding::kGated, MessageType::e_songSetInternalLoopActive, false, true},
        {m_restartButton, "Transport", "Restart", Binding::kContinuous, MessageType::e_returnToZero, false, false},
        {m_metroVolLearnButton, "Transport", "Metronome Volume", Binding::kContinuous,
         MessageType::e_setMetronomeLevel, false, false},
        {m_tempoBox, "Transport", "Tap tempo", Binding::kGated, MessageType::e_tapTempo, false, false},
    };
    // Needed before the search: a control the skin lacks leaves a null pointer in its row, and a
    // null argument would match that row and return a binding for the wrong thing.
    if (!control) return;
    for (const Row& row : rows)
    {
        if (row.control != control) continue;
        binding = VObjectRef<Binding>(new Binding(Binding::Text(row.path), Binding::Text(row.name), row.type,
                                                  row.message, row.editorOnly, &Binding::StuffToValue0,
                                                  &Binding::GetValueFromValue0, 0.0f, 1.0f, false));
        // Presets the second value, so that a learned Song control sends the same trailing false
        // as a click on the button does.
        if (row.secondValueFalse)
            if (VMessaging::Message* prototype = binding->GetMessagePrototype())
                prototype->SetMessageValue(1, VValue(false));
        return;
    }
}

// --- delegate

void HeaderBar::SetDelegate(IEditorDelegate* delegate)
{
    // Comes first, because the calls further down, such as SongStateChanged and ShowKitName, read
    // m_delegate and not the argument.
    EditorDelegateUser::SetDelegate(delegate);
    // Null when the delegate is no Torva, or is null itself. The host title and the stall check
    // are then skipped.
    m_torva = dynamic_cast<Torva*>(delegate);
    if (!delegate) return;
    // The editor forwards the editor-side messages to this bar, so it is not
    // registered with the port a second time (a grab would run twice).
    if (ILearningController* learning = delegate->GetLearningController())
        for (VCtrl::Ctrl* control : std::initializer_list<VCtrl::Ctrl*>{
                 m_globalGain, m_playButton, m_recButton, m_metroButton, m_quantizeButton, m_retroButton, m_undoButton,
                 m_redoButton, m_songButton, m_loopButton, m_restartButton, m_panicButton, m_metroVolLearnButton,
                 m_tempoBox})
            if (control) learning->AddLearnableControl(control, this, false);
    if (m_tempoBox)
    {
        // A missing root also leaves the tempo box disabled, since nothing then shows that the
        // editor runs standalone.
        const auto* root = dynamic_cast<const RootControl*>(GetRoot());
        // Inside a host the host sets the tempo.
        m_tempoBox->SetEnabled(root && root->IsInStandalone());
        if (const TimeInfo* time = delegate->GetTimeInfo()) SetTempoUnlessModal(static_cast<float>(time->GetTempo()));
    }
    if (m_engineSelectors) m_engineSelectors->SetDelegate(delegate);
    if (MasterChannel* master = delegate->GetMasterChannel(); master && m_globalGain)
    {
        // Shows the model's gain without notifying, so opening the editor does not post the level
        // back. The settled level is read from the slider, so it equals what the control really
        // holds.
        m_globalGain->SetValue(master->GetGain());
        m_settledGain = m_globalGain->FloatValue();
    }
    // The undo and song controls show their state from the first frame; the
    // song's own notice may come only once a block has run.
    RefreshUndo(IsLearning());
    SongStateChanged(true);
}

// --- messages

void HeaderBar::SetButtonState(CtrlButton* button, bool on)
{
    if (!button) return;
    button->SetValue(on);
    button->Invalidate();
}

// An open tempo entry is left alone; otherwise a tempo notice would overwrite what the user is
// typing.
void HeaderBar::SetTempoUnlessModal(float tempo)
{
    if (m_tempoBox && !m_tempoBox->IsModal()) m_tempoBox->SetTempo(tempo);
}

void HeaderBar::ShowKitName()
{
    if (!m_kitLabel || !m_delegate) return;
    Engine* engine = m_delegate->GetEngine(m_delegate->GetCurrentEngineIndex());
    m_kitLabel->SetValue(engine ? VFoundation::VString(engine->GetKitName().CString()) : VFoundation::VString());
}

// Receives the editor-side messages and brings the controls up to date. File commands are offered
// to HandleFileCommand first, and one that it takes goes no further.
void HeaderBar::HandleMessage(VMessaging::Message* message)
{
    if (!message || HandleFileCommand(message->GetMessageType())) return;
    const auto value = [message](unsigned index) -> const VValue& { return message->GetMessageValue(index); };
    switch (message->GetMessageType())
    {
    case MessageType::e_grabRetroRecording: GrabRetroRecording(); break;
    // The message serves as a signal only: kit name and tempo are read afresh from the delegate.
    case MessageType::e_updatePresetLoaded:
        ShowKitName();
        if (m_delegate)
            if (const TimeInfo* time = m_delegate->GetTimeInfo())
                SetTempoUnlessModal(static_cast<float>(time->GetTempo()));
        break;
    // The audio side's MIDI pass posts the second while the monitor is up.
    case MessageType::e_updateMIDINotification:
    case MessageType::e_updateMIDIMessageReceieved: ConsoleLine(*message); break;
    case MessageType::e_updateMIDILearnStateChanged: LearnStateChanged(value(0).ValueAsBool()); break;
    case MessageType::e_updateSetPresetName:
    {
        // Taken out of the message, so the audio side never frees it.
        VObjectRef<VFoundation::VObject> held(message->GetMessageValue(0).ValueAsMutableObject());
        // The reference above must be taken before the value is cleared, or clearing could release
        // the name before it has been read.
        message->SetMessageValue(0, VValue());
        // A value that is no string gives an empty text: the label goes blank and the host title
        // falls back to the product name alone.
        const auto* name = dynamic_cast<const VFoundation::VString*>(held.get());
        const SString text = name ? SString(*name) : SString();
        if (m_presetLabel) m_presetLabel->SetValue(VFoundation::VString(text));
        UpdateHostName(text);
        break;
    }
    case MessageType::e_runFindFile: ShowFileFindPanel(); break;
    case MessageType::e_switchToSlicerPanel:
        // The slicer takes over the editor, so the buttons that could change the kit or the
        // history under it are disabled until e_closeSlicingPanel.
        for (CtrlButton* button : {m_learnButton, m_undoButton, m_redoButton, m_loadButton, m_toolButton, m_helpButton})
            if (button) button->SetEnabled(false);
        break;
    case MessageType::e_updateOpenAbout:
        ShowAboutPanel();
        break;
    case MessageType::e_updateOpenPrefs: ShowOptionsPanel(); break;
    case MessageType::e_closeSlicingPanel:
    {
        for (CtrlButton* button : {m_learnButton, m_loadButton, m_toolButton, m_helpButton})
            if (button) button->SetEnabled(true);
        UndoManager* undo = m_delegate ? m_delegate->GetUndoManager() : nullptr;
        // Undo and redo are not simply switched back on: each follows whether its history has a
        // step to offer.
        if (m_undoButton) m_undoButton->SetEnabled(undo && undo->CanUndo());
        if (m_redoButton) m_redoButton->SetEnabled(undo && undo->CanRedo());
        break;
    }
    case MessageType::e_updateExportAsAudio: ShowExportPanel(); break;
    case MessageType::e_updateEngineSelectionChanged: ShowKitName(); break;
    case MessageType::e_updateMemoryUsage: SetMemoryUsage(static_cast<uint64_t>(value(0).ValueAsDouble())); break;
    case MessageType::e_updateSetTempo: SetTempoUnlessModal(value(0).ValueAsFloat()); break;
    case MessageType::e_updateVoiceStolen:
        if (m_voiceIndi) m_voiceIndi->SetValue(true);
        // Each stolen voice restarts the countdown, so a run of them keeps the light on; ATC_Tick
        // turns it off.
        m_voiceIndicatorTicks = kIndicatorTicks;
        break;
    case MessageType::e_updateUndo: UndoRequest(); break;
    case MessageType::e_updateRedo: RedoRequest(); break;
    case MessageType::e_updateMasterGain:
        // Never under the mouse or an open entry box.
        if (m_globalGain && !m_globalGain->IsModal())
        {
            m_globalGain->SetValue(value(0).ValueAsFloat());
            m_settledGain = m_globalGain->FloatValue();
        }
        break;
    case MessageType::e_updatePlayButtonState: SetButtonState(m_playButton, value(0).ValueAsBool()); break;
    case MessageType::e_updateRecordButtonState: SetButtonState(m_recButton, value(0).ValueAsBool()); break;
    case MessageType::e_updateMetronomeButtonState: SetButtonState(m_metroButton, value(0).ValueAsBool()); break;
    case MessageType::e_updateQuantizeButtonState: SetButtonState(m_quantizeButton, value(0).ValueAsBool()); break;
    case MessageType::e_updateMetronomeLevel:
    {
        VCtrl::CtrlRoot* root = GetRoot();
        if (!root || !m_delegate) break;
        std::vector<VObjectRef<VCtrl::Ctrl>> items;
        // The metronome slider exists only while the menu that holds it is open, so it is searched
        // for by class on each notice. With no such item there is nothing to update. The level
        // comes from the metronome, not from the message.
        root->GetChildrenWithClass(VCtrl::CtrlOptionMenuSliderItem::TheClass(), items, true);
        if (items.empty()) break;
        if (auto* item = dynamic_cast<VCtrl::CtrlOptionMenuSliderItem*>(items.front().get()))
            if (VObjectRef<VCtrl::CtrlSlider> slider = item->GetSlider())
                slider->SetValue(m_delegate->GetMetronome().GetGain());
        break;
    }
    case MessageType::e_songStateChanged: SongStateChanged(true); break;
    case MessageType::e_displayErrorMessage:
        // The two codes that have an alert are tested one by one; any other code passes without a
        // word.
        if (value(0).ValueAsInt() == StepStorage::kRefusedEditError) VCtrl::FileDialog::AlertBox(this, kStepEditRefusedAlert);
        if (value(0).ValueAsInt() == Torva::kStateTooLargeError) VCtrl::FileDialog::AlertBox(this, kStateTooLargeAlert);
        break;
    default: break;
    }
}

void HeaderBar::ConsoleLine(const VMessaging::Message& message)
{
    unsigned char bytes[3];
    for (unsigned i = 0; i < 3; ++i) bytes[i] = static_cast<unsigned char>(message.GetMessageValue(i).ValueAsChar());
    // The low four bits hold the channel, so masking them groups messages by kind: 0x93, a note-on
    // for channel 4, becomes 0x90.
    const unsigned status = bytes[0] & 0xF0u;
    // A filter hides its kind of message only when the control exists and is switched off. Without
    // the control everything of that kind passes.
    const auto off = [](const CtrlButton* filter) { return filter && !filter->BoolValue(); };
    const bool controller = status == 0xB0;
    const bool note = status == 0x80 || status == 0x90;
    if (controller && off(m_midiConsoleCCs)) return;
    if (note && off(m_midiConsoleNotes)) return;
    if (!controller && !note && off(m_midiConsoleOther)) return;
    // The list keeps only the newest lines, so older waiting ones would
    // only be pushed out again.
    if (m_consoleLines.size() >= static_cast<size_t>(kMIDIConsoleLines)) m_consoleLines.erase(m_consoleLines.begin());
    m_consoleLines.push_back(VMusic::VMIDIConvert::ConvertMIDIMsgBytesToString(bytes, 3));
}

// --- tick

void HeaderBar::ATC_Tick()
{
    // Without a delegate there is nothing to poll. While the undo alert is showing the whole tick
    // is skipped, the meter and indicators included.
    if (!m_delegate || m_showingUndoAlert) return;
    float left = 0.0f;
    float right = 0.0f;
    m_delegate->GetMasterChannelOutputLevels(left, right);
    // One meter for two channels shows their mean: 0.4 left and 0.8 right give 0.6.
    if (m_masterVU) m_masterVU->SetLevel((left + right) * 0.5f);

    if (m_delegate->WasMidiMessageRecieved())
    {
        m_midiIndicatorTicks = kIndicatorTicks;
        if (m_midiIndi) m_midiIndi->SetValue(true);
    }
    // The count drops in the same tick that sets it. If kIndicatorTicks were 3, it would go to 2
    // at once and the light would go out two ticks after the last message. The test for zero first
    // keeps an idle counter from running below it.
    if (m_midiIndicatorTicks != 0 && --m_midiIndicatorTicks == 0 && m_midiIndi) m_midiIndi->SetValue(false);

    // The order of the tests matters: the count is lowered only while the light is on, so an unlit
    // indicator does not run it down.
    if (m_voiceIndi && m_voiceIndi->BoolValue() && --m_voiceIndicatorTicks <= 0)
    {
        m_voiceIndicatorTicks = 0;
        m_voiceIndi->SetValue(false);
    }

    ConsoleStep();

    StallStep();

    // Polled on each tick, so the undo buttons follow the history even when no message announces a
    // change.
    RefreshUndo(IsLearning());
}

// Switches the MIDI indicator to an error look when the audio process has not run for
// kStallSeconds, and back once it runs again. It relies on ATC_Tick having checked m_delegate.
void HeaderBar::StallStep()
{
    // While suspended no audio is expected, so the look stays as it is.
    if (!m_torva || !m_delegate->GetSynthEditorBase() || !m_torva->IsResumed()) return;
    const auto seconds = [](double t) { return static_cast<int64_t>(t); };
    // Both times are cut to whole seconds before subtracting, so the result can be off by almost
    // one: 10.9 to 11.0 counts as 1, while 10.0 to 10.9 counts as 0. A clock set in m_clock takes
    // the place of the wall clock.
    const int64_t since = seconds(m_clock ? m_clock() : Torva::WallClockSeconds()) -
                          seconds(m_delegate->GetLastProcessTime());
    const bool stalled = static_cast<double>(since) >= kStallSeconds;
    // Only a change of state goes on, so the cached images and the style are not rebuilt on every
    // tick.
    if (stalled == m_audioStalled) return;
    m_audioStalled = stalled;
    // The prefix covers both cache names, midiindi and midiindi_error, so neither look can be
    // drawn from an old image.
    if (VCtrl::CtrlRoot* root = GetRoot()) root->RemoveCachedImagesWithPrefix(SString("midiindi"));
    if (!m_midiIndi) return;
    m_midiIndi->SetDrawingCacheUID(SString(stalled ? "midiindi_error" : "midiindi"));
    m_midiIndi->SetStyle(VCtrl::CtrlStyle::FindStyleWithName(
        SString(stalled ? "HeaderBarIndicatorErrorStyle" : "HeaderBarIconIndicatorStyle")));
    m_midiIndi->Invalidate();
}

// --- retro grab

void HeaderBar::GrabRetroRecording()
{
    if (!m_delegate) return;
    IEditorDelegate::Port* port = m_delegate->GetMessagePort();
    if (!port) return;
    if (SongSequencer* song = m_delegate->GetSongEditorDelegate(); song && song->IsActive())
    {
        port->PostGlobalMessageToEditor(MessageType::e_songApplyRetroRecord, {});
        // Delivers the request straight away instead of leaving it queued until the next time the
        // port is processed.
        port->ProcessEditorMessages();
        return;
    }
    const int engine = m_delegate->GetCurrentEngineIndex();
    const int pattern = m_delegate->GetCurrentPatternOfCurrentEngineIndex();
    StepPattern* source = m_delegate->GetPattern(engine, pattern);
    if (!source) return;
    // The undo step is made while the pattern still has its old content.
    if (UndoAllocator* undo = m_delegate->GetUndoAllocator()) undo->CreatePatternUndo(SString(kRetroUndo), engine, pattern);
    // The recorder writes into a copy, so the pattern in use is not changed from the editor; the
    // audio side receives the finished copy by message.
    VObjectRef<StepPattern> copy(new StepPattern(source, m_delegate->GetEngine(engine), static_cast<unsigned>(pattern),
                                                 source->GetNumberOfSteps()));
    m_delegate->GetRetroRecorder().ApplyToPattern(*copy);
    VObjectRef<VMessaging::Message> message = port->GetAllocatableMessage(InstrumentMessage::TheClass());
    if (!message) return;
    message->SetMessageType(MessageType::e_setPattern);
    // Indices not in use stay at -1. For engine 2 and pattern 5 the six become 2, -1, -1, 5, -1,
    // -1.
    for (unsigned i = 0; i < 6; ++i) message->SetMessageIndex(i, -1);
    message->SetMessageIndex(0, engine);
    message->SetMessageIndex(3, pattern);
    // The message holds the copy's only reference from here on.
    message->SetMessageValue(0, VValue(copy.get()));
    // Dropped before the post, so this function no longer shares the pattern once the audio side
    // can take the message.
    copy = VObjectRef<StepPattern>();
    port->PostMessageToSynth(message);
}

// --- texts

void HeaderBar::UpdateHostName(const SString& name)
{
    SString title("Torva2");
    if (!name.IsEmpty()) title = SString((title.StdString() + " - " + name.StdString()).c_str());
    m_lastHostTitle = title;
    if (m_torva) m_torva->SendHostTitle(title);
}

void HeaderBar::SetMemoryUsage(uint64_t bytes)
{
    if (m_memoryUsageBox)
        m_memoryUsageBox->SetValue(VFoundation::VString(VFoundation::VDiskInfo::DiskSizeToString(
            static_cast<unsigned long>(bytes))));
}

// --- dialogs

void HeaderBar::ShowExportPanel()
{
    if (!m_exportPanel)
    {
        m_exportPanel = ExportPanel::NewTyped();
        m_exportPanel->SetTorva(m_torva);
        m_exportPanel->SetDelegate(m_torva);
    }
    m_exportPanel->Show();
}

void HeaderBar::ShowFileFindPanel()
{
    // An empty factory opens nothing. If the factory returns no panel, the next request tries
    // again.
    if (!m_fileFindPanel && m_fileFindPanelFactory) m_fileFindPanel = m_fileFindPanelFactory(m_torva);
    if (m_fileFindPanel) m_fileFindPanel->Show();
}

void HeaderBar::ShowAboutPanel()
{
    if (!m_aboutPanel)
    {
        m_aboutPanel = AboutPanel::NewTyped();
        m_aboutPanel->SetTorva(m_torva);
    }
    m_aboutPanel->Show();
}

// --- the preferences dialog

void HeaderBar::ShowOptionsPanel()
{
    if (!m_optionsPanel)
    {
        m_optionsPanel = OptionsPanel::NewTyped();
        m_optionsPanel->SetTorva(m_torva);
    }
    m_optionsPanel->Show();
}

void HeaderBar::UIScaleChanged()
{
    // Before the first opening there is no panel, and so nothing to rescale.
    if (m_optionsPanel) m_optionsPanel->UIScaleChanged();
}
