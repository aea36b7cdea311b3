#pragma once
// Binary files made of nested chunks (RIFF, IFF/AIFF, standard MIDI files):
// typed reads and writes in the file's byte order, chunk lengths back-patched
// on write, and reads bounded by the innermost open chunk.
//
// The file is one descriptor, opened close-on-exec. Reading takes the length
// once at open and reads through a small buffer at explicit offsets, so
// seeking costs no system call. Writing goes to a temporary file beside the
// target that Close renames over it only when every write has succeeded: a
// failed or unfinished save leaves the old file as it was.

#include "VFile.h"
#include "VObject.h"

#include <cstdint>
#include <cstdio>
#include <memory>

namespace VFoundation {

namespace Platform {
class AtomicFile;
}

// Mode flags given to Open.
inline constexpr uint32_t kAIFileRead = 1;
inline constexpr uint32_t kAIFileWrite = 2;
inline constexpr uint32_t kAIFileChunkSafe = 4;
inline constexpr uint32_t kAIFileLittleEndian = 8;
inline constexpr uint32_t kAIFilePadToEven = 16;

// lastError codes.
inline constexpr int32_t kAIFileErrNone = 0;
inline constexpr int32_t kAIFileErrOpen = 1;
inline constexpr int32_t kAIFileErrNotOpen = 6;
inline constexpr int32_t kAIFileErrNullPath = 7;
inline constexpr int32_t kAIFileErrTooDeep = 8;
inline constexpr int32_t kAIFileErrNoChunk = 9;
// A chunk's data outgrew its 32-bit length field.
inline constexpr int32_t kAIFileErrTooLong = 11;
// A write failed, or the new file could not replace the old one (which is kept).
inline constexpr int32_t kAIFileErrWrite = 12;

class IAIFile
{
public:
    int32_t lastError = 0;

    virtual bool Write8Bit(uint8_t value) = 0;
    virtual bool Write16Bit(uint16_t value) = 0;
    virtual bool Write32Bit(uint32_t value) = 0;
    virtual bool Write64Bit(uint64_t value) = 0;
    virtual bool Read8Bit(uint8_t* value) = 0;
    virtual bool Read16Bit(uint16_t* value) = 0;
    virtual bool Read16BitBE(uint16_t* value) = 0;
    virtual bool Read32Bit(uint32_t* value) = 0;
    virtual bool Read64Bit(uint64_t* value) = 0;
    virtual bool Read32BitBE(uint32_t* value) = 0;
    virtual bool Write32BitBE(uint32_t value) = 0;
    virtual ~IAIFile() = default;

    virtual bool Open(const char* path, uint32_t mode) = 0;
    virtual bool Close() = 0;
    virtual bool IsStoring() const = 0;
    virtual bool IsLoading() const = 0;
    virtual bool IsChunkSafe() const = 0;
    virtual bool IsLE() const = 0;
    virtual int64_t GetPos() const = 0;
    virtual void SetLE(bool littleEndian) = 0;
    virtual bool Seek(int64_t offset, int origin) = 0;
    virtual bool Read(void* destination, uint64_t count) = 0;
    virtual bool Write(const void* source, uint64_t count) = 0;
    virtual bool Eof() const = 0;
    virtual bool ReadChunkHeader(uint32_t* id, uint32_t* length) = 0;
    virtual bool UnreadHeader() = 0;
    virtual uint64_t ChunkRemaining() const = 0;
    virtual int64_t GetFileRemaining() const = 0;
    virtual int64_t GetFileLength() const = 0;
    virtual bool OpenChunk(const char* id) = 0;
    virtual bool OpenChunk(uint32_t id) = 0;
    virtual bool CloseChunk() = 0;
    virtual uint64_t GetChunkLength() const = 0;

    virtual IAIFile& operator<<(char value) = 0;
    virtual IAIFile& operator<<(unsigned char value) = 0;
    virtual IAIFile& operator<<(short value) = 0;
    virtual IAIFile& operator<<(unsigned short value) = 0;
    virtual IAIFile& operator<<(int value) = 0;
    virtual IAIFile& operator<<(unsigned int value) = 0;
    virtual IAIFile& operator<<(long value) = 0;
    virtual IAIFile& operator<<(unsigned long value) = 0;
    virtual IAIFile& operator<<(float value) = 0;
    virtual IAIFile& operator<<(double value) = 0;
    virtual IAIFile& operator<<(bool value) = 0;
    virtual IAIFile& operator>>(char& value) = 0;
    virtual IAIFile& operator>>(unsigned char& value) = 0;
    virtual IAIFile& operator>>(short& value) = 0;
    virtual IAIFile& operator>>(unsigned short& value) = 0;
    virtual IAIFile& operator>>(int& value) = 0;
    virtual IAIFile& operator>>(long& value) = 0;
    virtual IAIFile& operator>>(unsigned long& value) = 0;
    virtual IAIFile& operator>>(unsigned int& value) = 0;
    virtual IAIFile& operator>>(float& value) = 0;
    virtual IAIFile& operator>>(double& value) = 0;
    virtual IAIFile& operator>>(bool& value) = 0;
    virtual IAIFile& operator<<(const VObject& object) = 0;
    virtual IAIFile& operator>>(VObject& object) = 0;
    // Stored string: 16-bit count N (length + 1), then the text and a zero.
    virtual IAIFile& operator<<(const char* text) = 0;
    // Frees *buffer (delete[]), then hands back a new zero-terminated buffer.
    virtual IAIFile& operator>>(char*& buffer) = 0;
};

// Four characters as a big-endian number, first character most significant.
constexpr uint32_t AIFileFourCC(const char (&id)[5])
{
    return (uint32_t(uint8_t(id[0])) << 24) | (uint32_t(uint8_t(id[1])) << 16) |
           (uint32_t(uint8_t(id[2])) << 8) | uint32_t(uint8_t(id[3]));
}

class VAIFile : public IAIFile, public VFile
{
public:
    V_DECLARE_CLASS(VAIFile)

