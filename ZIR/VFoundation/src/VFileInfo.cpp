#include "VFileInfo.h"

#include "SerializationNode.h"

namespace VFoundation {

V_IMPLEMENT_CLASS(VFileInfo, VObject)

VFileInfo::VFileInfo(VClass* cls)
    : VObject(cls ? cls : VFileInfo::TheClass()),
      isDirectory(false),
      isSymDirectory(false),
      isWritable(false),
      isReadable(false),
      isHidden(false),
      isSymlink(false),
      lengthInBytes(0),
      modificationDate(0),
      creationDate(0),
      accessDate(0)
{
}

VFileInfo::~VFileInfo() = default;

void VFileInfo::Serialize(SerializationNode& node, ESerializationMode mode)
{
    node.SerializeAttribute("isDirectory", isDirectory, mode);
    node.SerializeAttribute("isSymDirectory", isSymDirectory, mode);
    node.SerializeAttribute("isWritable", isWritable, mode);
    node.SerializeAttribute("isReadable", isReadable, mode);
    node.SerializeAttribute("isHidden", isHidden, mode);
    node.SerializeAttribute("isSymlink", isSymlink, mode);
    node.SerializeAttribute("filename", filename, mode);
    uint64_t* const numbers[] = {&lengthInBytes, &modificationDate, &creationDate, &accessDate};
    const char* const names[] = {"lengthInBytes", "modificationDate", "creationDate", "accessDate"};
    for (int i = 0; i < 4; ++i)
    {
        if (IsStoring(mode))
            node.SetAttribute(names[i], static_cast<unsigned long>(*numbers[i]));
        else if (node.HasAttributeNamed(names[i]))
            *numbers[i] = node.GetAttribute<unsigned long>(names[i]);
    }
}

bool VFileInfo::IsEqual(const VObject& other) const
{
    if (!other.IsKindOfClass(VFileInfo::TheClass())) return false;
    if (&other == this) return true;
    const VFileInfo* info = dynamic_cast<const VFileInfo*>(&other);
    if (!info) return false;
    return isDirectory == info->isDirectory && isWritable == info->isWritable && isReadable == info->isReadable &&
           isHidden == info->isHidden && isSymlink == info->isSymlink && filename == info->filename &&
           lengthInBytes == info->lengthInBytes && modificationDate == info->modificationDate;
}

} // namespace VFoundation
