#pragma once
// The integer geometry values as counted, serializable objects, so that
// serialized data can make them by class name.

#include "TRect.h"
#include "VObject.h"

namespace VCtrl {

class VPoint : public VFoundation::VCopyableObject, public TPoint<int>
{
public:
    V_DECLARE_CLASS(VPoint)
    explicit VPoint(VFoundation::VClass* cls = nullptr);
    VPoint(const TPoint<int>& point, VFoundation::VClass* cls = nullptr);

    // "x" and "y"; on load an absent attribute leaves its field as it was.
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;
    VFoundation::VObjectRef<VFoundation::VObject> Copy() const override;
};

class VSize : public VFoundation::VCopyableObject, public TSize<int>
{
public:
    V_DECLARE_CLASS(VSize)
    explicit VSize(VFoundation::VClass* cls = nullptr);
    VSize(const TSize<int>& size, VFoundation::VClass* cls = nullptr);

    // "width" and "height"; on load an absent attribute leaves its field.
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;
    VFoundation::VObjectRef<VFoundation::VObject> Copy() const override;
};

class VRect : public VFoundation::VCopyableObject, public TRect<int>
{
public:
    V_DECLARE_CLASS(VRect)
    VRect();
    VRect(int x, int y, int width, int height, VFoundation::VClass* cls = nullptr);

    // "x", "y", "w", "h"; on load all four are read, an absent one as 0.
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;
    VFoundation::VObjectRef<VFoundation::VObject> Copy() const override;
};

} // namespace VCtrl
