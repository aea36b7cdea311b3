#pragma once
// Draws a control. The shared default renderer is the class's singleton,
// which every control starts with; drawing comes with the graphics context.

#include "CtrlStyle.h"
#include "VObject.h"

#include <functional>
#include <optional>

namespace VCtrl {

class Ctrl;
class GraphicsContext;

class GraphicsRenderer : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(GraphicsRenderer)

    explicit GraphicsRenderer(VFoundation::VClass* cls = nullptr);

    // The shared default renderer, made on first use.
    static GraphicsRenderer* DefaultRenderer();

    // The control's own Draw.
    virtual void Draw(GraphicsContext& context, Ctrl* control);
    // The look the style's disabled draw mode asks for: normal, faded in a
    // layer, or under an overlay of the style's disabled colour.
    virtual void DrawDisabled(GraphicsContext& context, Ctrl* control);
    // Controls of Ctrl and its subclasses.
    virtual bool CanRenderClass(const VFoundation::VClass* cls) const;
    // The style a control takes when it is given this renderer; none here,
    // so the control makes a plain one of its own.
    virtual VFoundation::VObjectRef<CtrlStyle> NewRendererStyle() const { return {}; }
};

// Draws each cached layer of a control once into an image kept in the
// root's cache under the layer's handle, and afterwards only copies it. A
// control with a drawing cache UID switches to it.
class CachedGraphicsRenderer : public GraphicsRenderer
{
public:
    V_DECLARE_CLASS(CachedGraphicsRenderer)

    explicit CachedGraphicsRenderer(VFoundation::VClass* cls = nullptr);

    static CachedGraphicsRenderer* SharedRenderer();

    // A control without layers, or without a root, is drawn as the base
    // renderer draws it. On a screen above scale 1, a control that wants
    // high-resolution graphics draws its layers directly.
    void Draw(GraphicsContext& context, Ctrl* control) override;
    VFoundation::VObjectRef<CtrlStyle> NewRendererStyle() const override { return {}; }

    // Whether any attached screen has a scale above 1; nullopt when the main
    // screen cannot tell. Asked once per process, on the first cached draw.
    using ScreenScaleQuery = std::function<std::optional<bool>()>;
    // Null restores the default: the desktop's scale (VScreen) once the
    // display is open, else 1.
    static void SetScreenScaleQuery(ScreenScaleQuery query);
    // Forgets the answer, so the next draw asks again (for tests).
    static void ResetScreenScaleCheck();

private:
    static bool HasHighResolutionScreen();
};

} // namespace VCtrl
