#pragma once
// The look of a step row and of an automation lane: eight colours on top of
// the control style, each pink until a style sheet sets it, so a missing
// entry shows at once. Editor thread.

#include "CtrlStyle.h"

class PatternEditorTrackStyle : public VCtrl::CtrlStyle
{
public:
    V_DECLARE_CLASS(PatternEditorTrackStyle)

    enum Attributes : unsigned
    {
        colPosition = kNumBaseAttributes, // not read by the rows or the lanes
        colOverlay, // the steps beyond the track length
        colMenuOverlay, // the step under a right press
        colLockedOverlay, // the cover of a locked track
        colStep, // step fill, and the lock symbol
        colSelected, // fill of selected steps
        colDivider, // the lane's lines
        colGraphOverlay, // the drag-edit item's mark over a step
        kEnd
    };

    explicit PatternEditorTrackStyle(VFoundation::VClass* cls = nullptr);

    const char* GetAttributeInformation(unsigned index, Type* type = nullptr,
                                        CtrlStyleAttribute* defaultValue = nullptr) const override;
    // 32 to 40.
    void GetAttributeRange(unsigned& first, unsigned& end) const override;
};
