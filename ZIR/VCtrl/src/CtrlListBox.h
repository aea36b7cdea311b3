#pragma once
// A scrolling list of text items with at most one selected: a scroll
// container over a multi-line label that holds and draws the items. An item
// may wrap or hold line feeds and so take several drawn lines; selection,
// the highlight and scrolling count items, through the label's map from
// drawn lines to items. Editor thread.

#include "CtrlMultiLineLabel.h"
#include "CtrlScrollContainer.h"

namespace VCtrl {

class CtrlListBox : public CtrlScrollContainer
{
public:
    V_DECLARE_CLASS(CtrlListBox)
    // Left-aligned text with a border.
    static VObjectRef<CtrlStyle> GetClassStyle();

    explicit CtrlListBox(VClass* cls = nullptr);
    ~CtrlListBox() override;

    // The container's keys, the two selection flags and the label's keys;
    // a restore makes a new, empty label.
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;
    // The box's fill, the selected item's highlight, then the items and bars.
    void Draw(GraphicsContext& context) override;
    using CtrlScrollContainer::SetRect;
    void SetRect(int x, int y, int width, int height) override;
    // A press on the label selects the item under it (-1 below the last).
    void HandleControlEvent(const CtrlEvent& event) override;

    // Style changes reach the label too, except the box's own fill and
    // border, which leave the label transparent and borderless.
    void SetStyle(const VObjectRef<CtrlStyle>& style) override;
    void RevertToParentStyle();
    void SetStyleAttributesFromStyle(const VObjectRef<CtrlStyle>& style);
    void SetStyleAttribute(unsigned index, int value);
    void SetStyleAttribute(unsigned index, unsigned char value);
    void SetStyleAttribute(unsigned index, bool value);
    void SetStyleAttribute(unsigned index, float value);
    void SetStyleAttribute(unsigned index, const TRect<int>& value);
    void SetStyleAttribute(unsigned index, const TPoint<int>& value);
    void SetStyleAttribute(unsigned index, const SColour& value);
    void SetStyleAttribute(unsigned index, const VObjectRef<VImage>& value);
    void SetStyleAttribute(unsigned index, const VObjectRef<VFont>& value);
    void SetStyleAttribute(unsigned index, const VObjectRef<VObject>& value);
    void ClearStyleAttribute(unsigned index);
    void ClearStyleAttributes(unsigned first, unsigned end);

    void AddString(const VFoundation::SString& text);
    // In front; with limit > 0 the last item goes once there are more.
    void PushString(const VFoundation::SString& text, int limit);
    // Each in turn as PushString does, laid out once.
    void PushStrings(const std::vector<VFoundation::SString>& texts, int limit);
    void ClearList();
    // The label's items from a text file (see CtrlMultiLineLabel::LoadTextFile),
    // no item selected, scrolled to the first line; false when it did not load.
    bool LoadTextFile(const VFoundation::SString& path);
    // No event; -1 for none.
    void SetSelectedItem(int item);
    int GetIndexOfSelectedItem() const { return m_selectedItem; }
    // The selected item's own string, or empty.
    VFoundation::SString GetSelectedItemText() const;
    int GetIndexOfItemWithText(const VFoundation::SString& text) const;
    // The item's first line at the top, as far as the content allows.
    void SetTopItem(unsigned item);
    void SetShowsSelectedLine(bool shows);
    bool ShowsSelectedLine() const { return m_showsSelection; }
    void SetSupportsMouseSelection(bool supports) { m_supportsMouseSelection = supports; }
    bool SupportsMouseSelection() const { return m_supportsMouseSelection; }
    void SetLineHeight(unsigned height);
    void SetWrapsText(bool wraps, int boundary);
    // The label as wide as the room for content and as high as its lines,
    // then the selected item scrolled to the top.
    void UpdateLabelRect();

    CtrlMultiLineLabel* GetLabel() const { return m_label.get(); }
    // The first drawn line of the item, or the number of lines past the last.
    int GetFirstLineOfItem(int item) const;

private:
    // A new empty label in place of the old one, listened to and scrolled.
    void MakeLabel();
    template <class T>
    void ForwardAttribute(unsigned index, const T& value);

    VObjectRef<CtrlMultiLineLabel> m_label;
    bool m_showsSelection = true;
    bool m_supportsMouseSelection = true;
    int m_selectedItem = -1;
};

} // namespace VCtrl
