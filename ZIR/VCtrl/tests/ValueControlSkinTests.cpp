// The knobs and sliders made by class name from a skin, with and without
// their keys, written back and read again; and their golden pictures.
#include "CtrlKnob.h"
#include "CtrlPanel.h"
#include "CtrlQuellixKnob.h"
#include "CtrlQuellixSlider.h"
#include "CtrlSlider.h"
#include "CtrlSplitFader.h"
#include "GoldenImage.h"
#include "GraphicsRenderer.h"
#include "OffscreenGraphicsContext.h"
#include "SkinPanel.h"
#include "ToolRunner.h"
#include "VCtrlLibrary.h"
#include "VImage.h"
#include "VMouseCursor.h"
#include "VXMLFile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

using VCtrl::Ctrl;
using VCtrl::CtrlKnob;
using VCtrl::CtrlQuellixKnob;
using VCtrl::CtrlQuellixSlider;
using VCtrl::CtrlSlider;
using VCtrl::CtrlSplitFader;
using VCtrl::CtrlStyle;
using VCtrl::QuellixBase;
using VCtrl::SColour;
using VCtrl::VMouseCursor;
using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

// Most classes appear twice, once with nothing but a name and a rect and once with keys, so one
// load shows both a class's skin defaults and its restored values. Rects read left, top, width,
// height. The cursor keys name images made in SetUp, except ghost, which has no image and covers a
// name that finds nothing.
const char kSkin[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<root>
 <CtrlPanel name="P" rect="0, 0, 300, 200">
  <CtrlKnob name="Bare" rect="0, 0, 40, 40"/>
  <CtrlKnob name="Knob" rect="40, 0, 40, 40" intNumberOfFrames="32" realDialThickness="0.25" realDialDim="0.5" optCentered="true"/>
  <CtrlSlider name="BareSlider" rect="0, 50, 20, 100"/>
  <CtrlSlider name="Slider" rect="30, 50, 20, 100" realSliderPortion="0.5" realTrackInset="0.2" realWheelDelta="0.1"/>
  <CtrlSplitFader name="BareFader" rect="60, 50, 100, 20"/>
  <CtrlSplitFader name="Fader" rect="60, 80, 100, 20" intClickZone="6" optValIndependent="true"/>
  <CtrlQuellixKnob name="BareQK" rect="100, 0, 60, 60"/>
  <CtrlQuellixKnob name="QK" rect="160, 0, 60, 60" realModDim="0.4" realDialThickness="0.1" cursorSecondary="depth" cursorBoth="ghost"/>
  <CtrlQuellixSlider name="BareQS" rect="200, 80, 20, 100"/>
  <CtrlQuellixSlider name="QS" rect="230, 80, 20, 100" realModDim="0.35" realSliderPortion="0.8" realTrackInset="0.1" realWheelDelta="0.2" cursorPrimary="turn"/>
 </CtrlPanel>
</root>
)";

// Gives out handle 0 for any cursor, so cursors can be loaded and looked up by name with no
// display behind them. The tests compare VMouseCursor objects and do not look at platform handles.
class NoCursorFactory : public VMouseCursor::IPlatformCursorFactory
{
public:
    VMouseCursor::PlatformCursor MakeSystemCursor(VMouseCursor::eCursorType, const char*) override { return 0; }
    VMouseCursor::PlatformCursor MakeImageCursor(const VCtrl::VImage&, int, int) override { return 0; }
    void FreeCursor(VMouseCursor::PlatformCursor) override {}
};

