/*
 * Connects the skin's buttons to the trigger settings of one modulation slot. A click posts a
 * message to the synth through the delegate's port, while Update and UpdatePads read the slot's
 * modulator and set the buttons from it. The pad buttons are made here and show one engine at a
 * time, the one the popup selects, so a change of popup, slot or delegate refreshes them. A right
 * click on a pad opens a menu that sets or clears the pads of one engine or of all of them in
 * bulk.
 */
#include "QuellixTriggerPanel.h"
#include "RelaxedCell.h"

#include "CtrlButton.h"
#include "CtrlEvent.h"
#include "CtrlMatrix.h"
#include "CtrlOptionMenu.h"
#include "CtrlPopupButton.h"
#include "CtrlRoot.h"
#include "CtrlStyle.h"
#include "Engine.h"
#include "IEditorDelegate.h"
#include "MessageType.h"
#include "Modulator.h"
#include "Pad.h"
#include "Paths.h"
#include "Torva.h"
#include "VLog.h"

V_IMPLEMENT_CLASS_RECORD(QuellixTriggerPanel, VCtrl::CtrlPanel, "QuellixTriggerPanel")
V_IMPLEMENT_CLASS_FACTORY(QuellixTriggerPanel)
V_IMPLEMENT_CLASS_EMPTY_HOOKS(QuellixTriggerPanel)

using VCtrl::CtrlButton;
using VCtrl::CtrlEvent;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;

QuellixTriggerPanel::QuellixTriggerPanel() : CtrlAnchorPanel(TheClass())
{
    SString path = Paths::GetResourcePath();
    if (!path.IsEmpty())
    {
        path.AppendPathComponent("Quellix");
        path.AppendPathComponent("TriggerPanel.skin");
        InitializeSkinFromXMLDefinitionFileNamed(VFoundation::VString(path), false, false, false, false);
    }
    // A control the skin lacks leaves its member null, and the rest of the panel tests for that.
    // The listener looks up the delegate and its port at each click, because neither is there at
    // construction and the delegate can change.
    if (Connect(&m_transport, SString("TStart"), 0, nullptr) && m_transport)
        m_transport->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent&) {
            IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr;
            if (port)
                port->PostMessageToSynth(MessageType::e_setModulationSourceTransportStart, {-1},
                                         {SValue(static_cast<int>(m_slot)), SValue(m_transport->BoolValue())});
        });
    else
        m_transport = nullptr;
    if (!Connect(&m_enginePopup, SString("ShowEng"), 0, nullptr)) m_enginePopup = nullptr;
    for (int n = 1; n <= kEngines; ++n)
    {
        CtrlButton* button = nullptr;
        // Skin names count from E1 but indices from 0, so E3 is connected with tag 2 and posts
        // engine 2. A missing button leaves a null entry in the array and the loop goes on.
        if (!Connect(&button, SString::WithFormat<8>("E%d", n), n - 1, nullptr) || !button) continue;
        const int engine = n - 1;
        button->SetListener(CtrlEvent::eValueChanged, [this, button, engine](const CtrlEvent&) {
            IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr;
            if (port)
                port->PostMessageToSynth(MessageType::e_setModulationSourcePatternChange, {engine},
                                         {SValue(static_cast<int>(m_slot)), SValue(button->BoolValue())});
        });
        m_engineButtons[static_cast<size_t>(engine)] = button;
    }
    if (!Connect(&m_matrix, SString("Matrix"), 0, nullptr)) m_matrix = nullptr;
    const VObjectRef<VCtrl::CtrlStyle> style = VCtrl::CtrlStyle::FindStyleWithName(SString("DefaultButtonStyle"));
    // The pad buttons do not come from the skin. They are made in pad order as children of the
    // matrix, with the pad index as their tag.
    for (int pad = 0; pad < kPads; ++pad)
    {
        VObjectRef<CtrlButton> button = VFoundation::MakeRef<CtrlButton>();
        if (style) button->SetStyle(style);
        // The rectangle is only a starting size; UpdateChildRects lays the buttons out once all of
        // them exist.
        button->Init(pad, VCtrl::TRect<int>(0, 0, 10, 10), m_matrix);
        // The listeners capture the plain pointer. A captured reference would be held by the
        // button itself and keep it alive for good.
        CtrlButton* raw = button.get();
        button->SetListener(CtrlEvent::eValueChanged, [this, raw, pad](const CtrlEvent&) {
            // The engine is read from the popup at the time of the click, so the same 64 buttons
            // serve all eight engines.
            PostTrigger(GetShownEngine(), pad, raw->BoolValue());
        });
        button->SetListener(CtrlEvent::eMouseRButtonDown,
                            [this, raw](const CtrlEvent& e) { ShowPadMenu(e.GetPoint(), raw); });
        m_padButtons[static_cast<size_t>(pad)] = button;
    }
    if (m_matrix) m_matrix->UpdateChildRects();
    if (m_enginePopup)
    {
        // The texts run from 1 to 8 while the item index, which GetShownEngine returns, runs from
        // 0 to 7.
        for (int n = 1; n <= kEngines; ++n) m_enginePopup->AddItem(SString::WithFormat<8>("%d", n));
        m_enginePopup->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent&) { UpdatePads(); });
    }
}