    static constexpr uint32_t kMaxDepth = 16;

    explicit VAIFile(VClass* cls = nullptr);
    ~VAIFile() override;
    VAIFile(const VAIFile&) = delete;
    VAIFile& operator=(const VAIFile&) = delete;

    bool Write8Bit(uint8_t value) override;
    bool Write16Bit(uint16_t value) override;
    bool Write32Bit(uint32_t value) override;
    bool Write64Bit(uint64_t value) override;
    bool Read8Bit(uint8_t* value) override;
    bool Read16Bit(uint16_t* value) override;
    bool Read16BitBE(uint16_t* value) override;
    bool Read32Bit(uint32_t* value) override;
    bool Read64Bit(uint64_t* value) override;
    bool Read32BitBE(uint32_t* value) override;
    bool Write32BitBE(uint32_t value) override;

    bool Open(const char* path, uint32_t mode) override;
    // Reading: closes the file. Writing: replaces the target with what was
    // written; false (error 12, the old file kept) when any write failed.
    bool Close() override;
    // Writing: drops what was written and keeps the old file.
    void Abandon();
    // Writing: a hint that the file will be about bytes long, its room
    // reserved where the file system can; the file's length and bytes are
    // only what is written.
    void Reserve(uint64_t bytes);
    bool IsOpen() const { return m_fd >= 0 || m_writer != nullptr; }
    bool IsStoring() const override { return m_writer && (mode & kAIFileWrite) && !(mode & kAIFileRead); }
    bool IsLoading() const override { return (mode & kAIFileRead) != 0; }
    bool IsChunkSafe() const override { return (mode & kAIFileChunkSafe) != 0; }
    bool IsLE() const override { return (mode & kAIFileLittleEndian) != 0; }
    int64_t GetPos() const override;
    void SetLE(bool littleEndian) override;
    bool Seek(int64_t offset, int origin) override;
    bool Read(void* destination, uint64_t count) override;
    bool Write(const void* source, uint64_t count) override;
    bool Eof() const override;
    bool ReadChunkHeader(uint32_t* id, uint32_t* length) override;
    bool UnreadHeader() override;
    uint64_t ChunkRemaining() const override;
    int64_t GetFileRemaining() const override;
    int64_t GetFileLength() const override;
    bool OpenChunk(const char* id) override;
    bool OpenChunk(uint32_t id) override;
    bool CloseChunk() override;
    uint64_t GetChunkLength() const override;

    IAIFile& operator<<(char value) override;
    IAIFile& operator<<(unsigned char value) override;
    IAIFile& operator<<(short value) override;
    IAIFile& operator<<(unsigned short value) override;
    IAIFile& operator<<(int value) override;
    IAIFile& operator<<(unsigned int value) override;
    IAIFile& operator<<(long value) override;
    IAIFile& operator<<(unsigned long value) override;
    IAIFile& operator<<(float value) override;
    IAIFile& operator<<(double value) override;
    IAIFile& operator<<(bool value) override;
    IAIFile& operator>>(char& value) override;
    IAIFile& operator>>(unsigned char& value) override;
    IAIFile& operator>>(short& value) override;
    IAIFile& operator>>(unsigned short& value) override;
    IAIFile& operator>>(int& value) override;
    IAIFile& operator>>(long& value) override;
    IAIFile& operator>>(unsigned long& value) override;
    IAIFile& operator>>(unsigned int& value) override;
    IAIFile& operator>>(float& value) override;
    IAIFile& operator>>(double& value) override;
    IAIFile& operator>>(bool& value) override;
    IAIFile& operator<<(const VObject& object) override;
    IAIFile& operator>>(VObject& object) override;
    IAIFile& operator<<(const char* text) override;
    IAIFile& operator>>(char*& buffer) override;

    uint32_t GetDepth() const { return depth; }
    uint32_t GetMode() const { return mode; }
    // Reading: up to count bytes at offset, past the buffer and without
    // moving the position; the bytes read, -1 on a read error.
    int64_t ReadAt(void* destination, uint64_t count, int64_t offset);

protected:
    uint64_t* chunkLength = nullptr;
    uint64_t* chunkConsumed = nullptr;
    int64_t* chunkDataStart = nullptr;
    uint32_t mode = 0;
    uint32_t depth = 0;

private:
    bool SwapNeeded() const;
    bool RawRead(void* destination, size_t count);
    bool RawWrite(const void* source, size_t count);
    bool FlushWrites();
    // Typed read of n bytes: false (nothing read) when chunk-safe and the
    // innermost chunk has fewer than n bytes left; charges the chunk.
    bool TypedRead(void* destination, size_t n);
    void Charge(uint64_t n);
    void ZeroStack();
    void CloseFile();

    // Reading needs only the headers buffered (samples are read at their
    // offsets); writing gathers the many small writes of a header or a score.
    static constexpr size_t kReadBufferBytes = 1024;
    static constexpr size_t kWriteBufferBytes = 64 * 1024;

    // The descriptor read from; writes go through the writer.
    int m_fd = -1;
    std::unique_ptr<Platform::AtomicFile> m_writer;
    int64_t m_position = 0;
    // Reading: the length at open; writing: the end of what was written.
    int64_t m_length = 0;
    bool m_atEnd = false;
    bool m_writeFailed = false;
    // Reading: bytes of the file from m_bufferStart; writing: bytes not yet
    // written there.
    std::unique_ptr<uint8_t[]> m_buffer;
    int64_t m_bufferStart = 0;
    size_t m_bufferUsed = 0;
};

} // namespace VFoundation
