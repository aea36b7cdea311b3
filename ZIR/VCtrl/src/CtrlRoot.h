#pragma once
// The root control that owns a tree with its tooltip, focus and modal
// controls and running animations. Drawing and input come later.

#include "Ctrl.h"
#include "VImage.h"

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <vector>

namespace VCtrl {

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

class Animation;
class OffscreenGraphicsContext;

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

    CtrlRoot* RootCtrlInterface() const override { return const_cast<CtrlRoot*>(this); }
    // The root has no parent: it records what reaches it.
    void Invalidate() override { Invalidate(GetBounds(), this); }
    void Invalidate(const TRect<int>& rect, Ctrl* sender) override;
    void Invalidate(int x, int y, int width, int height, Ctrl* sender) override
    {
        Invalidate(TRect<int>(x, y, width, height), sender);
    }
    int InvalidationCount() const { return m_invalidations; }
    // The union of what was invalidated since the last take.
    TRect<int> TakeInvalidRect();

    void SetToolTip(CtrlToolTip* tooltip) { m_tooltip = tooltip; }
    CtrlToolTip* GetToolTip() const { return m_tooltip.get(); }
    // Held counted until cleared or the control leaves the tree.
    void SetFocusCtrl(Ctrl* control) { m_focus = control; }
    Ctrl* GetFocusCtrl() const { return m_focus.get(); }
    void ClearFocusCtrl() { m_focus = nullptr; }
    void SetModalCtrl(Ctrl* control) { m_modal = control; }
    Ctrl* GetModalCtrl() const { return m_modal.get(); }
    void ClearModalCtrl() { m_modal = nullptr; }
    // A control leaves the tree: forget it as the focus and modal control.
    virtual void CleanupChild(const Ctrl* control);

    // Advanced on every user-interface tick until it is finished.
    void AddAnimation(const std::shared_ptr<Animation>& animation);
    // The first entry holding the animation; none is no error.
    void RemoveAnimation(const std::shared_ptr<Animation>& animation);
    size_t AnimationCount() const { return m_animations.size(); }
    // The host closed the window: the tree and the animations go.
    void Uninitialize();
    void SetRectAndResizeParent(int x, int y, int width, int height) { SetRect(x, y, width, height); }
    // While set, AutoResizeChildren does nothing.
    void SetSuspendAutoResize(bool suspend) { m_suspendAutoResize = suspend; }
    bool IsAutoResizeSuspended() const { return m_suspendAutoResize; }
    void AutoResizeChildren(const TRect<int>& oldRect, const TRect<int>& newRect) override;
    IScalingFactorDelegate* GetScalingDelegate() const { return m_delegate; }
    // The delegate's factor, 1 without one.
    float GetScalingFactor() const { return m_delegate ? m_delegate->GetScalingFactor() : 1.0f; }
    // A new offscreen context each call; the root keeps nothing.
    std::shared_ptr<OffscreenGraphicsContext> GetOffscreenGraphicsContext() const;

    // --- The image cache: drawn images of controls by handle.
    void SetCachedImage(const VFoundation::SString& handle, const VObjectRef<VImage>& image);
    void RemoveCachedImageIfExists(const VFoundation::SString& handle);
    // Every handle that begins with the prefix (case-sensitive).
    void RemoveCachedImagesWithPrefix(const VFoundation::SString& prefix);
    // One entry per pair: the image of its handle, empty for an empty or
    // uncached handle.
    std::vector<VObjectRef<VImage>> GetCachedImagesForHandles(
        const std::vector<std::pair<VFoundation::SString, TRect<int>>>& handles) const;
    // In handle order.
    std::vector<VObjectRef<VImage>> GetAllCachedImages() const;

private:
    void Tick();

    IScalingFactorDelegate* m_delegate = nullptr;
    std::map<std::string, VObjectRef<VImage>> m_imageCache;
    VObjectRef<CtrlToolTip> m_tooltip;
    VObjectRef<Ctrl> m_focus;
    VObjectRef<Ctrl> m_modal;
    std::list<std::shared_ptr<Animation>> m_animations;
    int m_tickID = 0;
    int m_invalidations = 0;
    TRect<int> m_invalid;
    bool m_suspendAutoResize = false;
};

} // namespace VCtrl
