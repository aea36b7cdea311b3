#pragma once
// The top of one control tree, where the editor meets the host: it owns the
// host view (through CocoaConvert), the graphics context it draws with, the
// drag mapper, the tooltip, the shared popups and the image cache; it
// collects invalid rectangles and hands them to the host view once per
// user-interface tick, after advancing its animations; and it routes every
// mouse, wheel and key event to the control that takes it. Root coordinates
// are host points divided by the scaling factor. Editor thread only.

#include "CAutoTimerCallback.h"
#include "CDragMapper.h"
#include "Ctrl.h"
#include "VImage.h"
#include "VStopWatch.h"

#include <atomic>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <vector>

namespace VCtrl {

class Animation;
class CtrlOptionMenu;
class CtrlPopupEditBox;
class CtrlToolTip;
class CtrlWindowSizer;
class GraphicsContext;
class OffscreenGraphicsContext;

class CtrlRoot : public Ctrl, public CAutoTimerCallback
{
public:
    V_DECLARE_CLASS(CtrlRoot)

    // Holds the window's scaling factor and hears when it changes.
    class IScalingFactorDelegate
    {
    public:
        virtual ~IScalingFactorDelegate() = default;
        // After m_scalingFactor changed.
        virtual void ScalingFactorChanged() = 0;
        float GetScalingFactor() const { return m_scalingFactor; }
        void SetScalingFactor(float factor) { m_scalingFactor = factor; }

    protected:
        float m_scalingFactor = 1.0f;
    };

    explicit CtrlRoot(VClass* cls = nullptr);
    // The rect in host points.
    CtrlRoot(IScalingFactorDelegate* delegate, const TRect<int>& rect, VClass* cls);
    ~CtrlRoot() override;

    // --- Hosting
    // Makes the host view over the rect (host points) in the parent view.
    void InitializeWithNSView(void* parentView, const TRect<int>& rect);
    void Initialize(void* parentView, int x, int y, int width, int height);
    // Drops both edit boxes, destroys the host view and unbinds the tooltip.
    void Uninitialize();
    void* GetHostView() const { return m_hostView; }
    // In host points: the view's frame, and the root's size divided by the factor.
    void SetRect(int x, int y, int width, int height) override;
    void SetRect(const TPoint<int>& origin, const TSize<int>& size) override;
    void SetRect(const TRect<int>& rect) override;
    virtual void SetRectAndResizeParent(int x, int y, int width, int height);
    void SetOffset(const TPoint<int>& offset) { m_offset = offset; }
    const TPoint<int>& GetOffset() const { return m_offset; }
    TPoint<int> GetRootOffsetInWindow() const { return {m_offset.x, -m_offset.y}; }
    Ctrl* GetCtrl() { return this; }
    CtrlRoot* RootCtrlInterface() const override { return const_cast<CtrlRoot*>(this); }
    CDragMapper& GetDragMapper() { return m_dragMapper; }
    virtual void ExtIdle() {}

    // --- Scaling
    IScalingFactorDelegate* GetScalingDelegate() const { return m_delegate; }
    // For an owner that is not yet built when the root is made.
    void SetScalingDelegate(IScalingFactorDelegate* delegate) { m_delegate = delegate; }
    float GetScalingFactor() const { return m_delegate ? m_delegate->GetScalingFactor() : 1.0f; }
    bool IsRunningWithFractionalScaling() const;
    bool IsRunningWithRationalScaling() const;
    // A changed factor clears the context's caches, drops both edit boxes,
    // empties the image cache and invalidates everything.
    void SetScalingFactor(float factor);

