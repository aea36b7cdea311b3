#pragma once
// The common base of the plain arrays: every VArray1<T> reports this record.

#include "VObject.h"

namespace VFoundation {

class VArrayBase : public VObject
{
public:
    V_DECLARE_CLASS(VArrayBase)

    explicit VArrayBase(VClass* cls = nullptr);
    VArrayBase(const VArrayBase& other);
    VArrayBase& operator=(const VArrayBase&) { return *this; }
    ~VArrayBase() override;
};

} // namespace VFoundation
