/*
 * Builds the engine, aux and master strips into the row the base provides, passes instrument
 * messages on to them and keeps marks, popup and chain editor in step. An engine click only posts
 * a new selection; the marks change when e_updateEngineSelectionChanged comes back and
 * UpdateSelections reads the delegate. Aux and master picks mark their strip directly and then
 * post a collapsed engine selection, with m_selectionEchoPending keeping that answer from undoing
 * the marks. Strip position and popup item share one numbering, so the order in which strips are
 * made matters.
 */
#include "MixerPanel.h"

#include "Binding.h"
#include "CtrlAutoStackBox.h"
#include "CtrlButtonGroup.h"
#include "CtrlEvent.h"
#include "CtrlPopupButton.h"
#include "Defines.h"
#include "EditorMixerAuxChannel.h"
#include "EditorMixerEngineChannel.h"
#include "EditorMixerMasterChannel.h"
#include "EffectChainPanel.h"
#include "IEditorDelegate.h"
#include "MessageType.h"
#include "MultiSelection.h"
#include "PadState.h"
#include "VObjectWrapper.h"
#include "VXMLFile.h"

V_IMPLEMENT_CLASS_RECORD(MixerPanel, MixerPanelBase, "MixerPanel")
V_IMPLEMENT_CLASS_FACTORY(MixerPanel)
V_IMPLEMENT_CLASS_EMPTY_HOOKS(MixerPanel)

using VCtrl::CtrlEvent;
using VFoundation::SString;
using VFoundation::VObjectRef;
using VFoundation::VValue;
namespace MT = MessageType;

namespace {
using MainMessage = VMessaging::TMessage<6, 3>;
using SelectionWrapper = VFoundation::VObjectWrapper<std::pair<int, unsigned long>>;

// Turns the delegate's anchor and bit mask into a MultiSelection, so the click rules can be
// applied to a copy before it is posted.
VCtrl::MultiSelection SelectionOf(const SelectionPair& pair)
{
    VCtrl::MultiSelection selection;
    selection.SetSelectedItems(pair.anchor, static_cast<unsigned long>(pair.items));
    return selection;
}
} // namespace

MixerPanel::MixerPanel() : MixerPanelBase(TheClass()), CAutoTimerCallback(1)
{
    // The strips are made here and not by the base constructor, where ConstructMixerChannels is
    // still pure virtual. FinishChannelRow must follow, since the base holds back the row's layout
    // until then.
    ConstructMixerChannels(GetChannelColours());
    FinishChannelRow();
    StartTimerCallbacks();
}

MixerPanel::~MixerPanel()
{
    // The tick walks the strips, so it stops before any of them is released.
    StopTimerCallbacks();
    // No drained message may reach the page from here on.
    m_registration.Reset();
    // The strips are released while the base's stack still exists; the base destructor, which lets
    // go of the stack, runs after this body.
    for (int e = kNumberOfEngines - 1; e >= 0; --e) m_engines[static_cast<size_t>(e)].reset();
    for (int k = kNumberOfAuxBuses - 1; k >= 0; --k) m_aux[static_cast<size_t>(k)].reset();
    m_master.reset();
}

EditorMixerEngineChannel* MixerPanel::GetEngineStrip(int engine) const
{
    // An index outside 0 to 7 gives null, as does a slot whose strip has not been made.
    return engine >= 0 && engine < kNumberOfEngines ? m_engines[static_cast<size_t>(engine)].get() : nullptr;
}

EditorMixerAuxChannel* MixerPanel::GetAuxStrip(int bus) const
{
    return bus >= 0 && bus < kNumberOfAuxBuses ? m_aux[static_cast<size_t>(bus)].get() : nullptr;
}

// --- the strips

