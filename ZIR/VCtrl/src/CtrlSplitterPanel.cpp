/*
 * Lays out two panes on either side of a draggable bar, whose own rectangle is the record of the
 * split. The position changes through MoveBar or a bounds animation, and UpdateAllControls derives
 * both pane rectangles from the bar. GetClampedSplitterPosition limits a position by the pane
 * settings and the present extent, so the panel needs its size first. A press on the bar makes the
 * panel modal, and the panel's own mouse handlers carry the drag from there. StorePosition and
 * ReadStateFromRegistry keep the position under the auto-save name.
 */
#include "CtrlSplitterPanel.h"

#include "Animation.h"
#include "CtrlEvent.h"
#include "CtrlRoot.h"
#include "CtrlStyle.h"
#include "CtrlValueKeys.h"
#include "GraphicsContext.h"
#include "VColour.h"
#include "VLog.h"
#include "VMouse.h"
#include "VMouseCursor.h"
#include "VRegistry.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace VCtrl {

V_IMPLEMENT_CLASS(SplitterPanelRenderer, GraphicsRenderer)
V_IMPLEMENT_CLASS(CtrlSplitterPanel, CtrlPanel)

using VFoundation::SString;

// --- The bar's renderer ---------------------------------------------------------

SplitterPanelRenderer::SplitterPanelRenderer(VFoundation::VClass* cls) : GraphicsRenderer(cls ? cls : TheClass()) {}

SplitterPanelRenderer* SplitterPanelRenderer::SharedRenderer()
{
    return static_cast<SplitterPanelRenderer*>(VFoundation::VClass::Singleton(TheClass()));
}

bool SplitterPanelRenderer::CanRenderClass(const VFoundation::VClass* cls) const
{
    return cls && cls->IsSubClassOfClass(CtrlPanel::TheClass());
}

void SplitterPanelRenderer::Draw(GraphicsContext& context, Ctrl* control)
{
    if (!control) return;
    GraphicsRenderer::Draw(context, control);
    const SColour grip = CtrlStyle::GetColour(control, CtrlStyle::colAltBorder, VColour::White());
    const int w = control->Width();
    const int h = control->Height();
    constexpr int kDots = 7;
    constexpr int kPitch = 6;
    // Seven dots at a pitch of 6, each 4 wide, span 6 * 6 + 4 = 40 pixels, so the row starts 20
    // before the middle. On a bar 100 wide they begin at 30 and the last ends at 70.
    constexpr int kDot = 4;
    if (w > h) {
        if (h < kDot) return;
        for (int i = 0; i < kDots; ++i) context.DrawRectSolid(w / 2 - 20 + i * kPitch, h / 2 - 2, kDot, kDot, grip);
        return;
    }
    if (w < kDot) return;
    for (int i = 0; i < kDots; ++i) context.DrawRectSolid(w / 2 - 2, h / 2 - 20 + i * kPitch, kDot, kDot, grip);
}

// --- The panel --------------------------------------------------------------------

namespace {

void ShowCursor(VMouseCursor::eCursorType type) { VMouse::SetCursor(VMouseCursor::SystemCursor(type)); }

VObjectRef<CtrlStyle> BarStyle()
{
    // A registered style of this name wins over the one built below. Serialize stores the bar's
    // style by object name, so the fallback carries the same name.
    if (VObjectRef<CtrlStyle> shared = CtrlStyle::FindStyleWithName(SString(CtrlSplitterPanel::kBarStyleName)))
        return shared;
    auto style = VFoundation::MakeRef<CtrlStyle>();
    style->SetObjectName(SString(CtrlSplitterPanel::kBarStyleName));
    const SColour border = static_cast<const SColour&>(VColour::StandardControlBorder());
    style->SetAttribute(CtrlStyle::colBorder, border);
    style->SetAttribute(CtrlStyle::colFill, border.GetLighterCopy(0.2f));
    style->SetAttribute(CtrlStyle::colAltBorder, static_cast<const SColour&>(VColour::White()));
    style->SetAttribute(CtrlStyle::optDrawShadow, false);
    style->SetAttribute(CtrlStyle::realCornerRounding, 0.0f);
    return style;
}

// Gives SplitterPanel0 and SplitterPanel1. SetContent puts these names on the panes and Serialize
// looks the children up by them.
SString PaneName(unsigned index) { return SString(("SplitterPanel" + std::to_string(index)).c_str()); }

} // namespace

