/*
 * Builds the colour callout from child controls and keeps them showing one colour, m_colour.
 * Listeners on the children read a colour from a text, slider, stepper or swatch and pass it to
 * TakeColour, which has SetColour write it to the controls and then tells the owner. Recents are
 * kept in m_recentColours and painted onto their swatches, while a favourite is just a swatch fill
 * and a store entry. The picker is both source and target of its drag, and m_highlightedFavourite
 * carries the hover from DragMove to Draw. LoadSkin must run before SetColour, which uses the
 * children without a null check.
 */
#include "CtrlColourPicker.h"

#include "CtrlButton.h"
#include "CtrlLabeller.h"
#include "CtrlMatrix.h"
#include "CtrlSlider.h"
#include "CtrlTextBox.h"
#include "CtrlValueBox.h"
#include "CtrlValueStepper.h"
#include "GraphicsContext.h"
#include "VColour.h"
#include "VMouseCursor.h"
#include "VRegistry.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace VCtrl {

using VFoundation::SString;
using VFoundation::VString;

V_IMPLEMENT_CLASS(CtrlColourPicker, CtrlAnchorPanel)

namespace {

// Both prefixes are part of the stored keys, so changing one would leave the colours already saved
// under it unread.
const char* const kRecentPrefix = "RecCol";
const char* const kFavouritePrefix = "FavCol";
const char* const kComponentNames[4] = {"R", "G", "B", "A"};

// "FavCol" and 3 give "FavCol3"; indices start at 0.
SString KeyFor(const char* prefix, int index) { return SString((prefix + std::to_string(index)).c_str()); }

template <class T>
VObjectRef<T> MakeChild(const TRect<int>& rect, Ctrl* parent, const char* displayName = nullptr)
{
    VObjectRef<T> child = T::NewTyped();
    child->SetDynamicCtrl(true);
    child->Init(0, rect, parent, nullptr);
    if (displayName) child->SetDisplayName(SString(displayName));
    return child;
}

// Same x and width, moved down: a rect at y 15 with height 100 and a gap of 20 puts the next one
// at y 135.
TRect<int> Below(const TRect<int>& above, int gap, int height)
{
    return {above.x, above.y + above.height + gap, above.width, height};
}

} // namespace

CtrlColourPicker::CtrlColourPicker(VClass* cls) : CtrlAnchorPanel(VObjectRef<CtrlStyle>(), cls ? cls : TheClass())
{
    LoadSkin();
    // The opening colour is not a pick, so it stays out of the recents.
    SetColour(VColour::VendrasilBlue(), false);
    SetStyleAttribute(CtrlStyle::realCornerRounding, 5.0f);
}

CtrlColourPicker::~CtrlColourPicker()
{
    // A part someone still holds must not call back into a picker that is gone.
    const auto drop = [](auto& parts) {
        for (auto& part : parts)
            if (part) part->RemoveAllListeners();
    };
    drop(m_recentButtons);
    drop(m_favouriteButtons);
    drop(m_sliders);
    drop(m_steppers);
    // The casts bring three different control types to one pointer type, as the braced list needs.
    for (Ctrl* part : {static_cast<Ctrl*>(m_rgbaField.get()), static_cast<Ctrl*>(m_hexField.get()),
                       static_cast<Ctrl*>(m_preview.get())})
        if (part) part->RemoveAllListeners();
    // The standard swatches have no array of their own and are reached through their grid.
    if (m_systemGrid)
        for (const auto& swatch : m_systemGrid->Children())
            if (swatch) swatch->RemoveAllListeners();
}

// Five columns throughout: 10 rows make 50 cells for the standard colours, and 4 rows make the 20
// that kSwatchCount asks for.
VObjectRef<CtrlMatrix> CtrlColourPicker::MakeGrid(const char* name, const TRect<int>& rect, unsigned rows)
{
    VObjectRef<CtrlMatrix> grid = MakeChild<CtrlMatrix>(rect, m_content.get(), name);
    grid->SetNumberOfRowsAndColumns(rows, 5);
    grid->SetSpacing(2, 0, 0, 0, 0, true);
    return grid;
}

