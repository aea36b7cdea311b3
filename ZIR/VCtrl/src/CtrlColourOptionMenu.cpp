/*
 * Lays out a row of colour swatches, tracks the one under the mouse and hands its colour on when
 * the row fires. The rects are stored relative to the text area and shifted by m_textRect on every
 * read, so hit test and painting use the same places. Mouse moves set m_hoveredSwatch, which Draw
 * highlights and FireEvent turns into a VColour. The menu class builds such rows and holds the
 * index-to-colour table that fills the default one.
 */
#include "CtrlColourOptionMenu.h"

#include "GraphicsContext.h"
#include "VColour.h"

namespace VCtrl {

V_IMPLEMENT_CLASS(CtrlColourOptionMenu, CtrlOptionMenu)
V_IMPLEMENT_CLASS(CtrlColourOptionMenuItem, CtrlOptionMenuItem)

namespace {

constexpr int kSwatch = 12;
// Distance from one swatch to the next: 12 of colour and a gap of 2 that belongs to no swatch.
constexpr int kGrid = 14;
constexpr int kPaletteSize = 32;

std::vector<SColour> StandardPalette()
{
    std::vector<SColour> colours;
    colours.reserve(kPaletteSize);
    // Index 0 is transparent, so the first swatch of the standard row is drawn as a cross.
    for (int i = 0; i < kPaletteSize; ++i) colours.push_back(CtrlColourOptionMenu::GetColourFromIndex(i));
    return colours;
}

} // namespace

// --- The swatch row -----------------------------------------------------------------------

CtrlColourOptionMenuItem::CtrlColourOptionMenuItem() : CtrlColourOptionMenuItem(StandardPalette(), 4, 8) {}

CtrlColourOptionMenuItem::CtrlColourOptionMenuItem(const std::vector<SColour>& colours, unsigned rows,
                                                   unsigned columns)
    : CtrlOptionMenuItem(TheClass()), m_swatchColours(colours), m_rowCount(rows), m_columnCount(columns)
{
    LayOutSwatches();
}

CtrlColourOptionMenuItem::~CtrlColourOptionMenuItem() = default;

void CtrlColourOptionMenuItem::LayOutSwatches()
{
    // A column count of 0 would divide by zero below, so it lays out as a single column. With 8
    // columns, swatch 10 falls in column 2 of row 1: x = 2 + 14 * 2 = 30, y = 2 + 14 * 1 = 16.
    const unsigned columns = m_columnCount > 0 ? m_columnCount : 1;
    m_swatchRects.clear();
    m_swatchRects.reserve(m_swatchColours.size());
    for (size_t k = 0; k < m_swatchColours.size(); ++k)
        m_swatchRects.emplace_back(2 + kGrid * static_cast<int>(k % columns), 2 + kGrid * static_cast<int>(k / columns),
                                   kSwatch, kSwatch);
}

TRect<int> CtrlColourOptionMenuItem::GetSwatchRect(size_t index) const
{
    // at() throws for an index past the last swatch.
    const TRect<int>& r = m_swatchRects.at(index);
    return {r.x + m_textRect.x, r.y + m_textRect.y, r.width, r.height};
}

TSize<int> CtrlColourOptionMenuItem::GetRequestedTextSize() const
{
    // The standard 4 rows of 8 ask for 8 * 14 + 6 = 118 by 4 * 14 + 2 = 58.
    return {static_cast<int>(m_columnCount) * kGrid + 6, static_cast<int>(m_rowCount) * kGrid + 2};
}

bool CtrlColourOptionMenuItem::OnMouseMove(const TPoint<int>& point, int)
{
    // Cleared first, so that a move into a gap drops the old hover and a click there fires
    // nothing.
    m_hoveredSwatch = -1;
    for (size_t k = 0; k < m_swatchRects.size(); ++k)
    {
        const TRect<int> r = GetSwatchRect(k);
        if (point.x >= r.x && point.x < r.Right() && point.y >= r.y && point.y < r.Bottom())
        {
            m_hoveredSwatch = static_cast<int>(k);
            break;
        }
    }
    Invalidate();
    return true;
}

void CtrlColourOptionMenuItem::Draw(GraphicsContext& context)
{
    constexpr auto solid = GraphicsContext::kLineStyleSolid;
    const SColour transparent(VColour::Transparent());
    const SColour red(VColour::Red());
    for (size_t k = 0; k < m_swatchRects.size(); ++k)
    {
        const TRect<int> r = GetSwatchRect(k);
        if (m_swatchColours[k] == transparent)
        {
            // No colour: a red cross.
            context.SaveState();
            // The clip keeps the strokes inside the swatch; RestoreState lifts it again before the
            // border is drawn.
            context.SetClipRect(r);
            context.DrawLine(r.x, r.y, r.x + r.width - 1, r.y + r.height - 1, red, 1.0f, solid);
            context.DrawLine(r.x, r.y + r.height - 1, r.x + r.width - 1, r.y, red, 1.0f, solid);
            context.RestoreState();
        }
        else
        {
            context.DrawRectSolid(r, m_swatchColours[k]);
        }
        context.DrawRect(r, SColour(0, 0, 0, 255), 1.0f, solid);
        // Translucent white, drawn last, lightens the hovered swatch and leaves its colour
        // recognisable.
        if (static_cast<int>(k) == m_hoveredSwatch) context.DrawRectSolid(r, SColour(255, 255, 255, 120));
    }
}

void CtrlColourOptionMenuItem::FireEvent()
{
    if (m_hoveredSwatch < 0 || static_cast<size_t>(m_hoveredSwatch) >= m_swatchColours.size()) return;
    // This reference holds the colour until the function returns, so it outlives the delivery of
    // the event.
    const VObjectRef<VColour> colour =
        VFoundation::MakeRef<VColour>(m_swatchColours[static_cast<size_t>(m_hoveredSwatch)]);
    SValue value;
    value.SetValueToObject(colour.get());
    if (m_callback)
    {
        CtrlEvent event(this, CtrlEvent::eCustom, TPoint<int>(0, 0), 0);
        event.SetUserValue(value);
        // The copy keeps the callable alive if the handler replaces m_callback during the call.
        // With a callback set, m_event is not sent, so a click is reported by one route only.
        const EventFunction callback = m_callback;
        callback(event);
        return;
    }
    m_event.SetUserValue(value);
    m_event.SendEvent();
}

// --- The menu -----------------------------------------------------------------------------

CtrlColourOptionMenu::CtrlColourOptionMenu(const VObjectRef<CtrlOptionMenuStyle>& style)
    : CtrlOptionMenu(style, TheClass())
{
}

CtrlColourOptionMenu::~CtrlColourOptionMenu() = default;

void CtrlColourOptionMenu::AddColourMenuItem(const std::vector<SColour>& colours, unsigned rows, unsigned columns,
                                             EventFunction callback)
{
    auto item = VFoundation::MakeRef<CtrlColourOptionMenuItem>(colours, rows, columns);
    item->Initialize(true, VFoundation::SString(), std::move(callback), nullptr);
    AddItem(VObjectRefCast<CtrlOptionMenuItem>(item));
}

SColour CtrlColourOptionMenu::GetColourFromIndex(int index)
{
    using C = VColour;
    // Holds accessor functions, not colours: a colour is fetched only when its index is asked for.
    // The order fixes both the index and the place in the standard row.
    static VColour& (*const palette[kPaletteSize])() = {
        &C::Transparent, &C::Azure,   &C::Red,       &C::Green,     &C::Blue,    &C::Beige,   &C::Magenta, &C::Chartreuse,
        &C::Cyan,        &C::Lavender, &C::LightBlue, &C::Gold,      &C::Grey,    &C::LightGrey, &C::DarkGrey, &C::Silver,
        &C::Slate,       &C::Maroon,  &C::Mauve,     &C::PaleGreen, &C::Pink,    &C::Purple,  &C::Fuchsia, &C::Lime,
        &C::Olive,       &C::Yellow,  &C::Navy,      &C::Teal,      &C::Aqua,    &C::Orange,  &C::Turquoise, &C::VendrasilBlue,
    };
    if (index < 0 || index >= kPaletteSize) return SColour(C::Transparent());
    return SColour(palette[index]());
}

} // namespace VCtrl
