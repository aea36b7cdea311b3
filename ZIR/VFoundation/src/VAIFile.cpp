#include "VAIFile.h"

#include "VLog.h"

#include <bit>
#include <cstring>
#include <new>

namespace VFoundation {

namespace {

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
    if (stream)
    {
        lastError = 0;
        mode = 0;
        CloseFile();
    }
    delete[] chunkLength;
    delete[] chunkConsumed;
    delete[] chunkDataStart;
}

void VAIFile::CloseFile()
{
    if (stream)
        std::fclose(stream);
    stream = nullptr;
}

void VAIFile::ZeroStack()
{
    std::memset(chunkLength, 0, sizeof(uint64_t) * kMaxDepth);
    std::memset(chunkConsumed, 0, sizeof(uint64_t) * kMaxDepth);
    std::memset(chunkDataStart, 0, sizeof(int64_t) * kMaxDepth);
    depth = 0;
}

bool VAIFile::SwapNeeded() const
{
    return IsLE() != kHostLittleEndian;
}

bool VAIFile::RawRead(void* destination, size_t count)
{
    if (!stream)
        return false;
    if (count == 0)
        return true;
    return std::fread(destination, count, 1, stream) == 1;
}

bool VAIFile::RawWrite(const void* source, size_t count)
{
    if (!stream)
        return false;
    if (count == 0)
        return true;
    return std::fwrite(source, count, 1, stream) == 1;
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
    const char* how = nullptr;
    if (newMode & kAIFileRead)
        how = "rb";
    else if (newMode & kAIFileWrite)
        how = "wb";
    if (how)
    {
        stream = VFile::zir_fopen(path, how);
        if (stream)
            mode = newMode;
        else
            lastError = kAIFileErrOpen;
    }
    ZeroStack();
    return lastError == 0;
}

bool VAIFile::Close()
{
    lastError = 0;
    mode = 0;
    if (!stream)
    {
        lastError = kAIFileErrNotOpen;
        return false;
    }
    CloseFile();
    return true;
}

int64_t VAIFile::GetPos() const
{
    if (!stream)
        return -1;
    return static_cast<int64_t>(ftello(stream));
}

void VAIFile::SetLE(bool littleEndian)
{
    if (littleEndian)
        mode |= kAIFileLittleEndian;
    else
        mode &= ~uint32_t(kAIFileLittleEndian);
}

bool VAIFile::Seek(int64_t offset, int origin)
{
    if (!stream)
        return false;
    int whence;
    switch (origin)
    {
    case 0: whence = SEEK_CUR; break;
    case 1: whence = SEEK_SET; break;
    case 2: whence = SEEK_END; break;
    default: return false;
    }
    return fseeko(stream, static_cast<off_t>(offset), whence) == 0;
}

bool VAIFile::Eof() const
{
    return !stream || std::feof(stream) != 0;
}

int64_t VAIFile::GetFileLength() const
{
    if (!stream)
        return 0;
    std::fflush(stream);
    const off_t here = ftello(stream);
    if (fseeko(stream, 0, SEEK_END) != 0)
        return 0;
    const off_t end = ftello(stream);
    fseeko(stream, here, SEEK_SET);
    return end < 0 ? 0 : static_cast<int64_t>(end);
}

int64_t VAIFile::GetFileRemaining() const
{
    if (!stream)
        return 0;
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
    return consumed >= length ? 0 : length - consumed;
}

void VAIFile::Charge(uint64_t n)
{
    if (IsChunkSafe() && depth > 0)
        chunkConsumed[depth - 1] += n;
}

bool VAIFile::TypedRead(void* destination, size_t n)
{
    std::memset(destination, 0, n);
    if (IsChunkSafe() && ChunkRemaining() < n)
        return false;
    const bool ok = RawRead(destination, n);
    if (!ok)
        std::memset(destination, 0, n);
    Charge(n);
    return ok;
}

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
    if (!stream)
        return false;
    if (count == 0)
        return !cut; // nothing left of the chunk: the destination stays zeroed
    return std::fread(destination, count, 1, stream) == 1;
}

bool VAIFile::Write(const void* source, uint64_t count)
{
    if (!source || !stream)
        return false;
    if (count == 0)
        return true;
    return std::fwrite(source, count, 1, stream) == 1;
}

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

bool VAIFile::UnreadHeader()
{
    if (depth > 0)
        --depth;
    return Seek(-8, 0);
}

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
    const uint32_t zero = 0;
    if (!RawWrite(bytes, 4) || !RawWrite(&zero, 4))
        return false;
    std::fflush(stream);
    chunkDataStart[depth] = GetPos();
    ++depth;
    lastError = 0;
    return true;
}

bool VAIFile::CloseChunk()
{
    if (mode & kAIFileRead)
    {
        if (depth == 0)
            return lastError == 0;
        uint64_t size = chunkLength[depth - 1];
        uint64_t skip = ChunkRemaining();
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
    const int64_t dataEnd = GetPos();
    if ((mode & kAIFilePadToEven) && (dataEnd & 1))
        Write8Bit(0);
    const int64_t end = GetPos();
    const int64_t start = chunkDataStart[depth - 1];
    const uint64_t length = dataEnd > start ? static_cast<uint64_t>(dataEnd - start) : 0;
    --depth;
    // A length that no longer fits the 32-bit field would wrap silently.
    if (length > 0xFFFFFFFFull)
    {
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
    value = byte > 0;
    return *this;
}

IAIFile& VAIFile::operator>>(short& value)
{
    // Shorts are only ever read inside a chunk.
    uint16_t raw = 0;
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

IAIFile& VAIFile::operator<<(const VObject&)
{
    return *this;
}

IAIFile& VAIFile::operator>>(VObject&)
{
    return *this;
}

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

IAIFile& VAIFile::operator>>(char*& buffer)
{
    delete[] buffer;
    buffer = nullptr;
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
    buffer = new char[size_t(count) + 1]();
    if (toRead && !RawRead(buffer, toRead))
        std::memset(buffer, 0, size_t(count) + 1);
    Charge(toRead + 2);
    return *this;
}

} // namespace VFoundation
