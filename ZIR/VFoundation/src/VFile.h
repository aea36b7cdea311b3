#pragma once
// A thin object around an open file stream; the base of the chunked files.

#include "SString.h"
#include "VObject.h"

#include <cstdio>

namespace VFoundation {

class VFile : public VObject
{
public:
    V_DECLARE_CLASS(VFile)

    explicit VFile(VClass* cls = nullptr);
    ~VFile() override;

    VFile(const VFile&) = delete;
    VFile& operator=(const VFile&) = delete;

    static FILE* zir_fopen(const SString& path, const char* mode);
    static FILE* zir_fopen(const char* path, const char* mode);

    // "a", "ab", "w" or "wb"; false when a file is open already or the open fails.
    bool OpenForWriting(const SString& path, bool append, bool text);
    bool OpenForReading(const SString& path);
    // True when nothing was open; false (stream kept) when the close fails.
    bool Close();
    bool IsOpen() const { return stream != nullptr; }

    unsigned long ReadBytes(void* buffer, unsigned long count);
    bool ReadBlock(void* buffer, unsigned long count);
    unsigned long GetLength();
    unsigned long GetLengthRemaining();
    // Origin 0: from the current position, 1: from the start, 2: from the end.
    bool FileSeek(int offset, int origin);
    void WriteLine(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool Flush();

    FILE* GetStream() const { return stream; }

protected:
    FILE* stream;
};

} // namespace VFoundation
