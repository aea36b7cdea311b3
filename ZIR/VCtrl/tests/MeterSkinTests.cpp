// The meters and displays made by class name from a skin, written back and
// read again; a bare image name found in the default image folder; and the
// golden picture of every drawn meter.
#include "CtrlHistogram.h"
#include "CtrlImageView.h"
#include "CtrlLevelStrip.h"
#include "CtrlMeter.h"
#include "CtrlMultiChannelDBMeter.h"
#include "CtrlPanel.h"
#include "CtrlPlot.h"
#include "CtrlPolyPlot.h"
#include "CtrlProgressBar.h"
#include "GoldenImage.h"
#include "GraphicsRenderer.h"
#include "OffscreenGraphicsContext.h"
#include "SkinPanel.h"
#include "ToolRunner.h"
#include "VCtrlLibrary.h"
#include "VColour.h"
#include "VImage.h"
#include "VXMLFile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

using VCtrl::Ctrl;
using VCtrl::CtrlHistogram;
using VCtrl::CtrlImageView;
using VCtrl::CtrlLevelStrip;
using VCtrl::CtrlMeter;
using VCtrl::CtrlMultiChannelDBMeter;
using VCtrl::CtrlProgressBar;
using VCtrl::SColour;
using VCtrl::VColour;
using VCtrl::VImage;
using VFoundation::MakeRef;
using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

// The Bare entries leave out every attribute but name and rect, so they show what a class falls
// back to, while their partners override those defaults. NoEdge names an edge that does not exist,
// and Image gives a file name without a folder. ExpectTheSkinsValues repeats these numbers, so the
// two must be changed together.
const char kSkin[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<root>
 <CtrlPanel name="P" rect="0, 0, 400, 300">
  <CtrlMeter name="BareMeter" rect="0, 0, 100, 60"/>
  <CtrlMeter name="VUMeter" rect="100, 0, 100, 60" realPivotY="0.9" realAngleStart="150" realAngleSize="120" realPeakStart="60" realPeakSize="30" realMin="-20" realMax="3" realDecayScale="0.5" realDecayTarget="-20" textUnits="dB" textLeftRange="-20" textRightRange="+3" optDrawMarkings="false"/>
  <CtrlMultiChannelDBMeter name="BareDB" rect="0, 70, 30, 100"/>
  <CtrlMultiChannelDBMeter name="DB" rect="40, 70, 30, 100" optIsLinear="true" realMinLevel="-60" realMaxLevel="6"/>
  <CtrlLevelStrip name="BareStrip" rect="80, 70, 100, 12"/>
  <CtrlLevelStrip name="Strip" rect="80, 90, 100, 12" intPeakHoldMsec="250" intDecayInMsec="0" intClipHoldMsec="900" realMaxLevelDB="0" realMinLevelDB="-60"/>
  <CtrlProgressBar name="BareBar" rect="0, 180, 100, 12"/>
  <CtrlProgressBar name="Spinner" rect="110, 180, 30, 30" optIsIndeterminate="true"/>
  <CtrlPlot name="Plot" rect="150, 180, 80, 40"/>
  <CtrlPolyPlot name="Poly" rect="240, 180, 80, 40"/>
  <CtrlHistogram name="BareHisto" rect="200, 70, 20, 80"/>
  <CtrlHistogram name="Histo" rect="230, 70, 20, 80" WheelDelta="0.125" LockEdge="Top"/>
  <CtrlHistogram name="NoEdge" rect="260, 70, 20, 80" LockEdge="Middle"/>
  <CtrlImageView name="BareImage" rect="300, 70, 40, 40"/>
  <CtrlImageView name="Image" rect="350, 70, 40, 40" image="swatch.png" realImageAlpha="0.5" optStretchImage="false" optSupportsDnD="false"/>
 </CtrlPanel>
</root>
)";

