/*
 * Lays out and draws a name beside each visible, named child, then draws the children on top. The
 * label layer carries a cache name and the child layer an empty one, so whatever alters the
 * labels' look must drop the cached images, as the position setter and the two child-array
 * overrides do. Label objects live in a map keyed by child and are refilled on each drawing of the
 * label layer.
 */
#include "CtrlLabeller.h"

#include "GraphicsContext.h"
#include "VColour.h"

#include <algorithm>

namespace VCtrl {

using VFoundation::SString;

V_IMPLEMENT_CLASS(CtrlLabeller, Ctrl)

CtrlLabeller::CtrlLabeller(VClass* cls) : Ctrl(VObjectRef<CtrlStyle>(), cls ? cls : TheClass()) {}

CtrlLabeller::~CtrlLabeller() = default;

// The order of the names has to match the numbers of TextPosition, because ToString looks a
// position up by its number.
std::map<int, SString> CtrlLabeller::CreateTextPositionMap() { return NameMapFromList("Above, Below, Left, Right"); }

namespace {

const std::map<int, SString>& PositionNames()
{
    // Built at the first lookup and kept, so later conversions do not parse the list again.
    static const std::map<int, SString> names = CtrlLabeller::CreateTextPositionMap();
    return names;
}

} // namespace

CtrlLabeller::TextPosition CtrlLabeller::StringToTextPosition(const SString& name)
{
    return static_cast<TextPosition>(ValueForName(PositionNames(), name));
}

SString CtrlLabeller::ToString(TextPosition position)
{
    // A position outside the map gives an empty string, which Serialize takes as its sign to write
    // the default.
    const auto found = PositionNames().find(position);
    return found == PositionNames().end() ? SString() : found->second;
}

void CtrlLabeller::Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode)
{
    VObject::Serialize(node, mode);
    const SString positionKey("enumTextPosition");
    const SString offsetKey("intTextOffset");
    if (VFoundation::IsStoring(mode))
    {
        // A position of no name (4) is stored as the default.
        const SString name = ToString(m_textPosition);
        node.SetAttribute(positionKey, name.IsEmpty() ? SString("Below") : name);
        node.SetAttribute(offsetKey, m_textOffset, 2);
        return;
    }
    // Preset, so a node without the key loads as Below. A key with an unknown name does not fall
    // back: it loads as the nameless value 4.
    SString name("Below");
    node.GetAttributeAsStringIfExists(positionKey, name);
    m_textPosition = StringToTextPosition(name);
    m_textOffset = node.HasAttributeNamed(offsetKey) ? node.GetAttribute<int>(offsetKey) : 2;
}

void CtrlLabeller::SetTextPosition(TextPosition position)
{
    m_textPosition = position;
    ClearCachedImages();
    Invalidate();
}

bool CtrlLabeller::AddChildToArrayOnly(Ctrl* child)
{
    const bool added = Ctrl::AddChildToArrayOnly(child);
    // The array decides which labels exist, so the images go after the base call whatever it
    // returned.
    ClearCachedImages();
    return added;
}

bool CtrlLabeller::RemoveChildFromArrayOnly(Ctrl* child)
{
    const bool removed = Ctrl::RemoveChildFromArrayOnly(child);
    ClearCachedImages();
    return removed;
}

void CtrlLabeller::Draw(GraphicsContext& context)
{
    DrawLayer(context, 0);
    DrawLayer(context, 1);
}

void CtrlLabeller::DrawLayer(GraphicsContext& context, int layer)
{
    if (layer == 0)
        DrawChildLabels(context);
    else
        DrawChildren(context);
}

Ctrl::LayerStateInfo CtrlLabeller::GetLayerStateInfo() const
{
    const SString description = GetDefaultLayerStateInfoDescription();
    // With no child array there is nothing to label or draw, so not even the empty-named second
    // layer is listed.
    if (description.IsEmpty() || !GetChildCtrlArray()) return {};
    const TRect<int> bounds(0, 0, Width(), Height());
    return {{description, bounds}, {SString(), bounds}};
}

