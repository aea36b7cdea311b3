#pragma once
// The control tree, headless: controls with an id, a rectangle, a parent and
// children, style attributes, the root control that owns a tree with its
// tooltip, focus and animations, plain panels and bounds animations. Drawing
// and input come with the toolkit. Editor thread only.

#include "CtrlRect.h"
#include "SValue.h"
#include "VObject.h"

#include "SString.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace VCtrl {

using VFoundation::SValue;
using VFoundation::VClass;
using VFoundation::VObject;
using VFoundation::VObjectRef;

class CtrlRoot;
class Ctrl;

// Event bits matched against a listener's mask.
enum CtrlEventID : int
{
    kCtrlEventMouseDown = 2, // the left mouse button going down
    kCtrlEventValueChanged = 1 << 27, // a control's value was changed by the user
};

struct CtrlEvent
{
    Ctrl* sender = nullptr;
    int eventID = 0;
    int x = 0;
    int y = 0;
    int modifiers = 0; // 1 shift, 2 control, 4 option, 8 command
    int userValue = 0;
    int userID = 0;
};

class ICtrlListener
{
public:
    virtual ~ICtrlListener() = default;
    virtual void CtrlEventReceived(const CtrlEvent& event) = 0;
};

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
    void SetX(int x) { m_rect.x = x; }
    void SetY(int y) { m_rect.y = y; }
    // 3: all four edges follow the parent.
    void SetBoundsResizeMode(int mode) { m_boundsResizeMode = mode; }
    int GetBoundsResizeMode() const { return m_boundsResizeMode; }
    void SetVisible(bool visible) { m_visible = visible; }
    bool IsVisible() const { return m_visible; }
    // This control and every parent up to the top are visible.
    bool IsVisibleWithParents() const;
    // The text a control shows (a label's text, a button's title).
    void SetDisplayName(const VFoundation::SString& name) { m_displayName = name; }
    const VFoundation::SString& GetDisplayName() const { return m_displayName; }
    // The instance name by which code finds the control.
    void SetName(const std::string& name) { m_name = name; }
    const std::string& GetName() const { return m_name; }
    // The control's value (a progress bar shows it as its fill). Setting it
    // from code tells no listener.
    void SetValue(float value) { m_value = value; }
    float GetValue() const { return m_value; }
    // A disabled control takes no user input.
    void SetUserEnableState(bool enabled) { m_userEnabled = enabled; }
    bool IsUserEnabled() const { return m_userEnabled; }

    // The listener hears the events whose bit is in the mask.
    void SetListener(ICtrlListener* listener, int eventMask);
    // A function heard for the events whose bit is in the mask, beside the
    // listener object; a second call replaces the first.
    using EventFunction = std::function<void(const CtrlEvent&)>;
    void SetListener(int eventMask, EventFunction function);
    // Delivers the event when the mask takes it; true when heard.
    bool SendEvent(CtrlEvent event);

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
    // The first child of that name (with deep, the first in the subtree,
    // depth first), or null.
    Ctrl* GetChildWithName(const std::string& name, bool deep) const;
    // Appends the children (with deep, all descendants) of the class or a
    // class derived from it.
    void GetChildrenWithClass(const VClass* cls, std::vector<VObjectRef<Ctrl>>& out, bool deep) const;

    virtual void Invalidate();

private:
    int m_id = 0;
    TRect<int> m_rect;
    int m_boundsResizeMode = 0;
    bool m_visible = true;
    Ctrl* m_parent = nullptr;
    void* m_listener = nullptr;
    ICtrlListener* m_eventListener = nullptr;
    int m_eventMask = 0;
    EventFunction m_eventFunction;
    int m_eventFunctionMask = 0;
    VFoundation::SString m_displayName;
    std::string m_name;
    float m_value = 0.0f;
    bool m_userEnabled = true;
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

// A plain container whose controls can come from a skin file and are found
// by name, each with at most one change handler.
class CtrlPanel : public Ctrl
{
public:
    V_DECLARE_CLASS(CtrlPanel)
    using ChangeHandler = std::function<void(Ctrl&)>;

    explicit CtrlPanel(VClass* cls = nullptr) : Ctrl(cls ? cls : TheClass()) {}

    // Replaces the panel's controls by those of the skin: an XML tree "root"
    // whose first child describes the panel; each child node below is a
    // control created by its class name (a plain Ctrl for a name that is no
    // control), named by its instance name, with the attributes "x", "y",
    // "width", "height", "visible" and "displayName", nesting as written.
    // False, with the panel unchanged, for a missing or malformed file.
    bool InitializeSkinFromXMLDefinitionFileNamed(const VFoundation::SString& path);

    // The control of that name anywhere below the panel, or null.
    Ctrl* FindNamedControl(const std::string& name) const;
    // Gives a named control its one change handler (a second replaces the
    // first); false when the panel has no such control.
    bool SetChangeHandler(const std::string& name, ChangeHandler handler);
    // A control's value changed: runs its handler; false when it has none.
    bool ControlValueChanged(Ctrl& control);

private:
    std::map<std::string, VObjectRef<Ctrl>> m_named;
    std::map<const Ctrl*, ChangeHandler> m_handlers;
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
