#pragma once
// Two panes divided by a bar the user drags: one above the other when
// vertical, side by side when horizontal. Minimum sizes limit the bar, a
// pane can snap shut, a double click collapses and restores one pane, and a
// named splitter keeps its bar position in the application's preferences.
// Editor thread.

#include "CtrlPanel.h"
#include "GraphicsRenderer.h"

#include <functional>
#include <memory>
#include <optional>

namespace VCtrl {

class Animation;

// The bar's look: the panel as usual and seven grip dots in the middle.
class SplitterPanelRenderer : public GraphicsRenderer
{
public:
    V_DECLARE_CLASS(SplitterPanelRenderer)
    explicit SplitterPanelRenderer(VFoundation::VClass* cls = nullptr);
    static SplitterPanelRenderer* SharedRenderer();

    void Draw(GraphicsContext& context, Ctrl* control) override;
    // Panels and everything derived from them.
    bool CanRenderClass(const VFoundation::VClass* cls) const override;
    VFoundation::VObjectRef<CtrlStyle> NewRendererStyle() const override { return {}; }
};

class CtrlSplitterPanel : public CtrlPanel
{
public:
    V_DECLARE_CLASS(CtrlSplitterPanel)
    static VObjectRef<CtrlStyle> GetClassStyle();

    enum ESplitterPanelIndex : unsigned
    {
        kFirstPane = 0,
        kSecondPane = 1,
    };
    static constexpr const char kBarStyleName[] = "VCtrl::SplitterStyle";
    static constexpr float kToggleMs = 250.0f;

    explicit CtrlSplitterPanel(VClass* cls = nullptr) : CtrlSplitterPanel(VObjectRef<CtrlStyle>(), cls) {}
    CtrlSplitterPanel(const VObjectRef<CtrlStyle>& style, VClass* cls);
    // Stores the bar position when named.
    ~CtrlSplitterPanel() override;

    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;
    bool OnMouseLButtonUp(const TPoint<int>& point, int modifiers) override;
    bool OnMouseMove(const TPoint<int>& point, int modifiers) override;
    // Pane 1 keeps its size when locked or when a double click collapses
    // it, else pane 0 does; a bar never placed starts centred.
    void SetRect(int x, int y, int width, int height) override;
    using CtrlPanel::SetRect;

    // Animated, the bar glides there over 250 ms; without a root it jumps.
    void SetSplitterPosition(int position, bool clamp, bool update, bool animated);
    // Animated with the panes laid out every frame; ended runs at the end.
    void SetSplitterPositionAnimated(int position, bool clamp, std::function<void(Animation const*)> ended);
    int GetSplitterPosition() const;
    // Null is ignored; the content becomes a child named "SplitterPanel<index>".
    void SetContent(unsigned index, Ctrl* content);
    Ctrl* GetContent(unsigned index) const { return index < 2 ? m_panes[index].content.get() : nullptr; }
    void SetSplitterDimension(int thickness, bool update);
    int GetSplitterDimension() const { return m_thickness; }
    void UpdateSplitter(int position, int thickness);
    // Centres the bar on the new axis.
    void SetIsVertical(bool vertical);
    bool IsVertical() const { return m_vertical; }
    void SetSplitterLockState(bool locked) { m_locked = locked; }
    bool IsLocked() const { return m_locked; }
    // The double click: collapse, or back to where the bar was before.
    void InvertCollapseStatus();
    int GetClampedSplitterPosition(int position) const;
    void UpdateAllControls();
    // A stored position of 0 or more moves the bar there, clamped.
    void ReadStateFromRegistry();
    void AllocateDefaultPanel(unsigned index);

    // The pane limits: a maximum of -1 is none; pane 1's is kept, not applied.
    void SetMinimumSize(unsigned index, unsigned pixels);
    void SetMaximumSize(unsigned index, int pixels);
    void SetSnapCollapse(unsigned index, bool snaps);
    unsigned GetMinimumSize(unsigned index) const { return index < 2 ? m_panes[index].minimum : 0; }
    int GetMaximumSize(unsigned index) const { return index < 2 ? m_panes[index].maximum : -1; }
    bool GetSnapCollapse(unsigned index) const { return index < 2 && m_panes[index].snaps; }
    void SetDoubleClickCollapsesPane1(bool collapses) { m_doubleClickCollapses1 = collapses; }
    bool DoubleClickCollapsesPane1() const { return m_doubleClickCollapses1; }
    void SetUserDraggable(bool draggable) { m_userDraggable = draggable; }
    bool IsUserDraggable() const { return m_userDraggable; }
    // The preference key. A name holding "/" would reach into another
    // application's preferences: it is refused and the store left alone.
    void SetAutoSaveName(const VFoundation::SString& name);
    const VFoundation::SString& GetAutoSaveName() const { return m_autoSaveName; }
    CtrlPanel* GetSplitterBar() const { return m_bar.get(); }

private:
    struct Pane
    {
        VObjectRef<Ctrl> content;
        unsigned minimum = 0;
        int maximum = -1;
        bool snaps = true;
    };

    int Extent() const { return m_vertical ? Height() : Width(); }
    int Travel() const { return Extent() - m_thickness; }
    bool UsesStore() const;
    void StorePosition();
    void MoveBar(int position);
    void ResizeBar();
    void Announce(int position, int modifiers);
    int DraggedPosition(const TPoint<int>& point) const;
    void EndDrag();
    void StopAnimation();
    void AnimateBar(int position, bool update, std::function<void(Animation const*)> ended);
    void BarPressed();
    void BarReleased();
    void BarEntered();
    void BarExited();

    Pane m_panes[2];
    VObjectRef<CtrlPanel> m_bar;
    int m_dragStart = 0;
    bool m_vertical = true;
    int m_thickness = 5;
    bool m_doubleClickCollapses1 = true;
    // Before the first collapse: the middle (see InvertCollapseStatus).
    std::optional<int> m_remembered;
    bool m_locked = false;
    VFoundation::SString m_autoSaveName;
    bool m_userDraggable = true;
    // Where a running toggle will leave the bar: what a store meanwhile
    // must write, not the bar's passing position.
    std::optional<int> m_animationTarget;
    std::shared_ptr<Animation> m_animation;
};

} // namespace VCtrl