CtrlSplitterPanel::CtrlSplitterPanel(const VObjectRef<CtrlStyle>& style, VClass* cls)
    : CtrlPanel(style, cls ? cls : TheClass())
{
    m_bar = CtrlPanel::NewTyped();
    m_bar->SetRenderer(SplitterPanelRenderer::SharedRenderer());
    m_bar->SetStyle(BarStyle());
    m_bar->SetName(SString("Splitter"));
    // With the default thickness of 5 the bar starts at -5, -5. SetRect takes a negative
    // coordinate as the sign that the bar was never placed, and centres it.
    m_bar->Init(0, {-m_thickness, -m_thickness, 100, m_thickness}, this);
    m_bar->SetDynamicCtrl(true);
    // The listeners hold a bare pointer to the panel, while the bar is reference counted and may
    // be held elsewhere; the destructor therefore removes them.
    m_bar->SetListener(CtrlEvent::eMouseLButtonDown, [this](const CtrlEvent&) { BarPressed(); });
    m_bar->SetListener(CtrlEvent::eMouseLButtonUp, [this](const CtrlEvent&) { BarReleased(); });
    m_bar->SetListener(CtrlEvent::eMouseLButtonDblClick, [this](const CtrlEvent&) {
        if (m_locked) return;
        InvertCollapseStatus();
    });
    m_bar->SetListener(CtrlEvent::eMouseEntered, [this](const CtrlEvent&) { BarEntered(); });
    m_bar->SetListener(CtrlEvent::eMouseExited, [this](const CtrlEvent&) { BarExited(); });
    AllocateDefaultPanel(kFirstPane);
    AllocateDefaultPanel(kSecondPane);
}

CtrlSplitterPanel::~CtrlSplitterPanel()
{
    // The store comes before the stop: StopAnimation clears the animation target, and a panel
    // closed in mid-toggle would then save the bar's passing position.
    StorePosition();
    StopAnimation();
    m_bar->RemoveAllListeners();
}

VObjectRef<CtrlStyle> CtrlSplitterPanel::GetClassStyle()
{
    auto s = VFoundation::MakeRef<CtrlStyle>();
    s->SetAttribute(CtrlStyle::optDrawBorder, true);
    s->SetAttribute(CtrlStyle::optDrawShadow, false);
    return s;
}

// Puts an invisible placeholder into a pane, removing old content only while it is still a child
// of this panel. The 10 by 10 size is provisional: nothing is laid out here, so on a placed panel
// UpdateAllControls has to follow, as in Serialize.
void CtrlSplitterPanel::AllocateDefaultPanel(unsigned index)
{
    if (index > kSecondPane) return;
    Pane& pane = m_panes[index];
    if (pane.content && pane.content->IsChildOf(this)) RemoveChild(pane.content.get());
    VObjectRef<CtrlPanel> panel = CtrlPanel::NewTyped();
    panel->Init(0, {0, 0, 10, 10}, this);
    panel->SetStyle(CtrlStyle::GetInvisibleStyle());
    panel->SetDynamicCtrl(true);
    pane.content = panel;
}

void CtrlSplitterPanel::SetContent(unsigned index, Ctrl* content)
{
    if (!content || index > kSecondPane) return;
    Pane& pane = m_panes[index];
    // Holds the new content through the removal below: if it sat inside the old content, dropping
    // that could release the last reference to it.
    const VObjectRef<Ctrl> keep(content);
    if (pane.content && pane.content.get() != content && pane.content->GetParent())
        pane.content->GetParent()->RemoveChild(pane.content.get());
    pane.content = content;
    if (!content->IsChildOf(this)) content->SetParent(this);
    content->SetDisplayName(PaneName(index));
    UpdateAllControls();
}

