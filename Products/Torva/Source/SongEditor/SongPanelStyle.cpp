/*
 * Adds seven colour attributes to the base style, numbered straight after its own; an index
 * outside that range is passed to the base class.
 */
#include "SongPanelStyle.h"

#include "VColour.h"

V_IMPLEMENT_CLASS(SongPanelStyle, VCtrl::CtrlStyle)

SongPanelStyle::SongPanelStyle(VFoundation::VClass* cls) : CtrlStyle(cls ? cls : TheClass()) {}

const char* SongPanelStyle::GetAttributeInformation(unsigned index, Type* type, CtrlStyleAttribute* defaultValue) const
{
    // Kept in enum order, since the index less the base count picks the key: 33 - 32 gives
    // "colPosition".
    static constexpr const char* kKeys[] = {"colRubberBand", "colPosition",     "colInsertMarker", "colDrawMarker",
                                            "colLoopHost",   "colLoopInternal", "colLoopExternal"};
    if (index < kNumBaseAttributes || index >= kEnd) return CtrlStyle::GetAttributeInformation(index, type, defaultValue);
    if (type) *type = CtrlStyleAttribute::kColour;
    if (defaultValue) defaultValue->SetAttribute(VCtrl::SColour(VCtrl::VColour::Pink()));
    return kKeys[index - kNumBaseAttributes];
}

void SongPanelStyle::GetAttributeRange(unsigned& first, unsigned& end) const
{
    first = kNumBaseAttributes;
    end = kEnd;
}
