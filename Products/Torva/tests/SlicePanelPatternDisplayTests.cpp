// The slicer page's pattern miniature on the real instrument, through the
// pattern editor's bench: made by its class name from a test skin, laid out
// with 1 to 64 rows (and more, held to 64), its rows kept across layouts,
// deaf to presses, drawn with and without its rows, following playback
// with only the columns that move redrawn, a new shading mode shown without
// a layout, and its two goldens.
#include <gtest/gtest.h>

#include "PatternEditorTestBench.h"

#include "CtrlStyle.h"
#include "EngineState.h"
#include "GoldenImage.h"
#include "MessageType.h"
#include "PatternEditorBackingPanel.h"
#include "PatternEditorTrack.h"
#include "RootPicture.h"
#include "SkinPanel.h"
#include "SlicePanelPatternDisplay.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using MT = MessageType::EMessageType;
using VCtrl::GraphicsRect;
using VCtrl::TRect;
using VFoundation::SString;
using VFoundation::VObjectRef;

// The frame's size drives the expected numbers below: 16 steps across 1000 are 62.5 wide each, and
// 8 rows down 200 are 25 tall each.
constexpr int kWidth = 1000, kHeight = 200;
constexpr int kLeft = 100, kTop = 120; // where the frame sits on the root

// Puts the miniature on the bench's root inside a skin panel, so that the tests drive it with real
// presses, ticks and root drawings. The usual order is SetDelegate, which gives it the pattern and
// the playback state, then LayOut, then Play with a tick. The shading mode is static and outlives
// a test, so the fixture saves it and puts it back.
class SliceMiniature : public TorvaTest::PatternEditorTestBench
{
protected:
    void SetUp() override
    {
        PatternEditorTestBench::SetUp();
        // A fatal assertion in the bench's SetUp returns only from that function, so without this
        // check the lines below would run on a half-made bench.
        if (HasFatalFailure()) return;
        m_shading = PatternEditorBackingPanel::GetShadingMode();
        m_frame = VCtrl::TestSupport::LoadSkinPanel(std::string(TORVA_SOURCE_ROOT) +
                                                    "/Products/Torva/tests/fixtures/SlicePatternDisplay.skin");
        ASSERT_TRUE(m_frame);
        m_frame->SetZOrder(1000);
        m_frame->Init(0, TRect<int>(kLeft, kTop, kWidth, kHeight), &Root());
        // The cast gives null both when the skin has no such child and when the child was made as
        // another class, so the assertion below covers both.
        m_display = dynamic_cast<SlicePanelPatternDisplay*>(m_frame->GetChildWithName(SString("Miniature"), true));
        ASSERT_NE(m_display, nullptr) << "made by its class name";
    }
    void TearDown() override
    {
        PatternEditorBackingPanel::SetShadingMode(m_shading);
        // The frame leaves the root before the bench takes its own things down. A test that failed
        // early may have no frame, or one without a parent, hence both checks.
        if (m_frame && m_frame->GetParent()) m_frame->GetParent()->RemoveChild(m_frame.get());
        m_frame = nullptr;
        PatternEditorTestBench::TearDown();
    }
    SlicePanelPatternDisplay& Display() const { return *m_display; }
    EngineState& State() const { return *m_torva->GetEngineState(EngineIndex()); }

