/*
 * Shows the pads of the current engine as a row of mixer strips and keeps their marks and the
 * effect chain editor in step with the selection. SetDelegate ends in UpdateChannels, which works
 * out the visible range, makes missing strips through ConstructChannel and finishes with
 * UpdateSelections. A click only posts a new selection to the synth; the marks move when
 * HandleMessage receives a notice and calls UpdateSelections. m_firstVisible links the popup's
 * item numbers to pad numbers, so the range and the items must change together.
 */
#include "PadMixerPanel.h"

#include "Binding.h"
#include "CtrlAutoStackBox.h"
#include "CtrlEvent.h"
#include "CtrlPopupButton.h"
#include "CtrlScrollContainer.h"
#include "Defines.h"
#include "EditorMixerPadChannel.h"
#include "EffectChainPanel.h"
#include "EngineState.h"
#include "IEditorDelegate.h"
#include "MessageType.h"
#include "MultiSelection.h"
#include "PadState.h"
#include "VObjectWrapper.h"

V_IMPLEMENT_CLASS_RECORD(PadMixerPanel, MixerPanelBase, "PadMixerPanel")
V_IMPLEMENT_CLASS_FACTORY(PadMixerPanel)
V_IMPLEMENT_CLASS_EMPTY_HOOKS(PadMixerPanel)

using VCtrl::CtrlEvent;
using VFoundation::SString;
using VFoundation::VObjectRef;
using VFoundation::VValue;
namespace MT = MessageType;

namespace {
using MainMessage = VMessaging::TMessage<6, 3>;
using SelectionWrapper = VFoundation::VObjectWrapper<std::pair<int, unsigned long>>;
} // namespace

PadMixerPanel::PadMixerPanel() : MixerPanelBase(TheClass()), CAutoTimerCallback(1)
{
    // No strip yet: the row is built when the delegate arrives.
    StartTimerCallbacks();
}

PadMixerPanel::~PadMixerPanel()
{
    // Ticks and messages both walk m_pads, so both are cut off before the strips are released.
    StopTimerCallbacks();
    m_registration.Reset();
    for (int p = kNumberOfPads - 1; p >= 0; --p) m_pads[static_cast<size_t>(p)].reset();
}

EditorMixerPadChannel* PadMixerPanel::GetPadStrip(int pad) const
{
    return pad >= 0 && pad < kNumberOfPads ? m_pads[static_cast<size_t>(pad)].get() : nullptr;
}

void PadMixerPanel::ConstructMixerChannels(const StyleList&) {}

void PadMixerPanel::ConstructChannel(unsigned int pad)
{
    // An index below zero, once converted to unsigned, is far above the limit and is turned away
    // here too.
    if (pad >= static_cast<unsigned>(kNumberOfPads)) return;
    auto& slot = m_pads[pad];
    if (slot) return;
    slot = VFoundation::MakeRef<EditorMixerPadChannel>();
    ++m_stripsMade;
    slot->LoadSkin(m_channelSkinNode);
    slot->SetDelegate(m_delegate);
    slot->SetID(static_cast<int>(pad));
    slot->SetParent(m_channelStack.get());
    slot->SetBoundsResizeMode(2);
    slot->SetDisplayMode(static_cast<EditorMixerChannel::DisplayMode>(GetDisplayMode()));
    const StyleList styles = GetChannelColours();
    // Even pads take the first colour and odd pads the second, so the list needs at least two
    // entries.
    slot->SetStyle(styles[pad % 2]);
    slot->SetListener(CtrlEvent::eMouseWheel, GetScrollFun());
    const int index = static_cast<int>(pad);
    slot->SetListener(CtrlEvent::eValueChanged,
                      [this, index](const CtrlEvent& event) { PadClicked(index, event.GetModifiers()); });
}