// Takes the pad buttons out of their parent while the array still holds a reference to each. The
// test of the parent covers buttons made without a matrix.
QuellixTriggerPanel::~QuellixTriggerPanel()
{
    for (VObjectRef<CtrlButton>& button : m_padButtons)
        if (button && button->GetParent()) button->GetParent()->RemoveChild(button.get());
}

void QuellixTriggerPanel::SetDelegate(IEditorDelegate* delegate)
{
    EditorDelegateUser::SetDelegate(delegate);
    Update();
}

void QuellixTriggerPanel::SetSlotIndex(uint32_t slot)
{
    m_slot = slot;
    Update();
}

// Null without a delegate or for a slot past the last modulator. A result that is not null
// therefore proves that m_delegate is set, which Update and UpdatePads rely on.
const Modulator* QuellixTriggerPanel::GetModulator() const
{
    if (!m_delegate || m_slot >= static_cast<uint32_t>(Torva::kNumModulators)) return nullptr;
    return LoadShared(std::as_const(*m_delegate).GetGlobalModulator(static_cast<int>(m_slot)));
}

// Falls back to engine 0 when the skin has no popup.
int QuellixTriggerPanel::GetShownEngine() const { return m_enginePopup ? m_enginePopup->IntValue() : 0; }

CtrlButton* QuellixTriggerPanel::GetPadButton(int pad) const
{
    return pad >= 0 && pad < kPads ? m_padButtons[static_cast<size_t>(pad)].get() : nullptr;
}

CtrlButton* QuellixTriggerPanel::GetEngineButton(int engine) const
{
    return engine >= 0 && engine < kEngines ? m_engineButtons[static_cast<size_t>(engine)] : nullptr;
}

// Without a modulator the buttons keep what they last showed.
void QuellixTriggerPanel::Update()
{
    const Modulator* modulator = GetModulator();
    if (!modulator) return;
    if (m_transport) m_transport->SetValue(modulator->ResetsOnTransportStarted());
    // Must come before UpdatePads, which takes the engine to show from the popup. It also moves
    // the popup back to the current engine, whatever the user had chosen in it.
    if (m_enginePopup) m_enginePopup->SetValue(m_delegate->GetCurrentEngineIndex());
    // Eight bits per engine, with engine 0 in the lowest byte. A button lights when any bit of its
    // byte is set: a field of 0x10000 shifted right by 16 leaves 1, so only E3 is on.
    const uint64_t engines = modulator->GetEngineTriggers();
    for (int e = 0; e < kEngines; ++e)
        if (CtrlButton* button = m_engineButtons[static_cast<size_t>(e)])
            button->SetValue(((engines >> (8 * e)) & 0xFF) != 0);
    UpdatePads();
}

