#pragma once
// The table body's own looks: dividers, selection colours, alternating
// rows and divider thicknesses, after the base attributes.

#include "CtrlStyle.h"

namespace VCtrl {

class CtrlTableViewPanelStyle : public CtrlStyle
{
public:
    V_DECLARE_CLASS(CtrlTableViewPanelStyle)
    enum Attributes : unsigned
    {
        optDrawColDividers = kNumBaseAttributes,
        optDrawRowDividers,
        colColSelection,
        colRowSelection,
        colSecRowSelection,
        colColDivider,
        colRowDivider,
        colSelectedRowDivider,
        optColourAlternate,
        realRowDividerThickness,
        realColDividerThickness,
        kEnd
    };
    explicit CtrlTableViewPanelStyle(VFoundation::VClass* cls = nullptr);
    const char* GetAttributeInformation(unsigned index, Type* type = nullptr,
                                        CtrlStyleAttribute* defaultValue = nullptr) const override;
    // 32 to 43.
    void GetAttributeRange(unsigned& first, unsigned& end) const override;
};

} // namespace VCtrl
