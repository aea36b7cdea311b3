#pragma once
// The invisible panel laid over the whole root while one pop-up is open. It
// holds the pop-up, lets presses on its children through, and closes the
// pop-up and itself on a press anywhere else. Editor thread.

#include "CtrlPanel.h"

namespace VCtrl {

class CtrlFocusPanel : public CtrlPanel
{
public:
    V_DECLARE_CLASS(CtrlFocusPanel)
    // Draws nothing of its own: a style of its own, transparent.
    explicit CtrlFocusPanel(VClass* cls = nullptr);
    ~CtrlFocusPanel() override;

    // Outside its children: tells the panel's listeners, then the held
    // control's, that focus is lost, and closes. Not handled.
    bool OnMouseLButtonDown(const TPoint<int>& point, int modifiers) override;
    // The same, but only the panel's listeners hear of it.
    bool OnMouseRButtonDown(const TPoint<int>& point, int modifiers) override;

    void SetFocusedCtrl(Ctrl* control);
    Ctrl* GetFocusedCtrl() const { return m_focused.get(); }
    // A held menu disappears by itself, any other control leaves its parent;
    // the panel always leaves its own.
    void RemoveFocusedCtrlFromRoot();

    using CtrlPanel::SetVisible;
    // Without propagating only the flag changes: the root hides the panel
    // for the length of one paint.
    void SetVisible(bool visible, bool propagate);

private:
    bool PressOutside(const TPoint<int>& point, int modifiers, bool tellHeld);

    VObjectRef<Ctrl> m_focused;
};

} // namespace VCtrl
