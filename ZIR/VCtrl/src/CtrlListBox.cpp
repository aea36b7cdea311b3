/*
 * Shows a scrolling list of text by putting one multi-line label inside a scroll container: the
 * label holds the strings and their line layout, the box holds the index of the selected item.
 * Calls that add or load items change the label first, then correct that index where needed, then
 * run UpdateLabelRect, which resizes the label and scrolls to the selection. Presses travel the
 * other way, from the label through HandleControlEvent to the index and on to the box's listeners.
 * GetFirstLineOfItem turns an item into a drawn line for both scrolling and the highlight.
 */
#include "CtrlListBox.h"

#include "CtrlEvent.h"
#include "CtrlScrollView.h"
#include "CtrlValueKeys.h"
#include "GraphicsContext.h"
#include "GraphicsContextScopes.h"
#include "VColour.h"

#include <algorithm>
#include <climits>
#include <type_traits>

namespace VCtrl {

V_IMPLEMENT_CLASS(CtrlListBox, CtrlScrollContainer)

CtrlListBox::CtrlListBox(VClass* cls) : CtrlScrollContainer(cls ? cls : TheClass())
{
    // The scroll view lies over the box's own fill and the highlight, so it must be transparent
    // for them to show through.
    GetScrollView()->SetStyleAttribute(CtrlStyle::colFill, SColour(VColour::Transparent()));
    GetScrollView()->SetStyleAttribute(CtrlStyle::optDrawBorder, false);
    // UpdateLabelRect keeps the label exactly as wide as the room, so there is nothing to scroll
    // sideways.
    SetShouldShowHorizontalScrollBar(false);
    MakeLabel();
}

CtrlListBox::~CtrlListBox()
{
    // The label is reference counted and can outlive the box if something else holds it; it must
    // not keep a pointer to a destroyed listener.
    if (m_label) m_label->RemoveListener(this);
}

VObjectRef<CtrlStyle> CtrlListBox::GetClassStyle()
{
    auto s = VFoundation::MakeRef<CtrlStyle>();
    s->SetAttribute(CtrlStyle::enumTextHorizontalAlign, static_cast<unsigned char>(GraphicsContext::kAlignLeft));
    s->SetAttribute(CtrlStyle::optDrawBorder, true);
    return s;
}

void CtrlListBox::MakeLabel()
{
    // The old label stops reporting here before its reference is dropped by the assignment below.
    // Everything set on it, items included, goes with it, so callers must apply their label
    // settings after this call.
    if (m_label) m_label->RemoveListener(this);
    m_label = CtrlMultiLineLabel::NewTyped();
    m_label->SetDynamicCtrl(true);
    m_label->SetStyleAttribute(CtrlStyle::colFill, SColour(VColour::Transparent()));
    m_label->SetStyleAttribute(CtrlStyle::optDrawBorder, false);
    // Lines read from the top, and the label fills the view, so that a press
    // below the last line reaches it (and selects nothing).
    m_label->SetStyleAttribute(CtrlStyle::enumTextVerticalAlign, static_cast<unsigned char>(GraphicsContext::kAlignTop));
    CtrlScrollContainer::SetScrollingControl(m_label.get());
    m_label->AddListener(this, CtrlEvent::eMouseLButtonDown);
}

// --- Items ---------------------------------------------------------------------

void CtrlListBox::AddString(const VFoundation::SString& text)
{
    // The new item goes behind the others, so the selected index stays right. The layout that
    // follows scrolls back to the selected item, if there is one.
    m_label->AppendString(text);
    UpdateLabelRect();
}

void CtrlListBox::PushString(const VFoundation::SString& text, int limit)
{
    PushStrings({text}, limit);
}

void CtrlListBox::PushStrings(const std::vector<VFoundation::SString>& texts, int limit)
{
    if (texts.empty()) return;
    m_label->PushStrings(texts, limit);
    // The selected item moved down, or was among those dropped.
    if (m_selectedItem >= 0)
    {
        // New items go in front, so the selection moves down by their number. With item 2 selected
        // and 3 texts pushed it becomes 5; if a limit of 5 leaves items 0 to 4, 5 is out of range
        // and the selection is cleared.
        const int moved = m_selectedItem + static_cast<int>(texts.size());
        m_selectedItem = moved < static_cast<int>(m_label->GetItemCount()) ? moved : -1;
    }
    UpdateLabelRect();
}

void CtrlListBox::ClearList()
{
    m_label->Clear();
    m_selectedItem = -1;
    Invalidate();
}

bool CtrlListBox::LoadTextFile(const VFoundation::SString& path)
{
    if (!m_label) return false;
    // The selection is cleared and the label laid out before the result is tested, so a failed
    // load also leaves nothing selected. Clearing comes before UpdateLabelRect, which would
    // otherwise scroll to the old item.
    const bool loaded = m_label->LoadTextFile(path);
    // The old selection would point into the new text.
    m_selectedItem = -1;
    UpdateLabelRect();
    if (!loaded) return false;
    ScrollTo(-1, static_cast<int>(m_label->GetDrawRectForLine(0).y));
    Invalidate();
    return true;
}

void CtrlListBox::SetSelectedItem(int item)
{
    // The index is stored unchecked. Draw and GetSelectedItemText compare it with the item count,
    // so one past the end gives no highlight and an empty string.
    m_selectedItem = item;
    Invalidate();
}

VFoundation::SString CtrlListBox::GetSelectedItemText() const
{
    if (!m_label || m_selectedItem < 0 || static_cast<size_t>(m_selectedItem) >= m_label->GetItemCount()) return {};
    return m_label->GetStringAtIndex(static_cast<unsigned>(m_selectedItem));
}

int CtrlListBox::GetIndexOfItemWithText(const VFoundation::SString& text) const
{
    return m_label ? m_label->GetIndexOfItemWithText(text) : -1;
}

int CtrlListBox::GetFirstLineOfItem(int item) const
{
    const int lines = static_cast<int>(m_label->GetLines().size());
    // Lines come in item order: the first whose item is not before this one.
    int low = 0;
    int high = lines;
    while (low < high)
    {
        const int mid = low + (high - low) / 2;
        if (m_label->GetItemIndexForLine(mid) < item)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

void CtrlListBox::SetTopItem(unsigned item)
{
    // The clamp keeps a huge unsigned index from turning negative in the cast, which would scroll
    // to the first line instead of past the last.
    const int line = GetFirstLineOfItem(static_cast<int>(std::min<unsigned>(item, INT_MAX)));
    ScrollTo(-1, line * static_cast<int>(m_label->GetLineHeight()));
}

void CtrlListBox::SetShowsSelectedLine(bool shows)
{
    m_showsSelection = shows;
    Invalidate();
}

void CtrlListBox::SetLineHeight(unsigned height) { m_label->SetLineHeight(height); }

void CtrlListBox::SetWrapsText(bool wraps, int boundary) { m_label->SetWrapsText(wraps, boundary); }

void CtrlListBox::SetRect(int x, int y, int width, int height)
{
    CtrlScrollContainer::SetRect(x, y, width, height);
    UpdateLabelRect();
}

void CtrlListBox::UpdateLabelRect()
{
    if (!m_label) return;
    const TRect<int> room = GetMinRect();
    const int width = room.width;
    // Measured afresh on each call, because setting the label's width can change its line count.
    // In a room 100 high, six lines of 16 need 96 and give 100; if the new width wraps them into
    // nine, the second measurement gives 144 and the rect is set again.
    const auto drawnHeight = [this, &room] {
        return std::max(room.height, static_cast<int>(m_label->GetDrawDimensions().height));
    };
    m_label->SetRect(m_label->X(), 0, width, drawnHeight());
    // A new width wraps anew, and the height follows the new lines.
    if (m_label->Height() != drawnHeight()) m_label->SetRect(m_label->X(), 0, width, drawnHeight());
    // Scrolling is in pixels: a selected item whose first line is 6, at a line height of 16, gives
    // 96. This runs on every layout, so a resize also brings the selected item back to the top.
    const int top = m_selectedItem < 0 ? -1 : GetFirstLineOfItem(m_selectedItem) * static_cast<int>(m_label->GetLineHeight());
    ScrollTo(-1, top);
}

// --- Input and drawing ---------------------------------------------------------

void CtrlListBox::HandleControlEvent(const CtrlEvent& event)
{
    CtrlScrollContainer::HandleControlEvent(event);
    // Only a press sent by the current label counts; the base class has already had its turn with
    // every event.
    if (event.GetEventID() != CtrlEvent::eMouseLButtonDown || !m_supportsMouseSelection || !m_label ||
        event.GetSender() != m_label.get())
        return;
    // The point becomes a drawn line, and the line an item, so a press on the second line of a
    // wrapped item selects the whole item. The index is set before listeners are told, so they
    // read the new one. Pressing the item already selected notifies them again.
    m_selectedItem = m_label->GetItemIndexForLine(m_label->ConvertPointToLineIndex(event.GetPoint()));
    Invalidate();
    NotifyListeners(CtrlEvent::eValueChanged, event.GetPoint(), event.GetModifiers());
}

void CtrlListBox::Draw(GraphicsContext& context)
{
    DrawDefaultFill(context, CtrlStyle::colFill, CtrlStyle::colBorder, true);
    if (m_selectedItem >= 0 && m_showsSelection && static_cast<size_t>(m_selectedItem) < m_label->GetItemCount())
    {
        ClipRectContext clip(context, TRect<int>(0, 0, Width(), Height()));
        const int first = GetFirstLineOfItem(m_selectedItem);
        const int end = GetFirstLineOfItem(m_selectedItem + 1);
        GraphicsRect area = m_label->GetDrawRectForLine(first);
        area.height = static_cast<float>(std::max(1, end - first)) * static_cast<float>(m_label->GetLineHeight());
        // The line's rect is in label coordinates; adding the offsets of the label and the scroll
        // view brings it into the box's, so the highlight follows scrolling.
        area.x += static_cast<float>(m_label->X() + GetScrollView()->X());
        area.y += static_cast<float>(m_label->Y() + GetScrollView()->Y());
        area.PixelAlign();
        const SColour fill =
            CtrlStyle::GetColour(this, CtrlStyle::colAltFill, SColour(VColour::StandardControlHighlight()));
        context.DrawRectSolid(area, fill);
        context.DrawRect(area, fill.GetDarkerCopy(0.4f), 1.0f, GraphicsContext::kLineStyleSolid);
    }
    // The children only: the fill is already down, under the highlight.
    DrawChildren(context);
}

// --- Styles --------------------------------------------------------------------

template <class T>
void CtrlListBox::ForwardAttribute(unsigned index, const T& value)
{
    // Named with its class because an unqualified call would pick this class's own overload and
    // recurse without end.
    Ctrl::SetStyleAttribute(index, value);
    if constexpr (std::is_same_v<T, bool>)
        if (index == CtrlStyle::optDrawBorder) return;
    if constexpr (std::is_same_v<T, SColour>)
        if (index == CtrlStyle::colFill) return;
    if (m_label) m_label->SetStyleAttribute(index, value);
}

void CtrlListBox::SetStyle(const VObjectRef<CtrlStyle>& style)
{
    CtrlScrollContainer::SetStyle(style);
    if (m_label) m_label->SetStyle(style);
}

void CtrlListBox::RevertToParentStyle()
{
    Ctrl::RevertToParentStyle();
    if (m_label) m_label->RevertToParentStyle();
}

void CtrlListBox::SetStyleAttributesFromStyle(const VObjectRef<CtrlStyle>& style)
{
    Ctrl::SetStyleAttributesFromStyle(style);
    if (m_label) m_label->SetStyleAttributesFromStyle(style);
}

void CtrlListBox::SetStyleAttribute(unsigned index, int value) { ForwardAttribute(index, value); }
void CtrlListBox::SetStyleAttribute(unsigned index, unsigned char value) { ForwardAttribute(index, value); }
void CtrlListBox::SetStyleAttribute(unsigned index, bool value) { ForwardAttribute(index, value); }
void CtrlListBox::SetStyleAttribute(unsigned index, float value) { ForwardAttribute(index, value); }
void CtrlListBox::SetStyleAttribute(unsigned index, const TRect<int>& value) { ForwardAttribute(index, value); }
void CtrlListBox::SetStyleAttribute(unsigned index, const TPoint<int>& value) { ForwardAttribute(index, value); }
void CtrlListBox::SetStyleAttribute(unsigned index, const SColour& value) { ForwardAttribute(index, value); }
void CtrlListBox::SetStyleAttribute(unsigned index, const VObjectRef<VImage>& value) { ForwardAttribute(index, value); }
void CtrlListBox::SetStyleAttribute(unsigned index, const VObjectRef<VFont>& value) { ForwardAttribute(index, value); }
void CtrlListBox::SetStyleAttribute(unsigned index, const VObjectRef<VObject>& value) { ForwardAttribute(index, value); }

void CtrlListBox::ClearStyleAttribute(unsigned index)
{
    Ctrl::ClearStyleAttribute(index);
    if (m_label) m_label->ClearStyleAttribute(index);
}

void CtrlListBox::ClearStyleAttributes(unsigned first, unsigned end)
{
    Ctrl::ClearStyleAttributes(first, end);
    if (m_label) m_label->ClearStyleAttributes(first, end);
}

// --- Skins ---------------------------------------------------------------------

void CtrlListBox::Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode)
{
    CtrlScrollContainer::Serialize(node, mode);
    ValueKeys::Serialize(node, "optShowsSelection", m_showsSelection, mode, true);
    ValueKeys::Serialize(node, "optSupportsSelection", m_supportsMouseSelection, mode, false);
    const VFoundation::SString wrapKey("optWrapAtBorder");
    const VFoundation::SString heightKey("intLineHeight");
    const VFoundation::SString boundaryKey("intWrapBoundry");
    if (VFoundation::IsStoring(mode))
    {
        node.SetAttribute(wrapKey, m_label->WrapsTextAtBorder());
        node.SetAttribute(heightKey, static_cast<int>(m_label->GetLineHeight()), -1);
        node.SetAttribute(boundaryKey, m_label->GetWrapBoundry(), INT_MAX);
        return;
    }
    bool wraps = true;
    node.GetAttributeIfExists(wrapKey, wraps);
    const unsigned lineHeight =
        node.HasAttributeNamed(heightKey) ? node.GetAttribute<unsigned>(heightKey) : CtrlMultiLineLabel::kStoredLineHeight;
    const int boundary =
        node.HasAttributeNamed(boundaryKey) ? node.GetAttribute<int>(boundaryKey) : CtrlMultiLineLabel::kWrapAtWidth;
    // The new label must come before the settings below, which would be lost with the old one. The
    // selection is reset before the layout, so that it does not look for an item of the old list.
    MakeLabel();
    m_selectedItem = -1;
    m_label->SetLineHeight(lineHeight);
    m_label->SetWrapsText(wraps, boundary);
    UpdateLabelRect();
    VFoundation::SString name;
    // Applied last, so the named style replaces what the new label was given before; a name that
    // is not found leaves the label as it is.
    if (node.GetAttributeAsStringIfExists(VFoundation::SString("LabelStyle"), name))
        if (const VObjectRef<CtrlStyle> style = CtrlStyle::FindStyleWithName(name))
        {
            m_label->RevertToParentStyle();
            m_label->SetStyle(style);
        }
}

} // namespace VCtrl
