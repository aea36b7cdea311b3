#pragma once
// Replacing a file so that a failed or killed save never damages it: the new
// content goes to a temporary file in the same folder, which is synced and
// renamed over the old one only when every write has succeeded.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace VFoundation {

namespace Platform {

class AtomicFile
{
public:
    AtomicFile() = default;
    // An open file that was never committed is abandoned: the old file stays.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Removes what killed saves of this target left, then creates the
    // temporary file beside it. A link is followed: the file it names is
    // replaced, not the link. The new file keeps the old one's permissions.
    bool Open(const std::string& path);
    bool IsOpen() const { return m_fd >= 0; }

    // All bytes or false; the first failure is kept and fails Commit.
    bool Write(const void* bytes, size_t count);
    bool WriteAt(const void* bytes, size_t count, uint64_t offset);
    // A stdio stream on the temporary file for writers that need one; it
    // belongs to this object (Commit and Abandon close it). Do not mix it
    // with Write or WriteAt.
    FILE* Stream();
    // A hint that the file will be about bytes long: its room is reserved
    // now where the file system can, keeping its size, so nothing of it
    // shows in the file. Never a failure; what the file does not use is
    // given back at Commit.
    void Reserve(uint64_t bytes);

    // Flushes, syncs and closes the temporary file, renames it over the
    // target and syncs the folder. On any failure the temporary file is
    // removed and the old file is untouched.
    bool Commit();
    // Closes and removes the temporary file.
    void Abandon();

    bool Failed() const { return m_failed; }
    // errno of the first failure, 0 without one.
    int Error() const { return m_error; }
    const std::string& TargetPath() const { return m_target; }
    const std::string& TemporaryPath() const { return m_temporary; }

    // The temporaries of a target are named "." + its name + ".<pid>.<n>.<x>.tmp".
    // True when entry is one, with the process id that made it.
    static bool IsTemporaryOf(const std::string& targetName, const std::string& entry, long* pid = nullptr);
    // Removes the temporaries of path whose process is no longer running;
    // returns how many were removed.
    static unsigned RemoveLeftovers(const std::string& path);

private:
    void Fail(int error);
    void CloseDescriptor();
    void GiveBackReserve();

    int m_fd = -1;
    FILE* m_stream = nullptr;
    uint64_t m_position = 0;
    uint64_t m_reserved = 0;
    bool m_failed = false;
    int m_error = 0;
    std::string m_target;
    std::string m_temporary;
};

} // namespace Platform

} // namespace VFoundation
