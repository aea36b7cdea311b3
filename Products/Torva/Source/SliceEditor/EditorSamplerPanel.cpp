/*
 * Runs the sampler page of the editor. LoadSkin fills the control pointers, and a control the skin
 * lacks leaves its pointer null, so code elsewhere tests them. An edit goes through Send to the
 * synth, and many edits are also stored as options that LoadOptions sends again when a delegate is
 * set. The controls are not the record of the settings: UpdateState reads the sampler and writes
 * the controls when a state message arrives. The source list is the exception, calling the sampler
 * directly to connect a producer before the source number is sent. The tick handles finished jobs,
 * the growing take and the meters.
 */
#include "EditorSamplerPanel.h"

#include "AudioFile.h"
#include "AudioOutputs.h"
#include "Binding.h"
#include "CtrlButtonGroup.h"
#include "CtrlKnob.h"
#include "CtrlMultiChannelDBMeter.h"
#include "CtrlOptionMenu.h"
#include "CtrlPopupButton.h"
#include "CtrlRoot.h"
#include "CtrlSlider.h"
#include "CtrlTextBox.h"
#include "FileDialog.h"
#include "FlashingButton.h"
#include "IEditorDelegate.h"
#include "ILearningController.h"
#include "IMemoryManagerDelegate.h"
#include "ISamplerEditorDelegate.h"
#include "MessageType.h"
#include "OptionKeys.h"
#include "Options.h"
#include "Paths.h"
#include "PlaybackMessage.h"
#include "RootControl.h"
#include "SampleBlock.h"
#include "Sampler.h"
#include "Torva.h"
#include "VStringTokenizer.h"
#include "WaveDisplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace MT = MessageType;
namespace OK = OptionKeys;
using VCtrl::Ctrl;
using VCtrl::CtrlEvent;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;
using VFoundation::VString;

V_IMPLEMENT_CLASS_RECORD(EditorSamplerPanel, VCtrl::CtrlPanel, "EditorSamplerPanel")
V_IMPLEMENT_CLASS_FACTORY(EditorSamplerPanel)
V_IMPLEMENT_CLASS_EMPTY_HOOKS(EditorSamplerPanel)

namespace {

using MainMessage = VMessaging::TMessage<6, 3>;

constexpr const char kFollowToolTip[] = "Set the follow action to occur once a sample has been captured";
constexpr const char kTriggerToolTip[] = "Set the mode that is used to determine sampling start and stop conditions";
constexpr const char kSourceToolTip[] = "Set where the sampler takes its input from";
// In the source list External is item 0 and these locations are items 1 to 33, so the first
// producer lands at item 34. Changing the count moves that item, and kFirstProducerItem and the
// offset of 5 between producer items and source numbers have to move with it.
constexpr int kNumOutputLocations = 33;
// Pair k covers channels 2k and 2k + 1 and stands for preview location k + 1, so the menu offers
// locations 1 to 32.
constexpr int kNumPreviewPairs = 32;

SString Key(const char* key) { return SString(key); }

// A decimal number at the text's start; 0 for none.
float ParseDecimal(const SString& text) { return static_cast<float>(std::strtod(text.CString(), nullptr)); }
// Reading stops at the first character that cannot belong to a decimal integer, so "3.7" gives 3,
// and text without a leading number gives 0.
int ParseInteger(const SString& text) { return static_cast<int>(std::strtol(text.CString(), nullptr, 10)); }

// The format must hold exactly one conversion and it must take a double. Text beyond 63 characters
// is cut off by snprintf, not written past the buffer.
SString Format(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof(text), format, value);
    return SString(text);
}

// The lambda keeps the pointer, not a copy of the text, so the text must live as long as the
// control can show the tip. The callers pass constant arrays with static storage. A control
// missing from the skin is ignored.
void FixedToolTip(Ctrl* control, const char* text)
{
    if (!control) return;
    control->SetToolTipFunction([text](const VCtrl::CToolTipProviderRequest*, VString& out, VCtrl::TRect<int>&,
                                       unsigned int&) { out = VString(text); });
}

} // namespace

EditorSamplerPanel::EditorSamplerPanel() : CtrlPanel(TheClass())
{
    SetBoundsResizeMode(3);
    // This runs before a delegate or a sampler can be handed in, so the listeners and tool tips
    // installed here have to look up those members when they are called, not when they are made.
    LoadSkin();
    m_displayFile = VFoundation::MakeRef<AudioFile>();
}

EditorSamplerPanel::~EditorSamplerPanel()
{
    m_displayFile.reset();
    // The save jobs report to this object: they end before it goes.
    if (m_jobServer)
    {
        m_jobServer->KillAllJobs();
        m_jobServer->KillAllJobs();
        m_jobServer->StopServer();
        m_jobServer.reset();
    }
    // The port was given a pointer to this panel in SetEditorDelegate, and a registration left
    // behind would send messages to a destroyed object.
    if (m_registeredWith) m_registeredWith->UnregisterHandler(MainMessage::TheClass(), this);
}

// Looks a control up by its skin name, comparing the characters and not the pointers. Null means
// either an unknown name or a control the skin did not supply. The table is built on each call, so
// it shows the pointers as they are now. The name itself must not be null, since string_view
// cannot be made from a null pointer.
Ctrl* EditorSamplerPanel::GetControl(const char* name) const
{
    const std::pair<const char*, Ctrl*> controls[] = {
        {"Follow", m_follow},
        {"ThresholdPanel", m_thresholdPanel},
        {"SyncPanel", m_syncPanel},
        {"BeatsPanel", m_beatsPanel},
        {"SecondsPanel", m_secondsPanel},
        {"ArmButton", m_armButton},
        {"RecButton", m_recButton},
        {"TriggerMode", m_triggerMode},
        {"InputGain", m_inputGain},
        {"PreviewVolume", m_previewVolume},
        {"MonoButton", m_monoButton},
        {"ThruButton", m_thruButton},
        {"StartThresholdSlider", m_startThresholdSlider},
        {"StopThresholdSlider", m_stopThresholdSlider},
        {"SyncButtonGroup", m_syncButtonGroup},
        {"SecsTextBox", m_secsTextBox},
        {"BarsTextBox", m_barsTextBox},
        {"BeatsTextBox", m_beatsTextBox},
        {"ThresholdVU", m_thresholdVU},
        {"VUMeter", m_vuMeter},
        {"SourceList", m_sourceList},
        {"TakesButton", m_takesButton},
    };
    for (const auto& [n, control] : controls)
        if (std::string_view(n) == name) return control;
    return nullptr;
}