// Gives each test an initialised library and a folder of its own holding one small picture, and
// takes both away afterwards.
class MeterSkins : public testing::Test
{
protected:
    void SetUp() override
    {
        VCtrl::InitializeLibrary();
        // The process id keeps test processes running side by side out of each other's folders. A
        // later process can be given the same id, so leftovers are removed before the folder is
        // made.
        m_folder = TestTools::TempPath("meter-skins-" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_folder);
        // The skin's own folder is the image folder while it loads.
        std::filesystem::create_directories(m_folder);
        // The size of 12 by 6 differs from the 40 by 40 rect of the view that shows it, so a width
        // of 12 read back later can only come from this picture.
        auto swatch = MakeRef<VImage>(12u, 6u);
        swatch->FillRect(0, 0, 12, 6, 0xFF3060C0u);
        // A fatal failure here makes googletest skip the test body, so no test runs without its
        // picture; TearDown still runs.
        ASSERT_TRUE(VImage::SaveImage(SString(m_folder + "/swatch.png"), swatch));
    }
    void TearDown() override
    {
        std::filesystem::remove_all(m_folder);
        VCtrl::UninitializeLibrary();
    }
    static VObjectRef<VCtrl::CtrlPanel> Load(const std::string& path)
    {
        return VCtrl::TestSupport::LoadSkinPanel(path);
    }
    // The result refers to a child of the panel, so the caller has to keep the panel alive for as
    // long as it uses the reference.
    template <class T>
    static T& Get(VCtrl::CtrlPanel& panel, const char* name)
    {
        return VCtrl::TestSupport::SkinChild<T>(panel, name);
    }

    // Runs once on the skin as written by hand and once on the skin the library wrote itself, so a
    // value lost or altered in saving fails the second pass with the same expectations.
    static void ExpectTheSkinsValues(VCtrl::CtrlPanel& panel)
    {
        const auto& bare = Get<CtrlMeter>(panel, "BareMeter");
        EXPECT_FLOAT_EQ(bare.m_angleStart, 135.0f);
        EXPECT_FLOAT_EQ(bare.m_decayScale, 0.025f);
        EXPECT_TRUE(bare.m_drawMarkings);
        const auto& vu = Get<CtrlMeter>(panel, "VUMeter");
        EXPECT_FLOAT_EQ(vu.m_pivotY, 0.9f);
        EXPECT_FLOAT_EQ(vu.m_angleSize, 120.0f);
        EXPECT_FLOAT_EQ(vu.m_peakSize, 30.0f);
        EXPECT_FLOAT_EQ(vu.m_min, -20.0f);
        EXPECT_FLOAT_EQ(vu.m_decayTarget, -20.0f);
        EXPECT_EQ(vu.m_units.StdString(), "dB");
        EXPECT_EQ(vu.m_rightRange.StdString(), "+3");
        EXPECT_FALSE(vu.m_drawMarkings);

        const auto& bareDB = Get<CtrlMultiChannelDBMeter>(panel, "BareDB");
        EXPECT_FALSE(bareDB.IsLinear());
        EXPECT_FLOAT_EQ(bareDB.GetMinLevel(), -90.0f);
        const auto& db = Get<CtrlMultiChannelDBMeter>(panel, "DB");
        EXPECT_TRUE(db.IsLinear());
        EXPECT_FLOAT_EQ(db.GetMinLevel(), -60.0f);
        EXPECT_FLOAT_EQ(db.GetMaxLevel(), 6.0f);

        const auto& bareStrip = Get<CtrlLevelStrip>(panel, "BareStrip");
        EXPECT_EQ(bareStrip.m_peakHoldMs, 500);
        // The rate is the level range divided by the decay time: 51 dB over 300 ms gives 0.17 dB
        // per millisecond.
        EXPECT_FLOAT_EQ(bareStrip.GetDecayRate(), 51.0f / 300.0f);
        const auto& strip = Get<CtrlLevelStrip>(panel, "Strip");
        EXPECT_EQ(strip.m_peakHoldMs, 250);
        EXPECT_EQ(strip.m_clipHoldMs, 900);
        // The skin sets a range from -60 to 0 dB and a time of 0. Taken as 1 ms, that gives 60 / 1
        // = 60 dB per millisecond instead of a division by zero.
        EXPECT_FLOAT_EQ(strip.GetDecayRate(), 60.0f) << "a decay time of 0 counts as 1 ms";

        EXPECT_FALSE(Get<CtrlProgressBar>(panel, "BareBar").IsIndeterminate());
        EXPECT_TRUE(Get<CtrlProgressBar>(panel, "Spinner").IsIndeterminate());
        // The plots carry no attributes of their own in the skin, so they are only looked up under
        // their class and no value is compared.
        Get<VCtrl::CtrlPlot>(panel, "Plot");
        Get<VCtrl::CtrlPolyPlot>(panel, "Poly");

        const auto& bareHisto = Get<CtrlHistogram>(panel, "BareHisto");
        EXPECT_FLOAT_EQ(bareHisto.GetWheelDelta(), 0.05f);
        EXPECT_EQ(bareHisto.GetLockEdge(), 4) << "a missing edge reads as none, drawn like Bottom";
        const auto& histo = Get<CtrlHistogram>(panel, "Histo");
        EXPECT_FLOAT_EQ(histo.GetWheelDelta(), 0.125f);
        EXPECT_EQ(histo.GetLockEdge(), Ctrl::Top);
        EXPECT_EQ(Get<CtrlHistogram>(panel, "NoEdge").GetLockEdge(), 4) << "a name of no edge";

        const auto& bareImage = Get<CtrlImageView>(panel, "BareImage");
        EXPECT_TRUE(bareImage.m_stretch);
        EXPECT_TRUE(bareImage.m_supportsDrops);
        EXPECT_FALSE(bareImage.GetImage());
        const auto& image = Get<CtrlImageView>(panel, "Image");
        EXPECT_FLOAT_EQ(image.m_imageAlpha, 0.5f);
        EXPECT_FALSE(image.m_stretch);
        EXPECT_FALSE(image.m_supportsDrops);
        // Fatal because the next line goes through the image; it ends only this helper, not the
        // test that called it.
        ASSERT_TRUE(image.GetImage()) << "the bare name found in the image folder";
        EXPECT_EQ(image.GetImage()->GetWidth(), 12u);
    }

