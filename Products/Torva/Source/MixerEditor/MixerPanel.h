#pragma once
// The engine mixer page: the eight engines, the four global aux buses and
// the master channel in one row, with the effect chain of the strip last
// picked. A click on an engine strip changes the instrument's engine
// selection (the marks follow its answer); an aux or master pick marks at
// once and collapses the engine selection, whose echo it then ignores once.
// Page number 0 in the mode-switch messages and bindings. Editor thread only.

#include "CAutoTimerCallback.h"
#include "Message.h"
#include "MixerPanelBase.h"
#include "PortRegistration.h"

#include <array>

class EditorMixerAuxChannel;
class EditorMixerEngineChannel;
class EditorMixerMasterChannel;

class MixerPanel : public MixerPanelBase, public VMessaging::IMessageHandler, public VCtrl::CAutoTimerCallback
{
public:
    V_DECLARE_CLASS(MixerPanel)

    static constexpr int kPageNumber = 0;
    static constexpr int kNumberOfEngines = 8;
    static constexpr int kNumberOfAuxBuses = 4;
    // Popup items: engines 0 to 7, aux buses 8 to 11, the master 12.
    static constexpr int kFirstAuxItem = 8;
    static constexpr int kMasterItem = 12;

    MixerPanel();
    ~MixerPanel() override;

    void GetBindingForControl(VCtrl::Ctrl* control, VFoundation::VObjectRef<Binding>& binding) override;
    // The learnable buttons, the port, the chain editor on the current
    // engine, the strips (master, aux, engines), then the marks.
    void SetDelegate(IEditorDelegate* delegate) override;
    void ConstructMixerChannels(const StyleList& styles) override;
    // Engines only: the aux and master strips have no modes.
    void UpdateDisplayMode() override;
    void UpdateVisibleEffect() override;
    void HandleMessage(VMessaging::Message* message) override;
    // Engines, then aux buses; the master feeds its meter from its own timer.
    void ATC_Tick() override;

    // The engine marks, the chain editor and the popup from the instrument's selection.
    void UpdateSelections();

    EditorMixerEngineChannel* GetEngineStrip(int engine) const;
    EditorMixerAuxChannel* GetAuxStrip(int bus) const;
    EditorMixerMasterChannel* GetMasterStrip() const { return m_master.get(); }
    bool IsSelectionEchoPending() const { return m_selectionEchoPending; }

private:
    void EngineClicked(int engine, int modifiers);
    void AuxClicked(int bus);
    void MasterClicked();
    // The engine selection collapsed to the current engine, its echo to be ignored.
    void CollapseEngineSelection();
    void PostEngineSelection(const std::pair<int, unsigned long>& selection);
    void ShowEngineChain(int engine);
    void ShowAuxChain(int bus);
    void ShowMasterChain();
    void PassToEngines(VMessaging::Message* message);
    void PassToAuxBuses(VMessaging::Message* message);

    bool m_selectionEchoPending = false;
    VFoundation::VObjectRef<EditorMixerMasterChannel> m_master;
    std::array<VFoundation::VObjectRef<EditorMixerAuxChannel>, kNumberOfAuxBuses> m_aux;
    std::array<VFoundation::VObjectRef<EditorMixerEngineChannel>, kNumberOfEngines> m_engines;
    PortRegistration m_registration;
};
