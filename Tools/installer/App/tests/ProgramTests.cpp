// The real installer program without a display: its scrambling tool modes,
// the relaunch through a recording elevator of the test's own (the real one
// is never run) and the raised mode's refusals. Alerts go to standard error
// when no display can be reached.
#include "DorvaneRunner.h"
#include "ScratchFiles.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>

#include <sstream>

namespace {

namespace fs = std::filesystem;
using DorvaneTest::Lines;
using DorvaneTest::Login;
using DorvaneTest::Outcome;
using DorvaneTest::ReadWholeFile;
using DorvaneTest::WriteAll;

// Both scrambling modes print this same line on success, so the tests compare the whole of
// standard output with it; a scramble that fails must leave standard output empty.
constexpr char kDone[] = "Encrypted, thank you, come again\n";
// No X server answers here, so the program's alerts are written out.
constexpr char kNoDisplay[] = ":4093";

class DorvaneProgram : public ::testing::Test
{
protected:
    void SetUp() override { m_dir = TorvaTest::MakeScratchFolder("dorvane-program"); }
    void TearDown() override { fs::remove_all(m_dir); }

    // The environment comes by value because defaults are added to it. emplace leaves an existing
    // key alone, so a test that passes DISPLAY or PKEXEC_UID keeps its value; otherwise the empty
    // optional takes the variable out of what the child inherits. Without that, a desktop session
    // or a sudo shell around the tests would change the outcome.
    Outcome Dorvane(const std::vector<std::string>& arguments, DorvaneTest::Environment environment = {},
                    const std::string& program = DORVANE_PROGRAM)
    {
        environment.emplace("DISPLAY", std::nullopt);
        environment.emplace("PKEXEC_UID", std::nullopt);
        environment.emplace("SUDO_UID", std::nullopt);
        return DorvaneTest::Run(program, arguments, environment, m_dir);
    }
    std::string At(const std::string& name) const { return (m_dir / name).string(); }

    fs::path m_dir;
};

TEST_F(DorvaneProgram, ScrambleModesRoundTripFilesByteForByte)
{
    struct Case
    {
        const char* name;
        std::string text;
        std::string scrambled; // what -encrypt writes
        std::string back;      // what -decrypt makes of that
    };
    // The literal is split after \x9F because a hex escape takes in every hex digit that follows,
    // and the e would become part of it. The split before cd in the last case has the same reason.
    const std::string utf8 = "APPLICATION_NAME, Gr\xC3\xBC\xC3\x9F" "e \xE2\x9C\x93\r\n";
    std::string utf8Scrambled;
    // Going through uint8_t keeps char's sign out of the sum, and the cast back keeps the low
    // eight bits. 0xC3 becomes 0xCD, for example; this text has no 0xF6, the one value that would
    // turn into zero.
    for (char c : utf8) utf8Scrambled.push_back(char(uint8_t(c) + 0x0A));
    // The extra line feed in back follows from the scrambling: -encrypt ends its output with 0x0A,
    // and -decrypt takes 0x0A off each byte, so that line feed becomes zero, ends the text and is
    // followed by a new one. An empty file thus gives a single line feed in both directions.
    const Case cases[] = {
        {"empty", "", "\n", "\n"},
        {"ascii", "{Dorvane}\n", "\x85Ny|\x80kxo\x87\x14\n", "{Dorvane}\n\n"},
        {"utf-8", utf8, utf8Scrambled + "\n", utf8 + "\n"},
        // 0xF6 moves to zero: the text ends there, the line feed is still written.
        {"byte to zero", "ab\xF6" "cd", "kl\n", "ab\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteAll(At("plain.kro"), c.text);
        const Outcome scrambled = Dorvane({"-encrypt", At("plain.kro"), At("plain.krox")});
        EXPECT_EQ(scrambled.status, 0) << scrambled.err;
        EXPECT_EQ(scrambled.out, kDone);
        // The cases share their file names. The last one writes three bytes over the longer UTF-8
        // result, so a destination that was not cut to length would show here.
        EXPECT_EQ(ReadWholeFile(At("plain.krox")), c.scrambled);

        const Outcome plain = Dorvane({"-decrypt", At("plain.krox"), At("back.kro")});
        EXPECT_EQ(plain.status, 0) << plain.err;
        EXPECT_EQ(plain.out, kDone);
        EXPECT_EQ(ReadWholeFile(At("back.kro")), c.back);
    }
}

TEST_F(DorvaneProgram, TheModeDecidesAndNothingAfterWhatItTakesIsRead)
{
    // The x is 0x78 and becomes 0x6E, the letter n. If the words after the destination were read,
    // they would select the raised mode, which complains about its install script on standard
    // error.
    WriteAll(At("a.kro"), "x");
    const Outcome outcome = Dorvane({"-decrypt", At("a.kro"), At("b.kro"), "-rootmode", "-uid", Login()});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, kDone);
    EXPECT_EQ(ReadWholeFile(At("b.kro")), "n\n");
    EXPECT_EQ(outcome.err.find("install script"), std::string::npos) << "the raised run started: " << outcome.err;
}

TEST_F(DorvaneProgram, AScrambleThatFailsSaysSoAndPrintsNoSuccess)
{
    WriteAll(At("good.kro"), "text");
    fs::create_directories(At("folder.kro"));
    struct Case
    {
        const char* name;
        std::vector<std::string> arguments;
        int status;
    };
    // Status 1 stands for paths that were given but could not be read or written, 255 for a path
    // missing from the arguments.
    const Case cases[] = {
        {"missing source", {"-encrypt", At("none.kro"), At("out.krox")}, 1},
        {"source is a folder", {"-decrypt", At("folder.kro"), At("out.kro")}, 1},
        {"destination folder missing", {"-encrypt", At("good.kro"), At("no/such/out.krox")}, 1},
        {"destination is a folder", {"-encrypt", At("good.kro"), At("folder.kro")}, 1},
        {"no destination given", {"-encrypt", At("good.kro")}, 255},
        {"nothing given", {"-decrypt"}, 255},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Outcome outcome = Dorvane(c.arguments);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.out, "");
        // One line of ours (the toolkit may add its own start-up notes).
        size_t ours = 0;
        for (const std::string& line : Lines(outcome.err))
            if (line.find("failed to startup") == std::string::npos) ++ours;
        // Zero lines would be a silent failure, two would be one error reported twice.
        EXPECT_EQ(ours, 1u) << outcome.err;
    }
    EXPECT_FALSE(fs::exists(At("out.krox")));
    EXPECT_FALSE(fs::exists(At("out.kro")));
}

