#pragma once
// The advanced search pane. Stand-in: it counts StartSpinner and the search
// outcomes it is told of, and draws its name (see STANDINS.md). Editor
// thread, but for the two outcomes, which only count.

#include "CtrlPanel.h"
#include "IBrowserSearchDelegate.h"
#include "StubCalls.h"

class BrowserSearchPane : public VCtrl::CtrlPanel, public IBrowserSearchDelegate
{
public:
    V_DECLARE_CLASS(BrowserSearchPane)

    BrowserSearchPane();
    ~BrowserSearchPane() override;

    // Shows the searching state.
    void StartSpinner() { m_calls.Count("StartSpinner"); }

    // Search thread: only counted.
    void SearchCompleted(VFoundation::VObjectRef<BrowserSearchJob>&) override { m_calls.Count("SearchCompleted"); }
    void SearchAborted(VFoundation::VObjectRef<BrowserSearchJob>&) override { m_calls.Count("SearchAborted"); }

    void Draw(VCtrl::GraphicsContext& context) override;
    int GetCallCount(const char* operation) const { return m_calls.Get(operation); }

private:
    StubCalls m_calls;
};
