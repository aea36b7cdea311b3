// The preference-store instructions on real preference files under the
// install root: writes, reads into variables and deletes for all users and
// for the installing user, the record's Registry lines, the construction
// texts, refused writes, and (as root) user-scope work that runs as the user
// on its own thread while another thread writes as root.
#include "FileInstructionTestSupport.h"
#include "PlatformPreferences.h"
#include "RegistryInstructions.h"
#include "VRegistry.h"

#include <atomic>
#include <fstream>
#include <thread>
#include <unistd.h>

using namespace FileInstructionTests;
using VFoundation::Platform::PreferenceScope;

namespace {

constexpr uid_t kNobody = 65534;

uid_t OwnerOf(const std::string& path)
{
    struct stat status {};
    return lstat(path.c_str(), &status) == 0 ? status.st_uid : uid_t(-1);
}

class Preferences : public FileInstructionTest
{
public:
    void SetUp() override
    {
        FileInstructionTest::SetUp();
        static int s_domains = 0;
        m_domain = "com.vendrasil.RegTest" + std::to_string(++s_domains);
    }

    // The value stored for all users (user false) or for the thread's user.
    std::string Stored(const std::string& key, bool user = false, const std::string& domain = "") const
    {
        VFoundation::SString value("<none>");
        VFoundation::VRegistry(domain.empty() ? m_domain.c_str() : domain.c_str())
            .ReadStringForKeyInScope(key.c_str(), value, user);
        return value.StdString();
    }

    std::string MachineFile() const { return EngineTests::InstallRoot() + "/usr/local/etc/preferences/" + m_domain + ".xml"; }

    // The Registry lines of the last run's record.
    std::vector<std::string> RegistryLines() const
    {
        std::ifstream record(P("@/logs/Run" + std::to_string(m_runs) + "_uninstaller.tuv"));
        std::vector<std::string> lines;
        for (std::string line; std::getline(record, line);)
            if (line.rfind("[Registry]", 0) == 0) lines.push_back(line);
        return lines;
    }

    // The line with "%D" made the test's domain.
    RunResult RunWith(const std::string& line)
    {
        std::string text = line;
        for (size_t at = text.find("%D"); at != std::string::npos; at = text.find("%D"))
            text.replace(at, 2, m_domain);
        return RunLine(text);
    }

