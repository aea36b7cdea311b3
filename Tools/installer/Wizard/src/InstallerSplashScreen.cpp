/*
 * Shows a picture in a borderless window while the owner window is hidden, and takes it down after
 * a timeout or a click. MakeAndShowSplash loads the image, builds the window and calls ShowSplash,
 * which hides the owner, shows the splash and restarts the stopwatch. ATC_Tick and the image's
 * mouse listener both end in Close, which hides the window and tells the delegate. The constructor
 * looks the delegate up from g_owner, so the owner has to be set before a splash is made.
 */
#include "InstallerSplashScreen.h"

#include "CtrlEvent.h"
#include "CtrlRoot.h"
#include "ShowSplashScreenInstruction.h"
#include "VException.h"
#include "VWindowAttributes.h"
#include "X11Window.h"

using VCtrl::CtrlImageView;
using VCtrl::TRect;
using VCtrl::TSize;
using VFoundation::VObjectRef;

// No factory: a splash is never made without its picture.
V_IMPLEMENT_ABSTRACT_CLASS(CInstallerSplashScreen, VCtrl::VWindow)

namespace {

VCtrl::VWindow* g_owner = nullptr;

} // namespace

void SetSplashScreenOwner(VCtrl::VWindow* owner)
{
    g_owner = owner;
}

VCtrl::VWindow* GetSplashScreenOwner()
{
    return g_owner;
}

CInstallerSplashScreen::CInstallerSplashScreen(const VObjectRef<VCtrl::VImage>& image, int timeoutMs)
    : VWindow(nullptr, TheClass()), VCtrl::CAutoTimerCallback(1), m_stopWatch(true), m_image(image),
      m_timeout(timeoutMs)
{
    if (!m_image)
        throw VFoundation::VException(0, nullptr, "Image is NULL, cannot construct a splash screen with no image!",
                                      -1);
    SetWindowDelegate(this);
    const VCtrl::VWindowAttributes attributes(
        "SplashScreen", VCtrl::VWindowAttributes::kBorderlessWindow2,
        TRect<int>(0, 0, static_cast<int>(m_image->GetWidth()), static_cast<int>(m_image->GetHeight())), 0,
        TSize<int>(-1, -1));
    InitialiseWindow(attributes, false);
    // Window managers keep a splash above the rest and out of the task list.
    if (auto* host = static_cast<VFoundation::Platform::X11::TopLevelWindow*>(GetWindowHandle()))
        host->SetWindowType("_NET_WM_WINDOW_TYPE_SPLASH");
    CenterWindow();
    // Null when no owner is set or the owner does not implement the delegate; Close then just
    // hides the window.
    m_delegate = dynamic_cast<CInstallerSplashScreenDelegate*>(g_owner);
    StartTimerCallbacks();
}

CInstallerSplashScreen::~CInstallerSplashScreen()
{
    StopTimerCallbacks();
    // The window is our own delegate: nothing may call it once we are going.
    SetWindowDelegate(nullptr);
}

bool CInstallerSplashScreen::CreateControls()
{
    VCtrl::CtrlRoot* root = GetRootControl();
    if (!root) return false;
    m_imageView = VFoundation::MakeRef<CtrlImageView>();
    m_imageView->SetImage(m_image);
    m_imageView->m_imageAlpha = 1.0f;
    m_imageView->Init(0, TRect<int>(0, 0, root->GetRect().width, root->GetRect().height), root);
    m_imageView->SetListener(VCtrl::CtrlEvent::eMouseLButtonDown, [this](const VCtrl::CtrlEvent&) { Close(); });
    m_imageView->Invalidate();
    return true;
}

void CInstallerSplashScreen::Close()
{
    HideVWindow();
    if (m_delegate) m_delegate->SplashScreenClosed();
}

void CInstallerSplashScreen::ATC_Tick()
{
    // Close hides the window, so later ticks stop here and the delegate is not told again.
    if (!IsWindowVisible()) return;
    // The timeout is in milliseconds, the limit in seconds: -1 becomes 5000 / 1000.0 = 5.0, and
    // 1500 becomes 1.5.
    const double limit = (m_timeout == -1 ? kDefaultTimeoutMs : m_timeout) / 1000.0;
    if (m_stopWatch.GetElapsedTime() > limit) Close();
}

bool CInstallerSplashScreen::ShowSplash()
{
    if (g_owner) g_owner->HideVWindow();
    const bool shown = ShowVWindow();
    if (m_imageView) m_imageView->Invalidate();
    // Restarted after the window is up, so time spent loading and building is not taken from the
    // display time.
    m_stopWatch.RestartTimer();
    return shown;
}

namespace {

bool MakeAndShowSplash(const VFoundation::SString& imagePath, int32_t timeoutMs, VObjectRef<VFoundation::VObject>& splash)
{
    const VObjectRef<VCtrl::VImage> image = VCtrl::VImage::LoadImage(imagePath);
    if (!image) return false;
    const auto window = VFoundation::MakeRef<CInstallerSplashScreen>(image, timeoutMs);
    // Handed over before showing, so the caller holds the window even when ShowSplash answers
    // false.
    splash = window;
    return window->ShowSplash();
}

} // namespace

void RegisterInstallerSplashScreenFactory()
{
    SetSplashScreenFactory(&MakeAndShowSplash);
}
