#pragma once
// What a menu row asks of its menu: the colours and the font to draw with,
// and where it reports the pointer resting on it and a completed click.

#include "SColour.h"
#include "VObject.h"

namespace VCtrl {

class CtrlOptionMenuItem;
class VFont;

class IOptionMenuItemDelegate
{
public:
    virtual SColour GetTextColour(bool highlighted, bool enabled) = 0;
    virtual SColour GetHighlightColour() = 0;
    virtual SColour GetSubMenuArrowColour() = 0;
    virtual SColour GetDividerColour() = 0;
    virtual VFoundation::VObjectRef<VFont> GetFont() = 0;
    virtual void ItemBecameTarget(CtrlOptionMenuItem* item) = 0;
    // Null: the menu closes without a choice.
    virtual void ItemWasSelected(CtrlOptionMenuItem* item) = 0;
    virtual bool DoesMenuHasSubMenus() = 0;

protected:
    // Never destroyed through the interface.
    ~IOptionMenuItemDelegate() = default;
};

} // namespace VCtrl
