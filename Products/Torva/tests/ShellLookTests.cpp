// How the shell reads: every button and menu style of the shipped skins and
// sheet keeps its text at 4.5:1 in each state, the header's buttons hovered
// and held down, the logo meter drawn in the header at rest and lit, and the
// disabled tempo box drawn as disabled.
#include "ColourContrast.h"
#include "HeaderBarFixture.h"

#include "CtrlButton.h"
#include "CtrlOptionMenu.h"
#include "CtrlPanel.h"
#include "CtrlStyle.h"
#include "CtrlTempoBox.h"
#include "GoldenImage.h"
#include "GraphicsRenderer.h"
#include "Paths.h"
#include "RootDriver.h"
#include "RootPicture.h"
#include "SColour.h"
#include "TorvaLogo.h"
#include "VColour.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using VCtrl::CtrlStyle;
using VCtrl::SColour;
using VCtrl::TRect;
using VFoundation::SString;
using VFoundation::VObjectRef;

constexpr double kLegible = VCtrl::kLegibleContrast;
using VCtrl::Contrast;

SColour Opaque(SColour c)
{
    c.iSetAlpha(255);
    return c;
}

// The colour a pixel of an image holds (premultiplied, opaque here).
SColour Pixel(const VCtrl::VImage& image, int x, int y)
{
    const uint32_t p = image.GetPixel(static_cast<unsigned>(x), static_cast<unsigned>(y));
    return SColour(static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF),
                   255);
}

VObjectRef<VCtrl::VImage> Crop(const VCtrl::VImage& from, const TRect<int>& r)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, r.width, r.height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_surface(cr, from.GetPlatformHandle(), -r.x, -r.y);
    cairo_paint(cr);
    cairo_destroy(cr);
    VObjectRef<VCtrl::VImage> image = VFoundation::MakeRef<VCtrl::VImage>();
    image->InitalizeImage(surface, SString("crop"));
    return image;
}

