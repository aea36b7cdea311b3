#pragma once
// The control tree, headless: controls with an id, a rectangle, a parent and
// children, style attributes, the root control that owns a tree with its
// tooltip, focus and animations, plain panels and bounds animations. Drawing
// and input come with the toolkit. Editor thread only.

#include "CtrlRect.h"
#include "SValue.h"
#include "VObject.h"

#include <functional>
#include <map>
#include <vector>

namespace VCtrl {

using VFoundation::SValue;
using VFoundation::VClass;
using VFoundation::VObject;
using VFoundation::VObjectRef;

class CtrlRoot;

class Ctrl : public VObject
{
public:
    V_DECLARE_CLASS(Ctrl)

    enum AxisResizeEdge : int
    {
        Top = 0,
        Left = 1,
        Bottom = 2,
        Right = 3,
    };

    // Style attribute indices.
    enum StyleAttribute : int
    {
        optDrawBorder = 1,
        colFill = 9,
    };

    explicit Ctrl(VClass* cls = nullptr);
    ~Ctrl() override;

    // Places the control at rect inside parent (or nowhere when null); the
    // listener is kept for the toolkit's events.
    void Init(int id, const TRect<int>& rect, Ctrl* parent, void* listener = nullptr);

    int ID() const { return m_id; }
    int X() const { return m_rect.x; }
    int Y() const { return m_rect.y; }
    int Width() const { return m_rect.width; }
    int Height() const { return m_rect.height; }
    const TRect<int>& GetRect() const { return m_rect; }
    void SetRect(const TRect<int>& rect) { m_rect = rect; }
    // 3: all four edges follow the parent.
    void SetBoundsResizeMode(int mode) { m_boundsResizeMode = mode; }
    int GetBoundsResizeMode() const { return m_boundsResizeMode; }
    void SetVisible(bool visible) { m_visible = visible; }
    bool IsVisible() const { return m_visible; }

    void SetStyleAttribute(int index, const SValue& value) { m_style[index] = value; }
    // An empty value when the attribute was never set.
    SValue GetStyleAttribute(int index) const;

    Ctrl* GetParent() const { return m_parent; }
    // The root control this control is attached to, or null.
    virtual CtrlRoot* GetRoot();
    const std::vector<VObjectRef<Ctrl>>& Children() const { return m_children; }
    void AddChild(Ctrl* child);
    void RemoveChild(Ctrl* child);
    void RemoveAllChildren();

    virtual void Invalidate();

private:
    int m_id = 0;
    TRect<int> m_rect;
    int m_boundsResizeMode = 0;
    bool m_visible = true;
    Ctrl* m_parent = nullptr;
    void* m_listener = nullptr;
    std::vector<VObjectRef<Ctrl>> m_children;
    std::map<int, SValue> m_style;
};

// Colours of style attributes as one value: red in the top byte, alpha in the
// lowest.
constexpr int PackColour(int red, int green, int blue, int alpha)
{
    return static_cast<int>((static_cast<unsigned>(red & 255) << 24) | (static_cast<unsigned>(green & 255) << 16) |
                            (static_cast<unsigned>(blue & 255) << 8) | static_cast<unsigned>(alpha & 255));
}
constexpr int ColourAlpha(int packed) { return packed & 255; }

class CtrlPanel : public Ctrl
{
public:
    V_DECLARE_CLASS(CtrlPanel)
    explicit CtrlPanel(VClass* cls = nullptr) : Ctrl(cls ? cls : TheClass()) {}
};

class CtrlToolTip : public VObject
{
public:
    V_DECLARE_CLASS(CtrlToolTip)
    explicit CtrlToolTip(VClass* cls = nullptr);

