/*
 * Reads control placements out of a strip and two layout skins, and puts the set that suits a
 * given height back onto a live strip. Collect builds the caller's table through Record, ForHeight
 * picks one entry, and Place matches its placements to controls by name. Collect has to run first,
 * since ForHeight gives an empty list for an empty table.
 */
#include "MixerStripLayout.h"

#include "CtrlMultiChannelDBMeter.h"
#include "CtrlStyle.h"
#include "Paths.h"
#include "VString.h"

#include <algorithm>

using VCtrl::Ctrl;
using VFoundation::SString;
using VFoundation::VObjectRef;
using VFoundation::VString;

namespace MixerStripLayout {

SString SkinPath(const SString& name)
{
    SString path = Paths::GetResourcePath();
    path.AppendPathComponent("Mixer");
    path.AppendPathComponent(name);
    return path;
}

SizePosition Record(const Ctrl& control)
{
    SizePosition placed;
    placed.name = control.GetName();
    // With no assigned style the name stays empty, and Place then leaves the control's style
    // alone.
    if (const VObjectRef<VCtrl::CtrlStyle>& style = control.GetAssignedStyle()) placed.styleName = style->GetObjectName();
    placed.rect = control.GetRect();
    std::copy_n(control.GetAxisResizeModes(), 4, placed.resize);
    return placed;
}

void Collect(Layouts& table, const Ctrl& strip, const std::vector<SString>& names, const char* midSkin,
             const char* largeSkin, const int (&heights)[3])
{
    // A filled table is kept as it is, so the skins are loaded once per table; later calls with
    // other names or heights change nothing.
    if (!table.empty()) return;
    // Throwaway trees: only their placements are kept.
    VObjectRef<Ctrl> mid = VFoundation::MakeRef<Ctrl>();
    VObjectRef<Ctrl> large = VFoundation::MakeRef<Ctrl>();
    mid->InitializeSkinFromXMLDefinitionFileNamed(VString(SkinPath(SString(midSkin))), false, false, false, false);
    large->InitializeSkinFromXMLDefinitionFileNamed(VString(SkinPath(SString(largeSkin))), false, false, false, false);
    // Tree t goes with heights[t], so the heights must rise from the strip to the large skin for
    // ForHeight to find the tightest fit.
    const Ctrl* trees[3] = {&strip, mid.get(), large.get()};
    for (int t = 0; t < 3; ++t)
    {
        std::vector<SizePosition> placements;
        for (const SString& name : names)
            if (const Ctrl* found = trees[t]->GetChildWithName(name, true)) placements.push_back(Record(*found));
        table.emplace_back(heights[t], std::move(placements));
    }
}

const std::vector<SizePosition>& ForHeight(const Layouts& table, int height, unsigned long& index)
{
    static const std::vector<SizePosition> kNone;
    index = 0;
    // With thresholds 100, 200 and 300, a height of 150 gives the second entry and index 1; 301
    // gives the first entry and index 3.
    for (const auto& [threshold, placements] : table)
    {
        if (threshold >= height) return placements;
        ++index;
    }
    return table.empty() ? kNone : table.front().second;
}

void Place(Ctrl& strip, const std::vector<SizePosition>& placements, bool layOutPlaced)
{
    for (const SizePosition& placed : placements)
    {
        Ctrl* control = strip.GetChildWithName(placed.name, true);
        if (!control) continue;
        if (!placed.styleName.IsEmpty()) control->SetStyle(VCtrl::CtrlStyle::FindStyleWithName(placed.styleName));
        control->SetRect(placed.rect.x, placed.rect.y, placed.rect.width, placed.rect.height);
        control->SetAxisResizeModes(placed.resize);
        control->ClearCachedImages();
        if (layOutPlaced) control->LayoutChildrenUsingAutoSizing();
    }
}

void FeedMeter(VCtrl::CtrlMultiChannelDBMeter& meter, std::vector<float>& levels, float left, float right)
{
    // assign reuses the vector's storage, so repeated ticks need no new allocation.
    levels.assign({left, right});
    meter.Update(levels);
}

void ShowSelection(Ctrl& label, bool selected, bool primary)
{
    const char* name = !selected ? "MixerChannelEditTitleStyle"
                       : primary ? "MixerChannelEditTitleSelectedStyle"
                                 : "MixerChannelEditTitleSubSelStyle";
    label.SetStyle(VCtrl::CtrlStyle::FindStyleWithName(SString(name)));
    label.Invalidate();
}

} // namespace MixerStripLayout