// Brings the library up for one test, with a scratch folder and two named cursors. The cursors
// have to be loaded before a skin that names them, since an unknown name leaves its slot null.
class ValueControlSkins : public testing::Test
{
protected:
    void SetUp() override
    {
        VCtrl::InitializeLibrary();
        VMouseCursor::SetPlatformCursorFactory(&m_factory);
        // The process id keeps two runs at the same time out of each other's folder. Tests in one
        // process share the path, so whatever is left there is removed before the folder is made
        // again.
        m_folder = TestTools::TempPath("value-skins-" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder + "/cursors");
        for (const char* name : {"turn", "depth"})
        {
            auto image = VFoundation::MakeRef<VCtrl::VImage>(8u, 8u);
            image->FillRect(0, 0, 8, 8, 0xFF202020u);
            // A fatal failure here leaves SetUp before the cursors are loaded; gtest then skips
            // the test body but still runs TearDown.
            ASSERT_TRUE(VCtrl::VImage::SaveImage(SString(m_folder + "/cursors/" + name + ".png"), image));
        }
        LoadCursors();
    }
    void TearDown() override
    {
        std::filesystem::remove_all(m_folder);
        // The library goes down while the factory is still installed, and the factory is taken out
        // before m_factory ends with the fixture. Swapping these two lines would shut the library
        // down with no factory set.
        VCtrl::UninitializeLibrary();
        VMouseCursor::SetPlatformCursorFactory(nullptr);
    }
    // Kept apart from SetUp because the write-back test restarts the library and has to load the
    // cursors again before it reads the second skin.
    void LoadCursors() { VMouseCursor::LoadCursors(SString(m_folder + "/cursors"), SString("none.hotspots")); }
    // The caller has to hold the returned reference for as long as it uses the panel or a child
    // found through Get, which returns a plain reference.
    static VObjectRef<VCtrl::CtrlPanel> Load(const std::string& path)
    {
        return VCtrl::TestSupport::LoadSkinPanel(path);
    }
    template <class T>
    static T& Get(VCtrl::CtrlPanel& panel, const char* name)
    {
        return VCtrl::TestSupport::SkinChild<T>(panel, name);
    }

    // Runs on the hand-written skin and again on the file written from it, so the same numbers
    // must survive the round trip with the defaults left out. An ASSERT in here leaves only this
    // helper; the calling test goes on.
    static void ExpectTheSkinsValues(VCtrl::CtrlPanel& panel)
    {
        const auto& bare = Get<CtrlKnob>(panel, "Bare");
        EXPECT_EQ(bare.GetNumberOfFrames(), 64u);
        EXPECT_FLOAT_EQ(bare.GetDialThickness(), 0.2f);
        EXPECT_FLOAT_EQ(bare.GetDialDim(), 1.0f);
        EXPECT_FALSE(bare.IsCentered());
        const auto& knob = Get<CtrlKnob>(panel, "Knob");
        EXPECT_EQ(knob.GetNumberOfFrames(), 32u);
        EXPECT_FLOAT_EQ(knob.GetDialThickness(), 0.25f);
        EXPECT_FLOAT_EQ(knob.GetDialDim(), 0.5f);
        EXPECT_TRUE(knob.IsCentered());

        const auto& bareSlider = Get<CtrlSlider>(panel, "BareSlider");
        EXPECT_FLOAT_EQ(bareSlider.GetTrackInset(), 0.0f) << "a skin's default, not the 0.3 of code";
        EXPECT_FLOAT_EQ(bareSlider.GetSliderPortion(), 1.0f);
        EXPECT_FLOAT_EQ(bareSlider.GetWheelDelta(), 0.05f);
        // The slider is 20 by 100 and the whole portion gives a handle as tall as the slider is
        // wide, 20, resting at the bottom: 100 - 20 = 80. A rect computed before the keys were
        // read would not fit them.
        EXPECT_EQ(bareSlider.GetHandleRect(), (VCtrl::TRect<int>(0, 80, 20, 20))) << "placed after the restore";
        const auto& slider = Get<CtrlSlider>(panel, "Slider");
        EXPECT_FLOAT_EQ(slider.GetTrackInset(), 0.2f);
        EXPECT_FLOAT_EQ(slider.GetSliderPortion(), 0.5f);
        EXPECT_FLOAT_EQ(slider.GetWheelDelta(), 0.1f);
        // Half the portion halves the handle's height to 10 and leaves its width at 20, so its top
        // is at 100 - 10 = 90.
        EXPECT_EQ(slider.GetHandleRect(), (VCtrl::TRect<int>(0, 90, 20, 10)));

        EXPECT_EQ(Get<CtrlSplitFader>(panel, "BareFader").GetClickZone(), 8);
        const auto& fader = Get<CtrlSplitFader>(panel, "Fader");
        EXPECT_EQ(fader.GetClickZone(), 6);
        // The click zone of 6 is also the handle's side, and the handle sits on the lower edge of
        // the 20 high fader: 20 - 6 = 14. With the default zone of 8 the top would be at 12.
        EXPECT_EQ(fader.GetSecondHandle(), (VCtrl::TRect<int>(0, 14, 6, 6))) << "laid out after the restore";

        const auto& bareQK = Get<CtrlQuellixKnob>(panel, "BareQK");
        EXPECT_FLOAT_EQ(bareQK.GetModulationDimension(), 0.25f) << "0.3 in code, 0.25 from a skin";
        EXPECT_FLOAT_EQ(bareQK.GetDialThickness(), 0.2f) << "0.16 in code, 0.2 from a skin";
        EXPECT_TRUE(bareQK.GetCursors().empty());
        const auto& qk = Get<CtrlQuellixKnob>(panel, "QK");
        EXPECT_FLOAT_EQ(qk.GetModulationDimension(), 0.4f);
        EXPECT_FLOAT_EQ(qk.GetDialThickness(), 0.1f);
        // The modulation dimension takes 0.4 of the 60 wide knob, 24 in all, or 12 from each side,
        // which leaves 36 for the inner dial.
        EXPECT_EQ(qk.GetNormalRect(), (VCtrl::TRect<int>(12, 12, 36, 36)));
        // One cursor key is enough to make all three slots, in the order primary, secondary, both.
        // A control with no cursor key has an empty list, as BareQK shows. The size is asserted
        // because the lines below index into the list.
        ASSERT_EQ(qk.GetCursors().size(), 3u);
        EXPECT_FALSE(qk.GetCursors()[0]);
        // Compared by address with a fresh lookup, so the check also holds after the library
        // restart, when the cursors are loaded anew.
        EXPECT_EQ(qk.GetCursors()[1].get(), VMouseCursor::GetMouseCursor(SString("depth")));
        EXPECT_FALSE(qk.GetCursors()[2]) << "no cursor of that name";

        const auto& bareQS = Get<CtrlQuellixSlider>(panel, "BareQS");
        EXPECT_FLOAT_EQ(bareQS.GetModulationDimension(), 0.25f);
        EXPECT_FLOAT_EQ(bareQS.GetTrackInset(), 0.0f);
        EXPECT_FLOAT_EQ(bareQS.GetWheelDelta(), 0.05f);
        // The default modulation dimension of 0.25 takes 5 of the 20 wide slider and leaves 15 for
        // the square handle, whose top is then at 100 - 15 = 85.
        EXPECT_EQ(bareQS.GetHandleRect(), (VCtrl::TRect<int>(0, 85, 15, 15)));
        const auto& qs = Get<CtrlQuellixSlider>(panel, "QS");
        EXPECT_FLOAT_EQ(qs.GetModulationDimension(), 0.35f);
        EXPECT_FLOAT_EQ(qs.GetSliderPortion(), 0.8f);
        EXPECT_FLOAT_EQ(qs.GetTrackInset(), 0.1f);
        EXPECT_FLOAT_EQ(qs.GetWheelDelta(), 0.2f);
        ASSERT_EQ(qs.GetCursors().size(), 3u);
        EXPECT_EQ(qs.GetCursors()[0].get(), VMouseCursor::GetMouseCursor(SString("turn")));
    }

