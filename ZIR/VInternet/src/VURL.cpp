#include "VURL.h"

#include "PlatformProcess.h"
#include "VLog.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace VInternet {

namespace {

std::mutex g_mutex;
std::string g_opener;

std::string FindOnPath(const char* name)
{
    const char* path = std::getenv("PATH");
    std::istringstream folders(path ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');)
    {
        if (folder.empty()) continue;
        const std::string candidate = folder + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

} // namespace

bool VURL::IsWebAddress(const VFoundation::SString& address)
{
    const std::string text = address.CString();
    size_t rest = 0;
    if (text.compare(0, 7, "http://") == 0)
        rest = 7;
    else if (text.compare(0, 8, "https://") == 0)
        rest = 8;
    else
        return false;
    if (rest >= text.size() || text[rest] == '/') return false; // no host
    for (unsigned char c : text)
        if (c <= ' ' || c == 0x7f) return false;
    return true;
}

bool VURL::OpenURL(const VFoundation::SString& address)
{
    if (!IsWebAddress(address))
    {
        VFoundation::VLog::Trace("Not a web address, not opened: %s\n", address.CString());
        return false;
    }
    std::string program;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        program = g_opener;
    }
    if (program.empty()) program = FindOnPath("xdg-open");
    if (program.empty()) return false;
    VFoundation::Platform::ReapFinishedChildren();
    int error = 0;
    const pid_t pid = VFoundation::Platform::SpawnProgram(program, {address.CString()}, error);
    if (pid <= 0)
    {
        VFoundation::VLog::Trace("Cannot open %s: %s\n", address.CString(), std::strerror(error));
        return false;
    }
    return true;
}

void VURL::SetOpenerProgram(const std::string& program)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_opener = program;
}

} // namespace VInternet
