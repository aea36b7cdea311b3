#pragma once
// Reading numbers back from stored attributes: a damaged value (not a number,
// out of the type's range, a NaN) counts as missing, so that the caller's
// default takes its place. Editor and job threads.

#include "SString.h"

#include <cstdint>

namespace VFoundation {
class SerializationNode;
}

namespace NodeValues {

// True, with value set, when the attribute exists and holds a finite number.
bool ReadFloat(const VFoundation::SerializationNode& node, const VFoundation::SString& name, float& value);
bool ReadDouble(const VFoundation::SerializationNode& node, const VFoundation::SString& name, double& value);
bool ReadSigned(const VFoundation::SerializationNode& node, const VFoundation::SString& name, int64_t& value);
bool ReadUnsigned(const VFoundation::SerializationNode& node, const VFoundation::SString& name, uint64_t& value);

// The attribute's value, or the default when it is missing or damaged.
float FloatOr(const VFoundation::SerializationNode& node, const VFoundation::SString& name, float fallback);
int32_t Int32Or(const VFoundation::SerializationNode& node, const VFoundation::SString& name, int32_t fallback);
uint32_t UInt32Or(const VFoundation::SerializationNode& node, const VFoundation::SString& name, uint32_t fallback);
// True only for the exact text "true"; the default when missing.
bool BoolOr(const VFoundation::SerializationNode& node, const VFoundation::SString& name, bool fallback);

} // namespace NodeValues
