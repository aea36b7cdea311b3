/*
 * Runs the button of one engine: its select, mute, solo and pattern power switches, its name, its
 * marks and a level glow. A press on a switch first stores an undo entry built by DoSetupUndo, and
 * the value change then goes to the synth through DoSendMessage. Notices come back through
 * HandleMessage, which sets controls directly or calls Refresh, while ATC_Tick drives the glow.
 * The context menu leads to the rename, clipboard and reset edits. SetEngineIndex belongs before
 * SetDelegate, which reads the state of the engine that m_engine names.
 */
#include "EditorEngineSelector.h"

#include "Binding.h"
#include "Clipboard.h"
#include "CtrlButton.h"
#include "CtrlEvent.h"
#include "CtrlLabel.h"
#include "CtrlOptionMenu.h"
#include "CtrlPopupEditBox.h"
#include "CtrlRoot.h"
#include "EditorText.h"
#include "Engine.h"
#include "EngineState.h"
#include "FileDialog.h"
#include "IEditorDelegate.h"
#include "ILearningController.h"
#include "Message.h"
#include "MessageType.h"
#include "MultiMessageUndoObject.h"
#include "Paths.h"
#include "ToolTipProviders.h"
#include "UndoAllocator.h"
#include "UndoManager.h"
#include "VFixedString.h"

#include <algorithm>
#include <cmath>

V_IMPLEMENT_CLASS(EditorEngineSelector, VCtrl::CtrlPanel)

namespace MT = MessageType;
using MainMessage = VMessaging::TMessage<6, 3>;
using VCtrl::CtrlEvent;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;
using VFoundation::VString;
using VFoundation::VValue;

namespace {

// Bounds the actions that reach all engines; their indices run from 0 to 7.
constexpr int kNumEngines = 8;
// Held during a switch press, this makes both the message and its undo entry cover all engines
// instead of one.
constexpr int kOption = CtrlEvent::kOption;

} // namespace

EditorEngineSelector::EditorEngineSelector() : CtrlPanel(TheClass()), CAutoTimerCallback(1)
{
    SString skin = Paths::GetResourcePath();
    // Without a resource path no skin is loaded, and the code that follows allows for controls
    // that are null.
    if (!skin.IsEmpty())
    {
        skin.AppendPathComponent(SString(kSkinFolder));
        skin.AppendPathComponent(SString(kSkinName));
        InitializeSkinFromXMLDefinitionFileNamed(VString(skin), false, false, false, false);
    }
    VCtrl::ToolTipNameProvider& names = VCtrl::SharedNameToolTip();
    VCtrl::ToolTipBoolProvider& onOff = VCtrl::SharedOnOffToolTip();
    Connect(&m_select, SString("EngineSelectionButton"),
            [this](const CtrlEvent&) {
                // The mark follows the press at once. No select message is sent from here: the
                // listeners of this panel are told and have to act on it.
                if (m_stateIndicator && m_select) m_stateIndicator->SetValue(m_select->BoolValue());
                NotifyListeners(CtrlEvent::eValueChanged);
            },
            &names, -1);
    // The message type doubles as the button's ID. ConnectSwitch hands that ID to DoSetupUndo as
    // the type, so the two must stay equal for all three switches.
    Connect(&m_mute, SString("MuteButton"), [this](const CtrlEvent&) { DoSendMessage(MT::e_muteEngine, m_mute->BoolValue()); },
            &onOff, static_cast<int>(MT::e_muteEngine));
    Connect(&m_solo, SString("SoloButton"), [this](const CtrlEvent&) { DoSendMessage(MT::e_soloEngine, m_solo->BoolValue()); },
            &onOff, static_cast<int>(MT::e_soloEngine));
    Connect(&m_power, SString("PatternPower"),
            [this](const CtrlEvent&) { DoSendMessage(MT::e_setPatternPowerState, m_power->BoolValue()); }, &onOff,
            static_cast<int>(MT::e_setPatternPowerState));
    Connect(&m_mutedIcon, SString("EngineMutedIcon"), -1, nullptr);
    Connect(&m_soloedIcon, SString("EngineSoloedIcon"), -1, nullptr);
    Connect(&m_nameLabel, SString("NameLabel"), -1, nullptr);
    Connect(&m_levelIndicator, SString("EngineVolIndic"), -1, nullptr);
    Connect(&m_stateIndicator, SString("StateIndicator"), -1, nullptr);
    // Disabled, the name is passed over by the hit test, so a press on it
    // lands on the selection button under it (a label refusing
    // events would stop the press at this panel); its style draws it
    // undimmed all the same.
    if (m_nameLabel) m_nameLabel->SetEnabled(false);
    // Display only: they never take a click.
    for (VCtrl::CtrlButton* shown : {m_mutedIcon, m_soloedIcon, m_stateIndicator, m_levelIndicator})
        if (shown)
        {
            shown->SetEnabled(false);
            shown->SetValue(false);
        }
    // Before the first tick the glow shows as silence, not as its rest fill.
    if (m_levelIndicator)
        if (const VObjectRef<VCtrl::CtrlStyle> style = m_levelIndicator->GetStyle())
        {
            // The glow's colour comes from colAltFill and is written to colFill, the same pair
            // that ATC_Tick uses.
            VCtrl::SColour unlit = style->GetColourAttribute(VCtrl::CtrlStyle::colAltFill);
            unlit.fSetAlpha(0.0f);
            m_levelIndicator->SetStyleAttribute(VCtrl::CtrlStyle::colFill, unlit);
        }
    // Needs the pointers that the Connect calls above fill in.
    for (VCtrl::CtrlButton* button : {m_power, m_mute, m_solo}) ConnectSwitch(button);
    StartTimerCallbacks();
}