VObjectRef<CtrlButton> CtrlColourPicker::MakeSwatch(CtrlMatrix& grid)
{
    VObjectRef<CtrlButton> swatch = MakeChild<CtrlButton>({0, 0, 10, 10}, &grid);
    swatch->SetIsMomentary(true);
    swatch->SetStyleAttribute(CtrlStyle::optDrawBorder, true);
    return swatch;
}

// Both fills take the colour, so the swatch shows it whichever of the two is drawn. The swatch
// listeners read colFill back, which makes the fill the swatch's stored value and not mere
// decoration.
void CtrlColourPicker::PaintSwatch(CtrlButton& swatch, const SColour& colour)
{
    swatch.SetStyleAttribute(CtrlStyle::colFill, colour);
    swatch.SetStyleAttribute(CtrlStyle::colAltFill, colour);
}

void CtrlColourPicker::LoadSkin()
{
    // The size is provisional; Appear stretches the content over the callout.
    m_content = MakeChild<CtrlLabeller>({0, 0, 10, 10}, this);
    m_content->SetStyleAttribute(CtrlStyle::optDrawBorder, true);
    Ctrl* content = m_content.get();

    m_preview = MakeChild<CtrlPanel>({15, 15, 185, 85}, content);
    m_preview->SetStyleAttribute(CtrlStyle::optDrawBorder, true);
    m_preview->SetStyleAttribute(CtrlStyle::colBorder, SColour(VColour::StandardControlBorder()));
    // The picker is both the source and the dragged object: only it takes the drop.
    m_preview->SetListener(CtrlEvent::eMouseLButtonDown, [this](const CtrlEvent&) {
        StartDragFromSourceWithObject(this, static_cast<CtrlAnchorPanel*>(this));
    });
    const TRect<int> preview = m_preview->GetRect();

    // As wide as the preview: "255, 255, 255, 255" at the default font is
    // wider than the column of the other fields, which would clip it.
    const TRect<int> rgba(preview.x, preview.y + preview.height + 5, preview.width, 20);
    m_rgbaField = MakeChild<CtrlTextBox>(rgba, content, "RGBA");
    m_rgbaField->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent&) {
        TakeColour(ColourFromComponentText(m_rgbaField->GetText()), true);
    });
    // Right-aligned with the preview: x = 15 + 185 - 100 = 100, which leaves the space to its left
    // for the sliders. y = 105 + 20 + 20 = 145.
    const TRect<int> hex(preview.x + preview.width - 100, rgba.y + rgba.height + 20, 100, rgba.height);
    m_hexField = MakeChild<CtrlTextBox>(hex, content, "Hex");
    m_hexField->SetListener(CtrlEvent::eValueChanged,
                            [this](const CtrlEvent&) { TakeColour(ColourFromHexText(m_hexField->GetText()), true); });

    // Four rows of 20 with three gaps of 5 make 95, so the steppers at y 0, 25, 50 and 75 fill the
    // labeller exactly.
    const TRect<int> steppers = Below(hex, 20, 4 * hex.height + 15);
    VObjectRef<CtrlLabeller> stepperLabeller = MakeChild<CtrlLabeller>(steppers, content);
    stepperLabeller->SetTextPosition(CtrlLabeller::Left);
    stepperLabeller->SetStyleAttribute(CtrlStyle::optDrawBorder, false);
    for (int i = 0, y = 0; i < 4; ++i, y += hex.height + 5)
    {
        VObjectRef<CtrlValueStepper>& stepper = m_steppers[i];
        stepper = MakeChild<CtrlValueStepper>({20, y, hex.width - 20, hex.height}, stepperLabeller.get(),
                                              kComponentNames[i]);
        stepper->SetMinMax(0, 255, 1);
        stepper->SetValue(0);
        stepper->SetValueConvertor(&CtrlValueBoxIntConvertor::ms_defaultConvertor);
        stepper->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent&) { TakeColour(StepperColour(), false); });
    }

    // The colour follows a slider while it moves; the recents take it once, at the release.
    const int sliderBottom = steppers.y + steppers.height - 20;
    // The sliders start at x 15, 35, 55 and 75 and are 15 wide, so the last ends at 90, short of
    // the Hex field at 100. They run from y 145 to 185 + 95 - 20 = 260.
    for (int i = 0; i < 4; ++i)
    {
        VObjectRef<CtrlSlider>& slider = m_sliders[i];
        slider = MakeChild<CtrlSlider>({15 + 20 * i, hex.y, 15, sliderBottom - hex.y}, content, kComponentNames[i]);
        slider->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent&) { TakeColour(SliderColour(), false); });
        slider->SetListener(CtrlEvent::eMouseLButtonUp, [this](const CtrlEvent&) { TakeColour(SliderColour(), true); });
    }

    // Four rows of five in each 42-high row, so all 20 swatches lie inside it
    // and clear of the captions and the row below.
    const TRect<int> system(preview.x + preview.width + 10, preview.y, 50, 100);
    const TRect<int> recent = Below(system, 20, 42);
    const TRect<int> favourites = Below(recent, 20, 42);
    m_systemGrid = MakeGrid("System", system, 10);
    m_recentRow = MakeGrid("Recent", recent, 4);
    m_favouriteRow = MakeGrid("Favourites", favourites, 4);

    // Layout is held back while the swatches go in and released after the loop; without the
    // release the grid would stay locked.
    m_systemGrid->PreventChildRectsBeingUpdated(true);
    for (const VObjectRef<VColour>& standard : VColour::GetStandardColours())
    {
        VObjectRef<CtrlButton> swatch = MakeSwatch(*m_systemGrid);
        PaintSwatch(*swatch, *standard);
        // The listener captures a plain pointer, because a counted reference held by the swatch's
        // own listener would keep the swatch alive. The fill is read at the click, so a swatch
        // repainted later yields its new colour.
        CtrlButton* button = swatch.get();
        swatch->SetListener(CtrlEvent::eValueChanged, [this, button](const CtrlEvent&) {
            TakeColour(button->GetEffectiveStyle()->GetColourAttribute(CtrlStyle::colFill), true);
        });
    }
    m_systemGrid->PreventChildRectsBeingUpdated(false);

    VFoundation::VRegistry* store = VFoundation::VRegistry::GetApplicationRegistry();
    m_recentRow->PreventChildRectsBeingUpdated(true);
    for (VObjectRef<CtrlButton>& swatch : m_recentButtons)
    {
        swatch = MakeSwatch(*m_recentRow);
        CtrlButton* button = swatch.get();
        swatch->SetListener(CtrlEvent::eValueChanged, [this, button](const CtrlEvent&) {
            // Picking a recent does not enter it again: that would move it to the front and shift
            // the swatches under the mouse.
            TakeColour(button->GetEffectiveStyle()->GetColourAttribute(CtrlStyle::colFill), false);
        });
    }
    m_recentRow->PreventChildRectsBeingUpdated(false);
    // The buttons must exist by now, since ShowRecentColours dereferences one for each loaded
    // colour.
    m_recentColours.LoadFromRegistry(SString(kRecentPrefix), store);
    ShowRecentColours();

    m_favouriteRow->PreventChildRectsBeingUpdated(true);
    for (int i = 0; i < kSwatchCount; ++i)
    {
        VObjectRef<CtrlButton>& swatch = m_favouriteButtons[i];
        swatch = MakeSwatch(*m_favouriteRow);
        CtrlButton* button = swatch.get();
        swatch->SetListener(CtrlEvent::eValueChanged, [this, button](const CtrlEvent&) {
            TakeColour(button->GetEffectiveStyle()->GetColourAttribute(CtrlStyle::colFill), true);
        });
        // Favourites live only in their swatches.
        const SString stored = store ? store->ReadStringForKey(KeyFor(kFavouritePrefix, i), SString()) : SString();
        // A slot with nothing stored keeps the fill its style gives it.
        if (!stored.IsEmpty()) PaintSwatch(*swatch, SColour(stored));
    }
    m_favouriteRow->PreventChildRectsBeingUpdated(false);
}

