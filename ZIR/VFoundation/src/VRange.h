#pragma once
// An integer location and length.

#include "VObject.h"

#include <cstdint>

namespace VFoundation {

class VRange : public VObject
{
public:
    V_DECLARE_CLASS(VRange)

    explicit VRange(int32_t location = 0, int32_t length = 0, VClass* cls = nullptr);
    VRange(const VRange& other);
    VRange& operator=(const VRange& other);
    ~VRange() override;

    // Attributes "location" and "length"; restoring keeps a field whose
    // attribute is absent.
    void Serialize(SerializationNode& node, ESerializationMode mode) override;
    bool IsEqual(const VObject& other) const override;
    virtual VObjectRef<VRange> Copy() const;

    int32_t location;
    int32_t length;
};

} // namespace VFoundation
