/*
 * Folds a panel down to its header strip and opens it again, in height or in width, at once or by
 * animation. Both ways take their goal from TargetRect and finish by telling the end callback for
 * the state reached. During an animated change m_iconic still holds the old state while
 * m_collapsing or m_expanding gives the direction; Complete then switches over. m_headerRect is
 * derived from size, state and iconic dimension, so UpdateHeaderRect must run after a change to
 * these.
 */
#include "CtrlCollapsePanel.h"

#include "Animation.h"
#include "AnimationCurves.h"
#include "CtrlRoot.h"
#include "GraphicsContext.h"
#include "GraphicsContextPath.h"
#include "GraphicsContextScopes.h"
#include "VColour.h"

namespace VCtrl {

using VFoundation::SString;

V_IMPLEMENT_CLASS(CtrlCollapsePanel, CtrlPanel)

CtrlCollapsePanel::CtrlCollapsePanel(const VObjectRef<CtrlStyle>& style, VClass* cls)
    : CtrlPanel(style, cls ? cls : TheClass())
{
}

CtrlCollapsePanel::~CtrlCollapsePanel() = default;

void CtrlCollapsePanel::Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode)
{
    VObject::Serialize(node, mode);
    const SString iconicKey("intIconicDim");
    const SString nonIconicKey("intNonIconicDim");
    const SString targetKey("iconicTarget");
    if (VFoundation::IsStoring(mode))
    {
        node.SetAttribute(iconicKey, m_iconicDimension, 20);
        // -1 stands for no open size recorded yet; TargetRect then falls back to the current one.
        node.SetAttribute(nonIconicKey, m_nonIconicDimension, -1);
        // No edge (4) has no name: it is stored as the default.
        const SString name = EdgeToString(m_iconicTarget);
        node.SetAttribute(targetKey, name.IsEmpty() ? SString("Left") : name);
        return;
    }
    // Absent keys give the same 20, -1 and Left that the storing branch names as defaults.
    m_iconicDimension = node.HasAttributeNamed(iconicKey) ? node.GetAttribute<int>(iconicKey) : 20;
    m_nonIconicDimension = node.HasAttributeNamed(nonIconicKey) ? node.GetAttribute<int>(nonIconicKey) : -1;
    SString target;
    m_iconicTarget = node.GetAttributeAsStringIfExists(targetKey, target) ? StringToEdge(target) : Left;
    // The strip depends on the values just read, so it is computed last.
    UpdateHeaderRect();
}

void CtrlCollapsePanel::SetRect(int x, int y, int width, int height)
{
    CtrlPanel::SetRect(x, y, width, height);
    UpdateHeaderRect();
}

// The strip lies along the top, except for a panel folded in width, where it fills the left side.
// With dimension 20, a 200 x 100 panel that folds in width has {0, 0, 200, 20} when open; folded
// to 20 x 100 it has {0, 0, 20, 100}.
void CtrlCollapsePanel::UpdateHeaderRect()
{
    if (CollapsesInHeight() || (CollapsesInWidth() && !m_iconic))
        m_headerRect = {0, 0, Width(), m_iconicDimension};
    else if (CollapsesInWidth())
        m_headerRect = {0, 0, m_iconicDimension, Height()};
}

// Only the folding dimension changes; the position and the other dimension stay. With iconic 20
// and open 200, a panel folding in height goes to height 20 or 200 at its present width.
TRect<int> CtrlCollapsePanel::TargetRect(bool iconic) const
{
    int d = iconic ? m_iconicDimension : m_nonIconicDimension;
    // Never given a size to open to: it keeps the one it has.
    if (!iconic && d < 0) d = CollapsesInHeight() ? Height() : Width();
    if (CollapsesInHeight()) return {X(), Y(), Width(), d};
    if (CollapsesInWidth()) return {X(), Y(), d, Height()};
    return {0, 0, 0, 0};
}

void CtrlCollapsePanel::Complete(bool iconic)
{
    m_iconic = iconic;
    m_collapsing = false;
    m_expanding = false;
    // The last resize ran under the old state, so the strip has to be laid out again for the new
    // one.
    UpdateHeaderRect();
    const Notification& told = iconic ? m_collapseEnd : m_expandEnd;
    if (told) told(this);
    Invalidate();
}

void CtrlCollapsePanel::SetIconicState(bool iconic)
{
    if (!m_iconic && m_collapseStart) m_collapseStart(this);
    const TRect<int> target = TargetRect(iconic);
    // Switched before the resize, so that a header computed during it already has the new state's
    // shape.
    m_iconic = iconic;
    m_collapsing = false;
    m_expanding = false;
    SetRect(target);
    const Notification& told = iconic ? m_collapseEnd : m_expandEnd;
    if (told) told(this);
}

void CtrlCollapsePanel::SetIconicStateAnimated(bool iconic, float durationMs, std::function<float(float)> curve,
                                               std::function<void(Animation const*)> end)
{
    // A change under way is replaced, so that each change ends (and is told)
    // once, and a panel caught mid-way keeps the open size it had.
    const bool underWay = m_collapsing || m_expanding;
    DropAnimation();
    m_collapsing = iconic;
    m_expanding = !iconic;
    // The open size is noted only from a fully open panel at rest. A panel 200 wide, caught at 120
    // on its way down, still opens to 200 later.
    if (iconic && !underWay && !m_iconic) m_nonIconicDimension = CollapsesInHeight() ? Height() : Width();
    if (!m_iconic && m_collapseStart) m_collapseStart(this);
    const TRect<int> target = TargetRect(iconic);
    CtrlRoot* root = GetRoot();
    // Without a root there is nothing to run the animation, so the change happens at once and the
    // end function gets null instead of an animation.
    if (!root)
    {
        SetRect(target);
        Complete(iconic);
        if (end) end(nullptr);
        return;
    }
    auto animation = std::make_shared<CtrlBoundsAnimation>(this, target, durationMs, std::move(curve));
    animation->SetEndFunction([this, iconic, end](Animation const* a) {
        // Forgotten before the callbacks run, so that one starting a new change does not try to
        // remove this finished animation.
        m_animation.reset();
        Complete(iconic);
        if (end) end(a);
    });
    m_animation = animation;
    root->AddAnimation(animation);
}

