/*
 * Reads and writes nested-chunk binary files in either byte order. Reads go through a descriptor
 * with RawRead and ReadAt; writes go through RawWrite and FlushWrites into a Platform::AtomicFile,
 * which Close() commits and other ways of closing abandon. Both directions share m_position and
 * one buffer, so an instance either reads or writes at a time. `depth` counts the open chunks:
 * ReadChunkHeader or OpenChunk raises it and a matching CloseChunk lowers it. While reading, bytes
 * are charged to the innermost chunk; while writing, CloseChunk goes back and fills in the length.
 */
#include "VAIFile.h"

#include "PlatformAtomicFile.h"
#include "VLog.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace VFoundation {

namespace {

// T must be 2, 4 or 8 bytes wide: a one-byte value would land in the 64-bit branch and lose its
// bits. Example: the 16-bit value 0x1234 becomes 0x3412.
template <typename T>
T ByteSwap(T value)
{
    if constexpr (sizeof(T) == 2)
        return static_cast<T>(__builtin_bswap16(static_cast<uint16_t>(value)));
    else if constexpr (sizeof(T) == 4)
        return static_cast<T>(__builtin_bswap32(static_cast<uint32_t>(value)));
    else
        return static_cast<T>(__builtin_bswap64(static_cast<uint64_t>(value)));
}

constexpr bool kHostLittleEndian = std::endian::native == std::endian::little;

} // namespace

V_IMPLEMENT_CLASS(VAIFile, VObject)

VAIFile::VAIFile(VClass* cls)
    : VFile(cls ? cls : VAIFile::TheClass()),
      chunkLength(new uint64_t[kMaxDepth]()),
      chunkConsumed(new uint64_t[kMaxDepth]()),
      chunkDataStart(new int64_t[kMaxDepth]())
{
}

VAIFile::~VAIFile()
{
    // A write that was never closed is unfinished: the old file stays.
    if (IsOpen())
    {
        lastError = 0;
        mode = 0;
        Abandon();
        CloseFile();
    }
    delete[] chunkLength;
    delete[] chunkConsumed;
    delete[] chunkDataStart;
}

// Drops all file state but leaves lastError, mode and the chunk stack to the caller. A writer
// still present here is abandoned, so Close() has to commit and reset it first.
void VAIFile::CloseFile()
{
    if (m_writer)
        m_writer->Abandon();
    else if (m_fd >= 0)
        ::close(m_fd);
    m_writer.reset();
    m_fd = -1;
    m_position = 0;
    m_length = 0;
    m_atEnd = false;
    m_writeFailed = false;
    // A closed file holds no memory: a kit keeps thousands of them.
    m_buffer.reset();
    m_bufferStart = 0;
    m_bufferUsed = 0;
}

// The arrays have kMaxDepth entries from the constructor on and are reused for each file opened,
// so lengths of an earlier file must not linger.
void VAIFile::ZeroStack()
{
    std::memset(chunkLength, 0, sizeof(uint64_t) * kMaxDepth);
    std::memset(chunkConsumed, 0, sizeof(uint64_t) * kMaxDepth);
    std::memset(chunkDataStart, 0, sizeof(int64_t) * kMaxDepth);
    depth = 0;
}

bool VAIFile::SwapNeeded() const
{
    // Swaps when file and host differ. Example: a big-endian file on a little-endian host compares
    // false with true, so values are swapped.
    return IsLE() != kHostLittleEndian;
}

// Reads at an absolute offset without touching m_position or the buffer. Returns the number of
// bytes read, which is below `count` at the end of the file, or -1 on an error, even if some bytes
// had arrived before it.
int64_t VAIFile::ReadAt(void* destination, uint64_t count, int64_t offset)
{
    if (m_fd < 0 || m_writer || offset < 0 || !destination)
        return -1;
    uint8_t* d = static_cast<uint8_t*>(destination);
    uint64_t done = 0;
    while (done < count)
    {
        // pread may deliver less than asked for, so the loop goes on until the count is met, the
        // file ends or an error comes.
        const ssize_t got = ::pread(m_fd, d + done, count - done, static_cast<off_t>(offset + int64_t(done)));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += uint64_t(got);
    }
    return int64_t(done);
}

