// The splash picture on a display of its own: a borderless window of the
// image's size without decorations that hides the wizard while it is up and
// closes once per showing on its time-out (-1, 0 and 300 ms, the tick driven
// here) or a click, after which the wizard is mapped again; two splashes at
// once; no image. The window needs a display on this platform, so every case
// runs on the test's Xvfb.
#include "CocoaConvert.h"
#include "CocoaConvertX11.h"
#include "CtrlEvent.h"
#include "InstallerSplashScreen.h"
#include "ShowSplashScreenInstruction.h"
#include "VCtrlLibrary.h"
#include "VException.h"
#include "X11Display.h"
// Last: the X headers define None.
#include "XToolkitTest.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

using VCtrl::CocoaConvertX11;
using VCtrl::TRect;
using VCtrl::TSize;
using VCtrl::VWindowAttributes;
using VFoundation::VObjectRef;

namespace {

// Stands for the wizard window: told when a splash closes, it shows itself.
class OwnerWindow : public VCtrl::VWindow, public CInstallerSplashScreenDelegate
{
public:
    // A splash reports its closing through this override. Showing the window here is what brings
    // the wizard back, and the count lets a test tell one report from two.
    void SplashScreenClosed() override
    {
        ++m_closedCount;
        ShowVWindow();
    }
    int m_closedCount = 0;
};

// Registers an owner before each test body, because a splash already holds its delegate when its
// constructor returns. An owner set later would not be the one these tests look for.
class XServerSplash : public TorvaTest::XToolkitTest
{
protected:
    void SetUp() override
    {
        TorvaTest::XToolkitTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so control
        // comes back here. Without this check a window would be made although the base had given
        // up.
        if (IsSkipped() || HasFatalFailure()) return;
        m_owner = VFoundation::MakeRef<OwnerWindow>();
        ASSERT_TRUE(m_owner->InitialiseWindow(
            VWindowAttributes("Installer", VWindowAttributes::kFixedWindow, TRect<int>(50, 50, 300, 200), 0, {-1, -1}),
            true));
        // Only a raw pointer is handed over, so m_owner must keep the window alive for as long as
        // it is registered.
        SetSplashScreenOwner(m_owner.get());
    }
    void TearDown() override
    {
        // The reverse of SetUp: first the raw pointer is withdrawn, then the window is released,
        // and the base is torn down last, while no test window is left to need it.
        SetSplashScreenOwner(nullptr);
        m_owner = nullptr;
        TorvaTest::XToolkitTest::TearDown();
    }

    static VObjectRef<VCtrl::VImage> Picture() { return VFoundation::MakeRef<VCtrl::VImage>(120u, 80u); }

    // Asks through the test's own client, whereas IsWindowVisible asks the window object. The
    // tests compare both views.
    bool Mapped(unsigned long window) { return m_client->IsShown(window); }
    // X requests take effect asynchronously, so the mapped state is waited for and not read once.
    bool PumpUntil(const std::function<bool()>& done) { return PumpWindows(done); }