EditorEngineSelector::~EditorEngineSelector()
{
    // Ticks end before anything is torn down. The handler is removed from the port it was
    // registered with, which need not be the current delegate's.
    StopTimerCallbacks();
    if (m_registeredWith) m_registeredWith->UnregisterHandler(MainMessage::TheClass(), this);
}

void EditorEngineSelector::ConnectSwitch(VCtrl::CtrlButton* button)
{
    if (!button) return;
    // The entry is made from the state before the press changes it.
    button->SetListener(CtrlEvent::eMouseLButtonDown, [this, button](const CtrlEvent& event) {
        UndoManager* undo = m_delegate ? m_delegate->GetUndoManager() : nullptr;
        // The entry is null when there is no port, and then nothing is added to the history.
        if (VObjectRef<UndoObject> entry = DoSetupUndo(button->ID(), event.GetModifiers(), -1); entry && undo)
            undo->AddUndoObject(entry);
    });
    button->SetListener(CtrlEvent::eMouseRButtonDown, [this, button](const CtrlEvent& event) {
        // The point arrives relative to the button, while the menu is placed relative to this
        // panel. A press at (3, 4) on a button at (20, 1) becomes (23, 5).
        const VCtrl::TPoint<int> p = event.GetPoint();
        OnMouseRButtonDown(VCtrl::TPoint<int>(p.x + button->X(), p.y + button->Y()), event.GetModifiers());
    });
}

// --- layout

void EditorEngineSelector::AutoResizeChildren(const VCtrl::TRect<int>& oldRect, const VCtrl::TRect<int>& newRect)
{
    // The base class resizes first, so that the positions set by PlaceControls are the ones that
    // last.
    CtrlPanel::AutoResizeChildren(oldRect, newRect);
    PlaceControls(newRect.width, newRect.height);
}

