#pragma once
// The slice page that slides in over the editors. Stand-in: it counts its calls
// and draws its page name (see STANDINS.md). Editor thread.

#include "CtrlPanel.h"
#include "EditorDelegateUser.h"
#include "StubCalls.h"

class AllocationManager;
class BrowserController;

class SlicePanel : public VCtrl::CtrlPanel, public EditorDelegateUser
{
public:
    V_DECLARE_CLASS(SlicePanel)

    SlicePanel();
    ~SlicePanel() override;

    void SetDelegate(IEditorDelegate* delegate) override
    {
        EditorDelegateUser::SetDelegate(delegate);
        m_calls.Count("SetDelegate");
    }
    void SetBrowserDelegate(BrowserController* browser)
    {
        m_browser = browser;
        m_calls.Count("SetBrowserDelegate");
    }
    void SetAllocationManager(AllocationManager* allocation)
    {
        m_allocation = allocation;
        m_calls.Count("SetAllocationManager");
    }
    void ATC_Tick() { m_calls.Count("ATC_Tick"); }
    // The slide-out has ended: the panel leaves its parent.
    void AnimateOutFinished();
    BrowserController* GetBrowserDelegate() const { return m_browser; }
    AllocationManager* GetAllocationManager() const { return m_allocation; }

    void Draw(VCtrl::GraphicsContext& context) override;
    int GetCallCount(const char* operation) const { return m_calls.Get(operation); }

private:
    StubCalls m_calls;
    BrowserController* m_browser = nullptr;
    AllocationManager* m_allocation = nullptr;
};
