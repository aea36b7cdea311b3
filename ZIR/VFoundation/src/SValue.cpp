/*
 * Holds one value as a type tag plus a union and converts it on request to other types. The tag
 * decides which union member may be read, so setters change tag and payload together and let go of
 * what the old payload owned. Strings are copied into a VString that belongs to the value, objects
 * are shared through their reference count, and raw pointers are merely stored. Conversions leave
 * the stored value as it is and fall back to a neutral result where a type has no sensible
 * reading.
 */
#include "SValue.h"

#include "VObject.h"
#include "VString.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace VFoundation {

// The entry for kValueUnknown has to stay first, because TypeNameForType falls back to index 0 for
// a number it does not find.
const std::pair<SValue::ValueType, const char*> SValue::ms_typeNameMap[9] = {
    {kValueUnknown, "unknown"}, {kValueBool, "bool"},     {kValueChar, "char"},
    {kValueInt, "int"},         {kValueFloat, "float"},   {kValueDouble, "double"},
    {kValueString, "string"},   {kValueObject, "object"}, {kValuePVoid, "pvoid"},
};

namespace {

// Truncation toward zero that stays defined for NaN and values beyond int.
int TruncateToInt(double value)
{
    // A cast of NaN or of an out-of-range double to int is undefined, so these cases are settled
    // before the cast. For example 3e9 gives INT_MAX, NaN gives 0 and -2.9 gives -2.
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(value);
}

// NaNs sort after every number and are equivalent among themselves.
bool NumberLess(double a, double b)
{
    // With a plain a < b a NaN would be equivalent to every number, which breaks the strict weak
    // order. Here (1, NaN) is true, while (NaN, 1) and (NaN, NaN) are false.
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a < b;
}

// Lets callers treat a null string pointer as empty text. The reference lives as long as the
// string passed in, or for the whole run when it is the shared empty one.
const SString& TextOf(const VString* string)
{
    static const SString s_empty;
    return string ? static_cast<const SString&>(*string) : s_empty;
}

} // namespace

SValue::~SValue() { DropPayload(); }

// Gives back the one count that a string or object payload holds. The reset to unknown makes a
// second call harmless, so setters and the destructor can call it in whatever state the value is.
void SValue::DropPayload()
{
    if (m_type == kValueString && m_payload.string)
        m_payload.string->Release();
    else if (m_type == kValueObject && m_payload.object)
        m_payload.object->Release();
    m_type = kValueUnknown;
    m_payload.raw = 0;
}

SValue& SValue::operator=(const SValue& other)
{
    if (this == &other) return *this;
    // A string is copied by text, so the two values never share a VString. An object is shared and
    // gains a count. The other types own nothing, which is why the whole union can be copied.
    switch (other.m_type)
    {
    case kValueString:
        SetValueToString(TextOf(other.m_payload.string));
        break;
    case kValueObject:
        SetValueToObject(other.m_payload.object);
        break;
    default:
        DropPayload();
        m_type = other.m_type;
        m_payload = other.m_payload;
        break;
    }
    return *this;
}

// ---------------------------------------------------------------------------
// Setters

void SValue::SetValueToBool(bool value)
{
    DropPayload();
    m_type = kValueBool;
    m_payload.boolean = value;
}

void SValue::SetValueToChar(char value)
{
    DropPayload();
    m_type = kValueChar;
    m_payload.character = value;
}

void SValue::SetValueToInt(int value)
{
    DropPayload();
    m_type = kValueInt;
    m_payload.integer = value;
}

void SValue::SetValueToFloat(float value)
{
    DropPayload();
    m_type = kValueFloat;
    m_payload.single = value;
}

void SValue::SetValueToDouble(double value)
{
    DropPayload();
    m_type = kValueDouble;
    m_payload.real = value;
}

// A value that already holds a string keeps its VString and overwrites the text, so a pointer
// obtained earlier from ValueAsObject then shows the new text. Otherwise a new VString is filled
// first and swapped in.
void SValue::SetValueToString(const SString& text)
{
    if (m_type == kValueString && m_payload.string)
    {
        // The value's own VString takes the text: never shared with another value.
        static_cast<SString&>(*m_payload.string) = text;
        return;
    }
    VObjectRef<VString> string = VString::NewString("");
    static_cast<SString&>(*string) = text; // before dropping: `text` may live in the old payload
    DropPayload();
    m_type = kValueString;
    m_payload.string = string.Detach(); // the value keeps the count
}