void PadMixerPanel::UpdateChannels()
{
    if (!m_delegate || !m_channelStack) return;
    const EngineState* state = m_delegate->GetEngineState(m_delegate->GetCurrentEngineIndex());
    const unsigned visible = state ? state->GetNumVisiblePads() : 0;
    // A setting of 2 gives pads 32 to 47; 4 gives all pads from 0. Without an engine state the
    // setting counts as 0, the first bank.
    m_firstVisible = visible <= kLastBank ? kBankSize * static_cast<int>(visible) : 0;
    m_visibleCount = visible <= kLastBank ? kBankSize : kNumberOfPads;

    // Child rects are held back while strips leave and join. The matching call with false below
    // must be reached, so no early return belongs in between.
    m_channelStack->PreventChildRectsBeingUpdated(true);
    // The strips live on through m_pads; only their place in the row ends.
    m_channelStack->RemoveAllChildren();
    for (auto& strip : m_pads)
        if (strip) strip->SetUserEnableState(false);
    if (m_effectViewPopup) m_effectViewPopup->RemoveAllItems();

    for (int i = m_firstVisible; i < m_firstVisible + m_visibleCount; ++i)
    {
        // Both kinds of range stay within the 64 pads, so after this call the slot is filled and
        // needs no null test.
        ConstructChannel(static_cast<unsigned>(i));
        EditorMixerPadChannel* strip = m_pads[static_cast<size_t>(i)].get();
        // A strip made earlier lost its place in RemoveAllChildren and has to be put back; for a
        // new one this repeats what ConstructChannel did.
        strip->SetParent(m_channelStack.get());
        strip->SetUserEnableState(true);
        if (m_effectViewPopup) m_effectViewPopup->AddItem(SString::WithFormat<8>("%d", i + 1));
    }

    m_channelStack->PreventChildRectsBeingUpdated(false);
    if (m_channelScroller && m_channelStack->ChildCtrlCount() > 0)
        if (const VCtrl::Ctrl* first = m_channelStack->GetChildAtIndex(0))
            m_channelScroller->UpdateHorizontalScrollDelta(static_cast<float>(first->Width()) * 0.5f);
    // Sixteen strips may fit where sixty-four did not.
    FitStackHeight();
    // The popup was emptied and strips may be new, so the marks and the popup's value are set
    // again.
    UpdateSelections();
}

// --- delegate

void PadMixerPanel::SetDelegate(IEditorDelegate* delegate)
{
    MixerPanelBase::SetDelegate(delegate);
    m_registration.Register(delegate ? delegate->GetMessagePort() : nullptr, MainMessage::TheClass(), this);
    for (auto& strip : m_pads)
        if (strip) strip->SetDelegate(delegate);
    if (m_effectPanel)
    {
        m_effectPanel->SetDelegate(delegate);
        if (delegate) ShowPadChain(delegate->GetCurrentEngineIndex(), delegate->GetCurrentPadOfCurrentEngineIndex());
    }
    UpdateChannels();
}

void PadMixerPanel::GetBindingForControl(VCtrl::Ctrl* control, VObjectRef<Binding>& binding)
{
    MixerPanelBase::GetBindingForControl(control, binding);
    // No binding from the base class means there is nothing to label.
    if (!binding) return;
    binding->SetPath("Pad Mixer");
    if (VMessaging::Message* prototype = binding->GetMessagePrototype())
        prototype->SetMessageIndicies({kPageNumber, -1, -1, -1, -1, -1});
}

// --- selection

void PadMixerPanel::ShowPadChain(int engine, int pad)
{
    if (m_effectPanel) m_effectPanel->SetIdentity(Defines::kPadEffectChain, engine, pad, -1);
}

void PadMixerPanel::UpdateSelections()
{
    if (m_delegate)
    {
        const int engine = m_delegate->GetCurrentEngineIndex();
        SelectionPair selection{0, 0};
        m_delegate->GetPadSelections(engine, selection);
        // All pads are walked, not just the row, so a strip that comes back with another bank
        // already has the right mark. items holds one bit per pad: with anchor 5 and bits 5 and 7
        // set, pad 5 is primary and pad 7 is selected but not primary.
        for (int i = 0; i < kNumberOfPads; ++i)
        {
            EditorMixerPadChannel* strip = m_pads[static_cast<size_t>(i)].get();
            if (!strip) continue;
            if (i == selection.anchor)
            {
                // Only a pad in the row has an item: another index would name
                // the wrong pad or none.
                if (m_effectViewPopup && InRow(i)) m_effectViewPopup->SetValue(i - m_firstVisible);
                strip->SetSelected(true, true);
                ShowPadChain(engine, i);
            }
            else
                strip->SetSelected(((selection.items >> i) & 1u) != 0, false);
        }
    }
    Invalidate();
}