void CtrlCollapsePanel::DropAnimation()
{
    // m_animation is a weak reference: an animation that has already gone needs no removal.
    const std::shared_ptr<Animation> running = m_animation.lock();
    m_animation.reset();
    if (!running) return;
    if (CtrlRoot* root = GetRoot()) root->RemoveAnimation(running);
}

bool CtrlCollapsePanel::OnMouseLButtonDblClick(const TPoint<int>& point, int modifiers)
{
    if (ChildAtRelativePoint(point)) return CtrlPanel::OnMouseLButtonDblClick(point, modifiers);
    // Copied first, because without a root the toggle below completes at once and flips m_iconic.
    const bool wasIconic = m_iconic;
    const TRect<int>& h = m_headerRect;
    // Near edges count as inside, far edges do not: in a strip 20 high, y = 19 hits and y = 20
    // misses.
    const bool inHeader = point.x >= h.x && point.x < h.x + h.width && point.y >= h.y && point.y < h.y + h.height;
    if (inHeader) SetIconicStateAnimated(!m_iconic, kToggleMs, &AnimationCurves::Logarithmic, nullptr);
    // A folded panel answers for itself; an open one also hands the click to the base, even after
    // a hit on the header.
    if (wasIconic) return inHeader;
    return CtrlPanel::OnMouseLButtonDblClick(point, modifiers);
}

void CtrlCollapsePanel::Draw(GraphicsContext& context)
{
    DrawLayer(context, 0);
    DrawLayer(context, 1);
}

void CtrlCollapsePanel::DrawLayer(GraphicsContext& context, int layer)
{
    if (layer == 0)
        DrawCollapseBackground(context);
    else
        DrawChildren(context);
}

void CtrlCollapsePanel::DrawCollapseBackground(GraphicsContext& context)
{
    const SColour fill = CtrlStyle::GetColour(this, CtrlStyle::colFill, SColour(VColour::StandardControlBackground()));
    const SColour header =
        CtrlStyle::GetColour(this, CtrlStyle::colAltFill, SColour(VColour::StandardControlHighlight()));
    const SColour border = CtrlStyle::GetColour(this, CtrlStyle::colBorder, SColour(VColour::StandardControlBorder()));
    const float borderWidth = CtrlStyle::GetBorderWidth(this, 1.0f);
    const float radius = CtrlStyle::GetRounding(this, 0.0f);
    bool corners[4]; // top left, top right, bottom left, bottom right
    CtrlStyle::GetRoundingOptions(this, corners);

    AutoGraphicsContextPath outline(context);
    AutoGraphicsContextPath strip(context);
    const auto o = outline.m_path.lock();
    const auto s = strip.m_path.lock();
    // The paths are held weakly by their scopes; if either is missing, nothing is drawn.
    if (!o || !s) return;
    o->AddRoundedRect(GetBoundsAsGraphicsRect(true), radius, corners);
    bool headerCorners[4] = {corners[0], corners[1], corners[2], corners[3]};
    // When folded, the strip's two bottom corners are drawn square whatever the style says.
    if (m_iconic) headerCorners[2] = headerCorners[3] = false;
    const GraphicsRect headerRect(static_cast<float>(m_headerRect.x), static_cast<float>(m_headerRect.y),
                                  static_cast<float>(m_headerRect.width), static_cast<float>(m_headerRect.height));
    s->AddRoundedRect(headerRect, radius, headerCorners);
    context.DrawPathSolid(outline.m_path, fill);
    context.DrawPathSolid(strip.m_path, header);

    const SString& title = GetDisplayName();
    if (!title.IsEmpty())
    {
        // Saved so that the rotation below ends with the title and does not turn the border.
        context.SaveState();
        GraphicsRect area = CtrlStyle::ComputeTextRect(this, headerRect);
        if (m_iconic && !CollapsesInHeight())
        {
            // Sideways the title reads upwards along the strip.
            const float hh = static_cast<float>(m_headerRect.height);
            // The area lies just below the pivot (0, hh) and turns onto the strip. For a strip 20
            // wide and 200 high it is (0, 200, 200, 20), so the title has the full 200 to run
            // along.
            area = GraphicsRect(0.0f, hh, hh, static_cast<float>(m_headerRect.width));
            context.SetRotation(-90.0f, GraphicsPoint(0.0f, hh));
        }
        const auto hAlign = static_cast<GraphicsContext::eStringHorizontalAlignment>(
            CtrlStyle::GetHorizontalTextAlignment(this, GraphicsContext::kAlignHCenter));
        const auto vAlign = static_cast<GraphicsContext::eStringVerticalAlignment>(
            CtrlStyle::GetVerticalTextAlignment(this, GraphicsContext::kAlignVCenter));
        const SColour text = CtrlStyle::GetColour(this, CtrlStyle::colText, SColour(VColour::StandardControlText()));
        context.DrawText(area, title, text, CtrlStyle::GetFont(this, CtrlStyle::font), hAlign, vAlign);
        context.RestoreState();
    }
    // Drawn last, so that neither the fill nor the header strip covers the border.
    context.DrawPath(outline.m_path, border, borderWidth, GraphicsContext::kLineStyleSolid);
}

} // namespace VCtrl
