/*
 * Reads numbers and booleans from a node's text attributes. The Read functions share one parser
 * and return false, leaving the caller's value untouched, when the attribute is missing or its
 * text is not wholly a number that fits. The numeric Or functions build on them and return the
 * fallback in those cases.
 */
#include "NodeValues.h"

#include "SerializationNode.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

using VFoundation::SerializationNode;
using VFoundation::SString;

namespace NodeValues {

namespace {

// The whole text, blanks around it aside, must be the number.
std::string_view Trimmed(const SString& text)
{
    std::string_view view(text.StdString());
    while (!view.empty() && (view.front() == ' ' || view.front() == '\t')) view.remove_prefix(1);
    while (!view.empty() && (view.back() == ' ' || view.back() == '\t')) view.remove_suffix(1);
    // from_chars refuses a leading plus, so one is dropped: "+12" reads as 12.
    if (!view.empty() && view.front() == '+') view.remove_prefix(1);
    return view;
}

template <class T>
bool ReadNumber(const SerializationNode& node, const SString& name, T& value)
{
    SString text;
    if (!node.GetAttributeAsStringIfExists(name, text)) return false;
    const std::string_view view = Trimmed(text);
    T parsed{};
    const auto result = std::from_chars(view.data(), view.data() + view.size(), parsed);
    // from_chars stops at the first character it can't use: "12ab" parses as 12 with the end
    // pointer at 'a', and is refused here. Empty text and overflow come back as an error code.
    if (result.ec != std::errc() || result.ptr != view.data() + view.size()) return false;
    // from_chars accepts "inf" and "nan" as floating-point text.
    if constexpr (std::is_floating_point_v<T>)
        if (!std::isfinite(parsed)) return false;
    value = parsed;
    return true;
}

} // namespace

bool ReadFloat(const SerializationNode& node, const SString& name, float& value)
{
    return ReadNumber(node, name, value);
}

bool ReadDouble(const SerializationNode& node, const SString& name, double& value)
{
    return ReadNumber(node, name, value);
}

bool ReadSigned(const SerializationNode& node, const SString& name, int64_t& value)
{
    return ReadNumber(node, name, value);
}

bool ReadUnsigned(const SerializationNode& node, const SString& name, uint64_t& value)
{
    return ReadNumber(node, name, value);
}

float FloatOr(const SerializationNode& node, const SString& name, float fallback)
{
    float value = fallback;
    return ReadFloat(node, name, value) ? value : fallback;
}

int32_t Int32Or(const SerializationNode& node, const SString& name, int32_t fallback)
{
    int64_t value = 0;
    if (!ReadSigned(node, name, value)) return fallback;
    // Parsed as 64 bits first, so 3000000000 gives the fallback instead of wrapping to a negative
    // number.
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) return fallback;
    return static_cast<int32_t>(value);
}

uint32_t UInt32Or(const SerializationNode& node, const SString& name, uint32_t fallback)
{
    uint64_t value = 0;
    // "-1" already fails the unsigned parse, so it gives the fallback too.
    if (!ReadUnsigned(node, name, value) || value > std::numeric_limits<uint32_t>::max()) return fallback;
    return static_cast<uint32_t>(value);
}

bool BoolOr(const SerializationNode& node, const SString& name, bool fallback)
{
    SString text;
    if (!node.GetAttributeAsStringIfExists(name, text)) return fallback;
    // The fallback serves only a missing attribute: "True", "1" or " true" gives false.
    return text.StdString() == "true";
}

} // namespace NodeValues