// --- Geometry ----------------------------------------------------------------------

int CtrlSplitterPanel::GetSplitterPosition() const { return m_vertical ? m_bar->Y() : m_bar->X(); }

// Applies the second pane's limit, then the first's, then the first's maximum, so a later rule
// overrides an earlier one where they conflict. With a travel of 400 and minimums of 60 and 100,
// 330 becomes 300, while 360 is past the halfway mark of 350 and snaps to 400. At the other end 40
// becomes 60 and 20 snaps to 0. Without snapping, the bar stops at the minimum.
int CtrlSplitterPanel::GetClampedSplitterPosition(int p) const
{
    const int travel = Travel();
    const int min0 = static_cast<int>(m_panes[0].minimum);
    const int min1 = static_cast<int>(m_panes[1].minimum);
    if (p > travel - min1) p = (m_panes[1].snaps && p > travel - min1 / 2) ? travel : travel - min1;
    if (p < min0) p = (m_panes[0].snaps && p < min0 / 2) ? 0 : min0;
    if (m_panes[0].maximum != -1 && p > m_panes[0].maximum) p = m_panes[0].maximum;
    return p;
}

void CtrlSplitterPanel::MoveBar(int position)
{
    if (m_vertical)
        m_bar->SetRect(0, position, m_bar->Width(), m_bar->Height());
    else
        m_bar->SetRect(position, 0, m_bar->Width(), m_bar->Height());
}

void CtrlSplitterPanel::ResizeBar()
{
    if (m_vertical)
        m_bar->SetRect(m_bar->X(), m_bar->Y(), Width(), m_thickness);
    else
        m_bar->SetRect(m_bar->X(), m_bar->Y(), m_thickness, Height());
}

// The panes take what the bar leaves: in a vertical panel 405 high with a bar of 5 at 300, the
// first is 300 high and the second gets 100 from 305. A bar beyond the edge gives a size of 0, not
// a negative one.
void CtrlSplitterPanel::UpdateAllControls()
{
    const int w = Width();
    const int h = Height();
    Ctrl* first = m_panes[0].content.get();
    Ctrl* second = m_panes[1].content.get();
    const TRect<int>& bar = m_bar->GetRect();
    if (m_vertical) {
        if (first) first->SetRect(0, 0, w, std::max(0, bar.y));
        if (second) second->SetRect(0, bar.y + bar.height, w, std::max(0, h - (bar.y + bar.height)));
    } else {
        if (first) first->SetRect(0, 0, std::max(0, bar.x), h);
        if (second) second->SetRect(bar.x + bar.width, 0, std::max(0, w - (bar.x + bar.width)), h);
    }
    m_bar->SetVisible(true);
    for (Ctrl* content : {first, second})
        if (content) content->SetVisible((m_vertical ? content->Height() : content->Width()) != 0);
    Invalidate();
}

void CtrlSplitterPanel::StopAnimation()
{
    if (!m_animation) return;
    if (CtrlRoot* root = GetRoot()) root->RemoveAnimation(m_animation);
    m_animation = nullptr;
    // Cleared together with the animation: a target left behind would make StorePosition write a
    // place the bar never reached.
    m_animationTarget.reset();
}

