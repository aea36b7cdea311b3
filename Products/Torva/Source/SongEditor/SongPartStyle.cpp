/*
 * Extends the base style with five colour attributes and hands an index outside them back to the
 * base class.
 */
#include "SongPartStyle.h"

#include "VColour.h"

V_IMPLEMENT_CLASS(SongPartStyle, VCtrl::CtrlStyle)

SongPartStyle::SongPartStyle(VFoundation::VClass* cls) : CtrlStyle(cls ? cls : TheClass()) {}

const char* SongPartStyle::GetAttributeInformation(unsigned index, Type* type, CtrlStyleAttribute* defaultValue) const
{
    // Must follow the enum's order: index 36 picks entry 4, "colEmpty".
    static constexpr const char* kKeys[] = {"colPart", "colRecording", "colRetro", "colSelected", "colEmpty"};
    if (index < kNumBaseAttributes || index >= kEnd) return CtrlStyle::GetAttributeInformation(index, type, defaultValue);
    if (type) *type = CtrlStyleAttribute::kColour;
    if (defaultValue) defaultValue->SetAttribute(VCtrl::SColour(VCtrl::VColour::Pink()));
    return kKeys[index - kNumBaseAttributes];
}

void SongPartStyle::GetAttributeRange(unsigned& first, unsigned& end) const
{
    // Half-open range: 36 is the last index.
    first = kNumBaseAttributes;
    end = kEnd;
}
