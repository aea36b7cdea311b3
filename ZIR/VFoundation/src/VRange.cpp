#include "VRange.h"

#include "SerializationNode.h"

#include <limits>
#include <memory>

namespace VFoundation {

V_IMPLEMENT_CLASS(VRange, VObject)

namespace {
// A field equal to this is left out of saved files.
constexpr int32_t kUnsetField = std::numeric_limits<int32_t>::max();

void SerializeIntField(SerializationNode& node, const char* name, int32_t& field, ESerializationMode mode)
{
    const SString key(name);
    if (IsStoring(mode))
    {
        node.SetStringAttribute(key, SerializationNode::IntegerText(field),
                                std::make_shared<const SString>(SerializationNode::IntegerText(kUnsetField)));
    }
    else if (node.HasAttributeNamed(key))
    {
        field = node.GetAttribute<int32_t>(key);
    }
}
} // namespace

VRange::VRange(int32_t location_, int32_t length_, VClass* cls)
    : VObject(cls ? cls : VRange::TheClass()), location(location_), length(length_)
{
}

VRange::VRange(const VRange& other) : VObject(other), location(other.location), length(other.length) {}

VRange& VRange::operator=(const VRange& other)
{
    location = other.location;
    length = other.length;
    return *this;
}

VRange::~VRange() = default;

void VRange::Serialize(SerializationNode& node, ESerializationMode mode)
{
    SerializeIntField(node, "location", location, mode);
    SerializeIntField(node, "length", length, mode);
}

bool VRange::IsEqual(const VObject& other) const
{
    if (other.Class() != Class())
        return false;
    const VRange* range = dynamic_cast<const VRange*>(&other);
    return range && range->length == length && range->location == location;
}

VObjectRef<VRange> VRange::Copy() const
{
    return MakeRef<VRange>(location, length);
}

} // namespace VFoundation
