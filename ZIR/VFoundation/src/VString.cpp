/*
 * Joins the counted object base with SString text, so that a string can be shared by reference,
 * compared, copied and serialized as an object. Constructors fall back to the VString class record
 * when none is passed, and assignments hand over to SString and leave the object base alone. One
 * shared empty string is created on first use and kept by a static holder.
 */
#include "VString.h"

#include "SerializationNode.h"
#include "VObjectArray.h"
#include "VPath.h"

#include <cstring>

namespace VFoundation {

V_IMPLEMENT_CLASS(VString, VObject)

VString* VString::ms_emptyString = nullptr;

VString::VString(VClass* cls)
    : VCopyableObject(cls ? cls : VString::TheClass())
{
}

VString::VString(const char* text, VClass* cls)
    : VCopyableObject(cls ? cls : VString::TheClass())
    , SString(text)
{
}

VString::VString(const char* text, unsigned int n)
    : VCopyableObject(VString::TheClass())
    , SString(text, n)
{
}

VString::VString(const SString& text, VClass* cls)
    : VCopyableObject(cls ? cls : VString::TheClass())
    , SString(text)
{
}

// The class record comes from cls, not from other: a copy made without cls gets the VString record
// whatever other carries.
VString::VString(const VString& other, VClass* cls)
    : VCopyableObject(cls ? cls : VString::TheClass())
    , SString(static_cast<const SString&>(other))
{
}

VString::~VString() = default;

VObjectRef<VString> VString::NewString(const char* text)
{
    return MakeRef<VString>(text);
}

VString& VString::operator=(const char* text)
{
    SString::operator=(text);
    return *this;
}

VString& VString::operator=(char c)
{
    SString::operator=(c);
    return *this;
}

VString& VString::operator=(const SString& text)
{
    SString::operator=(text);
    return *this;
}

VString& VString::operator=(const VString& other)
{
    SString::operator=(static_cast<const SString&>(other));
    return *this;
}

VString& VString::operator=(SString&& text)
{
    SString::operator=(std::move(text));
    return *this;
}

VString& VString::operator=(VString&& other)
{
    // A named rvalue reference is an lvalue, so the cast is needed to reach SString's move
    // assignment.
    SString::operator=(static_cast<SString&&>(other));
    return *this;
}

namespace {

// Holds the shared empty string's one count until static data goes.
struct EmptyStringHolder
{
    VObjectRef<VString> string;
    EmptyStringHolder()
        : string(MakeRef<VString>())
    {
        // A plain pointer that owns nothing; it is null before the first EmptyString call and
        // again once the holder is destroyed.
        VString::ms_emptyString = string.get();
    }
    ~EmptyStringHolder() { VString::ms_emptyString = nullptr; }
};

} // namespace

VString* VString::EmptyString()
{
    static EmptyStringHolder s_holder; // thread-safe first call
    return s_holder.string.get();
}

VObjectRef<VObject> VString::Copy() const
{
    return NewString(CString());
}

bool VString::IsEqual(const VObject& other) const
{
    // Class records must match exactly, so an object with another record is unequal even when its
    // text is the same.
    if (other.Class() != Class()) return false;
    const VString* string = dynamic_cast<const VString*>(&other);
    return string && SString::operator==(static_cast<const SString&>(*string));
}

void VString::Serialize(SerializationNode& node, ESerializationMode mode)
{
    // The attribute under which an XML element's text content arrives.
    static const SString kChildText("child-text");
    static const SString kString("string");
    if (IsStoring(mode))
    {
        node.SetAttribute(kString, static_cast<const SString&>(*this));
        return;
    }
    SString::operator=(node.HasAttributeNamed(kChildText) ? node.GetAttributeAsString(kChildText)
                                                         : node.GetAttributeAsString(kString));
}

VObjectRef<VObjectArrayTmpl<VString>> VString::BreakPathIntoDirectoryComponents() const
{
    return VPath::BreakPathIntoDirectoryComponents(*this);
}

int VString::CStringReverseFind(const char* text, char c, unsigned int length)
{
    if (text == nullptr) return -1;
    // Counts from length down to 1 and reads at i - 1, so the unsigned index never drops below
    // zero. For "a/b/c" and '/', length 5 gives 3 and length 3 gives 1. No terminator is looked
    // for, so length must stay within the readable bytes.
    for (unsigned int i = length; i > 0; --i)
        if (text[i - 1] == c) return static_cast<int>(i - 1);
    return -1;
}

} // namespace VFoundation
