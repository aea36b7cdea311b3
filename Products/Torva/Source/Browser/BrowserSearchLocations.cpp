/*
 * Restores the subfolder flag only if the attribute exists and otherwise keeps the value already
 * held, so a newly made place read from a node without it stays limited to its own folder.
 */
#include "BrowserSearchLocations.h"

#include "SerializationNode.h"

using VFoundation::SString;

V_IMPLEMENT_CLASS(BrowserSearchLocations, VFoundation::VObject)

BrowserSearchLocations::BrowserSearchLocations(VFoundation::VClass* cls) : VObject(cls ? cls : TheClass()) {}

BrowserSearchLocations::~BrowserSearchLocations() = default;

void BrowserSearchLocations::Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode)
{
    node.SerializeChild(SString("Location"), Location, mode);
    if (VFoundation::IsStoring(mode))
        node.SetAttribute(SString("Recursive"), Recursive);
    else
        node.GetAttributeIfExists(SString("Recursive"), Recursive);
}