    // --- Redraw
    void Invalidate() override;
    void Invalidate(const TRect<int>& rect, Ctrl* sender) override;
    void Invalidate(int x, int y, int width, int height, Ctrl* sender) override;
    const std::vector<TRect<int>>& GetInvalidRects() const { return m_invalidRects; }
    // The union of the non-empty listed rectangles, emptying the list: for a
    // host that draws once per tick in one pass.
    TRect<int> TakeInvalidRect();
    // Invalidate calls since the root was made.
    int InvalidationCount() const { return m_invalidations; }
    // Animations first, then the invalid rectangles to the host view.
    void ATC_Tick() override;
    // A root rectangle as the host view takes it: host points, y up from
    // the bottom of a root of the given height.
    static GraphicsRect HostRectForRootRect(const TRect<int>& rect, float scale, int rootHeight);
    // Left and top the least, right and bottom the greatest; sizes at least 0.
    static TRect<int> UnionOfRects(const TRect<int>& a, const TRect<int>& b);
    // A host view's list to draw, shortened: two rectangles become their
    // union where it covers nothing else (one inside the other, or the same
    // columns touching or overlapping vertically, or the same rows
    // horizontally), so a column dirtied row by row is one draw. Empty ones
    // go. The picture is the same; the root's own list is left as it is.
    static void MergeTouchingRects(std::vector<TRect<int>>& rects);

    // --- Drawing: the host view's draw is BeginDrawing, a Draw per dirty
    // rectangle with the context's update rectangles set, then EndDrawing.
    void BeginDrawing(void* window, void* nativeContext, const TSize<int>& size, const TRect<int>& updateRect);
    // Clipped to the update rectangle: "colFill" there, then the tree.
    void Draw(GraphicsContext& context) override;
    void EndDrawing();
    GraphicsContext* GetGraphicsContext() const { return m_context.get(); }
    void ReleaseGraphicsContext();
    std::shared_ptr<OffscreenGraphicsContext> GetOffscreenGraphicsContext() const;
    void ShouldTimeATCAndDraw(bool time) { m_timing = time; }
    // Seconds: the last tick, then the last draw.
    void GetTimerInfo(double& tick, double& draw) const
    {
        tick = m_lastTickTime;
        draw = m_lastDrawTime;
    }

    // --- Animations
    void AddAnimation(const std::shared_ptr<Animation>& animation);
    // The first entry holding the animation; none is no error.
    void RemoveAnimation(const std::shared_ptr<Animation>& animation);
    size_t AnimationCount() const { return m_animations.size(); }

    // --- The image cache: drawn layer images by handle.
    void SetCachedImage(const VFoundation::SString& handle, const VObjectRef<VImage>& image);
    void RemoveCachedImageIfExists(const VFoundation::SString& handle);
    // Every handle that begins with the prefix (case-sensitive).
    void RemoveCachedImagesWithPrefix(const VFoundation::SString& prefix);
    std::vector<VObjectRef<VImage>> GetCachedImagesForHandles(
        const std::vector<std::pair<VFoundation::SString, TRect<int>>>& handles) const;
    // In handle order.
    std::vector<VObjectRef<VImage>> GetAllCachedImages() const;

    // --- Shared popups and the sizer
    VObjectRef<CtrlOptionMenu> GetOptionMenu(bool create, bool dismiss, bool removeItems,
                                             const VObjectRef<CtrlStyle>& style);
    bool OptionMenuIsVisible() const;
    // The shared menu as it is, listeners and items untouched (null until
    // first made): for looking at an open menu without taking it over.
    const VObjectRef<CtrlOptionMenu>& PeekOptionMenu() const { return m_optionMenu; }
    // Made on demand; every call removes the box's listeners.
    CtrlPopupEditBox* GetPopupEditBox(bool password);
    CtrlPopupEditBox* GetFieldEditor() { return GetPopupEditBox(false); }
    void HidePopupEditBox(bool password);
    void HideFieldEditBox() { HidePopupEditBox(false); }
    bool IsPopupEditBoxVisible(bool password) const;
    void SetEditBoxRect(bool password, const TRect<int>& rect);
    void SetHasWindowSizer(bool has);
    CtrlWindowSizer* GetWindowSizer() const { return m_windowSizer.get(); }

    // --- Tree
    bool RemoveChild(Ctrl* child) override;
    // Forgets the control as the hover, modal and focus control and as a
    // key-event control. Descendants are not looked at.
    virtual bool CleanupChild(Ctrl* control);
    void AutoResizeChildren(const TRect<int>& oldRect, const TRect<int>& newRect) override;
    // While set, AutoResizeChildren does nothing.
    void SetSuspendAutoResize(bool suspend) { m_suspendAutoResize = suspend; }
    bool IsAutoResizeSuspended() const { return m_suspendAutoResize; }
    bool StartDragFromSourceWithObject(ICtrlDragSource* source, VObject* object) override;

