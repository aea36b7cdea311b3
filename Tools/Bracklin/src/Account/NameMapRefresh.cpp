#include "NameMapRefresh.h"

#include "DataDownloader.h"
#include "SerializationNode.h"
#include "VXMLFile.h"
#include "WebEndpoints.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using VFoundation::SString;

namespace NameMapRefresh {

namespace {

bool Fetch(VInternet::DataDownloader& downloader, const SString& address)
{
    // The map decides which names the user sees: never from a plain-http
    // host elsewhere.
    if (address.IsEmpty() || !WebEndpoints::IsAcceptedBaseAddress(address.StdString())) return false;
    return downloader.DownloadData(address);
}

bool WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

bool IsNameMap(const SString& text)
{
    VFoundation::SerializationNode root("root");
    if (text.IsEmpty() || !VFoundation::VXMLFile::LoadInMemory(text, root, true)) return false;
    for (size_t i = 0; i < root.GetChildCount(); ++i)
        if (root.GetChildAtIndex(i)->GetClassName() == "VDictionary") return true;
    return false;
}

bool ReplaceFile(const SString& path, const std::string& bytes)
{
    std::string temporary = path.StdString() + ".part-XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return false;
    bool ok = WriteAll(fd, bytes) && ::fchmod(fd, 0644) == 0 && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(temporary.c_str(), path.CString()) == 0) return true;
    ::unlink(temporary.c_str());
    return false;
}

bool RefreshNameMap(const SString& firstAddress, const SString& secondAddress, const SString& userPath,
                    const VFoundation::VJob* abortingJob)
{
    VInternet::DataDownloader downloader;
    downloader.SetAbortingJob(abortingJob);
    downloader.SetRequestTimeLimit(kRequestTimeLimitSeconds);
    // One byte over the cap is enough to refuse the answer.
    downloader.SetMaximumBodyLength(kMaximumMapLength);
    if (!Fetch(downloader, firstAddress) && !Fetch(downloader, secondAddress)) return false;
    const SString text = downloader.GetReceivedText();
    if (text.IsEmpty() || text.GetLength() >= kMaximumMapLength || !IsNameMap(text)) return false;
    return ReplaceFile(userPath, text.StdString());
}

} // namespace NameMapRefresh
