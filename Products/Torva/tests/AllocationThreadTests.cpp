// The hand-over between the "Alloc server" worker and the tick, with real
// threads: many short jobs finish while the tick runs on a thread of its own,
// and each job's callback runs exactly once.
#include "AllocationTestSupport.h"

#include "IPathDelegate.h"
#include "ScriptedDialogs.h"

#include <map>
#include <mutex>

namespace AllocTest {
namespace {

// Counts the completed loads it is told about; the tick's thread calls it.
class CountingPaths : public IPathDelegate
{
public:
    void UpdatePath(const VString&, int) override { m_calls.fetch_add(1); }
    int Calls() const { return m_calls.load(); }

private:
    std::atomic<int> m_calls{0};
};

class HubThreads : public HubTest
{
protected:
    VCtrl::ScriptedDialogs m_dialogs;
    CountingPaths m_paths;
};

TEST_F(HubThreads, AThousandShortJobsEachRunTheirCallbackOnceWhileTheTickRunsElsewhere)
{
    constexpr int kJobs = 1000;
    Hub().SetPathDelegate(&m_paths);
    StartAudio();
    std::atomic<bool> stop{false};
    std::thread tick([&] {
        while (!stop.load()) Hub().ATC_Tick();
    });
    // Half fail (a missing file: one alert each), half complete (an empty
    // list: one path notice each).
    for (int i = 0; i < kJobs; ++i)
        if (i % 2)
            Hub().DoLoadAudioFiles({}, false);
        else
            Hub().DoLoadFile(VString(TestTools::TempPath("Gone/" + std::to_string(i) + ".wav").c_str()), 0, 0, 0, -1,
                             false, false, true, false);
    VFoundation::VJobServer* server = Hub().GetJobServer();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while ((server->CountJobs() != 0 || m_paths.Calls() + static_cast<int>(m_dialogs.Calls().size()) < kJobs) &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stop = true;
    tick.join();
    Hub().ATC_Tick();

    EXPECT_EQ(m_paths.Calls(), kJobs / 2);
    std::map<std::string, int> alerts;
    for (const auto& call : m_dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Alert)) ++alerts[call.text];
    EXPECT_EQ(alerts.size(), static_cast<size_t>(kJobs / 2));
    for (const auto& [text, count] : alerts) EXPECT_EQ(count, 1) << text;
    Hub().SetPathDelegate(nullptr);
}

} // namespace
} // namespace AllocTest
