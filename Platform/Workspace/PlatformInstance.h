#pragma once
// One running instance per user and module: an exclusive flock on a file in
// the module's private runtime folder, held for the life of the process (the
// kernel drops it when the process ends, however it ends, so a crash never
// blocks the next start). Beside it a UNIX socket through which a later
// start hands its arguments to the first one, which reads them without
// blocking on its user-interface tick.

#include <memory>
#include <string>
#include <vector>

namespace VFoundation {

namespace Platform {

class IFolderFacts;

// The lock file and the socket of a module: <private folder>/instance.lock
// and instance.socket (PrivateTemporaryFolder, so $XDG_RUNTIME_DIR/<module>/
// when there is one). Empty when the module names no folder.
std::string InstanceLockPath(const IFolderFacts& facts, const std::string& module);
std::string InstanceSocketPath(const IFolderFacts& facts, const std::string& module);

enum class InstanceLock
{
    kHeld,          // this process holds it (also when it already did)
    kHeldElsewhere, // another process holds it
    kUnavailable,   // no lock file could be had
};
// Takes the lock without waiting. The file stays open until
// ReleaseInstanceLock or the end of the process. Main thread.
InstanceLock AcquireInstanceLock(const std::string& lockPath);
void ReleaseInstanceLock();

// The first instance's end of the socket. Bound only by the holder of the
// lock, which first removes a socket a crashed instance left behind.
class InstanceListener
{
public:
    // Null when the socket cannot be made.
    static std::unique_ptr<InstanceListener> Listen(const std::string& socketPath);
    ~InstanceListener();
    InstanceListener(const InstanceListener&) = delete;
    InstanceListener& operator=(const InstanceListener&) = delete;

    // Accepts and reads what has arrived, never waiting; every argument list
    // a sender finished since the last call, in the order they completed.
    // Senders of another user are refused; a message past kMaximumMessage
    // bytes is dropped. Main thread.
    std::vector<std::vector<std::string>> Poll();

    static constexpr size_t kMaximumMessage = 1 << 20;

private:
    struct Connection;
    InstanceListener(int socket, std::string path);
    int m_socket = -1;
    std::string m_path;
    std::vector<std::unique_ptr<Connection>> m_connections;
};

// Sends the arguments to the listener at socketPath and waits (at most
// timeoutSeconds) for it to take them; true when it did. Any thread.
bool ForwardInstanceArguments(const std::string& socketPath, const std::vector<std::string>& arguments,
                              double timeoutSeconds);

} // namespace Platform

} // namespace VFoundation
