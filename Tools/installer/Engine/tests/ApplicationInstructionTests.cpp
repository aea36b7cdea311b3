// Programs, documents, notifications, splash screens and the flow lines:
// real shell scripts written by the test run with and without waiting, a
// recording opener started as another user, a notification answered on
// another thread, and the runners acting on the flow lines end to end.
#include "FileDialog.h"
#include "FileInstructionTestSupport.h"
#include "InstallerThread.h"
#include "PlatformProcess.h"
#include "ScriptedDialogs.h"
#include "SetMessageHandler.h"
#include "ShowSplashScreenInstruction.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace FileInstructionTests;
using VFoundation::MakeRef;
using VFoundation::VObjectRef;

namespace {

bool WaitFor(const std::function<bool()>& done, int milliseconds = 10000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class Applications : public FileInstructionTest
{
public:
    std::string Script(const std::string& name, const std::string& body, unsigned mode = 0755)
    {
        const std::string path = "@/bin/" + name;
        File(path, "#!/bin/sh\n" + P(body), mode);
        return path;
    }

    std::string Value(const char* name) const
    {
        const CInstallerVariable* variable = m_parser.FindVariable(name);
        return variable ? variable->value.StdString() : "<none>";
    }
};

struct ProgramCase
{
    const char* name;
    const char* body;
    const char* line; // "%s" stands for the script's path
    bool result;
    const char* value; // OUT afterwards
};

TEST_F(Applications, WaitedProgramsGiveTheirOutputOnlyWhenTheyEndWell)
{
    const ProgramCase cases[] = {
        {"two lines and status 0", "printf 'one\\ntwo\\n'\nexit 0", "%s, Sync, OUT", true, "one\ntwo\n"},
        {"status 1 keeps the value", "printf 'lost\\n'\nexit 1", "%s, Sync, OUT", false, "old"},
        {"each argument arrives whole, backslashes made slashes",
         "for a; do printf '[%s]' \"$a\"; done", "%s, Sync, OUT, a b \"c\", plain, x\\y", true,
         "[a b \"c\"][plain][x/y]"},
        {"more than a mebibyte fails", "head -c 1100000 /dev/zero\nexit 0", "%s, Sync, OUT", false, "old"},
        {"a variable that does not exist takes nothing", "echo hi", "%s, Sync, NOPE", true, "old"},
        {"sync in small letters does not wait", "exit 0", "%s, sync, OUT", true, "old"},
    };
    Variable("OUT", "old");
    for (const ProgramCase& c : cases)
    {
        m_parser.FindVariable("OUT")->SetValue("old");
        const std::string program = P(Script("p.sh", c.body));
        char line[512];
        std::snprintf(line, sizeof line, c.line, program.c_str());
        const RunResult run = RunLine(std::string("ExecuteApplication, ") + line);
        EXPECT_EQ(run.result, c.result) << c.name;
        EXPECT_EQ(run.rows, std::vector<std::string>{(c.result ? "+" : "-") + ("ExecuteApplication. Src=" + program)})
            << c.name;
        EXPECT_EQ(Value("OUT"), c.value) << c.name;
    }
}

TEST_F(Applications, AProgramLaunchedWithoutWaitingGetsTheJoinedLineAsOneArgument)
{
    const std::string program =
        Script("bg.sh", "printf '%s|%s' \"$#\" \"$1\" > @/args.tmp\nsleep 1.5\nmv @/args.tmp @/args.txt\n");
    Variable("OUT", "old");
    const auto started = std::chrono::steady_clock::now();
    const RunResult run = RunLine("ExecuteApplication, " + program + ", Async, OUT, x y, z");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1000)) << "it did not wait";
    EXPECT_TRUE(run.result);
    EXPECT_EQ(run.rows, std::vector<std::string>{"+ExecuteApplication. Src=" + P(program)});
    ASSERT_TRUE(WaitFor([&] { return fs::exists(P("@/args.txt")); }));
    EXPECT_EQ(TestTools::ReadText(P("@/args.txt")), "1|\"x y\" \"z\"");
    EXPECT_EQ(Value("OUT"), "old");
}

