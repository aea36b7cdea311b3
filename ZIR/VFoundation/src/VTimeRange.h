#pragma once
// A start time and a duration, both in seconds as doubles.

#include "VObject.h"

namespace VFoundation {

class VTimeRange : public VObject
{
public:
    V_DECLARE_CLASS(VTimeRange)

    explicit VTimeRange(double startTime = 0.0, double duration = 0.0, VClass* cls = nullptr);
    VTimeRange(const VTimeRange& other);
    VTimeRange& operator=(const VTimeRange& other);
    ~VTimeRange() override;

    // Attributes "startTime" and "duration" with 16 significant digits;
    // restoring keeps a field whose attribute is absent.
    void Serialize(SerializationNode& node, ESerializationMode mode) override;
    // A NaN in either field makes two ranges unequal.
    bool IsEqual(const VObject& other) const override;
    virtual VObjectRef<VTimeRange> Copy() const;

    double startTime;
    double duration;
};

} // namespace VFoundation