void SValue::SetValueToObject(VObject* object)
{
    // The same object is already counted once for this value, so nothing changes. A null object is
    // accepted and still makes the type kValueObject.
    if (m_type == kValueObject && m_payload.object == object) return;
    // Count the new object before letting go of the old one, which may be
    // the only thing keeping it alive.
    if (object) object->Retain();
    DropPayload();
    m_type = kValueObject;
    m_payload.object = object;
}

void SValue::SetValueToVoidPointer(void* pointer)
{
    // The value takes no ownership here: DropPayload ignores this type, so the pointed-to memory
    // must outlive its use through the value.
    DropPayload();
    m_type = kValuePVoid;
    m_payload.pointer = pointer;
}

// ---------------------------------------------------------------------------
// Views

bool SValue::ValueAsBool() const
{
    switch (m_type)
    {
    case kValueBool:
        return m_payload.boolean;
    case kValueChar:
        // Just these three characters read as false; 'n' or a zero byte gives true.
        return !(m_payload.character == '0' || m_payload.character == 'F' || m_payload.character == 'f');
    case kValueInt:
        // Negative numbers count as false: -1 gives false, 1 gives true.
        return m_payload.integer > 0;
    case kValueFloat:
        // Tiny magnitudes count as zero, so 0.0000005 is false and -0.5 is true. NaN fails the
        // comparison and is false too.
        return std::fabs(m_payload.single) >= 0.000001f;
    case kValueDouble:
        return std::fabs(m_payload.real) >= 0.000001;
    case kValueString:
    {
        const char* text = TextOf(m_payload.string).CString();
        // Text is true unless it is one of these four words, compared without regard to case.
        // "OFF" is false, while "2" and "maybe" are true.
        return !(SString::stricmp(text, "false") == 0 || SString::stricmp(text, "off") == 0 ||
                 SString::stricmp(text, "no") == 0 || SString::stricmp(text, "0") == 0);
    }
    case kValueObject:
        return m_payload.object != nullptr;
    case kValuePVoid:
        return m_payload.pointer != nullptr;
    default:
        return false;
    }
}

char SValue::ValueAsChar() const
{
    switch (m_type)
    {
    case kValueBool:
        return m_payload.boolean ? 't' : 'f';
    case kValueChar:
        return m_payload.character;
    case kValueInt:
        // Keeps the low byte only: 321 becomes 65, the letter 'A'.
        return static_cast<char>(m_payload.integer);
    case kValueFloat:
        // Goes through int first, because a direct cast from a float outside the range of char
        // would be undefined. 65.9 becomes 65 and then 'A'.
        return static_cast<char>(TruncateToInt(m_payload.single));
    case kValueDouble:
        return static_cast<char>(TruncateToInt(m_payload.real));
    case kValueString:
        return TextOf(m_payload.string).GetCharAtIndex(0);
    default:
        return 0;
    }
}

int SValue::ValueAsInt() const
{
    switch (m_type)
    {
    case kValueBool:
        return m_payload.boolean ? 1 : 0;
    case kValueChar:
        return m_payload.character;
    case kValueInt:
        return m_payload.integer;
    case kValueFloat:
        return TruncateToInt(m_payload.single);
    case kValueDouble:
        return TruncateToInt(m_payload.real);
    case kValueString:
        return TextOf(m_payload.string).ValueAsInteger(false);
    default:
        return 0;
    }
}

double SValue::ValueAsDouble() const
{
    switch (m_type)
    {
    case kValueBool:
        return m_payload.boolean ? 1.0 : 0.0;
    case kValueChar:
        return m_payload.character;
    case kValueInt:
        return m_payload.integer;
    case kValueFloat:
        return m_payload.single;
    case kValueDouble:
        return m_payload.real;
    case kValueString:
        return TextOf(m_payload.string).ValueAsDouble();
    default:
        return 0.0;
    }
}

float SValue::ValueAsFloat() const
{
    // A stored float is returned unchanged. Other types pass through double and are rounded once,
    // so the int 16777217 comes back as 16777216.
    if (m_type == kValueFloat) return m_payload.single;
    return static_cast<float>(ValueAsDouble());
}