    // The slicer's areas: the pattern's steps across the width, as tall as
    // a row of that count.
    static PatternEditorTrack::StepAreas Areas(unsigned steps, unsigned rows)
    {
        // With 16 steps and 8 rows each area is 62.5 by 25; with 64 rows the height is 200 / 64 =
        // 3.125, floored to 3. Zero rows give height 0 instead of a division by zero. Each call
        // makes a new list, so comparing the pointers tells whether rows share the one last laid
        // out.
        const float w = static_cast<float>(kWidth) / static_cast<float>(steps);
        const float h = rows ? std::floor(static_cast<float>(kHeight) / static_cast<float>(rows)) : 0.0f;
        auto areas = std::make_shared<std::vector<GraphicsRect>>();
        for (unsigned i = 0; i < steps; ++i) areas->emplace_back(static_cast<float>(i) * w, 0.0f, w, h);
        return areas;
    }
    void LayOut(unsigned rows, unsigned steps = 16)
    {
        // Only the height uses the held count; the display is given the raw one. LayOut(200)
        // therefore passes areas 3 tall together with 200 rows, and holding them to 64 is left to
        // the display.
        Display().SetStepAreas(Areas(steps, std::min(rows, 64u)), rows);
    }
    void Play(int step)
    {
        // Writes only the engine's state: the pattern's own step, then that of all 64 tracks. The
        // display learns of it at its next ATC_Tick. A test that wants one track elsewhere must
        // set it after this call, or the loop overwrites it.
        State().SetCurrentLimitedStep(step);
        for (int t = 0; t < 64; ++t) State().SetCurrentStep(step, t);
    }
    std::vector<PatternEditorTrack*> ShownRows() const
    {
        std::vector<PatternEditorTrack*> rows;
        // Rows are picked by class, in child order, so a child of another kind is not counted and
        // the order can be checked against the track index.
        for (const auto& child : Display().Children())
            if (auto* row = dynamic_cast<PatternEditorTrack*>(child.get())) rows.push_back(row);
        return rows;
    }
    // The display's rectangle of the whole root drawn.
    VObjectRef<VCtrl::VImage> Picture() const
    {
        Root().SetRect(0, 0, Root().Width(), Root().Height());
        const VObjectRef<VCtrl::VImage> whole = TorvaTest::DrawRoot(Root(), Root().Width(), Root().Height());
        VCtrl::OffscreenGraphicsContext offscreen;
        if (!whole || !offscreen.StartDrawing(kWidth, kHeight, 1.0f, 0, 0)) return {};
        // Copies from the frame's place on the root to the origin, so pixel (0, 0) of the result
        // is the display's top left corner. A failed drawing gives a null reference, which callers
        // must check before they compare pixels.
        offscreen.GetGraphicsContext()->DrawImage(*whole, {0, 0}, {kWidth, kHeight}, {kLeft, kTop}, {kWidth, kHeight});
        return offscreen.StopDrawing() ? offscreen.GetImage() : VObjectRef<VCtrl::VImage>();
    }
    void Groove()
    {
        const float velocities[] = {1.0f, 0.45f, 0.75f, 0.25f};
        // Track t has a step on where s + t divides by 2, 3 or 4, by t % 3. Track 0 plays steps 0,
        // 2, 4 and so on, at volumes 1.0 and 0.75 in turn; track 1 plays 2, 5, 8, 11 and 14,
        // starting at 0.25 because (2 + 1) % 4 is 3. The rows thus differ in both rhythm and
        // level.
        for (unsigned t = 0; t < 8; ++t)
            for (int s = 0; s < 16; ++s)
                if ((s + static_cast<int>(t)) % (2 + t % 3) == 0)
                {
                    StepOf(t, s).SetStepOn();
                    StepOf(t, s).SetGraphStatus(Step::Volume, velocities[(s + static_cast<int>(t)) % 4]);
                }
    }

    VObjectRef<VCtrl::CtrlPanel> m_frame;
    // Not owned: it points into the frame's children and is good only while m_frame holds them.
    SlicePanelPatternDisplay* m_display = nullptr;
    int m_shading = 0;
};

bool SamePixels(const VCtrl::VImage& a, const VCtrl::VImage& b)
{
    // Sizes are compared first, so the loops never ask either image for a pixel outside it.
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return false;
    for (unsigned y = 0; y < a.GetHeight(); ++y)
        for (unsigned x = 0; x < a.GetWidth(); ++x)
            if (a.GetPixel(x, y) != b.GetPixel(x, y)) return false;
    return true;
}

