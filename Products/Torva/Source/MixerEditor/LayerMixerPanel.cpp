/*
 * Runs the row of layer strips for the current pad, together with a popup and an effect panel that
 * follow one layer. The selection is owned by the delegate's side: a click posts a new one, and
 * UpdateSelections reads it back to mark the strips, popup and effect chain. Update messages and
 * timer ticks arrive at the panel, which hands them on to the strips. Engine and pad are asked
 * from the delegate on each use, so nothing about them is cached here.
 */
#include "LayerMixerPanel.h"

#include "Binding.h"
#include "CtrlAutoStackBox.h"
#include "CtrlEvent.h"
#include "CtrlPopupButton.h"
#include "Defines.h"
#include "EditorMixerLayerChannel.h"
#include "EffectChainPanel.h"
#include "IEditorDelegate.h"
#include "MessageType.h"
#include "MultiSelection.h"
#include "PadState.h"
#include "VObjectWrapper.h"

V_IMPLEMENT_CLASS_RECORD(LayerMixerPanel, MixerPanelBase, "LayerMixerPanel")
V_IMPLEMENT_CLASS_FACTORY(LayerMixerPanel)
V_IMPLEMENT_CLASS_EMPTY_HOOKS(LayerMixerPanel)

using VCtrl::CtrlEvent;
using VFoundation::SString;
using VFoundation::VObjectRef;
using VFoundation::VValue;
namespace MT = MessageType;

namespace {
using MainMessage = VMessaging::TMessage<6, 3>;
using SelectionWrapper = VFoundation::VObjectWrapper<std::pair<int, unsigned long>>;
} // namespace

LayerMixerPanel::LayerMixerPanel() : MixerPanelBase(TheClass()), CAutoTimerCallback(1)
{
    ConstructMixerChannels(GetChannelColours());
    FinishChannelRow();
    // The timer starts last, so the first tick finds a finished row.
    StartTimerCallbacks();
}

LayerMixerPanel::~LayerMixerPanel()
{
    // Timer and message registration go first, so that neither a tick nor a message can reach a
    // strip while the row is being taken down.
    StopTimerCallbacks();
    m_registration.Reset();
    for (int l = kNumberOfLayers - 1; l >= 0; --l) m_layers[static_cast<size_t>(l)].reset();
}

EditorMixerLayerChannel* LayerMixerPanel::GetLayerStrip(int layer) const
{
    // An index out of range gives null, so callers can pass a popup value unchecked and test the
    // result.
    return layer >= 0 && layer < kNumberOfLayers ? m_layers[static_cast<size_t>(layer)].get() : nullptr;
}

void LayerMixerPanel::ConstructMixerChannels(const StyleList& styles)
{
    for (int l = 0; l < kNumberOfLayers; ++l)
    {
        auto& slot = m_layers[static_cast<size_t>(l)];
        slot.reset();
        slot = VFoundation::MakeRef<EditorMixerLayerChannel>();
        slot->LoadSkin(m_channelSkinNode);
        slot->SetID(l);
        slot->SetParent(m_channelStack.get());
        slot->SetBoundsResizeMode(2);
        // Two styles alternate along the row: layers 0 and 2 take the first, layers 1 and 3 the
        // second. With fewer than two styles every strip gets an empty ref.
        slot->SetStyle(styles.size() >= 2 ? styles[static_cast<size_t>(l % 2)] : VObjectRef<VCtrl::CtrlStyle>());
        slot->SetListener(CtrlEvent::eMouseWheel, GetScrollFun());
        // The layer is captured by value, so each strip's listener keeps its own index after the
        // loop has moved on.
        slot->SetListener(CtrlEvent::eValueChanged,
                          [this, l](const CtrlEvent& event) { LayerClicked(l, event.GetModifiers()); });
        // The text counts from 1 but the item's position equals the layer index, which lets
        // UpdateSelections and UpdateVisibleEffect use the popup value as a layer directly.
        if (m_effectViewPopup) m_effectViewPopup->AddItem(SString::WithFormat<8>("%d", l + 1));
    }
}

// --- delegate

void LayerMixerPanel::SetDelegate(IEditorDelegate* delegate)
{
    MixerPanelBase::SetDelegate(delegate);
    // A null delegate registers a null port.
    m_registration.Register(delegate ? delegate->GetMessagePort() : nullptr, MainMessage::TheClass(), this);
    for (auto& strip : m_layers)
        if (strip) strip->SetDelegate(delegate);
    if (m_effectPanel)
    {
        // The effect panel needs its delegate before it is given a chain to show. Layer 0 is only
        // a starting point; UpdateSelections below moves on to the anchor layer.
        m_effectPanel->SetDelegate(delegate);
        if (delegate) ShowLayerChain(0);
    }
    UpdateSelections();
}

void LayerMixerPanel::GetBindingForControl(VCtrl::Ctrl* control, VObjectRef<Binding>& binding)
{
    MixerPanelBase::GetBindingForControl(control, binding);
    // The base makes the binding and may leave it empty. Only its path and indices are replaced
    // here.
    if (!binding) return;
    binding->SetPath("Layer Mixer");
    // Index 0 carries this page's number, the same one HandleModeSwitch is given below.
    if (VMessaging::Message* prototype = binding->GetMessagePrototype())
        prototype->SetMessageIndicies({kPageNumber, -1, -1, -1, -1, -1});
}

