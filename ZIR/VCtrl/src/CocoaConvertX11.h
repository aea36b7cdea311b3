#pragma once
// The X backend of CocoaConvert: host views are Torva2_RootView child
// windows; a parent view is an X window id. One backend serves every editor
// of the process on the one shared connection, and its idle drains the
// connection, pumps the tick and paints every view's damage. Editor thread,
// except SetNeedsDisplayInRect, which a tick pass may call from any thread.

#include "CocoaConvert.h"

#include <mutex>
#include <string>
#include <vector>

namespace VCtrl {

class Torva2_RootView;

class CocoaConvertX11 : public CocoaConvert::Backend
{
public:
    // The process's backend, installed when no other is; null without a
    // display.
    static CocoaConvertX11* Install();
    // The backend to install for this process (tests install it themselves).
    static CocoaConvertX11& Shared();
    // Fills the Platform event-loop hooks (run, runFor, end) with the X loop
    // whose idle is Idle, waking for the tick's next pass; Install does it
    // when no loop is installed yet.
    static void InstallEventLoop();

    void* CreateNSView(CtrlRoot* root, const TRect<int>& frame) override;
    void DestroyNSView(void* view) override;
    // The parent is an X window id; the child window is made here.
    void AddSubview(void* parentView, void* view) override;
    // X windows grow downwards; our own views are not parents.
    bool IsViewFlipped(void* view) const override;
    void SetFrame(void* view, const TRect<int>& frame) override;
    unsigned GetAutoresizingMask(void* view) const override;
    void SetAutoresizingMask(void* view, unsigned mask) override;
    void SetNeedsDisplay(void* view) override;
    void SetNeedsDisplayInRect(void* view, const GraphicsRect& hostRect) override;
    bool DoDragOut(const std::vector<std::string>& paths, void* view, const TPoint<int>& point) override;

    // Drains the connection, pumps the tick when due, paints the damage.
    void Idle();
    // Paints every view's damage; answers how many views painted.
    int PaintAll();
    size_t ViewCount() const;
    // The X windows of the views that have one (cursors go on each).
    std::vector<unsigned long> ViewWindowIds() const;
    // One of ours, or null.
    Torva2_RootView* Find(void* view) const;
    // The view in the top-level window that has the keyboard focus, or null.
    Torva2_RootView* FocusedView() const;

private:
    mutable std::mutex m_viewsMutex;
    std::vector<Torva2_RootView*> m_views; // owned; under m_viewsMutex
};

} // namespace VCtrl
