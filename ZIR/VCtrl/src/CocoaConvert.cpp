/*
 * Passes each host-view call to the one installed backend, held in a plain pointer that is read
 * afresh on each call. Without a backend, or with a null view, a call does nothing or returns
 * null, zero or false, so callers need no check of their own.
 */
#include "CocoaConvert.h"

namespace VCtrl {

namespace {
CocoaConvert::Backend* g_backend = nullptr; // editor thread
} // namespace

// Views made earlier are not moved over: a later call with such a view goes to whichever backend
// is installed by then.
void CocoaConvert::SetBackend(Backend* backend) { g_backend = backend; }

CocoaConvert::Backend* CocoaConvert::GetBackend() { return g_backend; }

void* CocoaConvert::CreateNSView(CtrlRoot* root, const TRect<int>& frame)
{
    return g_backend ? g_backend->CreateNSView(root, frame) : nullptr;
}

void CocoaConvert::DestroyNSView(void* view)
{
    if (g_backend && view) g_backend->DestroyNSView(view);
}

void CocoaConvert::AddSubview(void* parentView, void* view)
{
    // Only the child is checked; a null parent reaches the backend as it is.
    if (g_backend && view) g_backend->AddSubview(parentView, view);
}

bool CocoaConvert::IsViewFlipped(void* view) { return g_backend && view && g_backend->IsViewFlipped(view); }

void CocoaConvert::SetFrame(void* view, const TRect<int>& frame)
{
    if (g_backend && view) g_backend->SetFrame(view, frame);
}

unsigned CocoaConvert::GetAutoresizingMask(void* view)
{
    return g_backend && view ? g_backend->GetAutoresizingMask(view) : 0;
}

void CocoaConvert::SetAutoresizingMask(void* view, unsigned mask)
{
    if (g_backend && view) g_backend->SetAutoresizingMask(view, mask);
}

void CocoaConvert::SetNeedsDisplay(void* view)
{
    if (g_backend && view) g_backend->SetNeedsDisplay(view);
}

void CocoaConvert::SetNeedsDisplayInRect(void* view, const GraphicsRect& hostRect)
{
    if (g_backend && view) g_backend->SetNeedsDisplayInRect(view, hostRect);
}

bool CocoaConvert::DoDragOut(const std::vector<std::string>& paths, void* view, const TPoint<int>& point)
{
    return g_backend && view && !paths.empty() && g_backend->DoDragOut(paths, view, point);
}

} // namespace VCtrl