// Tells how often the host has made one of its calls, 0 for an unknown name. The names are matched
// to m_hostCalls by position, so a new call needs its name at the same index as its enumerator; an
// entry left out would be a null pointer, which string_view cannot take.
int EditorSamplerPanel::GetCallCount(const char* operation) const
{
    static const char* const kNames[kNumHostCalls] = {"SetAllocationManager", "SetEditorDelegate",
                                                      "SetMemoryManagerDelegate", "SetSamplerDelegate",
                                                      "SetWaveDisplay", "PostMessagingInitialized",
                                                      "ATC_Tick_After_Messages"};
    for (int call = 0; call < kNumHostCalls; ++call)
        if (std::string_view(kNames[call]) == operation) return m_hostCalls[call];
    return 0;
}

// --- the skin

void EditorSamplerPanel::LoadSkin()
{
    SString skin = Paths::GetResourcePath();
    // Without a resource path, or when the definition fails to load, the method leaves before any
    // Connect, and the page then works with no controls at all.
    if (skin.IsEmpty()) return;
    skin.AppendPathComponent(SString(kSkinFolder));
    skin.AppendPathComponent(SString(kSkinName));
    if (!InitializeSkinFromXMLDefinitionFileNamed(VString(skin), false, false, false, true)) return;

    // A press on one meter clears the other's clip light: the two show one input.
    if (Connect(&m_vuMeter, SString("VUMeter"), -1, nullptr))
        m_vuMeter->SetListener(CtrlEvent::eMouseLButtonDown, [this](const CtrlEvent&) {
            if (m_thresholdVU) m_thresholdVU->ClearClip();
        });
    if (Connect(&m_thresholdVU, SString("ThresholdVU"), -1, nullptr))
        m_thresholdVU->SetListener(CtrlEvent::eMouseLButtonDown, [this](const CtrlEvent&) {
            if (m_vuMeter) m_vuMeter->ClearClip();
        });
    Connect(&m_beatsPanel, SString("BeatsPanel"), -1, nullptr);
    Connect(&m_secondsPanel, SString("SecondsPanel"), -1, nullptr);
    // The value of the list is sent as the start mode itself and stored for LoadOptions, which
    // replaces a stored immediate mode by the threshold mode.
    Connect(&m_triggerMode, SString("TriggerMode"),
            [this](const CtrlEvent&) {
                const int mode = m_triggerMode->IntValue();
                Send(MT::e_samplerSetStartMode, SValue(mode));
                Options::WriteInteger(Key(OK::kOptionKeySamplerLastStartMode), mode);
            },
            -1);
    // Controls connected with this as their listener are served by HandleControlEvent, which tells
    // them apart by the sender pointer. Those connected with a lambda do their work in it.
    Connect(&m_armButton, SString("ArmButton"), kControlID, this);
    Connect(&m_recButton, SString("RecButton"), kControlID, this);
    Connect(&m_sourceList, SString("SourceList"), kControlID, this);
    Connect(&m_inputGain, SString("InputGain"), kControlID, this);
    Connect(&m_previewVolume, SString("PreviewVolume"), kControlID, this);
    Connect(&m_thruButton, SString("ThruButton"), kControlID, this);
    Connect(&m_startThresholdSlider, SString("StartThresholdSlider"), kControlID, this);
    Connect(&m_stopThresholdSlider, SString("StopThresholdSlider"), kControlID, this);
    Connect(&m_syncButtonGroup, SString("SyncButtonGroup"), kControlID, this);
    Connect(&m_secsTextBox, SString("SecsTextBox"), kControlID, this);
    Connect(&m_barsTextBox, SString("BarsTextBox"), kControlID, this);
    Connect(&m_beatsTextBox, SString("BeatsTextBox"), kControlID, this);
    Connect(&m_thresholdPanel, SString("ThresholdPanel"), kControlID, this);
    Connect(&m_syncPanel, SString("SyncPanel"), kControlID, this);
    Connect(&m_monoButton, SString("MonoButton"), [this](const CtrlEvent& e) { ShowChannelModeMenu(e); }, -1);
    Connect(&m_follow, SString("Follow"),
            [this](const CtrlEvent&) {
                // This choice goes straight to the message port and is not stored as an option.
                // SetEditorDelegate reads the current mode back from the sampler delegate instead.
                if (!m_delegate) return;
                if (IEditorDelegate::Port* port = m_delegate->GetMessagePort())
                    port->PostAllocatableMessageToSynth(MT::e_samplerSetAutoMode, {},
                                                        {VFoundation::VValue(m_follow->IntValue())},
                                                        MainMessage::TheClass());
            },
            -1);
    Connect(&m_takesButton, SString("TakesButton"), [this](const CtrlEvent& e) { ShowTakesMenu(e); }, -1);

    // The position of each item is used as the StartMode number, both when a choice is sent and
    // when UpdateState selects the item, so the order must follow that enumeration.
    if (m_triggerMode)
        for (const char* mode : {"Immediate", "MIDI", "Host", "Threshold", "Timed MIDI"})
            m_triggerMode->AddItem(SString(mode));
    if (m_syncButtonGroup) m_syncButtonGroup->SetToolTipProviderRecursive(&VCtrl::SharedNameToolTip());
    // The double clicks and the right press reach the page besides the
    // value changes of the default mask.
    constexpr uint64_t kPageEvents = CtrlEvent::kDefaultEvents | CtrlEvent::eValueChanged |
                                     CtrlEvent::eMouseLButtonDblClick | CtrlEvent::eMouseRButtonDown;
    for (Ctrl* control : {static_cast<Ctrl*>(m_armButton), static_cast<Ctrl*>(m_recButton),
                          static_cast<Ctrl*>(m_thruButton), static_cast<Ctrl*>(m_inputGain),
                          static_cast<Ctrl*>(m_previewVolume), static_cast<Ctrl*>(m_startThresholdSlider),
                          static_cast<Ctrl*>(m_stopThresholdSlider)})
        if (control) control->AddListener(this, kPageEvents);
    if (m_startThresholdSlider)
        m_startThresholdSlider->SetToolTipFunction(
            [this](const VCtrl::CToolTipProviderRequest*, VString& text, VCtrl::TRect<int>&, unsigned int&) {
                text = VString(ThresholdToolTip("Start threshold", m_startThresholdSlider->FloatValue()));
            });
    if (m_stopThresholdSlider)
        m_stopThresholdSlider->SetToolTipFunction(
            [this](const VCtrl::CToolTipProviderRequest*, VString& text, VCtrl::TRect<int>&, unsigned int&) {
                text = VString(ThresholdToolTip("Stop threshold", m_stopThresholdSlider->FloatValue()));
            });
    // The item's position is sent as the auto mode and SetEditorDelegate selects by the mode's
    // number, so the items have to be added in enumeration order with no gap. The shown text is
    // the enumerator's name split at its capitals.
    if (m_follow)
        for (int mode = ISamplerEditorDelegate::Slice; mode <= ISamplerEditorDelegate::NoAutoAllocation; ++mode)
        {
            const SString name = ISamplerEditorDelegate::ToString(static_cast<ISamplerEditorDelegate::AutoSamplerMode>(mode));
            m_follow->AddItem(SString(VFoundation::VStringTokenizer::ConvertFromCamelCase(name.StdString()).c_str()));
        }
    UpdateState();
    for (Ctrl* control : {static_cast<Ctrl*>(m_armButton), static_cast<Ctrl*>(m_recButton),
                          static_cast<Ctrl*>(m_thruButton)})
        if (control) control->SetToolTipProvider(&VCtrl::SharedOnOffToolTip());
    if (m_monoButton) m_monoButton->SetToolTipProvider(&VCtrl::SharedNameToolTip());
    if (m_previewVolume) m_previewVolume->SetToolTipProvider(&m_volumeToolTip);
    if (m_inputGain) m_inputGain->SetToolTipProvider(&m_gainToolTip);
    if (m_takesButton) m_takesButton->SetToolTipProvider(&VCtrl::SharedNameToolTip());
    FixedToolTip(m_follow, kFollowToolTip);
    FixedToolTip(m_triggerMode, kTriggerToolTip);
    FixedToolTip(m_sourceList, kSourceToolTip);
}

