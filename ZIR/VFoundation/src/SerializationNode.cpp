/*
 * Keeps a tree of nodes into which objects write their state and from which they read it back. A
 * node carries a class name, an instance name, a version, text attributes with an optional
 * default, and child nodes for nested objects. When storing, a child is added and the object's
 * Serialize fills it; when restoring, the child is looked up by name and handed to the same
 * Serialize. Lookup maps are filled from the child list when first needed. Numbers travel as text,
 * written and read independently of the process locale, and numbers out of range are clamped on
 * reading.
 */
#include "SerializationNode.h"

#include "VLog.h"

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <system_error>

namespace VFoundation {

namespace {

// Gives GetAttributeAsString something lasting to refer to when an attribute is missing, since it
// returns a reference.
const SString& EmptyText()
{
    static const SString s_empty;
    return s_empty;
}

// A fixed set, so the result does not follow the process locale as std::isspace would.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Skips leading white space and reads an optional sign; returns the first byte
// after them.
const char* SkipSpaceAndSign(const char* p, const char* end, bool& negative)
{
    while (p < end && IsSpace(*p)) ++p;
    // Set even when no sign follows, so callers can rely on it. At most one sign is taken: "  -12"
    // returns the position of '1' with negative true, while "+-5" stops at the '-', where the
    // number readers then find no digit and return 0.
    negative = false;
    if (p < end && (*p == '+' || *p == '-'))
    {
        negative = *p == '-';
        ++p;
    }
    return p;
}

// Only for the rare out-of-range case, where from_chars leaves no value: the C
// conversion in the C locale tells overflow (HUGE_VAL) from underflow.
double OutOfRangeValue(const char* begin, const char* end)
{
    // Created on the first call and kept for the rest of the run. If it cannot be created, the
    // function returns 0.
    static locale_t s_cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    // strtod_l needs a terminated string, and the copy also limits it to the characters from_chars
    // had matched.
    const std::string text(begin, end);
    if (!s_cLocale) return 0.0;
    return strtod_l(text.c_str(), nullptr, s_cLocale);
}

// Reads a number at the start of the text and ignores what follows: "3.5px" gives 3.5 and ".5"
// gives 0.5. Text without a leading number gives 0. The sign is taken off beforehand and put back
// at the end, since from_chars does not accept a '+'.
template <class F>
F ReadFloating(const SString& text)
{
    const char* p = text.CString();
    const char* end = p + text.GetLength();
    bool negative = false;
    p = SkipSpaceAndSign(p, end, negative);
    // Only decimal digits start a number: no "inf", "nan" or hexadecimal.
    if (p == end || !(IsDigit(*p) || (*p == '.' && p + 1 < end && IsDigit(p[1])))) return F(0);
    F value = F(0);
    const auto result = std::from_chars(p, end, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range)
    {
        // Too large a number becomes the largest finite F, too small a one becomes what the
        // narrowing leaves. "1e400" as double comes back infinite and is clamped; "1e39" as float
        // is finite in double but above the float limit and is clamped too; "1e-50" as float
        // becomes 0.
        const double wide = OutOfRangeValue(p, result.ptr);
        if (std::isinf(wide) || wide > static_cast<double>(std::numeric_limits<F>::max()))
            value = std::numeric_limits<F>::max();
        else
            value = static_cast<F>(wide);
    }
    else if (result.ec != std::errc())
    {
        return F(0);
    }
    return negative ? -value : value;
}

} // namespace

// ---------------------------------------------------------------------------
// Construction

SerializationNode::SerializationNode(const SString& className, const SString& instanceName, unsigned int version)
    : Base(this)
    , m_className(className)
    , m_instanceName(instanceName)
    , m_version(version)
{
}

// Attributes are copied, though their default texts stay shared through the pointers. The lookup
// maps are not taken over: their entries would lead to the children of the source, and the copy
// can build its own.
SerializationNode::SerializationNode(const SerializationNode& other)
    : Base(other)
    , m_attributes(other.m_attributes)
    , m_className(other.m_className)
    , m_instanceName(other.m_instanceName)
    , m_version(other.m_version)
{
    // GetParentNode reads the payload of the parent, so the payload of a copy must name the copy;
    // one that named the source would send children to the wrong node.
    payload = this;
}

SerializationNode::~SerializationNode() = default;

SerializationNode* SerializationNode::GetParentNode() const
{
    // A root has no parent and gives null.
    return parent ? parent->payload : nullptr;
}

SerializationNode* SerializationNode::GetChildAtIndex(size_t i) const
{
    // An index past the end gives null, so callers can loop until null.
    return i < children.size() ? NodeOf(children[i]) : nullptr;
}

// Builds names for numbered entries: "item" and 3 give "item3".
SString SerializationNode::IndexedName(const SString& prefix, unsigned int i)
{
    return prefix + IntegerText(i);
}

// ---------------------------------------------------------------------------
// Children

SerializationNode* SerializationNode::AddChildNode(const SString& className, const SString& instanceName,
                                                   unsigned int version)
{
    auto child = std::make_shared<SerializationNode>(className, instanceName, version);
    // Taken before the move, which leaves child empty. The tree owns the node, so the returned
    // pointer is good only while the node stays in it.
    SerializationNode* node = child.get();
    AppendChild(std::move(child));
    return node;
}

SerializationNode* SerializationNode::AddChildNode(const SString& instanceName, VObject* object)
{
    if (!object) return nullptr;
    return AddChildNode(instanceName, *object);
}

// The class name comes from the object itself, which is what lets RestoreChildNode find the node
// again from an object of the same class. The object fills the child before this returns, and may
// add children of its own to it.
SerializationNode* SerializationNode::AddChildNode(const SString& instanceName, VObject& object)
{
    SerializationNode* child = AddChildNode(SString(object.ClassName()), instanceName, 1);
    object.Serialize(*child, ISerializable::kSerializeStore);
    return child;
}

// Both names must match, and the first match in child order wins. The search walks the children
// directly and does not use the lookup maps.
SerializationNode* SerializationNode::FindChild(const SString& className, const SString& instanceName) const
{
    for (const ChildPtr& entry : children)
    {
        SerializationNode* child = NodeOf(entry);
        if (child && child->m_className == className && child->m_instanceName == instanceName) return child;
    }
    return nullptr;
}

bool SerializationNode::RestoreChildNode(const SString& className, const SString& instanceName,
                                         ISerializable& object)
{
    // Without a matching child the object is not touched, so it keeps the values it had.
    SerializationNode* child = FindChild(className, instanceName);
    if (!child) return false;
    object.Serialize(*child, ISerializable::kSerializeRestore);
    return true;
}

bool SerializationNode::RestoreChildNode(const SString& instanceName, VObject* object)
{
    if (!object) return false;
    return RestoreChildNode(SString(object->ClassName()), instanceName, *object);
}

bool SerializationNode::RestoreChildNode(const SString& instanceName, VObject& object)
{
    return RestoreChildNode(SString(object.ClassName()), instanceName, static_cast<ISerializable&>(object));
}

// The node must carry exactly the name of cls; a node stored under a subclass name is not found.
bool SerializationNode::CreateAndRestoreChildNode(const SString& instanceName, VObjectRef<VObject>& result,
                                                  VClass* cls)
{
    if (!cls) return false;
    SerializationNode* child = FindChild(SString(cls->Name()), instanceName);
    if (!child) return false;
    // The lookup comes first, so a missing node leaves result as it was. From here on the old
    // content of result is replaced, even if creation fails and the function returns false.
    result = cls->NewInstance();
    if (!result) return false;
    result->Serialize(*child, ISerializable::kSerializeRestore);
    return true;
}

bool SerializationNode::CreateAndRestoreChildNode(const SString& instanceName, VObjectRef<VObject>& result,
                                                  VClass* cls, const VClass* expectedKind)
{
    if (!cls) return false;
    // The check runs before an object is created, so a refused class leaves result unchanged. A
    // null expectedKind skips it.
    if (expectedKind && !cls->IsSubClassOfClass(expectedKind))
    {
        VLog::Trace("SerializationNode: refusing to create an object of class \"%s\", not a kind of \"%s\"\n",
                    cls->Name(), expectedKind->Name());
        return false;
    }
    return CreateAndRestoreChildNode(instanceName, result, cls);
}

// Lets one Serialize routine serve both directions: the mode decides whether the child is written
// or read. Storing does not look for an earlier child with the same names, and it returns true;
// restoring returns false when no child matches.
bool SerializationNode::SerializeChild(const SString& className, const SString& instanceName,
                                       ISerializable& object, ESerializationMode mode)
{
    if (IsStoring(mode))
    {
        SerializationNode* child = AddChildNode(className, instanceName, 1);
        object.Serialize(*child, ISerializable::kSerializeStore);
        return true;
    }
    return RestoreChildNode(className, instanceName, object);
}

bool SerializationNode::SerializeChild(const SString& instanceName, VObject* object, ESerializationMode mode)
{
    // A null object gives false in both modes, and nothing is stored for it.
    if (!object) return false;
    return SerializeChild(instanceName, *object, mode);
}

bool SerializationNode::SerializeChild(const SString& instanceName, VObject& object, ESerializationMode mode)
{
    if (IsStoring(mode))
    {
        AddChildNode(instanceName, object);
        return true;
    }
    return RestoreChildNode(instanceName, object);
}

// ---------------------------------------------------------------------------
// Lookup maps

void SerializationNode::BuildNameNodeMap() const
{
    // Starts afresh because emplace leaves an existing entry alone, and an old one would hide the
    // current first child of that name.
    m_nameNodeMap.clear();
    for (const ChildPtr& entry : children)
    {
        SerializationNode* child = NodeOf(entry);
        if (child) m_nameNodeMap.emplace(child->m_instanceName, entry); // keeps the first
    }
}

// Children are listed under their class in child order, so the front of a list is the first child
// of that class.
void SerializationNode::BuildClassNodeMap() const
{
    m_classNodeMap.clear();
    for (const ChildPtr& entry : children)
    {
        SerializationNode* child = NodeOf(entry);
        if (child) m_classNodeMap[child->m_className].push_back(entry);
    }
}

SerializationNode* SerializationNode::GetChildWithInstanceName(const SString& instanceName) const
{
    // An empty map means not built yet, so a node without children goes through the short build at
    // each call. The lookup is const but may fill the map.
    if (m_nameNodeMap.empty()) BuildNameNodeMap();
    const auto it = m_nameNodeMap.find(instanceName);
    return it == m_nameNodeMap.end() ? nullptr : NodeOf(it->second);
}

bool SerializationNode::HasChildWithInstanceName(const SString& instanceName) const
{
    return GetChildWithInstanceName(instanceName) != nullptr;
}

bool SerializationNode::HasChildWithClassAndInstanceName(const SString& className,
                                                         const SString& instanceName) const
{
    // Only the first child bearing the instance name counts.
    const SerializationNode* child = GetChildWithInstanceName(instanceName);
    // With children (A, x) and (B, x), asking for B and x gives false here, because the first x is
    // an A. GetChildWithClassAndInstanceName finds the second child in that case.
    return child && child->m_className == className;
}

SerializationNode* SerializationNode::GetChildWithClassName(const SString& className) const
{
    if (m_classNodeMap.empty()) BuildClassNodeMap();
    const auto it = m_classNodeMap.find(className);
    if (it == m_classNodeMap.end() || it->second.empty()) return nullptr;
    return NodeOf(it->second.front());
}

// Returns the matches in child order, or an empty vector. The pointers are borrowed from the tree.
std::vector<SerializationNode*> SerializationNode::GetChildrenWithClassName(const SString& className) const
{
    if (m_classNodeMap.empty()) BuildClassNodeMap();
    std::vector<SerializationNode*> found;
    const auto it = m_classNodeMap.find(className);
    if (it == m_classNodeMap.end()) return found;
    found.reserve(it->second.size());
    for (const ChildPtr& entry : it->second)
        if (SerializationNode* child = NodeOf(entry)) found.push_back(child);
    return found;
}

SerializationNode* SerializationNode::GetChildWithClassAndInstanceName(const SString& className,
                                                                       const SString& instanceName) const
{
    return FindChild(className, instanceName);
}

// ---------------------------------------------------------------------------
// Attributes

void SerializationNode::SetStringAttribute(const SString& name, const SString& value, DefaultValue defaultValue)
{
    // The default travels with the value solely so that RemoveDefaultAttributes can compare the
    // two; a null default means there is none.
    auto it = m_attributes.find(name);
    if (it == m_attributes.end())
    {
        m_attributes.emplace(name, Attribute(value, std::move(defaultValue)));
        return;
    }
    // Both parts are replaced: setting without a default drops an earlier one.
    it->second.first = value;
    it->second.second = std::move(defaultValue);
}

// A null defaultValue means no default, which differs from a default of empty text.
void SerializationNode::SetAttribute(const SString& name, const char* value, const char* defaultValue)
{
    SetStringAttribute(name, SString(value), defaultValue ? std::make_shared<const SString>(defaultValue) : nullptr);
}

void SerializationNode::SetAttribute(const SString& name, const SString& value, const char* defaultValue)
{
    SetStringAttribute(name, value, defaultValue ? std::make_shared<const SString>(defaultValue) : nullptr);
}

// A missing attribute and one stored with empty text look the same here. HasAttributeNamed or
// GetAttributeAsStringIfExists tells them apart.
const SString& SerializationNode::GetAttributeAsString(const SString& name) const
{
    const auto it = m_attributes.find(name);
    return it == m_attributes.end() ? EmptyText() : it->second.first;
}

// The result may refer to fallback itself. If the caller passes a temporary, the text must be
// copied within the same expression.
const SString& SerializationNode::GetAttributeAsString(const SString& name, const SString& fallback) const
{
    const auto it = m_attributes.find(name);
    return it == m_attributes.end() ? fallback : it->second.first;
}

bool SerializationNode::GetAttributeAsStringIfExists(const SString& name, SString& value) const
{
    const auto it = m_attributes.find(name);
    // A missing attribute leaves value untouched, which the SerializeAttribute overload with a
    // default relies on to fill it in afterwards.
    if (it == m_attributes.end()) return false;
    value = it->second.first;
    return true;
}

bool SerializationNode::HasAttributeNamed(const SString& name) const
{
    return m_attributes.find(name) != m_attributes.end();
}

bool SerializationNode::GetBoolAttributeIfExists(const SString& name, bool& value) const
{
    const auto it = m_attributes.find(name);
    if (it == m_attributes.end()) return false;
    // Exactly "true" is true. Other text, such as "True" or "1", gives false, and the function
    // still reports that the attribute exists.
    value = it->second.first == "true";
    return true;
}

bool SerializationNode::SerializeAttribute(const SString& name, SString& value, ESerializationMode mode)
{
    if (IsStoring(mode))
    {
        SetStringAttribute(name, value, nullptr);
        return true;
    }
    return GetAttributeAsStringIfExists(name, value);
}

void SerializationNode::SerializeAttribute(const SString& name, SString& value, ESerializationMode mode,
                                           const SString& defaultValue)
{
    if (IsStoring(mode))
    {
        // The value is written even when it equals the default. If RemoveDefaultAttributes later
        // drops it, restoring with the same default brings it back: "4" with default "4" is
        // stored, removed, and read as "4" again. The default used for restoring must therefore
        // match the one used for storing.
        SetStringAttribute(name, value, std::make_shared<const SString>(defaultValue));
        return;
    }
    if (!GetAttributeAsStringIfExists(name, value)) value = defaultValue;
}

bool SerializationNode::SerializeAttribute(const SString& name, bool& value, ESerializationMode mode)
{
    if (IsStoring(mode))
    {
        SetAttribute(name, value);
        return true;
    }
    return GetBoolAttributeIfExists(name, value);
}

void SerializationNode::SerializeAttribute(const SString& name, bool& value, ESerializationMode mode,
                                           bool defaultValue)
{
    if (IsStoring(mode))
    {
        SetAttribute(name, value, defaultValue);
        return;
    }
    // The default stands in for a missing attribute only; one that is present with unreadable text
    // gives false.
    if (!GetBoolAttributeIfExists(name, value)) value = defaultValue;
}

// The comparison is between texts, so "1.0" stays when the default is "1". Attributes without a
// default stay too, among them those added by AddLoadedAttribute.
void SerializationNode::RemoveDefaultAttributes(bool recursive)
{
    // The loop has no increment of its own, because erase already returns the next element and the
    // erased iterator is no longer valid.
    for (auto it = m_attributes.begin(); it != m_attributes.end();)
    {
        const DefaultValue& defaultValue = it->second.second;
        if (defaultValue && it->second.first == *defaultValue)
            it = m_attributes.erase(it);
        else
            ++it;
    }
    if (!recursive) return;
    for (const ChildPtr& entry : children)
        if (SerializationNode* child = NodeOf(entry)) child->RemoveDefaultAttributes(true);
}

// ---------------------------------------------------------------------------
// Loading

bool SerializationNode::AddLoadedAttribute(SString&& name, SString&& value)
{
    // Files we write hold the names in order: then each one goes at the end.
    if (m_attributes.empty() || m_attributes.rbegin()->first < name)
    {
        // With the hint at the end the insertion needs no search. For names a, c, b the first two
        // take this path and b takes the general one below.
        m_attributes.emplace_hint(m_attributes.end(), std::move(name), Attribute(std::move(value), nullptr));
        return true;
    }
    // A repeated name gives false and the first value stays. The caller's value has by then been
    // moved away in either case.
    return m_attributes.try_emplace(std::move(name), Attribute(std::move(value), nullptr)).second;
}

// Moves attributes, children, instance name and version out of loaded into this node; the class
// name of this node stays. Children are added after the existing ones.
void SerializationNode::AdoptLoadedContent(SerializationNode& loaded)
{
    // Everything that may allocate comes first; the rest cannot fail.
    children.reserve(children.size() + loaded.children.size());
    if (m_attributes.empty())
    {
        m_attributes.swap(loaded.m_attributes);
    }
    else
    {
        // Merging into a copy keeps this node's own attributes intact if an allocation fails
        // midway. Loaded values win: a=1, b=2 merged with b=3, c=4 gives a=1, b=3, c=4.
        AttributeMap merged(m_attributes);
        for (auto& [name, attribute] : loaded.m_attributes) merged.insert_or_assign(name, std::move(attribute));
        m_attributes.swap(merged);
        loaded.m_attributes.clear();
    }
    m_instanceName = std::move(loaded.m_instanceName);
    m_version = loaded.m_version;
    for (ChildPtr& child : loaded.children)
    {
        // The parent is set before the move, which empties the pointer. Without it GetParentNode
        // would still lead to loaded.
        child->parent = this;
        // The reserve at the top keeps this from reallocating.
        children.push_back(std::move(child));
    }
    // Removes the emptied pointers, so that loaded is left without null children.
    loaded.children.clear();
}

// ---------------------------------------------------------------------------
// Text forms

SString SerializationNode::IntegerText(long long value)
{
    // The longest result, -9223372036854775808, has 20 characters, so the conversion cannot run
    // out of room. to_chars writes no terminator, hence the string is built from the range.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return SString(std::string(buffer, result.ptr));
}

SString SerializationNode::IntegerText(unsigned long long value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return SString(std::string(buffer, result.ptr));
}

SString SerializationNode::FloatText(double value, unsigned int precision)
{
    // General notation as "%.*g" gives it, independent of the process locale.
    // Room for the digits, sign, point, leading zeros and exponent.
    std::string buffer(static_cast<size_t>(precision) + 32, '\0');
    // Digits are capped at 1000, more than a double needs for its exact decimal form, while the
    // buffer is sized from the uncapped precision and so is large enough either way.
    const int digits = static_cast<int>(precision > 1000 ? 1000 : precision);
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::general, digits);
    if (result.ec != std::errc()) return SString("0");
    buffer.resize(static_cast<size_t>(result.ptr - buffer.data()));
    return SString(std::move(buffer));
}

