/*
 * Gives the plain point, size and rectangle values a class, attribute storage and a Copy. Each
 * type joins the object base to its integer template base, and its Serialize writes or reads those
 * inherited fields depending on the mode. Loading differs: a point or size keeps what the node
 * does not mention, while a rectangle is replaced whole.
 */
#include "VRect.h"

#include "SerializationNode.h"

namespace VCtrl {

using VFoundation::SerializationNode;
using VFoundation::SString;
using VFoundation::VObject;
using VFoundation::VObjectRef;

V_IMPLEMENT_CLASS(VPoint, VObject)
V_IMPLEMENT_CLASS(VSize, VObject)
V_IMPLEMENT_CLASS(VRect, VObject)

namespace {

void Store(SerializationNode& node, const char* name, int value)
{
    node.SetAttribute(SString(name), value);
}

// Only a present attribute changes the field.
void ReadIfPresent(const SerializationNode& node, const char* name, int& field)
{
    const SString key(name);
    // Example: a VPoint of (5, 7) loaded from a node holding only x = 9 becomes (9, 7).
    if (node.HasAttributeNamed(key)) field = node.GetAttribute<int>(key);
}

} // namespace

// A null cls means the type's own class; a given one is passed to the base, which lets Copy keep
// the source's class.
VPoint::VPoint(VFoundation::VClass* cls) : VCopyableObject(cls ? cls : TheClass()) {}
VPoint::VPoint(const TPoint<int>& point, VFoundation::VClass* cls)
    : VCopyableObject(cls ? cls : TheClass()), TPoint<int>(point)
{
}

void VPoint::Serialize(SerializationNode& node, VFoundation::ESerializationMode mode)
{
    if (VFoundation::IsStoring(mode))
    {
        Store(node, "x", x);
        Store(node, "y", y);
        return;
    }
    ReadIfPresent(node, "x", x);
    ReadIfPresent(node, "y", y);
}

VObjectRef<VObject> VPoint::Copy() const
{
    // The cast hands over the coordinates alone, so the copy starts with its own object state, and
    // Class() gives it the source's class rather than the default.
    return VFoundation::VObjectRefCast<VObject>(VFoundation::MakeRef<VPoint>(static_cast<const TPoint<int>&>(*this), Class()));
}

VSize::VSize(VFoundation::VClass* cls) : VCopyableObject(cls ? cls : TheClass()) {}
VSize::VSize(const TSize<int>& size, VFoundation::VClass* cls) : VCopyableObject(cls ? cls : TheClass()), TSize<int>(size) {}

void VSize::Serialize(SerializationNode& node, VFoundation::ESerializationMode mode)
{
    if (VFoundation::IsStoring(mode))
    {
        Store(node, "width", width);
        Store(node, "height", height);
        return;
    }
    ReadIfPresent(node, "width", width);
    ReadIfPresent(node, "height", height);
}

VObjectRef<VObject> VSize::Copy() const
{
    return VFoundation::VObjectRefCast<VObject>(VFoundation::MakeRef<VSize>(static_cast<const TSize<int>&>(*this), Class()));
}

VRect::VRect() : VRect(0, 0, 0, 0) {}
VRect::VRect(int x_, int y_, int width_, int height_, VFoundation::VClass* cls)
    : VCopyableObject(cls ? cls : TheClass()), TRect<int>(x_, y_, width_, height_)
{
}

void VRect::Serialize(SerializationNode& node, VFoundation::ESerializationMode mode)
{
    if (VFoundation::IsStoring(mode))
    {
        Store(node, "x", x);
        Store(node, "y", y);
        // Shorter names than VSize uses, so a stored size's "width" is not read back as a
        // rectangle's.
        Store(node, "w", width);
        Store(node, "h", height);
        return;
    }
    // GetAttribute reads an absent attribute as 0.
    x = node.GetAttribute<int>(SString("x"));
    y = node.GetAttribute<int>(SString("y"));
    width = node.GetAttribute<int>(SString("w"));
    height = node.GetAttribute<int>(SString("h"));
}

VObjectRef<VObject> VRect::Copy() const
{
    return VFoundation::VObjectRefCast<VObject>(VFoundation::MakeRef<VRect>(x, y, width, height, Class()));
}

} // namespace VCtrl
