// The real uninstaller program without a display, in a product folder of the
// test's own: the relaunch through a recording elevator (the real one is
// never run), and the raised mode's refusals and missing record. Alerts go
// to standard error when no display can be reached.
#include "DorvaneRunner.h"
#include "ScratchFiles.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <sstream>

namespace {

namespace fs = std::filesystem;
using DorvaneTest::Lines;
using DorvaneTest::Login;
using DorvaneTest::Outcome;
using DorvaneTest::ReadWholeFile;
using DorvaneTest::WriteAll;

// Runs built programs as child processes and judges them by exit status, by what they print and by
// the files they leave behind. The fixture lays out a product folder around a copied Quillet,
// points it at a shell script in place of the elevator, and reads the script's record file to
// learn what would have been run with raised rights. The last test needs no such layout: it runs
// four programs from where they were built, with home, data and root folders in one scratch
// folder. This display name is given to the program and expected again in the relaunch command.
constexpr char kNoDisplay[] = ":4093";

class QuilletProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder is built anew for each test, so a record written by one test cannot be found
        // by the next.
        m_dir = TorvaTest::MakeScratchFolder("quillet-program");
        // <product folder>/<product> Uninstaller.app, a copy of the real
        // program (the relaunch resolves the running file).
        m_product = m_dir / "Vendrasil/Torva2";
        const fs::path bundle = m_product / "Torva2 Uninstaller.app";
        // The program sits two levels below the folder that holds Info.plist and Resources, in the
        // build as in the copy. The create_directories call has to come first, because the copies
        // need Contents to exist.
        const fs::path built = fs::path(QUILLET_PROGRAM).parent_path().parent_path();
        fs::create_directories(bundle / "Contents/x86_64-linux");
        fs::copy(built / "Info.plist", bundle / "Contents/Info.plist");
        fs::copy(built / "Resources", bundle / "Contents/Resources", fs::copy_options::recursive);
        m_tool = (bundle / "Contents/x86_64-linux/Quillet").string();
        fs::copy_file(QUILLET_PROGRAM, m_tool);
        m_elevator = (m_dir / "elevator.sh").string();
        // The script writes one argument per line, so a path with spaces such as "Torva2
        // Uninstaller.app" still comes back as a single entry. RECORD and STATUS reach it through
        // the environment of the program that starts it.
        WriteAll(m_elevator, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$RECORD\"\nexit \"$STATUS\"\n");
        fs::permissions(m_elevator, fs::perms::owner_all);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // elevatorStatus is what the script exits with, not what the program is expected to return.
    // Arguments go to the copied program unchanged, so an empty list takes the relaunch path.
    Outcome Quillet(const std::vector<std::string>& arguments, int elevatorStatus = 0)
    {
        return DorvaneTest::Run(m_tool, arguments,
                                {{"DISPLAY", kNoDisplay}, {"XAUTHORITY", At("xauth")}, {"PKEXEC_UID", std::nullopt},
                                 {"SUDO_UID", std::nullopt}, {"VENDRASIL_ELEVATOR_PROGRAM", m_elevator},
                                 {"RECORD", At("record.txt")}, {"STATUS", std::to_string(elevatorStatus)},
                                 {"VENDRASIL_INSTALL_ROOT", At("root")}},
                                m_dir);
    }
    std::string At(const std::string& name) const { return (m_dir / name).string(); }

    fs::path m_dir, m_product;
    std::string m_tool, m_elevator;
};

TEST_F(QuilletProgram, WithoutArgumentsTheElevatorRunsThisBundlesProgramForTheLogin)
{
    // Display and authority travel as arguments of env rather than as inherited variables, and
    // m_tool must be the copy in the scratch bundle, not the built original. The order counts,
    // since the vectors are compared element by element.
    const std::vector<std::string> expected = {"/usr/bin/env", std::string("DISPLAY=") + kNoDisplay,
                                               "XAUTHORITY=" + At("xauth"), m_tool, "-rootmode", "-uid", Login()};
    // The elevator's own result must not show in the first process: with 126 or 3 from the script
    // it still ends with 0.
    for (const int elevatorStatus : {0, 126, 3})
    {
        SCOPED_TRACE(elevatorStatus);
        // Without this, a record from the previous pass would satisfy the comparison even if the
        // elevator had not run.
        fs::remove(At("record.txt"));
        const Outcome outcome = Quillet({}, elevatorStatus);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(Lines(ReadWholeFile(At("record.txt"))), expected);
        // The first process looks for no record.
        EXPECT_EQ(outcome.err.find("uninstall script"), std::string::npos) << outcome.err;
    }
}