// Reads a leading integer and clamps it to the given range. With -128 and 127, "200" gives 127,
// "-200" gives -128, "12abc" gives 12 and "abc" gives 0. The range has to include 0, because the
// two limits are compared as magnitudes.
long long SerializationNode::ReadSigned(const SString& text, long long minimum, long long maximum)
{
    const char* p = text.CString();
    const char* end = p + text.GetLength();
    bool negative = false;
    p = SkipSpaceAndSign(p, end, negative);
    unsigned long long magnitude = 0;
    const auto result = std::from_chars(p, end, magnitude, 10);
    if (result.ec == std::errc::invalid_argument || result.ptr == p) return 0;
    const unsigned long long maxMagnitude = static_cast<unsigned long long>(maximum);
    // Subtracting in unsigned arithmetic gives the size of minimum without overflow, even for the
    // lowest long long: -128 becomes 128.
    const unsigned long long minMagnitude = 0ULL - static_cast<unsigned long long>(minimum);
    // When the digits exceed 64 bits from_chars leaves magnitude at 0, so this flag must be tested
    // along with the magnitude.
    const bool outOfRange = result.ec == std::errc::result_out_of_range;
    if (negative)
    {
        if (outOfRange || magnitude > minMagnitude) return minimum;
        // The lowest value is returned directly, since its magnitude may not fit a long long
        // before the minus is applied.
        return magnitude == minMagnitude ? minimum : -static_cast<long long>(magnitude);
    }
    if (outOfRange || magnitude > maxMagnitude) return maximum;
    return static_cast<long long>(magnitude);
}