// Fills `destination` from the buffer where it covers the position and from the file elsewhere. A
// short read returns false, yet the bytes that did arrive stay in `destination` and the position
// moves past them.
bool VAIFile::RawRead(void* destination, size_t count)
{
    if (m_fd < 0 || m_writer)
        return false;
    if (count == 0)
        return true;
    uint8_t* d = static_cast<uint8_t*>(destination);
    size_t done = 0;
    while (done < count)
    {
        const int64_t at = m_position + int64_t(done);
        // The buffer is matched by file offset, not by a read cursor, so it stays usable after a
        // Seek() that lands inside it.
        if (at >= m_bufferStart && at < m_bufferStart + int64_t(m_bufferUsed))
        {
            const size_t offset = size_t(at - m_bufferStart);
            const size_t n = std::min(count - done, m_bufferUsed - offset);
            std::memcpy(d + done, m_buffer.get() + offset, n);
            done += n;
            continue;
        }
        int64_t got;
        if (count - done >= kReadBufferBytes)
        {
            // Large reads go straight to the destination.
            got = ReadAt(d + done, count - done, at);
            if (got > 0)
                done += size_t(got);
        }
        else
        {
            if (!m_buffer)
                m_buffer.reset(new uint8_t[kReadBufferBytes]);
            // A refill starts at the wanted offset and copies nothing itself; the next round of
            // the loop takes the bytes from the buffer. At the end of the file it gets 0 bytes and
            // the loop stops below.
            got = ReadAt(m_buffer.get(), kReadBufferBytes, at);
            m_bufferStart = at;
            m_bufferUsed = got > 0 ? size_t(got) : 0;
        }
        if (got <= 0)
            break;
    }
    // As a stream read: the position moves past what was read.
    m_position += int64_t(done);
    if (done < count)
    {
        // Set after a read error too, so Eof() means that a read came up short, not strictly that
        // the end was reached.
        m_atEnd = true;
        return false;
    }
    return true;
}

// Hands the buffered bytes to the writer. A failure is remembered in m_writeFailed until the file
// is closed, so later writes are refused and Close() does not commit.
bool VAIFile::FlushWrites()
{
    if (!m_writer || m_bufferUsed == 0)
        return !m_writeFailed;
    if (!m_writer->WriteAt(m_buffer.get(), m_bufferUsed, uint64_t(m_bufferStart)))
        m_writeFailed = true;
    // The emptied buffer now begins right after the flushed bytes, so a sequential write can go on
    // filling it.
    m_bufferStart += int64_t(m_bufferUsed);
    m_bufferUsed = 0;
    return !m_writeFailed;
}

// Writes at m_position, which may lie before earlier data when a chunk length is patched. The
// buffer holds one unbroken range of the file; a write that would leave a gap or overrun its
// capacity flushes it first.
bool VAIFile::RawWrite(const void* source, size_t count)
{
    if (!m_writer || m_writeFailed)
        return false;
    if (count == 0)
        return true;
    const int64_t at = m_position;
    const int64_t bufferEnd = m_bufferStart + int64_t(m_bufferUsed);
    // Appends and back-patched lengths inside the buffer stay in memory.
    const bool inside = at >= m_bufferStart && at <= bufferEnd && at + int64_t(count) <= m_bufferStart + int64_t(kWriteBufferBytes);
    if (inside)
    {
        std::memcpy(m_buffer.get() + (at - m_bufferStart), source, count);
        // Overwriting must not shrink the used part. Example: with the buffer at 100 and 20 bytes
        // used, 4 bytes at 104 keep 20, while 4 bytes at 120 make it 24.
        m_bufferUsed = std::max(m_bufferUsed, size_t(at + int64_t(count) - m_bufferStart));
    }
    else
    {
        if (!FlushWrites())
            return false;
        // Too big to gain from buffering, so it goes straight to the writer. The flush above has
        // to come first, or older buffered bytes could later overwrite these.
        if (count >= kWriteBufferBytes)
        {
            if (!m_writer->WriteAt(source, count, uint64_t(at)))
            {
                m_writeFailed = true;
                return false;
            }
        }
        else
        {
            // The buffer is empty after the flush and can be moved to any offset.
            m_bufferStart = at;
            std::memcpy(m_buffer.get(), source, count);
            m_bufferUsed = count;
        }
    }
    m_position += int64_t(count);
    m_length = std::max(m_length, m_position);
    return true;
}

