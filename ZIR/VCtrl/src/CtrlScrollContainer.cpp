/*
 * Keeps a scroll view and two scroll bars as built-in children and decides which bars show and how
 * much room they take. The view is given both bars and handles scrolling, while the container
 * listens to the bars for hover and wheel and to the content for size changes. Setters, Init,
 * loading and a content resize all end in UpdateLayout, which hides both bars and builds the
 * arrangement afresh. Overlaid bars rest at alpha 0: hover and wheel events fade them in, and
 * leaving them or a timer fades them out.
 */
#include "CtrlScrollContainer.h"

#include "Animation.h"
#include "CtrlEvent.h"
#include "CtrlRoot.h"
#include "CtrlScrollBar.h"
#include "CtrlScrollView.h"
#include "CtrlStyle.h"
#include "CtrlValueKeys.h"

#include <algorithm>
#include <memory>

namespace VCtrl {

V_IMPLEMENT_CLASS(CtrlScrollContainer, CtrlPanel)

namespace {
constexpr float kFadeMs = 250.0f;
// Counted from the last wheel step, since each one restarts the watch.
constexpr double kFadeOutAfterSeconds = 1.0;
} // namespace

CtrlScrollContainer::CtrlScrollContainer(VClass* cls)
    : CtrlPanel(VObjectRef<CtrlStyle>(), cls ? cls : TheClass()), CAutoTimerCallback(1)
{
    m_vertical = CtrlScrollBar::NewTyped();
    m_horizontal = CtrlScrollBar::NewTyped();
    m_view = CtrlScrollView::NewTyped();
    for (Ctrl* part : {static_cast<Ctrl*>(m_vertical.get()), static_cast<Ctrl*>(m_horizontal.get()),
                       static_cast<Ctrl*>(m_view.get())})
        part->SetDynamicCtrl(true);
    m_view->SetHorizontalScrollBar(m_horizontal.get());
    m_view->SetVerticalScrollBar(m_vertical.get());
    m_vertical->SetName(VFoundation::SString("DynVBar"));
    m_horizontal->SetName(VFoundation::SString("DynHBar"));
    m_view->SetName(VFoundation::SString("ScrollView"));
    m_view->Init(0, {0, 0, 0, 0}, this);
    m_vertical->Init(0, {0, 0, 12, 0}, this);
    m_horizontal->Init(0, {0, 0, 0, 12}, this);
    // Only what drives the fading is asked for; value changes are not among these events.
    const uint64_t fadeEvents = CtrlEvent::eMouseEntered | CtrlEvent::eMouseExited | CtrlEvent::eMouseWheel;
    m_vertical->AddListener(this, fadeEvents);
    m_horizontal->AddListener(this, fadeEvents);
    m_vertical->SetAlpha(0.0f);
    m_horizontal->SetAlpha(0.0f);
    StartTimerCallbacks();
}

CtrlScrollContainer::~CtrlScrollContainer()
{
    // Ticks stop before the parts they use go away. The content can outlive the container, so it
    // must not keep a pointer to this listener.
    StopTimerCallbacks();
    m_vertical->RemoveListener(this);
    m_horizontal->RemoveListener(this);
    if (Ctrl* content = GetScrollingControl()) content->RemoveListener(this);
}

VObjectRef<CtrlStyle> CtrlScrollContainer::GetClassStyle()
{
    auto s = VFoundation::MakeRef<CtrlStyle>();
    s->SetAttribute(CtrlStyle::optDrawShadow, false);
    return s;
}

void CtrlScrollContainer::Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode)
{
    VObject::Serialize(node, mode);
    ValueKeys::Serialize(node, "optShowVBar", m_showVertical, mode, true);
    ValueKeys::Serialize(node, "optShowHBar", m_showHorizontal, mode, true);
    ValueKeys::Serialize(node, "optAutoHide", m_autoHide, mode, false);
    ValueKeys::Serialize(node, "optOverlay", m_overlay, mode, true);
    ValueKeys::Serialize(node, "intScrollBarDim", m_barThickness, mode, 15);
    struct Part
    {
        const char* key;
        Ctrl* part;
        const char* defaultName;
    };
    const Part parts[] = {{"ScrollViewStyle", m_view.get(), kViewStyleDefault},
                          {"VScrollBarStyle", m_vertical.get(), kVBarStyleDefault},
                          {"HScrollBarStyle", m_horizontal.get(), kHBarStyleDefault}};
    for (const Part& p : parts) {
        const VFoundation::SString key(p.key);
        if (VFoundation::IsStoring(mode)) {
            // Styles are saved by name, and only when the name differs from the part's default. On
            // loading, a missing attribute or a name that finds no style leaves the part's present
            // style alone.
            const VObjectRef<CtrlStyle> style = p.part->GetEffectiveStyle();
            const std::string name = style ? style->GetObjectName().StdString() : std::string();
            if (name != p.defaultName) node.SetAttribute(key, VFoundation::SString(name.c_str()));
            continue;
        }
        VFoundation::SString name;
        if (!node.GetAttributeAsStringIfExists(key, name)) continue;
        if (const VObjectRef<CtrlStyle> style = CtrlStyle::FindStyleWithName(name)) p.part->SetStyle(style);
    }
    if (VFoundation::IsStoring(mode)) return;
    // A skin node with children of its own replaced every child, the parts too.
    for (Ctrl* part : {static_cast<Ctrl*>(m_view.get()), static_cast<Ctrl*>(m_vertical.get()),
                       static_cast<Ctrl*>(m_horizontal.get())})
        if (!part->IsChildOf(this)) part->SetParent(this);
    // Comes after the parts are back in the tree, so that the layout reaches them.
    UpdateLayout();
}

