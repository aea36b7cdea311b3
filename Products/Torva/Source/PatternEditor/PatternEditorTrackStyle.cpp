/*
 * Extends the control style with eight colour attributes, giving each index from
 * kNumBaseAttributes up to kEnd a key, a type and a default, and leaving other indices to the base
 * class.
 */
#include "PatternEditorTrackStyle.h"

#include "VColour.h"

V_IMPLEMENT_CLASS(PatternEditorTrackStyle, VCtrl::CtrlStyle)

PatternEditorTrackStyle::PatternEditorTrackStyle(VFoundation::VClass* cls) : CtrlStyle(cls ? cls : TheClass()) {}

const char* PatternEditorTrackStyle::GetAttributeInformation(unsigned index, Type* type,
                                                             CtrlStyleAttribute* defaultValue) const
{
    // The order must follow the Attributes enum, because the key is picked by offset: index 36
    // less the base of 32 gives kKeys[4], "colStep".
    static constexpr const char* kKeys[] = {"colPosition", "colOverlay", "colMenuOverlay", "colLockedOverlay",
                                            "colStep",     "colSelected", "colDivider",    "colGraphOverlay"};
    if (index < kNumBaseAttributes || index >= kEnd) return CtrlStyle::GetAttributeInformation(index, type, defaultValue);
    if (type) *type = CtrlStyleAttribute::kColour;
    if (defaultValue) defaultValue->SetAttribute(VCtrl::SColour(VCtrl::VColour::Pink()));
    return kKeys[index - kNumBaseAttributes];
}

void PatternEditorTrackStyle::GetAttributeRange(unsigned& first, unsigned& end) const
{
    first = kNumBaseAttributes;
    end = kEnd;
}
