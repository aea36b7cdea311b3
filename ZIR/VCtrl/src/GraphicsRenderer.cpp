/*
 * Draws controls either directly or through images cached per layer, and gives disabled controls
 * their own look. The base renderer hands the work to the control and wraps or covers the result
 * when it is disabled. The cached renderer asks the control for its layers and the root for images
 * kept under their handles, draws the missing ones offscreen, and copies them to the context in
 * layer order. The answer about high-resolution screens is shared by the whole process and decides
 * whether the images are used at all.
 */
#include "GraphicsRenderer.h"

#include "Ctrl.h"
#include "GraphicsContext.h"
#include "GraphicsContextPath.h"
#include "GraphicsContextQuartz.h"
#include "GraphicsContextScopes.h"
#include "OffscreenGraphicsContext.h"
#include "X11Window.h"

#include <cmath>

namespace VCtrl {

V_IMPLEMENT_CLASS(GraphicsRenderer, VFoundation::VObject)
V_IMPLEMENT_CLASS(CachedGraphicsRenderer, GraphicsRenderer)

GraphicsRenderer::GraphicsRenderer(VFoundation::VClass* cls) : VObject(cls ? cls : TheClass()) {}

GraphicsRenderer* GraphicsRenderer::DefaultRenderer()
{
    return static_cast<GraphicsRenderer*>(VFoundation::VClass::Singleton(TheClass()));
}

void GraphicsRenderer::Draw(GraphicsContext& context, Ctrl* control)
{
    if (control) control->Draw(context);
}

bool GraphicsRenderer::CanRenderClass(const VFoundation::VClass* cls) const
{
    return cls && cls->IsSubClassOfClass(Ctrl::TheClass());
}

// Calls the virtual Draw, so a subclass's way of drawing, cached layers included, also serves
// disabled controls. Without a style, or with a mode not handled here, the control looks as it
// does when enabled.
void GraphicsRenderer::DrawDisabled(GraphicsContext& context, Ctrl* control)
{
    if (!control) return;
    const VFoundation::VObjectRef<CtrlStyle> style = control->GetEffectiveStyle();
    if (!style)
    {
        Draw(context, control);
        return;
    }
    switch (style->GetEnumAttribute(CtrlStyle::enumDisabledDrawMode))
    {
    case Ctrl::AlphaOut:
    {
        const float alpha = style->GetFloatAttribute(CtrlStyle::realDisabledAlpha);
        if (std::fabs(alpha - 1.0f) < 0.000001f)
        {
            Draw(context, control);
            return;
        }
        // The destructor ends the layer on return, after Draw, so the whole control is faded as
        // one and overlapping parts do not show through each other.
        GraphicsLayerContext layer(context, alpha);
        Draw(context, control);
        return;
    }
    case Ctrl::ColourOverlay:
    {
        // The control goes first because the overlay is painted on top of it; the fallback colour
        // is white at about half opacity (128 of 255).
        Draw(context, control);
        const SColour colour = CtrlStyle::GetColour(control, CtrlStyle::colDisabledOverlay, SColour(255, 255, 255, 128));
        const float radius = CtrlStyle::GetRounding(control, 0.0f);
        bool corners[4];
        CtrlStyle::GetRoundingOptions(control, corners);
        const GraphicsRect bounds = control->GetBoundsAsGraphicsRect(false);
        // Picks the simplest shape that fits: no radius or no rounded corner gives a plain
        // rectangle, four rounded corners a rounded one. Only a mix, such as the first two corners
        // alone, needs a path.
        if (std::fabs(radius) < 0.000001f || !(corners[0] || corners[1] || corners[2] || corners[3]))
            context.DrawRectSolid(control->GetBounds(), colour);
        else if (corners[0] && corners[1] && corners[2] && corners[3])
            context.DrawRoundedRectSolid(bounds, radius, colour);
        else
        {
            AutoGraphicsContextPath path(context);
            if (auto p = path.m_path.lock()) p->AddRoundedRect(bounds, radius, corners);
            context.DrawPathSolid(path.m_path, colour);
        }
        return;
    }
    default: Draw(context, control); return;
    }
}

// Null is replaced here and not passed on, since the base constructor would turn it into
// GraphicsRenderer's class.
CachedGraphicsRenderer::CachedGraphicsRenderer(VFoundation::VClass* cls) : GraphicsRenderer(cls ? cls : TheClass()) {}

CachedGraphicsRenderer* CachedGraphicsRenderer::SharedRenderer()
{
    return static_cast<CachedGraphicsRenderer*>(VFoundation::VClass::Singleton(TheClass()));
}

namespace {

// Main thread only, like all drawing.
CachedGraphicsRenderer::ScreenScaleQuery& ScreenQuery()
{
    // Built on first use, so a query can be set even while other static objects are still being
    // initialised.
    static CachedGraphicsRenderer::ScreenScaleQuery query;
    return query;
}
bool s_hasCheckedDisplayScaling = false;
bool s_hasRetina = false;

} // namespace

void CachedGraphicsRenderer::SetScreenScaleQuery(ScreenScaleQuery query)
{
    // Does not clear an answer already stored: a query set after the first check has no effect
    // until ResetScreenScaleCheck is called.
    ScreenQuery() = std::move(query);
}

void CachedGraphicsRenderer::ResetScreenScaleCheck()
{
    s_hasCheckedDisplayScaling = false;
    // Cleared as well, because a query that returns nullopt leaves this value as it was.
    s_hasRetina = false;
}

bool CachedGraphicsRenderer::HasHighResolutionScreen()
{
    if (!s_hasCheckedDisplayScaling)
    {
        // Set before asking, so an undecided query is not repeated on each draw; the answer then
        // stays false until a reset.
        s_hasCheckedDisplayScaling = true;
        if (ScreenQuery())
        {
            if (const std::optional<bool> answer = ScreenQuery()()) s_hasRetina = *answer;
        }
        // Drawing happens on an open display; the check never opens one.
        else s_hasRetina = VFoundation::Platform::X11::ScreenScale(false) > 1.0 + 1e-6;
    }
    return s_hasRetina;
}

void CachedGraphicsRenderer::Draw(GraphicsContext& context, Ctrl* control)
{
    if (!control) return;
    const Ctrl::LayerStateInfo layers = control->GetLayerStateInfo();
    CtrlRoot* root = control->RootCtrlInterface();
    if (layers.empty() || !root)
    {
        GraphicsRenderer::Draw(context, control);
        return;
    }
    const std::shared_ptr<OffscreenGraphicsContext> offscreen = root->GetOffscreenGraphicsContext();
    if (!offscreen) return;
    // Indexed in step with layers below; a null entry means that the layer has no cached image
    // yet.
    std::vector<VFoundation::VObjectRef<VImage>> images = root->GetCachedImagesForHandles(layers);
    const float s = root->GetScalingFactor();
    // Fractional scales are rounded up, so 1.25 renders at 2 and the image has pixels to spare.
    // The tolerance keeps a value just over 1, such as 1.0000005, from becoming 2.
    const float scale = std::fabs(s - 1.0f) >= 0.000001f ? std::ceil(s) : s;

    if (HasHighResolutionScreen() && control->WantsRetinaGraphics())
    {
        for (size_t i = 0; i < layers.size(); ++i) control->DrawLayer(context, static_cast<int>(i));
        return;
    }
    for (size_t i = 0; i < layers.size(); ++i)
    {
        const VFoundation::SString& handle = layers[i].first;
        const TRect<int>& r = layers[i].second;
        const int layer = static_cast<int>(i);
        // Without a handle there is no key to cache under, so the layer is drawn afresh on each
        // pass.
        if (handle.IsEmpty())
        {
            control->DrawLayer(context, layer);
            continue;
        }
        // Must come before the casts below, where a width of -1 would turn into a huge unsigned
        // number.
        if (r.width <= 0 || r.height <= 0) continue;
        if (!images[i])
        {
            // A layer that cannot be drawn now is tried again on the next pass.
            if (!offscreen->StartDrawing(static_cast<unsigned>(r.width), static_cast<unsigned>(r.height), scale, 0, 0))
                continue;
            GraphicsContextQuartz* drawing = offscreen->GetGraphicsContext();
            // Layers draw in the control's coordinates; the negative offset brings a layer at (30,
            // 10) to the image's top left corner.
            drawing->SetOffset(-r.x, -r.y);
            control->DrawLayer(*drawing, layer);
            offscreen->StopDrawing();
            images[i] = offscreen->GetImage();
            if (!images[i]) continue;
            images[i]->SetName(handle);
            root->SetCachedImage(handle, images[i]);
        }
        VImage& image = *images[i];
        // Maps the whole image onto the layer's rectangle, so it covers the same area whatever
        // scale it was rendered at.
        context.DrawImage(image,
                          GraphicsRect(0.0f, 0.0f, static_cast<float>(image.GetWidth()),
                                       static_cast<float>(image.GetHeight())),
                          GraphicsRect(r), 1.0f);
    }
}

} // namespace VCtrl