bool CtrlScrollContainer::Init(int id, const TRect<int>& rect, Ctrl* parent, ICtrlListener* listener)
{
    CtrlPanel::Init(id, rect, parent, listener);
    UpdateLayout();
    return true;
}

void CtrlScrollContainer::SetRect(int x, int y, int width, int height)
{
    CtrlPanel::SetRect(x, y, width, height);
    UpdateLayout();
}

void CtrlScrollContainer::SetScrollingControl(Ctrl* content)
{
    // Done before the view takes the new content, because the old one is found through the view.
    // Null content is allowed and leaves both bars hidden.
    if (Ctrl* old = GetScrollingControl()) old->RemoveListener(this);
    m_view->SetScrollingControl(content);
    if (content) content->AddListener(this, CtrlEvent::eRectChanged);
    UpdateLayout();
}

Ctrl* CtrlScrollContainer::GetScrollingControl() const { return m_view->GetScrollingControl(); }

void CtrlScrollContainer::SetScrollBarMajorDimension(int pixels)
{
    m_barThickness = pixels;
    UpdateLayout();
}

void CtrlScrollContainer::SetShouldShowVerticalScrollBar(bool show)
{
    m_showVertical = show;
    UpdateLayout();
}

void CtrlScrollContainer::SetShouldShowHorizontalScrollBar(bool show)
{
    m_showHorizontal = show;
    UpdateLayout();
}

void CtrlScrollContainer::SetShouldAutoHideScrollBars(bool autoHide)
{
    m_autoHide = autoHide;
    UpdateLayout();
}

void CtrlScrollContainer::SetShouldOverlayScrollBars(bool overlay)
{
    m_overlay = overlay;
    UpdateLayout();
}

void CtrlScrollContainer::UpdateScrollDelta(CtrlScrollBar* bar, float step)
{
    if (!bar || !GetScrollingControl() || bar->Height() == 0) return;
    // Rounds to the nearest pixel, halves away from zero, as the cast alone would truncate: 2.4
    // gives 2, 2.5 gives 3 and -2.5 gives -3.
    bar->SetWheelDelta(static_cast<int>(step >= 0.0f ? step + 0.5f : step - 0.5f));
}

void CtrlScrollContainer::UpdateVerticalScrollDelta(float step) { UpdateScrollDelta(m_vertical.get(), step); }

void CtrlScrollContainer::UpdateHorizontalScrollDelta(float step) { UpdateScrollDelta(m_horizontal.get(), step); }

void CtrlScrollContainer::ScrollTo(int x, int y) { m_view->ScrollTo(x, y); }

// Content is measured against the container's full size, and an equal size needs no bar. The two
// show options count only when the bars take room of their own, where they force a bar even if the
// content fits. Content of 400 by 100 in a container of 300 by 200 needs only the horizontal bar
// when overlaid. Without content neither is needed.
void CtrlScrollContainer::NeedsScrollbars(bool& vertical, bool& horizontal) const
{
    vertical = horizontal = false;
    const Ctrl* content = GetScrollingControl();
    if (!content) return;
    const bool tall = content->Height() > Height();
    const bool wide = content->Width() > Width();
    vertical = m_overlay ? tall : (m_showVertical || tall);
    horizontal = m_overlay ? wide : (m_showHorizontal || wide);
}

// The room left beside the bars: 300 wide with a visible vertical bar of 15 gives 285, and never
// less than 0. Overlaid bars take none. It reads the bars' visibility, so it reflects the last
// layout.
TRect<int> CtrlScrollContainer::GetMinRect() const
{
    TRect<int> r(0, 0, Width(), Height());
    if (m_overlay) return r;
    if (m_vertical->IsChildOf(this) && m_vertical->IsVisible()) r.width = std::max(0, r.width - m_vertical->Width());
    if (m_horizontal->IsChildOf(this) && m_horizontal->IsVisible())
        r.height = std::max(0, r.height - m_horizontal->Height());
    return r;
}

