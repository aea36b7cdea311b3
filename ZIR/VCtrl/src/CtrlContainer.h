#pragma once
// The base of the panels that place their children themselves: it holds the
// layout settings (direction, gap, margins, order, lock), reads and writes
// them as skin attributes, and asks the subclass to lay the children out
// again (UpdateChildRects) whenever something that moves them changes.

#include "CtrlPanel.h"

#include <cstdint>

namespace VCtrl {

class CtrlContainer : public CtrlPanel
{
public:
    V_DECLARE_CLASS(CtrlContainer)
    // The look shared by the container classes: no border, no shadow, a
    // transparent border colour. A new style each call.
    static VObjectRef<CtrlStyle> GetClassStyle();

    explicit CtrlContainer(VClass* cls = nullptr) : CtrlContainer(VObjectRef<CtrlStyle>(), cls) {}
    CtrlContainer(const VObjectRef<CtrlStyle>& style, VClass* cls) : CtrlPanel(style, cls ? cls : TheClass()) {}
    ~CtrlContainer() override;

    // The layout attributes, then the control's; after reading, a layout.
    // Reading a node without a spacing sets that spacing to 2.
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;
    bool Init(int id, const TRect<int>& rect, Ctrl* parent, ICtrlListener* listener = nullptr) override;
    bool AddChildToArrayOnly(Ctrl* child) override;
    bool RemoveChildFromArrayOnly(Ctrl* child) override;
    // The layout; nothing here.
    virtual void UpdateChildRects() {}

    // Stores intra, top, bottom, left, right and vertical in that order,
    // laying out after each.
    void SetSpacing(unsigned intra, unsigned top, unsigned bottom, unsigned left, unsigned right, bool vertical);
    void SetIntraSpacing(unsigned spacing);
    void SetTopSpacing(unsigned spacing);
    void SetShouldLayoutFromTop(bool fromTop);
    // Lifting the lock lays out; setting it, or clearing an unset one, does not.
    void PreventChildRectsBeingUpdated(bool prevent);
    // Unlocked and with at least one child.
    bool CanUpdateChildRects() const;

    // The settings as the layouts compute with them: signed, with n the
    // number of child entries (empty ones too).
    struct Metrics
    {
        int n, intra, top, bottom, left, right;
        bool vertical, fromTop;
    };
    Metrics GetMetrics() const;

    bool IsVertical() const { return m_vertical; }
    unsigned GetIntraSpacing() const { return m_intraSpacing; }
    unsigned GetTopSpacing() const { return m_topSpacing; }
    unsigned GetBottomSpacing() const { return m_bottomSpacing; }
    unsigned GetLeftSpacing() const { return m_leftSpacing; }
    unsigned GetRightSpacing() const { return m_rightSpacing; }
    bool ShouldLayoutFromTop() const { return m_layoutFromTop; }
    bool AreChildPositionsLocked() const { return m_childPositionsLocked; }

private:
    bool m_vertical = true;
    uint32_t m_intraSpacing = 2;
    uint32_t m_topSpacing = 2;
    uint32_t m_bottomSpacing = 2;
    uint32_t m_leftSpacing = 2;
    uint32_t m_rightSpacing = 2;
    bool m_layoutFromTop = true;
    bool m_childPositionsLocked = false;
};

} // namespace VCtrl
