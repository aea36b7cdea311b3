/*
 * Builds the pad panel from a skin, turns clicks on its controls into messages to the synth, and
 * redraws tiles and controls from the messages that come back. The control listeners go through
 * Post or SelectPad, and HandleMessage later calls the update methods, which read the engine's
 * state from the delegate. m_appliedMode holds the pad mode the panel is arranged for, and
 * m_shownFirst and m_shownEnd the range of tiles in the matrix. Bank and mode must be settled
 * before LayoutPads runs, and tiles must exist before ShowSelection can mark them. Without a
 * delegate these updates return at once.
 */
#include "EditorPads.h"

#include "CtrlButton.h"
#include "CtrlButtonGroup.h"
#include "CtrlEvent.h"
#include "CtrlKnob.h"
#include "CtrlMatrix.h"
#include "CtrlPopupButton.h"
#include "CtrlRoot.h"
#include "CtrlSplitterPanel.h"
#include "EditorPad.h"
#include "EditorSamplerPanel.h"
#include "Engine.h"
#include "EngineState.h"
#include "IEditorDelegate.h"
#include "ILearningController.h"
#include "Message.h"
#include "MessageType.h"
#include "MultiSelection.h"
#include "Paths.h"
#include "Sampler.h"
#include "StepPattern.h"
#include "ToolTipProviders.h"
#include "Torva.h"
#include "VMouseCursor.h"
#include "VXMLFile.h"
#include "VObjectWrapper.h"

#include <algorithm>

V_IMPLEMENT_CLASS(EditorPads, VCtrl::CtrlPanel)

namespace MT = MessageType;
using MainMessage = VMessaging::TMessage<6, 3>;
using VCtrl::CtrlEvent;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;
using VFoundation::VString;
using VFoundation::VValue;
using SelectionWrapper = VFoundation::VObjectWrapper<std::pair<int, unsigned long>>;

namespace {

// Which controls each pad mode allows, before the width rule.
struct ModeControls
{
    bool erase;
    // Covers two controls, the repeat button and the repeat count beside it; likewise fullLevel
    // covers both the switch and its knob.
    bool repeat;
    bool fullLevel;
};

// Takes a plain int because m_appliedMode is stored as one. ApplyWidthRule later combines the
// answer with the room available, so true here does not yet mean the control is shown.
ModeControls ControlsFor(int mode)
{
    switch (mode)
    {
    case Engine::Normal: return {true, true, true};
    case Engine::Chromatic: return {false, true, true};
    case Engine::Velocity: return {false, true, false};
    case Engine::MuteAndSolo:
    case Engine::Sampler: return {false, false, false};
    case Engine::x0x: return {false, true, false};
    // A mode without a case of its own gets the same controls as Normal.
    default: return {true, true, true};
    }
}

// The static is built on the first call and lives until the program ends, so the address handed to
// the knob stays valid whichever panel is destroyed first.
VCtrl::ToolTipMidiProvider& MidiToolTip()
{
    static VCtrl::ToolTipMidiProvider s_midi;
    return s_midi;
}

} // namespace

// The timer starts last, after the skin has filled in the control pointers, so that a tick finds
// the panel built.
EditorPads::EditorPads() : CtrlPanel(TheClass()), CAutoTimerCallback(1)
{
    SetBoundsResizeMode(3);
    LoadSkin();
    StartTimerCallbacks();
}

// Stops the ticks first, then takes the handler off the port; otherwise the port would keep a
// pointer to a destroyed panel.
EditorPads::~EditorPads()
{
    StopTimerCallbacks();
    // The port outlives the editor's controls.
    if (m_registeredWith) m_registeredWith->UnregisterHandler(MainMessage::TheClass(), this);
}

void EditorPads::Draw(VCtrl::GraphicsContext& context)
{
    CtrlPanel::Draw(context);
}

// --- building