void SValue::ValueAsString(SString& out) const
{
    switch (m_type)
    {
    case kValueUnknown:
        out = "<unknown>";
        break;
    case kValueBool:
        out = m_payload.boolean ? "true" : "false";
        break;
    case kValueChar:
        // The character is handed over as its number, so 'A' goes in as 65 and not as a letter.
        out = static_cast<int>(m_payload.character);
        break;
    case kValueInt:
        out = m_payload.integer;
        break;
    case kValueFloat:
        out = static_cast<double>(m_payload.single);
        break;
    case kValueDouble:
        out = m_payload.real;
        break;
    case kValueString:
        out = TextOf(m_payload.string);
        break;
    case kValueObject:
        // An object that is itself a VString yields its text, other objects yield the name of
        // their class, and a null object yields empty text.
        if (!m_payload.object)
            out = "";
        else if (m_payload.object->IsKindOfClass(VString::TheClass()))
            out = static_cast<const SString&>(*static_cast<const VString*>(m_payload.object));
        else
            out = m_payload.object->ClassName();
        break;
    case kValuePVoid:
        break; // nothing is written
    }
}

VString SValue::ValueAsString() const
{
    // For a raw pointer the other overload writes nothing, so the result is then the
    // default-constructed VString.
    VString text;
    ValueAsString(text);
    return text;
}

// The caller gets a borrowed pointer, good only while this value holds the payload. It must call
// Retain to keep the object longer.
VObject* SValue::ValueAsObject() const
{
    if (m_type == kValueString) return m_payload.string;
    if (m_type == kValueObject) return m_payload.object;
    return nullptr;
}

VObject* SValue::ValueAsMutableObject() { return ValueAsObject(); }

// ---------------------------------------------------------------------------
// Ordering and equality

bool SValue::operator<(const SValue& other) const
{
    // Numbers of different types are not compared by value: the int 100 sorts before the float
    // 1.0, because type 3 comes before type 4.
    if (m_type != other.m_type) return m_type < other.m_type;
    switch (m_type)
    {
    case kValueBool:
        return m_payload.boolean && !other.m_payload.boolean; // true sorts first
    case kValueChar:
        // The cast fixes the order of bytes above 127 whether plain char is signed or not: 0xE9
        // counts as -23 and sorts before 'a'.
        return static_cast<signed char>(m_payload.character) < static_cast<signed char>(other.m_payload.character);
    case kValueInt:
        return m_payload.integer < other.m_payload.integer;
    case kValueFloat:
        return NumberLess(m_payload.single, other.m_payload.single);
    case kValueDouble:
        return NumberLess(m_payload.real, other.m_payload.real);
    case kValueString:
        return TextOf(m_payload.string) < TextOf(other.m_payload.string);
    case kValuePVoid:
        // Comparing unrelated pointers with < has no specified result, so their integer values are
        // compared.
        return reinterpret_cast<uintptr_t>(m_payload.pointer) < reinterpret_cast<uintptr_t>(other.m_payload.pointer);
    default:
        return false; // unknown and object values are all equivalent
    }
}

bool SValue::operator==(const SValue& other) const
{
    // Values of different types are unequal even when they convert alike: int 1 is not equal to
    // double 1.0.
    if (m_type != other.m_type) return false;
    switch (m_type)
    {
    case kValueUnknown:
        return true;
    case kValueBool:
        return m_payload.boolean == other.m_payload.boolean;
    case kValueChar:
        return m_payload.character == other.m_payload.character;
    case kValueInt:
        return m_payload.integer == other.m_payload.integer;
    case kValueFloat:
        // Plain comparison, so a NaN is unequal even to itself here, although operator< treats two
        // NaNs as equivalent.
        return m_payload.single == other.m_payload.single;
    case kValueDouble:
        return m_payload.real == other.m_payload.real;
    case kValueString:
    case kValueObject:
    {
        // Strings and objects are both VObjects, so one path serves both and leaves the decision
        // to IsEqual. Two null payloads are equal; a null one and a real one are not.
        const VObject* a = ValueAsObject();
        const VObject* b = other.ValueAsObject();
        if (!a || !b) return a == b;
        return a->IsEqual(*b);
    }
    case kValuePVoid:
        return m_payload.pointer == other.m_payload.pointer;
    }
    return false;
}

SValue::ValueType SValue::TypeForTypeName(const char* name)
{
    // The match is exact and case matters: "int" gives kValueInt, "Int" gives kValueUnknown. A
    // result of kValueUnknown therefore does not tell the name "unknown" from an unrecognised one.
    if (!name) return kValueUnknown;
    for (const auto& [type, typeName] : ms_typeNameMap)
        if (std::strcmp(name, typeName) == 0) return type;
    return kValueUnknown;
}

const char* SValue::TypeNameForType(ValueType type)
{
    for (const auto& [number, typeName] : ms_typeNameMap)
        if (number == type) return typeName;
    return ms_typeNameMap[0].second;
}

} // namespace VFoundation