void EditorEngineSelector::PlaceControls(int width, int height)
{
    if (width <= 0 || height <= 0) return;
    const auto place = [](VCtrl::Ctrl* control, int x, int y, int w, int h) {
        // Sizes that the sums below drive under zero become zero, so a very small panel gives
        // empty rects rather than negative ones.
        if (control) control->SetRect(x, y, std::max(w, 0), std::max(h, 0));
    };
    // The order mute, solo, power is the order on screen in both layouts, and the row layout pairs
    // it by index with marks.
    VCtrl::CtrlButton* switches[] = {m_mute, m_solo, m_power};
    if (width >= kRowWidth)
    {
        // The name over one row of switches, each with its mark below.
        const int inner = width - 6;
        // The 4 is the two gaps of 2 between three switches. An inner width of 34 gives w = 10 and
        // switches at x 3, 15 and 27, the last ending at 37, level with the name above.
        const int w = std::min(14, (inner - 4) / 3);
        // The 14 holds a switch of 10, a gap of 1, a mark of 2 and a last free pixel at the
        // bottom.
        const int y = height - 14;
        place(m_levelIndicator, 3, 2, inner, 2);
        place(m_nameLabel, 3, 4, inner, y - 4);
        VCtrl::Ctrl* marks[] = {m_mutedIcon, m_soloedIcon, m_stateIndicator};
        for (int i = 0; i < 3; ++i)
        {
            place(switches[i], 3 + i * (w + 2), y, w, 10);
            place(marks[i], 3 + i * (w + 2), y + 11, w, 2);
        }
        return;
    }
    // Narrow: the number at the left between the glow and its three marks
    // (current, muted, soloed), the switches stacked at the right.
    const int w = std::min(12, width / 2 - 1);
    // A width of 30 gives w = 12 and x = 17, so the switches end one pixel short of the right edge
    // and the glow and marks get 13 pixels at the left.
    const int x = width - w - 1;
    // A height of 48 gives a pitch of 16: switches 15 high at y 1, 17 and 33, with one pixel
    // between them.
    const int pitch = height / 3;
    place(m_levelIndicator, 2, 2, x - 4, 2);
    place(m_nameLabel, 1, 5, x - 2, 12);
    // The name ends at y 17 and the marks hang from the bottom edge, so they stay clear of it from
    // a height of 29 upwards.
    place(m_stateIndicator, 2, height - 12, x - 4, 2);
    place(m_mutedIcon, 2, height - 8, x - 4, 2);
    place(m_soloedIcon, 2, height - 4, x - 4, 2);
    for (int i = 0; i < 3; ++i) place(switches[i], x, 1 + i * pitch, w, pitch - 1);
}

// --- set-up

void EditorEngineSelector::SetEngineIndex(unsigned index)
{
    // The index counts from 0 and the texts from 1: index 2 shows "3" and "Engine 3 mute". The
    // number stays until Refresh finds a name that is not the default.
    m_engine = index;
    const int n = static_cast<int>(index) + 1;
    if (m_select) ShowName(SString::WithFormat<16>("%d", n), true);
    if (m_mute) m_mute->SetDisplayName(SString::WithFormat<32>("Engine %d mute", n));
    if (m_solo) m_solo->SetDisplayName(SString::WithFormat<32>("Engine %d solo", n));
    if (m_select) m_select->SetDisplayName(SString::WithFormat<32>("Engine %d selector", n));
}

void EditorEngineSelector::SetSelectionStatus(bool selected)
{
    if (!m_select) return;
    // The button and its mark are set together, as in a press, so the two agree whichever way the
    // selection changes.
    m_select->SetValue(selected);
    if (m_stateIndicator) m_stateIndicator->SetValue(selected);
}

void EditorEngineSelector::SetDelegate(IEditorDelegate* delegate)
{
    EditorDelegateUser::SetDelegate(delegate);
    if (!delegate) return;
    // Being given the same port again does not register a second time, and a different port is
    // taken only after the handler has left the old one.
    if (IEditorDelegate::Port* port = delegate->GetMessagePort(); port && port != m_registeredWith)
    {
        if (m_registeredWith) m_registeredWith->UnregisterHandler(MainMessage::TheClass(), this);
        port->RegisterHandler(MainMessage::TheClass(), this, port->EditorHandlers());
        m_registeredWith = port;
    }
    // GetBindingForControl has a case for these four controls; one added here needs a case there
    // as well.
    if (ILearningController* learning = delegate->GetLearningController())
        for (VCtrl::CtrlButton* control : {m_select, m_mute, m_solo, m_power})
            if (control) learning->AddLearnableControl(control, this, false);
    // The switches start from the engine's present state; with no engine they keep the values they
    // have.
    if (const Engine* engine = delegate->GetEngine(static_cast<int>(m_engine)))
    {
        if (m_mute) m_mute->SetValue(engine->IsMuted());
        if (m_solo) m_solo->SetValue(engine->IsSoloed());
        const EngineState* state = delegate->GetEngineState(static_cast<int>(m_engine));
        if (m_power && state) m_power->SetValue(state->IsPatternPowerOn());
        Invalidate();
    }
}

