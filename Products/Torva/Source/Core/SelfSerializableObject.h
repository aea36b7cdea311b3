#pragma once
// The base of model objects that save themselves to an XML file of their own:
// a tree "root" with one child named by the object's class. Editor and job
// threads.

#include "SString.h"
#include "VObject.h"

class SelfSerializableObject : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(SelfSerializableObject)

    // Subclasses pass their own class record.
    explicit SelfSerializableObject(VFoundation::VClass* cls = nullptr);
    SelfSerializableObject(const SelfSerializableObject& other) = default;
    SelfSerializableObject& operator=(const SelfSerializableObject&) = default;
    ~SelfSerializableObject() override;

    // Attributes equal to their defaults are left out. False when the file
    // cannot be written (an old file there stays as it was).
    bool SaveToFile(const VFoundation::SString& path) const;
    // False, with the object unchanged, when the file is missing, unreadable,
    // malformed, has another root, is over the XML reader's size or depth
    // limits, or holds no child of this class.
    bool LoadFromFile(const VFoundation::SString& path);

    static constexpr const char kRootNodeName[] = "root";
};