void MixerPanel::ConstructMixerChannels(const StyleList& styles)
{
    VCtrl::CtrlAutoStackBox* stack = m_channelStack.get();
    // Without a stack the strips are still made, with no parent and a height of 0.
    const int height = stack ? stack->Height() : 0;
    // Even positions take the first style and odd ones the second. Positions run on across the
    // kinds of strip: the last aux bus is 11 and gets the odd style, the master is 12 and gets the
    // even one. With fewer than two styles every strip gets an empty reference.
    auto styleAt = [&styles](int position) {
        return styles.size() >= 2 ? styles[static_cast<size_t>(position % 2)] : VObjectRef<VCtrl::CtrlStyle>();
    };
    // Items must be added in strip order, because UpdateVisibleEffect reads the popup's value as a
    // position: engines first, then aux buses, then the master.
    auto addItem = [this](const SString& title) {
        if (m_effectViewPopup) m_effectViewPopup->AddItem(title);
    };

    for (int e = 0; e < kNumberOfEngines; ++e)
    {
        auto& slot = m_engines[static_cast<size_t>(e)];
        slot.reset();
        slot = VFoundation::MakeRef<EditorMixerEngineChannel>();
        slot->LoadSkin(m_channelSkinNode);
        // The strip keeps its own width; only the height comes from the stack.
        slot->Init(e, VCtrl::TRect<int>(0, 0, slot->Width(), height), stack, nullptr);
        slot->SetStyle(styleAt(e));
        slot->SetBoundsResizeMode(2);
        slot->SetListener(CtrlEvent::eMouseWheel, GetScrollFun());
        // The index is captured by value, as the handler outlives the loop. The modifiers go along
        // because engines, unlike aux buses and the master, allow multiple selection.
        slot->SetListener(CtrlEvent::eValueChanged,
                          [this, e](const CtrlEvent& event) { EngineClicked(e, event.GetModifiers()); });
        addItem(SString::WithFormat<8>("E%d", e + 1));
    }

    // The aux skin is read once and shared by all four strips. With no resource path the node
    // stays a bare root.
    VFoundation::SerializationNode auxSkin(SString("root"), SString(), 1);
    if (const SString path = MixerSkinPath("AuxChannel.skin"); !path.IsEmpty()) VFoundation::VXMLFile::Load(path, auxSkin);
    for (int k = 0; k < kNumberOfAuxBuses; ++k)
    {
        auto& slot = m_aux[static_cast<size_t>(k)];
        slot.reset();
        slot = VFoundation::MakeRef<EditorMixerAuxChannel>();
        slot->LoadSkin(auxSkin);
        slot->Init(k, VCtrl::TRect<int>(0, 0, slot->Width(), height), stack, nullptr);
        slot->SetStyle(styleAt(kFirstAuxItem + k));
        slot->SetBoundsResizeMode(2);
        slot->SetListener(CtrlEvent::eMouseWheel, GetScrollFun());
        slot->SetListener(CtrlEvent::eValueChanged, [this, k](const CtrlEvent&) { AuxClicked(k); });
        addItem(SString::WithFormat<8>("A%d", k + 1));
    }

    m_master.reset();
    m_master = VFoundation::MakeRef<EditorMixerMasterChannel>();
    m_master->Init(0, VCtrl::TRect<int>(0, 0, m_master->Width(), height), stack, nullptr);
    m_master->SetStyle(styleAt(kMasterItem));
    m_master->SetBoundsResizeMode(2);
    m_master->SetListener(CtrlEvent::eMouseWheel, GetScrollFun());
    m_master->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent&) { MasterClicked(); });
    addItem(SString("M"));
}

// --- delegate

void MixerPanel::SetDelegate(IEditorDelegate* delegate)
{
    // The base stores the delegate first; UpdateSelections below reads it from m_delegate.
    MixerPanelBase::SetDelegate(delegate);
    // A null delegate registers with a null port.
    m_registration.Register(delegate ? delegate->GetMessagePort() : nullptr, MainMessage::TheClass(), this);
    if (m_effectPanel)
    {
        m_effectPanel->SetDelegate(delegate);
        if (delegate) ShowEngineChain(delegate->GetCurrentEngineIndex());
    }
    if (m_master) m_master->SetDelegate(delegate);
    for (auto& strip : m_aux)
        if (strip) strip->SetDelegate(delegate);
    for (auto& strip : m_engines)
        if (strip) strip->SetDelegate(delegate);
    // Runs last, so the chain editor ends on the selection's anchor if that differs from the
    // current engine shown above. Without a delegate only the aux and master marks are cleared.
    UpdateSelections();
}

void MixerPanel::GetBindingForControl(VCtrl::Ctrl* control, VObjectRef<Binding>& binding)
{
    MixerPanelBase::GetBindingForControl(control, binding);
    if (!binding) return;
    // The base has filled in the trigger and its message type. The page number in index 0 is what
    // HandleModeSwitch compares, so a learned button switches this page only.
    binding->SetPath("Global Mixer");
    if (VMessaging::Message* prototype = binding->GetMessagePrototype())
        prototype->SetMessageIndicies({kPageNumber, -1, -1, -1, -1, -1});
}