// --- selection

void LayerMixerPanel::ShowLayerChain(int layer)
{
    // Engine and pad are read at the time of the call, so a change of either needs another call;
    // UpdateSelections makes it.
    if (m_effectPanel && m_delegate)
        m_effectPanel->SetIdentity(Defines::kLayerEffectChain, m_delegate->GetCurrentEngineIndex(),
                                   m_delegate->GetCurrentPadOfCurrentEngineIndex(), layer);
}

void LayerMixerPanel::UpdateSelections()
{
    if (m_delegate)
    {
        const SelectionPair selection =
            m_delegate->GetLayerSelections(m_delegate->GetCurrentEngineIndex(), m_delegate->GetCurrentPadOfCurrentEngineIndex());
        for (int l = 0; l < kNumberOfLayers; ++l)
        {
            EditorMixerLayerChannel* strip = m_layers[static_cast<size_t>(l)].get();
            if (!strip) continue;
            // The anchor gets the stronger mark and steers popup and chain, whatever its bit says.
            // Others follow their bit: with anchor 0 and items 5 (binary 101), layer 2 is selected
            // and layer 1 is not.
            if (l == selection.anchor)
            {
                if (m_effectViewPopup) m_effectViewPopup->SetValue(l);
                strip->SetSelected(true, true);
                ShowLayerChain(l);
            }
            else
                strip->SetSelected(((selection.items >> l) & 1u) != 0, false);
        }
    }
    Invalidate();
}

void LayerMixerPanel::LayerClicked(int layer, int modifiers)
{
    if (!m_delegate) return;
    const int engine = m_delegate->GetCurrentEngineIndex();
    const int pad = m_delegate->GetCurrentPadOfCurrentEngineIndex();
    const SelectionPair now = m_delegate->GetLayerSelections(engine, pad);
    VCtrl::MultiSelection selection;
    // The click works on a copy of the current selection, because toggling and extending a range
    // both depend on what is already selected.
    selection.SetSelectedItems(now.anchor, static_cast<unsigned long>(now.items));
    // Command is tested first, so it wins when both keys are held.
    if ((modifiers & CtrlEvent::kCommand) != 0)
        selection.SelectToggle(layer);
    else if ((modifiers & CtrlEvent::kShift) != 0)
        selection.SelectContiguous(layer);
    else
        selection.Select(layer);
    IEditorDelegate::Port* port = m_delegate->GetMessagePort();
    if (!port) return;
    auto wrapper = SelectionWrapper::NewTyped();
    // Anchor and bits travel as one wrapped pair. The strips are not marked here; that happens
    // when UpdateSelections next runs.
    wrapper->value = selection.GetAsSelection();
    port->PostMessageToSynth(MT::e_setLayerSelections, {engine, pad, -1, -1, -1, -1}, {VValue(wrapper.get())});
}

void LayerMixerPanel::UpdateVisibleEffect()
{
    if (!m_effectViewPopup) return;
    // Choosing a layer in the popup changes the view without posting a selection, so the next
    // UpdateSelections brings popup and chain back to the anchor.
    const int layer = m_effectViewPopup->IntValue();
    if (EditorMixerLayerChannel* strip = GetLayerStrip(layer)) strip->SetSelected(true, true);
    ShowLayerChain(layer);
}

void LayerMixerPanel::UpdateDisplayMode()
{
    const auto mode = static_cast<EditorMixerChannel::DisplayMode>(GetDisplayMode());
    for (auto& strip : m_layers)
        if (strip) strip->SetDisplayMode(mode);
}

// --- ticks and messages

void LayerMixerPanel::ATC_Tick()
{
    for (auto& strip : m_layers)
        if (strip) strip->ATC_Tick();
}

void LayerMixerPanel::PassToStrips(VMessaging::Message* message)
{
    for (auto& strip : m_layers)
        if (strip) strip->HandleMessage(message);
}

void LayerMixerPanel::HandleMessage(VMessaging::Message* message)
{
    if (!message) return;
    switch (message->GetMessageType())
    {
    case MT::e_updateAll:
    case MT::e_updateEngineSelectionChanged:
    case MT::e_updatePadSelectionChanged:
    case MT::e_updateLayerSelectionChanged:
    case MT::e_updateLayer:
        // Any of these can change which layer is the anchor or which pad is shown, so the marks
        // and chain are brought up to date before the strips refresh themselves.
        UpdateSelections();
        PassToStrips(message);
        break;
    case MT::e_updatePad:
    case MT::e_updateAllPads:
    case MT::e_quellixSourceChanged:
    case MT::e_quellixSourceEntered:
    case MT::e_quellixSourceExited:
    case MT::e_updateModulationSourcePolarStateChanged:
    case MT::e_updateGlobalAuxNameChanged:
    case MT::e_updateEffectChain:
    case MT::e_updateLayerParameter:
    case MT::e_updateLayerSetting:
    case MT::e_updateLayerSends: PassToStrips(message); break;
    case MT::e_switchToMixPanel:
    case MT::e_switchToSendsPanel:
    // Mode switches are handled by the panel with its page number and are not passed to the
    // strips; UpdateDisplayMode is what gives them their mode.
    case MT::e_switchToEffectPanel: HandleModeSwitch(message, kPageNumber); break;
    default: break;
    }
}
