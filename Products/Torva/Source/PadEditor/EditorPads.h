#pragma once
// The pads panel ("PadsPanel" in the root skin). Stand-in: it counts its calls
// and draws its page name (see STANDINS.md). Editor thread.

#include "CtrlPanel.h"
#include "EditorDelegateUser.h"
#include "StubCalls.h"

class BrowserController;

class EditorPads : public VCtrl::CtrlPanel, public EditorDelegateUser
{
public:
    V_DECLARE_CLASS(EditorPads)

    EditorPads();
    ~EditorPads() override;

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
    void SetWaveDisplay(VCtrl::Ctrl* display)
    {
        m_waveDisplay = display;
        m_calls.Count("SetWaveDisplay");
    }
    void PostMessagingInitialized() { m_calls.Count("PostMessagingInitialized"); }
    void ATC_Tick_After_Messages() { m_calls.Count("ATC_Tick_After_Messages"); }
    BrowserController* GetBrowserDelegate() const { return m_browser; }
    VCtrl::Ctrl* GetWaveDisplay() const { return m_waveDisplay; }

    void Draw(VCtrl::GraphicsContext& context) override;
    int GetCallCount(const char* operation) const { return m_calls.Get(operation); }

private:
    StubCalls m_calls;
    BrowserController* m_browser = nullptr;
    VCtrl::Ctrl* m_waveDisplay = nullptr;
};