TEST_F(Applications, MissingAndUnstartablePrograms)
{
    EXPECT_EQ(RunLine("ExecuteApplication, @/bin/none, Sync, OUT").rows,
              std::vector<std::string>{P("-ExecuteApplication. Application file @/bin/none doesnt exist")});

    const std::string program = P(Script("plain.txt", "echo no", 0644));
    ::testing::internal::CaptureStderr();
    const RunResult run = RunLine("ExecuteApplication, " + program + ", Sync, OUT, a b");
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(run.result);
    EXPECT_NE(said.find("Failed to open application with command \"" + program + "\" \"a b\""), std::string::npos)
        << said;
}

// The opener the tests put in place of the desktop's: it writes who ran it,
// its environment and its arguments where the test can read them.
class OpenedDocuments : public Applications
{
public:
    void SetUp() override
    {
        Applications::SetUp();
        // A folder every user can reach: the opener may run as nobody.
        char pattern[] = "/tmp/torva-open-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_shared = pattern;
        chmod(m_shared.c_str(), 0777);
        m_opener = m_shared + "/opener.sh";
        TestTools::WriteText(m_opener, "#!/bin/sh\n{ id -u; printf '%s\\n' \"$#\" \"$1\"; env | sort; } > " + m_shared +
                                           "/record.tmp\nmv " + m_shared + "/record.tmp " + m_shared + "/record\n");
        chmod(m_opener.c_str(), 0755);
        VFoundation::Platform::SetOpenerProgram(m_opener);
        setenv("TORVA_SECRET_SETTING", "kept-from-the-user", 1);
        const char* display = std::getenv("DISPLAY");
        m_display = display ? display : "";
        setenv("DISPLAY", ":77", 1);
    }

    void TearDown() override
    {
        VFoundation::Platform::SetOpenerProgram("");
        unsetenv("TORVA_SECRET_SETTING");
        if (m_display.empty())
            unsetenv("DISPLAY");
        else
            setenv("DISPLAY", m_display.c_str(), 1);
        fs::remove_all(m_shared);
    }

    std::string Record() const
    {
        const std::string path = m_shared + "/record";
        return WaitFor([&] { return fs::exists(path); }) ? TestTools::ReadText(path) : std::string();
    }

    std::string m_shared;
    std::string m_opener;
    std::string m_display;
};

TEST_F(OpenedDocuments, ARaisedInstallerOpensAsTheInstallingUserWithATrimmedEnvironment)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    m_parser.FindVariable("UNAME")->SetValue("nobody");
    File("@/docs/Read Me.txt");
    const RunResult run = RunLine("OpenFile,   @/docs/Read Me.txt  ");
    EXPECT_TRUE(run.result);
    EXPECT_EQ(run.rows, std::vector<std::string>{P("+ExecuteFile. Src=@/docs/Read Me.txt")});
    const std::string record = Record();
    ASSERT_FALSE(record.empty());
    std::istringstream lines(record);
    std::string uid, count, argument;
    std::getline(lines, uid);
    std::getline(lines, count);
    std::getline(lines, argument);
    EXPECT_EQ(uid, "65534");
    EXPECT_EQ(count, "1");
    EXPECT_EQ(argument, P("@/docs/Read Me.txt"));
    std::vector<std::string> names;
    for (std::string entry; std::getline(lines, entry);) names.push_back(entry.substr(0, entry.find('=')));
    for (const std::string& name : names)
        EXPECT_TRUE(name == "DISPLAY" || name == "XAUTHORITY" || name == "HOME" || name == "PATH" || name == "LANG" ||
                    name == "DBUS_SESSION_BUS_ADDRESS" || name == "PWD" || name == "SHLVL" || name == "_")
            << name << " reached the user's program";
    EXPECT_NE(record.find("DISPLAY=:77\n"), std::string::npos);
    EXPECT_NE(record.find("HOME=/nonexistent\n"), std::string::npos) << "the user's own home";
}

