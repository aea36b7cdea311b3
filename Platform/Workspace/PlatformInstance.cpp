/*
 * Lets a later start of a module find the instance already running and hand its arguments over. A
 * start first tries AcquireInstanceLock: the holder goes on to InstanceListener::Listen and calls
 * Poll regularly, while a start told kHeldElsewhere can call ForwardInstanceArguments instead. The
 * two ends share a small protocol over a UNIX stream socket: NUL-terminated arguments, end of
 * stream, then one answering byte. The lock descriptor is a process-wide global, whereas
 * half-received messages live in the listener between calls to Poll.
 */
#include "PlatformInstance.h"

#include "PlatformFolders.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace VFoundation {

namespace Platform {

namespace {

// Held from the first successful acquisition to the end of the process.
int g_lockFile = -1;

// A message is the arguments, each followed by a NUL; the sender's shutdown
// ends it and one byte back says it was taken.
constexpr char kTaken = 'k';

// False for an empty path or one that leaves no room for the terminating NUL, which the memset has
// already put there. With the 108-byte sun_path of Linux, 107 characters fit and 108 are refused
// rather than cut to a different name.
bool FillAddress(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

// Empty arguments survive: "a", NUL, NUL, "b", NUL gives "a", "" and "b". An empty message gives
// an empty list, which Poll still reports, so a start without arguments is noticed too.
std::vector<std::string> SplitMessage(const std::string& message)
{
    std::vector<std::string> arguments;
    size_t start = 0;
    while (start < message.size())
    {
        const size_t end = message.find('\0', start);
        if (end == std::string::npos) break; // an unterminated tail is no argument
        arguments.emplace_back(message, start, end - start);
        start = end + 1;
    }
    return arguments;
}

// The name is appended without a separator, so the folder has to end in a slash. An empty folder
// stays an empty path, which AcquireInstanceLock and FillAddress both refuse.
std::string InFolder(const IFolderFacts& facts, const std::string& module, const char* name)
{
    const std::string folder = PrivateTemporaryFolder(facts, module);
    return folder.empty() ? std::string() : folder + name;
}

} // namespace

std::string InstanceLockPath(const IFolderFacts& facts, const std::string& module)
{
    return InFolder(facts, module, "instance.lock");
}

std::string InstanceSocketPath(const IFolderFacts& facts, const std::string& module)
{
    return InFolder(facts, module, "instance.socket");
}

InstanceLock AcquireInstanceLock(const std::string& lockPath)
{
    // A second call succeeds whatever path it names: the process keeps one lock, not one per path.
    if (g_lockFile >= 0) return InstanceLock::kHeld;
    if (lockPath.empty()) return InstanceLock::kUnavailable;
    // An flock belongs to the open file, so a program started from here that inherited the
    // descriptor would keep the lock after this process ended; O_CLOEXEC prevents that. O_NOFOLLOW
    // makes a symbolic link at this name fail to open.
    const int file = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (file < 0) return InstanceLock::kUnavailable;
    while (flock(file, LOCK_EX | LOCK_NB) != 0)
    {
        if (errno == EINTR) continue;
        // Read errno before close, which may overwrite it.
        const bool elsewhere = errno == EWOULDBLOCK;
        close(file);
        return elsewhere ? InstanceLock::kHeldElsewhere : InstanceLock::kUnavailable;
    }
    g_lockFile = file;
    return InstanceLock::kHeld;
}

void ReleaseInstanceLock()
{
    if (g_lockFile < 0) return;
    // Closing drops the flock, but the file stays on disk. Unlinking it could let two processes
    // each lock a different file under the same name.
    close(g_lockFile);
    g_lockFile = -1;
}

// One accepted sender, kept across calls to Poll until its stream ends or fails.
struct InstanceListener::Connection
{
    int socket = -1;
    std::string message;
    bool tooLong = false;
};

InstanceListener::InstanceListener(int socket, std::string path) : m_socket(socket), m_path(std::move(path)) {}

// Destroy the listener before releasing the lock; otherwise the unlink could remove the socket of
// the next holder. Senders still connected get no answering byte, so their forward reports false.
InstanceListener::~InstanceListener()
{
    for (const std::unique_ptr<Connection>& connection : m_connections) close(connection->socket);
    if (m_socket >= 0)
    {
        close(m_socket);
        unlink(m_path.c_str());
    }
}

std::unique_ptr<InstanceListener> InstanceListener::Listen(const std::string& socketPath)
{
    sockaddr_un address;
    if (!FillAddress(socketPath, address)) return nullptr;
    const int listening = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listening < 0) return nullptr;
    // Whoever holds the lock owns the name: what is there was left by a
    // crashed instance. Never a file that is no socket.
    struct stat st {};
    // The old name must go because bind fails on an existing one, even if nobody listens there.
    // lstat looks at the name itself, so a symbolic link to a socket is left alone and bind then
    // fails.
    if (lstat(socketPath.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) unlink(socketPath.c_str());
    // The mode is narrowed before listen; until then the kernel refuses connections.
    if (bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        chmod(socketPath.c_str(), 0600) != 0 || listen(listening, 16) != 0)
    {
        close(listening);
        return nullptr;
    }
    return std::unique_ptr<InstanceListener>(new InstanceListener(listening, socketPath));
}

std::vector<std::vector<std::string>> InstanceListener::Poll()
{
    std::vector<std::vector<std::string>> finished;
    while (true)
    {
        // Accepted sockets do not inherit the listener's non-blocking mode on Linux, so it is
        // asked for again; without it the read below could stall the caller. The loop normally
        // ends with EAGAIN, once the queue is empty.
        const int accepted = accept4(m_socket, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (accepted < 0)
        {
            if (errno == EINTR) continue;
            break;
        }
        // The folder is the user's own; the peer is checked all the same.
        ucred peer {};
        socklen_t size = sizeof peer;
        if (getsockopt(accepted, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != geteuid())
        {
            close(accepted);
            continue;
        }
        auto connection = std::make_unique<Connection>();
        connection->socket = accepted;
        m_connections.push_back(std::move(connection));
    }
    // Connections accepted just above are read in the same call. One that has sent only part of
    // its message stays in the list for the next call.
    for (auto it = m_connections.begin(); it != m_connections.end();)
    {
        Connection& connection = **it;
        bool ended = false;
        bool failed = false;
        char buffer[4096];
        while (true)
        {
            const ssize_t got = read(connection.socket, buffer, sizeof buffer);
            if (got > 0)
            {
                // Exactly kMaximumMessage bytes still pass; 1048000 held plus 4096 read is over
                // 1048576. Reading goes on after that, so the sender can finish, but it is closed
                // without an answer.
                if (connection.message.size() + static_cast<size_t>(got) > kMaximumMessage)
                    connection.tooLong = true;
                else
                    connection.message.append(buffer, static_cast<size_t>(got));
                continue;
            }
            if (got == 0)
                ended = true;
            else if (errno == EINTR)
                continue;
            else if (errno != EAGAIN && errno != EWOULDBLOCK)
                failed = true;
            break;
        }
        if (!ended && !failed)
        {
            ++it;
            continue;
        }
        if (ended && !connection.tooLong)
        {
            finished.push_back(SplitMessage(connection.message));
            // The list is already in finished, so a sender that gave up waiting does not undo the
            // delivery. MSG_NOSIGNAL turns its closed socket into an error instead of a SIGPIPE
            // that could end this process.
            const ssize_t sent = send(connection.socket, &kTaken, 1, MSG_NOSIGNAL);
            (void)sent;
        }
        close(connection.socket);
        it = m_connections.erase(it);
    }
    return finished;
}

bool ForwardInstanceArguments(const std::string& socketPath, const std::vector<std::string>& arguments,
                              double timeoutSeconds)
{
    sockaddr_un address;
    if (!FillAddress(socketPath, address)) return false;
    const int connection = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connection < 0) return false;
    struct Closer
    {
        int fd;
        ~Closer() { close(fd); }
    } closer{connection};
    if (connect(connection, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return false;

    std::string message;
    for (const std::string& argument : arguments)
    {
        // An argument holds no NUL (a process's arguments cannot); cut at one.
        message.append(argument.c_str());
        message.push_back('\0');
    }
    // The same limit as in Poll, so an oversized list fails before anything is sent.
    if (message.size() > InstanceListener::kMaximumMessage) return false;
    size_t sent = 0;
    while (sent < message.size())
    {
        const ssize_t n = send(connection, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (n < 0)
        {
            if (errno == EINTR) continue;
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    // Closing only the sending half gives the listener its end of stream and leaves the other half
    // open for the answer.
    if (shutdown(connection, SHUT_WR) != 0) return false;

    // The time limit starts here, after the whole message has been handed to the socket.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (true)
    {
        // Worked out afresh on each round so that interrupted waits do not extend the limit: with
        // 2 s allowed and a signal after 0.5 s, the next poll gets at most 1500 ms. Less than a
        // whole millisecond left counts as expired.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd waiting{connection, POLLIN, 0};
        const int ready = poll(&waiting, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        char answer = 0;
        const ssize_t got = read(connection, &answer, 1);
        if (got < 0 && errno == EINTR) continue;
        // End of stream without the byte means the listener closed the connection without taking
        // the message.
        return got == 1 && answer == kTaken;
    }
}

} // namespace Platform

} // namespace VFoundation
