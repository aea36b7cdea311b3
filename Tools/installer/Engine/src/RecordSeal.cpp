/*
 * Keeps one small file for an application's uninstall record and checks the record against it.
 * Writing hashes the record, prepares the folder and moves the finished seal into place by rename.
 * Checking first refuses a seal that is not a regular file of root's or that group or others may
 * write, then compares its whole text. Both sides must build that text byte for byte alike:
 * digest, two spaces, resolved path, newline.
 */
#include "RecordSeal.h"

#include "PlatformFolders.h"

#include <openssl/evp.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace RecordSeal {

namespace {

constexpr const char kSealFolder[] = "/var/lib/Vendrasil/records";

// Keeps the name inside the seal folder: "a/b" becomes "a_b", ".." becomes "_." and an empty name
// "_". The replacement for an empty name also makes the access to the first character valid.
std::string SafeComponent(const std::string& name)
{
    std::string safe = name.empty() ? std::string("_") : name;
    // The cast matters for bytes from 0x80 up, as in UTF-8 names: as signed chars they would be
    // negative and be taken for control characters.
    for (char& c : safe)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '_';
    if (safe[0] == '.') safe[0] = '_';
    return safe;
}

// When realpath fails, for instance because the file does not exist, the path is used as given.
std::string AbsolutePath(const std::string& path)
{
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved)) return resolved;
    return path;
}

// Every level of the folder; the last one must be a real folder of root's
// with no rights for others.
bool EnsureSealFolder(const std::string& folder)
{
    // Starts behind the leading slash, so "/var/lib" is made as "/var" and then "/var/lib", with
    // no empty first level.
    size_t pos = 1;
    while (pos <= folder.size())
    {
        size_t next = folder.find('/', pos);
        if (next == std::string::npos) next = folder.size();
        const std::string level = folder.substr(0, next);
        const mode_t mode = next == folder.size() ? 0700 : 0755;
        if (mkdir(level.c_str(), mode) != 0 && errno != EEXIST) return false;
        pos = next + 1;
    }
    // lstat does not follow a link, so a symbolic link in the folder's place fails the directory
    // test.
    struct stat st {};
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != 0) return false;
    // The umask can narrow the mode mkdir was given, and a folder that already existed may have
    // any mode, so the bits are compared and set if needed.
    return (st.st_mode & 07777) == 0700 || chmod(folder.c_str(), 0700) == 0;
}

std::string SealText(const std::string& digest, const std::string& recordPath)
{
    return digest + "  " + AbsolutePath(recordPath) + "\n";
}

} // namespace

std::string Folder()
{
    return VFoundation::Platform::UnderInstallRoot(VFoundation::Platform::SystemFolderFacts(), kSealFolder);
}

std::string PathFor(const std::string& applicationName)
{
    return Folder() + "/" + SafeComponent(applicationName) + ".seal";
}

namespace {

std::string HexOf(const unsigned char* digest, unsigned int length)
{
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i)
    {
        text += kHex[digest[i] >> 4];
        text += kHex[digest[i] & 15];
    }
    return text;
}

// The seal's text when it is root's and nobody else may write it; empty otherwise.
std::string ReadSeal(const std::string& applicationName)
{
    const int file = open(PathFor(applicationName).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (file < 0) return std::string();
    struct stat st {};
    std::string text;
    // The checks use the open descriptor, so the file examined is the very file read, even if the
    // name is replaced meanwhile.
    if (fstat(file, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == 0 && (st.st_mode & 0022) == 0)
    {
        char buffer[8192];
        const ssize_t got = read(file, buffer, sizeof buffer);
        if (got > 0) text.assign(buffer, static_cast<size_t>(got));
    }
    close(file);
    return text;
}

} // namespace

std::string Digest(const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) return std::string();
    return HexOf(digest, length);
}

// The path is compared as given, so the caller must resolve it the way AbsolutePath does or an
// unchanged record reports kDiffers.
Check VerifyBytes(const std::string& resolvedRecordPath, const std::string& applicationName, const std::string& bytes)
{
    const std::string seal = ReadSeal(applicationName);
    if (seal.empty()) return Check::kMissing;
    const std::string digest = Digest(bytes);
    if (digest.empty()) return Check::kDiffers;
    return seal == digest + "  " + resolvedRecordPath + "\n" ? Check::kMatches : Check::kDiffers;
}

std::string FileDigest(const std::string& path)
{
    // O_NONBLOCK keeps the open from waiting when the path is a FIFO without a writer.
    const int file = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file < 0) return std::string();
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    bool good = context && EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) == 1;
    char buffer[65536];
    while (good)
    {
        const ssize_t got = read(file, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        // Zero is the end of the file; a negative result is a real error and voids the digest, so
        // a partly read file never yields one.
        if (got <= 0)
        {
            good = got == 0;
            break;
        }
        good = EVP_DigestUpdate(context.get(), buffer, static_cast<size_t>(got)) == 1;
    }
    close(file);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!good || EVP_DigestFinal_ex(context.get(), digest, &length) != 1) return std::string();
    return HexOf(digest, length);
}

bool Write(const std::string& recordPath, const std::string& applicationName)
{
    return WriteDigest(recordPath, applicationName, FileDigest(recordPath));
}

bool WriteDigest(const std::string& recordPath, const std::string& applicationName, const std::string& digest)
{
    if (digest.empty() || !EnsureSealFolder(Folder())) return false;
    const std::string path = PathFor(applicationName);
    const std::string temporary = path + ".new";
    // A leftover from an interrupted run would make the O_EXCL open fail.
    unlink(temporary.c_str());
    const int file = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (file < 0) return false;
    const std::string text = SealText(digest, recordPath);
    // The data is synced before the rename, so the final name is not given to contents still
    // waiting to reach the disk.
    const bool written = ::write(file, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                         fchown(file, 0, 0) == 0 && fchmod(file, 0600) == 0 && fsync(file) == 0;
    close(file);
    // The rename replaces an older seal in one step; on failure the older one stays and the
    // temporary is removed.
    if (!written || rename(temporary.c_str(), path.c_str()) != 0)
    {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

Check Verify(const std::string& recordPath, const std::string& applicationName)
{
    const int file = open(PathFor(applicationName).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (file < 0) return Check::kMissing;
    // Only a seal that root wrote and nobody else may write counts.
    struct stat st {};
    if (fstat(file, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != 0 || (st.st_mode & 0022) != 0)
    {
        close(file);
        return Check::kMissing;
    }
    char buffer[8192];
    const ssize_t got = read(file, buffer, sizeof buffer);
    close(file);
    if (got <= 0) return Check::kMissing;
    // The seal is judged before the record is read, so an unreadable record gives kMissing without
    // a usable seal and kDiffers with one.
    const std::string digest = FileDigest(recordPath);
    if (digest.empty()) return Check::kDiffers;
    return std::string(buffer, static_cast<size_t>(got)) == SealText(digest, recordPath) ? Check::kMatches
                                                                                            : Check::kDiffers;
}

} // namespace RecordSeal