void CtrlSplitterPanel::AnimateBar(int position, bool update, std::function<void(Animation const*)> ended)
{
    StopAnimation();
    CtrlRoot* root = GetRoot();
    // With no root there is nothing to run the animation, so the bar jumps. The callback still
    // runs but gets null.
    if (!root) {
        MoveBar(position);
        if (update) UpdateAllControls();
        if (ended) ended(nullptr);
        return;
    }
    TRect<int> target = m_bar->GetRect();
    (m_vertical ? target.y : target.x) = position;
    auto animation = std::make_shared<CtrlBoundsAnimation>(m_bar.get(), target, kToggleMs, &AnimationCurves::Linear);
    // The animation may outlive the panel: it reaches back only while the
    // panel lives.
    const std::weak_ptr<Ctrl* const> self = WeakSelf();
    if (update)
        animation->SetFrameAdvanceFunction([this, self](Animation const*, float) {
            if (!self.expired()) UpdateAllControls();
        });
    animation->SetEndFunction([this, self, ended = std::move(ended)](Animation const* done) {
        if (self.expired()) return;
        // Both are cleared before the callback, so that it can start another animation without
        // these lines wiping out the new state.
        m_animation = nullptr;
        m_animationTarget.reset();
        if (ended) ended(done);
    });
    m_animation = animation;
    m_animationTarget = position;
    root->AddAnimation(animation);
}

void CtrlSplitterPanel::SetSplitterPosition(int position, bool clamp, bool update, bool animated)
{
    if (clamp) position = GetClampedSplitterPosition(position);
    if (animated) {
        AnimateBar(position, update, nullptr);
        return;
    }
    StopAnimation();
    MoveBar(position);
    if (update) UpdateAllControls();
}

void CtrlSplitterPanel::SetSplitterPositionAnimated(int position, bool clamp,
                                                    std::function<void(Animation const*)> ended)
{
    if (clamp) position = GetClampedSplitterPosition(position);
    AnimateBar(position, true, std::move(ended));
}

void CtrlSplitterPanel::SetSplitterDimension(int thickness, bool update)
{
    m_thickness = std::max(1, thickness);
    ResizeBar();
    if (update) UpdateAllControls();
}

// The clamp measures travel as extent less thickness, so the thickness is set first. MoveBar keeps
// the bar's size, so the resize comes before it.
void CtrlSplitterPanel::UpdateSplitter(int position, int thickness)
{
    m_thickness = std::max(1, thickness);
    ResizeBar();
    MoveBar(GetClampedSplitterPosition(position));
    UpdateAllControls();
}

void CtrlSplitterPanel::SetIsVertical(bool vertical)
{
    m_vertical = vertical;
    // Centred by the thickness the bar is about to have along the new axis,
    // not by its old shape (which for a turned bar is the whole width).
    UpdateSplitter((Extent() - m_thickness) / 2, m_thickness);
}

void CtrlSplitterPanel::SetRect(int x, int y, int width, int height)
{
    // Both are read before the base class changes the size, since Extent follows the current one.
    // With an old extent of 400, the bar at 300 and a new extent of 500, a locked panel puts the
    // bar at 500 - (400 - 300) = 400.
    const int oldExtent = Extent();
    const int oldPosition = GetSplitterPosition();
    const bool neverPlaced = m_bar->X() < 0 || m_bar->Y() < 0;
    CtrlPanel::SetRect(x, y, width, height);
    int position = oldPosition;
    if (neverPlaced)
        position = (Extent() - (m_vertical ? m_bar->Height() : m_bar->Width())) / 2;
    else if (m_locked || m_doubleClickCollapses1)
        position = Extent() - (oldExtent - oldPosition);
    UpdateSplitter(position, m_thickness);
}

// --- Limits and names --------------------------------------------------------------

void CtrlSplitterPanel::SetMinimumSize(unsigned index, unsigned pixels)
{
    if (index <= kSecondPane) m_panes[index].minimum = pixels;
}

void CtrlSplitterPanel::SetMaximumSize(unsigned index, int pixels)
{
    if (index <= kSecondPane) m_panes[index].maximum = pixels;
}

void CtrlSplitterPanel::SetSnapCollapse(unsigned index, bool snaps)
{
    if (index <= kSecondPane) m_panes[index].snaps = snaps;
}

void CtrlSplitterPanel::SetAutoSaveName(const SString& name)
{
    // The name is kept even when it holds a slash; UsesStore is what then keeps the registry from
    // being read or written.
    m_autoSaveName = name;
    if (name.StdString().find('/') != std::string::npos)
        VFoundation::VLog::Trace("CtrlSplitterPanel: auto-save name \"%s\" holds a '/', not stored\n", name.CString());
}