TEST_F(OpenedDocuments, ARaisedInstallerWithoutAKnownUserOpensNothing)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    m_parser.FindVariable("UNAME")->SetValue("no-such-user-here");
    File("@/docs/a.txt");
    EXPECT_TRUE(RunLine("OpenFile, @/docs/a.txt").result);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(fs::exists(m_shared + "/record")) << "a document is never opened as root";
}

TEST_F(OpenedDocuments, WithoutRightsTheDocumentOpensAsTheProcess)
{
    File("@/docs/a.txt");
    const std::string document = P("@/docs/a.txt");
    if (geteuid() != 0)
    {
        VCtrl::FileDialog::OpenFileOnPath(document.c_str(), "nobody");
        const std::string record = Record();
        EXPECT_EQ(record.rfind(std::to_string(geteuid()) + "\n1\n" + document + "\n", 0), 0u) << record;
        EXPECT_NE(record.find("TORVA_SECRET_SETTING=kept-from-the-user"), std::string::npos);
        return;
    }
    // As root: a child gives up its rights for good, then opens.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        if (syscall(SYS_setresgid, 65534, 65534, 65534) != 0 || syscall(SYS_setresuid, 65534, 65534, 65534) != 0)
            _exit(2);
        VCtrl::FileDialog::OpenFileOnPath(document.c_str(), "root");
        _exit(WaitFor([&] { return fs::exists(m_shared + "/record"); }) ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    const std::string record = Record();
    EXPECT_EQ(record.rfind("65534\n1\n" + document + "\n", 0), 0u) << record;
    EXPECT_NE(record.find("TORVA_SECRET_SETTING=kept-from-the-user"), std::string::npos) << "its own environment";
}

TEST_F(OpenedDocuments, AMissingDocumentIsAFailedRow)
{
    const RunResult run = RunLine("OpenFile, @/docs/none.txt");
    EXPECT_FALSE(run.result);
    EXPECT_EQ(run.rows, std::vector<std::string>{P("-ExecuteFile. Source file @/docs/none.txt doesnt exist")});
}

// A wizard whose user closes the notification a little later, on its own thread.
class DismissingWindow : public CSetMessageHandler
{
public:
    ~DismissingWindow() override
    {
        UnregisterSetMessageHandler(this);
        if (m_user.joinable()) m_user.join();
    }
    void SetMessage(const VFoundation::SString& text) override { messages.push_back(text.StdString()); }
    void SetRebootRequired() override { ++reboots; }
    void PostNotification(const VFoundation::SString& text) override
    {
        posted.push_back(text.StdString());
        m_done.store(false);
        m_user = std::thread([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            m_done.store(true);
        });
    }
    bool IsNotificationDone() override { return m_done.load(); }

    std::vector<std::string> messages;
    std::vector<std::string> posted;
    int reboots = 0;

private:
    std::atomic<bool> m_done {true};
    std::thread m_user;
};

TEST_F(Applications, NotificationsWaitForTheWizardOrShowAtOnceOnTheMainThread)
{
    VCtrl::ScriptedDialogs dialogs;
    {
        // Nobody to show it: succeeds at once.
        const RunResult run = RunLine("NotifyUser, Hello");
        EXPECT_TRUE(run.result);
        EXPECT_TRUE(run.rows.empty());
    }
    DismissingWindow window;
    RegisterSetMessageHandler(&window);
    const auto started = std::chrono::steady_clock::now();
    const RunResult run = RunLine("NotifyUser,  Kits go to C:\\Sounds\\Kits, then restart ");
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(300)) << "it waited";
    EXPECT_TRUE(run.result);
    EXPECT_TRUE(run.rows.empty());
    EXPECT_EQ(window.posted, std::vector<std::string>{"Kits go to C:/Sounds/Kits, then restart"});
    EXPECT_TRUE(dialogs.Calls().empty());

    // In the {PreRun} list (no log) the alert shows at once.
    const auto instruction = CreateInstructionFromLine("NotifyUser, Before we start", &m_parser);
    EXPECT_TRUE(ExecuteInstruction(*instruction));
    const auto alerts = dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Alert);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].text, "Before we start");
    EXPECT_EQ(window.posted.size(), 1u);
    EXPECT_EQ(instruction->GetProgress(), 1);
}

