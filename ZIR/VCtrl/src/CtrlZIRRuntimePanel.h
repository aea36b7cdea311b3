#pragma once
// The tabbed panel of the runtime window: a row of tab buttons over the
// pages, "Objects" always first, then the pages the opener adds. Editor
// thread.

#include "CtrlPanel.h"

namespace VCtrl {

class CtrlButtonGroup;
class CtrlRoot;
class CtrlTabPanel;

class CtrlZIRRuntimePanel : public CtrlPanel
{
public:
    V_DECLARE_CLASS(CtrlZIRRuntimePanel)

    explicit CtrlZIRRuntimePanel(VClass* cls = nullptr);
    ~CtrlZIRRuntimePanel() override;

    // Appends the page; its tab reads the title.
    void AddCustomPanel(CtrlPanel* panel, const VFoundation::SString& title);
    // Hands the root, unowned, to the pages present now that follow one.
    void SetRootToTrack(CtrlRoot* root);

    CtrlTabPanel* GetTabPanel() const { return m_tabPanel.get(); }
    CtrlButtonGroup* GetTabButtonGroup() const { return m_tabButtons.get(); }

private:
    VObjectRef<CtrlTabPanel> m_tabPanel;
    VObjectRef<CtrlButtonGroup> m_tabButtons;
};

} // namespace VCtrl