bool CtrlSplitterPanel::UsesStore() const
{
    return !m_autoSaveName.IsEmpty() && m_autoSaveName.StdString().find('/') == std::string::npos;
}

void CtrlSplitterPanel::StorePosition()
{
    if (!UsesStore()) return;
    VFoundation::VRegistry* registry = VFoundation::VRegistry::GetApplicationRegistry();
    if (!registry) return;
    registry->WriteIntegerForKey(m_autoSaveName, m_animationTarget ? *m_animationTarget : GetSplitterPosition());
}

void CtrlSplitterPanel::ReadStateFromRegistry()
{
    if (!UsesStore()) return;
    VFoundation::VRegistry* registry = VFoundation::VRegistry::GetApplicationRegistry();
    if (!registry) return;
    // A negative result stands for no stored position. The clamp works against the present extent,
    // so call this once the panel has its size.
    const int stored = registry->ReadIntegerForKey(m_autoSaveName, -1);
    if (stored < 0) return;
    SetSplitterPosition(stored, true, true, false);
}

// --- The mouse ---------------------------------------------------------------------

void CtrlSplitterPanel::BarPressed()
{
    if (m_locked || !m_userDraggable) return;
    // Modal state marks the drag: OnMouseMove and OnMouseLButtonUp move the bar only while it
    // holds, counting from the start position kept here.
    BecomeModal();
    m_dragStart = GetSplitterPosition();
}

void CtrlSplitterPanel::BarReleased()
{
    if (m_locked) return;
    ResignModal();
    StorePosition();
}

void CtrlSplitterPanel::BarEntered()
{
    if (m_locked || !m_userDraggable) return;
    ShowCursor(m_vertical ? VMouseCursor::kUpDownCursor : VMouseCursor::kLeftRightCursor);
}

void CtrlSplitterPanel::BarExited() { ShowCursor(VMouseCursor::kArrowCursor); }

int CtrlSplitterPanel::DraggedPosition(const TPoint<int>& point) const
{
    // The offset is taken from the press point, not from the last move, so an overshoot past a
    // limit does not add up. With the bar at 200, pressed at y 202 and dragged to 252, the result
    // is 250 before the clamp.
    const TPoint<int> down = AbsoluteToRelativePoint(GetMouseDownPoint(this));
    return GetClampedSplitterPosition(m_dragStart + (m_vertical ? point.y - down.y : point.x - down.x));
}

void CtrlSplitterPanel::Announce(int position, int modifiers)
{
    NotifyListeners(CtrlEvent::eRectChanged, m_vertical ? TPoint<int>(0, position) : TPoint<int>(position, 0),
                    modifiers);
}

bool CtrlSplitterPanel::OnMouseMove(const TPoint<int>& point, int modifiers)
{
    bool handled = false;
    if (IsModal() && m_userDraggable) {
        const int p = DraggedPosition(point);
        // Listeners are told before the bar moves, so GetSplitterPosition still gives them the old
        // place.
        Announce(p, modifiers);
        SetSplitterPosition(p, false, true, false);
        handled = true;
    }
    // The base call stands first so that the || cannot skip it after a drag.
    return CtrlPanel::OnMouseMove(point, modifiers) || handled;
}

bool CtrlSplitterPanel::OnMouseLButtonUp(const TPoint<int>& point, int modifiers)
{
    if (IsModal() && m_userDraggable) {
        const int p = DraggedPosition(point);
        Announce(p, modifiers);
        SetSplitterPosition(p, true, true, false);
        ResignModal();
        StorePosition();
    }
    ShowCursor(VMouseCursor::kArrowCursor);
    return CtrlPanel::OnMouseLButtonUp(point, modifiers);
}

