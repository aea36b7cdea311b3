// The bench of the waveform, slicer and sampler pages, proved on the real
// instrument: the pinned clock and zone behind the dates, the wait for a
// page's job server, and the seam a page's destructor relies on (a page
// that unregistered is never reached by the housekeeping thread's drain).
#include "SliceEditorTestSupport.h"

#include "MessageType.h"
#include "VJob.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace TorvaTest {
namespace {

namespace MT = MessageType;
using Main = VMessaging::TMessage<6, 3>;

class SliceBench : public SliceEditorBench
{
};

TEST_F(SliceBench, DatesFollowThePinnedClockInThePinnedZone)
{
    EXPECT_STREQ(VFoundation::VDate::NowAsString("%Y-%m-%d").CString(), "2023-11-14");
    EXPECT_STREQ(VFoundation::VDate::NowAsString("%H-%M-%S").CString(), "22-13-20");
    SetNow(kDefaultNow + 2 * 3600);
    EXPECT_STREQ(VFoundation::VDate::NowAsString("%Y-%m-%d").CString(), "2023-11-15");
    EXPECT_STREQ(VFoundation::VDate::NowAsString("%H-%M-%S").CString(), "00-13-20");
}

TEST_F(SliceBench, JobWaitReturnsOnceTheServersJobsHaveRunAndNotBefore)
{
    VFoundation::VJobServer server("Slice server", 20, 1);
    ASSERT_TRUE(server.StartServer());
    std::atomic<int> ran{0};
    for (int i = 0; i < 3; ++i)
    {
        auto job = VFoundation::MakeRef<VFoundation::VLambdaJob<int>>(
            nullptr, [&ran](int&, std::atomic<float>&, std::atomic<bool>&) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                ++ran;
                return true;
            });
        job->SetPriority(2);
        ASSERT_TRUE(server.AddJobBlocking(VFoundation::VObjectRefCast<VFoundation::VJob>(job), false));
    }
    EXPECT_TRUE(JobWait(&server));
    EXPECT_EQ(ran.load(), 3);
    EXPECT_EQ(server.CountJobs(), 0u);
    EXPECT_TRUE(JobWait(&server)) << "an idle server needs no wait";
    server.StopServer();
}

// A page registers for the editor-side notices and is destroyed with the
// window closed; the housekeeping thread then drains: nothing reaches the
// freed page (ASan finds a call), while a handler that stays still hears it.
TEST_F(SliceBench, AnUnregisteredPageIsNotReachedByTheHousekeepingDrain)
{
    struct Page : VMessaging::IMessageHandler
    {
        void HandleMessage(VMessaging::Message*) override { ++heard; }
        int heard = 0;
    };
    auto* page = new Page;
    m_port->RegisterHandler(Main::TheClass(), page, m_port->EditorHandlers());
    m_port->editorMessagingEnabled = true;
    ASSERT_TRUE(m_port->PostGlobalMessageToEditor(MT::e_updateModifiers, {true, false}));
    m_torva->RunEditorTick();
    EXPECT_EQ(page->heard, 1) << "a registered page hears the notice";
    {
        std::lock_guard<std::recursive_mutex> editor(m_torva->EditorMutex());
        m_port->UnregisterHandler(Main::TheClass(), page);
        delete page;
    }
    m_notices.notices.Clear();
    ASSERT_TRUE(m_port->PostGlobalMessageToEditor(MT::e_updateModifiers, {false, true}));
    std::thread housekeeping([this] { m_torva->RunEditorTick(); });
    housekeeping.join();
    EXPECT_EQ(m_notices.notices.CountOf(MT::e_updateModifiers), 1) << "the bench's own handler still hears it";
}

} // namespace
} // namespace TorvaTest