struct SplashCall
{
    std::string path;
    int32_t timeout = 0;
};
std::vector<SplashCall> g_splashCalls;
bool g_splashShows = true;

bool RecordingSplashFactory(const VFoundation::SString& path, int32_t timeout, VObjectRef<VFoundation::VObject>& splash)
{
    g_splashCalls.push_back({path.StdString(), timeout});
    splash = MakeRef<VFoundation::VObject>();
    return g_splashShows;
}

TEST_F(Applications, SplashScreensGoThroughTheRegisteredFactory)
{
    File("@/art/splash.png");
    g_splashCalls.clear();
    EXPECT_FALSE(RunLine("ShowSplashScreen, @/art/splash.png, 1500").result) << "no factory";
    SetSplashScreenFactory(&RecordingSplashFactory);
    struct Case
    {
        const char* line;
        bool shows;
        bool result;
        int32_t timeout; // -2: the factory is not asked
    };
    const Case cases[] = {
        {"ShowSplashScreen, @/art/splash.png, 1500", true, true, 1500},
        {"ShowSplashScreen, @/art/splash.png, soon", true, true, 0},
        {"ShowSplashScreen, @/art/splash.png, -1", false, false, -1},
        {"ShowSplashScreen, @/art/none.png, 10", true, false, -2},
    };
    for (const Case& c : cases)
    {
        g_splashCalls.clear();
        g_splashShows = c.shows;
        const RunResult run = RunLine(c.line);
        EXPECT_EQ(run.result, c.result) << c.line;
        EXPECT_TRUE(run.rows.empty()) << c.line;
        if (c.timeout == -2)
        {
            EXPECT_TRUE(g_splashCalls.empty()) << c.line;
            continue;
        }
        ASSERT_EQ(g_splashCalls.size(), 1u) << c.line;
        EXPECT_EQ(g_splashCalls[0].path, P("@/art/splash.png"));
        EXPECT_EQ(g_splashCalls[0].timeout, c.timeout) << c.line;
    }

    // Shown in {PreRun}: the splash window shows the wizard later.
    g_splashShows = true;
    CInstallScriptParser parser("tester");
    ASSERT_TRUE(parser.Load(EngineTests::WriteScript("splash.kro", P("{Dorvane}\n{PreRun}\nShowSplashScreen, @/art/splash.png, 100\n"))));
    EXPECT_FALSE(parser.RunPreRun());
    SetSplashScreenFactory(nullptr);
}

TEST_F(Applications, FlowLinesReportAndAnswerAsTheRunnersExpect)
{
    struct Case
    {
        const char* line;
        bool result;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"AbortInstallation, Exit", true, {"-Installation Aborted!"}},
        {"AbortInstallation,   exit  ", true, {"-Installation Aborted!"}},
        {"AbortInstallation, EXIT", false, {"-Installation Aborted!"}},
        {"AbortInstallation", false, {"-Installation Aborted!"}},
        {"ExitSection, whatever follows", true, {"+Section exited"}},
        {"CreateShortcut, @/a\\b, @/c, @/d, @/e", false, {}},
    };
    for (const Case& c : cases)
    {
        const RunResult run = RunLine(c.line);
        EXPECT_EQ(run.result, c.result) << c.line;
        EXPECT_EQ(run.rows, c.rows) << c.line;
    }
}

