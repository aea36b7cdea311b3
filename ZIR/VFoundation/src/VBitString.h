#pragma once
// A string of bits in a byte buffer: bit i is bit (i mod 8), counted from the
// least significant bit, of byte i / 8.

#include "VData.h"
#include "VObject.h"

namespace VFoundation {

class VBitString : public VCopyableObject
{
public:
    V_DECLARE_CLASS(VBitString)

    // (bitCount + 7) / 8 bytes; their contents are not cleared.
    explicit VBitString(unsigned int bitCount = 0, VClass* cls = nullptr);
    ~VBitString() override;

    VObjectRef<VObject> Copy() const override;
    // Same class and length, and the same bits; unused bits of the last byte
    // do not count.
    bool IsEqual(const VObject& other) const override;

    unsigned int GetBitCount() const { return bitCount; }
    VData& Data() { return data; }
    const VData& Data() const { return data; }

private:
    VData data;
    unsigned int bitCount;
};

} // namespace VFoundation
