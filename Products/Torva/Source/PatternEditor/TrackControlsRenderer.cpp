/*
 * Paints separators and pad colours over a panel's children once they have drawn themselves. One
 * pass over the child list handles lane strips and headers differently: a strip searches forward
 * for its header, so the order of the children matters. Colours are looked up on every draw
 * through the child's own delegate, and nothing is kept between calls.
 */
#include "TrackControlsRenderer.h"

#include "CtrlPanel.h"
#include "CtrlStyle.h"
#include "GraphicsContext.h"
#include "IEditorDelegate.h"
#include "Layer.h"
#include "Pad.h"
#include "PatternEditorGraphControls.h"
#include "PatternEditorTrackControls.h"
#include "VColour.h"

V_IMPLEMENT_CLASS(TrackControlsRenderer, VCtrl::GraphicsRenderer)

using VCtrl::SColour;

namespace {

// The pad's colour for a track of the column; transparent without one.
SColour PadColour(const EditorDelegateUser& user, unsigned track)
{
    IEditorDelegate* delegate = user.GetDelegate();
    if (!delegate) return SColour(0, 0, 0, 0);
    const VFoundation::VObjectRef<Pad> pad = delegate->GetPad(delegate->GetCurrentEngineIndex(), static_cast<int>(track));
    return pad ? pad->GetPadColour() : SColour(0, 0, 0, 0);
}

SColour Faded(const SColour& colour, float factor)
{
    SColour faded = colour;
    // Scales the alpha the colour already has: 0.8 faded by 0.75 becomes 0.6, and a transparent
    // colour stays transparent.
    faded.fSetAlpha(colour.fAlpha() * factor);
    return faded;
}

} // namespace

TrackControlsRenderer::TrackControlsRenderer(VFoundation::VClass* cls) : GraphicsRenderer(cls ? cls : TheClass()) {}

bool TrackControlsRenderer::CanRenderClass(const VFoundation::VClass* cls) const
{
    return cls && cls->IsSubClassOfClass(VCtrl::CtrlPanel::TheClass());
}

void TrackControlsRenderer::Draw(VCtrl::GraphicsContext& context, VCtrl::Ctrl* control)
{
    if (!control || control->Children().empty()) return;
    // The children go first, or they would paint over the lines and bars added below.
    control->DrawChildren(context);
    // Transparent means not looked up yet; the first visible header fills it in and the later ones
    // reuse it.
    SColour separator(0, 0, 0, 0);
    const VCtrl::CtrlChildren children = control->Children();
    for (size_t i = 0; i < children.size(); ++i)
    {
        VCtrl::Ctrl* child = children[i].get();
        if (!child || !child->IsVisible()) continue;
        const VCtrl::TRect<int> r = child->GetRect();
        if (auto* strip = dynamic_cast<PatternEditorGraphControls*>(child))
        {
            // The strips of a track stand before its header.
            const PatternEditorTrackControls* header = nullptr;
            // Other strips on the way are passed over, so with strip, strip, header both strips
            // find the same header.
            for (size_t j = i + 1; j < children.size() && !header; ++j)
            {
                VCtrl::Ctrl* next = children[j].get();
                if (next && next->IsVisible() && next->Class() == PatternEditorTrackControls::TheClass())
                    header = static_cast<const PatternEditorTrackControls*>(next);
            }
            // With no visible header after it a strip has no top to start from and gets no bar.
            if (!header) continue;
            const SColour colour = PadColour(*strip, strip->GetTrackIndex());
            const int top = header->GetRect().y;
            // Two pixels stay free at each end: with the header's top at 100 and the strip's
            // bottom at 180, the bar runs from 102 to 178.
            context.DrawRectSolid(r.x + 1, top + 2, 4, r.Bottom() - top - 4, Faded(colour, 0.75f));
            continue;
        }
        auto* header = dynamic_cast<PatternEditorTrackControls*>(child);
        if (!header) continue;
        if (separator.iAlpha() <= 0)
        {
            const VCtrl::Ctrl* highlight = header->GetChildWithName(VFoundation::SString("HighlightPanel"), true);
            // Pink is the fallback colour handed to the style lookup.
            separator = Faded(VCtrl::CtrlStyle::GetColour(highlight, VCtrl::CtrlStyle::colAltBorder,
                                                          SColour(VCtrl::VColour::Pink())),
                              0.3f);
        }
        context.DrawLine(r.x, r.y - 1, r.Right(), r.y - 1, separator, 1.0f, VCtrl::GraphicsContext::kLineStyleSolid);
        // With the lanes open the strip branch above already draws the bar from the header's top,
        // so the header adds its own only while they are closed.
        if (!header->IsAutomationOpen())
        {
            const SColour colour = PadColour(*header, header->GetTrackIndex());
            if (colour.iAlpha() > 0) context.DrawRectSolid(r.x + 1, r.y + 2, 4, r.height - 4, Faded(colour, 0.75f));
        }
    }
}
