#include "VFile.h"

#include <cstdarg>
#include <sys/types.h>

namespace VFoundation {

V_IMPLEMENT_ABSTRACT_CLASS(VFile, VObject)

VFile::VFile(VClass* cls) : VObject(cls ? cls : VFile::TheClass()), stream(nullptr) {}

VFile::~VFile()
{
    if (stream) std::fclose(stream);
}

FILE* VFile::zir_fopen(const SString& path, const char* mode)
{
    return zir_fopen(path.CString(), mode);
}

FILE* VFile::zir_fopen(const char* path, const char* mode)
{
    if (!path || !mode) return nullptr;
    return std::fopen(path, mode);
}

bool VFile::OpenForWriting(const SString& path, bool append, bool text)
{
    if (stream) return false;
    const char* mode = append ? (text ? "a" : "ab") : (text ? "w" : "wb");
    stream = zir_fopen(path, mode);
    return stream != nullptr;
}

bool VFile::OpenForReading(const SString& path)
{
    if (stream) return false;
    stream = zir_fopen(path, "rb");
    return stream != nullptr;
}

bool VFile::Close()
{
    if (!stream) return true;
    if (std::fclose(stream) != 0)
    {
        // fclose releases the stream whatever it reports; keeping the pointer
        // would close it twice.
        stream = nullptr;
        return false;
    }
    stream = nullptr;
    return true;
}

unsigned long VFile::ReadBytes(void* buffer, unsigned long count)
{
    if (!stream || !buffer) return 0;
    return std::fread(buffer, 1, count, stream);
}

bool VFile::ReadBlock(void* buffer, unsigned long count)
{
    if (!stream || !buffer) return false;
    if (count == 0) return true;
    return std::fread(buffer, count, 1, stream) == 1;
}

unsigned long VFile::GetLength()
{
    if (!stream) return 0;
    const off_t position = ftello(stream);
    if (position < 0 || fseeko(stream, 0, SEEK_END) != 0) return 0;
    const off_t end = ftello(stream);
    fseeko(stream, position, SEEK_SET);
    return end < 0 ? 0 : static_cast<unsigned long>(end);
}

unsigned long VFile::GetLengthRemaining()
{
    if (!stream) return 0;
    const off_t position = ftello(stream);
    const unsigned long length = GetLength();
    if (position < 0 || static_cast<unsigned long>(position) > length) return 0;
    return length - static_cast<unsigned long>(position);
}

bool VFile::FileSeek(int offset, int origin)
{
    if (!stream) return true;
    switch (origin)
    {
    case 0: fseeko(stream, offset, SEEK_CUR); break;
    case 1: fseeko(stream, offset, SEEK_SET); break;
    case 2: fseeko(stream, offset, SEEK_END); break;
    default: break;
    }
    return true;
}

void VFile::WriteLine(const char* format, ...)
{
    if (!stream || !format) return;
    char buffer[1024];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int needed = SString::FormatV(buffer, sizeof buffer, format, args);
    va_end(args);
    if (needed >= 0 && static_cast<size_t>(needed) < sizeof buffer)
        std::fwrite(buffer, 1, static_cast<size_t>(needed), stream);
    else if (needed >= 0)
    {
        std::string longer(static_cast<size_t>(needed) + 1, '\0');
        SString::FormatV(longer.data(), longer.size(), format, again);
        std::fwrite(longer.data(), 1, static_cast<size_t>(needed), stream);
    }
    va_end(again);
    std::fputc('\n', stream);
}

bool VFile::Flush()
{
    if (!stream) return false;
    return std::fflush(stream) == 0;
}

} // namespace VFoundation