// Turns a slider position into decibels through a cubic curve. Position 0.5 gives 2 * 0.125 =
// 0.25, shown as -12.04dB; position 1 gives 2, which is 6.02 dB and is shown as 6.00dB.
SString EditorSamplerPanel::ThresholdToolTip(const char* prefix, float value)
{
    const double threshold = 2.0 * static_cast<double>(value) * value * value;
    // The text starts as minus infinity and stays so for anything below -100 dB: position 0.01
    // gives 0.000002, about -114 dB. The literal is split because d and B are hexadecimal digits,
    // and joined to the escape before them they would be read as part of it.
    SString level("-\xE2\x88\x9E" "dB");
    // Keeps zero away from log10. The bound itself lies at -120 dB, so values between it and -100
    // dB pass this test but still keep the infinity text.
    if (std::fabs(threshold) >= 0.000001)
    {
        const double d = 20.0 * std::log10(std::fabs(threshold));
        if (d >= 6.0)
            level = Format("%0.2fdB", 6.0);
        else if (d >= -100.0)
            level = Format("%0.2fdB", d);
    }
    return SString((std::string(prefix) + ": " + level.StdString()).c_str());
}

// --- the host's calls

void EditorSamplerPanel::SetEditorDelegate(IEditorDelegate* delegate)
{
    // Moves the panel from one editor to another. The old port is left first, so the panel is
    // registered with one port at most, and a null delegate just detaches it.
    Counted(kSetEditorDelegate);
    if (m_registeredWith) m_registeredWith->UnregisterHandler(MainMessage::TheClass(), this);
    m_registeredWith = nullptr;
    EditorDelegateUser::SetDelegate(delegate);
    if (!delegate) return;
    if (IEditorDelegate::Port* port = delegate->GetMessagePort())
    {
        port->RegisterHandler(MainMessage::TheClass(), this, port->EditorHandlers());
        // Remembered separately from the delegate, so that the handler is taken off the very port
        // it was put on, here at the next change or in the destructor.
        m_registeredWith = port;
    }
    if (m_follow)
        if (Torva* torva = delegate->GetTorva(); torva && torva->GetSamplerDelegate())
            m_follow->SetValue(static_cast<int>(torva->GetSamplerDelegate()->GetAutoSamplerMode()));
    // The same five controls have a row in GetBindingForControl. A control added here without a
    // row there would get a binding with no name and no message type of its own.
    if (ILearningController* learning = delegate->GetLearningController())
        for (Ctrl* control : {static_cast<Ctrl*>(m_armButton), static_cast<Ctrl*>(m_recButton),
                              static_cast<Ctrl*>(m_thruButton), static_cast<Ctrl*>(m_inputGain),
                              static_cast<Ctrl*>(m_previewVolume)})
            if (control) learning->AddLearnableControl(control, this, false);
    // Comes last because Send drops its message when there is no delegate, and the stored settings
    // would then not reach the sampler.
    LoadOptions();
}

void EditorSamplerPanel::SetSamplerDelegate(ISamplerEditorDelegate* sampler)
{
    Counted(kSetSamplerDelegate);
    m_sampler = sampler;
    // A new sampler may know other producers, so the list is rebuilt and not merely reselected.
    // With a null sampler the call returns at once.
    UpdateSourceList(true);
}

void EditorSamplerPanel::PostMessagingInitialized()
{
    Counted(kPostMessagingInitialized);
    // The producers are listed before any connection is tried. The connection can change the
    // record source, so the second call, after it, moves only the selection and leaves the items
    // alone.
    UpdateSourceList(true);
    if (!m_sampler) return;
    // A remembered producer is connected only on an exact name match; the
    // connection never arms.
    if (!m_sampler->GetDeferredCDVLSourceConnectName().IsEmpty())
        m_sampler->ConnectDeferredCDVLSource();
    else
        m_sampler->ResyncToCDVLSource();
    UpdateSourceList(false);
}

