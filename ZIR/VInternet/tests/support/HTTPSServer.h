/*
 * Creates a short-lived certificate authority, signs a server certificate with it and runs a
 * Python script that serves with that certificate. The constructor does all of this in order and
 * waits for the script to report its port through a file. Failure is not thrown: the port stays 0,
 * so callers check IsRunning() before they build an address with URL(). A client has to trust
 * CAFile() for the certificate to verify. The destructor ends the script.
 */
#pragma once
// The https side of the tests: a certificate authority and a server
// certificate for 127.0.0.1 made with openssl, and the Python echo server
// (https_echo_server.py, or another script taking the same arguments)
// started behind them on an ephemeral port.

#include "ToolRunner.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace TestTools {

class HTTPSServer
{
public:
    explicit HTTPSServer(const std::string& script = TORVA_TEST_HTTPS_SERVER)
    {
        // The process id keeps test programs running side by side apart, and the counter does the
        // same for several servers within one process.
        m_folder = TempPath("https-" + std::to_string(::getpid()) + "-" + std::to_string(++Counter()));
        std::filesystem::create_directories(m_folder);
        const std::string ca = m_folder + "/ca";
        const std::string server = m_folder + "/server";
        // The signing command below reads this file, so it must be written first. The certificate
        // names just the IP address, so a different host passed to URL() does not match it.
        WriteText(m_folder + "/ext.cnf",
                  "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
        const std::string log = m_folder + "/openssl.log";
        // Each command needs the files of the one before: the authority's key and certificate,
        // then the server's key and request, then the signed certificate. The chain stops at the
        // first failure. "-nodes" leaves the keys unencrypted, so nothing asks for a passphrase.
        const bool made =
            RunWithOutput({"/usr/bin/openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                           "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", ca + ".key", "-out", ca + ".pem",
                           "-days", "2", "-subj", "/CN=Torva Test CA"},
                          log) == 0 &&
            RunWithOutput({"/usr/bin/openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                           "-nodes", "-keyout", server + ".key", "-out", server + ".csr", "-subj", "/CN=127.0.0.1"},
                          log) == 0 &&
            RunWithOutput({"/usr/bin/openssl", "x509", "-req", "-in", server + ".csr", "-CA", ca + ".pem", "-CAkey",
                           ca + ".key", "-CAcreateserial", "-out", server + ".pem", "-days", "2", "-extfile",
                           m_folder + "/ext.cnf"},
                          log) == 0;
        if (!made) return;
        m_caFile = ca + ".pem";
        const std::string portFile = m_folder + "/port";
        std::vector<std::string> arguments = {"/usr/bin/python3", script, server + ".pem",
                                              server + ".key", portFile};
        // posix_spawn takes a null-terminated array of mutable pointers. They point into the
        // strings of arguments, which must not change until the call is done.
        std::vector<char*> argv;
        for (std::string& a : arguments) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        {
            // After a failed spawn the value of m_pid is not reliable, and the destructor would
            // signal whatever it held.
            m_pid = 0;
            return;
        }
        // Waits up to 500 times 10 ms, about five seconds. If no port file appears, m_port stays
        // 0, but the child is still ended by the destructor.
        for (int i = 0; i < 500 && !std::filesystem::exists(portFile); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (std::filesystem::exists(portFile)) m_port = std::stoi(ReadText(portFile));
    }

    ~HTTPSServer()
    {
        // The check matters because kill with a pid of 0 would signal the test's own process
        // group. Waiting afterwards reaps the child, and blocks until it has exited.
        if (m_pid > 0)
        {
            ::kill(m_pid, SIGTERM);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
    }

    // A copy would signal and wait for the same process a second time.
    HTTPSServer(const HTTPSServer&) = delete;
    HTTPSServer& operator=(const HTTPSServer&) = delete;

    bool IsRunning() const { return m_port > 0; }
    const std::string& CAFile() const { return m_caFile; }
    int Port() const { return m_port; }
    // "https://127.0.0.1:<port>" followed by path; host overrides the address.
    std::string URL(const std::string& path, const std::string& host = "127.0.0.1") const
    {
        return "https://" + host + ":" + std::to_string(m_port) + path;
    }

    // The port file's name; the script's other files sit beside it.
    std::string PortFile() const { return m_folder + "/port"; }

    // What arrived at "/record" so far, as the echo answers it.
    std::string RecordedRequests() const
    {
        const std::string path = m_folder + "/port.requests";
        return std::filesystem::exists(path) ? ReadText(path) : std::string();
    }

private:
    static int& Counter()
    {
        static int counter = 0;
        return counter;
    }

    std::string m_folder;
    std::string m_caFile;
    pid_t m_pid = 0;
    int m_port = 0;
};

} // namespace TestTools
