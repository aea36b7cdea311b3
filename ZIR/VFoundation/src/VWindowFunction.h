#pragma once

// The names of the window shapes offered to the user, in menu order. The class
// computes no window values itself.

#include "VObject.h"
#include "VObjectArray.h"
#include "VString.h"

namespace VFoundation {

class VWindowFunction : public VObject
{
public:
    V_DECLARE_CLASS(VWindowFunction)

    explicit VWindowFunction(VClass* cls = nullptr);
    ~VWindowFunction() override;

    // "Rectangle", "Triangle", "Blackman", "Blackman Harris", "Nuttall",
    // "Hanning", "Hamming"; filled when the class record is made, emptied by
    // library shut-down.
    static VObjectRef<VObjectArrayTmpl<VString>> ms_modes;
};

} // namespace VFoundation