// --- chains and selection

void MixerPanel::ShowEngineChain(int engine)
{
    if (m_effectPanel) m_effectPanel->SetIdentity(Defines::kEngineEffectChain, engine, -1, -1);
}

void MixerPanel::ShowAuxChain(int bus)
{
    // Aux chains share one fixed owner and are told apart by the bus in the next index, whereas an
    // engine chain puts the engine itself in the owner's place.
    if (m_effectPanel)
        m_effectPanel->SetIdentity(Defines::kAuxBusEffectChain, EditorMixerAuxChannel::kAuxChainOwner, bus, -1);
}

void MixerPanel::ShowMasterChain()
{
    if (m_effectPanel)
        m_effectPanel->SetIdentity(Defines::kMasterEffectChain, EditorMixerMasterChannel::kMasterChainOwner, -1, -1);
}

void MixerPanel::PostEngineSelection(const std::pair<int, unsigned long>& selection)
{
    // Without a delegate or port the selection is dropped silently. Nothing local changes here
    // either way.
    IEditorDelegate::Port* port = m_delegate ? m_delegate->GetMessagePort() : nullptr;
    if (!port) return;
    auto wrapper = SelectionWrapper::NewTyped();
    wrapper->value = selection;
    port->PostMessageToSynth(MT::e_setEngineSelections, {m_delegate->GetCurrentEngineIndex(), -1, -1, -1, -1, -1},
                             {VValue(wrapper.get())});
}

void MixerPanel::UpdateSelections()
{
    if (m_delegate)
    {
        // Bit e of items stands for engine e. With anchor 2 and items 13 (bits 0, 2 and 3), engine
        // 2 is marked as the anchor, engines 0 and 3 as merely selected, and the chain editor and
        // popup go to engine 2.
        SelectionPair selection{0, 0};
        m_delegate->GetEngineSelections(selection);
        for (int e = 0; e < kNumberOfEngines; ++e)
        {
            EditorMixerEngineChannel* strip = m_engines[static_cast<size_t>(e)].get();
            if (!strip) continue;
            if (e == selection.anchor)
            {
                strip->SetSelected(true, true);
                ShowEngineChain(e);
                if (m_effectViewPopup) m_effectViewPopup->SetValue(e);
            }
            else
                strip->SetSelected(((selection.items >> e) & 1u) != 0, false);
        }
    }
    // Engine marks replace an aux or master pick, so those marks go, even without a delegate.
    for (auto& strip : m_aux)
        if (strip) strip->SetSelected(false);
    if (m_master) m_master->SetSelected(false);
    Invalidate();
}

void MixerPanel::EngineClicked(int engine, int modifiers)
{
    if (!m_delegate) return;
    // Starts from the instrument's present selection, which toggling and range selection extend.
    VCtrl::MultiSelection selection = SelectionOf(m_delegate->GetEngineSelections());
    // A click on the anchor keeps the selection; it is still posted so the
    // answer refreshes the marks.
    if (selection.GetAnchor() != engine)
    {
        // Command is tested first and so wins when Shift is held too.
        if ((modifiers & CtrlEvent::kCommand) != 0)
            selection.SelectToggle(engine);
        else if ((modifiers & CtrlEvent::kShift) != 0)
            selection.SelectContiguous(engine);
        else
            selection.Select(engine);
    }
    PostEngineSelection(selection.GetAsSelection());
    // Lets the answer to this post reach UpdateSelections. A flag left over from an earlier aux or
    // master pick would swallow it, and the clicked engine would stay unmarked.
    m_selectionEchoPending = false;
    for (auto& strip : m_aux)
        if (strip) strip->SetSelected(false);
    if (m_master) m_master->SetSelected(false);
}

void MixerPanel::CollapseEngineSelection()
{
    if (!m_delegate) return;
    VCtrl::MultiSelection selection = SelectionOf(m_delegate->GetEngineSelections());
    // Leaves just the current engine selected, which does not change which engine is current.
    selection.Select(m_delegate->GetCurrentEngineIndex());
    PostEngineSelection(selection.GetAsSelection());
    m_selectionEchoPending = true;
}

void MixerPanel::AuxClicked(int bus)
{
    // Bus 2 becomes popup item 10.
    if (m_effectViewPopup) m_effectViewPopup->SetValue(kFirstAuxItem + bus);
    ShowAuxChain(bus);
    for (int j = 0; j < kNumberOfAuxBuses; ++j)
        if (auto& strip = m_aux[static_cast<size_t>(j)]) strip->SetSelected(j == bus);
    // The engine marks are removed by hand, because the answer to the collapse below is ignored
    // and would not do it.
    for (auto& strip : m_engines)
        if (strip) strip->SetSelected(false, true);
    if (m_master) m_master->SetSelected(false);
    CollapseEngineSelection();
}

