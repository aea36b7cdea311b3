#pragma once
// The shared looks a skin can give a button by class name: a filled arrow
// up or down (steppers), a field with a drop-down arrow, one of two icons,
// and a check box. Each is a stateless singleton that reads everything from
// the button and its style; the icon and check-box looks bring a style class
// of their own, which the button takes when the renderer is set. Editor
// thread.

#include "CtrlStyle.h"
#include "GraphicsRenderer.h"

namespace VCtrl {

// The renderers below draw buttons only.
class ButtonRenderer : public GraphicsRenderer
{
public:
    explicit ButtonRenderer(VFoundation::VClass* cls) : GraphicsRenderer(cls) {}
    // CtrlButton and its subclasses.
    bool CanRenderClass(const VFoundation::VClass* cls) const override;
};

// A filled triangle, base at the top and apex at the bottom, half the
// control's shorter side, in "colText" (off) or "colAltText" (on).
class IncButtonRenderer : public ButtonRenderer
{
public:
    V_DECLARE_CLASS(IncButtonRenderer)
    explicit IncButtonRenderer(VFoundation::VClass* cls = nullptr);
    void Draw(GraphicsContext& context, Ctrl* control) override;
    VFoundation::VObjectRef<CtrlStyle> NewRendererStyle() const override { return {}; }
};

// The same triangle turned over: apex at the top.
class DecButtonRenderer : public ButtonRenderer
{
public:
    V_DECLARE_CLASS(DecButtonRenderer)
    explicit DecButtonRenderer(VFoundation::VClass* cls = nullptr);
    void Draw(GraphicsContext& context, Ctrl* control) override;
    VFoundation::VObjectRef<CtrlStyle> NewRendererStyle() const override { return {}; }
};

// The default fill, the caption left of a square arrow box at the right
// end, a drop-down arrow in it and a separator on its left edge.
class PopupButtonRenderer : public ButtonRenderer
{
public:
    V_DECLARE_CLASS(PopupButtonRenderer)
    explicit PopupButtonRenderer(VFoundation::VClass* cls = nullptr);
    void Draw(GraphicsContext& context, Ctrl* control) override;
    VFoundation::VObjectRef<CtrlStyle> NewRendererStyle() const override { return {}; }
};

// The button's background layer, then "imgIconDown" (on) or "imgIconUp"
// (off) unscaled about the centre, moved by the offsets.
class IconButtonRenderer : public ButtonRenderer
{
public:
    V_DECLARE_CLASS(IconButtonRenderer)
    explicit IconButtonRenderer(VFoundation::VClass* cls = nullptr);
    void Draw(GraphicsContext& context, Ctrl* control) override;
    // A new IconButtonRendererStyle.
    VFoundation::VObjectRef<CtrlStyle> NewRendererStyle() const override;
};

// A box with a border and, when on, a tick. A button whose style is of
// another class draws nothing, so a skin that gives it a plain style later
// loses the look (the skin lint looks for that).
class CheckBoxButtonRenderer : public ButtonRenderer
{
public:
    V_DECLARE_CLASS(CheckBoxButtonRenderer)
    explicit CheckBoxButtonRenderer(VFoundation::VClass* cls = nullptr);
    void Draw(GraphicsContext& context, Ctrl* control) override;
    // A new CheckBoxButtonRendererStyle.
    VFoundation::VObjectRef<CtrlStyle> NewRendererStyle() const override;
};

class IconButtonRendererStyle : public CtrlStyle
{
public:
    V_DECLARE_CLASS(IconButtonRendererStyle)
    enum Attributes : unsigned
    {
        imgIconUp = kNumBaseAttributes,
        imgIconDown,
        intIconOffsetX,
        intIconOffsetY,
        kEnd
    };
    explicit IconButtonRendererStyle(VFoundation::VClass* cls = nullptr);
    const char* GetAttributeInformation(unsigned index, Type* type = nullptr,
                                        CtrlStyleAttribute* defaultValue = nullptr) const override;
    // 32 to 36.
    void GetAttributeRange(unsigned& first, unsigned& end) const override;
};

class CheckBoxButtonRendererStyle : public CtrlStyle
{
public:
    V_DECLARE_CLASS(CheckBoxButtonRendererStyle)
    enum Attributes : unsigned
    {
        realTickInset = kNumBaseAttributes,
        realTickLineWidth,
        colTick,
        kEnd
    };
    explicit CheckBoxButtonRendererStyle(VFoundation::VClass* cls = nullptr);
    const char* GetAttributeInformation(unsigned index, Type* type = nullptr,
                                        CtrlStyleAttribute* defaultValue = nullptr) const override;
    // 32 to 35.
    void GetAttributeRange(unsigned& first, unsigned& end) const override;
};

} // namespace VCtrl
