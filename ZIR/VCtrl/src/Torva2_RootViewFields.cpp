/*
 * Gives the text fields shown over a root first claim on its input and draws them over the
 * finished tree. RouteToField finds the fields by the view's address and answers whether the event
 * was used up; false lets the root have it too. Keys go to the field being edited, presses to the
 * first shown field that accepts them, and moves and releases to a field already being dragged.
 */
#include "Torva2_RootView.h"

#include "Torva2_EditBox.h"

#include <cairo.h>

namespace VCtrl {

namespace X11 = VFoundation::Platform::X11;

bool Torva2_RootView::RouteToField(const X11::ViewEvent& event, const TPoint<int>& point)
{
    using Kind = X11::ViewEvent::Kind;
    // The address is the lookup key, so it must be taken from a Torva2_RootView pointer: the class
    // has two bases, and a pointer to the second has another address.
    void* self = this;
    switch (event.kind)
    {
    case Kind::kKeyDown:
    case Kind::kKeyUp:
        if (Torva2_TextField* field = Torva2_TextField::EditingIn(self))
        {
            const FieldKey key = FieldKeyOf(event.keysym, event.text, event.modifiers);
            if (event.kind == Kind::kKeyDown)
                field->KeyDown(key);
            else
                field->KeyUp(key);
            return true;
        }
        return false;
    case Kind::kMouse:
        switch (event.action)
        {
        case X11::MouseAction::kLeftDown:
        case X11::MouseAction::kLeftDoubleClick:
        case X11::MouseAction::kRightDown:
            for (Torva2_TextField* field : Torva2_TextField::ShownIn(self))
                if (field->MouseDown(point, event.modifiers)) return true;
            // A press elsewhere in the root ends the editing and goes on.
            if (Torva2_TextField* field = Torva2_TextField::EditingIn(self)) field->EndEditingFromHost();
            return false;
        case X11::MouseAction::kLeftUp:
        case X11::MouseAction::kRightUp:
            // No point is tested: the field that is dragging gets the release even when the
            // pointer has left it.
            for (Torva2_TextField* field : Torva2_TextField::ShownIn(self))
                if (field->IsDragging())
                {
                    field->MouseUp();
                    return true;
                }
            return false;
        case X11::MouseAction::kNone: return false;
        }
        return false;
    case Kind::kMove:
        for (Torva2_TextField* field : Torva2_TextField::ShownIn(self))
            if (field->IsDragging())
            {
                field->MouseDragged(point);
                return true;
            }
        return false;
    case Kind::kFocusOut:
        if (Torva2_TextField* field = Torva2_TextField::EditingIn(self)) field->EndEditingFromHost();
        return false;
    default: return false;
    }
}

void Torva2_RootView::DrawFields(const std::vector<X11::PixelRect>& present)
{
    const std::vector<Torva2_TextField*> fields = Torva2_TextField::ShownIn(this);
    if (fields.empty() || present.empty() || !m_window) return;
    cairo_t* cr = cairo_create(m_window->BackBuffer());
    // The rectangles add up to one clip, so no field is drawn where it would not be presented.
    for (const X11::PixelRect& r : present) cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    cairo_clip(cr);
    for (Torva2_TextField* field : fields) field->Draw(cr, m_window->Height());
    cairo_destroy(cr);
    cairo_surface_flush(m_window->BackBuffer());
}

} // namespace VCtrl
