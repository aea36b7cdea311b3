#pragma once
// A text box laid out for searching: a magnifier with a menu arrow at the
// left end, a clear button at the right end while there is text, the text
// between. The magnifier opens a menu of the owner's rows and the last ten
// searches; committed searches are remembered newest first. Editor thread.

#include "CtrlTextBox.h"
#include "ICtrlSearchBoxMenuDelegate.h"
#include "RecentItemList.h"

#include <array>
#include <vector>

namespace VCtrl {

class CtrlSearchBox : public CtrlTextBox
{
public:
    V_DECLARE_CLASS(CtrlSearchBox)
    static VObjectRef<CtrlStyle> GetClassStyle();
    static constexpr int kRecentSearches = 10;

    explicit CtrlSearchBox(VClass* cls = nullptr);

    // The magnifier opens the menu; the clear button, with text, empties the
    // box; elsewhere the text box decides. The same for a double click.
    bool OnMouseLButtonDown(const TPoint<int>& point, int modifiers) override;
    bool OnMouseLButtonDblClick(const TPoint<int>& point, int modifiers) override;
    void Draw(GraphicsContext& context) override;
    // 0 background, 1 text, 2 magnifier, 3 clear button.
    void DrawLayer(GraphicsContext& context, int layer) override;
    // The icons are squares of the height at the two ends.
    void SetRect(int x, int y, int width, int height) override;
    using Ctrl::SetRect;
    LayerStateInfo GetLayerStateInfo() const override;
    // The edit box covers everything right of the magnifier.
    void StartEdit() override;

    void DisplaySearchMenu();
    void DrawSearchIcon(GraphicsContext& context);
    void DrawClearIcon(GraphicsContext& context);
    void SetMenuDelegate(ICtrlSearchBoxMenuDelegate* delegate) { m_menuDelegate = delegate; }
    void AddRecentSearch(const VFoundation::SString& text) { m_recentSearches.AddItemToList(text); }
    // Newest first; empty texts in the places not in use.
    std::array<VFoundation::SString, kRecentSearches> GetRecentSearchList() const;
    // The recent searches' rows of the menu, empty places skipped.
    std::vector<VFoundation::SString> GetRecentMenuRows() const;
    // What a pick of a recent row does: the text as the value, then value
    // changed; the list stays as it is.
    void PickRecentSearch(const VFoundation::SString& text);

    const TRect<int>& GetSearchIconRect() const { return m_searchIconRect; }
    const TRect<int>& GetClearIconRect() const { return m_clearIconRect; }
    // Right of the magnifier; up to two pixels before the clear button
    // unless the placeholder shows.
    GraphicsRect GetTextRect() const;

protected:
    void TakeCommittedText(const VFoundation::VString& text) override;

private:
    bool TakeIconPress(const TPoint<int>& point, int modifiers, bool doubleClick);

    TRect<int> m_searchIconRect;
    TRect<int> m_clearIconRect;
    ICtrlSearchBoxMenuDelegate* m_menuDelegate = nullptr; // not owned
    RecentItemList<VFoundation::SString, kRecentSearches> m_recentSearches;
};

} // namespace VCtrl