    std::string m_folder;
};

// A round trip: load, check, save without defaults, inspect the text, then load the saved file in
// a restarted library and check again.
TEST_F(MeterSkins, EachClassIsMadeByNameWithItsSkinDefaultsAndWrittenBack)
{
    // The skin is put beside swatch.png, which is what lets the bare name in its image attribute
    // be found.
    const std::string path = m_folder + "/Meters.skin";
    TestTools::WriteText(path, kSkin);
    VObjectRef<VCtrl::CtrlPanel> panel = Load(path);
    ExpectTheSkinsValues(*panel);

    // The node gets the same name as the document element of the skin above, and the panel goes in
    // as its child, so the saved file has the layout that Load reads.
    VFoundation::SerializationNode root(SString("root"), SString());
    root.AddChildNode(panel->GetName(), panel.get());
    // Has to come before the save: the second list of keys below expects values equal to a default
    // to be gone from the file.
    root.RemoveDefaultAttributes(true);
    const std::string written = m_folder + "/Written.skin";
    ASSERT_TRUE(VFoundation::VXMLFile::Save(SString(written), root));
    const std::string text = TestTools::ReadText(written);
    // These are values the skin set away from their defaults, so they must survive the removal.
    // The image key is matched without its value, which leaves open how the path is written. The
    // whole text is printed on failure to show what was saved instead.
    for (const char* key : {"realAngleSize=\"120\"", "textUnits=\"dB\"", "optIsLinear=\"true\"", "intClipHoldMsec=\"900\"",
                            "optIsIndeterminate=\"true\"", "WheelDelta=\"0.125\"", "LockEdge=\"Top\"",
                            "optSupportsDnD=\"false\"", "image=\""})
        EXPECT_NE(text.find(key), std::string::npos) << key << "\n" << text;
    // The search covers the whole file, so no control at all may write these. The overriding
    // controls do not disturb it, because VUMeter starts at 150, DB has a minimum of -60 and Histo
    // is locked to Top.
    for (const char* key : {"realAngleStart=\"135\"", "realMinLevel=\"-90\"", "WheelDelta=\"0.05\"", "LockEdge=\"Bottom\""})
        EXPECT_EQ(text.find(key), std::string::npos) << key << " is a default\n" << text;

    // The test gives up its own reference to the panel before the library goes down. Restarting
    // the library makes the second load begin from fresh state, so nothing it remembers from the
    // first load can hide a value missing in the file.
    panel = nullptr;
    VCtrl::UninitializeLibrary();
    VCtrl::InitializeLibrary();
    // The loaded panel is a temporary that lives to the end of this statement, which covers every
    // reference the helper takes into it.
    ExpectTheSkinsValues(*Load(written));
}