// --- Colours ------------------------------------------------------------------------

SString CtrlColourPicker::HexText(const SColour& colour)
{
    // Six digits and the terminator fit. Alpha is left out: 255, 128, 0 reads "FF8000" at any
    // opacity.
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X%02X", colour.iRed(), colour.iGreen(), colour.iBlue());
    return SString(text);
}

// The result is opaque, so a commit in this field resets alpha to 255. "0xFF8000" gives 255, 128,
// 0. A short text counts from the right: "F80" is 0x000F80 and gives 0, 15, 128. A leading # is no
// digit and gives black.
SColour CtrlColourPicker::ColourFromHexText(const SString& text)
{
    // An unsigned number: blanks and a 0x are skipped, the first character
    // that is no digit ends it (a sign too), and nothing reads 0.
    const std::string s = text.StdString();
    size_t at = s.find_first_not_of(" \t");
    // For blank text the position becomes the end, where compare is still allowed and the loop
    // does not run; npos would make compare throw.
    if (at == std::string::npos) at = s.size();
    if (s.compare(at, 2, "0x") == 0 || s.compare(at, 2, "0X") == 0) at += 2;
    uint32_t v = 0;
    for (; at < s.size(); ++at)
    {
        const char c = s[at];
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) break;
        // Overlong input wraps, which is defined for unsigned values, and only the last six digits
        // count: "12345678" reads as 345678.
        v = v * 16u + static_cast<uint32_t>(digit);
    }
    return SColour(static_cast<int>((v >> 16) & 255), static_cast<int>((v >> 8) & 255), static_cast<int>(v & 255), 255);
}