void CtrlScrollContainer::UpdateLayout()
{
    // Both are switched off first, so a bar that is no longer needed stays hidden and disabled
    // without a branch of its own.
    for (CtrlScrollBar* bar : {m_vertical.get(), m_horizontal.get()}) {
        bar->SetVisible(false);
        bar->SetUserEnableState(false);
    }
    bool vertical = false;
    bool horizontal = false;
    NeedsScrollbars(vertical, horizontal);
    // Every layout resets the alpha, so an overlaid bar that had faded in disappears again until
    // the next hover or wheel event.
    const float alpha = m_overlay ? 0.0f : 1.0f;
    m_vertical->SetAlpha(alpha);
    m_horizontal->SetAlpha(alpha);
    const float t = static_cast<float>(m_barThickness);
    // The bars are t thick either way, but the view gives up that space only when they are not
    // overlaid. At 300 wide and 15 thick, the view ends at 285, or at 300 under an overlaid bar.
    const float inset = m_overlay ? 0.0f : t;
    using Info = Ctrl::AxisResizeInfo;
    // Top, left, bottom, right.
    const Info zero{FixedNear, 0.0f};
    const Info fromFarEdge{FixedFar, t};
    const Info insetEdge{FixedNear, inset};
    if (vertical) {
        m_vertical->SetVisible(true);
        m_vertical->SetUserEnableState(true);
    }
    if (horizontal) {
        m_horizontal->SetVisible(true);
        m_horizontal->SetUserEnableState(true);
    }
    if (vertical && horizontal) {
        const Info view[4] = {zero, zero, insetEdge, insetEdge};
        // With both bars showing, each stops t short of the shared corner so that they do not
        // overlap, overlaid or not. A single bar runs the full length.
        const Info vbar[4] = {zero, fromFarEdge, Info{FixedNear, t}, zero};
        const Info hbar[4] = {fromFarEdge, zero, zero, Info{FixedNear, t}};
        m_view->SetAxisResizeModes(view);
        m_vertical->SetAxisResizeModes(vbar);
        m_horizontal->SetAxisResizeModes(hbar);
    } else if (vertical) {
        const Info view[4] = {zero, zero, zero, insetEdge};
        const Info vbar[4] = {zero, fromFarEdge, zero, zero};
        m_view->SetAxisResizeModes(view);
        m_vertical->SetAxisResizeModes(vbar);
    } else if (horizontal) {
        const Info view[4] = {zero, zero, insetEdge, zero};
        const Info hbar[4] = {fromFarEdge, zero, zero, zero};
        m_view->SetAxisResizeModes(view);
        m_horizontal->SetAxisResizeModes(hbar);
    } else {
        const Info view[4] = {zero, zero, zero, zero};
        m_view->SetAxisResizeModes(view);
    }
    // The modes set above only describe the edges; this call applies them to the children.
    LayoutChildrenUsingAutoSizing();
}

void CtrlScrollContainer::Fade(CtrlScrollBar* bar, float alpha)
{
    // The root runs the animations, so without one the alpha stays as it is.
    if (CtrlRoot* root = GetRoot())
        root->AddAnimation(std::make_shared<CtrlAlphaAnimation>(bar, alpha, kFadeMs, &AnimationCurves::Linear));
}

void CtrlScrollContainer::HandleControlEvent(const CtrlEvent& event)
{
    const Ctrl* sender = event.GetSender();
    if (event.GetEventID() == CtrlEvent::eRectChanged && sender && sender == GetScrollingControl()) {
        UpdateLayout();
        return;
    }
    CtrlScrollBar* bar = sender == m_vertical.get()     ? m_vertical.get()
                         : sender == m_horizontal.get() ? m_horizontal.get()
                                                        : nullptr;
    if (!bar) return;
    bool vertical = false;
    bool horizontal = false;
    NeedsScrollbars(vertical, horizontal);
    // Events from a bar the content does not need are dropped, and so are those from bars that are
    // not overlaid, which stay at full alpha.
    if (!(bar == m_vertical.get() ? vertical : horizontal)) return;
    if (!m_overlay) return;
    float target = 0.0f;
    switch (event.GetEventID()) {
        case CtrlEvent::eMouseEntered:
            // Entering either bar cancels both pending fade-outs, so the one under the pointer
            // does not vanish after an earlier wheel step.
            m_horizontalFade.StopTimer();
            m_verticalFade.StopTimer();
            target = 1.0f;
            break;
        case CtrlEvent::eMouseExited:
            target = 0.0f;
            break;
        case CtrlEvent::eMouseWheel:
            // Each step shows the bar and restarts its own watch, so the bar goes a second after
            // the last step and not after the first.
            target = 1.0f;
            (bar == m_vertical.get() ? m_verticalFade : m_horizontalFade).RestartTimer();
            break;
        default:
            return;
    }
    Fade(bar, target);
}

void CtrlScrollContainer::ATC_Tick()
{
    // Without a root a fade would be lost, so the watches are left running and are looked at again
    // once there is one.
    if (!GetRoot()) return;
    const std::pair<VFoundation::VStopWatch*, CtrlScrollBar*> fades[] = {{&m_horizontalFade, m_horizontal.get()},
                                                                         {&m_verticalFade, m_vertical.get()}};
    for (const auto& [watch, bar] : fades) {
        if (!watch->IsRunning() || watch->GetElapsedTime() < kFadeOutAfterSeconds) continue;
        // Stopped before fading, so one run of wheel steps starts a single fade-out and not one on
        // every tick.
        watch->StopTimer();
        Fade(bar, 0.0f);
    }
}

} // namespace VCtrl