void PadMixerPanel::PadClicked(int pad, int modifiers)
{
    if (!m_delegate) return;
    const int engine = m_delegate->GetCurrentEngineIndex();
    // The click is applied to the delegate's selection, not to the marks on screen.
    const SelectionPair now = m_delegate->GetPadSelections(engine);
    VCtrl::MultiSelection selection;
    selection.SetSelectedItems(now.anchor, static_cast<unsigned long>(now.items));
    // Command is tested first, so it wins when Shift is held as well.
    if ((modifiers & CtrlEvent::kCommand) != 0)
        selection.SelectToggle(pad);
    else if ((modifiers & CtrlEvent::kShift) != 0)
        selection.SelectContiguous(pad);
    else
        selection.Select(pad);
    IEditorDelegate::Port* port = m_delegate->GetMessagePort();
    if (!port) return;
    auto wrapper = SelectionWrapper::NewTyped();
    wrapper->value = selection.GetAsSelection();
    port->PostMessageToSynth(MT::e_setPadSelections, {engine, -1, -1, -1, -1, -1}, {VValue(wrapper.get())});
}

void PadMixerPanel::UpdateVisibleEffect()
{
    if (!m_effectViewPopup || !m_delegate) return;
    // Item 3 in the bank that starts at pad 32 is pad 35. GetPadStrip turns an index outside the
    // pads into null.
    const int pad = m_firstVisible + m_effectViewPopup->IntValue();
    if (EditorMixerPadChannel* strip = GetPadStrip(pad)) strip->SetSelected(true, true);
    ShowPadChain(m_delegate->GetCurrentEngineIndex(), pad);
}

void PadMixerPanel::UpdateDisplayMode()
{
    const auto mode = static_cast<EditorMixerChannel::DisplayMode>(GetDisplayMode());
    // Strips made later read the mode in ConstructChannel.
    for (auto& strip : m_pads)
        if (strip) strip->SetDisplayMode(mode);
}

// --- ticks and messages

void PadMixerPanel::ATC_Tick()
{
    for (auto& strip : m_pads)
        if (strip && strip->IsVisible()) strip->ATC_Tick();
}

void PadMixerPanel::PassToStrips(VMessaging::Message* message)
{
    // Strips of other banks get the message too, so they are not out of date when their bank
    // returns.
    for (auto& strip : m_pads)
        if (strip) strip->HandleMessage(message);
}

void PadMixerPanel::HandleMessage(VMessaging::Message* message)
{
    if (!message) return;
    switch (message->GetMessageType())
    {
    case MT::e_updateAll:
    case MT::e_updateEngineSelectionChanged:
    case MT::e_updatePadSelectionChanged:
    case MT::e_updatePad:
    case MT::e_updateAllPads:
        UpdateSelections();
        PassToStrips(message);
        break;
    case MT::e_quellixSourceChanged:
    case MT::e_quellixSourceEntered:
    case MT::e_quellixSourceExited:
    case MT::e_updateModulationSourcePolarStateChanged:
    case MT::e_updateGlobalAuxNameChanged:
    case MT::e_updateEffectChain:
    case MT::e_updatePadParameter:
    case MT::e_updatePadSetting:
    case MT::e_updatePadSends: PassToStrips(message); break;
    case MT::e_updateNumVisiblePadsChanged: UpdateChannels(); break;
    case MT::e_switchToMixPanel:
    case MT::e_switchToSendsPanel:
    case MT::e_switchToEffectPanel: HandleModeSwitch(message, kPageNumber); break;
    default: break;
    }
}