void EditorSamplerPanel::SetWaveDisplay(Ctrl* display)
{
    Counted(kSetWaveDisplay);
    // A null display, or a control that is not a WaveDisplay, leaves the reference null, and
    // UpdateState and the tempo message test it before use.
    m_waveDisplay = VObjectRef<WaveDisplay>(dynamic_cast<WaveDisplay*>(display));
}

bool EditorSamplerPanel::Init(int id, const VCtrl::TRect<int>& rect, Ctrl* parent, VCtrl::ICtrlListener* listener)
{
    const bool done = CtrlPanel::Init(id, rect, parent, listener);
    // UpdateState does nothing while the panel has no root, so the call made during construction
    // cannot be relied on to fill the controls. This one follows the base class having been given
    // the parent.
    UpdateState();
    return done;
}

VCtrl::VMouseCursor* EditorSamplerPanel::GetDragCursor(VCtrl::ICtrlDragSource*, VFoundation::VObject*)
{
    return nullptr;
}

void EditorSamplerPanel::Send(uint32_t type, const SValue& value0, const SValue& value1, const SValue& value2)
{
    // With no delegate the message is dropped without notice. The setters still write their
    // options in that case, so the choice is sent when a delegate arrives and LoadOptions runs.
    if (m_delegate) m_delegate->SendMessageToSynth(type, -1, -1, -1, -1, -1, -1, value0, value1, value2);
}

// --- settings

void EditorSamplerPanel::LoadOptions()
{
    // Sends the stored settings to the synth without touching the controls, which follow when
    // UpdateState reads the sampler. The defaults given here apply until the user has changed a
    // setting once.
    int mode = Options::ReadInteger(Key(OK::kOptionKeySamplerLastStartMode), ISamplerEditorDelegate::kStartThreshold);
    // The page never opens armed to record on anything at all.
    if (mode == ISamplerEditorDelegate::kStartImmediate) mode = ISamplerEditorDelegate::kStartThreshold;
    Send(MT::e_samplerSetStartMode, SValue(mode));
    Send(MT::e_samplerSetBeatsMode, SValue(Options::ReadBoolean(Key(OK::kOptionKeySamplerLastSyncMode), true)));
    // The time is kept as text, so it is parsed and limited again on the way in: a missing entry
    // gives 1 second, and text that is no number gives 0.
    const float seconds =
        std::clamp(ParseDecimal(Options::ReadString(Key(OK::kOptionKeySamplerLastSeconds), SString("1"))), 0.0f,
                   kMaxRecordSeconds);
    Send(MT::e_samplerSetRecordTimeSecs, SValue(seconds));
    const int bars = ParseInteger(Options::ReadString(Key(OK::kOptionKeySamplerLastBars), SString("1")));
    const int beats = ParseInteger(Options::ReadString(Key(OK::kOptionKeySamplerLastBeats), SString("0")));
    Send(MT::e_samplerSetRecordTimeBarsBeats, SValue(bars), SValue(beats), SValue(0));
    Send(MT::e_samplerSetStartThreshold02,
         SValue(static_cast<float>(Options::ReadFloat(Key(OK::kOptionKeySamplerLastStartThreshold), kDefaultStartThreshold))));
    Send(MT::e_samplerSetStopThreshold02,
         SValue(static_cast<float>(Options::ReadFloat(Key(OK::kOptionKeySamplerLastStopThreshold), kDefaultStopThreshold))));
    Send(MT::e_samplerSetMonoMode, SValue(Options::ReadInteger(Key(OK::kOptionKeySamplerLastMonoMode), 0)));
    Send(MT::e_samplerSetThruMode, SValue(Options::ReadBoolean(Key(OK::kOptionKeySamplerLastThruMode), false)));
}

// Keeps the stop threshold at or below the start threshold. With start 0.5 and stop 0.4, lowering
// start to 0.3 finds 0.4 > 0.3 and sends and stores 0.3 for stop too. The other threshold is taken
// from the options, which SetStopThreshold02 writes at once, and not from the slider, which waits
// for the next UpdateState.
void EditorSamplerPanel::SetStartThreshold02(float threshold)
{
    Send(MT::e_samplerSetStartThreshold02, SValue(threshold));
    Options::WriteFloat(Key(OK::kOptionKeySamplerLastStartThreshold), threshold);
    const double stop = Options::ReadFloat(Key(OK::kOptionKeySamplerLastStopThreshold), kDefaultStopThreshold);
    if (stop > threshold)
    {
        Send(MT::e_samplerSetStopThreshold02, SValue(threshold));
        Options::WriteFloat(Key(OK::kOptionKeySamplerLastStopThreshold), threshold);
    }
}

// The counterpart of SetStartThreshold02: raising stop above start pulls start up with it. With
// start 0.3, a stop of 0.5 makes both 0.5. The partner is sent directly and not through the other
// setter, so the two do not call each other.
void EditorSamplerPanel::SetStopThreshold02(float threshold)
{
    Send(MT::e_samplerSetStopThreshold02, SValue(threshold));
    Options::WriteFloat(Key(OK::kOptionKeySamplerLastStopThreshold), threshold);
    const double start = Options::ReadFloat(Key(OK::kOptionKeySamplerLastStartThreshold), kDefaultStartThreshold);
    // Written as a negation so that a stored start that is not a number, for which every
    // comparison is false, is replaced as well.
    if (!(start >= threshold))
    {
        Send(MT::e_samplerSetStartThreshold02, SValue(threshold));
        Options::WriteFloat(Key(OK::kOptionKeySamplerLastStartThreshold), threshold);
    }
}

void EditorSamplerPanel::DoChangeThruMode(bool on)
{
    Send(MT::e_samplerSetThruMode, SValue(on));
    Options::WriteBoolean(Key(OK::kOptionKeySamplerLastThruMode), m_thruButton ? m_thruButton->BoolValue() : on);
}

void EditorSamplerPanel::SetRecordTimeSeconds()
{
    // The box is used without a test because the one caller has just matched it against a sender
    // that is not null. Typing "2.5" stores "2.500", and a time beyond kMaxRecordSeconds is cut to
    // that limit.
    const float seconds = std::clamp(ParseDecimal(m_secsTextBox->GetText()), 0.0f, kMaxRecordSeconds);
    Send(MT::e_samplerSetRecordTimeSecs, SValue(seconds));
    Options::WriteString(Key(OK::kOptionKeySamplerLastSeconds), Format("%.3f", seconds));
}