SColour CtrlColourPicker::ColourFromComponentText(const SString& text)
{
    // Opaque black is the starting value for whatever SetWithString does not set.
    SColour colour(0, 0, 0, 255);
    colour.SetWithString(text);
    return colour;
}

SColour CtrlColourPicker::SliderColour() const
{
    const auto component = [this](int i) {
        // Rounds down: 0.5 gives 127, and 255 needs the full 1.0.
        return static_cast<int>(std::floor(m_sliders[i]->FloatValue() * 255.0f));
    };
    return SColour(component(0), component(1), component(2), component(3));
}

// All four are read whichever one changed, so the other components carry over.
SColour CtrlColourPicker::StepperColour() const
{
    return SColour(m_steppers[0]->IntValue(), m_steppers[1]->IntValue(), m_steppers[2]->IntValue(),
                   m_steppers[3]->IntValue());
}

// The control that caused the change is written as well, which brings typed text into the standard
// form.
void CtrlColourPicker::SetColour(const SColour& colour, bool addToRecent)
{
    m_colour = colour;
    m_preview->SetStyleAttribute(CtrlStyle::colFill, colour);
    const float floats[4] = {colour.fRed(), colour.fGreen(), colour.fBlue(), colour.fAlpha()};
    const int ints[4] = {colour.iRed(), colour.iGreen(), colour.iBlue(), colour.iAlpha()};
    for (int i = 0; i < 4; ++i)
    {
        m_sliders[i]->SetValue(floats[i]);
        m_steppers[i]->SetValue(ints[i]);
    }
    m_rgbaField->SetValue(VString(colour.GetAsString(true)));
    m_hexField->SetValue(VString(HexText(colour)));
    if (addToRecent) AddToRecentList(colour);
    Invalidate();
}

// The colour is set before the event goes out, so a listener that calls GetColour reads the new
// one.
void CtrlColourPicker::TakeColour(const SColour& colour, bool addToRecent)
{
    SetColour(colour, addToRecent);
    NotifyListeners(CtrlEvent::eValueChanged);
}

void CtrlColourPicker::ShowRecentColours()
{
    // A slot without a colour keeps its swatch in the style's fill.
    for (int i = 0; i < m_recentColours.GetNumberOfItems(); ++i)
        PaintSwatch(*m_recentButtons[i], m_recentColours.GetItem(i));
}

// An insertion can shift the other entries, so all filled slots are repainted. Each call also
// writes the list to the store, which is why the listeners that fire during a slider move pass
// false.
void CtrlColourPicker::AddToRecentList(const SColour& colour)
{
    m_recentColours.AddItemToList(colour);
    ShowRecentColours();
    // Each value reaches the store's file as it is written.
    m_recentColours.SaveToRegistry(SString(kRecentPrefix), VFoundation::VRegistry::GetApplicationRegistry());
    Invalidate();
}

