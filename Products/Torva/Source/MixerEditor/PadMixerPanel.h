#pragma once
// The pad mixer page: the strips of the current engine's pads, one bank of
// sixteen or all sixty-four as the engine's pad grid shows them. A pad's
// strip is made the first time its pad is shown and kept for the page's
// life; strips of other banks leave the row but still take messages and
// marks. A click changes the instrument's pad selection (the marks follow
// its answer). Page number 1 in the mode-switch messages and bindings.
// Editor thread only.

#include "CAutoTimerCallback.h"
#include "Message.h"
#include "MixerPanelBase.h"
#include "PortRegistration.h"

#include <array>

class EditorMixerPadChannel;

class PadMixerPanel : public MixerPanelBase, public VMessaging::IMessageHandler, public VCtrl::CAutoTimerCallback
{
public:
    V_DECLARE_CLASS(PadMixerPanel)

    static constexpr int kPageNumber = 1;
    static constexpr int kNumberOfPads = 64;
    static constexpr int kBankSize = 16;
    // Visible-pads settings up to this one show one bank; above, all pads.
    static constexpr unsigned kLastBank = 3;

    PadMixerPanel();
    ~PadMixerPanel() override;

    void GetBindingForControl(VCtrl::Ctrl* control, VFoundation::VObjectRef<Binding>& binding) override;
    // The learnable buttons, the port, the strips made so far, the chain
    // editor on the current pad, then the row.
    void SetDelegate(IEditorDelegate* delegate) override;
    // Not used: the row is built by UpdateChannels.
    void ConstructMixerChannels(const StyleList& styles) override;
    void UpdateDisplayMode() override;
    void UpdateVisibleEffect() override;
    void HandleMessage(VMessaging::Message* message) override;
    // The strips in the row only.
    void ATC_Tick() override;

    // The row from the current engine's visible-pads setting, then the marks.
    void UpdateChannels();
    // The strip of the pad, made once.
    void ConstructChannel(unsigned int pad);
    void UpdateSelections();

    // Null until the pad was first shown.
    EditorMixerPadChannel* GetPadStrip(int pad) const;
    int GetFirstVisiblePad() const { return m_firstVisible; }
    int GetVisiblePadCount() const { return m_visibleCount; }
    // Strips made since construction (each pad at most once).
    int GetStripsMade() const { return m_stripsMade; }

private:
    void PadClicked(int pad, int modifiers);
    bool InRow(int pad) const { return pad >= m_firstVisible && pad < m_firstVisible + m_visibleCount; }
    void ShowPadChain(int engine, int pad);
    void PassToStrips(VMessaging::Message* message);

    std::array<VFoundation::VObjectRef<EditorMixerPadChannel>, kNumberOfPads> m_pads;
    int m_firstVisible = 0;
    int m_visibleCount = 0;
    int m_stripsMade = 0;
    PortRegistration m_registration;
};
