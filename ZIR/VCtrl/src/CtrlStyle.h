#pragma once
// A control's look as attribute values by index, with a parent style asked
// for what it does not hold itself. Typed attributes, class styles and
// style sheets grow here.

#include "SColour.h"
#include "SValue.h"
#include "TRect.h"
#include "VObject.h"

#include <map>

namespace VCtrl {

class CtrlStyle : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(CtrlStyle)

    explicit CtrlStyle(VFoundation::VClass* cls = nullptr);
    CtrlStyle(const VFoundation::VObjectRef<CtrlStyle>& parent, VFoundation::VClass* cls);

    const VFoundation::VObjectRef<CtrlStyle>& GetParentStyle() const { return m_parent; }
    void SetParentStyle(const VFoundation::VObjectRef<CtrlStyle>& parent);

    void SetAttribute(int index, const VFoundation::SValue& value) { m_attributes[index] = value; }
    void ClearAttribute(int index) { m_attributes.erase(index); }
    // Its own value, else its parents'; an empty value when none holds it.
    VFoundation::SValue GetAttribute(int index) const;
    bool HasOwnAttribute(int index) const { return m_attributes.count(index) != 0; }

    // The shared empty values of a rect, point or colour attribute that holds none.
    static const TRect<int> ms_nullRect;
    static const TPoint<int> ms_nullPoint;
    static const SColour ms_nullColour;

private:
    VFoundation::VObjectRef<CtrlStyle> m_parent;
    std::map<int, VFoundation::SValue> m_attributes;
};

} // namespace VCtrl
