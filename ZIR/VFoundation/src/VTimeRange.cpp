/*
 * Holds a start time and a duration as a counted object that can be compared, copied and
 * serialized. Both fields are stored and restored through one helper, so they follow the same rule
 * for absent values.
 */
#include "VTimeRange.h"

#include "SerializationNode.h"

#include <limits>
#include <memory>

namespace VFoundation {

V_IMPLEMENT_CLASS(VTimeRange, VObject)

namespace {
// A field equal to this is left out of saved files.
constexpr double kUnsetField = std::numeric_limits<double>::max();

void SerializeTimeField(SerializationNode& node, const char* name, double& field, ESerializationMode mode)
{
    const SString key(name);
    if (IsStoring(mode))
    {
        // Both numbers are formatted with the same 16, so a field equal to kUnsetField gives the
        // same text as the default passed beside it.
        node.SetStringAttribute(key, SerializationNode::FloatText(field, 16),
                                std::make_shared<const SString>(SerializationNode::FloatText(kUnsetField, 16)));
    }
    else if (node.HasAttributeNamed(key))
    {
        // Without the attribute the field keeps its current value, so what the object held before
        // acts as the default when restoring.
        field = node.GetAttribute<double>(key);
    }
}
} // namespace

VTimeRange::VTimeRange(double startTime_, double duration_, VClass* cls)
    : VObject(cls ? cls : VTimeRange::TheClass()), startTime(startTime_), duration(duration_)
{
}

VTimeRange::VTimeRange(const VTimeRange& other)
    : VObject(other), startTime(other.startTime), duration(other.duration)
{
}

VTimeRange& VTimeRange::operator=(const VTimeRange& other)
{
    startTime = other.startTime;
    duration = other.duration;
    return *this;
}

VTimeRange::~VTimeRange() = default;

void VTimeRange::Serialize(SerializationNode& node, ESerializationMode mode)
{
    SerializeTimeField(node, "startTime", startTime, mode);
    SerializeTimeField(node, "duration", duration, mode);
}

bool VTimeRange::IsEqual(const VObject& other) const
{
    if (other.Class() != Class())
        return false;
    const VTimeRange* range = dynamic_cast<const VTimeRange*>(&other);
    // The comparison is exact, with no tolerance: a duration computed as 0.1 + 0.2 does not equal
    // one of 0.3.
    return range && range->startTime == startTime && range->duration == duration;
}

VObjectRef<VTimeRange> VTimeRange::Copy() const
{
    return MakeRef<VTimeRange>(startTime, duration);
}

} // namespace VFoundation
