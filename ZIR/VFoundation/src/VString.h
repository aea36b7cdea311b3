#pragma once
// The value string as a counted object: goes into arrays, dictionaries,
// values and serialization trees, and is still an SString.

#include "SString.h"
#include "VObject.h"

namespace VFoundation {

template <class T> class VObjectArrayTmpl;

class VString : public VCopyableObject, public SString
{
public:
    V_DECLARE_CLASS(VString)

    explicit VString(VClass* cls = nullptr);
    VString(const char* text, VClass* cls = nullptr);
    // The first n bytes of text (SString's form).
    VString(const char* text, unsigned int n);
    VString(const SString& text, VClass* cls = nullptr);
    VString(const VString& other, VClass* cls = nullptr);
    ~VString() override;

    static VObjectRef<VString> NewString(const char* text);

    // Assignment changes the text only; class record and count stay.
    VString& operator=(const char* text);
    VString& operator=(char c);
    VString& operator=(const SString& text);
    VString& operator=(const VString& other);
    VString& operator=(SString&& text);
    VString& operator=(VString&& other);

    // The process-wide empty string; no count is handed out.
    static VString* EmptyString();

    VObjectRef<VObject> Copy() const override;
    bool IsEqual(const VObject& other) const override;
    // Stores the text as "string"; restores from an XML element's text when
    // the node has one, else from "string".
    void Serialize(SerializationNode& node, ESerializationMode mode) override;

    // Include VObjectArray.h to use the result.
    VObjectRef<VObjectArrayTmpl<VString>> BreakPathIntoDirectoryComponents() const;

    // Index of the last c among the first length bytes of text, or -1.
    static int CStringReverseFind(const char* text, char c, unsigned int length);

    static VString* ms_emptyString;
};

} // namespace VFoundation