    VObjectRef<OwnerWindow> m_owner;
};

TEST_F(XServerSplash, ABorderlessWindowOfTheImagesSizeHidesTheOwnerUntilItsTimeIsUp)
{
    // With 300 ms, a tick straight after showing falls inside the time and one after a sleep of
    // 350 ms falls outside it.
    auto splash = VFoundation::MakeRef<CInstallerSplashScreen>(Picture(), 300);
    EXPECT_EQ(splash->GetDelegate(), m_owner.get());
    EXPECT_FALSE(splash->IsWindowVisible()) << "made hidden";
    ASSERT_TRUE(splash->IsCreated());
    EXPECT_EQ(splash->GetContentSize().width, 120);
    EXPECT_EQ(splash->GetContentSize().height, 80);
    EXPECT_EQ(splash->GetWindowTitle().StdString(), "SplashScreen");
    ASSERT_NE(splash->GetImageView(), nullptr);
    EXPECT_EQ(splash->GetImageView()->GetRect().width, 120);

    // X window ids are valid across the whole server, so the client's display can read the
    // properties of a window it did not create.
    const unsigned long id = splash->GetWindowId();
    Display* display = m_client->GetDisplay();
    const Atom motif = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Asks for at most five 32-bit items, the full length of the Motif hints. Xlib allocates the
    // returned data, so it is released with XFree before the pointer is used again.
    ASSERT_EQ(XGetWindowProperty(display, id, motif, 0, 5, False, motif, &type, &format, &count, &after, &data),
              Success);
    ASSERT_EQ(count, 5u);
    // Xlib hands back format 32 properties as an array of long, even where a long has 64 bits, so
    // the cast must be to long and not to a 32-bit type.
    const long* hints = reinterpret_cast<const long*>(data);
    // Bit value 2 in the flags word marks the decorations field as set. Without it the zero in
    // hints[2] would mean nothing.
    EXPECT_EQ(hints[0] & 2, 2) << "decorations given";
    EXPECT_EQ(hints[2], 0) << "no decorations: no title bar";
    XFree(data);
    data = nullptr;
    const Atom windowType = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
    // Up to four atoms are requested although one is expected, so an extra window type would show
    // up in the count.
    ASSERT_EQ(XGetWindowProperty(display, id, windowType, 0, 4, False, XA_ATOM, &type, &format, &count, &after, &data),
              Success);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(*reinterpret_cast<const Atom*>(data), XInternAtom(display, "_NET_WM_WINDOW_TYPE_SPLASH", False));
    XFree(data);

    ASSERT_TRUE(splash->ShowSplash());
    EXPECT_TRUE(splash->IsWindowVisible());
    EXPECT_FALSE(m_owner->IsWindowVisible());
    EXPECT_TRUE(PumpUntil([&] { return Mapped(id) && !Mapped(m_owner->GetWindowId()); }));
    Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    ASSERT_TRUE(XGetGeometry(display, id, &root, &x, &y, &width, &height, &border, &depth));
    EXPECT_EQ(width, 120u);
    EXPECT_EQ(height, 80u);

    splash->ATC_Tick();
    EXPECT_TRUE(splash->IsWindowVisible()) << "before its time";
    // sleep_for waits at least the given time, so the next tick comes at least 50 ms after the
    // time-out.
    std::this_thread::sleep_for(std::chrono::milliseconds(350));
    splash->ATC_Tick();
    EXPECT_FALSE(splash->IsWindowVisible());
    EXPECT_EQ(m_owner->m_closedCount, 1);
    EXPECT_TRUE(m_owner->IsWindowVisible());
    EXPECT_TRUE(PumpUntil([&] { return !Mapped(id) && Mapped(m_owner->GetWindowId()); }));
    // A tick that arrives after closing must not report again, or the count would become 2.
    splash->ATC_Tick();
    EXPECT_EQ(m_owner->m_closedCount, 1) << "told once per showing";

    // Shown again: its time starts again.
    ASSERT_TRUE(splash->ShowSplash());
    // More than 350 ms have passed since the first showing. Had the old start time been kept, this
    // tick would close the splash at once.
    splash->ATC_Tick();
    EXPECT_TRUE(splash->IsWindowVisible());
    std::this_thread::sleep_for(std::chrono::milliseconds(350));
    splash->ATC_Tick();
    EXPECT_EQ(m_owner->m_closedCount, 2);
}

TEST_F(XServerSplash, TimeOutsOfMinusOneAndZeroAndAClick)
{
    auto lasting = VFoundation::MakeRef<CInstallerSplashScreen>(Picture(), -1);
    auto instant = VFoundation::MakeRef<CInstallerSplashScreen>(Picture(), 0);
    auto clicked = VFoundation::MakeRef<CInstallerSplashScreen>(Picture(), 60000);
    // Showing does not wait: all three are up together.
    ASSERT_TRUE(lasting->ShowSplash());
    ASSERT_TRUE(instant->ShowSplash());
    ASSERT_TRUE(clicked->ShowSplash());
    // 400 ms is past the time-out of 0 but well short of 5000 and 60000, so one round of ticks
    // closes exactly one of the three.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    lasting->ATC_Tick();
    instant->ATC_Tick();
    clicked->ATC_Tick();
    EXPECT_TRUE(lasting->IsWindowVisible()) << "-1 is five seconds";
    EXPECT_FALSE(instant->IsWindowVisible()) << "0 closes on the first tick";
    EXPECT_TRUE(clicked->IsWindowVisible());
    EXPECT_EQ(m_owner->m_closedCount, 1) << "the first to close shows the wizard";
    EXPECT_TRUE(m_owner->IsWindowVisible());

    // The listener is fetched and called directly, so no pointer event has to travel through the
    // server. The point (10, 10) lies inside the 120 by 80 picture.
    const auto handler = clicked->GetImageView()->GetListenerForEvent(VCtrl::CtrlEvent::eMouseLButtonDown);
    ASSERT_TRUE(handler);
    handler(VCtrl::CtrlEvent(clicked->GetImageView(), VCtrl::CtrlEvent::eMouseLButtonDown, {10, 10}));
    EXPECT_FALSE(clicked->IsWindowVisible());
    EXPECT_EQ(m_owner->m_closedCount, 2);
    EXPECT_TRUE(lasting->IsWindowVisible());
}

TEST_F(XServerSplash, NoImageIsRefusedAndNoOwnerMeansNobodyIsTold)
{
    try
    {
        // The constructor is expected to throw, so FAIL is reached only when it accepts the empty
        // reference.
        CInstallerSplashScreen splash(VObjectRef<VCtrl::VImage>(), 100);
        FAIL() << "made without an image";
    }
    catch (const VFoundation::VException& error)
    {
        EXPECT_EQ(error.Code(), 0);
        EXPECT_EQ(error.Line(), -1);
        EXPECT_EQ(error.Text().StdString(), "Image is NULL, cannot construct a splash screen with no image!");
    }

    // The owner is withdrawn before the splash is made, so the delegate is null. The window itself
    // stays alive and shown, which lets the test see that nothing hid it.
    SetSplashScreenOwner(nullptr);
    auto splash = VFoundation::MakeRef<CInstallerSplashScreen>(Picture(), 0);
    EXPECT_EQ(splash->GetDelegate(), nullptr);
    ASSERT_TRUE(splash->ShowSplash());
    EXPECT_TRUE(m_owner->IsWindowVisible()) << "nothing hidden without an owner";
    splash->ATC_Tick();
    EXPECT_FALSE(splash->IsWindowVisible());
    EXPECT_EQ(m_owner->m_closedCount, 0);
}

TEST_F(XServerSplash, TheInstructionShowsThePictureThroughTheRegisteredFactory)
{
    const std::filesystem::path picture = std::filesystem::temp_directory_path() / "splash-instruction.png";
    auto image = Picture();
    ASSERT_TRUE(VCtrl::VImage::SaveImage(VFoundation::SString(picture.string().c_str()), image));
    RegisterInstallerSplashScreenFactory();

    // The instruction takes one text, the path and the time-out separated by a comma. When the
    // picture cannot be loaded, Execute answers false and the wizard must stay visible.
    CShowSplashScreenInstruction missing(VFoundation::SString("/nonexistent/splash.png, 0"));
    EXPECT_FALSE(missing.Execute());
    EXPECT_TRUE(m_owner->IsWindowVisible());

    CShowSplashScreenInstruction show(VFoundation::SString((picture.string() + ", 0").c_str()));
    // Even a time-out of 0 closes on a tick, and none has run since Execute returned, so the
    // wizard is still hidden at the next check.
    EXPECT_TRUE(show.Execute());
    EXPECT_FALSE(m_owner->IsWindowVisible()) << "the wizard is hidden while the picture is up";
    // The factory is registered globally, so it is reset here to keep it from reaching later
    // tests.
    SetSplashScreenFactory(nullptr);
    std::filesystem::remove(picture);
}

} // namespace
