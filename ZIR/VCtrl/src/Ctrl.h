#pragma once
// The base of every control: a counted object in a tree, owning its children
// in drawing order, knowing (not retaining) its parent, with a rectangle in
// the parent's coordinates that children follow through their axis resize
// modes. Editor thread only; the tree takes no locks.

#include "CToolTipProviderRequest.h"
#include "CtrlEvent.h"
#include "CtrlStyle.h"
#include "GraphicsRect.h"
#include "GraphicsRenderer.h"
#include "ICtrlListener.h"
#include "ICtrlToolTipProvider.h"
#include "SString.h"
#include "SerializationNode.h"
#include "SValue.h"
#include "TRect.h"
#include "VObject.h"
#include "VObjectArray.h"
#include "VString.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace VCtrl {

using VFoundation::SValue;
using VFoundation::VClass;
using VFoundation::VObject;
using VFoundation::VObjectRef;

class Animation;
class CtrlRoot;
class ICtrlDragSource;
class VMouseCursor;
class GraphicsContext;
class Ctrl;

// A read view of a control's children, empty when it never had one.
class CtrlChildren
{
public:
    using Array = VFoundation::VObjectArrayTmpl<Ctrl>;
    explicit CtrlChildren(const Array* array) : m_array(array) {}
    size_t size() const { return m_array ? static_cast<size_t>(m_array->Count()) : 0; }
    bool empty() const { return size() == 0; }
    const VObjectRef<Ctrl>& operator[](size_t i) const { return (*m_array)[i]; }
    auto begin() const { return m_array ? m_array->begin() : Empty().begin(); }
    auto end() const { return m_array ? m_array->end() : Empty().end(); }

private:
    static const Array& Empty();
    const Array* m_array;
};

// The axis resize enumerations, a base of Ctrl: Ctrl::Top names an edge.
// The right and bottom edges of a control's rect are GetRect().Right() and
// GetRect().Bottom(), as Right and Bottom name edges here.
struct CtrlAxisResizeTypes
{
    enum AxisResizeEdge : int
    {
        Top = 0,
        Left = 1,
        Bottom = 2,
        Right = 3,
    };
    enum AxisResizeMode : int
    {
        None = 0,
        FixedNear = 1, // a fixed distance from the parent's same side
        FixedFar = 2, // Top, Left: from the parent's opposite side; Bottom, Right: a fixed size
        LockedNear = 3, // the distance to the same side as it was
        LockedFar = 4,
        Relative = 5, // at a fraction of the parent's size
        Center = 6,
        Opposite = 7, // Bottom, Right: a fixed size; Top, Left: a fixed distance before the far edge
    };
    struct AxisResizeInfo
    {
        int mode = None;
        float value = 0.0f;
        bool operator==(const AxisResizeInfo&) const = default;
    };
};

class Ctrl : public VObject, public CtrlAxisResizeTypes
{
public:
    V_DECLARE_CLASS(Ctrl)

    // Style attribute indices.
    enum StyleAttribute : int
    {
        optDrawBorder = CtrlStyle::optDrawBorder,
        colFill = CtrlStyle::colFill,
    };
    // How a disabled control is drawn.
    enum DisabledDrawMode : int
    {
        NormalDrawing = 0,
        AlphaOut = 1,
        ColourOverlay = 2,
    };

    using EventFunction = std::function<void(const CtrlEvent&)>;
    using ToolTipFunction =
        std::function<void(const CToolTipProviderRequest*, VFoundation::VString&, TRect<int>&, unsigned int&)>;
    using ChildArray = VFoundation::VObjectArrayTmpl<Ctrl>;

    // cls: the record of the most derived class (null: Ctrl's own).
    explicit Ctrl(VClass* cls = nullptr);
    Ctrl(const VObjectRef<CtrlStyle>& style, VClass* cls);
    Ctrl(const Ctrl&) = delete;
    ~Ctrl() override;

    // Takes the source's flags, identity, style, rect, renderer and copies of
    // its non-dynamic children (which get this control's listeners); this
    // control's own listeners, handlers and options stay.
    Ctrl& operator=(const Ctrl& other);
    // A new control of the same class with this control's values.
    virtual VObjectRef<VObject> Copy() const;

