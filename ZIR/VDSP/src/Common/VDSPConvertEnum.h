#pragma once
// List converters: a control input holding an item index shows the item's
// name and reads a typed name, part of a text or a number back into an index.

#include "VDSPConvertLinear.h"
#include "VString.h"

#include <vector>

namespace VDSP {

class VConvertEnum : public VDSPPortConvert
{
public:
    VDSP_DECLARE_CONVERTER(VConvertEnum)
    float GetSnapValue(float value) const override;
    float GetDisplayPosition(float range, float position) const override;
    float GetMouseScale(bool fine) const override;
    int EnumCount() const override;

    void AppendItem(const char* name);
    void AppendItem(const char* name, float value);
    void ClearItems();
    // The caller keeps the index within 0..EnumCount - 1.
    float Val(int index) const { return m_values[static_cast<size_t>(index)]; }
    const char* ItemName(int index) const;

private:
    std::vector<VObjectRef<VFoundation::VString>> m_names;
    std::vector<float> m_values;
};

// The ready-made "off"/"on" list.
class VConvertSwitch : public VConvertEnum
{
public:
    VDSP_DECLARE_CONVERTER(VConvertSwitch)
};

} // namespace VDSP