TEST_F(QuilletProgram, TheRaisedModeNeverAsksAgainAndEndsWithMinusOneWithoutARecord)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> arguments;
        const char* says;
    };
    // The third case has "ignored" where the others have "-uid" and still gets as far as the
    // record, so that word's text is not what is refused. It must stay last: its record file
    // remains in the product folder, and a later case expecting no record would find it.
    const Case cases[] = {
        {"no record anywhere", {"-rootmode", "-uid", Login()},
         "Cannot continue without the uninstall script. Please try again later."},
        {"no user name", {"-rootmode", "-uid"}, "-rootmode needs a user name"},
        {"a record that does not load", {"-rootmode", "ignored", Login()},
         "Caught unknown exception in main function. Cannot continue operation"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) == "a record that does not load") WriteAll(m_product / "Torva2_uninstaller.tuv", "x\n");
        fs::remove(At("record.txt"));
        const Outcome outcome = Quillet(c.arguments);
        // An exit status keeps only the low eight bits, so the program's -1 arrives here as 255.
        EXPECT_EQ(outcome.status, 255);
        EXPECT_NE(outcome.err.find(c.says), std::string::npos) << outcome.err;
        EXPECT_FALSE(fs::exists(At("record.txt"))) << "asked for rights again";
    }
}

} // namespace

namespace {

// Each real program of the companions, asked for its usage and given a word
// it does not know: it answers and ends before it starts anything (no
// elevator run, nothing written in its home, its data folders or the root).
TEST(EveryProgram, AnswersHelpAndRefusesAnUnknownArgumentBeforeItStartsAnything)
{
    const fs::path dir = TorvaTest::MakeScratchFolder("every-program");
    const fs::path home = dir / "home";
    fs::create_directories(home);
    const std::string elevator = (dir / "elevator.sh").string();
    WriteAll(elevator, "#!/bin/sh\ntouch \"$RECORD\"\nexit 0\n");
    fs::permissions(elevator, fs::perms::owner_all);
    // The four XDG folders lie below home and are not created, so a single check that home is
    // empty covers them all. The install root is not created either, which makes its mere
    // existence a sign that something was written.
    const DorvaneTest::Environment environment = {
        {"HOME", home.string()},
        {"XDG_CONFIG_HOME", (home / "config").string()},
        {"XDG_DATA_HOME", (home / "data").string()},
        {"XDG_STATE_HOME", (home / "state").string()},
        {"XDG_CACHE_HOME", (home / "cache").string()},
        {"XDG_RUNTIME_DIR", std::nullopt},
        {"DISPLAY", std::nullopt},
        {"PKEXEC_UID", std::nullopt},
        {"SUDO_UID", std::nullopt},
        {"VENDRASIL_INSTALL_ROOT", (dir / "root").string()},
        {"VENDRASIL_ELEVATOR_PROGRAM", elevator},
        {"RECORD", (dir / "elevated").string()},
    };
    struct Program
    {
        const char* name;
        std::string path;
    } programs[] = {
        {"Bracklin", BRACKLIN_PROGRAM},
        {"Dorvane", DORVANE_PROGRAM},
        {"Quillet", QUILLET_PROGRAM},
        {"torva2-standalone", TORVA2_LAUNCHER},
    };
    // The first unknown word decides: "-x" followed by "--help" is an error naming "-x", not a
    // request for help. Each case needs at least one argument, because the trace calls front().
    struct Case
    {
        std::vector<std::string> arguments;
        bool help;
        const char* named; // the argument an error names
    } cases[] = {
        {{"--help"}, true, nullptr},
        {{"-h"}, true, nullptr},
        {{"--frobnicate"}, false, "--frobnicate"},
        {{"-x", "--help"}, false, "-x"},
    };
    // Four programs with four cases make 16 runs in one folder that is not reset between them.
    // Something left by one run also fails the later ones, so the first failing trace names the
    // culprit.
    for (const Program& program : programs)
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(program.name) + " " + c.arguments.front());
            const Outcome outcome = DorvaneTest::Run(program.path, c.arguments, environment, dir);
            if (c.help)
            {
                EXPECT_EQ(outcome.status, 0) << outcome.err;
                // rfind with position 0 can match only at the very start, so any output ahead of
                // the usage text fails.
                EXPECT_EQ(outcome.out.rfind("usage: ", 0), 0u) << outcome.out;
                EXPECT_NE(outcome.out.find(program.name), std::string::npos) << outcome.out;
                EXPECT_EQ(outcome.err, "");
            }
            else
            {
                EXPECT_NE(outcome.status, 0);
                // A status of -1 would pass the non-zero check above, so it is ruled out
                // separately.
                EXPECT_NE(outcome.status, -1) << "it ran to an end";
                EXPECT_NE(outcome.err.find(std::string("unknown argument \"") + c.named + "\""), std::string::npos)
                    << outcome.err;
                EXPECT_EQ(outcome.out, "");
            }
            EXPECT_FALSE(fs::exists(dir / "elevated")) << "the elevator ran";
            EXPECT_FALSE(fs::exists(dir / "root")) << "the install root was touched";
            EXPECT_TRUE(fs::is_empty(home)) << "something was written in the home";
        }
    fs::remove_all(dir);
}

} // namespace