    // --- Drawing, in the control's own coordinates. The base draws the
    // children; a cached layer is drawn by DrawLayer, which draws nothing here.
    virtual void Draw(GraphicsContext& context);
    virtual void DrawLayer(GraphicsContext& context, int layer);
    // Each visible child by its renderer, inside its child draw context.
    void DrawChildren(GraphicsContext& context);
    // The standard background: the style's shape (rect, rounded rect,
    // ellipse or partly rounded path), its shadow and its border.
    void DrawDefaultFill(GraphicsContext& context, const SColour& fill, const SColour& border, bool drawShadow);
    void DrawDefaultFill(GraphicsContext& context, unsigned fillIndex, unsigned borderIndex, bool drawShadow);
    GraphicsRect GetBoundsAsGraphicsRect(bool pixelAlign) const;
    // The cached renderer draws directly on high-resolution screens when true.
    virtual bool WantsRetinaGraphics() const { return true; }

    // --- Invalidation: rects go up to the root, stopping at the first hidden
    // control and clipped by every ancestor.
    virtual void Invalidate();
    virtual void Invalidate(const TRect<int>& rect, Ctrl* sender);
    virtual void Invalidate(int x, int y, int width, int height, Ctrl* sender);
    // The rect grown by the style's shadow when the control draws one:
    // in the parent's coordinates, the root's, and its own.
    TRect<int> GetInvalidateRect() const;
    TRect<int> GetAbsInvalidateRect() const;
    TRect<int> GetInvalidateBounds() const;
    // Drops this control's images from the root's cache: every handle it may
    // have used, then every one of its current size. Nothing without a root.
    virtual void ClearCachedImages();

    // --- Layer state: the cached images a control draws itself from.
    // Marks a layer named by the text it shows.
    static constexpr const char kCachedDrawStringTitle[] = "_text_";
    using LayerStateInfo = std::vector<std::pair<VFoundation::SString, TRect<int>>>;
    // One (handle, rect) per layer of the current state; an empty handle is
    // a layer drawn every time. None in the base.
    virtual LayerStateInfo GetLayerStateInfo() const { return {}; }
    // Every handle the control may have cached in any state.
    virtual std::vector<VFoundation::SString> GetAllLayerStateInfo() const { return {}; }
    // The UID and "_<w>x<h>", empty without a UID: every handle of the
    // current size begins with it.
    VFoundation::SString GetLayerStateInfoPrefix() const;
    VFoundation::SString GetDefaultLayerStateInfoPostfix() const;
    VFoundation::SString GetDefaultLayerStateInfoDescription() const { return GetLayerStateInfoPrefix(); }

    // --- Geometry
    virtual void SetRect(int x, int y, int width, int height);
    virtual void SetRect(const TPoint<int>& origin, const TSize<int>& size);
    virtual void SetRect(const TRect<int>& rect);
    // Without a root, SetRect; with one, a bounds animation from the current
    // rectangle to the target over durationMs along the curve, handed to the
    // root, with endFunction run once when it ends. Gives 0.
    int SetRectAnimated(const TRect<int>& target, float durationMs, std::function<float(float)> curve,
                        std::function<void(Animation const*)> endFunction);
    const TRect<int>& GetRect() const { return m_rect; }
    int X() const { return m_rect.x; }
    int Y() const { return m_rect.y; }
    int Width() const { return m_rect.width; }
    int Height() const { return m_rect.height; }
    TPoint<int> Origin() const { return {m_rect.x, m_rect.y}; }
    TSize<int> GetSize() const { return {m_rect.width, m_rect.height}; }
    TRect<int> GetBounds() const { return {0, 0, m_rect.width, m_rect.height}; }
    void SetWidth(int width) { SetRect(m_rect.x, m_rect.y, width, m_rect.height); }
    void SetHeight(int height) { SetRect(m_rect.x, m_rect.y, m_rect.width, height); }
    // The moves store x and y and let the children follow; they neither
    // invalidate nor notify.
    void SetPosition(int x, int y);
    void SetPosition(const TPoint<int>& p) { SetPosition(p.x, p.y); }
    void SetX(int x) { SetPosition(x, m_rect.y); }
    void SetY(int y) { SetPosition(m_rect.x, y); }
    void ShiftBydXY(int dx, int dy) { SetPosition(m_rect.x + dx, m_rect.y + dy); }
    // The origin in root coordinates: the sum of every ancestor's origin.
    TPoint<int> AbsoluteOffset() const;
    TRect<int> AbsRect() const;
    TRect<int> AbsoluteRect() const { return AbsRect(); }
    TPoint<int> AbsoluteToRelativePoint(const TPoint<int>& p) const;
    // The rect with the origins of the ancestors below `ancestor` added (all
    // of them for null).
    TRect<int> GetRectRelativeToParent(const Ctrl* ancestor) const;