// ---- raw primitives -------------------------------------------------------

bool VAIFile::Write8Bit(uint8_t value)
{
    return RawWrite(&value, 1);
}

bool VAIFile::Write16Bit(uint16_t value)
{
    if (SwapNeeded())
        value = ByteSwap(value);
    return RawWrite(&value, 2);
}

bool VAIFile::Write32Bit(uint32_t value)
{
    if (SwapNeeded())
        value = ByteSwap(value);
    return RawWrite(&value, 4);
}

bool VAIFile::Write64Bit(uint64_t value)
{
    if (SwapNeeded())
        value = ByteSwap(value);
    return RawWrite(&value, 8);
}

// Big-endian whatever the file's mode says, so the swap depends on the host alone.
bool VAIFile::Write32BitBE(uint32_t value)
{
    if (kHostLittleEndian)
        value = ByteSwap(value);
    return RawWrite(&value, 4);
}

bool VAIFile::Read8Bit(uint8_t* value)
{
    return value && RawRead(value, 1);
}

bool VAIFile::Read16Bit(uint16_t* value)
{
    if (!value || !RawRead(value, 2))
        return false;
    if (SwapNeeded())
        *value = ByteSwap(*value);
    return true;
}

// Ignores the file's byte order, like Write32BitBE; the same holds for Read32BitBE.
bool VAIFile::Read16BitBE(uint16_t* value)
{
    if (!value || !RawRead(value, 2))
        return false;
    if (kHostLittleEndian)
        *value = ByteSwap(*value);
    return true;
}

bool VAIFile::Read32Bit(uint32_t* value)
{
    if (!value || !RawRead(value, 4))
        return false;
    if (SwapNeeded())
        *value = ByteSwap(*value);
    return true;
}

bool VAIFile::Read32BitBE(uint32_t* value)
{
    if (!value || !RawRead(value, 4))
        return false;
    if (kHostLittleEndian)
        *value = ByteSwap(*value);
    return true;
}

bool VAIFile::Read64Bit(uint64_t* value)
{
    if (!value || !RawRead(value, 8))
        return false;
    if (SwapNeeded())
        *value = ByteSwap(*value);
    return true;
}

// ---- file ------------------------------------------------------------------

bool VAIFile::Open(const char* path, uint32_t newMode)
{
    lastError = 0;
    mode = 0;
    // Opening again without Close() discards an unfinished write, because CloseFile abandons its
    // writer.
    CloseFile();
    if (!path)
    {
        lastError = kAIFileErrNullPath;
        return false;
    }
    if (!*path)
    {
        lastError = kAIFileErrOpen;
        return false;
    }
    if (newMode & kAIFileRead)
    {
        // Non-blocking, so a FIFO or device named like a sound cannot hang
        // the open; anything but a regular file is then refused.
        m_fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        struct stat info;
        if (m_fd >= 0 && ::fstat(m_fd, &info) == 0 && S_ISREG(info.st_mode))
            m_length = int64_t(info.st_size);
        else if (m_fd >= 0)
        {
            ::close(m_fd);
            m_fd = -1;
        }
        if (m_fd < 0)
            lastError = kAIFileErrOpen;
    }
    else if (newMode & kAIFileWrite)
    {
        m_writer = std::make_unique<Platform::AtomicFile>();
        if (m_writer->Open(path))
        {
            // RawWrite copies into the buffer without checking that it exists, so it is made
            // together with the writer. The read buffer waits for the first small read.
            m_buffer.reset(new uint8_t[kWriteBufferBytes]);
        }
        else
        {
            m_writer.reset();
            lastError = kAIFileErrOpen;
        }
    }
    if (IsOpen())
        mode = newMode;
    ZeroStack();
    return lastError == 0;
}

