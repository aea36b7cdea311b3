#pragma once
// A callout: a panel whose background is a box with a triangular pointer on
// one edge, aiming at the spot it was opened for. Appear pops it up over the
// whole root inside a focus panel, so that a click outside closes it.
// Derived pickers call Appear first and lay their content into
// GetInnerPanelArea. Editor thread.

#include "CtrlPanel.h"

namespace VCtrl {

class CtrlAnchorPanel : public CtrlPanel
{
public:
    V_DECLARE_CLASS(CtrlAnchorPanel)
    // Translucent standard background, a border and a strong shadow.
    static VObjectRef<CtrlStyle> GetClassStyle();

    explicit CtrlAnchorPanel(VClass* cls = nullptr) : CtrlAnchorPanel(VObjectRef<CtrlStyle>(), cls) {}
    CtrlAnchorPanel(const VObjectRef<CtrlStyle>& style, VClass* cls);
    ~CtrlAnchorPanel() override;

    // "intAnchorPoint" (10 when absent), "intAnchorDimension" (20), then
    // "enumAnchorEdge" by name, always written.
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;
    void Draw(GraphicsContext& context) override;
    // Layer 0 is the pointed background, any other the children.
    void DrawLayer(GraphicsContext& context, int layer) override;
    LayerStateInfo GetLayerStateInfo() const override;

    // Each setter stores without clamping and drops the cached images; none
    // invalidates.
    virtual void SetAnchorPoint(int point);
    virtual void SetAnchorEdge(AxisResizeEdge edge);
    virtual void SetAnchorDimension(int dimension);
    virtual void SetAnchorPoint(int point, AxisResizeEdge edge, int dimension);
    // The rect's origin is relative to the owner's absolute position. No
    // owner, or an owner outside a root: nothing happens.
    virtual void Appear(const TRect<int>& rect, Ctrl* owner, int point, AxisResizeEdge edge, int dimension);
    // Removes the covering focus panel, or the panel alone when it was
    // placed directly.
    void Disappear();

    // The box without the pointer strip, shrunk by the inset; empty for no edge.
    TRect<int> GetInnerPanelArea(int inset) const;
    void DrawAnchorBackground(GraphicsContext& context);

    AxisResizeEdge GetAnchorEdge() const { return m_anchorEdge; }
    int GetAnchorDimension() const { return m_anchorDimension; }
    int GetAnchorPoint() const { return m_anchorPoint; }

private:
    AxisResizeEdge m_anchorEdge = AxisResizeEdge::Right;
    int m_anchorDimension = 20;
    int m_anchorPoint = 50;
};

} // namespace VCtrl