void EditorSamplerPanel::SetRecordTimeBarsBeats()
{
    // Both boxes are read whichever of them changed, because one message carries bars and beats
    // together. A box the skin lacks counts as "0".
    const SString barsText = m_barsTextBox ? m_barsTextBox->GetText() : SString("0");
    const SString beatsText = m_beatsTextBox ? m_beatsTextBox->GetText() : SString("0");
    const int bars = std::max(ParseInteger(barsText), 0);
    const int beats = std::max(ParseInteger(beatsText), 0);
    Send(MT::e_samplerSetRecordTimeBarsBeats, SValue(bars), SValue(beats));
    Options::WriteString(Key(OK::kOptionKeySamplerLastBars), barsText);
    Options::WriteString(Key(OK::kOptionKeySamplerLastBeats), beatsText);
}

// --- state

bool EditorSamplerPanel::IsInMIDILearnMode() const
{
    // A missing root, or one of another class, counts as not learning.
    const auto* root = dynamic_cast<const RootControl*>(GetRoot());
    return root && root->GetMIDILearnState();
}

void EditorSamplerPanel::UpdateState()
{
    // Copies the sampler's state into the controls. It needs both the sampler and a root, so a
    // call made too early has no effect and has to be repeated, as Init does.
    if (!m_sampler || !GetRoot()) return;
    // State 1 is armed and waiting, shown by the flashing button, and 2 is recording. Any other
    // value is treated as idle by the two buttons.
    const int32_t state = m_sampler->GetState();
    const bool recording = state == 2;
    const bool idle = state != 1 && state != 2;
    if (m_armButton)
    {
        if (state == 1)
            m_armButton->DoStartFlashing();
        else
            m_armButton->DoStopFlashing();
        // Arm stays lit from arming to the end of the recording but cannot be pressed while
        // recording, where the other button, then labelled Stop, ends it.
        m_armButton->SetValue(!idle);
        m_armButton->SetEnabled(!recording);
    }
    if (m_recButton)
    {
        // Normally this button works only once the sampler is armed. Learn mode enables it in the
        // idle state too, so that it can be picked for a controller.
        m_recButton->SetEnabled(!idle || IsInMIDILearnMode());
        m_recButton->SetText(SString(recording ? "Stop" : "Rec"));
        m_recButton->SetValue(recording);
    }
    // Stricter than the idle test above: any state other than 0 locks the list, so the source is
    // not changed under an armed or running recording.
    if (m_sourceList) m_sourceList->SetEnabled(state == 0);
    if (m_triggerMode) m_triggerMode->SetEnabled(!recording);
    const ISamplerEditorDelegate::StartMode mode = m_sampler->GetStartMode();
    const auto show = [](Ctrl* control, bool visible) {
        if (control) control->SetVisible(visible);
    };
    // Host and timed MIDI starts use the sync settings, the threshold start its own panel, and
    // immediate and MIDI starts neither. An unknown mode leaves both panels as they are.
    switch (mode)
    {
    case ISamplerEditorDelegate::kStartImmediate:
    case ISamplerEditorDelegate::kStartMIDI:
        show(m_syncPanel, false);
        show(m_thresholdPanel, false);
        break;
    case ISamplerEditorDelegate::kStartHost:
    case ISamplerEditorDelegate::kStartTimedMIDI:
        show(m_syncPanel, true);
        show(m_thresholdPanel, false);
        break;
    case ISamplerEditorDelegate::kStartThreshold:
        show(m_syncPanel, false);
        show(m_thresholdPanel, true);
        break;
    default: break;
    }
    const bool beats = m_sampler->GetBeatsMode();
    show(m_beatsPanel, beats);
    show(m_secondsPanel, !beats);
    for (Ctrl* control : {static_cast<Ctrl*>(m_syncButtonGroup), static_cast<Ctrl*>(m_secsTextBox),
                          static_cast<Ctrl*>(m_barsTextBox), static_cast<Ctrl*>(m_beatsTextBox)})
        if (control) control->SetEnabled(!recording);
    if (m_waveDisplay) m_waveDisplay->SetSamplingMode(recording);
    if (m_triggerMode) m_triggerMode->SetValue(static_cast<int>(mode));
    // The knob runs from 0 to 1 while the sampler's gain runs up to kInputGainMax.
    // HandleControlEvent multiplies by the same constant, and the two must stay inverse or the
    // knob would jump after each edit.
    if (m_inputGain) m_inputGain->SetValue(m_sampler->GetInputGain01() / kInputGainMax);
    if (m_previewVolume && m_delegate) m_previewVolume->SetValue(m_delegate->GetPreviewOutputVolume());
    // The texts stand in the order of the channel modes, the same numbers ShowChannelModeMenu
    // sends. A mode outside 0 to 2 leaves the old text.
    if (m_monoButton)
    {
        static const char* const kModeTexts[] = {"St", "L", "R"};
        const int channels = m_sampler->GetChannelMode();
        if (channels >= 0 && channels < 3) m_monoButton->SetText(SString(kModeTexts[channels]));
    }
    if (m_thruButton) m_thruButton->SetValue(m_sampler->GetThruMode());
    if (m_startThresholdSlider)
        m_startThresholdSlider->SetValue(VCtrl::CtrlMultiChannelDBMeter::LevelToValue(m_sampler->GetStartThreshold02()));
    if (m_stopThresholdSlider)
        m_stopThresholdSlider->SetValue(VCtrl::CtrlMultiChannelDBMeter::LevelToValue(m_sampler->GetStopThreshold02()));
    // Item 0 of the group means beats and item 1 seconds, which is how HandleControlEvent reads it
    // back.
    if (m_syncButtonGroup) m_syncButtonGroup->SetValue(beats ? 0 : 1);
    if (m_secsTextBox) m_secsTextBox->SetText(Format("%.3f", m_sampler->GetRecordTimeSecs()));
    uint32_t bars = 0;
    uint32_t beatCount = 0;
    m_sampler->GetRecordTimeBarsBeats(bars, beatCount);
    if (m_barsTextBox) m_barsTextBox->SetText(Format("%.0f", bars));
    if (m_beatsTextBox) m_beatsTextBox->SetText(Format("%.0f", beatCount));
    // Selection only. A rebuild on each state change would query the producers again and could
    // switch the record source.
    UpdateSourceList(false);
}