void MixerPanel::MasterClicked()
{
    if (m_effectViewPopup) m_effectViewPopup->SetValue(kMasterItem);
    ShowMasterChain();
    for (auto& strip : m_aux)
        if (strip) strip->SetSelected(false);
    for (auto& strip : m_engines)
        if (strip) strip->SetSelected(false, true);
    if (m_master) m_master->SetSelected(true);
    CollapseEngineSelection();
}

void MixerPanel::UpdateVisibleEffect()
{
    if (!m_effectViewPopup) return;
    // Item 9 shows the chain of aux bus 1, and 12 or more shows the master's. These two cases
    // change only the chain editor, not the strip marks. A negative value does nothing.
    const int v = m_effectViewPopup->IntValue();
    if (v >= kFirstAuxItem && v < kMasterItem)
        ShowAuxChain(v - kFirstAuxItem);
    else if (v >= kMasterItem)
        ShowMasterChain();
    else if (v >= 0 && m_delegate)
    {
        // An engine item posts a selection instead of showing the chain here; the chain editor
        // follows when UpdateSelections handles the answer.
        VCtrl::MultiSelection selection = SelectionOf(m_delegate->GetEngineSelections());
        selection.Select(v);
        PostEngineSelection(selection.GetAsSelection());
    }
}

void MixerPanel::UpdateDisplayMode()
{
    // The cast relies on the strips' DisplayMode using the same numbers as the base's Mode.
    const auto mode = static_cast<EditorMixerChannel::DisplayMode>(GetDisplayMode());
    for (auto& strip : m_engines)
        if (strip) strip->SetDisplayMode(mode);
}

// --- ticks and messages

void MixerPanel::ATC_Tick()
{
    for (auto& strip : m_engines)
        if (strip) strip->ATC_Tick();
    for (auto& strip : m_aux)
        if (strip) strip->ATC_Tick();
}

void MixerPanel::PassToEngines(VMessaging::Message* message)
{
    for (auto& strip : m_engines)
        if (strip) strip->HandleMessage(message);
}

void MixerPanel::PassToAuxBuses(VMessaging::Message* message)
{
    for (auto& strip : m_aux)
        if (strip) strip->HandleMessage(message);
}

void MixerPanel::HandleMessage(VMessaging::Message* message)
{
    if (!message) return;
    switch (message->GetMessageType())
    {
    case MT::e_updateAll:
        // The marks are refreshed before the strips handle the same message; a pending echo flag
        // is left as it is.
        UpdateSelections();
        PassToEngines(message);
        PassToAuxBuses(message);
        if (m_master) m_master->HandleMessage(message);
        Invalidate();
        break;
    case MT::e_switchToMixPanel:
    case MT::e_switchToSendsPanel:
    // All three switch types are compared with this page's number, so messages for the other pages
    // leave it alone.
    case MT::e_switchToEffectPanel: HandleModeSwitch(message, kPageNumber); break;
    case MT::e_updateEngineSelectionChanged:
        // The answer to an aux or master pick's collapse: the pick's marks stay.
        if (m_selectionEchoPending)
            m_selectionEchoPending = false;
        else
            UpdateSelections();
        break;
    case MT::e_updateMasterGain:
    case MT::e_updateMasterPitch:
        if (m_master) m_master->HandleMessage(message);
        break;
    case MT::e_updateEngineParameter:
    case MT::e_updateEngineMixer: PassToEngines(message); break;
    // These concern engine and aux strips; the master is left out, unlike for the effect chain
    // change below.
    case MT::e_quellixSourceChanged:
    case MT::e_quellixSourceEntered:
    case MT::e_quellixSourceExited:
    case MT::e_updateModulationSourcePolarStateChanged:
    case MT::e_updateGlobalMixer:
    case MT::e_updateGlobalAux:
    case MT::e_updateGlobalAuxNameChanged:
        PassToEngines(message);
        PassToAuxBuses(message);
        break;
    case MT::e_updateEffectChain:
        PassToEngines(message);
        PassToAuxBuses(message);
        if (m_master) m_master->HandleMessage(message);
        break;
    default: break;
    }
}
