#pragma once
// The narrow panel a chain editor shows for a slot without an effect: its
// add button offers every effect type by category, and a right click offers
// "Paste" of the clipboard's effect. It changes the slot only by an undo
// entry and a message to the audio side, and hears no messages: the chain
// editor throws it away when it rebuilds. Editor thread.

#include "CtrlPanel.h"
#include "EditorDelegateUser.h"
#include "Effect.h"

namespace VCtrl {
class CtrlButton;
}

class EmptyEffectPanel : public VCtrl::CtrlPanel, public EditorDelegateUser
{
public:
    V_DECLARE_CLASS(EmptyEffectPanel)

    // Loads "Effects/EmptyEffect.skin" and wires its add button. The slot
    // index is the control ID the chain editor gives it.
    EmptyEffectPanel();
    ~EmptyEffectPanel() override;

    // The chain: engine -4 with the aux bus as pad for an aux bus, -3 for
    // the master, -1 for indices the chain does not need.
    void SetIdentity(int engine, int pad, int layer);
    // A new effect of the type, its default preset loaded, into the slot
    // after the undo entry; type 0 empties it.
    void DoSendEffectChangeMessage(Effect::EEffectType type);
    void DoShowAddMenu();
    void DoShowContextMenu(const VCtrl::TPoint<int>& point);

    VCtrl::CtrlButton* GetAddButton() const { return m_addButton; }
    int GetEngine() const { return m_engine; }
    int GetPad() const { return m_pad; }
    int GetLayer() const { return m_layer; }

private:
    VCtrl::CtrlButton* m_addButton = nullptr;
    int m_engine = -1;
    int m_pad = -1;
    int m_layer = -1;
};
