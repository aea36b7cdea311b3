/*
 * Pairs the start of an operation on a graphics context with its end, so drawing code that returns
 * early still runs the second half. Most scopes start in their constructor; ChildDrawContext waits
 * for Enter, because a child outside the update region can be skipped. An active flag records that
 * the first half ran, and the second half tests it, so a scope never entered or already left does
 * nothing. The context, and any control or shadow map a scope keeps, are plain pointers that must
 * outlive it.
 */
#include "GraphicsContextScopes.h"

#include "Ctrl.h"

#include <cmath>

namespace VCtrl {

namespace {

// Used by the layer scope and the child scope alike, so both leave out the layer under the same
// condition: 0.9999999 counts as one, 0.999 does not.
bool IsOne(float alpha)
{
    return std::fabs(alpha - 1.0f) < 1e-6f;
}

TRect<int> Moved(const TRect<int>& r, const TPoint<int>& by)
{
    return {r.x + by.x, r.y + by.y, r.width, r.height};
}

// The style attribute that asks for a drop shadow.

} // namespace

GraphicsContextState::GraphicsContextState(GraphicsContext& context) : m_context(&context)
{
    m_active = true;
    m_savedOffset = m_context->GetOffset();
    m_savedLocalUpdateRect = m_context->GetLocalUpdateRect();
    m_context->SaveState();
}

GraphicsContextState::~GraphicsContextState()
{
    if (!m_active) return;
    m_context->RestoreState();
    m_active = false;
    // Written after RestoreState, so the values read in the constructor are the ones that remain,
    // whatever the restore does to them.
    m_context->SetOffset(m_savedOffset);
    m_context->SetLocalUpdateRect(m_savedLocalUpdateRect);
}

GraphicsLayerContext::GraphicsLayerContext(GraphicsContext& context, float alpha) : m_context(&context), m_alpha(alpha)
{
    if (IsOne(alpha)) return;
    m_active = true;
    m_context->SaveState();
    m_context->BeginLayer(m_alpha);
}

GraphicsLayerContext::~GraphicsLayerContext()
{
    if (!m_active) return;
    // Closed before the state it was opened in is restored, and with the alpha kept from the
    // constructor, so both halves get the same value.
    m_context->EndLayer(m_alpha);
    m_context->RestoreState();
    m_active = false;
}

ClipRectContext::ClipRectContext(GraphicsContext& context, const TRect<int>& rect)
    : ClipRectContext(context, GraphicsRect(rect))
{
}

ClipRectContext::ClipRectContext(GraphicsContext& context, const GraphicsRect& rect) : m_context(&context), m_rect(rect)
{
    m_active = true;
    m_context->SaveState();
    m_context->BeginRectangularClipping(m_rect);
}

ClipRectContext::~ClipRectContext()
{
    Exit();
}

void ClipRectContext::Exit()
{
    // After an early Exit the destructor comes here again; the cleared flag keeps it from
    // restoring a state that is no longer this scope's.
    if (!m_active) return;
    m_context->EndRectangularClipping();
    m_context->RestoreState();
    m_active = false;
}

// The rectangle starts at 0, 0 and not at the control's position, so the context's offset must
// already be at the control's origin. A null control still begins a clip, with a default
// rectangle.
ControlClipContext::ControlClipContext(GraphicsContext& context, Ctrl* control)
    : ClipRectContext(context, control ? TRect<int>(0, 0, control->GetRect().width, control->GetRect().height)
                                       : TRect<int>())
{
}

AutoGraphicsContextPath::AutoGraphicsContextPath(GraphicsContext& context)
    : m_path(context.CreateGraphicsPath()), m_context(&context), m_active(true)
{
}

AutoGraphicsContextPath::AutoGraphicsContextPath(GraphicsContext& context, AutoGraphicsContextPath& source,
                                                 const GraphicsTransform& transform)
    : AutoGraphicsContextPath(context, source.m_path, transform)
{
}

AutoGraphicsContextPath::AutoGraphicsContextPath(GraphicsContext& context, std::weak_ptr<GraphicsContextPath> source,
                                                 const GraphicsTransform& transform)
    : m_path(context.CreateTransformedGraphicsPath(std::move(source), transform)), m_context(&context), m_active(true)
{
}

AutoGraphicsContextPath::~AutoGraphicsContextPath()
{
    Exit();
}

void AutoGraphicsContextPath::Exit()
{
    if (!m_active) return;
    m_active = false;
    // Only a weak pointer is held, so the path may be gone by now; then there is nothing to mark.
    if (const auto path = m_path.lock())
    {
        path->SetNeedsDeletion();
        m_path.reset();
    }
}

ShadowContext::ShadowContext(GraphicsContext& context, Ctrl* control, ShadowMap* map) : m_context(&context), m_map(map)
{
    if (!control || !map) return;
    const VObjectRef<CtrlStyle> style = control->GetEffectiveStyle();
    if (!style) return;
    if (!style->GetBoolAttribute(CtrlStyle::optDrawShadow)) return;
    // The map takes its values from the style before BeginShadow receives it. Each return above
    // leaves the scope inactive, so Exit then makes no EndShadow call.
    m_map->Update(style.Get());
    m_active = true;
    m_context->BeginShadow(*m_map);
}

ShadowContext::~ShadowContext()
{
    Exit();
}

void ShadowContext::Exit()
{
    if (!m_active) return;
    m_context->EndShadow();
    m_active = false;
}

ChildDrawContext::ChildDrawContext(GraphicsContext& context, Ctrl* child, Ctrl* parent)
    : m_context(&context), m_child(child), m_parent(parent)
{
}

ChildDrawContext::~ChildDrawContext()
{
    Exit();
}

// Works out the dirty part of the child in absolute coordinates, then shifts it to the child's
// invalidate rect. With the parent 200 by 100 at absolute (50, 40), an invalidate rect of (10, 20,
// 30, 30) lies at (60, 60). An absolute update rect of (70, 50, 100, 100) leaves (70, 60, 20, 30),
// which is (10, 0, 20, 30) locally. A second Enter without an Exit between returns false.
bool ChildDrawContext::Enter(bool force)
{
    if (m_active || !m_child || !m_parent) return false;
    m_savedAbsPosition = m_context->GetAbsPosition();
    const TPoint<int>& a = m_savedAbsPosition;
    const TRect<int> parentArea = Moved(TRect<int>(0, 0, m_parent->GetRect().width, m_parent->GetRect().height), a);
    // What the child invalidates: its rect grown by its shadow.
    const TRect<int> invalidate = m_child->GetInvalidateRect();
    const TRect<int> childArea = Moved(invalidate, a);
    const TRect<int> visible = parentArea.Intersection(childArea);
    const TRect<int> update = m_context->GetAbsoluteUpdateRect().Intersection(visible);
    const TRect<int> local(update.x - childArea.x, update.y - childArea.y, update.width, update.height);
    if ((local.width <= 0 || local.height <= 0) && !force) return false;

    m_active = true;
    m_savedOffset = m_context->GetOffset();
    m_savedLocalUpdateRect = m_context->GetLocalUpdateRect();
    m_context->SaveState();

    m_context->AddOffset(invalidate.Origin());
    m_context->SetLocalUpdateRect(local);
    m_context->SetAbsPosition(childArea.Origin());

    const float alpha = m_child->GetAlpha();
    // Remembered for Exit, so the layer is ended exactly when one was begun, even if the child's
    // alpha reaches 1 while it draws.
    m_layer = !IsOne(alpha);
    if (m_layer) m_context->BeginLayer(alpha);

    // Given while the offset is the invalidate rect's, so the clip lies on it.
    const TRect<int> clip =
        m_parent->GetClipChildren() ? local.Intersection(TRect<int>(0, 0, invalidate.width, invalidate.height)) : local;
    m_context->BeginRectangularClipping(GraphicsRect(clip));

    // The child draws from its rect's origin, not from the invalidate rect's, which a shadow can
    // push further out. Starting again from the saved offset keeps the two origins from adding up.
    m_context->SetOffset(m_savedOffset);
    m_context->AddOffset(m_child->GetRect().Origin());
    return true;
}

void ChildDrawContext::Exit()
{
    // Undoes Enter from the inside out: the clip was begun last and ends first, then the layer.
    // The child is asked for its alpha here, so it must still exist.
    if (!m_active || !m_child || !m_parent) return;
    m_active = false;
    m_context->EndRectangularClipping();
    if (m_layer) m_context->EndLayer(m_child->GetAlpha());
    m_context->SetAbsPosition(m_savedAbsPosition);
    m_context->SetLocalUpdateRect(m_savedLocalUpdateRect);
    m_context->SetOffset(m_savedOffset);
    m_context->RestoreState();
}

} // namespace VCtrl
