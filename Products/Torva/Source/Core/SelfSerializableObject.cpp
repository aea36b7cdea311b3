#include "SelfSerializableObject.h"

#include "SerializationNode.h"
#include "VXMLFile.h"

using VFoundation::SerializationNode;
using VFoundation::SString;
using VFoundation::VXMLFile;

V_IMPLEMENT_ABSTRACT_CLASS(SelfSerializableObject, VFoundation::VObject)

SelfSerializableObject::SelfSerializableObject(VFoundation::VClass* cls)
    : VObject(cls ? cls : SelfSerializableObject::TheClass())
{
}

SelfSerializableObject::~SelfSerializableObject() = default;

bool SelfSerializableObject::SaveToFile(const SString& path) const
{
    SerializationNode root(SString(kRootNodeName), SString(""), 1);
    // Storing reads the object only; Serialize is one method for both ways.
    auto& self = const_cast<SelfSerializableObject&>(*this);
    root.SerializeChild(SString(""), self, VFoundation::ISerializable::kSerializeStore);
    root.RemoveDefaultAttributes(true);
    return VXMLFile::Save(path, root);
}

bool SelfSerializableObject::LoadFromFile(const SString& path)
{
    // The whole file is read into the tree before the object is touched.
    SerializationNode root(SString(kRootNodeName), SString(""), 1);
    if (!VXMLFile::Load(path, root)) return false;
    // The child is found by its class: the instrument's own content files
    // give it an instance name ("StepPattern"), the object's own saves do not.
    SerializationNode* child = root.GetChildWithClassName(SString(ClassName()));
    if (!child) return false;
    Serialize(*child, VFoundation::ISerializable::kSerializeRestore);
    return true;
}
