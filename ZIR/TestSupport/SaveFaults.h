#pragma once
// A full disk and a save killed half-way, made with the file-size limit:
// writes past the limit fail (EFBIG) while SIGXFSZ is ignored, and kill the
// process when it is not; and the temporary files such saves leave.

#include "PlatformAtomicFile.h"

#include <dirent.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace TestTools {

class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit(uint64_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~ScopedFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
    rlimit m_old {};
    void (*m_oldHandler)(int) = SIG_DFL;
};

// Runs body in a child process whose first write past `bytes` kills it, as
// a save killed in the middle; true when the child died of that signal.
inline bool RunKilledByWritePast(uint64_t bytes, const std::function<void()>& body)
{
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0)
    {
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit limit {};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
        body();
        _exit(0);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return false;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ;
}

// The names of the temporary files of saves of path left in its folder.
inline std::vector<std::string> TemporariesOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::vector<std::string> found;
    DIR* directory = opendir(folder.c_str());
    for (dirent* entry = directory ? readdir(directory) : nullptr; entry; entry = readdir(directory))
        if (VFoundation::Platform::AtomicFile::IsTemporaryOf(name, entry->d_name))
            found.push_back(entry->d_name);
    if (directory)
        closedir(directory);
    return found;
}

} // namespace TestTools