// Two pictures side by side, a two-pixel gap between them.
VObjectRef<VCtrl::VImage> Beside(const VCtrl::VImage& left, const VCtrl::VImage& right)
{
    const int w = static_cast<int>(left.GetWidth() + right.GetWidth()) + 2;
    const int h = static_cast<int>(std::max(left.GetHeight(), right.GetHeight()));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_surface(cr, left.GetPlatformHandle(), 0, 0);
    cairo_paint(cr);
    cairo_set_source_surface(cr, right.GetPlatformHandle(), static_cast<double>(left.GetWidth()) + 2, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    VObjectRef<VCtrl::VImage> image = VFoundation::MakeRef<VCtrl::VImage>();
    image->InitalizeImage(surface, SString("beside"));
    return image;
}

class ShellLook : public TorvaTest::HeaderBarFixture
{
protected:
    VObjectRef<VCtrl::VImage> Header() { return TorvaTest::DrawRoot(Root(), 1400, 60); }
    // The largest contrast inside the rectangle against its corner pixel (the
    // fill): a label that can be read reaches 4.5 somewhere.
    static double LabelContrast(const VCtrl::VImage& image, const TRect<int>& r)
    {
        const SColour fill = Pixel(image, r.x + 3, r.y + 3);
        double best = 1.0;
        for (int y = r.y + 2; y < r.y + r.height - 2; ++y)
            for (int x = r.x + 2; x < r.x + r.width - 2; ++x) best = std::max(best, Contrast(fill, Pixel(image, x, y)));
        return best;
    }
};

// Every text button of every shipped skin, with the styles of the sheet:
// its text on its fill at rest, on and under the pointer; and the menu
// sheet's rows on its fill and on the highlight (both ends of its gradient).
TEST_F(ShellLook, EveryShippedButtonAndMenuStyleReadsAtLeastFourAndAHalfToOne)
{
    int checked = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Paths::GetResourcePath().StdString()))
    {
        if (entry.path().extension() != ".skin") continue;
        const std::string skin = entry.path().filename().string();
        VObjectRef<VCtrl::CtrlPanel> holder = VCtrl::CtrlPanel::NewTyped();
        ASSERT_TRUE(holder->InitializeSkinFromXMLDefinitionFileNamed(SString(entry.path().c_str()), true, true, false,
                                                                     false))
            << skin;
        std::vector<VObjectRef<VCtrl::Ctrl>> buttons;
        holder->GetChildrenWithClass(VCtrl::CtrlButton::TheClass(), buttons, true);
        for (const VObjectRef<VCtrl::Ctrl>& control : buttons)
        {
            auto* button = static_cast<VCtrl::CtrlButton*>(control.get());
            // Renderers (check boxes, icons) draw looks of their own.
            const VCtrl::GraphicsRenderer* renderer = button->GetRenderer().get();
            if (button->GetText().IsEmpty() || (renderer && renderer != VCtrl::GraphicsRenderer::DefaultRenderer() &&
                                                 renderer != VCtrl::CachedGraphicsRenderer::SharedRenderer()))
                continue;
            const VObjectRef<CtrlStyle> style = button->GetEffectiveStyle();
            ASSERT_TRUE(style);
            const SColour fill = style->GetColourAttribute(CtrlStyle::colFill);
            // A see-through fill shows the panel behind: not a look of its own.
            if (fill.iAlpha() < 255) continue;
            const SColour text = CtrlStyle::GetColour(button, CtrlStyle::colText, SColour(VCtrl::VColour::StandardControlText()));
            const SColour onText =
                CtrlStyle::GetColour(button, CtrlStyle::colAltText, SColour(VCtrl::VColour::StandardControlText()));
            const SColour onFill = Opaque(style->GetColourAttribute(CtrlStyle::colAltFill));
            SColour hover = fill;
            if (style->SetsAttribute(CtrlStyle::colFillHighlight))
                hover = Opaque(style->GetColourAttribute(CtrlStyle::colFillHighlight));
            else
                hover.Lighten(0.7f);
            const std::string where = skin + " " + button->GetName().StdString() + " (" +
                                      style->GetObjectName().StdString() + ")";
            EXPECT_GE(Contrast(text, fill), kLegible) << where << " at rest";
            EXPECT_GE(Contrast(onText, onFill), kLegible) << where << " on and held down";
            EXPECT_GE(Contrast(text, hover), kLegible) << where << " under the pointer";
            ++checked;
        }
    }
    EXPECT_GT(checked, 40) << "the header's, the mapping page's, the preferences' and the dialogs' buttons";

    const VObjectRef<CtrlStyle> menuStyle = CtrlStyle::FindStyleWithName(SString("MenuStyle"));
    ASSERT_TRUE(menuStyle);
    auto menu = VFoundation::MakeRef<VCtrl::CtrlOptionMenu>();
    menu->SetStyle(menuStyle);
    const SColour menuFill = Opaque(menuStyle->GetColourAttribute(CtrlStyle::colFill));
    const SColour highlight = menu->GetHighlightColour();
    // The row's gradient starts two row heights above it in the lighter copy:
    // at its top edge it is a third of the way from the highlight.
    const SColour light = highlight.GetLighterCopy(0.5f);
    const SColour top((light.iRed() + 2 * highlight.iRed()) / 3, (light.iGreen() + 2 * highlight.iGreen()) / 3,
                      (light.iBlue() + 2 * highlight.iBlue()) / 3, 255);
    EXPECT_GE(Contrast(menu->GetTextColour(false, true), menuFill), kLegible) << "rows";
    EXPECT_GE(Contrast(menu->GetTextColour(true, true), highlight), kLegible) << "the highlighted row";
    EXPECT_GE(Contrast(menu->GetTextColour(true, true), top), kLegible) << "the highlighted row's top";
}