void QuellixTriggerPanel::UpdatePads()
{
    const Modulator* modulator = GetModulator();
    if (!modulator) return;
    const int e = GetShownEngine();
    const Engine* engine = m_delegate->GetEngine(e);
    if (!engine) return;
    for (int p = 0; p < kPads; ++p)
    {
        // Not tested for null, as the constructor fills every entry.
        CtrlButton* button = m_padButtons[static_cast<size_t>(p)].get();
        button->SetValue(modulator->WillTriggerOnPad(e, p));
        const VObjectRef<Pad>& pad = engine->GetPad(static_cast<unsigned>(p));
        // A pad with a name of its own shows it; any other shows its number counted from 1, so pad
        // 0 reads "1".
        if (pad && !pad->IsNameDefault())
            button->SetText(SString(pad->GetName().CString()));
        else
            button->SetText(SString::WithFormat<8>("%d", p + 1));
    }
}

// Returns false without a delegate or port as well as when the post itself fails, and each of
// these cases is traced. The numbers in the trace count from 1, those in the message from 0.
bool QuellixTriggerPanel::PostTrigger(int engine, int pad, bool on)
{
    IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr;
    // The pool only: a burst that empties it fails message by message, and
    // the caller shows what reached the model.
    const bool posted = port && port->PostMessageToSynth(MessageType::e_setModulationSourceTrigger, {engine, pad},
                                                         {SValue(static_cast<int>(m_slot)), SValue(on)});
    if (!posted) VFoundation::VLog::Trace("QuellixTriggerPanel: no message for pad %d of engine %d\n", pad + 1, engine + 1);
    return posted;
}

// Goes on after a failed post, so one lost message costs one pad and not the rest. The pads that
// failed keep their old button state.
bool QuellixTriggerPanel::SelectThisEngine(bool on)
{
    const int e = GetShownEngine();
    bool all = true;
    for (int p = 0; p < kPads; ++p)
        if (PostTrigger(e, p, on))
            m_padButtons[static_cast<size_t>(p)]->SetValue(on);
        else
            all = false;
    return all;
}

// Posts 8 x 64 = 512 messages in one go. Only the shown engine has buttons to update; the others
// are read from the modulator when the popup turns to them.
bool QuellixTriggerPanel::SelectAllEngines(bool on)
{
    const int shown = GetShownEngine();
    bool all = true;
    for (int e = 0; e < kEngines; ++e)
        for (int p = 0; p < kPads; ++p)
        {
            // Posted before the result is combined with all. Written as all && PostTrigger(...),
            // the first failure would stop every later post.
            const bool posted = PostTrigger(e, p, on);
            all = all && posted;
            if (posted && e == shown) m_padButtons[static_cast<size_t>(p)]->SetValue(on);
        }
    return all;
}

// Built anew for each right click. The button only serves to place the menu, as the entries act on
// whole engines and not on the pad that was clicked.
void QuellixTriggerPanel::ShowPadMenu(const VCtrl::TPoint<int>& point, VCtrl::Ctrl* button)
{
    VCtrl::CtrlRoot* root = GetRoot();
    if (!root) return;
    VObjectRef<VCtrl::CtrlOptionMenu> menu = root->GetOptionMenu(true, true, true, VObjectRef<VCtrl::CtrlStyle>());
    if (!menu) return;
    menu->AddItem(SString("Select all (this engine)"), [this](const CtrlEvent&) { SelectThisEngine(true); }, true,
                  nullptr);
    menu->AddItem(SString("Select all (all engines)"), [this](const CtrlEvent&) { SelectAllEngines(true); }, true,
                  nullptr);
    menu->AddDivider();
    menu->AddItem(SString("Select none (this engine)"), [this](const CtrlEvent&) { SelectThisEngine(false); }, true,
                  nullptr);
    menu->AddItem(SString("Select none (all engines)"), [this](const CtrlEvent&) { SelectAllEngines(false); }, true,
                  nullptr);
    menu->Appear(point, button, 0);
}