    void SetAxisResizeMode(AxisResizeEdge edge, AxisResizeMode mode, float value);
    void SetAxisResizeModes(const AxisResizeInfo (&modes)[4]);
    AxisResizeInfo GetAxisResizeMode(AxisResizeEdge edge) const;
    const AxisResizeInfo* GetAxisResizeModes() const { return m_axisResize; }
    // Presets: 0 no edge follows; 1 left and right FixedNear; 2 top and
    // bottom FixedNear; 3 all four FixedNear; every value 0. Others: nothing.
    void SetBoundsResizeMode(int mode);
    // The last preset applied, 0 before any.
    int GetBoundsResizeMode() const { return m_boundsResizeMode; }
    // Places every child whose modes are not all None for the parent's size
    // going from oldRect's to newRect's; nothing from a 0 by 0 old rect.
    virtual void AutoResizeChildren(const TRect<int>& oldRect, const TRect<int>& newRect);
    void LayoutChildrenUsingAutoSizing();

    // Axis resize names as skins write them.
    static VFoundation::SString ToString(AxisResizeMode mode);
    static VFoundation::SString ToString(AxisResizeEdge edge);
    // One past the last value (8, 4) for a name that matches none.
    static AxisResizeMode StringToAxisResizeMode(const VFoundation::SString& name);
    static AxisResizeEdge StringToAxisResizeEdge(const VFoundation::SString& name);
    static void ReplaceAxisResizeMode(AxisResizeMode mode, const VFoundation::SString& name);
    static void ReplaceAxisResizeEdge(AxisResizeEdge edge, const VFoundation::SString& name);
    // The pop-over panels' edge names, "Top", "Left", "Bottom", "Right",
    // never renamed; a name that matches none, byte for byte, gives 4.
    static VFoundation::SString EdgeToString(AxisResizeEdge edge);
    static AxisResizeEdge StringToEdge(const VFoundation::SString& name);
    // A comma-separated list of names, blanks dropped, numbered from 0; and
    // the first value whose name matches byte for byte, else one past the last.
    static std::map<int, VFoundation::SString> NameMapFromList(const char* list);
    static int ValueForName(const std::map<int, VFoundation::SString>& names, const VFoundation::SString& name);
    // "NormalDrawing", "AlphaOut" or "ColourOverlay"; the map is made once.
    static VFoundation::SString ToString(DisabledDrawMode mode);
    static std::map<int, VFoundation::SString> CreateDisabledDrawModeMap();

