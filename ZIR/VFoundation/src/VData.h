#pragma once
// A byte buffer object that either owns its memory (16-byte aligned) or wraps
// memory that belongs to someone else.

#include "VObject.h"

#include <cstddef>
#include <cstdint>

namespace VFoundation {

class VData : public VObject
{
public:
    V_DECLARE_CLASS(VData)

    // n zero bytes.
    explicit VData(uint64_t n = 0, VClass* cls = nullptr);
    // An owned copy of the n bytes at bytes (empty for a null pointer or n == 0).
    VData(const void* source, uint64_t n, VClass* cls = nullptr);
    VData(const VData& other);
    VData& operator=(const VData& other);
    ~VData() override;

    // Gives the buffer n bytes; keep copies the first min(old, n) bytes across.
    // A view turns into an owned buffer. Throws VException when memory is short.
    bool SetLength(uint64_t n, bool keep);
    // Takes the pointer as it is (no copy) after releasing the current buffer.
    void AttachData(void* source, uint64_t n, bool owns, bool allocatedAsArray);
    // A non-owning view into this buffer; empty when the range lies outside it.
    VObjectRef<VData> TemporaryDataWrapper(uint64_t offset, uint64_t n) const;
    bool AppendData(const void* source, uint64_t n);
    bool AppendData(const VData& other);
    bool WriteToFileAtPath(const char* path) const;

    bool IsEqual(const VObject& other) const override;
    // Equal lengths, and the same bytes unless either buffer is none or both
    // are the same buffer.
    bool operator==(const VData& other) const;
    // Frees an owned buffer (an aligned one from its true start); in every
    // case the data becomes none, the length 0 and both flags false.
    void FreeMem() { ReleaseBuffer(); }
    virtual VObjectRef<VData> Copy() const;

    static void FastZeroMemory(void* memory, size_t n);

    const uint8_t* Bytes() const { return bytes; }
    uint8_t* Bytes() { return bytes; }
    uint64_t Length() const { return length; }
    bool OwnsBytes() const { return ownsBytes; }
    bool AllocatedAsArray() const { return allocatedAsArray; }

private:
    // n + 15 bytes, aligned start; null when memory is short.
    static uint8_t* AllocateAligned(uint64_t n, uint8_t& offset);
    void ReleaseBuffer();
    void TakeOwnedArray(uint8_t* aligned, uint64_t n, uint8_t offset);

    uint8_t* bytes;
    uint64_t length;
    bool ownsBytes;
    bool allocatedAsArray;
    uint8_t alignOffset;
};

} // namespace VFoundation
