/*
 * Describes the waveform display's own style attributes by index, giving each its key, value type
 * and default, and leaves other indices to the base style.
 */
#include "WaveDisplayStyle.h"

#include "VColour.h"
#include "VFont.h"

V_IMPLEMENT_CLASS(WaveDisplayStyle, VCtrl::CtrlStyle)

WaveDisplayStyle::WaveDisplayStyle(VFoundation::VClass* cls) : CtrlStyle(cls ? cls : TheClass()) {}

const char* WaveDisplayStyle::GetAttributeInformation(unsigned index, Type* type,
                                                      CtrlStyleAttribute* defaultValue) const
{
    static constexpr const char* kKeys[] = {
        "colLine",          "colLineDisabled",    "colLineLooping",  "colTimelineBackground",
        "colTimelineText",  "colTimelineMarkers", "fontTimeline",    "colStartMarker",
        "colEndMarker",     "colLoopStartMarker", "colLoopEndMarker", "colPlaybackMarker",
        "colCenterLine",    "colEnvelopeBack",    "colEnvelopeLine", "colEnvelopeGrab"};
    // Compares the counts, not the order: the keys must be listed in the order of the enum. With a
    // first index of 32, index 35 reads the fourth key, colTimelineBackground.
    static_assert(sizeof kKeys / sizeof kKeys[0] == unsigned(kEnd) - unsigned(kNumBaseAttributes));
    if (index < kNumBaseAttributes || index >= kEnd) return CtrlStyle::GetAttributeInformation(index, type, defaultValue);
    if (index == fontTimeline)
    {
        // Both output pointers are optional, so a caller can ask for the key alone.
        if (type) *type = CtrlStyleAttribute::kFont;
        if (defaultValue)
            defaultValue->SetAttribute(VFoundation::MakeRef<VCtrl::VFont>(
                VFoundation::SString(VCtrl::VFont::kDefaultFontName), kTimelineFontSize, false));
    }
    else
    {
        if (type) *type = CtrlStyleAttribute::kColour;
        if (defaultValue) defaultValue->SetAttribute(VCtrl::SColour(VCtrl::VColour::Pink()));
    }
    return kKeys[index - kNumBaseAttributes];
}

void WaveDisplayStyle::GetAttributeRange(unsigned& first, unsigned& end) const
{
    first = kNumBaseAttributes;
    // One past the last attribute, the same bound the index check above uses.
    end = kEnd;
}
