#pragma once
// Whether an uninstall record may be believed. A program raised for another
// user (root, started through an elevation tool by a user other than root)
// removes as root what the record names, while the record belongs to that
// user: so the record must be a regular file nobody but its owner may write,
// owned by root or that user, in folders up to "/" that only root or that
// user own and others cannot write (sticky folders aside), and the
// installer's seal must name its resolved path and hold the SHA-256 of
// exactly the bytes read. A program run directly by root, or without rights,
// already holds every right the record could name, and needs none of this.

#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace RecordTrust {

enum class Verdict
{
    kTrusted,
    kNotRegularFile,  // a link, a folder, a device, or nothing at all
    kWritableByOthers,
    kWrongOwner,
    kUnsafeFolder,    // a folder above it another user owns or may write
    kNoSeal,
    kSealDiffers,     // changed since sealing, or the seal of another record
    kUnreadable,
};

const char* Describe(Verdict verdict);

// The invoking user when this process runs as root for another user; nothing
// when it runs directly as root or without rights.
std::optional<uid_t> RaisedForUser();

// The checks above for an open record (fd, its fstat) whose bytes were read,
// and the application name its header gives.
Verdict Check(int fd, const struct stat& status, const std::string& bytes, const std::string& applicationName,
              uid_t invokingUser);

} // namespace RecordTrust