// With maximum 255, "300" gives 255, "-1" gives 255 and "-5" gives 251, since a negative text
// wraps around. The wrap uses maximum as a bit mask, so maximum has to be of the form 2^n - 1. The
// size is checked before the wrap, so "-300" gives 255 as well.
unsigned long long SerializationNode::ReadUnsigned(const SString& text, unsigned long long maximum)
{
    const char* p = text.CString();
    const char* end = p + text.GetLength();
    bool negative = false;
    p = SkipSpaceAndSign(p, end, negative);
    unsigned long long magnitude = 0;
    const auto result = std::from_chars(p, end, magnitude, 10);
    if (result.ec == std::errc::invalid_argument || result.ptr == p) return 0;
    if (result.ec == std::errc::result_out_of_range || magnitude > maximum) return maximum;
    // Stream input negates a negative text into the unsigned range.
    return negative ? (0ULL - magnitude) & maximum : magnitude;
}

double SerializationNode::ReadDouble(const SString& text) { return ReadFloating<double>(text); }

// Parses straight to float, so the value is rounded once and clamped to the float limit: "1e39"
// gives the largest float, while ReadDouble returns 1e39.
float SerializationNode::ReadFloat(const SString& text) { return ReadFloating<float>(text); }

} // namespace VFoundation