// --- sources

void EditorSamplerPanel::UpdateSourceList(bool rebuild)
{
    // Without rebuild this only selects the item of the current source. With it the producers are
    // queried again, the items are made anew, and a selected producer is followed to its new place
    // or given up for External.
    if (!m_sourceList || !m_sampler) return;
    const int32_t source = m_sampler->GetRecordSource();
    const ISamplerEditorDelegate::RecordSourceType type = m_sampler->GetRecordSourceType();
    // Output locations have the same number as their item. Producer numbers lie 5 above theirs, so
    // source 39 is item 34. Anything else selects External. SelectSource does the reverse.
    const auto itemOfSource = [&]() {
        switch (type)
        {
        case ISamplerEditorDelegate::kSourceOutputLocation: return static_cast<int>(source);
        case ISamplerEditorDelegate::kSourceCDVL: return static_cast<int>(source) - 5;
        default: return 0;
        }
    };
    if (!rebuild)
    {
        m_sourceList->SetValue(itemOfSource());
        return;
    }
    // The selected producer is remembered by its handle because its position can change with the
    // refresh. This has to happen before UpdateCDVLSources and RemoveAllItems, which replace the
    // list and the selection it is read from.
    const int selected = m_sourceList->IntValue();
    bool remembered = false;
    ISamplerEditorDelegate::ProducerHandle handle{};
    int oldPosition = -1;
    {
        // The inner scope ends this reference before the refresh, and only the copied handle is
        // carried over it.
        const auto& handles = m_sampler->GetCDVLSources();
        if (selected >= kFirstProducerItem && static_cast<size_t>(selected - kFirstProducerItem) < handles.size())
        {
            oldPosition = selected - kFirstProducerItem;
            handle = handles[static_cast<size_t>(oldPosition)];
            remembered = true;
        }
    }
    m_sampler->UpdateCDVLSources();
    m_sourceList->RemoveAllItems();
    m_sourceList->AddItem(SString("External"));
    m_sourceList->SetNumLines(kSourceListLines);
    // Counting from 1 makes each item's position equal to its location number, which itemOfSource
    // and SelectSource rely on.
    for (int location = 1; location <= kNumOutputLocations; ++location)
        m_sourceList->AddItem(AudioOutputs::GetNameOfOutputLocation(static_cast<AudioOutputs::EAudioOutputs>(location), false));
    const auto& names = m_sampler->GetCDVLSourceNames();
    const auto& handles = m_sampler->GetCDVLSources();
    int newPosition = -1;
    for (size_t k = 0; k < names.size(); ++k)
    {
        m_sourceList->AddItem(names[k]);
        // The first equal handle wins. Names and handles are separate lists, and the size test
        // keeps a shorter handle list from being read past its end.
        if (remembered && newPosition < 0 && k < handles.size() && handles[k] == handle) newPosition = static_cast<int>(k);
    }
    if (!remembered)
        m_sourceList->SetValue(itemOfSource());
    else if (newPosition < 0)
    {
        // The selected producer is gone, so the sampler is told to record from External and does
        // not keep a source number that now stands for another producer or none.
        Send(MT::e_samplerSetRecordSource, SValue(kExternalSource));
        m_sourceList->SetValue(0);
    }
    else if (newPosition == oldPosition)
        m_sourceList->SetValue(itemOfSource());
    else
    {
        // The producer is still there but its number has changed. If it was at position 2 and is
        // now at 1, the sampler gets kFirstProducerSource + 1 and the list moves up one item.
        Send(MT::e_samplerSetRecordSource, SValue(kFirstProducerSource + newPosition));
        m_sourceList->SetValue(kFirstProducerItem + newPosition);
    }
}

void EditorSamplerPanel::SelectSource(int item)
{
    // Connects or disconnects first and sends the source number only if that worked. Items 0 to 33
    // need the producer connection closed; later ones are connected by their position among the
    // producers, so item 35 is producer 1 and source 40.
    if (!m_sampler) return;
    bool done = false;
    int source = 0;
    if (item < kFirstProducerItem)
    {
        done = m_sampler->DisconnectFromCDVLSource();
        source = item == 0 ? kExternalSource : item;
    }
    else
    {
        done = m_sampler->ConnectToCDVLSource(item - kFirstProducerItem);
        source = item + 5;
    }
    if (!done)
    {
        VCtrl::FileDialog::AlertBox(this, kFailedToConnectText);
        // The list already shows the refused choice. Rebuilding it also queries the producers
        // again, in case the chosen one has gone.
        UpdateSourceList(true);
        return;
    }
    Send(MT::e_samplerSetRecordSource, SValue(source));
}

// --- menus

void EditorSamplerPanel::ShowChannelModeMenu(const CtrlEvent& event)
{
    // The position of each entry is the channel mode that is sent and stored. The text on the
    // button is not changed here but by UpdateState, once the sampler has the new mode.
    VCtrl::CtrlRoot* root = GetRoot();
    if (!root) return;
    VObjectRef<VCtrl::CtrlOptionMenu> menu = root->GetOptionMenu(true, true, true, nullptr);
    if (!menu) return;
    const char* const names[] = {"Stereo", "Mono (Left)", "Mono (Right)"};
    for (int n = 0; n < 3; ++n)
        menu->AddItem(
            SString(names[n]),
            [this, n](const CtrlEvent&) {
                Send(MT::e_samplerSetMonoMode, SValue(n));
                Options::WriteInteger(Key(OK::kOptionKeySamplerLastMonoMode), n);
            },
            true, nullptr);
    menu->Appear(event.GetPoint(), event.GetSender(), 0);
}

