#include "VBitString.h"

namespace VFoundation {

V_IMPLEMENT_CLASS(VBitString, VObject)

VBitString::VBitString(unsigned int count, VClass* cls)
    : VCopyableObject(cls ? cls : VBitString::TheClass())
    , bitCount(count)
{
    data.SetLength((static_cast<uint64_t>(count) + 7) / 8, true);
}

VBitString::~VBitString() = default;

VObjectRef<VObject> VBitString::Copy() const
{
    VObjectRef<VBitString> copy = NewTyped();
    if (!copy) return {};
    copy->data = data;
    copy->bitCount = bitCount;
    return copy;
}

bool VBitString::IsEqual(const VObject& other) const
{
    if (other.Class() != Class()) return false;
    const VBitString* bits = dynamic_cast<const VBitString*>(&other);
    if (!bits || bits->bitCount != bitCount) return false;
    if (bitCount == 0) return true;

    const uint8_t* a = data.Bytes();
    const uint8_t* b = bits->data.Bytes();
    if (!a || !b) return a == b;
    unsigned int remaining = bitCount;
    size_t i = 0;
    for (; remaining > 8; remaining -= 8, ++i)
        if (a[i] != b[i]) return false;
    const unsigned int mask = (1u << remaining) - 1u;
    return (a[i] & mask) == (b[i] & mask);
}

} // namespace VFoundation
