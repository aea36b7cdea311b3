#pragma once
// A plain container that writes each child's display name beside it, on one
// side at a fixed distance, in its own layer behind the children. Skins nest
// named controls in it and need nothing else. Editor thread.

#include "Ctrl.h"
#include "LayoutString.h"

#include <map>
#include <memory>

namespace VCtrl {

class CtrlLabeller : public Ctrl
{
public:
    V_DECLARE_CLASS(CtrlLabeller)

    enum TextPosition : int
    {
        Above = 0,
        Below = 1,
        Left = 2,
        Right = 3,
    };

    explicit CtrlLabeller(VClass* cls = nullptr);
    ~CtrlLabeller() override;

    // The common keys, "enumTextPosition" by name (always written), then
    // "intTextOffset" (2).
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;
    void Draw(GraphicsContext& context) override;
    // Layer 0 the labels, any other the children.
    void DrawLayer(GraphicsContext& context, int layer) override;
    // Nothing until a child array exists; then the labels cached, the
    // children drawn directly.
    LayerStateInfo GetLayerStateInfo() const override;
    bool AddChildToArrayOnly(Ctrl* child) override;
    bool RemoveChildFromArrayOnly(Ctrl* child) override;

    void DrawChildLabels(GraphicsContext& context);
    void SetTextPosition(TextPosition position);
    TextPosition GetTextPosition() const { return m_textPosition; }
    void SetTextOffset(int offset) { m_textOffset = offset; }
    int GetTextOffset() const { return m_textOffset; }
    // The label last laid out for a child; null before its first.
    const LayoutString* GetCachedLabel(const Ctrl* child) const;

    // "Above, Below, Left, Right"; a name not in it (exact case) gives 4.
    static TextPosition StringToTextPosition(const VFoundation::SString& name);
    static VFoundation::SString ToString(TextPosition position);
    static std::map<int, VFoundation::SString> CreateTextPositionMap();

private:
    TextPosition m_textPosition = Below;
    int m_textOffset = 2;
    std::map<const Ctrl*, std::unique_ptr<LayoutString>> m_labelCache;
};

} // namespace VCtrl