// --- notices

void EditorEngineSelector::ShowName(const SString& text, bool number)
{
    if (!m_nameLabel) return;
    m_nameLabel->SetValue(VString(text));
    // A number sits in the middle; a name too long for the button shows its start.
    m_nameLabel->SetStyleAttribute(VCtrl::CtrlStyle::enumTextHorizontalAlign, static_cast<unsigned char>(number ? 1 : 0));
    m_nameLabel->Invalidate();
}

// Brings the switches, name and current mark in line with the delegate. The muted and soloed marks
// are left out, since they change only with their own notice, and the selection button is left to
// SetSelectionStatus.
void EditorEngineSelector::Refresh()
{
    if (!m_delegate) return;
    const int e = static_cast<int>(m_engine);
    const Engine* engine = m_delegate->GetEngine(e);
    if (!engine) return;
    if (m_mute) m_mute->SetValue(engine->IsMuted());
    if (m_solo) m_solo->SetValue(engine->IsSoloed());
    if (const EngineState* state = m_delegate->GetEngineState(e); state && m_power) m_power->SetValue(state->IsPatternPowerOn());
    // A default name gives way to the centred number; a name the user chose is shown from its
    // start.
    if (engine->IsNameDefault())
        ShowName(SString::WithFormat<16>("%d", e + 1), true);
    else
        ShowName(SString(engine->GetName().CString()), false);
    if (m_stateIndicator) m_stateIndicator->SetValue(m_delegate->GetCurrentEngineIndex() == e);
    Invalidate();
}

void EditorEngineSelector::HandleMessage(VMessaging::Message* message)
{
    if (!message || !m_delegate) return;
    // Index 0 of a notice carries the engine it concerns.
    const bool mine = message->GetMessageIndex(0) == static_cast<int>(m_engine);
    switch (message->GetMessageType())
    {
    // The notice carries -1, so every button refreshes.
    case MT::e_updateAll:
        if (!mine) Refresh();
        break;
    case MT::e_updateEngineMixer:
        if (mine) Refresh();
        break;
    case MT::e_updateEngineMuteSoloState:
        if (!mine) break;
        // Value 0 is the muted mark and value 1 the soloed one. The context menu reads these marks
        // back to decide whether its un-mute and un-solo items can be used.
        if (m_mutedIcon) m_mutedIcon->SetValue(message->GetMessageValue(0).ValueAsBool());
        if (m_soloedIcon) m_soloedIcon->SetValue(message->GetMessageValue(1).ValueAsBool());
        Invalidate();
        break;
    case MT::e_updateEnginePatternPowerChanged:
        if (mine && m_power)
        {
            // The new state is taken from the notice itself, without asking the delegate.
            m_power->SetValue(message->GetMessageValue(0).ValueAsBool());
            m_power->Invalidate();
        }
        break;
    default: break;
    }
}

// --- the level glow