TEST_F(SliceMiniature, RowsLaidOutOneUnderAnotherForEachCountAndKeptAcrossLayouts)
{
    EXPECT_EQ(Display().Class(), SlicePanelPatternDisplay::TheClass());
    EXPECT_EQ(Display().GetDrawingCacheUID().StdString(), "slicebp");
    EXPECT_EQ(VCtrl::CtrlStyle::GetColour(&Display(), VCtrl::CtrlStyle::colFill, VCtrl::SColour()),
              Named("EditorDarkest")) << "the grid's style";
    EXPECT_EQ(Display().GetRow(0), nullptr) << "no rows before the first layout or delegate";
    Display().SetDelegate(m_torva);
    ASSERT_NE(Display().GetRow(63), nullptr) << "all 64 made together";
    // Taken once the 64 rows exist. The created count would show a row destroyed and made again,
    // which the count of living ones alone would miss.
    const int made = PatternEditorTrack::TheClass()->CreatedCount();
    const int live = PatternEditorTrack::TheClass()->ExistingCount();
    for (unsigned n : {1u, 8u, 16u, 64u})
    {
        SCOPED_TRACE(n);
        LayOut(n);
        const std::vector<PatternEditorTrack*> rows = ShownRows();
        ASSERT_EQ(rows.size(), n);
        EXPECT_EQ(Display().GetShownRowCount(), n);
        // The heights are 200, 25, 12 and 3. For 16 rows 12.5 is floored, so the rows end at 192
        // and leave 8 pixels free below.
        const int h = static_cast<int>(std::floor(static_cast<float>(kHeight) / static_cast<float>(n)));
        for (unsigned i = 0; i < n; ++i)
        {
            const PatternEditorTrack& row = *rows[i];
            EXPECT_EQ(&row, Display().GetRow(i));
            EXPECT_EQ(row.GetRect(), TRect<int>(0, static_cast<int>(i) * h, kWidth, h)) << i;
            EXPECT_EQ(row.GetTrackIndex(), i);
            EXPECT_EQ(row.ID(), static_cast<int>(i));
            EXPECT_EQ(row.GetTrack().get(), &TrackOf(i));
            EXPECT_EQ(row.GetPattern().get(), &Pattern());
            EXPECT_EQ(row.GetStepAreas(), Display().GetStepAreas()) << "one shared list";
            EXPECT_FALSE(row.IsEnabled());
        }
    }
    // Fewer rows: the surplus leaves the display but lives on.
    LayOut(8);
    EXPECT_EQ(ShownRows().size(), 8u);
    // GetRow still hands out a row that is not shown; only its parent is gone.
    for (unsigned i = 8; i < 64; ++i) EXPECT_EQ(Display().GetRow(i)->GetParent(), nullptr) << i;
    EXPECT_EQ(PatternEditorTrack::TheClass()->CreatedCount(), made) << "no row made again";
    EXPECT_EQ(PatternEditorTrack::TheClass()->ExistingCount(), live) << "none destroyed";
    // More than there are tracks is held to 64; none shows none.
    for (unsigned n : {65u, 200u})
    {
        LayOut(n);
        EXPECT_EQ(ShownRows().size(), 64u) << n;
        EXPECT_EQ(Display().GetShownRowCount(), 64u);
    }
    LayOut(0);
    EXPECT_TRUE(ShownRows().empty());
}