// Gives up an unfinished write and closes. A file open for reading is left as it is.
void VAIFile::Abandon()
{
    if (!m_writer)
        return;
    mode = 0;
    CloseFile();
}

void VAIFile::Reserve(uint64_t bytes)
{
    if (m_writer)
        m_writer->Reserve(bytes);
}

bool VAIFile::Close()
{
    lastError = 0;
    mode = 0;
    if (!IsOpen())
    {
        lastError = kAIFileErrNotOpen;
        return false;
    }
    bool ok = true;
    if (m_writer)
    {
        // Commit is reached only when all buffered bytes went out and no earlier write failed;
        // otherwise the output is abandoned and kAIFileErrWrite is reported.
        ok = FlushWrites() && m_writer->Commit();
        if (!ok)
        {
            m_writer->Abandon();
            lastError = kAIFileErrWrite;
        }
        // Reset before CloseFile, which would otherwise abandon the writer after its commit.
        m_writer.reset();
    }
    CloseFile();
    return ok;
}

int64_t VAIFile::GetPos() const
{
    return !IsOpen() ? -1 : m_position;
}

void VAIFile::SetLE(bool littleEndian)
{
    if (littleEndian)
        mode |= kAIFileLittleEndian;
    else
        mode &= ~uint32_t(kAIFileLittleEndian);
}

// The origins are numbered differently from the C library: 0 is the current position, 1 the start
// of the file and 2 its end. The position may be set past the end, but never below 0.
bool VAIFile::Seek(int64_t offset, int origin)
{
    if (!IsOpen())
        return false;
    int64_t base;
    switch (origin)
    {
    case 0: base = m_position; break;
    case 1: base = 0; break;
    case 2: base = GetFileLength(); break;
    default: return false;
    }
    // `base` is never negative, so only a positive offset can overflow, and that is tested before
    // the sum is formed.
    if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0)
        return false;
    m_position = base + offset;
    m_atEnd = false;
    return true;
}

bool VAIFile::Eof() const
{
    return !IsOpen() || m_atEnd;
}

int64_t VAIFile::GetFileLength() const
{
    if (!IsOpen())
        return 0;
    if (m_writer)
        return std::max(m_length, m_bufferStart + int64_t(m_bufferUsed));
    return m_length;
}

int64_t VAIFile::GetFileRemaining() const
{
    if (!IsOpen())
        return 0;
    // Negative after a seek past the end, which is reported as 0.
    const int64_t remaining = GetFileLength() - GetPos();
    return remaining < 0 ? 0 : remaining;
}

// ---- chunk accounting ------------------------------------------------------

uint64_t VAIFile::ChunkRemaining() const
{
    if (depth == 0)
        return 0;
    const uint64_t length = chunkLength[depth - 1];
    const uint64_t consumed = chunkConsumed[depth - 1];
    // Consumed can exceed the length, since some reads are charged without a limit check; clamping
    // keeps the unsigned difference from wrapping to a huge number.
    return consumed >= length ? 0 : length - consumed;
}

// Charges the innermost chunk alone. Its parent gets the whole size, header included, when
// CloseChunk runs.
void VAIFile::Charge(uint64_t n)
{
    if (IsChunkSafe() && depth > 0)
        chunkConsumed[depth - 1] += n;
}

// All or nothing: if the chunk has fewer than `n` bytes left, the value is 0, the position stays
// and nothing is charged. The bytes come back in file order, so callers swap them themselves.
bool VAIFile::TypedRead(void* destination, size_t n)
{
    std::memset(destination, 0, n);
    if (IsChunkSafe() && ChunkRemaining() < n)
        return false;
    const bool ok = RawRead(destination, n);
    if (!ok)
        std::memset(destination, 0, n);
    // Charged even if the file ended early, so the accounting follows what the caller asked for.
    Charge(n);
    return ok;
}

