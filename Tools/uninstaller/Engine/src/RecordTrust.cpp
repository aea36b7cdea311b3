/*
 * Judges a record by the descriptor it was read through, not by the path the caller opened.
 * RaisedForUser tells whether the question arises at all. Check then goes from the file's type,
 * mode and owner over the folders above it to the seal, and the first test that fails gives the
 * verdict.
 */
#include "RecordTrust.h"

#include "PlatformUsers.h"
#include "RecordSeal.h"

#include <climits>
#include <string>
#include <unistd.h>

namespace RecordTrust {

namespace {

// The path of the file the descriptor holds, links resolved by the kernel.
std::string ResolvedPath(int fd)
{
    // readlink adds no terminating zero, so the text is built from the returned length. A failed
    // call gives an empty string, which Check reports as unreadable.
    char buffer[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = readlink(link.c_str(), buffer, sizeof buffer - 1);
    if (length <= 0) return std::string();
    return std::string(buffer, static_cast<size_t>(length));
}

bool OwnedByRootOr(const struct stat& status, uid_t user)
{
    return status.st_uid == 0 || status.st_uid == user;
}

// Each step drops the last part before it looks, so the record itself is not tested here: for
// "/home/u/a.tuv" it tests /home/u, /home and /.
bool FoldersAreSafe(const std::string& resolved, uid_t user)
{
    std::string folder = resolved;
    while (true)
    {
        const size_t slash = folder.find_last_of('/');
        if (slash == std::string::npos) return false;
        folder = slash == 0 ? std::string("/") : folder.substr(0, slash);
        struct stat status {};
        if (lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return false;
        if (!OwnedByRootOr(status, user)) return false;
        // Anybody may add to a sticky folder, but only its owner may replace what is in it.
        if ((status.st_mode & S_IWOTH) != 0 && (status.st_mode & S_ISVTX) == 0) return false;
        if (folder == "/") return true;
    }
}

} // namespace

const char* Describe(Verdict verdict)
{
    switch (verdict)
    {
    case Verdict::kTrusted: return "trusted";
    case Verdict::kNotRegularFile: return "the record is no regular file";
    case Verdict::kWritableByOthers: return "the record may be written by others";
    case Verdict::kWrongOwner: return "the record belongs to another user";
    case Verdict::kUnsafeFolder: return "a folder above the record belongs to another user or may be written by others";
    case Verdict::kNoSeal: return "the record has no seal";
    case Verdict::kSealDiffers: return "the record differs from its seal";
    case Verdict::kUnreadable: return "the record cannot be read";
    }
    // Reached only by a value outside the enum.
    return "";
}

std::optional<uid_t> RaisedForUser()
{
    if (geteuid() != 0) return std::nullopt;
    const std::optional<uid_t> invoking = VFoundation::Platform::InvokingUserID();
    // An invoking id of 0 means that root started the program itself.
    if (!invoking || *invoking == 0) return std::nullopt;
    return invoking;
}

Verdict Check(int fd, const struct stat& status, const std::string& bytes, const std::string& applicationName,
              uid_t invokingUser)
{
    if (!S_ISREG(status.st_mode)) return Verdict::kNotRegularFile;
    // 0022 covers writing by the group and by others: mode 0644 passes, 0664 does not.
    if ((status.st_mode & 0022) != 0) return Verdict::kWritableByOthers;
    if (!OwnedByRootOr(status, invokingUser)) return Verdict::kWrongOwner;
    const std::string resolved = ResolvedPath(fd);
    if (resolved.empty() || resolved[0] != '/') return Verdict::kUnreadable;
    if (!FoldersAreSafe(resolved, invokingUser)) return Verdict::kUnsafeFolder;
    switch (RecordSeal::VerifyBytes(resolved, applicationName, bytes))
    {
    case RecordSeal::Check::kMatches: return Verdict::kTrusted;
    case RecordSeal::Check::kMissing: return Verdict::kNoSeal;
    case RecordSeal::Check::kDiffers: return Verdict::kSealDiffers;
    }
    // A result outside the three cases counts as no match.
    return Verdict::kSealDiffers;
}

} // namespace RecordTrust