TEST_F(SliceMiniature, PressesAndDragsOnTheRowsChangeNothing)
{
    Display().SetDelegate(m_torva);
    LayOut(8);
    Lay(0, "x...x...");
    Lay(3, "..x.");
    Tick(2);
    // Laying the steps may itself post messages, so the record is emptied after the ticks and
    // holds only what the presses cause.
    m_recorder.seen.clear();
    const PatternEditorTrack& row0 = *Display().GetRow(0);
    // The centre of a step in root coordinates. Areas are relative to their row, so the row's
    // offset is added: step 1 is 62.5 + 31.25, cut to 93 from the row's left edge.
    const auto point = [&](const PatternEditorTrack& row, int step) {
        const GraphicsRect& a = row.GetStepAreas()->at(static_cast<size_t>(step));
        const VCtrl::TPoint<int> o = row.AbsoluteOffset();
        return VCtrl::TPoint<int>(o.x + static_cast<int>(a.x + a.width / 2), o.y + static_cast<int>(a.height / 2));
    };
    // One step that is off and one that is on, so a toggle in either direction would show in the
    // checks below.
    Drive().Click(point(row0, 1));
    Drive().Click(point(row0, 4));
    Drive().Drag(point(*Display().GetRow(3), 2), point(*Display().GetRow(3), 9));
    Drive().RightPress(point(row0, 0));
    // A drag on the row's handle is tried too; the track length checked below must stay at 16.
    Drive().Drag(RootDriver::CentreOf(*row0.GetHandle()), point(row0, 6));
    Settle();
    // The text after the check is evaluated only on failure, when the list has an entry, so
    // seen[0] is not read from an empty list.
    EXPECT_TRUE(m_recorder.seen.empty()) << m_recorder.seen.size() << " messages, the first " << m_recorder.seen[0].type;
    EXPECT_FALSE(StepOf(0, 1).IsStepOn());
    EXPECT_TRUE(StepOf(0, 4).IsStepOn());
    EXPECT_TRUE(StepOf(3, 2).IsStepOn());
    EXPECT_EQ(TrackOf(0).GetTrackLength(), 16u);
    EXPECT_EQ(UndoCount(), 0);
}

TEST_F(SliceMiniature, RenderStepsOffSwapsTheRowsForAHalfBlackOutline)
{
    Display().SetDelegate(m_torva);
    LayOut(8);
    Groove();
    const auto on = Picture();
    Display().DoRenderSteps(false);
    EXPECT_FALSE(Display().GetRenderSteps());
    const auto off = Picture();
    Display().DoRenderSteps(true);
    const auto again = Picture();
    ASSERT_TRUE(on && off && again);
    EXPECT_TRUE(SamePixels(*on, *again));
    // Step 0 of track 0 is on: drawn with the rows, the bare grid without.
    const GraphicsRect& a = Display().GetStepAreas()->at(0);
    // The middle of step 0 in the first row: x is 31, and y 12 is half of the 25 pixel row.
    const unsigned cx = static_cast<unsigned>(a.x + a.width / 2), cy = 12;
    EXPECT_NE(on->GetPixel(cx, cy), off->GetPixel(cx, cy));
    // The outline darkens the edge halfway to black; inside, the grid shows.
    const uint32_t edge = off->GetPixel(590, 0), inside = off->GetPixel(590, 2);
    // Each of the three low bytes is compared by itself, as a comparison of whole pixel values
    // would be decided by the highest byte that differs.
    for (int shift : {0, 8, 16})
        EXPECT_LT((edge >> shift) & 0xFFu, (inside >> shift) & 0xFFu) << shift;
    EXPECT_EQ(inside, on->GetPixel(590, 2)) << "between the steps the grid is the same";
}