// Unlike TypedRead, this cuts a request down to what the chunk still holds. Example: asking for 10
// bytes with 4 left zeroes all 10, reads 4 and returns the result of that read; with none left it
// returns false.
bool VAIFile::Read(void* destination, uint64_t count)
{
    if (!destination)
        return false;
    bool cut = false;
    if (IsChunkSafe())
    {
        const uint64_t remaining = ChunkRemaining();
        if (remaining < count)
        {
            std::memset(destination, 0, count);
            count = remaining;
            cut = true;
        }
        Charge(count);
    }
    if (!IsOpen())
        return false;
    if (count == 0)
        return !cut; // nothing left of the chunk: the destination stays zeroed
    return RawRead(destination, count);
}

bool VAIFile::Write(const void* source, uint64_t count)
{
    if (!source || !IsOpen())
        return false;
    return RawWrite(source, count);
}

// Reads an id and a length and makes that chunk the innermost one. The outputs and the stack
// change only once both have been read. The 8 header bytes are not charged to the parent here;
// CloseChunk does that.
bool VAIFile::ReadChunkHeader(uint32_t* id, uint32_t* length)
{
    if (!id || !length)
        return false;
    // The chunk stack is as deep on read as on write.
    if (depth >= kMaxDepth)
    {
        lastError = kAIFileErrTooDeep;
        return false;
    }
    uint32_t readId = 0;
    if (!Read32Bit(&readId))
        return false;
    // Ids are stored highest byte first in either mode. Read32Bit has already applied the file's
    // byte order, so for a little-endian file this turns the id back: the bytes of "RIFF" give
    // 0x52494646 in both modes.
    if (IsLE())
        readId = ByteSwap(readId);
    uint32_t readLength = 0;
    if (!Read32Bit(&readLength))
        return false;
    *id = readId;
    *length = readLength;
    chunkConsumed[depth] = 0;
    chunkLength[depth] = readLength;
    ++depth;
    return true;
}

// Undoes a ReadChunkHeader that was just made: one level down and 8 bytes back from the current
// position. The parent needs no correction, as it had not been charged yet.
bool VAIFile::UnreadHeader()
{
    if (depth > 0)
        --depth;
    return Seek(-8, 0);
}

// Looks at the slot above the innermost open chunk, so after UnreadHeader or a CloseChunk while
// reading it gives the length of the chunk just left. With all levels in use there is no such slot
// and the result is 0.
uint64_t VAIFile::GetChunkLength() const
{
    return depth < kMaxDepth ? chunkLength[depth] : 0;
}

bool VAIFile::OpenChunk(const char* id)
{
    if (depth >= kMaxDepth)
    {
        lastError = kAIFileErrTooDeep;
        return false;
    }
    // Ids shorter than four characters are filled up with zero bytes: "AB" becomes 0x41420000. A
    // null id becomes 0.
    char bytes[4] = {0, 0, 0, 0};
    if (id)
        for (int i = 0; i < 4 && id[i]; ++i)
            bytes[i] = id[i];
    return OpenChunk((uint32_t(uint8_t(bytes[0])) << 24) | (uint32_t(uint8_t(bytes[1])) << 16) |
                     (uint32_t(uint8_t(bytes[2])) << 8) | uint32_t(uint8_t(bytes[3])));
}

bool VAIFile::OpenChunk(uint32_t id)
{
    if (depth >= kMaxDepth)
    {
        lastError = kAIFileErrTooDeep;
        return false;
    }
    const uint8_t bytes[4] = {uint8_t(id >> 24), uint8_t(id >> 16), uint8_t(id >> 8), uint8_t(id)};
    // Holds the place of the length, which is unknown until CloseChunk; being zero, it needs no
    // byte swap.
    const uint32_t zero = 0;
    if (!RawWrite(bytes, 4) || !RawWrite(&zero, 4))
        return false;
    // The data starts right after the header, so the length field lies at this offset minus 4.
    chunkDataStart[depth] = GetPos();
    ++depth;
    lastError = 0;
    return true;
}

