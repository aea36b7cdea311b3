// The product manager's paths on the test's HOME and its lock-free log:
// fresh per run, lines from many threads, a full ring, a log that cannot open.
#include "BracklinFixture.h"

#include "Bracklin.h"
#include "LogFile.h"
#include "Paths.h"
#include "VHostArchitecture.h"
#include "VRegistry.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <sstream>
#include <thread>
#include <vector>

using namespace BracklinTest;
using VFoundation::SString;

namespace {

int Mode(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

std::string HostFactsStart()
{
    SString facts;
    VFoundation::VHostArchitecture::DumpFixedHostPropertiesToString(facts, true);
    return facts.StdString().substr(0, 40);
}

// Sets (or, with null, unsets) a variable for a scope.
class ScopedVariable
{
public:
    ScopedVariable(const char* name, const char* value) : m_name(name)
    {
        const char* old = std::getenv(name);
        m_had = old != nullptr;
        if (old) m_old = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedVariable()
    {
        if (m_had) setenv(m_name.c_str(), m_old.c_str(), 1);
        else unsetenv(m_name.c_str());
    }

private:
    std::string m_name, m_old;
    bool m_had = false;
};

class PathsTest : public BundleTest
{
};

} // namespace

TEST_F(PathsTest, EveryPathOfTheTableAndOnlyTheSystemPathIsMade)
{
    // Folders of this test's own, whatever ran before in the process.
    const std::string data = Home() + "/paths-data";
    const std::string state = Home() + "/paths-home/.local/state";
    const ScopedVariable dataHome("XDG_DATA_HOME", data.c_str());
    const ScopedVariable home("HOME", (Home() + "/paths-home").c_str());
    const ScopedVariable stateHome("XDG_STATE_HOME", nullptr);
    const std::string system = data + "/Vendrasil/Bracklin";
    ASSERT_FALSE(fs::exists(data + "/Vendrasil"));

    struct Row
    {
        const char* name;
        SString (*path)();
        std::string expected;
    } rows[] = {
        {"resources", &Paths::GetResourcesFolder, Resources()},
        {"languages", &Paths::GetLanguageFolder, Resources() + "/Languages"},
        {"name map", &Paths::GetNameMapSystemPath, Resources() + "/NameMap.xml"},
        {"log folder", &Paths::GetLogFileFolder, state + "/Vendrasil"},
        {"log", &Paths::GetLogFilePath, state + "/Vendrasil/Vendrasil Bracklin.log"},
        {"history", &Paths::GetHistoryFilePath, state + "/Vendrasil/History.log"},
        {"user name map", &Paths::GetNameMapUserPath, system + "/NameMap.xml"},
        {"running downloads", &Paths::GetRunningDownloadsPath, system + "/RunningDownloads"},
        {"scrape", &Paths::GetScrapeDownloadsPath, system + "/ScrapeURL"},
        {"system", &Paths::GetSystemPath, system},
    };
    for (const Row& row : rows) EXPECT_EQ(row.path().StdString(), row.expected) << row.name;

    // Only the chain of the system path is made, private to the user.
    EXPECT_EQ(Mode(data + "/Vendrasil"), 0700);
    EXPECT_EQ(Mode(system), 0700);
    for (const char* never : {"/NameMap.xml", "/RunningDownloads", "/ScrapeURL"})
        EXPECT_FALSE(fs::exists(system + never)) << never;
    EXPECT_FALSE(fs::exists(state + "/Vendrasil"));
}

TEST_F(PathsTest, DownloadsPathFromTheSettingOrTheDownloadsFolderNeverMade)
{
    VFoundation::VRegistry settings{SString(Bracklin::kPreferenceDomain)};
    settings.DeletePreferenceValue("DownloadLocation");
    const std::string folder = Home() + "/Fetched";
    WriteAll(std::string(std::getenv("XDG_CONFIG_HOME")) + "/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n");
    EXPECT_EQ(Paths::GetDownloadsPath().StdString(), folder + "/Vendrasil");
    EXPECT_FALSE(fs::exists(folder + "/Vendrasil"));

    settings.WriteStringForKey("DownloadLocation", "/music/Vendrasil downloads");
    EXPECT_EQ(Paths::GetDownloadsPath().StdString(), "/music/Vendrasil downloads");
    settings.DeletePreferenceValue("DownloadLocation");
}

class LogTest : public BundleTest
{
protected:
    void SetUp() override
    {
        BundleTest::SetUp();
        setenv("XDG_STATE_HOME", (Home() + "/state").c_str(), 1);
    }
};

TEST_F(LogTest, EachRunStartsAFreshLogBelowTheHostFactsInAPrivateFolder)
{
    {
        LogFile log;
        log.AddStringToLogFile("first run");
        log.FlushLogFile();
    }
    {
        LogFile log;
        log.AddStringToLogFile("second run, line 1");
        log.AddStringToLogFile("second run: 100% ✓ «line» 2");
    }
    const std::string text = LogText();
    EXPECT_EQ(text.rfind(HostFactsStart(), 0), 0u) << text;
    EXPECT_EQ(text.find("first run"), std::string::npos);
    const std::string tail = "\nsecond run, line 1\nsecond run: 100% ✓ «line» 2\n";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    EXPECT_EQ(Mode(Paths::GetLogFileFolder().StdString()), 0700);
}

TEST_F(LogTest, LinesFromEightThreadsAllArriveOnce)
{
    LogFile log;
    const size_t header = LogText().size();
    // Together below the ring's capacity, so none may be dropped, while the
    // main thread writes the ring out beside the pushers.
    constexpr int kThreads = 8, kLines = 30;
    std::atomic<int> running{kThreads};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kLines; ++i)
            {
                char line[32];
                std::snprintf(line, sizeof line, "t%d %d", t, i);
                log.AddStringToLogFile(line);
            }
            running.fetch_sub(1);
        });
    while (running.load() > 0)
    {
        log.FlushLogFile();
        std::this_thread::yield();
    }
    for (std::thread& thread : threads) thread.join();
    log.FlushLogFile();

    std::istringstream lines(LogText().substr(header));
    std::vector<std::vector<int>> seen(kThreads, std::vector<int>(kLines, 0));
    std::string line;
    int count = 0;
    while (std::getline(lines, line))
    {
        int thread = -1, index = -1;
        ASSERT_EQ(std::sscanf(line.c_str(), "t%d %d", &thread, &index), 2) << line;
        ASSERT_GE(thread, 0);
        ASSERT_LT(thread, kThreads);
        ASSERT_GE(index, 0);
        ASSERT_LT(index, kLines);
        EXPECT_EQ(++seen[size_t(thread)][size_t(index)], 1) << "twice: " << line;
        ++count;
    }
    EXPECT_EQ(count, kThreads * kLines);
}