void EditorPads::LoadSkin()
{
    // With an empty resource path no skin is read. The later code tests the result of Connect or
    // the control pointer before using a control, so the panel can exist with some of them absent.
    SString skin = Paths::GetResourcePath();
    if (!skin.IsEmpty())
    {
        skin.AppendPathComponent(SString(kSkinFolder));
        skin.AppendPathComponent(SString(kSkinName));
        InitializeSkinFromXMLDefinitionFileNamed(VString(skin), false, false, false, false);
    }
    // The splitter position follows the pad mode, so the user may not drag it.
    if (Connect(&m_splitter, SString("Splitter"), -1, nullptr)) m_splitter->SetUserDraggable(false);
    Connect(&m_matrix, SString("PadsMatrix"), -1, nullptr);
    VCtrl::ToolTipNameProvider& names = VCtrl::SharedNameToolTip();
    if (Connect(&m_bank, SString("PadBank"), [this](const CtrlEvent&) { BankChosen(); }, -1))
    {
        m_bank->SetToolTipProvider(&names);
        const auto& buttons = m_bank->GetButtons();
        // Menus are for the four banks of 16. A selector value outside 0 to 3 means the view of
        // all 64 tiles, which has no bank menu, so a button past the fourth gets no right-click
        // listener.
        for (size_t b = 0; b < std::min<size_t>(buttons.size(), 4); ++b)
            if (buttons[b])
                buttons[b]->SetListener(CtrlEvent::eMouseRButtonDown, [this, b](const CtrlEvent& event) {
                    OpenBankMenu(static_cast<int>(b), event.GetPoint());
                });
    }
    if (m_matrix)
    {
        m_matrix->PreventChildRectsBeingUpdated(true);
        m_matrix->SetNumberOfRowsAndColumns(4, 4);
        m_matrix->PreventChildRectsBeingUpdated(false);
    }
    m_sampler = VFoundation::MakeRef<EditorSamplerPanel>();
    if (m_splitter)
    {
        m_splitter->SetContent(0, m_sampler.get());
        // The sampler pane starts closed; UpdatePadMode opens it to kSamplerSplit when the Sampler
        // mode is applied.
        m_splitter->SetSplitterPosition(0, true, true, false);
    }
    VCtrl::ToolTipBoolProvider& onOff = VCtrl::SharedOnOffToolTip();
    // The listener captures the panel and reads the button when the event arrives, so the message
    // carries the state after the click.
    Connect(&m_erase, SString("EraseButton"),
            [this](const CtrlEvent&) { Post(MT::e_setNoteEraseState, SValue(m_erase->BoolValue())); }, &onOff, -1);
    Connect(&m_repeat, SString("RepeatButton"),
            [this](const CtrlEvent&) { Post(MT::e_setNoteRepeatState, SValue(m_repeat->BoolValue())); }, &onOff, -1);
    Connect(&m_repeatCount, SString("RepeatCount"), [this](const CtrlEvent&) { OpenRepeatRateMenu(); }, &names, -1);
    if (Connect(&m_padMode, SString("PadMode"), [this](const CtrlEvent&) { PadModeChosen(); }, &names, -1))
    {
        // Items are added in enum order from 0, so an item's index equals its PadMode value.
        // PadModeChosen sends the popup's index as the mode and relies on this.
        for (int mode = 0; mode < Engine::kNumberOfPadModes; ++mode)
            m_padMode->AddItem(SString(Engine::ToString(static_cast<Engine::PadMode>(mode)).c_str()));
        m_padMode->SetValue(0);
    }
    if (Connect(&m_fullLevelKnob, SString("FullLevelKnob"),
                [this](const CtrlEvent&) { Post(MT::e_setFullLevelLevel, SValue(m_fullLevelKnob->FloatValue())); },
                &MidiToolTip(), -1))
    {
        m_fullLevelKnob->SetValue(1.0f);
        m_fullLevelKnob->SetListener(CtrlEvent::eMouseLButtonDblClick, [this](const CtrlEvent&) { KnobDoubleClicked(); });
    }
    Connect(&m_fullLevel, SString("FullLevelButton"),
            [this](const CtrlEvent&) { Post(MT::e_setFullLevelState, SValue(m_fullLevel->BoolValue())); }, &onOff, -1);
    // Disabled until ApplyWidthRule finds a group of controls that does not fit.
    if (Connect(&m_options, SString("Options"), [this](const CtrlEvent&) { OpenOptionsMenu(); }, &names, -1))
        m_options->SetUserEnableState(false);
    // Runs on a real resize and also when UpdateControlVisibilityToMatchPadMode raises the same
    // event to get the width rule applied again.
    SetListener(CtrlEvent::eRectChanged, [this](const CtrlEvent&) {
        // A resize gives the splitter's growth to its first pane: the
        // sampler page keeps its height and the matrix takes the rest.
        if (m_splitter)
            m_splitter->SetSplitterPosition(m_appliedMode == Engine::Sampler ? kSamplerSplit : 0, true, true, false);
        ApplyWidthRule();
    });
}