    std::string m_domain;
};

TEST_F(Preferences, WriteReadAndDeleteForAllUsers)
{
    Variable("TARGET", "before");
    Variable("WHERE", "C:\\Data");
    RunResult run = RunWith("WriteRegistryEntry, $WHERE$, %D, Path");
    EXPECT_TRUE(run.result);
    EXPECT_EQ(run.rows, (std::vector<std::string> {"+WriteRegistry. Key=Path, value=C:/Data"}));
    EXPECT_EQ(RegistryLines(), (std::vector<std::string> {"[Registry]," + m_domain + ",Path,C:/Data,machine"}));
    EXPECT_EQ(Stored("Path"), "C:/Data");
    EXPECT_TRUE(fs::exists(MachineFile())) << "all users' values lie under the install root";

    run = RunWith("ReadRegistryEntry, TARGET, %D, Path");
    EXPECT_TRUE(run.result);
    EXPECT_TRUE(run.rows.empty());
    EXPECT_EQ(m_parser.FindVariable("TARGET")->value.StdString(), "C:/Data");

    run = RunWith("DeleteRegistryEntry, %D, Path, user, extra");
    EXPECT_TRUE(run.result) << "four arguments: the scope is not read, so all users";
    EXPECT_EQ(run.rows, (std::vector<std::string> {"+DeleteRegistry. Key=Path"}));
    EXPECT_EQ(Stored("Path"), "<none>");

    m_parser.FindVariable("TARGET")->SetValue("kept");
    run = RunWith("ReadRegistryEntry, TARGET, %D, Path, machine");
    EXPECT_TRUE(run.result) << "nothing stored is no failure";
    EXPECT_EQ(m_parser.FindVariable("TARGET")->value.StdString(), "kept");

    run = RunWith("ReadRegistryEntry, NOSUCH, %D, Path");
    EXPECT_FALSE(run.result);
    EXPECT_EQ(run.rows, (std::vector<std::string> {"-ReadRegistry. Variable NOSUCH doesnt exist"}));

    run = RunWith("DeleteRegistryEntry, %D, Path");
    EXPECT_TRUE(run.result) << "a key that is not there is gone";
}

TEST_F(Preferences, OptionWordsAndTheRecordLine)
{
    // Tests run as root: user scope needs a user to act as, so these stay
    // with all users and check only the value and the record.
    struct Case
    {
        const char* line;
        const char* stored;
    };
    const Case cases[] = {
        {"WriteRegistryEntry, C:\\Data, %D, K1, dontalterpath", "C:\\Data"},
        {"WriteRegistryEntry, C:\\Data, %D, K2", "C:/Data"},
        {"WriteRegistryEntry, C:\\Data, %D, K3, DontAlterPath, other", "C:/Data"},
        {"WriteRegistryEntry, a$comma$b$***$c, %D, K4", "a,b,c"},
        {"WriteRegistryEntry, , %D, K5", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        const RunResult run = RunWith(c.line);
        EXPECT_TRUE(run.result);
        const std::string key = std::string(c.line).substr(std::string(c.line).find("%D, ") + 4, 2);
        EXPECT_EQ(Stored(key), c.stored);
        EXPECT_EQ(RegistryLines(), (std::vector<std::string> {"[Registry]," + m_domain + "," + key + "," + c.stored +
                                                              ",machine"}));
    }
    // The record reader takes the value with its commas back whole.
    RunWith("WriteRegistryEntry, x$comma$y, %D, K6");
    UninstallRecord record;
    ASSERT_EQ(ReadUninstallRecord(P("@/logs/Run" + std::to_string(m_runs) + "_uninstaller.tuv"), record),
              UninstallRecordResult::kRead);
    ASSERT_EQ(record.entries.size(), 1u);
    EXPECT_EQ(record.entries[0].value, "x,y");
    EXPECT_FALSE(record.entries[0].userScope);

    auto write = CreateInstructionFromLine("WriteRegistryEntry, v, d, k, user, dontalterpath", &m_parser);
    auto* options = dynamic_cast<CWriteRegistryInstruction*>(write.Get());
    ASSERT_TRUE(options);
    EXPECT_TRUE(options->IsUserScope());
    EXPECT_FALSE(options->AltersPath());
    write = CreateInstructionFromLine("WriteRegistryEntry, v, d, k, dontalterpath, user", &m_parser);
    options = dynamic_cast<CWriteRegistryInstruction*>(write.Get());
    EXPECT_TRUE(options->IsUserScope());
    EXPECT_FALSE(options->AltersPath());
}

TEST_F(Preferences, ARefusedWriteIsAFailureAndNotRecorded)
{
    for (const char* line : {"WriteRegistryEntry, v, .hidden, Key", "WriteRegistryEntry, v, com/vendrasil, Key",
                             "WriteRegistryEntry, v, , Key"})
    {
        SCOPED_TRACE(line);
        const RunResult run = RunLine(line);
        EXPECT_FALSE(run.result);
        ASSERT_EQ(run.rows.size(), 1u);
        EXPECT_EQ(run.rows[0], "-WriteRegistry. Key=Key, value=v");
        EXPECT_TRUE(RegistryLines().empty());
    }
    // A folder the store cannot write: all users' folder replaced by a file.
    const std::string blocked = P("@/blocked");
    TestTools::WriteText(blocked, "a file, not a folder");
    setenv(VFoundation::Platform::kAllUsersPreferencesVariable, (blocked + "/preferences").c_str(), 1);
    const RunResult run = RunWith("WriteRegistryEntry, v, %D, Key");
    unsetenv(VFoundation::Platform::kAllUsersPreferencesVariable);
    EXPECT_FALSE(run.result);
    EXPECT_TRUE(RegistryLines().empty());
}

TEST_F(Preferences, ConstructionTexts)
{
    const std::pair<const char*, const char*> cases[] = {
        {"WriteRegistryEntry, v, root", "There are not enough arguments for the write registry operation to proceed"},
        {"WriteRegistryEntry", "There are not enough arguments for the write registry operation to proceed"},
        {"ReadRegistryEntry, v, root", "There are not enough arguments for the read registry operation to proceed"},
        {"ReadRegistryEntry, v, root, key, user, more",
         "There are too many arguments for the read registry operation to proceed"},
        {"DeleteRegistryEntry, root", "There are not enough arguments for the delete registry operation to proceed"},
    };
    for (const auto& [line, text] : cases)
    {
        SCOPED_TRACE(line);
        try
        {
            CreateInstructionFromLine(line, &m_parser);
            ADD_FAILURE() << "made";
        }
        catch (const VFoundation::VException& error)
        {
            EXPECT_EQ(error.Text().StdString(), text);
        }
    }
    for (const char* line : {"WriteRegistryEntry, v, d, k", "ReadRegistryEntry, v, d, k", "DeleteRegistryEntry, d, k"})
    {
        auto orphan = CreateInstructionFromLine(line, nullptr);
        try
        {
            orphan->Execute();
            ADD_FAILURE() << line;
        }
        catch (const VFoundation::VException& error)
        {
            EXPECT_EQ(error.Text().StdString(), "Parser is NULL. Cannot continue without the parser");
        }
        EXPECT_EQ(orphan->GetProgress(), 0);
    }
}

// A home for nobody under the install root, as the installing user's own.
void PrepareNobodysHome()
{
    chmod(EngineTests::InstallRoot().c_str(), 0755);
    const std::string home = EngineTests::InstallRoot() + "/home/nobody";
    fs::create_directories(home);
    chown(home.c_str(), kNobody, kNobody);
}

TEST_F(Preferences, UserScopeRunsAsTheUserWhileAnotherThreadStaysRoot)
{
    if (geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
    PrepareNobodysHome();
    m_parser.FindVariable("UNAME")->SetValue("nobody");
    const std::string userFile = EngineTests::InstallRoot() + "/home/nobody/.config/preferences/" + m_domain + ".xml";

    constexpr int kWrites = 20;
    std::atomic<bool> go {false};
    std::atomic<int> userWrites {0};
    std::atomic<int> machineWrites {0};
    CInstallScriptParser* parser = &m_parser;
    const std::string domain = m_domain;
    std::thread user([&] {
        while (!go) std::this_thread::yield();
        for (int i = 0; i < kWrites; ++i)
        {
            auto write = CreateInstructionFromLine(
                ("WriteRegistryEntry, u" + std::to_string(i) + ", " + domain + ", Who, user").c_str(), parser);
            if (write->Execute()) ++userWrites;
        }
    });
    std::thread machine([&] {
        while (!go) std::this_thread::yield();
        for (int i = 0; i < kWrites; ++i)
        {
            auto write = CreateInstructionFromLine(
                ("WriteRegistryEntry, m" + std::to_string(i) + ", " + domain + ", Who").c_str(), parser);
            if (write->Execute()) ++machineWrites;
        }
    });
    go = true;
    user.join();
    machine.join();
    EXPECT_EQ(userWrites.load(), kWrites);
    EXPECT_EQ(machineWrites.load(), kWrites);
    ASSERT_TRUE(fs::exists(userFile));
    EXPECT_EQ(OwnerOf(userFile), kNobody);
    EXPECT_EQ(OwnerOf(MachineFile()), 0u);
    EXPECT_EQ(Stored("Who"), "m" + std::to_string(kWrites - 1));

    // Read and delete as the user too; the record says "user".
    Variable("SEEN", "none");
    EXPECT_TRUE(RunWith("ReadRegistryEntry, SEEN, %D, Who, user").result);
    EXPECT_EQ(m_parser.FindVariable("SEEN")->value.StdString(), "u" + std::to_string(kWrites - 1));
    RunResult run = RunWith("WriteRegistryEntry, a$comma$b, %D, Other, user");
    EXPECT_TRUE(run.result);
    EXPECT_EQ(RegistryLines(), (std::vector<std::string> {"[Registry]," + m_domain + ",Other,a,b,user"}));
    run = RunWith("DeleteRegistryEntry, %D, Who, user");
    EXPECT_TRUE(run.result);
    EXPECT_TRUE(RunWith("ReadRegistryEntry, SEEN, %D, Who, user").result);
    EXPECT_EQ(m_parser.FindVariable("SEEN")->value.StdString(), "u" + std::to_string(kWrites - 1))
        << "deleted: the variable keeps its value";
    EXPECT_EQ(Stored("Who"), "m" + std::to_string(kWrites - 1)) << "all users' value is apart";
    EXPECT_EQ(OwnerOf(userFile), kNobody);
}

TEST_F(Preferences, AsRootAUserThatCannotBeActedAsTouchesNothing)
{
    if (geteuid() != 0) GTEST_SKIP() << "the refusal is for a process running as root";
    m_parser.FindVariable("UNAME")->SetValue("no-such-user-here");
    Variable("SEEN", "before");
    const std::string rootsOwn = VFoundation::Platform::PreferenceFilePath(PreferenceScope::kCurrentUser, m_domain);

    RunResult run = RunWith("WriteRegistryEntry, v, %D, Key, user");
    EXPECT_FALSE(run.result);
    EXPECT_EQ(run.rows,
              (std::vector<std::string> {"-WriteRegistry. Key=Key, value=v: cannot act as user no-such-user-here"}));
    EXPECT_TRUE(RegistryLines().empty());
    run = RunWith("ReadRegistryEntry, SEEN, %D, Key, user");
    EXPECT_FALSE(run.result);
    EXPECT_EQ(run.rows, (std::vector<std::string> {"-ReadRegistry. Key=Key: cannot act as user no-such-user-here"}));
    run = RunWith("DeleteRegistryEntry, %D, Key, user");
    EXPECT_FALSE(run.result);
    EXPECT_EQ(run.rows, (std::vector<std::string> {"-DeleteRegistry. Key=Key: cannot act as user no-such-user-here"}));

    EXPECT_FALSE(fs::exists(rootsOwn));
    EXPECT_FALSE(fs::exists(MachineFile()));
    EXPECT_FALSE(fs::exists(EngineTests::InstallRoot() + "/home/no-such-user-here"));
    EXPECT_EQ(m_parser.FindVariable("SEEN")->value.StdString(), "before");

    // No UNAME at all: still not done as root.
    m_parser.FindVariable("UNAME")->name = "NOT_UNAME";
    run = RunWith("WriteRegistryEntry, v, %D, Key, user");
    EXPECT_FALSE(run.result);
    EXPECT_EQ(run.rows,
              (std::vector<std::string> {"-WriteRegistry. Key=Key, value=v: cannot act as user: UNAME is not defined"}));
    EXPECT_FALSE(fs::exists(rootsOwn));
}

} // namespace