    // Handed to VMouseCursor by address, so it has to live until TearDown has taken it out again.
    NoCursorFactory m_factory;
    std::string m_folder;
};

// Loads the skin, checks it, writes it back without defaults, restarts the library and checks the
// written file in the same way. The text of the file is searched as well, because a reload alone
// could not tell a default that was left out from one that was written.
TEST_F(ValueControlSkins, EachClassIsMadeByNameWithItsSkinDefaultsAndWrittenBack)
{
    const std::string path = m_folder + "/Values.skin";
    TestTools::WriteText(path, kSkin);
    VObjectRef<VCtrl::CtrlPanel> panel = Load(path);
    ExpectTheSkinsValues(*panel);

    // Code-made controls keep their own defaults.
    EXPECT_FLOAT_EQ(VFoundation::MakeRef<CtrlSlider>()->GetTrackInset(), 0.3f);
    EXPECT_FLOAT_EQ(VFoundation::MakeRef<CtrlQuellixKnob>()->GetModulationDimension(), 0.3f);
    EXPECT_FLOAT_EQ(VFoundation::MakeRef<CtrlQuellixKnob>()->GetDialThickness(), 0.16f);
    EXPECT_FLOAT_EQ(VFoundation::MakeRef<CtrlQuellixSlider>()->GetModulationDimension(), 0.3f);

    // The panel goes under a node called root, so the written file nests as the first skin does
    // and the same loader can read it.
    VFoundation::SerializationNode root(SString("root"), SString());
    root.AddChildNode(panel->GetName(), panel.get());
    // Has to come before the save. What counts as a default is the skin's value and not the one of
    // code: a realModDim of 0.25 is dropped although a knob made in code starts at 0.3.
    root.RemoveDefaultAttributes(true);
    const std::string written = m_folder + "/Written.skin";
    ASSERT_TRUE(VFoundation::VXMLFile::Save(SString(written), root));
    const std::string text = TestTools::ReadText(written);
    // The patterns for 0.2 and 0.4 have no closing quote because neither number is exact as a
    // float and more digits may follow. 0.25 is exact and is matched whole.
    for (const char* key : {"realDialThickness=\"0.25\"", "optCentered=\"true\"", "intNumberOfFrames=\"32\"",
                            "realTrackInset=\"0.2", "intClickZone=\"6\"", "optValIndependent=\"true\"",
                            "realModDim=\"0.4", "cursorSecondary=\"depth\"", "cursorPrimary=\"turn\""})
        EXPECT_NE(text.find(key), std::string::npos) << key << "\n" << text;
    // cursorBoth is missing for another reason than the rest: ghost found no cursor, so its slot
    // is null and there is no name to write. The reload still sees three slots, because
    // cursorSecondary makes them.
    for (const char* key : {"realModDim=\"0.25\"", "intClickZone=\"8\"", "cursorBoth", "realDialDim=\"1\""})
        EXPECT_EQ(text.find(key), std::string::npos) << key << " is a default\n" << text;

    // Lets go of the controls before the library they were made with is shut down. The restart
    // makes the second load start from fresh registrations and cursors.
    panel = nullptr;
    VCtrl::UninitializeLibrary();
    VCtrl::InitializeLibrary();
    LoadCursors();
    // The temporary reference keeps the panel alive until the helper returns.
    ExpectTheSkinsValues(*Load(written));
}