// --- the shell's calls

void EditorPads::SetDelegate(IEditorDelegate* delegate)
{
    // The base class gets the delegate first, because LayoutPads, ShowSelection and
    // UpdateToMatchEngine read m_delegate and not the argument.
    EditorDelegateUser::SetDelegate(delegate);
    // Reaches the tiles that already exist. LayoutPads hands the delegate only to tiles it
    // creates, so reused ones would otherwise keep the old one.
    ForEachPad([delegate](EditorPad& pad) {
        pad.SetDelegate(delegate);
        pad.UpdatePad();
    });
    // A null delegate leaves the port registration in place; HandleMessage then drops what arrives
    // until a new delegate is set.
    if (!delegate) return;
    // Registers only when the port differs from the one in use, so setting the same delegate twice
    // does not add the handler twice. A change of port removes the handler from the old one first.
    if (IEditorDelegate::Port* port = delegate->GetMessagePort(); port && port != m_registeredWith)
    {
        if (m_registeredWith) m_registeredWith->UnregisterHandler(MainMessage::TheClass(), this);
        port->RegisterHandler(MainMessage::TheClass(), this, port->EditorHandlers());
        m_registeredWith = port;
    }
    LayoutPads();
    ShowSelection();
    if (m_sampler)
    {
        // A delegate without a Torva gives the sampler page null for both delegates taken from it.
        Torva* torva = delegate->GetTorva();
        m_sampler->SetAllocationManager(delegate->GetAllocationManager());
        m_sampler->SetEditorDelegate(delegate);
        m_sampler->SetMemoryManagerDelegate(torva ? static_cast<IMemoryManagerDelegate*>(torva) : nullptr);
        m_sampler->SetSamplerDelegate(torva ? torva->GetSamplerDelegate() : nullptr);
    }
    if (ILearningController* learning = delegate->GetLearningController())
        for (VCtrl::Ctrl* control :
             {static_cast<VCtrl::Ctrl*>(m_erase), static_cast<VCtrl::Ctrl*>(m_repeat), static_cast<VCtrl::Ctrl*>(m_fullLevel),
              static_cast<VCtrl::Ctrl*>(m_fullLevelKnob), static_cast<VCtrl::Ctrl*>(m_repeatCount),
              static_cast<VCtrl::Ctrl*>(m_padMode)})
            if (control) learning->AddLearnableControl(control, this, false);
    UpdateToMatchEngine();
}

void EditorPads::SetBrowserDelegate(BrowserController* browser)
{
    m_browser = browser;
    // Tiles created later take the browser from m_browser in LayoutPads.
    ForEachPad([browser](EditorPad& pad) { pad.SetBrowserDelegate(browser); });
}

void EditorPads::SetWaveDisplay(VCtrl::Ctrl* display)
{
    if (m_sampler) m_sampler->SetWaveDisplay(display);
}

void EditorPads::PostMessagingInitialized()
{
    if (m_sampler) m_sampler->PostMessagingInitialized();
}

void EditorPads::ATC_Tick_After_Messages()
{
    if (m_sampler) m_sampler->ATC_Tick_After_Messages();
}

// --- layout