// The elevator of the test: records its arguments, one a line, and ends with
// the status the test asks for.
class DorvaneRelaunch : public DorvaneProgram
{
protected:
    void SetUp() override
    {
        // Has to run first: it creates m_dir, on which the bundle, At() and the elevator script
        // depend.
        DorvaneProgram::SetUp();
        // The bundle's own name differs from the executable's.
        m_tool = DorvaneTest::MakeBundle(m_dir / "Products", "Torva2 Installer", DORVANE_PROGRAM);
        m_elevator = At("elevator.sh");
        // The quoted "$@" keeps an argument with a space on one line, such as the tool's path
        // through "Torva2 Installer.app". RECORD and STATUS come from the environment given to the
        // program, so they arrive only if the program hands it on to its elevator.
        WriteAll(m_elevator, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$RECORD\"\nexit \"$STATUS\"\n");
        fs::permissions(m_elevator, fs::perms::owner_all);
    }
    Outcome Relaunch(int status, const std::string& elevator)
    {
        // A record left by an earlier run would pass for this one's, and a test that expects no
        // elevator run could not tell the difference.
        fs::remove(At("record.txt"));
        // Without arguments the program takes the path that asks for rights. DISPLAY is set here,
        // so the default in Dorvane() does not remove it, and its value has to come back in the
        // recorded arguments.
        return Dorvane({}, {{"VENDRASIL_ELEVATOR_PROGRAM", elevator}, {"RECORD", At("record.txt")},
                            {"STATUS", std::to_string(status)}, {"DISPLAY", kNoDisplay},
                            {"XAUTHORITY", At("xauth")}},
                       m_tool);
    }

    std::string m_tool;
    std::string m_elevator;
};

TEST_F(DorvaneRelaunch, TheElevatorRunsThisBundlesProgramForTheLoginAndItsAnswerIsRead)
{
    struct Case
    {
        int elevatorStatus;
        const char* alert; // null: none
    };
    const Case cases[] = {
        {0, nullptr},
        {126, nullptr}, // dismissed
        {127, "Failed to copy the authorisation with status 127"},
        {3, nullptr}, // the raised copy's own status
    };
    // The display settings travel as arguments of /usr/bin/env, so they reach the raised copy even
    // through an elevator that resets the environment, as pkexec does.
    const std::vector<std::string> expected = {"/usr/bin/env", std::string("DISPLAY=") + kNoDisplay,
                                               "XAUTHORITY=" + At("xauth"), m_tool, "-rootmode", "-uid", Login()};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.elevatorStatus);
        const Outcome outcome = Relaunch(c.elevatorStatus, m_elevator);
        // The first process ends with 0 whatever the elevator answered, 127 and 3 included; a
        // failure shows in the alert alone.
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(Lines(ReadWholeFile(At("record.txt"))), expected);
        if (c.alert)
            EXPECT_NE(outcome.err.find(c.alert), std::string::npos) << outcome.err;
        else
            EXPECT_EQ(outcome.err.find("authorisation"), std::string::npos) << outcome.err;
        // The first process shows no wizard and looks for no script.
        EXPECT_EQ(outcome.err.find("InstallScript"), std::string::npos);
    }
}