// Leaves the innermost chunk. Reading skips what was not consumed; writing adds the pad byte and
// patches the length. In both cases the file position ends up behind the chunk.
bool VAIFile::CloseChunk()
{
    if (mode & kAIFileRead)
    {
        if (depth == 0)
            return lastError == 0;
        uint64_t size = chunkLength[depth - 1];
        uint64_t skip = ChunkRemaining();
        // The stored length leaves out the pad byte, so it is added here. Example: length 5 with 2
        // consumed skips 3 + 1 bytes, and the parent is charged 6 + 8 = 14.
        if ((mode & kAIFilePadToEven) && (size & 1))
        {
            ++skip;
            ++size;
        }
        if (skip != 0)
            Seek(static_cast<int64_t>(skip), 0);
        --depth;
        if (depth > 0)
            chunkConsumed[depth - 1] += size + 8;
        return lastError == 0;
    }
    if (depth == 0)
    {
        lastError = kAIFileErrNoChunk;
        return false;
    }
    // Taken before the padding, so the pad byte does not count in the length. Example: data from
    // 12 to 17 gets a pad byte at 17, stores length 5 at offset 8 and goes on at 18.
    const int64_t dataEnd = GetPos();
    if ((mode & kAIFilePadToEven) && (dataEnd & 1))
        Write8Bit(0);
    const int64_t end = GetPos();
    const int64_t start = chunkDataStart[depth - 1];
    const uint64_t length = dataEnd > start ? static_cast<uint64_t>(dataEnd - start) : 0;
    --depth;
    // A length that no longer fits the 32-bit field would wrap silently;
    // such a file is never committed.
    if (length > 0xFFFFFFFFull)
    {
        // Makes FlushWrites return false from now on, which is what keeps Close() from committing.
        m_writeFailed = true;
        lastError = kAIFileErrTooLong;
        return false;
    }
    const bool ok = Seek(start - 4, 1) && Write32Bit(static_cast<uint32_t>(length)) && Seek(end, 1);
    lastError = 0;
    return ok;
}

// ---- typed operators -------------------------------------------------------