    // --- Tree
    virtual bool AddChild(Ctrl* child);
    virtual bool RemoveChild(Ctrl* child);
    // From the last child to the first; the root forgets them as its focus
    // and modal controls.
    virtual bool RemoveAllChildren();
    // Each from the last to the first; false only for a null list.
    bool RemoveChildren(const ChildArray* children);
    virtual void ConnectedToRoot();
    virtual void AboutToBeDisconnectedFromRoot();
    virtual void DisconnectedFromRoot();
    // Re-parents: both child arrays and the link. True when nothing changed.
    virtual bool SetParent(Ctrl* parent);
    void SetParentWithoutChangingParentArrays(Ctrl* parent);
    virtual bool AddChildToArrayOnly(Ctrl* child);
    virtual bool RemoveChildFromArrayOnly(Ctrl* child);
    // The root forgets the whole subtree, deepest first.
    void CleanupChildren();
    virtual bool IsChildOf(const Ctrl* parent) const { return parent && m_parent == parent; }
    // This control lies below `ancestor`.
    virtual bool IsDescendantOf(const Ctrl* ancestor) const;
    // `control` lies below this one.
    bool IsADescendent(const Ctrl* control) const { return control && control->IsDescendantOf(this); }
    // Always true.
    virtual bool Init(int id, const TRect<int>& rect, Ctrl* parent, ICtrlListener* listener = nullptr);
    // The root of the tree, or null while not attached to one.
    virtual CtrlRoot* RootCtrlInterface() const;
    CtrlRoot* GetRoot() const { return RootCtrlInterface(); }
    Ctrl* ParentCtrl() const { return m_parent; }
    Ctrl* GetParent() const { return m_parent; }
    Ctrl* ParentCtrlWithClass(const VClass* cls) const;
    Ctrl* GetParentWithClass(const VClass* cls) const;
    // Null when the control never had a child.
    virtual const ChildArray* GetChildCtrlArray() const { return m_children.get(); }
    virtual ChildArray* GetMutableChildCtrlArray() { return m_children.get(); }
    CtrlChildren Children() const { return CtrlChildren(m_children.get()); }
    size_t ChildCtrlCount() const { return m_children ? static_cast<size_t>(m_children->Count()) : 0; }
    Ctrl* GetChildAtIndex(size_t index) const { return m_children ? m_children->ObjectPtrAtIndex(index) : nullptr; }

    // The first match in array order; recursive: depth first, a child's
    // subtree before its next sibling. Names compare byte-exactly.
    Ctrl* GetChildWithName(const VFoundation::SString& name, bool recursive) const;
    Ctrl* GetChildWithDisplayName(const VFoundation::SString& name, bool recursive) const;
    // The control found by name, only when of the class or one derived from it.
    Ctrl* GetChildWithNameAndClass(const VFoundation::SString& name, const VClass* cls, bool recursive) const;
    void GetChildrenWithClass(const VClass* cls, std::vector<VObjectRef<Ctrl>>& out, bool recursive) const;
    void GetChildrenWithClass(const VClass* cls, ChildArray* out, bool recursive) const;

    // Children are drawn in array order, so higher z-orders land on top. Not
    // stable: equal z-orders may swap.
    void SortChildrenByZOrder(bool recursive);
    static bool CompareFnZOrder(const Ctrl* a, const Ctrl* b);
    int16_t GetZOrder() const { return m_zOrder; }
    void SetZOrder(int16_t zOrder) { m_zOrder = zOrder; }

    // Binds *out to the control of that name below parent (depth first),
    // refusing one not of cls; gives the listener the default events and the
    // control the id. The flag is not used.
    static bool Connect(Ctrl** out, Ctrl* parent, const VFoundation::SString& name, int id, const VClass* cls,
                        ICtrlListener* listener, bool flag = false);
    template <class T>
    bool Connect(T** out, const VFoundation::SString& name, int id, ICtrlListener* listener, bool flag = false);
    template <class T>
    bool Connect(VObjectRef<T>& out, const VFoundation::SString& name, int id, ICtrlListener* listener);
    // The handler hears the value-changed event.
    template <class T>
    bool Connect(T** out, const VFoundation::SString& name, EventFunction handler, int id, bool flag = false);
    template <class T>
    bool Connect(VObjectRef<T>& out, const VFoundation::SString& name, EventFunction handler, int id);
    template <class T>
    bool Connect(T** out, const VFoundation::SString& name, EventFunction handler, ICtrlToolTipProvider* provider,
                 int id, bool flag = false);