void EditorPads::LayoutPads()
{
    if (!m_delegate) return;
    // Values 0 to 3 show one bank in a 4 by 4 grid; any other value shows all 64 tiles in 8 by 8.
    // Bank 2, for example, gives first 32 and end 48. Without a selector, bank 0 is shown.
    const int v = m_bank ? m_bank->IntValue() : 0;
    const bool one = v >= 0 && v <= 3;
    const int first = one ? 16 * v : 0;
    const int end = one ? first + 16 : static_cast<int>(kNumPads);
    // Callers may ask for a layout freely, since an unchanged range costs nothing. Both bounds
    // start at -1, so the first call does not stop here.
    if (first == m_shownFirst && end == m_shownEnd) return;
    m_shownFirst = first;
    m_shownEnd = end;
    if (m_matrix)
    {
        // Child updates are held back until the new set of tiles is complete. Emptying the matrix
        // does not destroy the tiles, because m_pads still holds a reference to them.
        m_matrix->PreventChildRectsBeingUpdated(true);
        m_matrix->RemoveAllChildren();
        m_matrix->SetNumberOfRowsAndColumns(one ? 4 : 8, one ? 4 : 8);
    }
    VFoundation::SerializationNode node(SString("root"), SString(), 1);
    bool loaded = false;
    for (unsigned i = 0; i < kNumPads; ++i)
    {
        // Tiles are made the first time their range is shown and kept afterwards. One outside the
        // range is disabled, not released, so returning to its bank only needs Init to place it in
        // the matrix again.
        const bool inside = static_cast<int>(i) >= first && static_cast<int>(i) < end;
        VObjectRef<EditorPad>& pad = m_pads[i];
        if (inside && pad)
        {
            pad->SetUserEnableState(true);
            pad->Init(static_cast<int>(i), VCtrl::TRect<int>(), m_matrix, nullptr);
        }
        else if (inside)
        {
            // The skin file is read at most once per layout, and only if a tile must be made.
            // Showing bank 0 first reads it once for 16 tiles, switching to all 64 reads it once
            // more for the other 48, and going back reads nothing.
            if (!loaded)
            {
                SString path = Paths::GetResourcePath();
                path.AppendPathComponent(SString(EditorPad::kSkinFolder));
                path.AppendPathComponent(SString(EditorPad::kSkinName));
                VFoundation::VXMLFile::Load(path, node);
                ++m_padSkinLoads;
                loaded = true;
            }
            pad = VFoundation::MakeRef<EditorPad>();
            pad->LoadSkin(node);
            pad->Init(static_cast<int>(i), VCtrl::TRect<int>(), m_matrix, nullptr);
            // The index is captured by value, so the listener keeps its own pad number after the
            // loop moves on.
            pad->SetListener(CtrlEvent::eValueChanged, [this, i](const CtrlEvent&) { SelectPad(i); });
            pad->SetDelegate(m_delegate);
            pad->SetBrowserDelegate(m_browser);
            pad->SetUserEnableState(true);
            // Comes after SetDelegate, so the tile has its delegate when it first refreshes.
            pad->UpdatePad();
        }
        else if (pad)
            pad->SetUserEnableState(false);
    }
    if (m_matrix) m_matrix->PreventChildRectsBeingUpdated(false);
}

void EditorPads::ShowSelection()
{
    if (!m_delegate) return;
    const SelectionPair pair = m_delegate->GetPadSelections(m_delegate->GetCurrentEngineIndex());
    for (unsigned i = 0; i < kNumPads; ++i)
        if (m_pads[i])
        {
            const bool current = static_cast<int>(i) == pair.anchor;
            // Bit i of items stands for pad i. With items 5 and anchor 2, pads 0 and 2 are
            // selected and pad 2 is also current. The anchor is marked selected even if its own
            // bit is clear.
            m_pads[i]->SetSelected(current || ((pair.items >> i) & 1u) != 0, current);
        }
}

// --- the engine and its pad mode