// --- Golden pictures ------------------------------------------------------------

void Picture(const char* name, unsigned width, unsigned height,
             const std::function<void(VCtrl::GraphicsContextQuartz&)>& draw)
{
    // The draw function runs once for each scale, so it has to make its controls afresh and keep
    // no state between runs. Sizes and positions stay the same at both scales.
    for (float scale : {1.0f, 2.0f})
    {
        SCOPED_TRACE(scale);
        VCtrl::OffscreenGraphicsContext offscreen;
        // The ASSERTs here leave Picture and not the calling test, which still goes on to shut the
        // library down.
        ASSERT_TRUE(offscreen.StartDrawing(width, height, scale, 0, 0));
        VCtrl::GraphicsContextQuartz& g = *offscreen.GetGraphicsContext();
        // An opaque ground over the whole picture gives soft edges a known colour to blend with.
        g.DrawRectSolid(VCtrl::GraphicsRect(0, 0, static_cast<float>(width), static_cast<float>(height)),
                        SColour(40, 42, 46, 255));
        draw(g);
        // Drawing has to be stopped before the image is taken from the context below.
        ASSERT_TRUE(offscreen.StopDrawing());
        const std::string file = std::string(name) + (scale == 1.0f ? ".png" : "@2x.png");
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*offscreen.GetImage(), TORVA_VCTRL_GOLDEN_DIR, file));
    }
}

// Draws a control through its own renderer, with no parent or window. The controls have rects that
// start at 0, 0, so the offset alone puts them in place. The offset stays set afterwards and the
// next Place overwrites it.
void Place(VCtrl::GraphicsContextQuartz& g, Ctrl& control, int x, int y)
{
    g.SetOffset(static_cast<float>(x), static_cast<float>(y));
    control.GetRenderer()->Draw(g, &control);
}