namespace {

template <typename T>
T FromBits(const void* bytes)
{
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

} // namespace

// std::bit_cast compiles only when T and U have the same size, so `long` has to be 8 bytes here.
// The writer's result is dropped because the operators can be chained; a failed write still shows
// up when Close() returns false.
#define VAIFILE_WRITE_AS(T, U, WRITER)                                                            \
    IAIFile& VAIFile::operator<<(T value)                                                        \
    {                                                                                            \
        WRITER(std::bit_cast<U>(value));                                                         \
        return *this;                                                                            \
    }

VAIFILE_WRITE_AS(char, uint8_t, Write8Bit)
VAIFILE_WRITE_AS(unsigned char, uint8_t, Write8Bit)
VAIFILE_WRITE_AS(short, uint16_t, Write16Bit)
VAIFILE_WRITE_AS(unsigned short, uint16_t, Write16Bit)
VAIFILE_WRITE_AS(int, uint32_t, Write32Bit)
VAIFILE_WRITE_AS(unsigned int, uint32_t, Write32Bit)
VAIFILE_WRITE_AS(long, uint64_t, Write64Bit)
VAIFILE_WRITE_AS(unsigned long, uint64_t, Write64Bit)
VAIFILE_WRITE_AS(float, uint32_t, Write32Bit)
VAIFILE_WRITE_AS(double, uint64_t, Write64Bit)
#undef VAIFILE_WRITE_AS

IAIFile& VAIFile::operator<<(bool value)
{
    Write8Bit(value ? 1 : 0);
    return *this;
}

template <typename T>
static T SwappedIf(bool swap, T value)
{
    return swap ? ByteSwap(value) : value;
}

IAIFile& VAIFile::operator>>(char& value)
{
    uint8_t byte;
    TypedRead(&byte, 1);
    value = static_cast<char>(byte);
    return *this;
}

IAIFile& VAIFile::operator>>(unsigned char& value)
{
    TypedRead(&value, 1);
    return *this;
}

IAIFile& VAIFile::operator>>(bool& value)
{
    int8_t byte;
    TypedRead(&byte, 1);
    // The byte is taken as signed: 1 to 127 give true, while 0 and 0x80 to 0xFF give false.
    value = byte > 0;
    return *this;
}

IAIFile& VAIFile::operator>>(short& value)
{
    // Shorts are only ever read inside a chunk.
    uint16_t raw = 0;
    // With no chunk open nothing is read: the value becomes 0 and the position stays.
    if (depth > 0)
        TypedRead(&raw, 2);
    value = static_cast<short>(SwappedIf(SwapNeeded(), raw));
    return *this;
}

IAIFile& VAIFile::operator>>(unsigned short& value)
{
    uint16_t raw;
    TypedRead(&raw, 2);
    value = SwappedIf(SwapNeeded(), raw);
    return *this;
}

IAIFile& VAIFile::operator>>(int& value)
{
    uint32_t raw;
    TypedRead(&raw, 4);
    value = static_cast<int>(SwappedIf(SwapNeeded(), raw));
    return *this;
}

IAIFile& VAIFile::operator>>(unsigned int& value)
{
    uint32_t raw;
    TypedRead(&raw, 4);
    value = SwappedIf(SwapNeeded(), raw);
    return *this;
}

IAIFile& VAIFile::operator>>(float& value)
{
    uint32_t raw;
    TypedRead(&raw, 4);
    value = std::bit_cast<float>(SwappedIf(SwapNeeded(), raw));
    return *this;
}

IAIFile& VAIFile::operator>>(double& value)
{
    uint64_t raw;
    TypedRead(&raw, 8);
    value = std::bit_cast<double>(SwappedIf(SwapNeeded(), raw));
    return *this;
}

IAIFile& VAIFile::operator>>(long& value)
{
    uint64_t raw = 0;
    if (!RawRead(&raw, 8))
        raw = 0;
    // Charged even when the read failed and the value was set to 0.
    Charge(8);
    value = static_cast<long>(SwappedIf(SwapNeeded(), raw));
    return *this;
}

IAIFile& VAIFile::operator>>(unsigned long& value)
{
    uint64_t raw = 0;
    if (!RawRead(&raw, 8))
        raw = 0;
    Charge(8);
    value = static_cast<unsigned long>(SwappedIf(SwapNeeded(), raw));
    return *this;
}

// Objects are not stored through this operator; it writes nothing, and its counterpart below reads
// nothing.
IAIFile& VAIFile::operator<<(const VObject&)
{
    return *this;
}

IAIFile& VAIFile::operator>>(VObject&)
{
    return *this;
}

// Stores a 16-bit count that includes the closing zero, then the text and that zero. Example:
// "abc" gives count 4 and takes 6 bytes in the file. Null is stored like an empty text.
IAIFile& VAIFile::operator<<(const char* text)
{
    if (!text)
        text = "";
    size_t length = std::strlen(text);
    // The count is 16 bits: longer texts are cut so the stored count stays true.
    if (length > 65534)
        length = 65534;
    const uint16_t count = static_cast<uint16_t>(length + 1);
    Write16Bit(count);
    const char zero = 0;
    if (!RawWrite(text, length) || !RawWrite(&zero, 1))
        VLog::Trace("VAIFile::<< ARGH!");
    return *this;
}

// Frees the old buffer, so it must be null or come from new[]; the caller owns the new one, which
// is never null and always ends in a zero.
IAIFile& VAIFile::operator>>(char*& buffer)
{
    delete[] buffer;
    buffer = nullptr;
    // Too little is left for a count and any text: the result is an empty string and nothing is
    // consumed. It also ensures that the subtraction of 2 below cannot wrap.
    if (IsChunkSafe() && ChunkRemaining() <= 2)
    {
        buffer = new char[1]();
        return *this;
    }
    uint16_t count = 0;
    if (!RawRead(&count, 2))
        count = 0;
    count = SwappedIf(SwapNeeded(), count);
    uint64_t toRead = count;
    if (IsChunkSafe() && ChunkRemaining() - 2 < toRead)
        toRead = ChunkRemaining() - 2;
    // Sized by the stored count even when the chunk cuts the text short; the extra byte and the
    // unread rest stay zero. Example: count 4 with 5 bytes left in the chunk reads 3 characters
    // and charges 5.
    buffer = new char[size_t(count) + 1]();
    if (toRead && !RawRead(buffer, toRead))
        std::memset(buffer, 0, size_t(count) + 1);
    Charge(toRead + 2);
    return *this;
}

} // namespace VFoundation
