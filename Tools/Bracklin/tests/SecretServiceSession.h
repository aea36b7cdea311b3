#pragma once
// A private session bus and an unlocked keyring of the test's own: a
// dbus-daemon on a socket in a temporary folder and gnome-keyring-daemon
// with only its secrets component, its keyring under the test's private
// XDG_DATA_HOME. The bus address goes to DBUS_SESSION_BUS_ADDRESS while the
// session lives; the destructor stops both and takes the address away.
// The bus starts no services of its own: a request that reached it before
// the keyring took its name would otherwise start the system's keyring,
// locked, and its password prompt on the test's display, waiting forever.

#include "ToolRunner.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace BracklinTest {

class SecretServiceSession
{
public:
    static constexpr const char kDBusDaemon[] = "/usr/bin/dbus-daemon";
    static constexpr const char kKeyringDaemon[] = "/usr/bin/gnome-keyring-daemon";
    static constexpr const char kSecretTool[] = "/usr/bin/secret-tool";
    static constexpr const char kTimeout[] = "/usr/bin/timeout";
    // A session bus without service folders: nothing is started on demand.
    static constexpr const char kBusConfig[] = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

    // Empty when every program is there, else what is missing.
    static std::string MissingPrograms()
    {
        std::string missing;
        for (const char* program : {kDBusDaemon, kKeyringDaemon, kSecretTool})
            if (::access(program, X_OK) != 0) missing += std::string(missing.empty() ? "" : ", ") + program;
        return missing;
    }

    SecretServiceSession()
    {
        m_folder = TestTools::TempPath("secrets-" + std::to_string(::getpid()) + "-" + std::to_string(++Counter()));
        std::filesystem::create_directories(m_folder);
        const std::string socket = m_folder + "/bus";
        m_address = "unix:path=" + socket;
        const std::string config = m_folder + "/bus.conf";
        TestTools::WriteText(config, kBusConfig);
        m_bus = Spawn({kDBusDaemon, "--config-file=" + config, "--nofork", "--nopidfile", "--address=" + m_address},
                      -1);
        if (m_bus <= 0 || !WaitFor([&] { return std::filesystem::exists(socket); })) return;
        ::setenv("DBUS_SESSION_BUS_ADDRESS", m_address.c_str(), 1);
        // The keyring's password comes on standard input; it unlocks (and
        // on first use makes) the login keyring, the default collection.
        int input[2];
        if (::pipe2(input, O_CLOEXEC) != 0) return; // the daemon must see the end of its input
        m_keyring = Spawn({kKeyringDaemon, "--foreground", "--unlock", "--components=secrets"}, input[0]);
        ::close(input[0]);
        const char password[] = "keyring-of-the-test";
        const bool written = ::write(input[1], password, sizeof password - 1) == ssize_t(sizeof password - 1);
        ::close(input[1]);
        if (m_keyring <= 0 || !written) return;
        // Ready once a store through the service works.
        m_ready = WaitFor([&] {
            return Tool({"store", "--label=probe", "service", "probe", "account", "probe"}, "probe") == 0;
        });
        Tool({"clear", "service", "probe", "account", "probe"});
    }

    ~SecretServiceSession()
    {
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        for (pid_t pid : {m_keyring, m_bus})
            if (pid > 0)
            {
                ::kill(pid, SIGTERM);
                int status = 0;
                ::waitpid(pid, &status, 0);
            }
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    SecretServiceSession(const SecretServiceSession&) = delete;
    SecretServiceSession& operator=(const SecretServiceSession&) = delete;

    bool IsReady() const { return m_ready; }

    // The one session of the test program: the library's connection to the
    // bus lives as long as the process, so the bus does too. Stopped at exit.
    static SecretServiceSession& Shared()
    {
        static SecretServiceSession session;
        return session;
    }

    // secret-tool with these arguments and this text on its standard input;
    // its exit status, its standard output in output.
    int Tool(const std::vector<std::string>& arguments, const std::string& input = "",
             std::string* output = nullptr, bool withErrors = false) const
    {
        const std::string in = m_folder + "/tool-in", out = m_folder + "/tool-out";
        TestTools::WriteText(in, input);
        // A call the service never answers fails here, not at the test's timeout.
        std::string command = std::string(kTimeout) + " 60 " + kSecretTool;
        for (const std::string& a : arguments) command += " '" + a + "'";
        command += " < '" + in + "' > '" + out + (withErrors ? "' 2>&1" : "' 2>/dev/null");
        const int status = TestTools::Run({"/bin/sh", "-c", command});
        if (output) *output = TestTools::ReadText(out);
        return status;
    }

    // Items that have the service attribute, as secret-tool lists them.
    std::string Items(const std::string& service) const
    {
        std::string listing;
        // secret-tool writes the attributes it found to standard error.
        Tool({"search", "--all", "--unlock", "service", service}, "", &listing, true);
        return listing;
    }

private:
    static int& Counter()
    {
        static int counter = 0;
        return counter;
    }

    template <class Done>
    static bool WaitFor(Done done)
    {
        // The system's own daemons: slow to come up only on a loaded machine.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done())
        {
            if (std::chrono::steady_clock::now() > limit) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    static pid_t Spawn(const std::vector<std::string>& arguments, int standardInput)
    {
        std::vector<std::string> copy = arguments;
        std::vector<char*> argv;
        for (std::string& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (standardInput >= 0) posix_spawn_file_actions_adddup2(&actions, standardInput, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        return failed ? 0 : pid;
    }

    std::string m_folder;
    std::string m_address;
    pid_t m_bus = 0;
    pid_t m_keyring = 0;
    bool m_ready = false;
};

} // namespace BracklinTest
