// Variables set, paths cut, folders chosen, volumes found and the wizard's
// message line: the cases as one table, the folder chooser through scripted
// dialogs, volumes from an injected mount list and from a mount the test makes.
#include "ApplicationFolders.h"
#include "FileInstructionTestSupport.h"
#include "PlatformVolumes.h"
#include "ScriptedDialogs.h"
#include "SetMessageHandler.h"

#include <cstring>
#include <functional>
#include <sys/mount.h>

using namespace FileInstructionTests;

namespace {

class Variables : public FileInstructionTest
{
public:
    void SetUp() override
    {
        FileInstructionTest::SetUp();
        Variable("TARGET", "old");
        Variable("SOURCE", "/Library/Audio");
        Variable("NAME", "TARGET");
    }

    void TearDown() override { VFoundation::Platform::SetMountInfoPath(""); }

    std::string Target() const { return m_parser.FindVariable("TARGET")->value.StdString(); }
};

struct VariableCase
{
    const char* line;
    const char* value; // TARGET afterwards
    std::vector<std::string> rows;
};

TEST_F(Variables, CopiesAndCutsAsOneTable)
{
    const VariableCase cases[] = {
        {"CopyVariable, TARGET, $SOURCE$/Kits", "/Library/Audio/Kits", {"+CopyVariable. Key=TARGET"}},
        {"CopyVariable, $NAME$, C:\\Kits\\Drums, ignored", "C:/Kits/Drums", {"+CopyVariable. Key=TARGET"}},
        {"CopyVariable, TARGET, a$comma$b", "a,b", {"+CopyVariable. Key=TARGET"}},
        {"RemoveLastPathComponent, TARGET, /Applications/Tool.app", "/Applications", {}},
        {"RemoveLastPathComponent, TARGET, /Tool", "", {}},
        {"RemoveLastPathComponent, TARGET, Tool", "Tool", {}},
        {"RemoveLastPathComponent, TARGET, /a/b/", "/a/b", {}},
        {"RemoveLastPathComponent, $NAME$, $SOURCE$\\Kits", "/Library/Audio", {}},
    };
    for (const VariableCase& c : cases)
    {
        m_parser.FindVariable("TARGET")->SetValue("old");
        const RunResult run = RunLine(c.line);
        EXPECT_TRUE(run.result) << c.line;
        EXPECT_EQ(Target(), c.value) << c.line;
        EXPECT_EQ(run.rows, c.rows) << c.line;
    }
}

TEST_F(Variables, ALineReachedAgainCutsAgainAndCopiesTheCurrentValue)
{
    const auto cut = CreateInstructionFromLine("RemoveLastPathComponent, TARGET, /a/b/c/d", &m_parser);
    const auto copy = CreateInstructionFromLine("CopyVariable, NAME, $SOURCE$", &m_parser);
    ASSERT_TRUE(cut && copy);
    EXPECT_TRUE(ExecuteInstruction(*cut));
    EXPECT_TRUE(ExecuteInstruction(*cut));
    EXPECT_EQ(Target(), "/a/b");
    EXPECT_EQ(cut->GetProgress(), 2);

    EXPECT_TRUE(ExecuteInstruction(*copy));
    m_parser.FindVariable("SOURCE")->SetValue("/elsewhere");
    EXPECT_TRUE(ExecuteInstruction(*copy));
    EXPECT_EQ(m_parser.FindVariable("NAME")->value.StdString(), "/elsewhere");
}

TEST_F(Variables, AMissingVariableOrParserFailsWithoutChangingAnything)
{
    const std::pair<const char*, const char*> cases[] = {
        {"CopyVariable, NOPE, x", "Variable is NULL. Cannot continue without a variable to write in to"},
        {"RemoveLastPathComponent, NOPE, /a/b", "Variable is NULL. Cannot continue without a variable to write in to"},
        {"FindVolume, $NAME$, Unknown", "Variable is NULL. Cannot continue without a variable to write in to"},
        {"SelectPath, NOPE, Choose", "Variable is NULL. Cannot continue without a variable to write in to"},
    };
    VCtrl::ScriptedDialogs dialogs;
    for (const auto& [line, message] : cases)
    {
        const auto instruction = CreateInstructionFromLine(line, &m_parser);
        ASSERT_TRUE(instruction) << line;
        try
        {
            ExecuteInstruction(*instruction);
            ADD_FAILURE() << line << " ran";
        }
        catch (const VFoundation::VException& error)
        {
            EXPECT_EQ(error.Text().StdString(), message) << line;
        }
        EXPECT_EQ(instruction->GetProgress(), 0) << line;
    }
    for (const char* line : {"CopyVariable, TARGET, x", "RemoveLastPathComponent, TARGET, /a/b"})
    {
        const auto orphan = CreateInstructionFromLine(line, nullptr);
        try
        {
            ExecuteInstruction(*orphan);
            ADD_FAILURE() << line << " ran";
        }
        catch (const VFoundation::VException& error)
        {
            EXPECT_EQ(error.Text().StdString(), "Parser is NULL. Cannot continue without the parser");
        }
    }
    EXPECT_EQ(Target(), "old");
}

TEST_F(Variables, TheChosenFolderOrTheEmptyTextOnCancel)
{
    VCtrl::ScriptedDialogs dialogs;
    dialogs.QueuePath("/srv/Sounds");
    EXPECT_TRUE(RunLine("SelectPath, TARGET, Where do the kits go?").result);
    EXPECT_EQ(Target(), "/srv/Sounds");
    EXPECT_TRUE(RunLine("SelectPath, $NAME$, Again").result) << "the cancel is no failure";
    EXPECT_EQ(Target(), "");

    const auto calls = dialogs.Calls(VCtrl::ScriptedDialogs::Kind::ChooseDirectory);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].text, "Where do the kits go?");
    EXPECT_EQ(calls[0].startFolder, VFoundation::ApplicationFolders::GetUserDocumentsFolder().StdString());
    EXPECT_FALSE(calls[0].canCreateFolders);
}