    // --- Listeners: a (listener, event mask) list in registration order and
    // one handler function per exact event id.
    // A listener already in the list gets the mask ORed in; any other one
    // replaces the whole list.
    void SetListener(ICtrlListener* listener, uint64_t eventMask);
    // Appends, or ORs the mask into the listener's entry.
    void AddListener(ICtrlListener* listener, uint64_t eventMask);
    void RemoveListener(const ICtrlListener* listener);
    // The one handler of that exact id, replacing an earlier one.
    void SetListener(int eventID, EventFunction function);
    void RemoveListener(int eventID);
    void RemoveAllListeners();
    ICtrlListener* GetListenerAtIndex(size_t index) const;
    // The listener's mask, writable; null when it is not registered.
    uint64_t* GetEventListForListener(const ICtrlListener* listener);
    EventFunction GetListenerForEvent(int eventID) const;
    const std::vector<std::pair<ICtrlListener*, uint64_t>>& GetListeners() const { return m_listeners; }
    // The handler of the exact id first, then every listener whose mask
    // shares a bit with it. The list is read again after each call, so a
    // listener added meanwhile is reached and the one after a removed entry
    // is skipped.
    void NotifyListeners(const CtrlEvent& event);
    // These three send with this control as the sender.
    void NotifyListeners(CtrlEvent::eEventID id);
    void NotifyListeners(CtrlEvent::eEventID id, const TPoint<int>& point, int modifiers);
    void NotifyListeners(CtrlEvent::eEventID id, const SValue& userValue, int modifiers);

    // --- Input. Each handler answers whether it handled the input; the
    // defaults tell the listeners and decline, so the root passes an
    // unhandled click on to the parent. Points are in the control's own
    // coordinates.
    virtual bool OnMouseLButtonDown(const TPoint<int>& point, int modifiers);
    virtual bool OnMouseLButtonUp(const TPoint<int>& point, int modifiers);
    virtual bool OnMouseRButtonDown(const TPoint<int>& point, int modifiers);
    virtual bool OnMouseRButtonUp(const TPoint<int>& point, int modifiers);
    virtual bool OnMouseLButtonDblClick(const TPoint<int>& point, int modifiers);
    // True on an enabled, visible control.
    virtual bool OnMouseMove(const TPoint<int>& point, int modifiers);
    virtual bool OnMouseEntered();
    virtual bool OnMouseExited();
    // The event carries no point, the delta as its value.
    virtual bool OnMouseWheel(const TPoint<int>& point, float delta, int modifiers);
    virtual bool OnKeyDown(int key, int modifiers);
    virtual bool OnKeyUp(int key, int modifiers);
    virtual bool OnChar(unsigned int character);
    virtual bool OnModifiersChanged(int modifiers);

    // --- Hit testing. Enabled and inside (0, 0, width, height).
    virtual bool PointInActiveZone(const TPoint<int>& point) const;
    // From the last child to the first, the visible one under the point with
    // the highest z-order above 0; the later one among equals.
    virtual Ctrl* ChildAtRelativePoint(const TPoint<int>& point) const;
    // Asked of the parent; (0, 0) at the top of a tree without a root.
    virtual TPoint<int> GetMouseDownPoint(const Ctrl* control) const;

    // --- Focus and modality live in the root; without one these do nothing.
    void BecomeModal();
    void ResignModal();
    void ClearModalCtrl();
    bool IsModal() const;
    void MakeMeTheFocusCtrl();
    void ClearFocusCtrl();
    bool IsFocused() const;

    // --- Tooltips
    virtual bool SupportsToolTips() const { return true; }
    // Passed up to the root, which shows or moves the tooltip.
    virtual void UpdateToolTip(Ctrl* control);
    void SetToolTipProviderRecursive(ICtrlToolTipProvider* provider);

    // --- Drag and drop. While the permission is off the handlers send
    // nothing and answer false.
    virtual bool CanAcceptDraggedObject(ICtrlDragSource* source, VObject* object);
    virtual bool StartDragFromSourceWithObject(ICtrlDragSource* source, VObject* object);
    virtual bool DragEnter(ICtrlDragSource* source, VObject* object, const TPoint<int>& point, int modifiers);
    virtual bool DragMove(ICtrlDragSource* source, VObject* object, const TPoint<int>& point, int modifiers);
    virtual bool DragExit(ICtrlDragSource* source, VObject* object);
    virtual bool DragCancelled(ICtrlDragSource* source, VObject* object);
    virtual bool OnDroppedObject(const TPoint<int>& point, int modifiers, VObject* object, ICtrlDragSource* source);
    // The system's open hand.
    virtual VMouseCursor* GetDragCursor(ICtrlDragSource* source, VObject* object);