TEST_F(LogTest, BeyondTheRingBeforeAFlushTheLaterLinesAreDropped)
{
    LogFile log;
    const size_t header = LogText().size();
    for (unsigned long i = 0; i <= LogFile::kCapacity; ++i) log.AddStringToLogFile(std::to_string(i).c_str());
    log.FlushLogFile();
    std::string expected;
    for (unsigned long i = 0; i < LogFile::kCapacity; ++i) expected += std::to_string(i) + "\n";
    EXPECT_EQ(LogText().substr(header), expected);
}

TEST_F(LogTest, LinesPushedWhileTheFileCannotOpenStayQueued)
{
    // A file where the log's folder would be: the folder cannot be made.
    WriteAll(Home() + "/blocked", "not a folder");
    setenv("XDG_STATE_HOME", (Home() + "/blocked").c_str(), 1);
    LogFile log;
    EXPECT_FALSE(log.IsOpen());
    log.AddStringToLogFile("kept 1");
    log.AddStringToLogFile("kept 2");
    log.FlushLogFile();
    log.ReopenFile();
    EXPECT_FALSE(log.IsOpen());

    setenv("XDG_STATE_HOME", (Home() + "/state").c_str(), 1);
    log.OpenLogFile();
    ASSERT_TRUE(log.IsOpen());
    log.FlushLogFile();
    const std::string text = LogText();
    EXPECT_EQ(text.substr(text.size() - 14), "kept 1\nkept 2\n");

    // Closed and reopened: appended below what is there.
    log.CloseFile();
    log.AddStringToLogFile("after reopening");
    log.ReopenFile();
    log.FlushLogFile();
    EXPECT_EQ(LogText(), text + "after reopening\n");
}
