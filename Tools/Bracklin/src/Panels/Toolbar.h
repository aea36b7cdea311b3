#pragma once
// The strip along the top of the main window: the page tabs and the button
// that checks for product updates. It does no work of its own: each control
// sends a numbered window command to the window's delegate, and the window
// tells it which tab to show and what to enable. Either control may be
// missing from the skin; every operation skips it. Main thread.

#include "CtrlButton.h"
#include "CtrlButtonGroup.h"
#include "CtrlPanel.h"

namespace VCtrl {
class VWindowDelegate;
}

class Toolbar : public VCtrl::CtrlPanel
{
public:
    V_DECLARE_CLASS(Toolbar)

    // The main window's command numbers.
    static constexpr int kShowProductsCommand = 1003;
    static constexpr int kShowDownloadsCommand = 1005;
    static constexpr int kShowUpdatesCommand = 1008;

    explicit Toolbar(VFoundation::VClass* cls = nullptr);
    ~Toolbar() override;

    void LoadSkin();
    // Selects the tab named name + "Button"; an unknown name changes nothing.
    void ShowTab(const VFoundation::SString& name);
    // The selected tab, -1 without a page group.
    int GetActiveTabIndex() const;
    // The updates button is enabled only when flag and the application is online.
    void SetButtonEnablement(bool flag);
    // The downloads tab only while online; leaving it returns to the products page.
    void UpdateStatus();

    // Not owned; null sends nothing.
    void SetWindowDelegate(VCtrl::VWindowDelegate* delegate) { m_delegate = delegate; }

    VCtrl::CtrlButton* GetUpdatesButton() const { return m_updatesButton.get(); }
    VCtrl::CtrlButtonGroup* GetPageGroup() const { return m_pageGroup.get(); }

private:
    void Send(int command);

    VFoundation::VObjectRef<VCtrl::CtrlButton> m_updatesButton;
    VFoundation::VObjectRef<VCtrl::CtrlButtonGroup> m_pageGroup;
    VCtrl::VWindowDelegate* m_delegate = nullptr;
};
