#pragma once
// The browser page, shown for its controller. Stand-in: it counts its calls
// and draws its page name (see STANDINS.md). Editor thread.

#include "CtrlPanel.h"
#include "EditorDelegateUser.h"
#include "StubCalls.h"

class BrowserController;

class Browser : public VCtrl::CtrlPanel, public EditorDelegateUser
{
public:
    V_DECLARE_CLASS(Browser)

    Browser();
    ~Browser() override;

    void SetDelegate(IEditorDelegate* delegate) override
    {
        EditorDelegateUser::SetDelegate(delegate);
        m_calls.Count("SetDelegate");
    }
    void SetController(BrowserController* controller)
    {
        m_controller = controller;
        m_calls.Count("SetController");
    }
    BrowserController* GetController() const { return m_controller; }
    // Whether the advanced search pane shows (the header's menu ticks it).
    bool IsSearchPaneOpen() const { return m_searchPaneOpen; }
    void SetSearchPaneOpen(bool open)
    {
        m_searchPaneOpen = open;
        m_calls.Count("SetSearchPaneOpen");
    }

    void Draw(VCtrl::GraphicsContext& context) override;
    int GetCallCount(const char* operation) const { return m_calls.Get(operation); }

private:
    StubCalls m_calls;
    BrowserController* m_controller = nullptr;
    bool m_searchPaneOpen = false;
};
