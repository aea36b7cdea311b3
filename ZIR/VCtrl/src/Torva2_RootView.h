#pragma once
// The host view of one root on X: a child window of the host's window, sized
// in host pixels, whose back buffer the root draws into. Invalidations are
// kept as a damage list (a tick pass on another thread only appends) and
// painted on the editor thread's idle, each rectangle drawn clipped and only
// those rectangles put on screen. Window events become root calls: points
// scaled into root units, the toolkit's modifier bits, one wheel step per
// event, key codes; files dragged out speak the drag-and-drop protocol.
// X calls are made on the editor thread only.

#include "GraphicsRect.h"
#include "TRect.h"
#include "X11View.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace VCtrl {

class CtrlRoot;

class Torva2_RootView : public VFoundation::Platform::X11::ViewListener,
                        public VFoundation::Platform::X11::DropListener
{
public:
    // The root is not held: it destroys its view before it goes. The window is made when the view joins a parent.
    Torva2_RootView(CtrlRoot* root, const TRect<int>& frame);
    ~Torva2_RootView() override;
    Torva2_RootView(const Torva2_RootView&) = delete;
    Torva2_RootView& operator=(const Torva2_RootView&) = delete;

    // Makes the child window in the parent (an X window id); false when it
    // cannot be made. A second call moves nothing and answers true.
    bool AttachToParent(unsigned long parent);
    // Asked first with every key press (the menus' shortcuts); true takes
    // the key from the root. Null: none.
    using ShortcutHook = bool (*)(CtrlRoot* root, int keyCode, int modifiers);
    static void SetShortcutHook(ShortcutHook hook);
    // The root goes; later events, draws and drags do nothing.
    void clearRootControl();
    CtrlRoot* GetRoot() const { return m_rootCtrl; }
    VFoundation::Platform::X11::View* GetWindow() const { return m_window.get(); }
    const TRect<int>& GetFrame() const { return m_frame; }
    // In host pixels; the window and back buffer follow.
    void setFrame(const TRect<int>& frame);

    // A host rectangle (host points, y up) to paint on the next idle. Any
    // thread: a tick pass elsewhere only appends.
    void SetNeedsDisplayInRect(const GraphicsRect& hostRect);
    void SetNeedsDisplay();
    bool HasDamage() const;

    // Idle: ends a live resize after its quiet time, then paints the damage
    // and presents only what was drawn. True when something was painted.
    bool PaintDamage();
    // Draw calls made since the view was made (one per kept rectangle).
    int DrawPassCount() const { return m_drawPasses; }

    // A host rectangle in root units, as a damaged area is drawn: the
    // halves-away rounding of the height.
    static TRect<int> RootRectForInvalidRect(const GraphicsRect& host, float scale, int rootHeight);
    // The dirty rectangle's form: the height floored.
    static TRect<int> RootRectForDirtyRect(const GraphicsRect& host, float scale, int rootHeight);
    // Heights of 0 or less dropped, 1 drawn as 2.
    static std::vector<TRect<int>> KeptRects(const std::vector<TRect<int>>& rects);

    // Starts dragging the files out; false without paths, root or window.
    bool DoDragOut(const std::vector<std::string>& paths);

    void OnViewEvent(const VFoundation::Platform::X11::ViewEvent& event) override;

    // Drops from other programs, to the root's drag mapper in root units;
    // only the leading paths may become files there.
    void OnDragEnter(int x, int y, const std::vector<std::string>& strings, size_t pathCount) override;
    void OnDragMove(int x, int y) override;
    void OnDrop(int x, int y) override;
    void OnDragExit(int x, int y) override;

private:
    TPoint<int> scalePoint(int x, int y) const;
    // A drop's point as the mapper takes it: scaled, the root's offset off.
    TPoint<int> dropPoint(int x, int y) const;
    void drawInvalidRects(const std::vector<TRect<int>>& rects);
    void NoteExpose(const VFoundation::Platform::X11::PixelRect& rect);
    // The text field shown over the tree takes its keys and presses first;
    // true when the event went no further.
    bool RouteToField(const VFoundation::Platform::X11::ViewEvent& event, const TPoint<int>& point);
    // The shown fields over the tree, inside what is presented.
    void DrawFields(const std::vector<VFoundation::Platform::X11::PixelRect>& present);

    CtrlRoot* m_rootCtrl = nullptr; // not held: the root destroys its view first
    TRect<int> m_frame;
    std::unique_ptr<VFoundation::Platform::X11::View> m_window;
    mutable std::mutex m_damageMutex;
    std::vector<GraphicsRect> m_damage; // under m_damageMutex
    VFoundation::Platform::X11::LiveResizeTracker m_liveResize;
    int m_drawPasses = 0;
};

} // namespace VCtrl