void EditorEngineSelector::ATC_Tick()
{
    if (!m_delegate) return;
    float left = 0.0f, right = 0.0f;
    m_delegate->GetEngineOutputLevels(static_cast<int>(m_engine), left, right);
    // The mean is taken before the sign is dropped: 0.6 and 0.2 give 0.4, while 0.5 and -0.5
    // cancel to 0.
    const float level = std::fabs((left + right) * 0.5f);
    // A negative m_attack means that the two coefficients have not been loaded yet.
    if (m_attack < 0.0f)
    {
        m_attack = kAttack;
        m_release = kRelease;
    }
    const float shown = m_level;
    const float coefficient = level > shown ? m_attack : m_release;
    // The coefficient is the share of the gap that remains after a tick. From 0.2 towards 1.0 with
    // 0.5 the result is 0.6. It has to stay below 1, or the glow would never reach the level, and
    // a smaller one moves faster.
    const float next = (shown - level) * coefficient + level;
    // Once the glow has settled there is nothing to draw, so a silent engine costs no repaint.
    if (std::fabs(shown - next) < 1e-6f) return;
    // The style is fetched at the first visible change and then kept for later ticks.
    if (!m_levelStyle && m_levelIndicator) m_levelStyle = m_levelIndicator->GetStyle();
    m_level = next;
    if (!m_levelIndicator || !m_levelStyle) return;
    // Starting from colAltFill rather than from the colFill written last time keeps the base
    // colour the same from tick to tick.
    VCtrl::SColour colour = m_levelStyle->GetColourAttribute(VCtrl::CtrlStyle::colAltFill);
    // A level of 0.8 gives an alpha of 0.6; from about 1.33 upwards the glow is fully opaque.
    colour.fSetAlpha(std::min(next * 0.75f, 1.0f));
    m_levelIndicator->SetStyleAttribute(VCtrl::CtrlStyle::colFill, colour);
    m_levelIndicator->Invalidate();
}

// --- switches and their undo

bool EditorEngineSelector::StateOf(int engine, int type) const
{
    if (!m_delegate) return false;
    // Pattern power is read from the engine state, mute and solo from the engine. Without a
    // delegate or the object needed, the answer is false.
    if (type == MT::e_setPatternPowerState)
    {
        const EngineState* state = m_delegate->GetEngineState(engine);
        return state && state->IsPatternPowerOn();
    }
    const Engine* e = m_delegate->GetEngine(engine);
    if (!e) return false;
    // Whatever is not mute counts as solo here, so callers may pass only the three switch types.
    return type == MT::e_muteEngine ? e->IsMuted() : e->IsSoloed();
}

void EditorEngineSelector::DoSendMessage(int type, bool state)
{
    if (!m_delegate) return;
    const VCtrl::CtrlRoot* root = GetRoot();
    // Modifiers held now and those the root last recorded both count. Without a root the press
    // covers this engine alone.
    const int modifiers = root ? (root->GetModifiers() | root->GetLastModifiers()) : 0;
    const int pattern = m_delegate->GetCurrentPatternOfCurrentEngineIndex();
    const bool all = (modifiers & kOption) != 0;
    // With Option the loop runs from 0 to 7 and gives all engines the one state of the pressed
    // switch; without it, engine 2 runs from 2 to below 3.
    for (int e = all ? 0 : static_cast<int>(m_engine); e < (all ? kNumEngines : static_cast<int>(m_engine) + 1); ++e)
        m_delegate->SendMessageToSynth(static_cast<uint32_t>(type), e, -1, -1, pattern, -1, -1, SValue(state),
                                       SValue(false), SValue(0));
}

// Builds an entry whose messages hold the present state of the engines concerned, so posting them
// puts that state back. It must therefore run before the change is sent.
VObjectRef<UndoObject> EditorEngineSelector::DoSetupUndo(int type, int modifiers, int)
{
    IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr;
    if (!port) return {};
    const bool single = (modifiers & kOption) == 0;
    const char* what = type == MT::e_muteEngine ? "mute" : type == MT::e_soloEngine ? "solo" : "pattern power";
    VObjectRef<MultiMessageUndoObject> entry = MultiMessageUndoObject::NewTyped();
    entry->SetPort(port);
    entry->SetRedoProvider(this);
    // The tag keeps the modifiers, so that GetRedoObject can cover the same engines again.
    entry->SetTag(modifiers);
    entry->SetDescription(single ? SString::WithFormat<64>("Engine %d %s", static_cast<int>(m_engine) + 1, what)
                                 : SString::WithFormat<64>("Multiple engine %s", what));
    entry->ReserveMessages(kNumEngines);
    const int pattern = m_delegate->GetCurrentPatternOfCurrentEngineIndex();
    const int first = single ? static_cast<int>(m_engine) : 0;
    const int end = single ? first + 1 : kNumEngines;
    for (int e = first; e < end; ++e)
    {
        VObjectRef<VMessaging::Message> message = port->GetMessage(MainMessage::TheClass());
        // A single missing message drops the whole entry; an undo that restored only some of the
        // engines would be worse than none.
        if (!message)
        {
            entry->ClearMessage();
            return {};
        }
        message->SetMessageType(static_cast<uint32_t>(type));
        // The engine and pattern sit in the same places as in DoSendMessage, so undoing reaches
        // what the press changed.
        message->SetMessageIndicies({e, -1, -1, pattern});
        // Unlike the press, this stores a value per engine: if only engine 0 was muted, its
        // message says true and the other seven say false.
        message->SetMessageValue(0, VValue(StateOf(e, type)));
        entry->AddMessage(message);
    }
    return VFoundation::VObjectRefCast<UndoObject>(entry);
}

