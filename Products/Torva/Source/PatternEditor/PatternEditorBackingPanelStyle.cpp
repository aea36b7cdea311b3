/*
 * Supplies the names, types and default colours of five style attributes numbered directly after
 * the base class's own. GetAttributeRange reports where that block starts and ends, and
 * GetAttributeInformation answers for the indexes inside it and hands the rest to CtrlStyle.
 */
#include "PatternEditorBackingPanelStyle.h"

#include "VColour.h"

V_IMPLEMENT_CLASS(PatternEditorBackingPanelStyle, VCtrl::CtrlStyle)

PatternEditorBackingPanelStyle::PatternEditorBackingPanelStyle(VFoundation::VClass* cls)
    : CtrlStyle(cls ? cls : TheClass())
{
}

const char* PatternEditorBackingPanelStyle::GetAttributeInformation(unsigned index, Type* type,
                                                                    CtrlStyleAttribute* defaultValue) const
{
    static constexpr const char* kKeys[] = {"colGridBar", "colGridBeat", "colPowerOverlay", "colSelectedTrack",
                                            "colPosition"};
    // kEnd is exclusive. The subtraction below relies on this test to stay inside kKeys, whose
    // order must match the enum.
    if (index < kNumBaseAttributes || index >= kEnd) return CtrlStyle::GetAttributeInformation(index, type, defaultValue);
    if (type) *type = CtrlStyleAttribute::kColour;
    if (defaultValue) defaultValue->SetAttribute(VCtrl::SColour(VCtrl::VColour::Pink()));
    return kKeys[index - kNumBaseAttributes];
}

void PatternEditorBackingPanelStyle::GetAttributeRange(unsigned& first, unsigned& end) const
{
    first = kNumBaseAttributes;
    end = kEnd;
}