    // --- Input, in root coordinates before the offset is taken off.
    bool OnMouseMove(const TPoint<int>& point, int modifiers) override;
    // The pointer left the window: the control under it is told it left and
    // the tooltip goes, or both would stay until the pointer came back. A
    // control that holds the pointer (a drag) keeps it.
    bool OnMouseExited() override;
    bool OnMouseLButtonDown(const TPoint<int>& point, int modifiers) override;
    bool OnMouseLButtonUp(const TPoint<int>& point, int modifiers) override;
    bool OnMouseLButtonDblClick(const TPoint<int>& point, int modifiers) override;
    bool OnMouseRButtonDown(const TPoint<int>& point, int modifiers) override;
    bool OnMouseRButtonUp(const TPoint<int>& point, int modifiers) override;
    bool OnMouseWheel(const TPoint<int>& point, float step, int modifiers) override;
    bool OnKeyDown(int key, int modifiers) override;
    bool OnKeyUp(int key, int modifiers) override;
    bool OnChar(unsigned int character) override;
    bool OnModifiersChanged(int modifiers) override;
    // The deepest control under the point that takes the event; the root
    // itself when none does.
    Ctrl* DrillDownToChildAtPoint(const TPoint<int>& point, CtrlEvent::eEventID event);
    // To the control and up its parents until one handles it, stopping
    // before the root; then the root's listeners.
    bool HandleBasicMouseClicksWithFallThru(int event, Ctrl* control, const TPoint<int>& point, int modifiers);
    TPoint<int> GetMouseDownPoint(const Ctrl* control) const override;
    const TPoint<int>& GetLastMouseMovePoint() const { return m_lastMovePoint; }
    const TPoint<int>& GetLastClickPoint() const { return m_lastClickPoint; }
    const TPoint<int>& GetLastLocalPoint() const { return m_lastLocalPoint; }
    int GetLastModifiers() const { return m_lastModifiers; }
    int GetMouseDownModifiers() const { return m_mouseDownModifiers; }
    // The host's modifier keys (through the hook) and the button flags.
    int GetModifiers() const;
    using KeyModifierHook = int (*)();
    // The host layer reads its key state here; null: no keys held.
    static void SetKeyModifierHook(KeyModifierHook hook);
    struct MouseButtons
    {
        bool first = false;
        bool second = false;
        bool third = false;
    };
    struct KeyboardModifiers
    {
        bool shift = false;
        bool control = false;
        bool option = false;
        bool command = false;
    };
    const MouseButtons& GetMouseButtons() const { return m_mouseButtons; }
    MouseButtons& GetMutableMouseButtons() { return m_mouseButtons; }
    const KeyboardModifiers& GetKeyboardModifiers() const { return m_keyboardModifiers; }
    KeyboardModifiers& GetMutableKeyboardModifiers() { return m_keyboardModifiers; }
    void EnabledKeyboardSupport(bool enabled) { m_keyboardSupport = enabled; }
    // Asked first about every key down, even with keyboard support off; true
    // takes the key. The window's own keys (empty: none).
    using WindowKeyHook = std::function<bool(int key)>;
    void SetWindowKeyHook(WindowKeyHook hook) { m_windowKeyHook = std::move(hook); }
    bool IsKeyboardSupportEnabled() const { return m_keyboardSupport; }
    // Every key goes to these, in order, while any is listed. Held weakly: a
    // control leaves the list when it leaves the tree or is destroyed.
    void AddKeyEventControl(Ctrl* control);
    // The listed controls still alive, in order.
    std::vector<Ctrl*> GetKeyEventControls() const;

    // --- Modal, focus and hover
    void SetModalCtrl(Ctrl* control);
    Ctrl* GetModalCtrl() const { return m_modal.get(); }
    // A new focus control hears the focus-gained event.
    void SetFocusCtrl(Ctrl* control);
    Ctrl* GetFocusCtrl() const { return m_focus.get(); }
    Ctrl* GetHoverCtrl() const { return m_hoverIsRoot ? const_cast<CtrlRoot*>(this) : m_hover.get(); }