void EditorPads::UpdateToMatchEngine()
{
    if (!m_delegate) return;
    const int e = m_delegate->GetCurrentEngineIndex();
    const Engine* engine = m_delegate->GetEngine(e);
    // Only the popup takes the engine's mode here; m_appliedMode and the layout change in
    // UpdatePadMode.
    if (engine && m_padMode) m_padMode->SetValue(static_cast<int>(engine->GetPadMode()));
    bool on = false;
    int velocity = 127;
    m_delegate->GetFullLevelDetailsForEngine(e, on, velocity);
    if (m_fullLevel) m_fullLevel->SetValue(on);
    // The factor is about 1/127 and maps velocity to the knob's scale: 127 gives 1.0 and 64 gives
    // about 0.504.
    if (m_fullLevelKnob) m_fullLevelKnob->SetValue(static_cast<float>(velocity) * 0.007874016f);
    if (const EngineState* state = m_delegate->GetEngineState(e))
    {
        if (m_repeatCount)
            m_repeatCount->SetText(
                SString(StepPattern::ToString(static_cast<StepPattern::Resolution>(state->GetNoteRepeatBase())).c_str()));
        if (m_erase) m_erase->SetValue(state->IsNoteEraseEnabled());
    }
    UpdateControlVisibilityToMatchPadMode();
}

// Compares the current engine's mode with the applied one and returns if they match. A change
// between two modes other than Sampler leaves the splitter alone; entering or leaving Sampler also
// moves it.
void EditorPads::UpdatePadMode()
{
    if (!m_delegate) return;
    const Engine* engine = m_delegate->GetEngine(m_delegate->GetCurrentEngineIndex());
    if (!engine) return;
    const int n = static_cast<int>(engine->GetPadMode());
    const int a = m_appliedMode;
    if (n == a) return;
    if (n != Engine::Sampler && a != Engine::Sampler)
    {
        if (m_matrix) m_matrix->SetTopSpacing(0);
        m_appliedMode = n;
        LayoutPads();
        // Ends flash loops still running from the previous mode.
        ForEachPad([](EditorPad& pad) { pad.EndFlashLoop(); });
        return;
    }
    const unsigned spacing = n == Engine::Sampler ? 2 : 0;
    if (m_splitter && m_matrix) m_matrix->SetTopSpacing(spacing);
    // Set before the splitter moves, because the eRectChanged listener chooses the splitter
    // position from m_appliedMode and would otherwise restore the old one.
    m_appliedMode = n;
    LayoutPads();
    if (m_splitter)
    {
        if (m_matrix) m_matrix->SetTopSpacing(spacing);
        m_splitter->SetSplitterPosition(n == Engine::Sampler ? kSamplerSplit : 0, true, true, true);
    }
    Invalidate();
}

// Enables controls by mode alone, then raises eRectChanged so that the constructor-time listener
// narrows the result by width. Without that last step, controls too far right for the panel would
// stay enabled.
void EditorPads::UpdateControlVisibilityToMatchPadMode()
{
    const ModeControls allowed = ControlsFor(m_appliedMode);
    if (m_erase) m_erase->SetUserEnableState(allowed.erase);
    for (VCtrl::Ctrl* c : {static_cast<VCtrl::Ctrl*>(m_repeat), static_cast<VCtrl::Ctrl*>(m_repeatCount)})
        if (c) c->SetUserEnableState(allowed.repeat);
    for (VCtrl::Ctrl* c : {static_cast<VCtrl::Ctrl*>(m_fullLevel), static_cast<VCtrl::Ctrl*>(m_fullLevelKnob)})
        if (c) c->SetUserEnableState(allowed.fullLevel);
    NotifyListeners(CtrlEvent::eRectChanged);
}

void EditorPads::ApplyWidthRule()
{
    // A group fits when its right edge lies strictly left of the width less 25. At width 400 the
    // limit is 375, so an edge at 374 fits and one at 375 does not.
    const int w = Width() - 25;
    // A missing control counts as fitting, so it cannot bring up the options button. The repeat
    // group is measured by the repeat count and the full-level group by the knob.
    const bool eraseFits = !m_erase || w > m_erase->GetRect().Right();
    const bool repeatFits = !m_repeatCount || w > m_repeatCount->GetRect().Right();
    const bool fullFits = !m_fullLevelKnob || w > m_fullLevelKnob->GetRect().Right();
    const ModeControls allowed = ControlsFor(m_appliedMode);
    if (m_erase) m_erase->SetUserEnableState(allowed.erase && eraseFits);
    for (VCtrl::Ctrl* c : {static_cast<VCtrl::Ctrl*>(m_repeat), static_cast<VCtrl::Ctrl*>(m_repeatCount)})
        if (c) c->SetUserEnableState(allowed.repeat && repeatFits);
    for (VCtrl::Ctrl* c : {static_cast<VCtrl::Ctrl*>(m_fullLevel), static_cast<VCtrl::Ctrl*>(m_fullLevelKnob)})
        if (c) c->SetUserEnableState(allowed.fullLevel && fullFits);
    // Depends on the room alone, not on what the mode allows.
    if (m_options) m_options->SetUserEnableState(!(eraseFits && repeatFits && fullFits));
}