    // A token that dies with the control, for holders that must not retain
    // it (the root's key-event list).
    std::weak_ptr<Ctrl* const> WeakSelf();

    // --- Identity and state
    int ID() const { return m_id; }
    virtual void SetID(int id) { m_id = id; }
    virtual void SetName(const VFoundation::SString& name) { m_name = name; }
    virtual const VFoundation::SString& GetName() const { return m_name; }
    // Invalidates when the text changes.
    virtual void SetDisplayName(const VFoundation::SString& name);
    virtual const VFoundation::SString& GetDisplayName() const { return m_displayName; }
    bool IsVisible() const { return m_visible; }
    // The flag alone: no repaint, no notice.
    void SetVisibleFlag(bool visible) { m_visible = visible; }
    // Hiding invalidates before, showing after.
    virtual void SetVisible(bool visible);
    // This control and every ancestor visible.
    bool IsHierarchyVisible() const;
    bool IsVisibleWithParents() const { return IsHierarchyVisible(); }
    bool IsEnabled() const { return m_enabled; }
    virtual void SetEnabled(bool enabled);
    // Shows and enables, or hides and disables.
    virtual void SetUserEnableState(bool enabled);
    bool IsUserEnabled() const { return m_enabled; }
    virtual float GetAlpha() const { return m_alpha; }
    virtual void SetAlpha(float alpha) { m_alpha = alpha; }
    // A control made at run time, not from the skin: neither copied nor saved.
    virtual void SetDynamicCtrl(bool dynamic) { m_dynamic = dynamic; }
    bool IsDynamicCtrl() const { return m_dynamic; }
    virtual void SetToolTipEnabled(bool enabled) { m_toolTipEnabled = enabled; }
    bool IsToolTipEnabled() const { return m_toolTipEnabled; }
    void SetSpareFlag(bool spare) { m_spare = spare; }
    bool GetSpareFlag() const { return m_spare; }
    const VFoundation::SString& GetOverloadClass() const { return m_overloadClass; }
    void SetOverloadClass(const VFoundation::SString& name) { m_overloadClass = name; }
    bool GetClipSelf() const { return m_clipSelf; }
    void SetClipSelf(bool clip) { m_clipSelf = clip; }
    bool GetClipChildren() const { return m_clipChildren; }
    void SetClipChildren(bool clip) { m_clipChildren = clip; }
    bool GetDrawShadow() const { return m_drawShadow; }
    void SetDrawShadow(bool shadow) { m_drawShadow = shadow; }
    uint64_t GetAcceptedEventMask() const { return m_acceptedEventMask; }
    void SetAcceptedEventMask(uint64_t mask) { m_acceptedEventMask = mask; }
    bool AllowedToHandleDragEvents() const { return m_dragEventsAllowed; }
    void AllowedToHandleDragEvents(bool allowed) { m_dragEventsAllowed = allowed; }
    bool IsLiveResizing() const { return m_liveResizing; }
    // Sends the live-resize event on every call.
    void SetIsLiveResizing(bool live);
    // Empty drops the UID. A control with one is drawn by the cached
    // renderer; without one it goes back to the plain renderer.
    const VFoundation::SString& GetDrawingCacheUID() const { return m_drawingCacheUID; }
    void SetDrawingCacheUID(const VFoundation::SString& uid);

    // The control's value (a progress bar shows it as its fill). Setting it
    // from code tells no listener.
    virtual void SetValue(float value) { m_value = value; }
    float GetValue() const { return m_value; }
    // What owners and the tooltip providers read; value controls answer
    // their own.
    virtual float FloatValue() const { return m_value; }
    virtual bool BoolValue() const { return false; }

