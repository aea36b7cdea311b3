#pragma once
// The seal of an uninstall record. The record is given to the user who
// installed, so that user could add lines to it that the uninstaller, raised,
// would then remove as root. When the installer runs as root it therefore
// keeps, in a folder only root can read, the SHA-256 of the record as it left
// it and the record's absolute path; an uninstaller raised for another user
// trusts a record only while its seal matches.

#include <string>

namespace RecordSeal {

// R/var/lib/Vendrasil/records under the install root.
std::string Folder();
// The seal file of an application: its name made one safe path component.
std::string PathFor(const std::string& applicationName);

// Writes (replacing) the seal of the record: folder 0700 and file 0600, both
// root's. False when the record cannot be read or the seal not written.
bool Write(const std::string& recordPath, const std::string& applicationName);
// The same with the digest taken earlier: closing takes it before the record
// is given to the user, who could change it in between.
bool WriteDigest(const std::string& recordPath, const std::string& applicationName, const std::string& digest);

enum class Check
{
    kMatches,
    kMissing, // no seal, or one that cannot be read
    kDiffers, // another record, or this one changed since
};
Check Verify(const std::string& recordPath, const std::string& applicationName);
// The same for bytes already read from the record (so what is checked is what
// is parsed) whose resolved absolute path the caller knows.
Check VerifyBytes(const std::string& resolvedRecordPath, const std::string& applicationName, const std::string& bytes);

// The SHA-256 of the bytes as 64 lower-case hex digits; empty on failure.
std::string Digest(const std::string& bytes);

// The SHA-256 of the file's bytes as 64 lower-case hex digits; empty when it
// cannot be read.
std::string FileDigest(const std::string& path);

} // namespace RecordSeal