TEST_F(Applications, ScriptLinesThatDoNotFitFailToLoadWithTheirTexts)
{
    const std::pair<const char*, const char*> cases[] = {
        {"ExecuteApplication, @/bin/p.sh",
         "An argument is missing from the execute application. Please check you have given all the params "
         "PathToApplication, (Sync|Async)"},
        {"ExecuteApplication", "An argument is missing from the execute application. Please check you have given all "
                               "the params PathToApplication, (Sync|Async)"},
        {"ShowSplashScreen, a.png, 1, 2", "Splash screens must have 2 arguments, path and time out"},
        {"ShowSplashScreen, a.png", "Splash screens must have 2 arguments, path and time out"},
        {"CreateShortcut, a, b", "There are not enough arguments for the shortcut operation to proceed"},
        {"CopyVariable, ONLY", "CopyVariable must have a variable name and a value"},
        {"RemoveLastPathComponent, V, /a, /b", "RemoveLastPathComponent must have at least a variable name and a value"},
        {"SelectPath, V, Choose, more", "There are not enough arguments for the prompt operation to proceed"},
        {"FindVolume, V", "There are not enough arguments for the volume find operation to proceed"},
        {"RenameItem, /a", "RenameDirectory must have at least a source and destination"},
        {"WriteFile, /a", "There are not enough arguments for the write file operation to proceed"},
        {"WriteFile, /a, text", "There are not enough arguments for the write file operation to proceed"},
        {"WriteFile, /a, one, two, Append", "There are too many arguments for the write file operation to proceed"},
        {"ChangeOwner, /a", "There are not enough arguments for the permissions operation to proceed"},
    };
    for (const auto& [line, message] : cases)
    {
        try
        {
            CreateInstructionFromLine(line, &m_parser);
            ADD_FAILURE() << line << " was read";
        }
        catch (const VFoundation::VException& error)
        {
            EXPECT_EQ(error.Text().StdString(), message) << line;
        }
    }
}

// The runners' rules with the real lines: ExitSection leaves its section, an
// AbortInstallation with "Exit" ends the run as a success.
TEST_F(Applications, ExitSectionAndAbortEndTheirPartOfTheRun)
{
    const std::string script = P("{Dorvane}\n{Variables}\nX, none\n{GlobalSetup}\nAPPLICATION_NAME, T\n{Pages}\n"
                                 "Finish, done\n{MainInstall}\n{Section},0, A, First, Required\nCopyVariable, X, one\n"
                                 "ExitSection\nCopyVariable, X, two\n{Section},0, B, Second, Required\n"
                                 "WriteFile, @/out/a.txt, hello, Overwrite\nAbortInstallation, Exit\n"
                                 "WriteFile, @/out/b.txt, no, Overwrite\n{Section},0, C, Third, Required\n"
                                 "WriteFile, @/out/c.txt, no, Overwrite\n");
    CInstallScriptParser parser("tester");
    ASSERT_TRUE(parser.Load(EngineTests::WriteScript("flow.kro", script)));
    auto log = MakeRef<CInstallLog>(&parser);
    ASSERT_TRUE(log->Open(P("@/logs").c_str(), "Flow"));
    auto job = MakeRef<CInstallerThread>(nullptr, &parser, log);
    {
        VFoundation::VJobServer server("Job Server", 1, 1);
        ASSERT_TRUE(server.AddJobBlocking(job, true));
        ASSERT_TRUE(WaitFor([&] {
            const auto state = job->GetState();
            return state == VFoundation::VJob::kStateReleasedAfterCompletion ||
                   state == VFoundation::VJob::kStateReleasedAfterAbort;
        }));
        server.StopServer();
    }
    EXPECT_EQ(job->GetState(), VFoundation::VJob::kStateReleasedAfterCompletion) << "Exit ends the run as a success";
    EXPECT_EQ(parser.FindVariable("X")->value.StdString(), "one");
    EXPECT_EQ(TestTools::ReadText(P("@/out/a.txt")), "hello");
    EXPECT_FALSE(fs::exists(P("@/out/b.txt")));
    EXPECT_FALSE(fs::exists(P("@/out/c.txt")));
}

} // namespace