    // --- Tooltips: a provider, else a function.
    ICtrlToolTipProvider* GetToolTipProvider() const { return m_toolTipProvider; }
    void SetToolTipProvider(ICtrlToolTipProvider* provider) { m_toolTipProvider = provider; }
    const ToolTipFunction& GetToolTipFunction() const { return m_toolTipFunction; }
    void SetToolTipFunction(ToolTipFunction function) { m_toolTipFunction = std::move(function); }

    // --- Styles and renderer
    // Drops the own style; the new style becomes the assigned one.
    virtual void SetStyle(const VObjectRef<CtrlStyle>& style);
    // After every style change: the cached images no longer show the look.
    virtual void StyleHasChanged() { ClearCachedImages(); }
    // A new style for this control; subclasses give their own style classes.
    virtual VObjectRef<CtrlStyle> AllocateNewStyle() const;
    const VObjectRef<CtrlStyle>& GetAssignedStyle() const { return m_style; }
    const VObjectRef<CtrlStyle>& GetOwnStyle() const { return m_ownStyle; }
    // Its own style, else its assigned style, else its class's.
    VObjectRef<CtrlStyle> GetEffectiveStyle() const;
    VObjectRef<CtrlStyle> GetStyle() const { return GetEffectiveStyle(); }
    // The own style, made when missing from the renderer's style (else a new
    // one) with the effective style as its parent.
    void ConstructInheritedStyle();
    // Each goes into the own style, then StyleHasChanged.
    void SetStyleAttribute(unsigned index, int value) { SetOwnAttribute(index, value); }
    void SetStyleAttribute(unsigned index, unsigned char value) { SetOwnAttribute(index, value); }
    void SetStyleAttribute(unsigned index, bool value) { SetOwnAttribute(index, value); }
    void SetStyleAttribute(unsigned index, float value) { SetOwnAttribute(index, value); }
    void SetStyleAttribute(unsigned index, const TRect<int>& value) { SetOwnAttribute(index, value); }
    void SetStyleAttribute(unsigned index, const TPoint<int>& value) { SetOwnAttribute(index, value); }
    void SetStyleAttribute(unsigned index, const SColour& value) { SetOwnAttribute(index, value); }
    void SetStyleAttribute(unsigned index, const VObjectRef<VImage>& value) { SetOwnAttribute(index, value); }
    void SetStyleAttribute(unsigned index, const VObjectRef<VFont>& value) { SetOwnAttribute(index, value); }
    void SetStyleAttribute(unsigned index, const VObjectRef<VObject>& value) { SetOwnAttribute(index, value); }
    // Every attribute the style holds goes into the own style.
    void SetStyleAttributesFromStyle(const VObjectRef<CtrlStyle>& style);
    // Without an own style nothing happens.
    void ClearStyleAttribute(unsigned index);
    // first to end - 1, then one StyleHasChanged.
    void ClearStyleAttributes(unsigned first, unsigned end);
    // Drops the own style.
    void RevertToParentStyle();
    // A renderer other than the plain and the cached one brings its style:
    // the own style goes and the renderer's style is assigned.
    void SetRenderer(const VObjectRef<GraphicsRenderer>& renderer);

    // --- Skins
    // The control's attributes and its non-dynamic children, both ways.
    void SerializeToData(VFoundation::SerializationNode& node) override;
    void SerializeFromData(VFoundation::SerializationNode& node) override;
    // Builds the named styles, colours, fonts and controls of a skin's root
    // node. Without createChildren a control node is read into this control.
    void SerializeFromNode(VFoundation::SerializationNode& node, bool createChildren);
    // Loads an XML skin; image names in it resolve beside the file. False,
    // with the control untouched, when the file cannot be loaded.
    bool InitializeSkinFromXMLDefinitionFileNamed(const VFoundation::VString& path, bool keepID, bool keepName,
                                                  bool keepRect, bool createChildren);
    // The keep flags restore the id, name and rect the control had before.
    void InitializeSkinFromSerializationNode(VFoundation::SerializationNode& node, bool keepID, bool keepName,
                                             bool keepRect, bool createChildren);
    const VObjectRef<GraphicsRenderer>& GetRenderer() const { return m_renderer; }

protected:
    // The rect-changed event to the listeners.
    void SendRectChanged();
    // The control's own style, made when missing.
    CtrlStyle& OwnStyle();
    template <class V>
    void SetOwnAttribute(unsigned index, const V& value)
    {
        ConstructInheritedStyle();
        m_ownStyle->SetAttribute(index, value);
        StyleHasChanged();
    }

private:
    template <class T>
    bool ConnectTyped(T** out, const VFoundation::SString& name, int id, ICtrlListener* listener);
    static void AppendWithClass(const Ctrl& from, const VClass* cls, const std::function<void(Ctrl*)>& add,
                                bool recursive);