VObjectRef<UndoObject> EditorEngineSelector::GetRedoObject(const UndoObject& entry)
{
    // A switch entry is rebuilt from the state at this moment, so the redo has to be asked for
    // before the undo is applied.
    if (const auto* multi = dynamic_cast<const MultiMessageUndoObject*>(&entry))
    {
        const VObjectRef<VMessaging::Message> first = multi->GetMessage(0);
        if (!first) return {};
        // The messages of one entry share a type, so the first one speaks for them all.
        return DoSetupUndo(static_cast<int>(first->GetMessageType()), multi->GetTag(), -1);
    }
    UndoManager* undo = m_delegate ? m_delegate->GetUndoManager() : nullptr;
    // A non-null undo manager also proves that m_delegate is set, which makes the second test
    // valid.
    if (!undo || !m_delegate->GetEngine(static_cast<int>(m_engine))) return {};
    VObjectRef<UndoObject> redo;
    undo->GetUndoObject(redo, this, entry, SValue(), SValue(0), SValue(0));
    return redo;
}

// --- engine edits

void EditorEngineSelector::Alert(const char* text)
{
    VCtrl::FileDialog::AlertBox(this, text);
}

void EditorEngineSelector::DoResetEngine()
{
    if (!m_delegate) return;
    const int e = static_cast<int>(m_engine);
    // The undo comes before the message, so that it is made while the engine still has its
    // content.
    if (UndoAllocator* undo = m_delegate->GetUndoAllocator()) undo->CreateEngineUndo(SString("Resetting engine"), e);
    m_delegate->SendMessageToSynth(MT::e_resetEngine, e, -1, -1, -1, -1, -1, SValue(0), SValue(0), SValue(0));
}

void EditorEngineSelector::DoCopyEngine(bool cut)
{
    Clipboard* clipboard = m_delegate ? m_delegate->GetClipboard() : nullptr;
    if (!clipboard) return;
    // A failed copy returns before the reset, so a cut cannot lose an engine that never reached
    // the clipboard.
    if (!clipboard->CopyEngine(m_delegate, static_cast<int>(m_engine)))
    {
        Alert(kCopyFailedText);
        return;
    }
    if (cut) DoResetEngine();
}

void EditorEngineSelector::DoPasteEngine()
{
    Clipboard* clipboard = m_delegate ? m_delegate->GetClipboard() : nullptr;
    if (!clipboard) return;
    VObjectRef<Engine> engine = clipboard->GetPasteableEngine(m_delegate);
    // This test comes before the undo is created, so a failed paste leaves no step in the history.
    if (!engine)
    {
        Alert(kPasteFailedText);
        return;
    }
    const int e = static_cast<int>(m_engine);
    if (UndoAllocator* undo = m_delegate->GetUndoAllocator()) undo->CreateEngineUndo(SString("Pasting engine"), e);
    if (IEditorDelegate::Port* port = m_delegate->GetMessagePort())
    {
        VValue value(engine.get());
        // The message holds the engine from here on.
        engine.reset();
        port->PostMessageToSynth(MT::e_pasteEngine, {e, -1, -1, -1, -1, -1}, {value});
    }
    // This is the notice that a press on the selection button also sends, so listeners respond to
    // a paste as they do to a press.
    NotifyListeners(CtrlEvent::eValueChanged);
}