    static constexpr int kDefaultShowDelay = 50;
    // In user-interface ticks.
    int GetShowDelay() const { return m_showDelay; }
    void SetShowDelay(int ticks) { m_showDelay = ticks; }
    void SetCtrlRootParent(CtrlRoot* root) { m_root = root; }
    CtrlRoot* GetCtrlRootParent() const { return m_root; }

private:
    int m_showDelay = kDefaultShowDelay;
    CtrlRoot* m_root = nullptr;
};

// Moves a control's bounds to an end rectangle over a duration in
// milliseconds along a curve from 0..1 to 0..1, one step per user-interface
// tick; the end function runs once the end rectangle is reached.
class CtrlBoundsAnimation : public VObject
{
public:
    V_DECLARE_CLASS(CtrlBoundsAnimation)
    using Curve = float (*)(float);
    using EndFunction = std::function<void(CtrlBoundsAnimation*)>;

    explicit CtrlBoundsAnimation(VClass* cls = nullptr) : VObject(cls ? cls : TheClass()) {}
    CtrlBoundsAnimation(Ctrl* control, const TRect<int>& end, float durationMs, Curve curve);

    void SetEndFunction(EndFunction function) { m_end = std::move(function); }
    // One tick of tickMs; true once finished.
    bool Step(double tickMs);
    bool IsFinished() const { return m_finished; }
    Ctrl* GetControl() const { return m_control.get(); }
    const TRect<int>& GetEndRect() const { return m_endRect; }

private:
    VObjectRef<Ctrl> m_control;
    TRect<int> m_startRect;
    TRect<int> m_endRect;
    float m_durationMs = 0.0f;
    Curve m_curve = nullptr;
    double m_elapsedMs = 0.0;
    bool m_finished = false;
    EndFunction m_end;
};

class CtrlRoot : public Ctrl
{
public:
    V_DECLARE_CLASS(CtrlRoot)

    // Told when the window's scaling changes.
    class IScalingFactorDelegate
    {
    public:
        virtual ~IScalingFactorDelegate() = default;
        virtual void ScalingFactorChanged() = 0;
        float GetScalingFactor() const { return m_scalingFactor; }
        void SetScalingFactor(float factor) { m_scalingFactor = factor; }

    protected:
        float m_scalingFactor = 1.0f;
    };

    // The user-interface tick's period (30 Hz).
    static constexpr double kTickMs = 1000.0 / 30.0;

    explicit CtrlRoot(VClass* cls = nullptr);
    CtrlRoot(IScalingFactorDelegate* delegate, const TRect<int>& rect, VClass* cls);
    ~CtrlRoot() override;

    CtrlRoot* GetRoot() override { return this; }
    void Invalidate() override { ++m_invalidations; }
    int InvalidationCount() const { return m_invalidations; }

    void SetToolTip(CtrlToolTip* tooltip) { m_tooltip = tooltip; }
    CtrlToolTip* GetToolTip() const { return m_tooltip.get(); }
    void SetFocusCtrl(Ctrl* control) { m_focus = control; }
    Ctrl* GetFocusCtrl() const { return m_focus; }
    // Runs on the user-interface tick of Platform/EventLoop until it ends.
    void AddAnimation(CtrlBoundsAnimation* animation);
    size_t AnimationCount() const { return m_animations.size(); }
    // The host closed the window: the tree and the animations go.
    void Uninitialize();
    void SetRectAndResizeParent(int x, int y, int width, int height) { SetRect({x, y, width, height}); }
    // While set, AutoResizeChildren does nothing.
    void SetSuspendAutoResize(bool suspend) { m_suspendAutoResize = suspend; }
    bool IsAutoResizeSuspended() const { return m_suspendAutoResize; }
    IScalingFactorDelegate* GetScalingDelegate() const { return m_delegate; }

private:
    void Tick();

    IScalingFactorDelegate* m_delegate = nullptr;
    VObjectRef<CtrlToolTip> m_tooltip;
    Ctrl* m_focus = nullptr;
    std::vector<VObjectRef<CtrlBoundsAnimation>> m_animations;
    int m_tickID = 0;
    int m_invalidations = 0;
    bool m_suspendAutoResize = false;
};

} // namespace VCtrl
