// The stage list: row metrics for the wizard's two panel heights and for 1,
// 5 and 30 stages, the circles, texts and divider on a recording context, the
// marker's limits, golden pictures of a six-stage list, and the version
// label read from a fixture bundle.
#include "CtrlRoot.h"
#include "GoldenImage.h"
#include "InstallerStyleSheet.h"
#include "OffscreenGraphicsContext.h"
#include "RecordingGraphicsContext.h"
#include "StageDisplayPanel.h"
#include "VColour.h"
#include "VCtrlLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

using VCtrl::TRect;
using VCtrl::TestSupport::CallsNamed;
using VCtrl::TestSupport::RecordingGraphicsContext;
using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

class StageList : public testing::Test
{
protected:
    void SetUp() override
    {
        // The library has to be up before the sheet registers its styles, and the sheet must exist
        // before Make asks for the button style.
        VCtrl::InitializeLibrary();
        BuildInstallerStyleSheet();
    }
    void TearDown() override { VCtrl::UninitializeLibrary(); }

    // Builds a panel at the origin without a parent. Titles repeat after six, so stage 6 is
    // "Welcome" again and 30 stages use the list five times. Zero stages leave the panel empty.
    VObjectRef<CStageDisplayPanel> Make(int width, int height, size_t stages)
    {
        auto panel = VFoundation::MakeRef<CStageDisplayPanel>(GetButtonStyle());
        panel->Init(0, TRect<int>(0, 0, width, height), nullptr);
        const char* titles[] = {"Welcome", "License Agreement", "Install location", "Install Options", "Install",
                                "Complete"};
        for (size_t i = 0; i < stages; ++i) panel->AddStage(SString(titles[i % 6]));
        return panel;
    }
};

TEST_F(StageList, RowsCirclesAndTextsFollowTheRowSize)
{
    // In each row the diameter is the size less 8 and half is the diameter divided by 2 without
    // remainder: 20 gives 12 and 6, 15 gives 7 and 3, 17 gives 9 and 4.
    struct Case
    {
        int height;
        size_t stages;
        int size, diameter, half;
    };
    // 370 and 420 are the wizard's heights with and without its message line.
    const Case cases[] = {{370, 1, 20, 12, 6}, {370, 5, 20, 12, 6}, {370, 30, 15, 7, 3},
                          {420, 1, 20, 12, 6}, {420, 5, 20, 12, 6}, {420, 30, 17, 9, 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.height) + " high, " + std::to_string(c.stages) + " stages");
        const auto metrics = CStageDisplayPanel::ComputeRowMetrics(c.stages, c.height);
        EXPECT_EQ(metrics.size, c.size);
        EXPECT_EQ(metrics.diameter, c.diameter);
        EXPECT_EQ(metrics.half, c.half);

        auto panel = Make(180, c.height, c.stages);
        panel->NextStage(); // stage 0 passed, 1 current (or 0 again for one stage)
        // The recording context keeps the draw calls with their arguments, so positions can be
        // compared as numbers instead of pixels.
        RecordingGraphicsContext context;
        panel->Draw(context);
        const auto fills = CallsNamed(context, "DrawEllipseRadialFill");
        const auto outlines = CallsNamed(context, "DrawEllipse");
        const auto texts = CallsNamed(context, "DrawText");
        // With one stage the marker cannot move on, so stage 0 is still the current one after
        // NextStage.
        const size_t current = c.stages > 1 ? 1 : 0;
        // Passed and current stages are filled, later ones only outlined. Five stages with stage 1
        // current give 2 fills and 3 outlines, while one stage gives 1 fill and no outline.
        ASSERT_EQ(fills.size(), current + 1);
        ASSERT_EQ(outlines.size(), c.stages - current - 1);
        // At least, not exactly, because the version label draws a text too. The stage texts come
        // first in the recording, so texts[i] belongs to stage i.
        ASSERT_GE(texts.size(), c.stages);
        for (size_t i = 0; i < c.stages; ++i)
        {
            // Rows lie size + 5 apart from 24 down. With size 20, stage 2 is at 24 + 2 * 25 = 74.
            const float y = 24.0f + static_cast<float>(i * (c.size + 5));
            // Fills and outlines are recorded in separate lists, so the stage number is shifted
            // for the second: with stage 1 current, stage 2 is outline 0.
            const auto& circle = i <= current ? fills[i].args : outlines[i - current - 1].args;
            EXPECT_EQ(circle[0], 9.0f);
            EXPECT_EQ(circle[1], y);
            EXPECT_EQ(circle[2], static_cast<float>(c.diameter));
            EXPECT_EQ(circle[3], static_cast<float>(c.diameter));
            if (i <= current)
            {
                // The centre uses the truncated half but the radius does not. A diameter of 7
                // gives a centre at x = 9 + 3 = 12 and a radius of 3.5.
                EXPECT_EQ(fills[i].args[4], static_cast<float>(c.half + 9));
                EXPECT_EQ(fills[i].args[5], y + static_cast<float>(c.half));
                EXPECT_EQ(fills[i].args[6], static_cast<float>(c.diameter) / 2.0f);
            }
            EXPECT_EQ(texts[i].args[0], static_cast<float>(c.size + 10));
            EXPECT_EQ(texts[i].args[1], y - 4.0f);
            // Start and width add up to 165 for every size, for example 30 + 135 with size 20 and
            // 25 + 140 with size 15, so the text column ends at the divider.
            EXPECT_EQ(texts[i].args[2], static_cast<float>(180 - c.size - 25));
            EXPECT_EQ(texts[i].args[3], static_cast<float>(c.size));
        }
        // Current: orange to red; passed: the light base to the base.
        ASSERT_EQ(fills[current].stops.size(), 2u);
        EXPECT_TRUE(fills[current].stops[0].second == VCtrl::VColour::Orange());
        EXPECT_TRUE(fills[current].stops[1].second == VCtrl::VColour::Red());
        // A passed stage exists only when the marker has moved. With a single stage, fills[0] is
        // the current circle and has the other colours.
        if (current == 1)
        {
            EXPECT_TRUE(fills[0].stops[1].second == VCtrl::VColour::VendrasilBlue()) << "ButtonStyle's alternate fill";
        }
        const auto lines = CallsNamed(context, "DrawLine");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].args, (std::vector<float> {165, 20, 165, static_cast<float>(c.height - 20)}));
        EXPECT_EQ(lines[0].colours.at(0).iAlpha(), 127);
    }
}

