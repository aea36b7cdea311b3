// One instance per user, tested with real processes: a later start sees
// false and hands its files over, a killed first instance never blocks the
// next; and programs started with an argument vector.

#include "Application.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using VFoundation::SString;
namespace fs = std::filesystem;

namespace {

// Without the variable the tests fall back to /tmp, so they can also be started by hand.
std::string TestRoot()
{
    const char* root = std::getenv("TORVA_TEST_ROOT");
    return root ? root : "/tmp";
}

// A module of the test's own, so runs never meet an instance of another.
std::string ModuleName()
{
    // The process id is part of the name, so it has to be taken before fork: a child that asked
    // for itself would get another name and never meet the first instance.
    return std::string("Instance") + testing::UnitTest::GetInstance()->current_test_info()->name() +
           std::to_string(getpid());
}

// Each text is closed by a zero byte, not merely separated by one, so empty arguments and their
// number survive: {"a", ""} becomes 'a', 0, 0.
std::string Joined(const std::vector<std::string>& parts)
{
    std::string all;
    for (const std::string& part : parts) all += part + '\0';
    return all;
}

std::string ReadAll(const std::string& path)
{
    // Binary mode and the buffer iterators keep zero bytes and blanks. A file that is absent reads
    // as an empty text.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WaitForFile(const std::string& path, double seconds)
{
    // The steady clock keeps the limit correct when the system time is changed meanwhile.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end)
    {
        if (fs::exists(path)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

int WaitForExit(pid_t pid)
{
    int status = -1;
    waitpid(pid, &status, 0);
    // A process ended by a signal has no exit code and gives -1, which differs from every code the
    // children here use.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A first instance in a process of its own: it tells the pipe whether it is
// first, then (when listening) writes the first list handed to it into
// received, or waits to be killed.
pid_t StartFirstInstance(const std::string& module, int& readyPipe, const std::string& received, bool listen)
{
    int ends[2];
    if (pipe(ends) != 0) return -1;
    const pid_t pid = fork();
    // The parent leaves here, also when fork failed, and the caller's check for a pid above 0
    // catches that. Closing the write end matters: only then does ReadReady see the end of the
    // pipe when the child dies before answering.
    if (pid != 0)
    {
        close(ends[1]);
        readyPipe = ends[0];
        return pid;
    }
    close(ends[0]);
    Application::SetModuleGlobalString(Application::kGlobalStringModuleName, module.c_str());
    const char first = Application::ProcessIsFirstInstance() ? '1' : '0';
    bool done = false;
    Application::SetForwardedArgumentsHandler([&](const std::vector<SString>& arguments) {
        std::vector<std::string> texts;
        for (const SString& argument : arguments) texts.push_back(argument.StdString());
        // The list goes to a second name first and is renamed when complete, so nobody can see a
        // half-written file under the final name.
        const std::string partial = received + ".part";
        std::ofstream(partial, std::ios::binary) << Joined(texts);
        std::rename(partial.c_str(), received.c_str());
        done = true;
    });
    // Sent only after the handler is in place, so a later start that waits for this byte can hand
    // over its files at once.
    if (write(ends[1], &first, 1) != 1) _exit(3);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The child that does not listen stays in this loop until it is killed; the 20 seconds keep it
    // from outliving a failed test for long.
    while (std::chrono::steady_clock::now() < end && !(listen && done))
    {
        if (listen) Application::PollForwardedArguments();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // _exit skips the exit handlers and the buffered output copied from the test process, which
    // would otherwise run or appear twice. The code is 0 once a list was received and 4 when time
    // ran out.
    _exit(done ? 0 : 4);
}

char ReadReady(int readyPipe)
{
    char first = 0;
    const ssize_t got = read(readyPipe, &first, 1);
    close(readyPipe);
    // A '?' means that the child closed the pipe without a word, which is neither first nor later.
    return got == 1 ? first : '?';
}

// A later start: 0 when it was not first and the first took its arguments.
pid_t StartSecondInstance(const std::string& module, const std::vector<std::string>& arguments)
{
    const pid_t pid = fork();
    if (pid != 0) return pid;
    Application::SetModuleGlobalString(Application::kGlobalStringModuleName, module.c_str());
    // Each outcome has its own code: 1 when this process was wrongly first, 2 when the handover
    // failed and 0 when the first instance took the list.
    if (Application::ProcessIsFirstInstance()) _exit(1);
    const std::vector<SString> forwarded(arguments.begin(), arguments.end());
    _exit(Application::ForwardArgumentsToFirstInstance(forwarded) ? 0 : 2);
}

} // namespace

TEST(SingleInstance, ALaterStartIsNotFirstAndHandsItsFilesOver)
{
    const std::string module = ModuleName();
    const std::string received = TestRoot() + "/" + module + ".received";
    int ready = -1;
    const pid_t first = StartFirstInstance(module, ready, received, true);
    ASSERT_GT(first, 0);
    ASSERT_EQ(ReadReady(ready), '1');

    // Blanks, letters outside ASCII and an empty entry at the end each have to arrive byte for
    // byte.
    const std::vector<std::string> files{"/music/kit with blanks.wav", "/music/Grüße ✓ ドラム.aif", ""};
    EXPECT_EQ(WaitForExit(StartSecondInstance(module, files)), 0);
    // The first instance leaves with 0 only after its file has been renamed, so the file can be
    // read without waiting.
    EXPECT_EQ(WaitForExit(first), 0);
    EXPECT_EQ(ReadAll(received), Joined(files));
}

TEST(SingleInstance, AStartAfterTheFirstWasKilledIsFirstAndListens)
{
    const std::string module = ModuleName();
    const std::string received = TestRoot() + "/" + module + ".received";
    int ready = -1;
    const pid_t killed = StartFirstInstance(module, ready, received, false);
    ASSERT_GT(killed, 0);
    ASSERT_EQ(ReadReady(ready), '1');
    // SIGKILL cannot be caught, so the process has no chance to tidy up after itself.
    ASSERT_EQ(kill(killed, SIGKILL), 0);
    int status = 0;
    // Waiting here makes sure that the killed process is really gone before the next one asks
    // whether it is first.
    waitpid(killed, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    // The socket the killed one left behind is taken over.
    const pid_t next = StartFirstInstance(module, ready, received, true);
    ASSERT_GT(next, 0);
    ASSERT_EQ(ReadReady(ready), '1');
    EXPECT_EQ(WaitForExit(StartSecondInstance(module, {"/after/kill.wav"})), 0);
    EXPECT_EQ(WaitForExit(next), 0);
    EXPECT_EQ(ReadAll(received), Joined({"/after/kill.wav"}));
}

TEST(SingleInstance, ForwardingWithoutAFirstInstanceFails)
{
    const std::string module = ModuleName();
    const pid_t lone = fork();
    if (lone == 0)
    {
        Application::SetModuleGlobalString(Application::kGlobalStringModuleName, module.c_str());
        // The sense is turned round: the child reports 0 when the handover fails, which is the
        // right result with nobody listening.
        _exit(Application::ForwardArgumentsToFirstInstance({SString("x")}) ? 1 : 0);
    }
    EXPECT_EQ(WaitForExit(lone), 0);
}

TEST(ExternalProcess, AProgramGetsExactlyItsArguments)
{
    const std::string folder = TestRoot() + "/spawn-" + std::to_string(getpid());
    fs::create_directories(folder);
    const std::string output = folder + "/arguments";
    const std::string recorder = folder + "/recorder";
    // The program writes each argument followed by a zero byte, the layout Joined produces, and
    // renames the file when done. It needs python3 on the path.
    std::ofstream(recorder) << "#!/usr/bin/env python3\n"
                               "import os, sys\n"
                               "with open('" + output + ".part', 'wb') as f:\n"
                               "    f.write(b''.join(os.fsencode(a) + b'\\0' for a in sys.argv[1:]))\n"
                               "os.rename('" + output + ".part', '" + output + "')\n";
    fs::permissions(recorder, fs::perms(0700));

    // A shell would split the blanks, drop the empty text, expand $HOME and run what follows the
    // semicolon. Equal output shows that the arguments went directly to the program.
    const std::vector<std::string> arguments{"plain", "with blanks", "", "'quoted' $HOME; rm -rf x", "Grüße"};
    const std::vector<SString> list(arguments.begin(), arguments.end());
    const int32_t pid = Application::RunExternalProcessAsync(recorder.c_str(), list);
    EXPECT_GT(pid, 0);
    // The start returns without waiting for the program, so the test watches for the renamed file
    // before reading it.
    ASSERT_TRUE(WaitForFile(output, 20));
    EXPECT_EQ(ReadAll(output), Joined(arguments));

    EXPECT_EQ(Application::RunExternalProcessAsync((folder + "/missing").c_str(), list), 0);

    // Something at the path that cannot be started.
    const std::string plain = folder + "/not-a-program";
    // The file exists but has no permission to execute, so this failure comes from the start
    // itself and not from a missing path. It has to return 0 and leave exactly one line on stderr.
    std::ofstream(plain) << "text";
    testing::internal::CaptureStderr();
    EXPECT_EQ(Application::RunExternalProcessAsync(plain.c_str(), list), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Failed to launch task\n");
    fs::remove_all(folder);
}