void EditorSamplerPanel::ShowPreviewOutputMenu(const CtrlEvent& event)
{
    VCtrl::CtrlRoot* root = GetRoot();
    if (!m_delegate || !root) return;
    VObjectRef<VCtrl::CtrlOptionMenu> menu = root->GetOptionMenu(true, true, true, nullptr);
    if (!menu) return;
    const int32_t location = m_delegate->GetPreviewOutputLocation();
    for (int k = 0; k < kNumPreviewPairs; ++k)
    {
        // Each item carries the first channel of its pair, and HandleControlEvent turns it back
        // into a location. For k = 3 the value is 6 and 6 / 2 + 1 = 4, the same location the check
        // mark compares with.
        const int pair = 2 * k;
        const CtrlEvent item(this, SValue(static_cast<int>(kPreviewOutputItem)), SValue(pair), this);
        menu->AddCheckItem(location == k + 1, AudioOutputs::GetNameOfOutputPair(static_cast<unsigned>(pair), false), item,
                           true);
    }
    menu->Appear(event.GetPoint(), event.GetSender(), 0);
}

void EditorSamplerPanel::ShowTakesMenu(const CtrlEvent& event)
{
    VCtrl::CtrlRoot* root = GetRoot();
    if (!root) return;
    VObjectRef<VCtrl::CtrlOptionMenu> menu = root->GetOptionMenu(true, true, true, nullptr);
    if (!menu) return;
    // Each entry holds an event with its id and this panel as the listener. The choice comes back
    // to HandleControlEvent as a custom event, where the id picks the action.
    const std::pair<const char*, int> items[] = {
        {"Save all takes...", kSaveAllTakes},
        {"Send all takes to free pads", kSendAllTakesToFreePads},
        {"Send all takes to free layers on current pad", kSendAllTakesToFreeLayersOnCurrentPad},
        {"Send all takes to free layers on free pads", kSendAllTakesToFreeLayersOnFreePads},
    };
    for (const auto& [title, id] : items)
        menu->AddItem(SString(title), CtrlEvent(this, SValue(id), SValue(0), this), true, nullptr);
    menu->AddCheckItem(Options::ReadBoolean(Key(OK::kOptionKeySamplerLastAutoCrop), true), SString("Auto-crop takes"),
                       CtrlEvent(this, SValue(static_cast<int>(kToggleAutoCrop)), SValue(0), this), true);
    menu->Appear(event.GetPoint(), event.GetSender(), 0);
}

// --- events

void EditorSamplerPanel::HandleControlEvent(const CtrlEvent& event)
{
    // Sorts by event first and then by sender. Since a null sender is turned away here, a control
    // missing from the skin, whose pointer is null, cannot match any of the comparisons below.
    Ctrl* sender = event.GetSender();
    if (!sender) return;
    switch (event.GetEventID())
    {
    // A double click restores the default. The values are levels and gains, not slider positions,
    // so they are sent without conversion. Thresholds pass through their setters, which keep the
    // two in order.
    case CtrlEvent::eMouseLButtonDblClick:
        if (sender == m_inputGain)
            Send(MT::e_samplerSetInputGain01, SValue(1.0f));
        else if (sender == m_previewVolume)
            Send(MT::e_setPreviewVolume, SValue(kDefaultPreviewVolume));
        else if (sender == m_startThresholdSlider)
            SetStartThreshold02(kDefaultStartThreshold);
        else if (sender == m_stopThresholdSlider)
            SetStopThreshold02(kDefaultStopThreshold);
        return;
    case CtrlEvent::eMouseRButtonDown:
        if (sender == m_previewVolume) ShowPreviewOutputMenu(event);
        return;
    case CtrlEvent::eCustom:
        switch (event.GetUserID().ValueAsInt())
        {
        case kSaveAllTakes: DoSaveAllTakes(); return;
        case kSendAllTakesToFreePads: DoSendAllTakesToFreePads(); return;
        case kSendAllTakesToFreeLayersOnCurrentPad: DoSendAllTakesToFreeLayersOnCurrentPad(); return;
        case kSendAllTakesToFreeLayersOnFreePads: DoSendAllTakesToFreeLayersOnFreePads(); return;
        case kToggleAutoCrop:
            // The default of true has to match the one ShowTakesMenu reads for the check mark. If
            // they differed, the first click with no stored option could write the value already
            // shown.
            Options::WriteBoolean(Key(OK::kOptionKeySamplerLastAutoCrop),
                                  !Options::ReadBoolean(Key(OK::kOptionKeySamplerLastAutoCrop), true));
            return;
        case kPreviewOutputItem:
            Send(MT::e_setPreviewOutputLocation, SValue(event.GetUserValue().ValueAsInt() / 2 + 1));
            return;
        default: return;
        }
    case CtrlEvent::eValueChanged:
        // Control positions are converted to the sampler's units on the way out: the gain by
        // kInputGainMax, the thresholds by ValueToLevel, for which UpdateState uses LevelToValue
        // on the way back.
        if (sender == m_inputGain)
            Send(MT::e_samplerSetInputGain01, SValue(m_inputGain->FloatValue() * kInputGainMax));
        else if (sender == m_previewVolume)
            Send(MT::e_setPreviewVolume, SValue(m_previewVolume->FloatValue()));
        else if (sender == m_startThresholdSlider)
            SetStartThreshold02(VCtrl::CtrlMultiChannelDBMeter::ValueToLevel(m_startThresholdSlider->FloatValue()));
        else if (sender == m_stopThresholdSlider)
            SetStopThreshold02(VCtrl::CtrlMultiChannelDBMeter::ValueToLevel(m_stopThresholdSlider->FloatValue()));
        else if (sender == m_syncButtonGroup)
        {
            const bool beats = m_syncButtonGroup->IntValue() == 0;
            Send(MT::e_samplerSetBeatsMode, SValue(beats));
            Options::WriteBoolean(Key(OK::kOptionKeySamplerLastSyncMode), beats);
        }
        else if (sender == m_secsTextBox)
            SetRecordTimeSeconds();
        else if (sender == m_barsTextBox || sender == m_beatsTextBox)
            SetRecordTimeBarsBeats();
        else if (sender == m_sourceList)
            SelectSource(m_sourceList->IntValue());
        else if (sender == m_armButton)
        {
            // The button already has its new value when the event arrives, so an off value means
            // the user has just disarmed by hand. The flag is set before the message goes out, so
            // it is in place when the reply comes.
            m_manualStop = !m_armButton->BoolValue();
            Send(MT::e_samplerToggleArmed);
        }
        else if (sender == m_recButton)
        {
            m_manualStop = true;
            Send(MT::e_samplerToggleRecord);
        }
        else if (sender == m_thruButton)
            DoChangeThruMode(m_thruButton->BoolValue());
        return;
    default: return;
    }
}

