/*
 * Turns a drag on the grip into requests for a new window size. The press makes the control modal
 * and stores a reference position; each move adds the distance from it to the root's current size,
 * applies the minimum, scales the result and sends it to the listeners. Nothing here resizes the
 * root, so the effect depends on who listens.
 */
#include "CtrlWindowSizer.h"

#include "CtrlRoot.h"
#include "GraphicsContext.h"
#include "GraphicsContextScopes.h"
#include "VColour.h"
#include "VMouse.h"
#include "VMouseCursor.h"
#include "VRect.h"

namespace VCtrl {

V_IMPLEMENT_CLASS(CtrlWindowSizer, Ctrl)

namespace {
void ShowCursor(VMouseCursor::eCursorType type) { VMouse::SetCursor(VMouseCursor::SystemCursor(type)); }
} // namespace

CtrlWindowSizer::CtrlWindowSizer(VClass* cls) : Ctrl(cls ? cls : TheClass()) {}

bool CtrlWindowSizer::OnMouseLButtonDown(const TPoint<int>& point, int modifiers)
{
    BecomeModal();
    ShowCursor(VMouseCursor::kResizeNWSECursor);
    // Press and move both read VMouse::GetPosition, so their difference does not depend on the
    // coordinates in which point arrives.
    m_reference = VMouse::GetPosition();
    NotifyListeners(CtrlEvent::eMouseLButtonDown, point, modifiers);
    return false;
}

bool CtrlWindowSizer::OnMouseMove(const TPoint<int>& point, int modifiers)
{
    if (!IsModal()) return Ctrl::OnMouseMove(point, modifiers);
    ShowCursor(VMouseCursor::kResizeNWSECursor);
    const TPoint<int> p = VMouse::GetPosition();
    CtrlRoot* root = GetRoot();
    if (!root) {
        // Keeps the reference moving without a root, so that distance is not added in one jump
        // later.
        m_reference = p;
        return false;
    }
    // Read afresh on each move, so a request the owner turned down is not carried into the next
    // one.
    const int w = root->Width();
    const int h = root->Height();
    int width = w + (p.x - m_reference.x);
    int height = h + (p.y - m_reference.y);
    bool widthHeld = false;
    bool heightHeld = false;
    if (m_minimum.width >= 1 && m_minimum.height >= 1) {
        // Too small a result keeps the current size and does not snap to the minimum. With a width
        // of 300, a minimum of 200 and the pointer 150 to the left, 150 is refused and 300 is
        // sent; back at 80 to the left, 220 is sent.
        if (width < m_minimum.width) {
            width = w;
            widthHeld = true;
        }
        if (height < m_minimum.height) {
            height = h;
            heightHeld = true;
        }
    }
    const float scale = root->GetScalingFactor();
    // Root units times the scaling factor, with the fraction cut off: 301 at 1.5 gives 451.
    const TSize<int> wanted(static_cast<int>(static_cast<float>(width) * scale),
                            static_cast<int>(static_cast<float>(height) * scale));
    // The local reference keeps the size object alive while the listeners run.
    const VObjectRef<VSize> size = VFoundation::MakeRef<VSize>(wanted);
    NotifyListeners(CtrlEvent::eValueChanged, VFoundation::SValue(size.get()), modifiers);
    // A held axis keeps its reference: the pointer must come back past it.
    if (!widthHeld) m_reference.x = p.x;
    if (!heightHeld) m_reference.y = p.y;
    return false;
}

bool CtrlWindowSizer::OnMouseLButtonUp(const TPoint<int>& point, int modifiers)
{
    ResignModal();
    NotifyListeners(CtrlEvent::eMouseLButtonUp, point, modifiers);
    return false;
}

bool CtrlWindowSizer::OnMouseEntered()
{
    ShowCursor(VMouseCursor::kResizeNWSECursor);
    return Ctrl::OnMouseEntered();
}

bool CtrlWindowSizer::OnMouseExited()
{
    // During a drag the pointer may leave the grip, and the resize cursor has to stay.
    if (!IsModal()) ShowCursor(VMouseCursor::kArrowCursor);
    return Ctrl::OnMouseExited();
}

void CtrlWindowSizer::Draw(GraphicsContext& context)
{
    const int w = Width();
    const int h = Height();
    const ClipRectContext clip(context, TRect<int>(0, 0, w - 1, h - 1));
    const SColour colour = static_cast<const SColour&>(VColour::LightGrey()).GetDarkerCopy(0.4f);
    const auto solid = GraphicsContext::kLineStyleSolid;
    // Each line runs from the right edge to the bottom edge. At 16 by 16 they start at y 0, 5 and
    // 9 on the right.
    context.DrawLine(w, 0, 0, h, colour, 1.0f, solid);
    context.DrawLine(w, h / 2 - 3, w / 2 - 3, h, colour, 1.0f, solid);
    context.DrawLine(w, h / 2 + 1, w / 2 + 1, h, colour, 1.0f, solid);
}

} // namespace VCtrl
