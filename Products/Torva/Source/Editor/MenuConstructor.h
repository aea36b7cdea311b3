#pragma once
// The right-click menus of a pad and of a sample layer, the same wherever the
// pad or layer shows, and the colour-label palette every colour submenu
// offers. What is enabled, checked and listed is read from the model once,
// when the menu is built; each action keeps the indices, the delegate and the
// objects it was built with and runs when picked: its undo entry first, then
// the message to the audio side. Editor thread.

#include "Engine.h"
#include "SColour.h"
#include "SString.h"
#include "VObject.h"

#include <functional>
#include <vector>

namespace VCtrl {
class Ctrl;
class CtrlOptionMenu;
} // namespace VCtrl
class IEditorDelegate;
class Layer;

class MenuConstructor
{
public:
    MenuConstructor() = delete;

    // Appends the layer menu of (engine, pad, layer) to the menu.
    static void ConstructLayerMenu(VCtrl::CtrlOptionMenu& menu, unsigned engine, unsigned pad, unsigned layer,
                                   IEditorDelegate* delegate);
    // Appends the pad menu; `pattern` holds the pad's track for the "with
    // track" entries, and the rename box opens over `padControl`.
    static void ConstructPadMenu(VCtrl::CtrlOptionMenu& menu, unsigned engine, unsigned pad, unsigned pattern,
                                 VCtrl::Ctrl* padControl, IEditorDelegate* delegate);
    // Replaces the engine by a copy with the pad cloned in that direction.
    static void ClonePad(unsigned engine, unsigned pad, IEditorDelegate* delegate, Engine::CloneDirection direction);
    // The 64 colour labels, transparent first, row by row in 8 columns; a copy.
    static std::vector<VCtrl::SColour> GetMenuColourOptions();
    // Hangs the palette under "Set colour label..." in the parent's style;
    // a pick calls back with the colour (no undo is recorded for it).
    static void AddColourLabelMenu(VCtrl::CtrlOptionMenu& parent, std::function<void(const VCtrl::SColour&)> picked);

    // The sample of a layer as it plays: the save dialog, then a 24-bit WAV
    // of the layer's region. Each failure shows its alert.
    static void SaveLayerSample(const VFoundation::VObjectRef<Layer>& layer);
    // The region of the layer's sample as a 24-bit file at the path.
    static void WriteLayerSample(const VFoundation::VObjectRef<Layer>& layer, const VFoundation::SString& path);
    // The pad's new name: blank becomes "Pad <n>", longer than 63 is cut.
    static VFoundation::SString PadNameFromTyped(const VFoundation::SString& typed, unsigned pad);
};