// The header with the pointer on PLAY, then with STOP held down: both labels
// stay, in the sheet's colours, and read at 4.5:1.
TEST_F(ShellLook, HeaderButtonsHoveredAndHeldDownKeepTheirLabelsGolden)
{
    VCtrl::TestSupport::RootDriver drive(Root());
    VCtrl::CtrlButton* play = Button("PlayButton");
    VCtrl::CtrlButton* undo = Button("PanicButton");
    ASSERT_TRUE(play && undo);
    const TRect<int> playRect = play->AbsRect();
    const TRect<int> undoRect = undo->AbsRect();
    drive.Move({playRect.x + playRect.width / 2, playRect.y + playRect.height / 2});
    ASSERT_TRUE(play->IsPointerInside());
    VObjectRef<VCtrl::VImage> hovered = Header();
    ASSERT_TRUE(hovered);
    EXPECT_GE(LabelContrast(*hovered, playRect), kLegible) << "PLAY under the pointer";

    const VCtrl::TPoint<int> middle(undoRect.x + undoRect.width / 2, undoRect.y + undoRect.height / 2);
    drive.Move(middle);
    drive.Press(middle);
    ASSERT_TRUE(undo->BoolValue()) << "held down";
    VObjectRef<VCtrl::VImage> pressed = Header();
    ASSERT_TRUE(pressed);
    EXPECT_GE(LabelContrast(*pressed, undoRect), kLegible) << "STOP held down";
    drive.Release({middle.x, 400});

    const TRect<int> strip(296, 10, 520, 40);
    VObjectRef<VCtrl::VImage> picture = Beside(*Crop(*hovered, strip), *Crop(*pressed, strip));
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*picture, TORVA_GOLDEN_DIR, "header-buttons-hover-press.png"));
}

// The logo in the header as the editor shows it: the frame and mark in the
// base colour in silence, lit by a full level; neither is the bare header.
TEST_F(ShellLook, TheLogoMeterShowsAtRestAndLitGolden)
{
    auto* logo = dynamic_cast<TorvaLogo*>(m_header->GetControl("MasterVU"));
    ASSERT_NE(logo, nullptr);
    const TRect<int> r = logo->AbsRect();
    logo->SetLevel(0.0f);
    VObjectRef<VCtrl::VImage> rest = Header();
    ASSERT_TRUE(rest);
    const SColour header = Pixel(*rest, 2, 2);
    const SColour base = Opaque(CtrlStyle::GetColour(logo, CtrlStyle::colFill, SColour()));
    EXPECT_EQ(Pixel(*rest, r.x + 2, r.y + 2), base) << "the frame in the base colour";
    EXPECT_NE(Pixel(*rest, r.x + 2, r.y + 2), header);

    logo->SetLevel(1.0f);
    VObjectRef<VCtrl::VImage> lit = Header();
    ASSERT_TRUE(lit);
    EXPECT_NE(Pixel(*lit, r.x + 2, r.y + 2), base) << "the level colour over the base";
    EXPECT_EQ(Pixel(*lit, r.x + r.width / 2, r.y + r.height - 12), header) << "nothing beside the mark";

    const TRect<int> around(r.x - 2, r.y - 2, r.width + 4, r.height + 4);
    VObjectRef<VCtrl::VImage> picture = Beside(*Crop(*rest, around), *Crop(*lit, around));
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*picture, TORVA_GOLDEN_DIR, "header-logo-meter.png"));
}

// In a plug-in the host sets the tempo: the box is disabled and must look it.
TEST_F(ShellLook, TheDisabledTempoBoxIsDrawnUnlikeTheLiveOne)
{
    auto* tempo = dynamic_cast<VCtrl::CtrlTempoBox*>(m_header->GetControl("BPMTextBox"));
    ASSERT_NE(tempo, nullptr);
    ASSERT_FALSE(tempo->IsEnabled()) << "not the standalone";
    const TRect<int> r = tempo->AbsRect();
    VObjectRef<VCtrl::VImage> disabled = Crop(*Header(), r);
    tempo->SetEnabled(true);
    VObjectRef<VCtrl::VImage> live = Crop(*Header(), r);
    tempo->SetEnabled(false);
    int differing = 0;
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) differing += Pixel(*disabled, x, y) != Pixel(*live, x, y);
    EXPECT_GT(differing, r.width * r.height / 2) << "the disabled draw mode fades the whole box";
}

} // namespace