// In x0x mode tile i stands for step i of the current pattern, and tiles past its end are
// disabled. Leaving the mode enables the existing tiles again.
void EditorPads::UpdatePadsForX0XMode()
{
    if (!m_delegate) return;
    if (m_appliedMode != Engine::x0x)
    {
        ForEachPad([](EditorPad& pad) { pad.SetEnabled(true); });
        return;
    }
    const StepPattern* pattern =
        m_delegate->GetPattern(m_delegate->GetCurrentEngineIndex(), m_delegate->GetCurrentPatternOfCurrentEngineIndex());
    // Without a pattern the count is -1, which disables every existing tile. With 16 steps, tiles
    // 0 to 15 are enabled and 16 to 63 are not.
    const int steps = pattern ? static_cast<int>(pattern->GetNumberOfSteps()) : -1;
    for (unsigned i = 0; i < kNumPads; ++i)
        if (m_pads[i])
        {
            m_pads[i]->SetEnabled(static_cast<int>(i) < steps);
            m_pads[i]->SetStyleAsStepState();
        }
}

// Flashes the tile of the step being played. Voice messages do not flash tiles in x0x mode, so
// this is the source of flashing there.
void EditorPads::ATC_Tick()
{
    if (!m_delegate || !IsHierarchyVisible() || m_appliedMode != Engine::x0x || !m_delegate->IsTransportRunning()) return;
    const EngineState* state = m_delegate->GetEngineState(m_delegate->GetCurrentEngineIndex());
    if (!state || !state->IsPatternPowerOn()) return;
    // The current pad selects whose step position is read; the tile that flashes is the one
    // numbered by the step, not this pad's.
    const int pad = m_delegate->GetCurrentPadOfCurrentEngineIndex();
    if (pad < 0 || pad >= static_cast<int>(kNumPads)) return;
    const int k = state->GetCurrentStep(pad);
    if (k >= 0 && k <= 63 && m_pads[static_cast<unsigned>(k)]) m_pads[static_cast<unsigned>(k)]->FlashIfNotAlreadyFlashing();
}

// --- the user's choices

bool EditorPads::Post(uint32_t type, const SValue& value)
{
    // The engine index is read at the moment of sending. The remaining five indices are -1 and the
    // last two values 0, as these messages use one value. Returns false without a delegate.
    return m_delegate && m_delegate->SendMessageToSynth(type, m_delegate->GetCurrentEngineIndex(), -1, -1, -1, -1, -1,
                                                        value, SValue(0), SValue(0));
}

// Works out the new selection on a local copy of the present one and sends the result. The tiles
// are not touched here; they change when e_updatePadSelectionChanged reaches HandleMessage.
void EditorPads::SelectPad(unsigned pad)
{
    if (!m_delegate) return;
    const int e = m_delegate->GetCurrentEngineIndex();
    const SelectionPair now = m_delegate->GetPadSelections(e);
    VCtrl::MultiSelection selection;
    selection.SetSelectedItems(now.anchor, static_cast<unsigned long>(now.items));
    const VCtrl::CtrlRoot* root = GetRoot();
    // The event's keys, not the last left press's (a right press or a drop
    // after a shift-click would extend the selection).
    const int modifiers = root ? (root->GetModifiers() | root->GetLastModifiers()) & 0xF : 0;
    // Command is tested first, so it wins when shift is held as well. Without a root the modifiers
    // are 0 and the click selects just this pad.
    if ((modifiers & CtrlEvent::kCommand) != 0)
        selection.SelectToggle(static_cast<int>(pad));
    else if ((modifiers & CtrlEvent::kShift) != 0)
        selection.SelectContiguous(static_cast<int>(pad));
    else
        selection.Select(static_cast<int>(pad));
    IEditorDelegate::Port* port = m_delegate->GetMessagePort();
    if (!port) return;
    // The selection is a pair of anchor and bit mask, which Post cannot carry as its SValue, so it
    // is wrapped in an object and goes to the port directly.
    auto wrapper = SelectionWrapper::NewTyped();
    wrapper->value = selection.GetAsSelection();
    port->PostMessageToSynth(MT::e_setPadSelections, {e, -1, -1, -1, -1, -1}, {VValue(wrapper.get())});
}

