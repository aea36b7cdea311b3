#pragma once
// One line of text in the style's colour and font, aligned in the label's
// rectangle, shortened by the style's rule and optionally turned about the
// centre (captions that run up a narrow strip). Takes no input. Editor thread.

#include "Ctrl.h"

namespace VCtrl {

class CtrlLabel : public Ctrl
{
public:
    V_DECLARE_CLASS(CtrlLabel)

    // Below this magnitude a rotation counts as none.
    static constexpr float kRotationEpsilon = 1e-6f;

    explicit CtrlLabel(VClass* cls = nullptr);

    // Centred text on a transparent background without border.
    static VObjectRef<CtrlStyle> GetClassStyle();
    // Text in that alignment on a transparent background without border.
    static VObjectRef<CtrlStyle> NewTextStyle(int horizontalAlignment);

    // The control's keys, then "text" and "rotation" (dropped when 0).
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;

    // Background, then text; layer 0 is the background, any other the text.
    void Draw(GraphicsContext& context) override;
    void DrawLayer(GraphicsContext& context, int layer) override;
    // Two layers with a drawing-cache name, the text layer also for an empty
    // text; a rotation adds "_<degrees rounded down>".
    LayerStateInfo GetLayerStateInfo() const override;

    virtual VFoundation::VString StringValue() const { return m_text; }
    using Ctrl::SetValue;
    // A different text drops the cached images and invalidates; an equal
    // one changes nothing. Tells no listener.
    virtual void SetValue(const VFoundation::VString& text);

    float GetRotation() const { return m_rotation; }
    // Degrees about the centre; redraws.
    void SetRotation(float degrees);

private:
    void DrawText(GraphicsContext& context);
    GraphicsRect TurnedTextRect(const GraphicsRect& area, const GraphicsPoint& centre) const;

    VFoundation::VString m_text;
    float m_rotation = 0.0f;
};

} // namespace VCtrl