// A plain TEST with no fixture, so it starts and stops the library itself. The controls are made
// inside the draw function and are gone before the library is shut down.
TEST(ValueControlGoldens, Knobs)
{
    VCtrl::InitializeLibrary();
    Picture("knobs", 400, 140, [](VCtrl::GraphicsContextQuartz& g) {
        int x = 8;
        for (float v : {0.0f, 0.5f, 1.0f})
        {
            auto knob = VFoundation::MakeRef<CtrlKnob>();
            knob->SetRect(0, 0, 56, 56);
            knob->SetValue(v);
            Place(g, *knob, x, 8);
            // A knob of 56 and a gap of 8. After three knobs x is 8 + 3 * 64 = 200, which puts the
            // centred one at 200, the small one at 264 and the disabled one at 300, ending at 356
            // of 400.
            x += 64;
        }
        auto centred = VFoundation::MakeRef<CtrlKnob>();
        centred->SetRect(0, 0, 56, 56);
        centred->SetCentered(true);
        centred->SetValue(0.3f);
        Place(g, *centred, x, 8);
        auto small = VFoundation::MakeRef<CtrlKnob>();
        small->SetRect(0, 0, 28, 28);
        small->SetValue(0.7f);
        Place(g, *small, x + 64, 8);
        auto disabled = VFoundation::MakeRef<CtrlKnob>();
        disabled->SetRect(0, 0, 56, 56);
        disabled->SetValue(0.6f);
        disabled->SetEnabled(false);
        Place(g, *disabled, x + 100, 8);

        // Places the second row at 72, below the 56 high knobs that start at 8. At 64 high it ends
        // at 136, inside the picture's 140.
        const auto quellix = [&](int at, bool polar, bool modulated, float position) {
            auto knob = VFoundation::MakeRef<CtrlQuellixKnob>();
            knob->SetRect(0, 0, 64, 64);
            knob->ShouldDrawSecondary(true);
            knob->SetPolarState(polar);
            knob->SetIsModulated(modulated);
            knob->SetValue(0.45f);
            // The same setter as for the main value; the part argument sends the number to the
            // modulation depth.
            knob->SetValue(0.3f, QuellixBase::ePartDepth);
            knob->SetModulationPosition(position);
            Place(g, *knob, at, 72);
        };
        // The positions fall on both sides of the value 0.45: 0.6 and 0.7 lie between it and 0.45
        // + 0.3 = 0.75, while 0.3 lies below it and is used with the polar state on.
        quellix(8, false, false, 0.6f);
        quellix(80, true, false, 0.3f);
        quellix(152, true, true, 0.7f);
    });
    VCtrl::UninitializeLibrary();
}

TEST(ValueControlGoldens, Sliders)
{
    VCtrl::InitializeLibrary();
    Picture("sliders", 300, 130, [](VCtrl::GraphicsContextQuartz& g) {
        auto horizontal = VFoundation::MakeRef<CtrlSlider>();
        horizontal->SetRect(0, 0, 120, 20);
        horizontal->SetValue(0.3f);
        Place(g, *horizontal, 8, 8);
        // No call sets a direction: this slider differs from the first one only in its value and
        // in a rect taller than it is wide.
        auto vertical = VFoundation::MakeRef<CtrlSlider>();
        vertical->SetRect(0, 0, 20, 110);
        vertical->SetValue(0.7f);
        Place(g, *vertical, 140, 8);

        auto quellix = VFoundation::MakeRef<CtrlQuellixSlider>();
        quellix->SetRect(0, 0, 24, 110);
        quellix->ShouldDrawSecondary(true);
        quellix->SetValue(0.5f);
        quellix->SetValue(0.3f, QuellixBase::ePartDepth);
        quellix->SetModulationPosition(0.65f);
        Place(g, *quellix, 172, 8);
        auto bipolar = VFoundation::MakeRef<CtrlQuellixSlider>();
        bipolar->SetRect(0, 0, 24, 110);
        bipolar->ShouldDrawSecondary(true);
        bipolar->SetPolarState(true);
        bipolar->SetValue(0.4f);
        bipolar->SetValue(0.25f, QuellixBase::ePartDepth);
        bipolar->SetModulationPosition(0.3f);
        Place(g, *bipolar, 206, 8);

        auto fader = VFoundation::MakeRef<CtrlSplitFader>();
        fader->SetRect(0, 0, 120, 30);
        fader->m_firstValue = 0.2f;
        fader->m_secondValue = 0.7f;
        // The two values are written straight into the fields, which moves nothing by itself, so
        // the handle rects have to be computed before drawing.
        fader->ComputeRects();
        Place(g, *fader, 8, 40);
        auto upright = VFoundation::MakeRef<CtrlSplitFader>();
        upright->SetRect(0, 0, 30, 80);
        // Here the first value is above the second, the reverse of the fader before it, so both
        // orders are in the picture.
        upright->m_firstValue = 0.6f;
        upright->m_secondValue = 0.1f;
        upright->ComputeRects();
        Place(g, *upright, 240, 40);
    });
    VCtrl::UninitializeLibrary();
}

} // namespace