// --- Opening and drawing ------------------------------------------------------------

void CtrlColourPicker::Appear(const TRect<int>& rect, Ctrl* owner, int point, AxisResizeEdge edge, int dimension)
{
    CtrlAnchorPanel::Appear(rect, owner, point, edge, dimension);
    m_content->SetRect(GetInnerPanelArea(5));
}

TRect<int> CtrlColourPicker::FavouriteRect(int index) const
{
    // The favourites share one parent, so the first one's offset from the picker serves for any
    // index. It is worked out anew on each call and follows a changed layout.
    const TPoint<int> first = m_favouriteButtons[0]->AbsoluteOffset();
    const TPoint<int> self = AbsoluteOffset();
    TRect<int> r = m_favouriteButtons[index]->GetRect();
    r.x += first.x - self.x;
    r.y += first.y - self.y;
    return r;
}

int CtrlColourPicker::FavouriteForPoint(const TPoint<int>& point) const
{
    for (int i = 0; i < kSwatchCount; ++i)
    {
        const TRect<int> r = FavouriteRect(i);
        // Right and bottom edges are excluded, so swatches that touch never both claim a point.
        if (point.x >= r.x && point.x < r.x + r.width && point.y >= r.y && point.y < r.y + r.height) return i;
    }
    return -1;
}

void CtrlColourPicker::Draw(GraphicsContext& context)
{
    CtrlAnchorPanel::Draw(context);
    if (m_highlightedFavourite < 0) return;
    context.DrawRect(FavouriteRect(m_highlightedFavourite), VColour::Purple(), 3.5f, GraphicsContext::kLineStyleSolid);
}

// --- Dragging the colour to a favourite ---------------------------------------------

Ctrl* CtrlColourPicker::GetCtrl() const { return const_cast<CtrlColourPicker*>(this); }

// The picker is target and source at once, so both overloads return the same cursor.
VMouseCursor* CtrlColourPicker::GetDragCursor(ICtrlDragSource*, VObject*)
{
    return VMouseCursor::SystemCursor(VMouseCursor::kHandCursor);
}

VMouseCursor* CtrlColourPicker::GetDragCursor(ICtrlDragSource const*, VObject const*) const
{
    return VMouseCursor::SystemCursor(VMouseCursor::kHandCursor);
}

bool CtrlColourPicker::CanAcceptDraggedObject(ICtrlDragSource* source, VObject*) { return IsOwnDrag(source); }

bool CtrlColourPicker::DragMove(ICtrlDragSource* source, VObject*, const TPoint<int>& point, int)
{
    if (!IsOwnDrag(source)) return false;
    // Becomes -1 between the swatches, which removes the outline while the drag is still accepted.
    m_highlightedFavourite = FavouriteForPoint(point);
    Invalidate();
    return true;
}

bool CtrlColourPicker::OnDroppedObject(const TPoint<int>& point, int, VObject*, ICtrlDragSource* source)
{
    if (!IsOwnDrag(source)) return false;
    const int i = FavouriteForPoint(point);
    if (i >= 0)
    {
        // Takes the picker's current colour; the dragged object is not looked at. The swatch
        // changes even without a store, but the favourite then lasts only as long as this picker.
        // Another picker already built keeps its old swatch, because favourites are read only in
        // LoadSkin.
        PaintSwatch(*m_favouriteButtons[i], m_colour);
        if (VFoundation::VRegistry* store = VFoundation::VRegistry::GetApplicationRegistry())
            store->WriteStringForKey(KeyFor(kFavouritePrefix, i), m_colour.GetAsString(true));
    }
    // Also cleared when the drop missed every swatch.
    m_highlightedFavourite = -1;
    Invalidate();
    return true;
}

void CtrlColourPicker::DragEnded(VObject const*)
{
    // After a drop on the picker the outline is already gone and no redraw is needed; this covers
    // a drag that ends elsewhere.
    if (m_highlightedFavourite < 0) return;
    m_highlightedFavourite = -1;
    Invalidate();
}

// Nothing needs undoing, since a favourite changes only in OnDroppedObject.
void CtrlColourPicker::DragAborted(VObject const* object) { DragEnded(object); }

} // namespace VCtrl
