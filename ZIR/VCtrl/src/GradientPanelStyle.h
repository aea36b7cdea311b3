#pragma once
// The style that gives a panel a two-colour linear gradient: its end points
// are percentages of the panel's width and height, (0, 0) the top left and
// (100, 100) the bottom right corner.

#include "CtrlStyle.h"

namespace VCtrl {

class GradientPanelStyle : public CtrlStyle
{
public:
    V_DECLARE_CLASS(GradientPanelStyle)
    enum Attributes : unsigned
    {
        pntStart = kNumBaseAttributes,
        pntEnd,
        kEnd
    };
    explicit GradientPanelStyle(VFoundation::VClass* cls = nullptr);
    const char* GetAttributeInformation(unsigned index, Type* type = nullptr,
                                        CtrlStyleAttribute* defaultValue = nullptr) const override;
    // 32 to 34.
    void GetAttributeRange(unsigned& first, unsigned& end) const override;
};

} // namespace VCtrl
