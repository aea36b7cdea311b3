#pragma once
// The real product manager under the test's Xvfb: a connection of the
// test's own to find its window by title and to ask it to close.

#include "LauncherProbe.h"
#include "XServerTest.h"

#include <memory>

namespace BracklinTest {

inline int IgnoreXErrors(Display*, XErrorEvent*)
{
    return 0;
}

class XServerBracklin : public TorvaTest::XServerTest
{
protected:
    void SetUp() override
    {
        XServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        XSetErrorHandler(&IgnoreXErrors);
        m_client = std::make_unique<TorvaTest::XTestClient>();
        ASSERT_NE(m_client->GetDisplay(), nullptr);
    }
    Display* D() { return m_client->GetDisplay(); }
    Window WaitForWindow(double seconds = 40.0)
    {
        Window window = 0;
        LauncherProbe::WaitFor([&] { return (window = LauncherProbe::FindWindow(D(), "Bracklin")) != 0; }, seconds);
        return window;
    }
    void Close(Window window) { LauncherProbe::AskToClose(D(), window); }

    std::unique_ptr<TorvaTest::XTestClient> m_client;
};

} // namespace BracklinTest
