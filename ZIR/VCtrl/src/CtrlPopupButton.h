#pragma once
// A one-line choice: a box with the selected item's title and a drop arrow.
// A press opens the window's shared option menu below the box, one row per
// item with a check on the selection; choosing a row selects it and sends
// the value-changed event. The value reads as an index or as a normalised
// float. Editor thread.

#include "Ctrl.h"

#include <functional>
#include <utility>
#include <vector>

namespace VCtrl {

class CtrlOptionMenu;
class VImage;

class CtrlPopupButton : public Ctrl
{
public:
    V_DECLARE_CLASS(CtrlPopupButton)
    // The look of the class, registered for it at start-up: a new style each call.
    static VObjectRef<CtrlStyle> GetClassStyle();

    struct PopupMenuItem
    {
        VFoundation::SString title;
        VObjectRef<VImage> icon;
    };
    // Asked, when the menu opens, for the icon of each row that is not the
    // selection: a non-empty image is used; else true means no icon and
    // false the item's own. It may add rows of its own before the item's.
    using MenuItemImageFunction =
        std::function<std::pair<VObjectRef<VImage>, bool>(unsigned, const VFoundation::SString&, VObjectRef<CtrlOptionMenu>&)>;

    explicit CtrlPopupButton(VClass* cls = nullptr);
    CtrlPopupButton(const VObjectRef<CtrlStyle>& style, VClass* cls);
    ~CtrlPopupButton() override;

    // The first item added to a button without a selection is selected.
    void AddItem(const VFoundation::SString& title, VImage* icon = nullptr);
    // The index goes to 0.
    void RemoveAllItems();
    size_t GetItemCount() const { return m_items.size(); }
    const VFoundation::SString& GetItemTitle(size_t index) const { return m_items.at(index).title; }
    void SetNumLines(int lines) { m_numLines = lines; }
    int GetNumLines() const { return m_numLines; }

    // The base's float value stays reachable beside these.
    using Ctrl::SetValue;
    // Clamped below the item count (a negative index is kept); no event.
    virtual void SetValue(int index);
    // The first item of that title, else -1; no redraw, no event.
    virtual void SetValue(const VFoundation::VString& title);
    int IntValue() const { return m_selected; }
    // index / (n - 1); 0 with fewer than two items.
    float FloatValue() const override;
    void SelectItemWithNormalizedFloat(float value);
    virtual int GetIndexOfItemWithTitle(const VFoundation::SString& title) const;
    // True when an item has the title (compared byte for byte).
    bool SetSelectionToItemWithTitle(const VFoundation::SString& title);
    // "No item" without a valid selection.
    virtual VFoundation::SString GetTitleOfSelectedItem() const;
    // "Negative index", "Out of range".
    virtual VFoundation::SString GetTitleOfItemAtIndex(int index) const;
    // Step with wrapping; the flag sends the value-changed event.
    void SelectPreviousItem(bool notify);
    void SelectNextItem(bool notify);

    bool OnMouseLButtonDown(const TPoint<int>& point, int modifiers) override;
    void Draw(GraphicsContext& context) override;
    // 0 the background, 1 the title, 2 the drop arrow.
    void DrawLayer(GraphicsContext& context, int layer) override;
    LayerStateInfo GetLayerStateInfo() const override;

    MenuItemImageFunction m_menuItemImageFunction;

private:
    void DrawText(GraphicsContext& context);
    void DrawDropArrow(GraphicsContext& context);
    void Choose(int index);

    int m_numLines = 10;
    int m_selected = -1;
    std::vector<PopupMenuItem> m_items;
};

} // namespace VCtrl