void EditorEngineSelector::DoResetAllEngines()
{
    // Only an explicit Yes: a dialog that fails or is closed must not wipe
    // eight kits and the undo history.
    VCtrl::FileDialog::DialogYesNo(this, kResetAllQuestion, [this](int answer) {
        // The delegate is tested again because the answer comes through a callback, when it may
        // have changed.
        if (answer != VCtrl::FileDialog::kYes || !m_delegate) return;
        if (UndoManager* undo = m_delegate->GetUndoManager()) undo->DoClear();
        // The message is sent directly rather than through DoResetEngine, which would add an undo
        // per engine to the history just cleared.
        for (int e = 0; e < kNumEngines; ++e)
            m_delegate->SendMessageToSynth(MT::e_resetEngine, e, -1, -1, -1, -1, -1, SValue(0), SValue(0), SValue(0));
    });
}

void EditorEngineSelector::BeginRename()
{
    VCtrl::CtrlRoot* root = GetRoot();
    VCtrl::CtrlPopupEditBox* box = root ? root->GetFieldEditor() : nullptr;
    if (!box || !m_delegate) return;
    box->SetSendValueChangeMessageWhenFocusLost(true);
    // The cast gives both arms of the choice one type, since the button and this panel are
    // different classes.
    const VCtrl::Ctrl* centreOf = m_select ? static_cast<const VCtrl::Ctrl*>(m_select) : this;
    const VCtrl::TRect<int> r = centreOf->AbsRect();
    // The box is 150 by 20 and centred on the button: one at x 100 with a width of 40 puts the
    // left edge at 120 - 75 = 45.
    const VCtrl::TRect<int> at(r.x + r.width / 2 - 75, r.y + r.height / 2 - 10, 150, 20);
    const Engine* engine = m_delegate->GetEngine(static_cast<int>(m_engine));
    const SString current = engine ? SString(engine->GetName().CString()) : SString();
    // The box comes from the root and not from this panel, so its listeners are set at the start
    // of a rename to point at this engine.
    box->SetListener(CtrlEvent::eValueChanged, [this, root](const CtrlEvent& event) {
        SString typed;
        event.GetUserValue().ValueAsString(typed);
        const int e = static_cast<int>(m_engine);
        IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr;
        if (port)
        {
            // Cut on a character boundary to what the name holds.
            const SString name = EditorText::CutToBytes(typed);
            if (UndoAllocator* undo = m_delegate->GetUndoAllocator())
                undo->CreateEngineUndo(SString("Changed engine name"), e);
            port->PostMessageToSynth(MT::e_setEngineName, {e, -1, -1, -1, -1, -1},
                                     {VValue(VFoundation::MakeRef<VFoundation::VFixedString<64>>(name.CString()).get())});
        }
        // The box closes even when there was no port to send the name to.
        root->HideFieldEditBox();
    });
    box->SetListener(CtrlEvent::eFocusLost, [root](const CtrlEvent&) { root->HideFieldEditBox(); });
    box->ShowEditBox(at, current, nullptr, nullptr, true);
}

// --- the context menu