TEST_F(StageList, TheMarkerStopsAtBothEndsAndAnEmptyListDrawsOnlyTheLineAndLabel)
{
    auto panel = Make(180, 370, 3);
    panel->PreviousStage();
    EXPECT_EQ(panel->GetCurrentStage(), 0u);
    // Five steps over three stages would lead to 5, but the last index is 2. The single step back
    // then gives 1, which shows that the surplus steps were not counted.
    for (int i = 0; i < 5; ++i) panel->NextStage();
    EXPECT_EQ(panel->GetCurrentStage(), 2u);
    panel->PreviousStage();
    EXPECT_EQ(panel->GetCurrentStage(), 1u);

    auto empty = Make(180, 370, 0);
    // An empty list has no last index. A limit worked out as an unsigned count less one would wrap
    // to a huge number, so 0 must be kept.
    empty->NextStage();
    EXPECT_EQ(empty->GetCurrentStage(), 0u);
    RecordingGraphicsContext context;
    empty->Draw(context);
    EXPECT_TRUE(CallsNamed(context, "DrawEllipse").empty());
    EXPECT_TRUE(CallsNamed(context, "DrawEllipseRadialFill").empty());
    EXPECT_EQ(CallsNamed(context, "DrawLine").size(), 1u);
    const auto texts = CallsNamed(context, "DrawText");
    ASSERT_EQ(texts.size(), 1u);
    // rfind with position 0 answers 0 only when the text begins with the prefix. The number behind
    // it depends on the bundle and is left open.
    EXPECT_EQ(texts[0].text.rfind("Installer Version ", 0), 0u) << "only the version label";
}