void EditorSamplerPanel::HandleMessage(VMessaging::Message* message)
{
    if (!message || !message->IsKindOfClass(MainMessage::TheClass())) return;
    if (message->IsKindOfClass(PlaybackMessage::TheClass())) return; // the transport's own notices
    // Reads the message value at the given index as an integer, for the take messages below.
    const auto value = [message](unsigned i) { return message->GetMessageValue(i).ValueAsInt(); };
    switch (message->GetMessageType())
    {
    // The producer waited for may be among the new ones, so a pending name is tried again after
    // the rebuild. The last call then moves the selection to whatever source resulted.
    case MT::e_samplerCDVLProducersChanged:
        UpdateSourceList(true);
        if (m_sampler && !m_sampler->GetDeferredCDVLSourceConnectName().IsEmpty())
        {
            m_sampler->ConnectDeferredCDVLSource();
            UpdateSourceList(false);
        }
        return;
    case MT::e_updateAll:
    case MT::e_updatePresetLoaded:
        // UpdateState selects the source too, but only when there is a root. The separate call
        // keeps the list right without one.
        UpdateSourceList(false);
        UpdateState();
        return;
    // Learn mode is included because it decides whether the record button is enabled while idle.
    case MT::e_updateMIDILearnStateChanged:
    case MT::e_updateSamplerState:
    case MT::e_updatePreviewVolume: UpdateState(); return;
    case MT::e_updateSetTempo:
        if (m_waveDisplay) m_waveDisplay->Invalidate();
        return;
    case MT::e_samplerDataRecorded: TakeRecordedBlock(*message); return;
    case MT::e_samplerStartThresholdCrossed:
        if (value(0) >= 0) RecordStartMarkerForCurrentTake();
        return;
    // The sign is tested before the cast, as -1 would otherwise become the largest unsigned number
    // and be taken for a take index.
    case MT::e_samplerTakeStarted:
        if (value(0) >= 0) StartTake(static_cast<unsigned>(value(0)));
        return;
    case MT::e_samplerTakeStopped:
        if (value(0) >= 0 && value(1) >= 0) StopTake(static_cast<unsigned>(value(0)), static_cast<unsigned>(value(1)));
        return;
    case MT::e_samplerFull: VCtrl::FileDialog::AlertBox(this, kSamplerFullText); return;
    case MT::e_samplerLoaded:
        UpdateSourceList(true);
        UpdateState();
        return;
    default: return;
    }
}

// --- meters

void EditorSamplerPanel::ATC_Tick_After_Messages()
{
    // Jobs and the growing take are handled before the visibility test, so saving and recording go
    // on while the page is hidden. Only the meters wait until it is shown.
    ++m_hostCalls[kTickAfterMessages];
    HandleFinishedJobs();
    RefreshGrowingTake();
    if (!IsVisibleWithParents()) return;
    if (!m_sampler)
    {
        // Without a sampler the meter is put to silence, so it does not stay at the last level it
        // showed.
        if (m_vuMeter) m_vuMeter->Update({kSilentMeter, kSilentMeter});
        return;
    }
    float left = 0.0f;
    float right = 0.0f;
    bool startCrossed = false;
    bool stopCrossed = false;
    m_sampler->GetMeterLevels(left, right, startCrossed, stopCrossed);
    if (!m_vuMeter || !m_thresholdVU) return;
    const float l = VCtrl::CtrlMultiChannelDBMeter::LevelToValue(left);
    const float r = VCtrl::CtrlMultiChannelDBMeter::LevelToValue(right);
    // The meters get one value per recorded channel: two in stereo, and in a mono mode only the
    // chosen side. With left at 0.8 and right at 0.1, the second mode shows just the right one.
    switch (m_sampler->GetChannelMode())
    {
    case ISamplerEditorDelegate::kChannelStereo:
        m_vuMeter->Update({l, r});
        m_thresholdVU->Update({l, r});
        break;
    case ISamplerEditorDelegate::kChannelFirst:
        m_vuMeter->Update({l});
        m_thresholdVU->Update({l});
        break;
    case ISamplerEditorDelegate::kChannelSecond:
        m_vuMeter->Update({r});
        m_thresholdVU->Update({r});
        break;
    default: break;
    }
}

// --- MIDI learn

void EditorSamplerPanel::GetBindingForControl(Ctrl* control, VObjectRef<Binding>& binding)
{
    // Builds a new binding for a learnable control, replacing whatever the caller's reference
    // held. It works on value 0 of the message, the place where Send puts its first value, so a
    // bound controller and the control itself send the same message.
    binding.reset();
    binding = Binding::NewTyped();
    binding->SetPath("Sampler");
    binding->SetMin(0.0f);
    binding->SetMax(1.0f);
    binding->SetBindingType(Binding::kContinuous);
    binding->SetStuffer(&Binding::StuffToValue0);
    binding->SetGetter(&Binding::GetValueFromValue0);
    VObjectRef<VMessaging::Message> prototype = VFoundation::VObjectRefCast<VMessaging::Message>(MainMessage::NewTyped());
    struct Row
    {
        Ctrl* control;
        const char* name;
        uint32_t type;
        float max;
    };
    // The input gain has its own maximum because its message carries a gain and not a knob
    // position: a controller at its top sends kInputGainMax, as the fully turned knob does.
    const Row rows[] = {
        {m_armButton, "Arm", MT::e_samplerToggleArmed, 1.0f},
        {m_recButton, "Rec", MT::e_samplerToggleRecord, 1.0f},
        {m_thruButton, "Input Thru", MT::e_samplerSetThruMode, 1.0f},
        {m_inputGain, "Input Gain", MT::e_samplerSetInputGain01, kInputGainMax},
        {m_previewVolume, "Preview Volume", MT::e_setPreviewVolume, 1.0f},
    };
    // The test for a null control matters, as a row whose control the skin lacks is null too and
    // would match it. A control without a row keeps the range 0 to 1 and gets no name.
    for (const Row& row : rows)
        if (control && row.control == control)
        {
            binding->SetName(row.name);
            binding->SetMax(row.max);
            prototype->SetMessageType(row.type);
        }
    // Done after the loop, so the binding receives the prototype with its message type already
    // filled in.
    binding->SetMessagePrototype(prototype);
}
