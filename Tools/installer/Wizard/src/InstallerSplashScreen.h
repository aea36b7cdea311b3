#pragma once
// The picture an install script may show before the wizard: a borderless
// window of the image's size, centred, that hides the wizard while it is up
// and hands back to it when its time is up or the user clicks it. Main
// thread only: made and shown from the {PreRun} list, ticked by the
// toolkit's shared timer.

#include "CAutoTimerCallback.h"
#include "CtrlImageView.h"
#include "VImage.h"
#include "VStopWatch.h"
#include "VWindow.h"
#include "VWindowDelegate.h"

// What the wizard window implements to be told that a splash has closed; it
// shows itself.
class CInstallerSplashScreenDelegate
{
public:
    virtual ~CInstallerSplashScreenDelegate() = default;
    virtual void SplashScreenClosed() = 0;
};

// The wizard window, filled in after it is made and before {PreRun} runs. A
// window that also implements the delegate is told when a splash closes.
// Null empties the slot.
void SetSplashScreenOwner(VCtrl::VWindow* owner);
VCtrl::VWindow* GetSplashScreenOwner();

class CInstallerSplashScreen : public VCtrl::VWindow, public VCtrl::VWindowDelegate, public VCtrl::CAutoTimerCallback
{
public:
    V_DECLARE_CLASS(CInstallerSplashScreen)

    static constexpr int kDefaultTimeoutMs = 5000;

    // timeoutMs -1: five seconds. A null image raises VException.
    CInstallerSplashScreen(const VFoundation::VObjectRef<VCtrl::VImage>& image, int timeoutMs);
    ~CInstallerSplashScreen() override;

    bool CreateControls() override;
    bool WindowClosed(VCtrl::VWindow*) override { return true; }
    // Closes the splash once per showing when its time is up.
    void ATC_Tick() override;

    // Hides the owner, shows the window and starts the time again.
    bool ShowSplash();

    CInstallerSplashScreenDelegate* GetDelegate() const { return m_delegate; }
    VCtrl::CtrlImageView* GetImageView() const { return m_imageView.get(); }
    int GetTimeout() const { return m_timeout; }

private:
    void Close();

    VFoundation::VStopWatch m_stopWatch;
    VFoundation::VObjectRef<VCtrl::CtrlImageView> m_imageView;
    VFoundation::VObjectRef<VCtrl::VImage> m_image;
    int m_timeout;
    CInstallerSplashScreenDelegate* m_delegate = nullptr;
};

// Hands the ShowSplashScreen instruction the factory that loads the picture,
// makes the splash and shows it. Main thread, at start-up.
void RegisterInstallerSplashScreenFactory();
