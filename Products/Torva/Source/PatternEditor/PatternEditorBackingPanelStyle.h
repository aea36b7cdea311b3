#pragma once
// The look of the step grid behind the rows: bar and beat lines, the power
// overlay, the selected track and the playing column, each pink until a
// style sheet sets it, so a missing entry shows at once. Editor thread.

#include "CtrlStyle.h"

class PatternEditorBackingPanelStyle : public VCtrl::CtrlStyle
{
public:
    V_DECLARE_CLASS(PatternEditorBackingPanelStyle)

    enum Attributes : unsigned
    {
        colGridBar = kNumBaseAttributes,
        colGridBeat,
        colPowerOverlay,
        colSelectedTrack,
        colPosition,
        kEnd
    };

    explicit PatternEditorBackingPanelStyle(VFoundation::VClass* cls = nullptr);

    const char* GetAttributeInformation(unsigned index, Type* type = nullptr,
                                        CtrlStyleAttribute* defaultValue = nullptr) const override;
    // 32 to 37.
    void GetAttributeRange(unsigned& first, unsigned& end) const override;
};