TEST_F(SliceMiniature, TheTickFollowsPlaybackRedrawingOnlyTheOldAndNewColumns)
{
    // Without a delegate the tick does nothing.
    Play(5);
    Display().ATC_Tick();
    EXPECT_EQ(Display().GetCurrentStep(), -1);

    Display().SetDelegate(m_torva);
    LayOut(8);
    Play(3);
    // After Play, which has just put all 64 tracks on step 3. Row 40 is outside the 8 shown.
    State().SetCurrentStep(7, 40);
    Display().ATC_Tick();
    EXPECT_EQ(Display().GetCurrentStep(), 3);
    EXPECT_TRUE(Display().IsSinglePosition());
    EXPECT_EQ(Display().GetRow(0)->GetCurrentStep(), 3);
    EXPECT_EQ(Display().GetRow(40)->GetCurrentStep(), 7) << "a row not shown still gets its step";
    // Drains the rectangles left by the layout and the first playing column, so the next take
    // holds only the move from step 3 to 4.
    Tick(2);
    TakeRootRects();

    Play(4);
    Display().ATC_Tick();
    Tick();
    const std::vector<TRect<int>> rects = TakeRootRects();
    ASSERT_FALSE(rects.empty());
    const GraphicsRect& three = Display().GetStepAreas()->at(3);
    const GraphicsRect& four = Display().GetStepAreas()->at(4);
    // Step 3 starts at 187.5 and step 4 ends at 312.5. Rounded outwards, with 2 pixels to spare
    // and the frame's 100 added, the redraw must stay within 285 to 415.
    const int left = kLeft + static_cast<int>(std::floor(three.x)) - 2;
    const int right = kLeft + static_cast<int>(std::ceil(four.x + four.width)) + 2;
    for (const TRect<int>& r : rects)
    {
        EXPECT_GE(r.x, left) << "only the two columns";
        EXPECT_LE(r.x + r.width, right);
        EXPECT_GE(r.y, kTop);
        EXPECT_LE(r.y + r.height, kTop + kHeight);
    }
    EXPECT_EQ(Display().GetRow(63)->GetCurrentStep(), 4);

    // Hidden (an ancestor): the positions stop.
    m_frame->SetVisible(false);
    Play(9);
    Display().ATC_Tick();
    EXPECT_EQ(Display().GetCurrentStep(), 4);
    EXPECT_EQ(Display().GetRow(0)->GetCurrentStep(), 4);
    m_frame->SetVisible(true);
    // The tick reads where playback is now, so the display goes from 4 straight to 9.
    Display().ATC_Tick();
    EXPECT_EQ(Display().GetCurrentStep(), 9);
}

TEST_F(SliceMiniature, ANewShadingModeShowsWithoutALayout)
{
    Display().SetDelegate(m_torva);
    LayOut(8);
    PatternEditorBackingPanel::SetShadingMode(PatternEditorBackingPanel::Fixed);
    const auto fixed = Picture();
    const int backgrounds = Display().GetBackgroundDrawCount();
    PatternEditorBackingPanel::SetShadingMode(PatternEditorBackingPanel::Off);
    // Asks for a redraw only. The step areas stay as they were, so the display has to notice the
    // changed mode while drawing.
    Display().Invalidate();
    const auto off = Picture();
    EXPECT_GT(Display().GetBackgroundDrawCount(), backgrounds) << "the background drawn anew";
    // What a fresh layout draws in that mode.
    LayOut(8);
    const auto fresh = Picture();
    ASSERT_TRUE(fixed && off && fresh);
    // Without this check the next one would prove little, since it would also hold if both modes
    // looked alike.
    EXPECT_FALSE(SamePixels(*fixed, *off));
    EXPECT_TRUE(SamePixels(*off, *fresh));
}

class SliceMiniatureGolden : public SliceMiniature
{
protected:
    void Show()
    {
        // Set here so that the golden does not depend on the mode found at the start; the base
        // TearDown restores that one.
        PatternEditorBackingPanel::SetShadingMode(PatternEditorBackingPanel::Fixed);
        Display().SetDelegate(m_torva);
        Groove();
        LayOut(8);
        Display().DoRenderSteps(true);
        Play(6);
        // Brings step 6 from the engine's state to the display; without it the picture would lack
        // the playing column.
        Display().ATC_Tick();
    }
};

TEST_F(SliceMiniatureGolden, GoldenEightRowsOfAGrooveOverTheShadedGridWithThePlayingColumn)
{
    Show();
    const auto picture = Picture();
    ASSERT_TRUE(picture);
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*picture, TORVA_GOLDEN_DIR "/pattern-editor", "slice-miniature.png"));
}

TEST_F(SliceMiniatureGolden, GoldenTheSameWithRenderStepsOff)
{
    Show();
    // Switched off after the full set-up, so the two goldens differ only in this setting.
    Display().DoRenderSteps(false);
    const auto picture = Picture();
    ASSERT_TRUE(picture);
    EXPECT_TRUE(
        VCtrl::TestSupport::MatchesGolden(*picture, TORVA_GOLDEN_DIR "/pattern-editor", "slice-miniature-outline.png"));
}

} // namespace
