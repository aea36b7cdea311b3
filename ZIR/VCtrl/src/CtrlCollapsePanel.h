#pragma once
// A panel with a header strip that folds to that strip (iconic) and opens
// back to its full size. A double click on the header toggles it with an
// animation; code may switch it at once. x and y never move: it shrinks
// towards its top-left corner. Editor thread.

#include "CtrlPanel.h"

#include <functional>
#include <memory>

namespace VCtrl {

class Animation;

class CtrlCollapsePanel : public CtrlPanel
{
public:
    V_DECLARE_CLASS(CtrlCollapsePanel)
    using Notification = std::function<void(CtrlCollapsePanel*)>;

    static constexpr float kToggleMs = 375.0f;

    explicit CtrlCollapsePanel(VClass* cls = nullptr) : CtrlCollapsePanel(VObjectRef<CtrlStyle>(), cls) {}
    CtrlCollapsePanel(const VObjectRef<CtrlStyle>& style, VClass* cls);
    ~CtrlCollapsePanel() override;

    // The base first, then "intIconicDim" (20), "intNonIconicDim" (-1) and
    // "iconicTarget" by name, always written.
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;
    // Only the header toggles; a panel that was open also handles the click
    // as any control does.
    bool OnMouseLButtonDblClick(const TPoint<int>& point, int modifiers) override;
    void Draw(GraphicsContext& context) override;
    // Layer 0 is the background with header and title, any other the children.
    void DrawLayer(GraphicsContext& context, int layer) override;
    using Ctrl::SetRect;
    // Recomputes the header as well.
    void SetRect(int x, int y, int width, int height) override;

    // At once: start notification when it was open, then the end one.
    void SetIconicState(bool iconic);
    // Over the root's animations; the state flag changes only at the end,
    // which tells the end notification and then `end`. Without a root it
    // completes at once.
    void SetIconicStateAnimated(bool iconic, float durationMs, std::function<float(float)> curve,
                                std::function<void(Animation const*)> end);
    void SetIconicTarget(AxisResizeEdge target) { m_iconicTarget = target; }
    void SetCollapseStartNotification(Notification n) { m_collapseStart = std::move(n); }
    void SetCollapseEndNotification(Notification n) { m_collapseEnd = std::move(n); }
    void SetExpandEndNotification(Notification n) { m_expandEnd = std::move(n); }
    void SetIconicDimension(int dimension) { m_iconicDimension = dimension; }
    void SetNonIconicDimension(int dimension) { m_nonIconicDimension = dimension; }

    void DrawCollapseBackground(GraphicsContext& context);

    bool IsIconic() const { return m_iconic; }
    bool IsCollapsing() const { return m_collapsing; }
    bool IsExpanding() const { return m_expanding; }
    const TRect<int>& GetHeaderRect() const { return m_headerRect; }
    int GetIconicDimension() const { return m_iconicDimension; }
    int GetNonIconicDimension() const { return m_nonIconicDimension; }
    AxisResizeEdge GetIconicTarget() const { return m_iconicTarget; }

private:
    bool CollapsesInHeight() const { return m_iconicTarget == Top || m_iconicTarget == AxisResizeEdge::Bottom; }
    bool CollapsesInWidth() const { return m_iconicTarget == Left || m_iconicTarget == AxisResizeEdge::Right; }
    void UpdateHeaderRect();
    TRect<int> TargetRect(bool iconic) const;
    void Complete(bool iconic);
    void DropAnimation();

    std::weak_ptr<Animation> m_animation; // the root owns it
    Notification m_collapseStart;
    Notification m_collapseEnd;
    Notification m_expandEnd;
    TRect<int> m_headerRect{0, 0, 0, 0};
    bool m_iconic = false;
    bool m_collapsing = false;
    bool m_expanding = false;
    int m_iconicDimension = 20;
    int m_nonIconicDimension = -1;
    AxisResizeEdge m_iconicTarget = Left;
};

} // namespace VCtrl