    // --- Tooltips
    // Retained; null hides the one there first.
    void SetToolTip(CtrlToolTip* tooltip);
    CtrlToolTip* GetToolTip() const { return m_tooltip.get(); }
    void SetToolTipText(const VFoundation::VString& text, Ctrl* control, bool now,
                        ICtrlToolTipProvider::EToolTipPosition position);
    // Asks the control's provider, else its function, and shows the text.
    void UpdateToolTipForEvent(Ctrl* control, CtrlEvent::eEventID event, const TPoint<int>& point, int modifiers);
    void UpdateFocusCtrlToolTip();
    bool IsShowingToolTipFor(const Ctrl& control) const;
    void UpdateToolTip(Ctrl* control) override;

private:
    void JoinTheTick();
    void RunAnimations();
    void FlushInvalidRects();
    // The local point and modifiers as handed to a control.
    TPoint<int> LocalPoint(const TPoint<int>& p, const Ctrl* control);
    bool Outside(const TPoint<int>& p) const;
    void HideToolTipIfAny();
    void DropPopupEditBoxes();
    bool HasToolTipSource(const Ctrl* control) const;
    bool PressGoesToPopupEditBoxes(const TPoint<int>& p, int modifiers);
    // The modal control's handler with the point relative to it, else the
    // tree's fall-through.
    bool ToModalOrTree(const TPoint<int>& p, int modifiers, CtrlEvent::eEventID event,
                       bool (Ctrl::*handler)(const TPoint<int>&, int));
    void SetHoverCtrl(Ctrl* control);

    IScalingFactorDelegate* m_delegate = nullptr;
    std::unique_ptr<GraphicsContext> m_context;
    VObjectRef<CtrlToolTip> m_tooltip;
    VFoundation::VString m_toolTipText;
    TRect<int> m_toolTipRect;
    VObjectRef<CtrlWindowSizer> m_windowSizer;
    VObjectRef<Ctrl> m_modal;
    VObjectRef<Ctrl> m_focus;
    VObjectRef<Ctrl> m_hover;
    bool m_hoverIsRoot = false; // the root never holds a count on itself
    CDragMapper m_dragMapper;
    VObjectRef<CtrlOptionMenu> m_optionMenu;
    VObjectRef<CtrlPopupEditBox> m_fieldEditor;
    VObjectRef<CtrlPopupEditBox> m_passwordBox;
    TPoint<int> m_lastClickPoint;
    TPoint<int> m_mouseDownPoint;
    TPoint<int> m_lastMovePoint;
    int m_mouseDownModifiers = 0;
    TPoint<int> m_lastLocalPoint;
    int m_lastModifiers = 0;
    TPoint<int> m_offset;
    TPoint<int> m_hitTestPoint;
    MouseButtons m_mouseButtons;
    KeyboardModifiers m_keyboardModifiers;
    WindowKeyHook m_windowKeyHook;
    bool m_keyboardSupport = true;
    std::vector<std::weak_ptr<Ctrl* const>> m_keyEventControls; // not retained
    // The animations' stopwatch, running from construction, on the tick's
    // clock (microseconds) so tests that set that clock time them too.
    double m_animationStart = 0.0;
    bool m_animationClockRunning = false;
    std::list<std::shared_ptr<Animation>> m_animations;
    std::vector<TRect<int>> m_invalidRects;
    VFoundation::VStopWatch m_tickStopWatch{false};
    VFoundation::VStopWatch m_drawStopWatch{false};
    bool m_timing = false;
    double m_lastTickTime = 0.0;
    double m_lastDrawTime = 0.0;
    std::map<std::string, VObjectRef<VImage>> m_imageCache;
    void* m_hostView = nullptr;
    int m_invalidations = 0;
    bool m_suspendAutoResize = false;
    // Set first in the destructor, before the root leaves the tick.
    std::atomic<bool> m_closing{false};
    bool m_ticking = false;
};

} // namespace VCtrl
