// Programs run to their end with their output, and programs started as
// another user: how each ending is told apart, and a failed start reported
// as one rather than as a running child.
#include "PlatformProcess.h"
#include "PlatformUsers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace {

using namespace VFoundation::Platform;

// Runs short /bin/sh scripts through RunProgramToEnd and compares the fields of each result, then
// turns to programs that cannot start. Those must be told by a false started or a returned 0, with
// ENOENT as the error, and not by an exit status. The second test also checks which environment a
// user's program is given.
TEST(ProgramRun, EndingsAndOutputAreToldApart)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> arguments;
        // Counts bytes, inclusive: 4096 of 4096 are kept, while 5000 leave output empty and set
        // tooLong. The script's exit status still arrives in both cases.
        size_t limit;
        bool exited;
        // Stays -1 when a signal ended the program, so it cannot be mistaken for a real status,
        // which is never negative.
        int status;
        bool tooLong;
        std::string output;
    };
    const Case cases[] = {
        {"output kept whole", {"-c", "printf 'a\\nb'; exit 0"}, 100, true, 0, false, "a\nb"},
        {"an exit status", {"-c", "printf x; exit 3"}, 100, true, 3, false, "x"},
        {"a signal is no exit", {"-c", "kill -TERM $$"}, 100, false, -1, false, ""},
        {"past the limit: drained, not kept", {"-c", "head -c 5000 /dev/zero; exit 0"}, 4096, true, 0, true, ""},
        {"exactly the limit is kept", {"-c", "head -c 4096 /dev/zero"}, 4096, true, 0, false, std::string(4096, '\0')},
    };
    for (const Case& c : cases)
    {
        const ProgramRun run = RunProgramToEnd("/bin/sh", c.arguments, c.limit);
        EXPECT_TRUE(run.started) << c.name;
        EXPECT_EQ(run.exited, c.exited) << c.name;
        EXPECT_EQ(run.exitStatus, c.status) << c.name;
        EXPECT_EQ(run.outputTooLong, c.tooLong) << c.name;
        EXPECT_EQ(run.output, c.output) << c.name;
    }
    const ProgramRun missing = RunProgramToEnd("/nonexistent/program", {}, 100);
    EXPECT_FALSE(missing.started);
    EXPECT_EQ(missing.error, ENOENT);
}

TEST(ProgramRun, AProgramThatCannotStartAsTheUserIsNoChild)
{
    // Only a privileged process may switch to another user, so without root the test is skipped.
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    UserAccount nobody;
    ASSERT_TRUE(LookUpUser("nobody", nobody));
    // Compared again after the failed start: a child left in the count would mean that the failure
    // was recorded as a running program.
    const size_t before = PendingChildCount();
    int error = 0;
    EXPECT_EQ(SpawnProgramAsUser(nobody, "/nonexistent/program", {}, error), 0);
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(PendingChildCount(), before);

    const std::vector<std::string> environment = UserSessionEnvironment(nobody);
    EXPECT_NE(std::find(environment.begin(), environment.end(), "HOME=" + nobody.home), environment.end());
    for (const std::string& entry : environment)
    {
        // Cuts the entry at its first '=', so "LANG=C" gives "LANG". The list below is closed: a
        // variable carried over from the test's own environment fails the check.
        const std::string name = entry.substr(0, entry.find('='));
        EXPECT_TRUE(name == "DISPLAY" || name == "XAUTHORITY" || name == "LANG" || name == "PATH" || name == "HOME" ||
                    name == "DBUS_SESSION_BUS_ADDRESS")
            << name;
    }
}

} // namespace
