#include "BrowserSearchObject.h"

#include "SerializationNode.h"
#include "VXMLFile.h"

using VFoundation::ESerializationMode;
using VFoundation::SerializationNode;
using VFoundation::SString;
using VFoundation::VObjectRef;

V_IMPLEMENT_CLASS(BrowserSearchObject, SelfSerializableObject)

namespace {

// Stores the array (an empty one when there is none) or restores a fresh one
// in its place when the node holds it.
template <class Array>
void SerializeArray(SerializationNode& node, const char* name, VObjectRef<Array>& array, ESerializationMode mode)
{
    if (VFoundation::IsStoring(mode))
    {
        VObjectRef<Array> stored = array ? array : Array::NewTyped();
        node.SerializeChild(SString(name), *stored, mode);
        return;
    }
    VObjectRef<Array> restored = Array::NewTyped();
    if (node.SerializeChild(SString(name), *restored, mode)) array = restored;
}

} // namespace

BrowserSearchObject::BrowserSearchObject(VFoundation::VClass* cls)
    : SelfSerializableObject(cls ? cls : TheClass()), MatchedItems(FileInfoArray::NewTyped())
{
    // A saved search's elements are made by class name: the classes must be known.
    BrowserSearchOptions::TheClass();
    BrowserSearchLocations::TheClass();
    VFoundation::VFileInfo::TheClass();
}

BrowserSearchObject::~BrowserSearchObject() = default;

VFoundation::VString BrowserSearchObject::GetCurrentSearchTerm() const
{
    if (SearchOptions)
        for (const auto& option : *SearchOptions)
            if (option && !option->SearchFor.IsEmpty() && !option->SearchFor.IsStringAllWhiteSpace())
                return option->SearchFor;
    return VFoundation::VString(kNewSearchName);
}

bool BrowserSearchObject::SaveToFile(const SString& path) const
{
    SerializationNode root(SString(kRootNodeName), SString(""), 1);
    auto& self = const_cast<BrowserSearchObject&>(*this);
    root.SerializeChild(SString(ClassName()), self, VFoundation::ISerializable::kSerializeStore);
    root.RemoveDefaultAttributes(true);
    return VFoundation::VXMLFile::Save(path, root);
}

void BrowserSearchObject::Serialize(SerializationNode& node, ESerializationMode mode)
{
    if (VFoundation::IsStoring(mode))
        node.SetAttribute(SString("MatchAllTerms"), MatchAllTerms);
    else
        node.GetAttributeIfExists(SString("MatchAllTerms"), MatchAllTerms);
    if (!VFoundation::IsStoring(mode))
    {
        // Missing arrays start empty, so a file without them still loads whole.
        if (!SearchOptions) SearchOptions = OptionArray::NewTyped();
        if (!SearchPaths) SearchPaths = LocationArray::NewTyped();
    }
    SerializeArray(node, "SearchOptions", SearchOptions, mode);
    SerializeArray(node, "SearchPaths", SearchPaths, mode);
    SerializeArray(node, "MatchedItems", MatchedItems, mode);
}