bool EditorEngineSelector::OnMouseRButtonDown(const VCtrl::TPoint<int>& point, int)
{
    VCtrl::CtrlRoot* root = GetRoot();
    // The press counts as handled on all paths, even when no menu can be shown.
    if (!root || !m_delegate) return true;
    VObjectRef<VCtrl::CtrlOptionMenu> menu = root->GetOptionMenu(true, true, true, nullptr);
    if (!menu) return true;
    Clipboard* clipboard = m_delegate->GetClipboard();
    // Read once as the menu opens. The check mark and the item's action both use this value, so
    // choosing the item does the opposite of what the mark showed.
    const bool power = StateOf(static_cast<int>(m_engine), MT::e_setPatternPowerState);
    menu->AddItem(SString("Rename engine"), [this](const CtrlEvent&) { BeginRename(); }, true, nullptr);
    menu->AddDivider();
    menu->AddItem(SString("Cut"), [this](const CtrlEvent&) { DoCopyEngine(true); }, true, nullptr);
    menu->AddItem(SString("Copy"), [this](const CtrlEvent&) { DoCopyEngine(false); }, true, nullptr);
    menu->AddItem(SString("Paste"), [this](const CtrlEvent&) { DoPasteEngine(); },
                  clipboard && clipboard->HasPasteableEngine(), nullptr);
    menu->AddDivider();
    menu->AddCheckItem(power, SString("Pattern Power"),
                       [this, power](const CtrlEvent& event) {
                           UndoManager* undo = m_delegate ? m_delegate->GetUndoManager() : nullptr;
                           // The menu does not pass through the press listener of the switch, so
                           // it makes its own undo entry, again before the change is sent.
                           if (VObjectRef<UndoObject> entry =
                                   DoSetupUndo(MT::e_setPatternPowerState, event.GetModifiers(), -1);
                               entry && undo)
                               undo->AddUndoObject(entry);
                           DoSendMessage(MT::e_setPatternPowerState, !power);
                       },
                       true);
    const int e = static_cast<int>(m_engine);
    menu->AddItem(SString("Un-mute all pads / layers on this engine"),
                  [this, e](const CtrlEvent&) {
                      // The item runs after this method may have returned, so the delegate is
                      // tested anew.
                      if (m_delegate)
                          m_delegate->SendMessageToSynth(MT::e_unMuteEngine, e, -1, -1, -1, -1, -1, SValue(0), SValue(0),
                                                         SValue(0));
                  },
                  m_mutedIcon && m_mutedIcon->BoolValue(), nullptr);
    menu->AddItem(SString("Un-solo all pads / layers on this engine"),
                  [this, e](const CtrlEvent&) {
                      if (m_delegate)
                          m_delegate->SendMessageToSynth(MT::e_unSoloEngine, e, -1, -1, -1, -1, -1, SValue(0), SValue(0),
                                                         SValue(0));
                  },
                  m_soloedIcon && m_soloedIcon->BoolValue(), nullptr);
    menu->AddDivider();
    menu->AddItem(SString("Reset engine"), [this](const CtrlEvent&) { DoResetEngine(); }, true, nullptr);
    menu->AddItem(SString("Reset all engines"), [this](const CtrlEvent&) { DoResetAllEngines(); }, true, nullptr);
    // The point is relative to this panel, which is why presses on the switches are converted
    // first.
    menu->Appear(point, this, 0);
    return true;
}

// --- learning

void EditorEngineSelector::GetBindingForControl(VCtrl::Ctrl* control, VObjectRef<Binding>& binding)
{
    binding.reset();
    binding = Binding::NewTyped();
    binding->SetPath("Global");
    binding->SetMin(0.0f);
    binding->SetMax(1.0f);
    // The learned value travels in value 0, where DoSendMessage puts the state of a switch.
    binding->SetStuffer(&Binding::StuffToValue0);
    binding->SetGetter(&Binding::GetValueFromValue0);
    VObjectRef<VMessaging::Message> prototype = VFoundation::VObjectRefCast<VMessaging::Message>(MainMessage::NewTyped());
    prototype->SetMessageIndicies({static_cast<int>(m_engine)});
    const int n = static_cast<int>(m_engine) + 1;
    if (control && control == m_select)
    {
        binding->SetName(SString::WithFormat<32>("Engine %d selector", n).CString());
        prototype->SetMessageType(MT::e_selectEngine);
        // Selecting an engine is a single act, so it is a trigger; the three switches have an on
        // and an off state and are gated.
        binding->SetBindingType(Binding::kTrigger);
        binding->SetEnterTargetMode(false);
    }
    else if (control && (control == m_mute || control == m_solo || control == m_power))
    {
        const char* what = control == m_mute ? "mute" : control == m_solo ? "solo" : "pattern power";
        binding->SetName(SString::WithFormat<48>("Engine %d %s", n, what).CString());
        prototype->SetMessageType(control == m_mute   ? MT::e_muteEngine
                                  : control == m_solo ? MT::e_soloEngine
                                                      : MT::e_setPatternPowerState);
        if (control == m_power) prototype->SetMessageValue(1, VValue(false));
        binding->SetBindingType(Binding::kGated);
        binding->SetEnterTargetMode(true);
    }
    // A control that is none of the four still gets a binding with a path, a range and the engine
    // index, but no name or message type.
    binding->SetMessagePrototype(prototype);
}
