#pragma once
// Base of the tests that drive the toolkit's real X windows: the library
// started, a client connection of the test's own to press, move and read
// back with, and the X backend in place of whatever the process had.

#include "XServerTest.h"

#include "CocoaConvert.h"
#include "CocoaConvertX11.h"
#include "VCtrlLibrary.h"
#include "X11Display.h"

#include <functional>
#include <memory>

namespace TorvaTest {

class XToolkitTest : public XServerTest
{
protected:
    void SetUp() override
    {
        XServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        VCtrl::InitializeLibrary();
        ASSERT_NE(VFoundation::Platform::X11::SharedDisplay(), nullptr);
        m_client = std::make_unique<XTestClient>();
        m_previousBackend = VCtrl::CocoaConvert::GetBackend();
        VCtrl::CocoaConvert::SetBackend(&VCtrl::CocoaConvertX11::Shared());
        m_backendSwapped = true;
    }
    void TearDown() override
    {
        if (m_backendSwapped) VCtrl::CocoaConvert::SetBackend(m_previousBackend);
        m_backendSwapped = false;
        m_client.reset();
        if (VCtrl::IsLibraryInitialized()) VCtrl::UninitializeLibrary();
    }

    // Waits for done while the test's connection syncs and every view paints.
    bool PumpWindows(const std::function<bool()>& done, double seconds = 3.0)
    {
        return PumpUntil(done, seconds, [this] {
            m_client->Sync();
            VCtrl::CocoaConvertX11::Shared().PaintAll();
        });
    }
    // Waits for done while the toolkit idles as the application's event
    // loop does: events, the tick pass that hands the roots' invalidations
    // to their views, then the paint. PumpWindows alone never ticks, so a
    // change made after a window's first paint stays off the screen.
    bool IdleWindows(const std::function<bool()>& done, double seconds)
    {
        return PumpUntil(done, seconds, [this] {
            m_client->Sync();
            VCtrl::CocoaConvertX11::Shared().Idle();
        });
    }

    std::unique_ptr<XTestClient> m_client;

private:
    VCtrl::CocoaConvert::Backend* m_previousBackend = nullptr;
    bool m_backendSwapped = false;
};

} // namespace TorvaTest