void CtrlSplitterPanel::InvertCollapseStatus()
{
    const int position = GetSplitterPosition();
    const int far = position + (m_vertical ? m_bar->Height() : m_bar->Width());
    const bool collapsed = position == 0 || far == Extent();
    int target = 0;
    if (!collapsed) {
        m_remembered = position;
        target = m_doubleClickCollapses1 ? Extent() : 0;
    } else {
        target = m_remembered ? *m_remembered : Travel() / 2;
    }
    // Collapsing to the far end asks for the whole extent and leaves room for the bar to the
    // clamp: with an extent of 405 and a bar of 5, 405 becomes 400 if the second pane snaps. With
    // snapping off the pane only shrinks to its minimum.
    target = GetClampedSplitterPosition(target);
    SetSplitterPosition(target, false, true, true);
    // Under a running animation this writes its target.
    StorePosition();
}

// --- Skins -------------------------------------------------------------------------

void CtrlSplitterPanel::Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode)
{
    VObject::Serialize(node, mode);
    const bool storing = VFoundation::IsStoring(mode);
    int minimum0 = static_cast<int>(m_panes[0].minimum);
    int minimum1 = static_cast<int>(m_panes[1].minimum);
    ValueKeys::Serialize(node, "optIsVertical", m_vertical, mode, true);
    ValueKeys::Serialize(node, "intMinSize0", minimum0, mode, 0);
    ValueKeys::Serialize(node, "intMinSize1", minimum1, mode, 0);
    ValueKeys::Serialize(node, "intMaxSize0", m_panes[0].maximum, mode, -1);
    ValueKeys::Serialize(node, "intMaxSize1", m_panes[1].maximum, mode, -1);
    ValueKeys::Serialize(node, "optSnapCollapse0", m_panes[0].snaps, mode, true);
    ValueKeys::Serialize(node, "optSnapCollapse1", m_panes[1].snaps, mode, true);
    ValueKeys::Serialize(node, "intSplitterDim", m_thickness, mode, 5);
    ValueKeys::Serialize(node, "optDbClkCollapse1", m_doubleClickCollapses1, mode, true);
    ValueKeys::Serialize(node, "optSplitterIsLocked", m_locked, mode, false);
    const SString nameKey("strAutoSaveName");
    if (storing) {
        node.SetAttribute(nameKey, m_autoSaveName, "");
    } else {
        SString name;
        node.GetAttributeAsStringIfExists(nameKey, name);
        SetAutoSaveName(name);
    }
    ValueKeys::Serialize(node, "optIsUserDraggable", m_userDraggable, mode, true);
    int position = GetSplitterPosition();
    ValueKeys::Serialize(node, "intSplitPosition", position, mode, -1);
    const SString styleKey("SplitterPanelStyle");
    if (storing) {
        const VObjectRef<CtrlStyle> style = m_bar->GetEffectiveStyle();
        const SString name = style ? style->GetObjectName() : SString();
        node.SetAttribute(styleKey, name, kBarStyleName);
        return;
    }
    m_panes[0].minimum = static_cast<unsigned>(minimum0);
    m_panes[1].minimum = static_cast<unsigned>(minimum1);

    // Setting the axis centres and clamps the bar, so the limits have to be in place before this
    // and the stored position is applied after it.
    SetIsVertical(m_vertical);
    SetSplitterDimension(m_thickness, true);
    SString styleName;
    if (node.GetAttributeAsStringIfExists(styleKey, styleName)) {
        VObjectRef<CtrlStyle> style = CtrlStyle::FindStyleWithName(styleName);
        if (!style) style = CtrlStyle::FindStyleWithName(SString(kBarStyleName));
        if (style) m_bar->SetStyle(style);
    }
    if (position != -1) MoveBar(GetClampedSplitterPosition(position));
    if (!m_bar->IsChildOf(this)) m_bar->SetParent(this);
    for (unsigned index : {0u, 1u}) {
        // The panes are found again by the names SetContent gave them, so the children must be in
        // place by now. A missing one gets a placeholder.
        Ctrl* child = GetChildWithDisplayName(PaneName(index), false);
        if (child && child != m_bar.get())
            m_panes[index].content = child;
        else
            AllocateDefaultPanel(index);
    }
    UpdateAllControls();
}

} // namespace VCtrl
