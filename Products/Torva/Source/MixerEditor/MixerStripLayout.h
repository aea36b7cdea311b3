#pragma once
// What every mixer strip kind (engine, pad, layer, aux, master) does alike:
// the placements of its controls recorded from its skin and two layout
// skins and switched by the strip's height, the meter's feed and the name
// label's selection look. Editor thread only.

#include "Ctrl.h"
#include "SString.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace VCtrl {
class CtrlMultiChannelDBMeter;
}

// One recorded control placement of a layout.
struct SizePosition
{
    VFoundation::SString name;
    VFoundation::SString styleName; // empty when the style has no name
    VCtrl::TRect<int> rect;
    VCtrl::Ctrl::AxisResizeInfo resize[4];
};

namespace MixerStripLayout {

// (height up to which a layout holds, its placements), lowest first.
using Layouts = std::vector<std::pair<int32_t, std::vector<SizePosition>>>;

// The file of that name in the resource folder's "Mixer".
VFoundation::SString SkinPath(const VFoundation::SString& name);
SizePosition Record(const VCtrl::Ctrl& control);
// Fills an empty table with the placements of the named controls in the
// strip, then in the two layout skins, at the three heights.
void Collect(Layouts& table, const VCtrl::Ctrl& strip, const std::vector<VFoundation::SString>& names,
             const char* midSkin, const char* largeSkin, const int (&heights)[3]);
// The first entry whose height is at least height, with index its
// position; past the last one the first entry with index = entry count.
const std::vector<SizePosition>& ForHeight(const Layouts& table, int height, unsigned long& index);
// Each placement onto the strip's control of that name; a control without
// a named style keeps its class look. layOutPlaced: each placed control
// then lays out its own children.
void Place(VCtrl::Ctrl& strip, const std::vector<SizePosition>& placements, bool layOutPlaced);
// The meter shows one stereo pair; levels is reused by every tick.
void FeedMeter(VCtrl::CtrlMultiChannelDBMeter& meter, std::vector<float>& levels, float left, float right);
// The title look of a strip's name label: selected, one of several
// selected (not primary), or neither.
void ShowSelection(VCtrl::Ctrl& label, bool selected, bool primary);

} // namespace MixerStripLayout