TEST_F(Variables, VolumesAreFoundByTheLastComponentOfTheirMountPath)
{
    for (const char* folder : {"@/mnt/Samples", "@/mnt/Big Drive", "@/media/Samples"})
        fs::create_directories(P(folder));
    const std::string mounts = P("@/mountinfo");
    TestTools::WriteText(mounts, P("22 1 0:21 / /proc rw - proc proc rw\n"
                                   "40 1 8:1 / @/mnt/Samples rw - ext4 /dev/sdb1 rw\n"
                                   "41 1 8:2 / @/mnt/Big\\040Drive rw - vfat /dev/sdc1 rw\n"
                                   "42 1 8:3 / @/media/Samples rw - ext4 /dev/sdd1 rw\n"));
    VFoundation::Platform::SetMountInfoPath(mounts);
    Variable("DRIVE", "Big Drive");
    const std::pair<const char*, const char*> cases[] = {
        {"FindVolume, TARGET, Samples", "@/mnt/Samples"},
        {"FindVolume, TARGET, $DRIVE$", "@/mnt/Big Drive"},
        {"FindVolume, TARGET, samples", "old"},
        {"FindVolume, TARGET, proc", "old"},
        {"FindVolume, TARGET, Unknown", "old"},
    };
    for (const auto& [line, value] : cases)
    {
        m_parser.FindVariable("TARGET")->SetValue("old");
        const RunResult run = RunLine(line);
        EXPECT_TRUE(run.result) << line;
        EXPECT_TRUE(run.rows.empty()) << line;
        EXPECT_EQ(Target(), P(value)) << line;
    }
}

// tmpfs holds no user files by the volume list's rule, so the test mounts a
// folder of its own over another.
TEST_F(Variables, AVolumeTheTestMountsIsFound)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    fs::create_directories(P("@/backing"));
    const std::string point = P("@/place/TorvaTestVolume");
    fs::create_directories(point);
    if (mount(P("@/backing").c_str(), point.c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "cannot mount here: " << std::strerror(errno);
    const RunResult run = RunLine("FindVolume, TARGET, TorvaTestVolume");
    umount2(point.c_str(), MNT_DETACH);
    EXPECT_TRUE(run.result);
    EXPECT_EQ(Target(), point);
}

class MessageWindow : public CSetMessageHandler
{
public:
    ~MessageWindow() override { UnregisterSetMessageHandler(this); }
    void SetMessage(const VFoundation::SString& text) override { messages.push_back(text.StdString()); }
    void SetRebootRequired() override { ++reboots; }
    void PostNotification(const VFoundation::SString&) override {}
    bool IsNotificationDone() override { return true; }
    std::vector<std::string> messages;
    int reboots = 0;
};

TEST_F(Variables, MessagesAndRestartsReachTheWindowWhenThereIsOne)
{
    EXPECT_TRUE(RunLine("SetMessage, Nobody sees this").result);
    EXPECT_TRUE(RunLine("RebootRequired").result);
    MessageWindow window;
    RegisterSetMessageHandler(&window);
    const RunResult run = RunLine("SetMessage,   Copying $SOURCE$, then kits, then loops  ");
    EXPECT_TRUE(run.result);
    EXPECT_TRUE(run.rows.empty());
    EXPECT_EQ(window.messages, std::vector<std::string>{"Copying /Library/Audio, then kits, then loops"});
    EXPECT_TRUE(RunLine("RebootRequired, now please").result);
    EXPECT_TRUE(RunLine("RebootRequired").result);
    EXPECT_EQ(window.reboots, 2) << "the window keeps one flag";
}

} // namespace