void EditorPads::PadModeChosen()
{
    if (!m_padMode) return;
    const int mode = m_padMode->IntValue();
    Post(MT::e_setEngineMode, SValue(mode));
    ForEachPad([](EditorPad& pad) { pad.ClearCachedImages(); });
    // Mute and solo mode shows no tile as selected. This clears only the display; the selection
    // held by the delegate stays and comes back through ShowSelection.
    if (mode == Engine::MuteAndSolo)
        ForEachPad([](EditorPad& pad) { pad.SetSelected(false, false); });
    else
        ShowSelection();
}

// Sends the new value without laying out tiles. The same message type coming back to HandleMessage
// does that. Also runs when HandleMessage itself switches the bank and notifies the selector's
// listeners.
void EditorPads::BankChosen()
{
    if (m_bank) Post(MT::e_updateNumVisiblePadsChanged, SValue(m_bank->IntValue()));
}

// Resets full level to its maximum. The knob is moved at once instead of waiting for the engine's
// answer.
void EditorPads::KnobDoubleClicked()
{
    Post(MT::e_setFullLevelLevel, SValue(1.0f));
    if (m_fullLevelKnob)
    {
        m_fullLevelKnob->SetValue(1.0f);
        m_fullLevelKnob->Invalidate();
    }
}

// --- messages