TEST_F(DorvaneRelaunch, AToolOthersMayReplaceOrAnElevatorThatCannotStartRaisesNothing)
{
    const fs::path tool(m_tool);
    struct Case
    {
        const char* name;
        fs::path writable; // given group write, then taken back
        std::string elevator;
        std::string alert;
    };
    const Case cases[] = {
        {"group-writable tool", tool, m_elevator, "Failed to create the authorisation with status 1"},
        {"others may write its folder", tool.parent_path(), m_elevator,
         "Failed to create the authorisation with status 1"},
        {"no elevator", {}, At("no-such-elevator"),
         "The program that asks for administrator rights, " + At("no-such-elevator") + ", is missing."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // An empty path marks the case that spoils no permissions. A folder gets write for others
        // and a file gets write for its group, so both bits are covered by the two cases.
        if (!c.writable.empty())
            fs::permissions(c.writable, fs::is_directory(c.writable) ? fs::perms::others_write : fs::perms::group_write,
                            fs::perm_options::add);
        const Outcome outcome = Relaunch(0, c.elevator);
        // Taking the bits back matters for the next case: with the tool still writable, the
        // missing elevator would be hidden behind the refusal of the tool.
        if (!c.writable.empty())
            fs::permissions(c.writable, fs::perms::group_write | fs::perms::others_write, fs::perm_options::remove);
        EXPECT_EQ(outcome.status, 0);
        // The refusal has to come before the elevator is started, not merely be reported after it.
        EXPECT_FALSE(fs::exists(At("record.txt"))) << "the elevator ran";
        EXPECT_NE(outcome.err.find(c.alert), std::string::npos) << outcome.err;
    }
}

TEST_F(DorvaneProgram, TheRaisedModeRefusesAWrongUserAMissingNameAndABadScript)
{
    const std::string tool = DorvaneTest::MakeBundle(m_dir / "Products", "Torva2", DORVANE_PROGRAM);
    const fs::path base = m_dir / "Products";
    // Somebody other than the test's user (or root) asked for the rights.
    const std::string other = getuid() == 0 ? "65534" : "0";
    struct Case
    {
        const char* name;
        std::vector<std::string> arguments;
        DorvaneTest::Environment environment;
        std::string script; // written as Torva2.kro beside the bundle; empty: none
        std::vector<const char*> alerts;
        const char* unseen = "Caught"; // a text that must not be written
    };
    // Complete but for APPLICATION_NAME. The last case appends a second {GlobalSetup} section with
    // the name, which makes the same text parse.
    const std::string noName = "{Dorvane}\n{Variables}\nPRODUCT, Torva2\n{GlobalSetup}\nAPPLICATION_LOGPATH, " +
                               (m_dir / "log").string() + "\n{Pages}\nCompletionView, Done\n";
    // The alerts show how far a run got. A uid that differs stops it before the script search,
    // while a matching SUDO_UID lets it go on to the search. In "not a script" an x stands where
    // -uid is expected, and the run still reaches the parser.
    const Case cases[] = {
        {"another invoking user", {"-rootmode", "-uid", Login()}, {{"PKEXEC_UID", other}}, "",
         {"The user name given does not match the user who started the installer"}, "InstallScript"},
        {"the invoking user's own name", {"-rootmode", "-uid", Login()}, {{"SUDO_UID", std::to_string(getuid())}},
         "", {"Unable to automatically locate the InstallScript."}, "does not match"},
        {"no name", {"-rootmode", "-uid"}, {}, "", {"-rootmode needs a user name"}},
        {"no script, the dialog cancelled",
         {"-rootmode", "-uid", Login()},
         {},
         "",
         {"Unable to automatically locate the InstallScript.", "This application needs an install script"}},
        {"no APPLICATION_NAME",
         {"-rootmode", "-uid", Login()},
         {},
         noName,
         {"Failed to parse the installation script.", "support@example.invalid"}},
        {"not a script", {"-rootmode", "x", Login()}, {}, "hello\n", {"Failed to parse the installation script."}},
        // A good script, but no display to build the wizard on: the error
        // reaches the entry's handler.
        {"no window", {"-rootmode", "-uid", Login()}, {}, noName + "{GlobalSetup}\nAPPLICATION_NAME, Torva2\n",
         {"Caught vexception in main function. Cannot continue operation"}, "Failed to parse"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The cases share one bundle, so a script from the case before would be found by a case
        // that wants none.
        fs::remove(base / "Torva2.kro");
        if (!c.script.empty()) WriteAll(base / "Torva2.kro", c.script);
        DorvaneTest::Environment environment = c.environment;
        environment.emplace("VENDRASIL_INSTALL_ROOT", (m_dir / "root").string());
        const Outcome outcome = Dorvane(c.arguments, environment, tool);
        EXPECT_EQ(outcome.status, 255);
        for (const char* alert : c.alerts) EXPECT_NE(outcome.err.find(alert), std::string::npos) << outcome.err;
        // By default this demands that a refusal is reported in place, without an exception
        // reaching the handler in the entry function. The last case expects that handler's text
        // and therefore looks for a parse error instead.
        EXPECT_EQ(outcome.err.find(c.unseen), std::string::npos) << outcome.err;
    }
}

} // namespace
