#pragma once
// The push button: one boolean value and an optional caption, momentary or
// toggle, announcing a change at the press or at the release. Exactly one
// value-changed event per completed click; listeners read BoolValue().
// Editor thread.

#include "Ctrl.h"

namespace VCtrl {

class CtrlButton : public Ctrl
{
public:
    V_DECLARE_CLASS(CtrlButton)

    static constexpr const char kCachedDrawOnStateTitle[] = "_on";
    static constexpr const char kCachedDrawOffStateTitle[] = "_off";

    // Its fill is drawn with the style's shadow, so it invalidates that too.
    explicit CtrlButton(VClass* cls = nullptr);

    // The control's keys, then "text", "optIsMomentary" and
    // "optSendOnMouseDown", each with its default.
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;

    // The base handler first; the press makes the button modal so that the
    // release reaches it outside. Both answer handled.
    bool OnMouseLButtonDown(const TPoint<int>& point, int modifiers) override;
    bool OnMouseLButtonUp(const TPoint<int>& point, int modifiers) override;
    // The second click of a double click counts as a full click.
    bool OnMouseLButtonDblClick(const TPoint<int>& point, int modifiers) override;
    bool OnMouseEntered() override;
    bool OnMouseExited() override;

    // Background, then caption; layer 0 is the background, any other the caption.
    void Draw(GraphicsContext& context) override;
    void DrawLayer(GraphicsContext& context, int layer) override;
    void DrawBackground(GraphicsContext& context);
    void DrawText(GraphicsContext& context);
    // The caption shortened to the area by the style's rule, in the style's
    // font and alignment (centred when unset).
    void DrawCaption(GraphicsContext& context, const GraphicsRect& area, const SColour& colour) const;
    // One image per state: "_on"/"_off", "_inside" under the pointer, and a
    // caption layer named by its text.
    LayerStateInfo GetLayerStateInfo() const override;
    bool IsPointerInside() const { return m_inside; }

    using Ctrl::SetValue;
    // Stores and invalidates when it differs; tells no listener.
    virtual void SetValue(bool on);
    bool BoolValue() const override { return m_value; }

    virtual const VFoundation::SString& GetText() const { return m_text; }
    // A new caption drops the cached images and invalidates.
    virtual void SetText(const VFoundation::SString& text);
    // Neither redraws.
    virtual void SetIsMomentary(bool momentary) { m_momentary = momentary; }
    virtual bool IsMomentary() const { return m_momentary; }
    void SendOnMouseDown(bool send) { m_sendOnMouseDown = send; }
    bool GetSendOnMouseDown() const { return m_sendOnMouseDown; }

private:
    bool m_value = false;
    bool m_momentary = false;
    bool m_sendOnMouseDown = false;
    bool m_inside = false;
    VFoundation::SString m_text;
};

} // namespace VCtrl
