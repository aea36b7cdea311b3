#pragma once
// The popup that chooses what restarts one modulation slot: the 64 pads of
// the engine chosen in "ShowEng" as toggle buttons, the eight engines'
// pattern changes ("E1".."E8") and the transport start ("TStart"). Every
// click goes straight to the audio side; nothing is recorded for undo. The
// buttons show the slot's modulator, read without copying. Editor thread.

#include "CtrlAnchorPanel.h"
#include "EditorDelegateUser.h"

#include <array>
#include <cstdint>

namespace VCtrl {
class CtrlButton;
class CtrlMatrix;
class CtrlPopupButton;
} // namespace VCtrl

class Modulator;

class QuellixTriggerPanel : public VCtrl::CtrlAnchorPanel, public EditorDelegateUser
{
public:
    V_DECLARE_CLASS(QuellixTriggerPanel)

    static constexpr int kPads = 64;
    static constexpr int kEngines = 8;

    QuellixTriggerPanel();
    ~QuellixTriggerPanel() override;

    void SetDelegate(IEditorDelegate* delegate) override;
    void SetSlotIndex(uint32_t slot);
    // The slot's triggers, the popup at the current engine.
    void Update();
    // The shown engine's pad triggers and names.
    void UpdatePads();

    // Each posts one message per pad and sets a pad's button only when its
    // own message was posted; false when any post failed.
    bool SelectThisEngine(bool on);
    bool SelectAllEngines(bool on);

    // --- state the tests read
    uint32_t GetSlotIndex() const { return m_slot; }
    int GetShownEngine() const;
    VCtrl::CtrlButton* GetPadButton(int pad) const;
    VCtrl::CtrlButton* GetEngineButton(int engine) const;
    VCtrl::CtrlButton* GetTransportButton() const { return m_transport; }
    VCtrl::CtrlPopupButton* GetEnginePopup() const { return m_enginePopup; }
    VCtrl::CtrlMatrix* GetMatrix() const { return m_matrix; }

private:
    const Modulator* GetModulator() const;
    bool PostTrigger(int engine, int pad, bool on);
    void ShowPadMenu(const VCtrl::TPoint<int>& point, VCtrl::Ctrl* button);

    uint32_t m_slot = 0;
    VCtrl::CtrlButton* m_transport = nullptr;
    VCtrl::CtrlPopupButton* m_enginePopup = nullptr;
    VCtrl::CtrlMatrix* m_matrix = nullptr;
    std::array<VCtrl::CtrlButton*, kEngines> m_engineButtons{};
    std::array<VFoundation::VObjectRef<VCtrl::CtrlButton>, kPads> m_padButtons;
};