    std::vector<std::pair<ICtrlListener*, uint64_t>> m_listeners;
    std::shared_ptr<Ctrl* const> m_weakSelf; // made on first use
    std::map<uint32_t, EventFunction> m_handlers;
    int m_id = 0;
    TRect<int> m_rect;
    float m_alpha = 1.0f;
    bool m_clipSelf = true;
    bool m_clipChildren = true;
    bool m_visible = true;
    bool m_drawShadow = false;
    uint64_t m_acceptedEventMask = CtrlEvent::kMouseEvents;
    Ctrl* m_parent = nullptr; // not retained
    VObjectRef<ChildArray> m_children;
    ICtrlToolTipProvider* m_toolTipProvider = nullptr;
    ToolTipFunction m_toolTipFunction;
    VFoundation::SString m_overloadClass;
    VFoundation::SString m_name;
    VFoundation::SString m_displayName;
    int16_t m_zOrder = 1;
    bool m_dragEventsAllowed = true;
    AxisResizeInfo m_axisResize[4];
    int m_boundsResizeMode = 0;
    VObjectRef<GraphicsRenderer> m_renderer;
    VFoundation::SString m_drawingCacheUID;
    bool m_toolTipEnabled = true;
    bool m_enabled = true;
    bool m_spare = false;
    bool m_dynamic = false;
    bool m_liveResizing = false;
    VObjectRef<CtrlStyle> m_style;
    VObjectRef<CtrlStyle> m_ownStyle;
    float m_value = 0.0f;
};

template <class T>
bool Ctrl::ConnectTyped(T** out, const VFoundation::SString& name, int id, ICtrlListener* listener)
{
    if (!out) return false;
    Ctrl* found = nullptr;
    const bool connected = Connect(&found, this, name, id, T::TheClass(), listener);
    *out = connected ? dynamic_cast<T*>(found) : nullptr;
    return connected && *out;
}

template <class T>
bool Ctrl::Connect(T** out, const VFoundation::SString& name, int id, ICtrlListener* listener, bool)
{
    return ConnectTyped(out, name, id, listener);
}

template <class T>
bool Ctrl::Connect(VObjectRef<T>& out, const VFoundation::SString& name, int id, ICtrlListener* listener)
{
    T* found = nullptr;
    const bool connected = ConnectTyped(&found, name, id, listener);
    out = found;
    return connected;
}

template <class T>
bool Ctrl::Connect(T** out, const VFoundation::SString& name, EventFunction handler, int id, bool)
{
    const bool connected = ConnectTyped(out, name, id, nullptr);
    if (connected) (*out)->SetListener(CtrlEvent::eValueChanged, std::move(handler));
    return connected;
}

template <class T>
bool Ctrl::Connect(VObjectRef<T>& out, const VFoundation::SString& name, EventFunction handler, int id)
{
    T* found = nullptr;
    const bool connected = Connect(&found, name, std::move(handler), id);
    out = found;
    return connected;
}

template <class T>
bool Ctrl::Connect(T** out, const VFoundation::SString& name, EventFunction handler, ICtrlToolTipProvider* provider,
                   int id, bool)
{
    const bool connected = Connect(out, name, std::move(handler), id);
    if (connected) (*out)->SetToolTipProvider(provider);
    return connected;
}

} // namespace VCtrl

// One include gives the whole tree: the panel and the root with its parts.
#include "CtrlPanel.h"
#include "CtrlRoot.h"
#include "CtrlPopupEditBox.h"
#include "CtrlToolTip.h"
#include "CtrlWindowSizer.h"