// --- Golden picture ---------------------------------------------------------------

void Place(VCtrl::GraphicsContextQuartz& g, Ctrl& control, int x, int y)
{
    // Controls drawn through here have their rect at (0, 0), so the offset alone decides where
    // each one lands in the picture.
    g.SetOffset(static_cast<float>(x), static_cast<float>(y));
    control.Draw(g);
}

// All meters share one canvas and one golden file, so changing any position, size or value here
// also changes the picture they are compared with. Nothing is ticked between setting a value and
// drawing it, which keeps decay and hold times out of the result.
TEST(MeterGoldens, EveryDrawnMeter)
{
    VCtrl::InitializeLibrary();
    const unsigned width = 420;
    const unsigned height = 200;
    VCtrl::OffscreenGraphicsContext offscreen;
    // Drawing has to be started before the context is fetched and used, hence the fatal check.
    ASSERT_TRUE(offscreen.StartDrawing(width, height, 1.0f, 0, 0));
    VCtrl::GraphicsContextQuartz& g = *offscreen.GetGraphicsContext();
    // An opaque ground goes down first so that soft edges and translucent fills blend with a known
    // colour.
    g.DrawRectSolid(VCtrl::GraphicsRect(0, 0, width, height), SColour(40, 42, 46, 255));

    auto needle = MakeRef<CtrlMeter>();
    needle->SetRect(0, 0, 120, 70);
    // The default scale starts at 135 degrees and spans 90, ending at 45. A zone that starts at 70
    // and spans 25 therefore reaches exactly to the end of the scale.
    needle->m_peakStart = 70.0f;
    needle->m_peakSize = 25.0f;
    needle->m_units = SString("VU");
    needle->m_leftRange = SString("-20");
    needle->m_rightRange = SString("+3");
    needle->SetValue(0.7f);
    Place(g, *needle, 8, 8);

    auto db = MakeRef<CtrlMultiChannelDBMeter>();
    db->SetRect(0, 0, 40, 120);
    // The first update takes channel 0 to 0 dB and latches its clip. The 40 quieter ones outlast
    // the 29 updates a peak is held, so the picture shows a lit clip area together with a peak
    // that has begun to fall.
    db->Update({1.0f, 0.05f});
    for (int i = 0; i < 40; ++i) db->Update({0.3f, 0.02f});
    Place(g, *db, 140, 8);
    auto flat = MakeRef<CtrlMultiChannelDBMeter>();
    // Wider than it is high, which turns the meter to its horizontal layout; the one before is
    // upright.
    flat->SetRect(0, 0, 120, 36);
    flat->Update({0.5f, 0.1f});
    Place(g, *flat, 190, 8);

    auto strip = MakeRef<CtrlLevelStrip>();
    strip->SetRect(0, 0, 120, 14);
    strip->SetLevel(-2.0f);
    strip->SetPeak(0.5f);
    Place(g, *strip, 190, 52);
    auto upright = MakeRef<CtrlLevelStrip>();
    // A style made for the strip draws the scale markings that the class style leaves out, so the
    // two strips cover both looks.
    upright->SetStyle(MakeRef<VCtrl::CtrlLevelStripStyle>());
    upright->SetRect(0, 0, 24, 120);
    upright->SetLevel(-10.0f);
    upright->SetPeak(-4.0f);
    // With the clip set, the peak line is drawn in red instead of green.
    upright->SetClip(true);
    Place(g, *upright, 320, 8);

    auto bar = MakeRef<CtrlProgressBar>();
    bar->SetRect(0, 0, 120, 12);
    bar->SetStyleAttribute(VCtrl::CtrlStyle::colAltFill, SColour(VColour::LightBlue()));
    bar->SetValue(0.6f);
    Place(g, *bar, 8, 90);
    auto spinner = MakeRef<CtrlProgressBar>();
    spinner->SetRect(0, 0, 30, 30);
    spinner->SetStyleAttribute(VCtrl::CtrlStyle::colAltFill, SColour(VColour::Orange()));
    spinner->SetStyleAttribute(VCtrl::CtrlStyle::realBorderWidth, 3.0f);
    spinner->SetValue(0.35f);
    Place(g, *spinner, 8, 110);

    auto plot = MakeRef<VCtrl::CtrlPlot>();
    plot->SetRect(0, 0, 120, 50);
    auto xs = MakeRef<VFoundation::VFloatVector>(100u);
    auto ys = MakeRef<VFoundation::VFloatVector>(100u);
    for (unsigned i = 0; i < 100; ++i)
    {
        // Dividing by 99 rather than 100 makes the last of the 100 points land exactly on 1.
        xs->SetElementAtIndexToValue(i, static_cast<float>(i) / 99.0f);
        // The curve stays between 0.1 and 0.9, and 99 steps of 0.13 radians make 12.87, a little
        // over two full waves.
        ys->SetElementAtIndexToValue(i, 0.5f + 0.4f * std::sin(static_cast<float>(i) * 0.13f));
    }
    auto series = MakeRef<VCtrl::CtrlPlot::Series>();
    series->AddObject(ys);
    plot->SetXValues(xs);
    plot->SetSeries(series);
    plot->SetCursorX(0.3);
    plot->SetStyleAttribute(VCtrl::CtrlPlotStyle::optShowXCursorPos, true);
    Place(g, *plot, 50, 110);

    auto poly = MakeRef<VCtrl::CtrlPolyPlot>();
    poly->SetRect(0, 0, 80, 50);
    // The outline starts and ends on the bottom edge at y 50, so the fill is closed along the base
    // rather than straight between the ends of the curve. In between come 21 points, x 0 to 80 in
    // steps of 4, the first at y 25 - 18 = 7.
    std::vector<VCtrl::GraphicsPoint> points{{0, 50}};
    for (int x = 0; x <= 80; x += 4)
        points.push_back({static_cast<float>(x), 25.0f - 18.0f * std::cos(static_cast<float>(x) * 0.08f)});
    points.push_back({80, 50});
    poly->AddLine(points, SColour(VColour::White()), SColour(60, 160, 220, 160), 1.5f);
    Place(g, *poly, 180, 110);

    auto histogram = MakeRef<CtrlHistogram>();
    histogram->SetRect(0, 0, 24, 70);
    histogram->SetValue(0.65f);
    Place(g, *histogram, 272, 110);

    auto view = MakeRef<CtrlImageView>();
    view->SetRect(0, 0, 60, 60);
    // A 30 by 20 picture with a 5 pixel border of another colour, smaller than its 60 by 60 view,
    // so wrong scaling or cropping would show.
    auto image = MakeRef<VImage>(30u, 20u);
    image->FillRect(0, 0, 30, 20, 0xFFC04030u);
    image->FillRect(5, 5, 20, 10, 0xFF30C040u);
    view->SetImage(image);
    // Turned off because stretching is the default, and the picture is meant to be seen at a size
    // other than that of the view.
    view->m_stretch = false;
    Place(g, *view, 310, 130);

    // The image is fetched only after drawing has been stopped, so the comparison sees the
    // finished picture.
    ASSERT_TRUE(offscreen.StopDrawing());
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*offscreen.GetImage(), TORVA_VCTRL_GOLDEN_DIR, "meters.png"));
    VCtrl::UninitializeLibrary();
}

} // namespace