TEST_F(StageList, ALongTitleIsShortenedToTheTextWidth)
{
    // Stays in force until the end of the test and makes the widths independent of the installed
    // fonts.
    VCtrl::TestSupport::ScopedFixedWidthMeasure measure; // 10 pixels a character
    // The button style shortens nothing; a style that shortens at the end.
    auto style = VFoundation::MakeRef<VCtrl::CtrlStyle>();
    // Font and colours still come from the button style as parent. Setting the attribute on the
    // child leaves the shared button style unchanged for other users.
    style->AddParentStyle(GetButtonStyle());
    style->SetAttribute(VCtrl::CtrlStyle::enumTextShortenAlgorithm,
                        static_cast<unsigned char>(VCtrl::GraphicsContext::kReductionEnd));
    auto panel = VFoundation::MakeRef<CStageDisplayPanel>(style);
    // A panel 120 wide with row size 20 leaves 120 - 20 - 25 = 75 pixels for the text. The title's
    // 39 characters would need 390.
    panel->Init(0, TRect<int>(0, 0, 120, 370), nullptr);
    panel->AddStage(SString("A stage title far wider than the column"));
    RecordingGraphicsContext context;
    panel->Draw(context);
    const auto texts = CallsNamed(context, "DrawText");
    ASSERT_FALSE(texts.empty());
    const std::string shown = texts[0].text;
    EXPECT_NE(shown, "A stage title far wider than the column");
    // Measured by characters: the ellipsis that ends the cut is one.
    const auto characters = std::count_if(shown.begin(), shown.end(),
                                          [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
    // Seven characters fit, ellipsis included. UTF-8 continuation bytes were left out of the
    // count, so the three bytes of the ellipsis count as one character.
    EXPECT_LE(static_cast<int>(characters) * 10, 120 - 20 - 25) << shown;
    EXPECT_EQ(shown.substr(shown.size() - 3), "\xE2\x80\xA6") << "the cut shows";
}

TEST_F(StageList, TheVersionLabelReadsTheBundlesInfoPlist)
{
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "stage-list-bundle";
    // The plist sits one level above the executable's directory. The executable itself is never
    // created, as only its path is used to find the plist.
    const std::filesystem::path contents = root / "Dorvane.app" / "Contents";
    std::filesystem::create_directories(contents / "x86_64-linux");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before VersionText reads it.
    std::ofstream(contents / "Info.plist") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                              "<plist version=\"1.0\"><dict>\n"
                                              "<key>CFBundleVersion</key><string>2.1.7.42</string>\n"
                                              "</dict></plist>\n";
    const std::string executable = (contents / "x86_64-linux" / "Dorvane").string();
    EXPECT_EQ(CStageDisplayPanel::VersionText(SString(executable.c_str())).StdString(),
              "Installer Version 2.1.7.42");
    // A path with no plist near it gives the zero version, not an empty text or an exception.
    EXPECT_EQ(CStageDisplayPanel::VersionText(SString((root / "missing").string().c_str())).StdString(),
              "Installer Version 0.0.0.0");
    std::filesystem::remove_all(root);

    auto panel = Make(180, 370, 2);
    const auto* label = panel->GetVersionLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetRect().x, 5);
    // Measured from the bottom edge, 370 - 20 = 350. The width is 180 less 5 on each side.
    EXPECT_EQ(label->GetRect().y, 350);
    EXPECT_EQ(label->GetRect().width, 170);
    EXPECT_EQ(label->GetRect().height, 15);
    EXPECT_EQ(label->GetStyle().get(), GetTinyLabelStyle().get());
}

// Draws a control into an image of its own size. The checks are EXPECT because ASSERT cannot be
// used in a function that returns a value, so the caller tests the image.
VObjectRef<VCtrl::VImage> Render(VCtrl::Ctrl& control)
{
    VCtrl::OffscreenGraphicsContext offscreen;
    EXPECT_TRUE(offscreen.StartDrawing(static_cast<unsigned>(control.Width()), static_cast<unsigned>(control.Height()),
                                       1.0f, 0, 0));
    control.Draw(*offscreen.GetGraphicsContext());
    // Drawing has to be ended before the image is fetched.
    EXPECT_TRUE(offscreen.StopDrawing());
    return offscreen.GetImage();
}

TEST_F(StageList, GoldenPicturesOfTheFirstMiddleAndLastStage)
{
    auto panel = Make(180, 370, 6);
    // A fixed text keeps the pictures independent of the version found at run time.
    panel->GetVersionLabel()->SetValue(SString("Installer Version 1.2.3.4"));
    struct Shot
    {
        // The stage index to reach. The loop only steps forward, so the shots must be in ascending
        // order, and an index above 5 would never be reached because the marker stops at the last
        // stage.
        int next;
        const char* name;
    };
    for (const Shot& shot : {Shot {0, "stage-list-first.png"}, Shot {3, "stage-list-middle.png"},
                             Shot {5, "stage-list-last.png"}})
    {
        while (static_cast<int>(panel->GetCurrentStage()) < shot.next) panel->NextStage();
        const auto picture = Render(*panel);
        ASSERT_TRUE(picture);
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*picture, TORVA_WIZARD_GOLDEN_DIR, shot.name));
    }
}

} // namespace
