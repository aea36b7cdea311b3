#pragma once
// The option menu's style: the base table and two colours that style sheets
// and the style editor see (the menu itself draws arrows and dividers in
// "colBorder").

#include "CtrlStyle.h"

namespace VCtrl {

class CtrlOptionMenuStyle : public CtrlStyle
{
public:
    V_DECLARE_CLASS(CtrlOptionMenuStyle)
    enum Attributes : unsigned
    {
        colSubMenuArrow = kNumBaseAttributes,
        colDivider,
        kEnd
    };
    explicit CtrlOptionMenuStyle(VFoundation::VClass* cls = nullptr);
    const char* GetAttributeInformation(unsigned index, Type* type = nullptr,
                                        CtrlStyleAttribute* defaultValue = nullptr) const override;
    // 32 to 34.
    void GetAttributeRange(unsigned& first, unsigned& end) const override;
};

} // namespace VCtrl
