#pragma once
// The layer mixer page: the eight layers of the current pad, made at
// construction; each strip follows the current pad by itself. A click
// changes the instrument's layer selection of that pad (the marks follow
// its answer). Page number 2 in the mode-switch messages and bindings.
// Editor thread only.

#include "CAutoTimerCallback.h"
#include "Message.h"
#include "MixerPanelBase.h"
#include "PortRegistration.h"

#include <array>

class EditorMixerLayerChannel;

class LayerMixerPanel : public MixerPanelBase, public VMessaging::IMessageHandler, public VCtrl::CAutoTimerCallback
{
public:
    V_DECLARE_CLASS(LayerMixerPanel)

    static constexpr int kPageNumber = 2;
    static constexpr int kNumberOfLayers = 8;

    LayerMixerPanel();
    ~LayerMixerPanel() override;

    void GetBindingForControl(VCtrl::Ctrl* control, VFoundation::VObjectRef<Binding>& binding) override;
    // The learnable buttons, the port, the strips, the chain editor on the
    // current pad's first layer, then the marks.
    void SetDelegate(IEditorDelegate* delegate) override;
    void ConstructMixerChannels(const StyleList& styles) override;
    void UpdateDisplayMode() override;
    void UpdateVisibleEffect() override;
    void HandleMessage(VMessaging::Message* message) override;
    void ATC_Tick() override;

    void UpdateSelections();

    EditorMixerLayerChannel* GetLayerStrip(int layer) const;

private:
    void LayerClicked(int layer, int modifiers);
    void ShowLayerChain(int layer);
    void PassToStrips(VMessaging::Message* message);

    std::array<VFoundation::VObjectRef<EditorMixerLayerChannel>, kNumberOfLayers> m_layers;
    PortRegistration m_registration;
};