void EditorPads::HandleMessage(VMessaging::Message* message)
{
    if (!message || !m_delegate) return;
    const int e = m_delegate->GetCurrentEngineIndex();
    // Gives null for an index outside 0 to 63, such as the -1 of an unused index, and for a tile
    // not made yet.
    const auto padAt = [this](int index) { return index >= 0 && index < static_cast<int>(kNumPads) ? m_pads[static_cast<unsigned>(index)].get() : nullptr; };
    switch (message->GetMessageType())
    {
    case MT::e_registryOptionsChanged:
        ForEachPad([message](EditorPad& pad) { pad.HandleMessage(message); });
        UpdatePadsForX0XMode();
        break;
    case MT::e_voiceStarted:
        // Sampler mode does not flash on voices, and x0x flashes by step in ATC_Tick. Tiles of a
        // bank not in view are skipped.
        if (m_appliedMode != Engine::Sampler && m_appliedMode != Engine::x0x)
            if (EditorPad* pad = padAt(message->GetMessageIndex(1)); pad && pad->IsVisible()) pad->DoFlash();
        break;
    case MT::e_updateAll: UpdateToMatchEngine(); break;
    case MT::e_updatePresetLoaded:
    case MT::e_updateEngineSelectionChanged:
    case MT::e_updateNumVisiblePadsChanged:
        // The selector is set first because LayoutPads takes its range from it.
        if (const EngineState* state = m_delegate->GetEngineState(e); state && m_bank)
            m_bank->SetValue(static_cast<int>(state->GetNumVisiblePads()));
        UpdatePadMode();
        // Needed even after UpdatePadMode, which returns before its own layout when the mode is
        // unchanged. If it did lay out the tiles, this call finds the same range and returns.
        LayoutPads();
        ShowSelection();
        UpdateToMatchEngine();
        UpdateControlVisibilityToMatchPadMode();
        ForEachPad([](EditorPad& pad) { pad.UpdatePad(); });
        UpdatePadsForX0XMode();
        break;
    case MT::e_updatePadSelectionChanged:
    {
        const int p = m_delegate->GetCurrentPadOfCurrentEngineIndex();
        // Brings the current pad into view. With bank 0 shown and pad 37 current, 37 / 16 gives
        // bank 2. The view of all 64 tiles has a value above 3 and is left alone.
        if (m_bank && m_bank->IntValue() <= 3 && p >= 0 && p / 16 != m_bank->IntValue())
        {
            m_bank->SetValue(p / 16);
            // Runs BankChosen, which posts the new bank; its tiles are laid out and marked when
            // that message comes back.
            m_bank->NotifyListeners(CtrlEvent::eValueChanged);
        }
        ShowSelection();
        // The chromatic captions count from the current pad, and no other
        // update follows a new current pad.
        if (m_appliedMode == Engine::Chromatic) ForEachPad([](EditorPad& pad) { pad.UpdatePad(); });
        UpdatePadsForX0XMode();
        break;
    }
    case MT::e_updateEraseState:
        if (m_erase) m_erase->SetValue(message->GetMessageValue(0).ValueAsBool());
        break;
    case MT::e_updateRepeatState:
        if (m_repeat) m_repeat->SetValue(message->GetMessageValue(0).ValueAsBool());
        break;
    case MT::e_updateRepeatCount:
        if (m_repeatCount)
        {
            m_repeatCount->SetText(SString(
                StepPattern::ToString(static_cast<StepPattern::Resolution>(message->GetMessageValue(0).ValueAsInt()))
                    .c_str()));
            m_repeatCount->Invalidate();
        }
        break;
    case MT::e_updatePadModeChanged:
        // Must precede the visibility update, which chooses controls from m_appliedMode.
        UpdatePadMode();
        UpdateControlVisibilityToMatchPadMode();
        if (const Engine* engine = m_delegate->GetEngine(message->GetMessageIndex(0)); engine && m_padMode)
        {
            m_padMode->SetValue(static_cast<int>(engine->GetPadMode()));
            m_padMode->Invalidate();
        }
        UpdatePadsForX0XMode();
        break;
    case MT::e_updateFullLevelState:
        // The switch and knob show the current engine, so changes in other engines are ignored.
        // The values are read from the delegate, not from the message.
        if (message->GetMessageIndex(0) == e)
        {
            bool on = false;
            int velocity = 127;
            m_delegate->GetFullLevelDetailsForEngine(e, on, velocity);
            if (m_fullLevel) m_fullLevel->SetValue(on);
            if (m_fullLevelKnob) m_fullLevelKnob->SetValue(static_cast<float>(velocity) * 0.007874016f);
        }
        break;
    case MT::e_updateEngineMixer:
        // Mixer changes reach the tiles only in mute and solo mode, or when the engine cannot be
        // found.
        if (const Engine* engine = m_delegate->GetEngine(e); !engine || engine->GetPadMode() == Engine::MuteAndSolo)
            ForEachPad([message](EditorPad& pad) { pad.HandleMessage(message); });
        break;
    case MT::e_updatePattern: UpdatePadsForX0XMode(); break;
    case MT::e_updateTrack:
        // Only a track change of the current pad matters, and only while the tiles stand for
        // steps.
        if (m_appliedMode == Engine::x0x && message->GetMessageIndex(4) == m_delegate->GetCurrentPadOfCurrentEngineIndex())
            ForEachPad([message](EditorPad& pad) { pad.HandleMessage(message); });
        break;
    case MT::e_updatePad:
    case MT::e_updatePadSetting:
    case MT::e_updateLayer:
    case MT::e_updateLayerSetting:
    case MT::e_updateLayerChanged:
        // Tiles outside the shown bank are updated too, because LayoutPads does not call UpdatePad
        // on a tile it reuses.
        if (EditorPad* pad = padAt(message->GetMessageIndex(1))) pad->UpdatePad();
        break;
    case MT::e_updateAllPads:
    case MT::e_samplerTakeStarted:
    case MT::e_samplerTakeStopped:
    case MT::e_samplerAutoTargetChanged: ForEachPad([](EditorPad& pad) { pad.UpdatePad(); }); break;
    default: break;
    }
}
