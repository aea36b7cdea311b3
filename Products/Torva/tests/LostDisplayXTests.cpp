// The X server going away under an open editor, through the real plug-in in
// the dlopen host: the host process lives on, plays a block, saves its chunk,
// and opens the editor again once a new server is there. The scenario runs
// in a process of its own, on servers of its own, which it kills.
#include <gtest/gtest.h>

#include "ToolRunner.h"
#include "VST2Interface.h"
#include "VST2TestHost.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

// Last: the X headers define None.
#include "HostWindowProbe.h"
#include "XServerTest.h"

namespace {

using TorvaTest::ChildWindows;
using TorvaTest::WaitFor;

// An Xvfb of this test's own on a free display; $DISPLAY names it.
class OwnXvfb : public TorvaTest::XvfbProcess
{
public:
    OwnXvfb()
    {
        if (Running()) setenv("DISPLAY", DisplayName().c_str(), 1);
    }
};

// The test's own connection must outlive its server too: Xlib's default
// I/O error handler, and its exit handler, would end the process.
int QuietIOError(Display*)
{
    return 0;
}
void KeepGoing(Display*, void*) {}

// Opens the editor in a new host window on the current $DISPLAY and waits
// for our child window there.
bool OpenEditor(TorvaTest::VST2TestHost& host, TorvaTest::XTestClient& client)
{
    const Window parent = client.MakeWindow(0, 0, 1400, 850);
    host.Dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(parent));
    return WaitFor(
        [&] {
            host.Dispatch(effEditIdle);
            return ChildWindows(client.GetDisplay(), parent).size() == 1;
        },
        client);
}

} // namespace

// The child half of the next test: run by it as a process of its own.
TEST(XServerLostDisplayChild, TheHostLivesOnAndTheEditorOpensOnANewServer)
{
    const char* report = std::getenv("TORVA_LOST_DISPLAY_REPORT");
    if (!report) GTEST_SKIP() << "run by XServerLostDisplay.TheHostProcessOutlivesItsXServer";
    std::ofstream out(report);
    // The server of this process's other tests is not ours to kill.
    OwnXvfb first;
    ASSERT_TRUE(first.Running());
    TorvaTest::VST2TestHost host;
    std::string error;
    ASSERT_TRUE(host.Load(TORVA2_BINARY, &error)) << error;
    ASSERT_NE(host.Instantiate(), nullptr);
    host.Start(44100.0f, 256);
    {
        TorvaTest::XTestClient client;
        XSetIOErrorHandler(&QuietIOError);
        XSetIOErrorExitHandler(client.GetDisplay(), &KeepGoing, nullptr);
        ASSERT_TRUE(OpenEditor(host, client));
        out << "opened|";
        out.flush();
        // Test processes beside this one start servers meanwhile and may
        // be given the dead one's number: the host must find none there.
        unsetenv("DISPLAY");
        first.Kill();
        // The editor's idle meets the dead connection.
        for (int i = 0; i < 5; ++i) host.Dispatch(effEditIdle);
        out << "idled|";
        out.flush();
        host.ProcessReplacing(256);
        out << "played|";
        const std::vector<unsigned char> chunk = host.GetChunk(false);
        EXPECT_FALSE(chunk.empty());
        out << (chunk.empty() ? "no chunk|" : "saved|");
        host.Dispatch(effEditClose);
        out << "closed|";
        out.flush();
    }
    OwnXvfb second;
    ASSERT_TRUE(second.Running());
    {
        TorvaTest::XTestClient client;
        ASSERT_TRUE(OpenEditor(host, client));
        out << "reopened|";
        host.Dispatch(effEditClose);
    }
    host.ProcessReplacing(256);
    host.Stop();
    host.Close();
    out << "done";
}

TEST(XServerLostDisplay, TheHostProcessOutlivesItsXServer)
{
    if (!TorvaTest::XvfbInstalled()) GTEST_SKIP() << "Xvfb is not installed (package xvfb)";
    const std::string report = TestTools::TempPath("lost-display.txt");
    std::remove(report.c_str());
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof(self) - 1), 0);
    setenv("TORVA_LOST_DISPLAY_REPORT", report.c_str(), 1);
    const int status =
        TestTools::Run({self, "--gtest_filter=XServerLostDisplayChild.TheHostLivesOnAndTheEditorOpensOnANewServer"});
    unsetenv("TORVA_LOST_DISPLAY_REPORT");
    EXPECT_EQ(status, 0) << "the host process ended: " << TestTools::ReadText(report);
    EXPECT_EQ(TestTools::ReadText(report), "opened|idled|played|saved|closed|reopened|done");
}
