#pragma once
// The base of every overlay dialog of the product manager: a panel that
// slides down from above the root panel's top edge, is disabled while it
// moves, slides up again when done and then, when ended by NotifyAndHide,
// sends its listeners one value-changed event with its result. Main thread.

#include "CtrlPanel.h"

class DialogBase : public VCtrl::CtrlPanel
{
public:
    V_DECLARE_CLASS(DialogBase)

    static constexpr float kSlideMs = 300.0f;

    explicit DialogBase(VFoundation::VClass* cls = nullptr);
    ~DialogBase() override;

    // Retains the new panel and releases the old; null clears it.
    void SetRootPanel(VFoundation::VObjectRef<VCtrl::Ctrl> panel);
    VCtrl::Ctrl* GetRootPanel() const { return m_rootPanel.get(); }

    // Nothing without a root panel; again on a shown dialog, it slides in anew.
    virtual void ShowDialog();
    // Slides out and notifies nobody.
    virtual void HideDialog();
    virtual void LoadSkin() = 0;
    virtual VCtrl::TSize<int> GetPanelSize() const { return {m_panelWidth, m_panelHeight}; }
    virtual void AnimatingInWillStart();
    virtual void AnimatingOutWillStart();
    virtual void AnimatingInFinished();
    virtual void AnimatingOutFinished() {}

    void RootSizeChanged();
    // The result and flag are set after HideDialog has reset them, so the
    // end of the slide-out notifies exactly once.
    void NotifyAndHide();
    void NotifyAndHide(int result);

protected:
    void SetPanelSize(int width, int height)
    {
        m_panelWidth = width;
        m_panelHeight = height;
    }

private:
    void HideFinished();

    VFoundation::VObjectRef<VCtrl::Ctrl> m_rootPanel;
    int m_panelWidth = 0;
    int m_panelHeight = 0;
    int m_result = -1;
    bool m_notify = false;
};
