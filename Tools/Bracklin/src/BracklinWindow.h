#pragma once
// The product manager's one window: so far a plain window titled "Bracklin"
// whose close ends the event loop, and which writes the log out on every
// user-interface tick. Main thread.

#include "CAutoTimerCallback.h"
#include "VWindow.h"
#include "VWindowDelegate.h"

#include <memory>

namespace VCtrl {
class CtrlToolTip;
}

class BracklinWindow : public VCtrl::VWindowDelegate, public VCtrl::CAutoTimerCallback
{
public:
    static constexpr int kWidth = 900;
    static constexpr int kHeight = 600;

    BracklinWindow();
    ~BracklinWindow() override;
    BracklinWindow(const BracklinWindow&) = delete;
    BracklinWindow& operator=(const BracklinWindow&) = delete;

    // Makes and shows the window; false when there is no display.
    bool Open();
    virtual void ShowMultipleVersionsDialog() {}
    // Gives the tooltip to the root control; null takes it back.
    void SetToolTip(VCtrl::CtrlToolTip* toolTip);
    VCtrl::VWindow* GetWindow() const { return m_window.get(); }

    bool WindowClosed(VCtrl::VWindow*) override;
    void ATC_Tick() override;

    static BracklinWindow* ms_appWindow;

private:
    std::unique_ptr<VCtrl::VWindow> m_window;
    VCtrl::CtrlToolTip* m_toolTip = nullptr;
};

// Makes, furnishes and shows the main window; the arguments are not used.
BracklinWindow* GetBracklinWindow(int argc, char** argv);