// The map keeps ownership; callers get a pointer to look at and must not delete it.
const LayoutString* CtrlLabeller::GetCachedLabel(const Ctrl* child) const
{
    const auto found = m_labelCache.find(child);
    return found == m_labelCache.end() ? nullptr : found->second.get();
}

void CtrlLabeller::DrawChildLabels(GraphicsContext& context)
{
    if (!GetChildCtrlArray()) return;
    // Font, colour and alignment come from the labeller's own style, not from the children, and
    // are read once for the whole pass.
    const VObjectRef<VFont> font = CtrlStyle::GetFont(this, CtrlStyle::font);
    const SColour colour = CtrlStyle::GetColour(this, CtrlStyle::colText, SColour(VColour::StandardControlText()));
    const auto h = static_cast<uint8_t>(CtrlStyle::GetHorizontalTextAlignment(this, GraphicsContext::kAlignHCenter));
    for (const auto& child : Children())
    {
        if (!child || !child->IsVisible()) continue;
        const SString& name = child->GetDisplayName();
        if (name.IsEmpty()) continue;
        // Without a font the extent counts as zero, which leaves a box of 2 by 20.
        const TSize<int> extent = font ? context.GetTextExtent(name, *font) : TSize<int>(0, 0);
        // The box is two pixels wider than the text and at least 20 high: a text of 40 by 14 gets
        // 42 by 20.
        const float bw = static_cast<float>(extent.width + 2);
        const float bh = static_cast<float>(std::max(extent.height, 20));
        const TRect<int>& r = child->GetRect();
        const float offset = static_cast<float>(m_textOffset);
        float x = 0.0f;
        float y = 0.0f;
        uint8_t hAlign = h;
        uint8_t vAlign = GraphicsContext::kAlignVCenter;
        switch (m_textPosition)
        {
        // For a child at (100, 50) of 40 by 40, a box of 42 by 20 and offset 2, the box goes to
        // (99, 28). Bottom alignment puts the text at the edge nearest the child, so the spare
        // height does not widen the gap.
        case Above:
            x = static_cast<float>(r.x + r.width / 2) - 0.5f * bw;
            y = static_cast<float>(r.y) - bh - offset;
            vAlign = GraphicsContext::kAlignBottom;
            break;
        case Below:
            x = static_cast<float>(r.x + r.width / 2) - 0.5f * bw;
            y = static_cast<float>(r.y + r.height) + offset;
            vAlign = GraphicsContext::kAlignTop;
            break;
        // The same child puts the box at (56, 60). Here and for Right the style's horizontal
        // alignment is overridden, so that the text starts or ends next to the child.
        case Left:
            x = static_cast<float>(r.x) - bw - offset;
            y = static_cast<float>(r.y + r.height / 2) - 0.5f * bh;
            hAlign = GraphicsContext::kAlignRight;
            break;
        case Right:
            x = static_cast<float>(r.x + r.width) + offset;
            y = static_cast<float>(r.y + r.height / 2) - 0.5f * bh;
            hAlign = GraphicsContext::kAlignLeft;
            break;
        default: break;
        }
        // Indexing adds an empty entry for a child not seen before; the object is then made once
        // and reused. All its properties are set below on each pass, so nothing from an earlier
        // layout shows through.
        std::unique_ptr<LayoutString>& label = m_labelCache[child.get()];
        if (!label) label = std::make_unique<LayoutString>();
        label->SetString(name);
        label->SetColour(colour);
        label->SetFont(font);
        label->SetHAlignment(hAlign);
        label->SetVAlignment(vAlign);
        label->SetBounds(GraphicsSize(bw, bh));
        context.DrawText(*label, GraphicsPoint(x, y));
    }
}

} // namespace VCtrl
