#include "VData.h"

#include "VException.h"
#include "VFile.h"
#include "VLog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

namespace VFoundation {

V_IMPLEMENT_CLASS(VData, VObject)

VData::VData(uint64_t n, VClass* cls)
    : VObject(cls ? cls : VData::TheClass()), bytes(nullptr), length(0), ownsBytes(false),
      allocatedAsArray(false), alignOffset(0)
{
    if (n > 0)
    {
        SetLength(n, true);
        std::memset(bytes, 0, n);
    }
}

VData::VData(const void* source, uint64_t n, VClass* cls)
    : VObject(cls ? cls : VData::TheClass()), bytes(nullptr), length(0), ownsBytes(false),
      allocatedAsArray(false), alignOffset(0)
{
    if (source && n > 0)
    {
        uint8_t offset = 0;
        uint8_t* aligned = AllocateAligned(n, offset);
        if (!aligned)
            throw VException(1, nullptr, nullptr, -1);
        std::memcpy(aligned, source, n);
        TakeOwnedArray(aligned, n, offset);
    }
}

VData::VData(const VData& other)
    : VObject(other), bytes(nullptr), length(0), ownsBytes(false), allocatedAsArray(false), alignOffset(0)
{
    SetLength(other.length, true);
    if (other.length > 0 && other.bytes)
        std::memcpy(bytes, other.bytes, other.length);
}

VData& VData::operator=(const VData& other)
{
    if (this != &other)
    {
        SetLength(other.length, true);
        if (other.length > 0 && other.bytes && bytes != other.bytes)
            std::memmove(bytes, other.bytes, other.length);
    }
    return *this;
}

VData::~VData()
{
    ReleaseBuffer();
}

uint8_t* VData::AllocateAligned(uint64_t n, uint8_t& offset)
{
    if (n > std::numeric_limits<size_t>::max() - 15)
        return nullptr;
    VObject__CheckIsNotForbiddenThreadID_Release();
    uint8_t* raw = new (std::nothrow) uint8_t[static_cast<size_t>(n) + 15];
    if (!raw)
        return nullptr;
    offset = static_cast<uint8_t>((16 - (reinterpret_cast<uintptr_t>(raw) & 15)) & 15);
    return raw + offset;
}

void VData::ReleaseBuffer()
{
    if (ownsBytes && bytes)
    {
        if (allocatedAsArray)
            delete[] (bytes - alignOffset);
        else
            ::operator delete(static_cast<void*>(bytes));
    }
    bytes = nullptr;
    length = 0;
    ownsBytes = false;
    allocatedAsArray = false;
    alignOffset = 0;
}

void VData::TakeOwnedArray(uint8_t* aligned, uint64_t n, uint8_t offset)
{
    bytes = aligned;
    length = n;
    ownsBytes = true;
    allocatedAsArray = true;
    alignOffset = offset;
}

bool VData::SetLength(uint64_t n, bool keep)
{
    if (n == length)
        return true;
    uint8_t offset = 0;
    uint8_t* aligned = AllocateAligned(n, offset);
    if (!aligned)
        throw VException(1, this, "Error setting VData length", -1);
    if (keep && bytes)
        std::memcpy(aligned, bytes, std::min(length, n));
    ReleaseBuffer();
    TakeOwnedArray(aligned, n, offset);
    return true;
}

void VData::AttachData(void* source, uint64_t n, bool owns, bool asArray)
{
    ReleaseBuffer();
    bytes = static_cast<uint8_t*>(source);
    length = n;
    ownsBytes = owns;
    allocatedAsArray = asArray;
}

VObjectRef<VData> VData::TemporaryDataWrapper(uint64_t offset, uint64_t n) const
{
    if (offset > length || n > length - offset)
    {
        VLog::Trace("VData::TemporaryDataWrapper: range %llu+%llu outside %llu bytes\n",
                    static_cast<unsigned long long>(offset), static_cast<unsigned long long>(n),
                    static_cast<unsigned long long>(length));
        return {};
    }
    VObjectRef<VData> view = MakeRef<VData>();
    view->AttachData(bytes ? bytes + offset : nullptr, n, false, false);
    return view;
}

bool VData::AppendData(const void* source, uint64_t n)
{
    if (n == 0)
        return true;
    if (!source)
    {
        VLog::Trace("VData::AppendData: no bytes to append\n");
        return false;
    }
    if (n > std::numeric_limits<uint64_t>::max() - length)
        throw VException(1, nullptr, nullptr, -1);
    uint8_t offset = 0;
    uint8_t* aligned = AllocateAligned(length + n, offset);
    if (!aligned)
        throw VException(1, nullptr, nullptr, -1);
    if (bytes && length > 0)
        std::memcpy(aligned, bytes, length);
    // The source may lie inside the old buffer, which is still alive here.
    std::memcpy(aligned + length, source, n);
    const uint64_t newLength = length + n;
    ReleaseBuffer();
    TakeOwnedArray(aligned, newLength, offset);
    return true;
}

bool VData::AppendData(const VData& other)
{
    return AppendData(other.bytes, other.length);
}

bool VData::WriteToFileAtPath(const char* path) const
{
    if (!path)
        return false;
    FILE* file = VFile::zir_fopen(path, "wb");
    if (!file)
        return false;
    size_t written = 0;
    if (length > 0 && bytes)
        written = std::fwrite(bytes, 1, static_cast<size_t>(length), file);
    // A failed close can lose buffered bytes: that is a failed write too.
    const bool closed = std::fclose(file) == 0;
    return closed && written == length;
}

bool VData::IsEqual(const VObject& other) const
{
    if (other.Class() != Class())
        return false;
    const VData* data = dynamic_cast<const VData*>(&other);
    return data && *this == *data;
}

bool VData::operator==(const VData& other) const
{
    if (other.length != length)
        return false;
    if (bytes && other.bytes && bytes != other.bytes)
        return std::memcmp(bytes, other.bytes, static_cast<size_t>(length)) == 0;
    return true;
}

VObjectRef<VData> VData::Copy() const
{
    return MakeRef<VData>(bytes, length);
}

void VData::FastZeroMemory(void* memory, size_t n)
{
    if (memory && n > 0)
        std::memset(memory, 0, n);
}

} // namespace VFoundation
