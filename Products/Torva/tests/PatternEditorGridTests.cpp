// The step grid behind the rows, the ruler above it and the rubber band, on
// the real instrument through the pattern editor's bench: the pure tables
// (group lengths, step lines, the two name maps), what each layer draws on a
// recording context, the playing column's redraw rectangles, the band's
// selections read back from the model, the cached layers following the pad,
// the shading mode and the resolution, every editor size, and the goldens.
#include <gtest/gtest.h>

#include "ColourContrast.h"
#include "PatternEditorTestBench.h"

#include "CtrlRoot.h"
#include "CtrlStyle.h"
#include "EngineState.h"
#include "FixedWidthTextMeasure.h"
#include "GoldenImage.h"
#include "MessageType.h"
#include "PatternEditorBackingPanel.h"
#include "PatternEditorBackingPanelStyle.h"
#include "PatternEditorGraph.h"
#include "PatternEditorPanel.h"
#include "PatternEditorTimeline.h"
#include "PatternPanel.h"
#include "RecordingGraphicsContext.h"
#include "RootPicture.h"
#include "Startup.h"
#include "VColour.h"

#include <cmath>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The host's modifier keys, as the root reads them.
int g_heldKeys = 0;
int HeldKeys()
{
    return g_heldKeys;
}

using MT = MessageType::EMessageType;
using Panel = PatternEditorBackingPanel;
using Style = PatternEditorBackingPanelStyle;
using VCtrl::CtrlEvent;
using VCtrl::CtrlStyle;
using VCtrl::GraphicsRect;
using VCtrl::SColour;
using VCtrl::TPoint;
using VCtrl::TRect;
using VCtrl::VColour;
using VCtrl::TestSupport::RecordedCall;
using VCtrl::TestSupport::RecordingGraphicsContext;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;

// --- Pure tables ------------------------------------------------------------------

TEST(GridTables, GroupLengthsByModeAndResolution)
{
    ASSERT_NE(Panel::TheClass(), nullptr);
    // Adaptive, Cyclic for each of the 14 resolutions; 0 is no shading.
    const int table[][2] = {{0, 0}, {0, 0}, {0, 2}, {0, 2},  {1, 4},  {1, 4},  {2, 8},
                            {3, 8}, {4, 16}, {6, 16}, {8, 32}, {12, 32}, {16, 64}, {24, 64}};
    for (int r = 0; r < StepPattern::kNumberOfResolutions; ++r)
    {
        SCOPED_TRACE(r);
        EXPECT_EQ(Panel::GetShadingGroupLength(Panel::Fixed, r), 4);
        EXPECT_EQ(Panel::GetShadingGroupLength(Panel::Adaptive, r), table[r][0]);
        EXPECT_EQ(Panel::GetShadingGroupLength(Panel::Cyclic, r), table[r][1]);
        EXPECT_EQ(Panel::GetShadingGroupLength(Panel::Off, r), 0);
        EXPECT_EQ(Panel::GetShadingGroupLength(Panel::kNoShadingMode, r), 0);
    }
    for (int unknown : {-1, static_cast<int>(StepPattern::kNumberOfResolutions), 99})
        for (int mode : {Panel::Adaptive, Panel::Cyclic}) EXPECT_EQ(Panel::GetShadingGroupLength(mode, unknown), 4);
}

TEST(GridTables, StepLinesByTheLastStepsWidth)
{
    // S strong, w weak, . none, for 12 steps.
    const auto lines = [](int width) {
        std::string s;
        for (Panel::LineKind k : Panel::GetVerticalLines(12, width))
            s += k == Panel::kStrongLine ? 'S' : k == Panel::kWeakLine ? 'w' : '.';
        return s;
    };
    for (int width : {0, 1, 2, 3, 4, 5}) EXPECT_EQ(lines(width == 0 ? 1 : width), "S...S...S...") << width;
    EXPECT_EQ(lines(6), "S.w.S.w.S.w.");
    for (int width : {7, 8, 20, 100}) EXPECT_EQ(lines(width), "SwwwSwwwSwww") << width;
    EXPECT_EQ(lines(0), "SwwwSwwwSwww") << "no skip for widths outside 1 to 6";
    EXPECT_TRUE(Panel::GetVerticalLines(0, 20).empty());
}

TEST(GridTables, TheTwoNameMapsBothWays)
{
    ASSERT_NE(Panel::TheClass(), nullptr);
    const char* names[] = {"Fixed", "Adaptive", "Cyclic", "Off"};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_STREQ(Panel::ToString(i), names[i]);
        EXPECT_EQ(Panel::StringToShadingMode(SString(names[i])), i);
    }
    for (const char* other : {"fixed", "Fixed ", "", "Cyclic\t"})
        EXPECT_EQ(Panel::StringToShadingMode(SString(other)), Panel::kNoShadingMode) << other;
    EXPECT_STREQ(Panel::ToString(4), "");

    // Display names only, once the class is initialised.
    EXPECT_EQ(Panel::ToString(Panel::MultiTrack).StdString(), "Tracks");
    EXPECT_EQ(Panel::ToString(Panel::SingleGraph).StdString(), "Single");
    EXPECT_EQ(Panel::StringToTrackViewMode(SString("Tracks")), Panel::MultiTrack);
    EXPECT_EQ(Panel::StringToTrackViewMode(SString("Single")), Panel::SingleGraph);
    for (const char* other : {"MultiTrack", "SingleGraph", "tracks", ""})
        EXPECT_EQ(Panel::StringToTrackViewMode(SString(other)), 2) << other;
    EXPECT_THROW(Panel::ReplaceTrackViewMode(2, SString("x")), std::out_of_range);
    EXPECT_THROW(Panel::ToString(static_cast<Panel::TrackViewMode>(-1)), std::out_of_range);
    Panel::ReplaceTrackViewMode(Panel::SingleGraph, SString("One"));
    EXPECT_EQ(Panel::StringToTrackViewMode(SString("One")), Panel::SingleGraph);
    Panel::ReplaceTrackViewMode(Panel::SingleGraph, SString("Single"));
}

// --- The bench: a grid panel holding rows and lanes ---------------------------------------

class Grid : public TorvaTest::PatternEditorTestBench
{
protected:
    struct Line
    {
        unsigned track;
        bool lane = false;
        int height = 22;
    };

    void TearDown() override
    {
        Panel::SetShadingMode(Panel::Fixed);
        RemovePanel();
        PatternEditorTestBench::TearDown();
    }

    // The grid on the pattern page, under a ruler 20 px tall, with the lines
    // stacked from the top; `steps` areas `stepWidth` apart (0: the
    // pattern's count), 22 px tall.
    void LayOut(const std::vector<Line>& lines, float stepWidth = 20.0f, unsigned steps = 0)
    {
        RemovePanel();
        std::vector<VObjectRef<VCtrl::Ctrl>> pages;
        Root().GetChildrenWithClass(PatternPanel::TheClass(), pages, true);
        ASSERT_FALSE(pages.empty());
        // A holder filling the page, as the page sizes its children to it;
        // the ruler and the grid follow the holder by their resize modes.
        m_holder = VCtrl::CtrlPanel::NewTyped();
        m_holder->SetStyleAttribute(CtrlStyle::optDrawBorder, false);
        m_holder->SetStyleAttribute(CtrlStyle::colFill, Named("EditorDarkest"));
        m_holder->Init(0, pages.front()->GetBounds(), pages.front().get());
        m_holder->SetBoundsResizeMode(3);
        VCtrl::Ctrl& page = *m_holder;
        m_ruler = PatternEditorTimeline::NewTyped();
        m_ruler->Init(0, TRect<int>(0, 0, page.Width(), kRulerHeight), &page);
        m_ruler->SetBoundsResizeMode(1);
        m_panel = PatternEditorPanel::NewTyped();
        m_panel->SetDelegate(m_torva);
        m_panel->Init(0, TRect<int>(0, kRulerHeight, page.Width(), page.Height() - kRulerHeight), &page);
        m_panel->SetBoundsResizeMode(3);
        const unsigned count = steps ? steps : Pattern().GetNumberOfSteps();
        m_areas = std::make_shared<std::vector<GraphicsRect>>();
        for (unsigned i = 0; i < count; ++i)
            m_areas->emplace_back(static_cast<float>(i) * stepWidth, 0.0f, stepWidth, 22.0f);
        const int width = static_cast<int>(std::ceil(static_cast<float>(count) * stepWidth));
        int y = 0;
        for (const Line& line : lines)
        {
            VObjectRef<PatternEditorTrack> row = line.lane ? VObjectRef<PatternEditorTrack>(
                                                                 VFoundation::MakeRef<PatternEditorGraph>(line.track))
                                                           : VFoundation::MakeRef<PatternEditorTrack>(line.track);
            row->SetTool(PatternEditorTrack::Selection);
            row->SetDelegate(m_torva);
            row->SetTrackIndex(line.track);
            row->SetEnabled(true);
            row->UpdatePatternAndTrackRefs();
            row->Init(static_cast<int>(line.track), TRect<int>(0, y, width, line.height), m_panel.get());
            auto areas = std::make_shared<std::vector<GraphicsRect>>(*m_areas);
            for (GraphicsRect& a : *areas) a.height = static_cast<float>(line.height);
            row->SetStepAreas(areas);
            m_rows.push_back(row);
            y += line.height;
        }
        m_panel->SetStepAreas(m_areas);
        m_ruler->SetStepAreas(m_areas);
    }
    void RemovePanel()
    {
        if (m_holder && m_holder->GetParent()) m_holder->GetParent()->RemoveChild(m_holder.get());
        m_holder = nullptr;
        m_rows.clear();
        m_panel = nullptr;
        m_ruler = nullptr;
    }

    void SelectPad(int pad)
    {
        ASSERT_TRUE(m_torva->SendMessageToSynth(MT::e_selectPad, EngineIndex(), pad, -1, -1, -1, -1, SValue(),
                                                SValue(), SValue()));
        Settle();
    }
    void SetPower(bool on)
    {
        m_torva->GetEngineState(EngineIndex())->SetPatternPower(on);
    }
    static SColour Colour(unsigned attribute)
    {
        return CtrlStyle::FindStyleWithName(SString("PatternBackPanelStyle"))->GetColourAttribute(attribute);
    }

    // The calls of one drawing pass, bookkeeping left out.
    static std::vector<RecordedCall> Record(const std::function<void(VCtrl::GraphicsContext&)>& draw,
                                            const TRect<int>& update = TRect<int>(0, 0, 4000, 4000))
    {
        RecordingGraphicsContext context{VCtrl::TestSupport::FixedWidthTextMeasure()};
        context.SetAbsoluteUpdateRect(update);
        context.SetLocalUpdateRect(update);
        draw(context);
        static const std::set<std::string> bookkeeping = {"SaveState", "RestoreState", "SetClipRect",
                                                         "BeginRectangularClipping", "EndRectangularClipping"};
        std::vector<RecordedCall> calls;
        for (const RecordedCall& call : context.GetCalls())
            if (!bookkeeping.count(call.name)) calls.push_back(call);
        return calls;
    }
    static std::string Call(const char* name, std::vector<float> args, const SColour& colour, int lineStyle = -1)
    {
        RecordedCall call;
        call.name = name;
        call.args = std::move(args);
        call.colours = {colour};
        if (lineStyle >= 0)
        {
            call.stroked = true;
            call.lineWidth = 1.0f;
            call.lineStyle = lineStyle;
        }
        return call.ToString();
    }
    static std::vector<std::string> Strings(const std::vector<RecordedCall>& calls)
    {
        std::vector<std::string> out;
        for (const RecordedCall& c : calls) out.push_back(c.ToString());
        return out;
    }
    // The selection flags of a track's first steps: 's' selected on, 'x' on, '.' off.
    std::string Selection(unsigned track, int steps = 16) const
    {
        std::string s;
        for (int i = 0; i < steps; ++i)
        {
            const Step& step = StepOf(track, i);
            s += !step.IsStepOn() ? '.' : step.IsEditorSelected() ? 's' : 'x';
        }
        return s;
    }
    // A point of the panel, in root coordinates.
    TPoint<int> At(int x, int y) const
    {
        const TPoint<int> o = m_panel->AbsoluteOffset();
        return {o.x + x, o.y + y};
    }
    VObjectRef<VCtrl::VImage> PictureOfPage(int width, int height) const
    {
        VCtrl::Ctrl& page = *m_ruler->GetParent();
        const TRect<int> at = page.AbsoluteRect();
        const auto whole = TorvaTest::DrawRoot(Root(), std::max(Root().Width(), at.x + width),
                                               std::max(Root().Height(), at.y + height));
        VCtrl::OffscreenGraphicsContext offscreen;
        if (!whole || !offscreen.StartDrawing(static_cast<unsigned>(width), static_cast<unsigned>(height), 1.0f, 0, 0))
            return {};
        offscreen.GetGraphicsContext()->DrawImage(*whole, {0, 0}, {width, height}, {at.x, at.y}, {width, height});
        return offscreen.StopDrawing() ? offscreen.GetImage() : VObjectRef<VCtrl::VImage>();
    }

    static constexpr int kRulerHeight = 20;
    VObjectRef<VCtrl::CtrlPanel> m_holder;
    VObjectRef<PatternEditorPanel> m_panel;
    VObjectRef<PatternEditorTimeline> m_ruler;
    Panel::StepAreas m_areas;
};

// --- What each layer draws --------------------------------------------------------------------

TEST_F(Grid, ClassesStyleAndTheStartUpTable)
{
    int count = 0;
    const Torva2Startup::StartupClass* table = Torva2Startup::StartupClasses(count);
    std::set<std::string> built;
    for (int i = 0; i < count; ++i)
        if (table[i].theClass) built.insert(table[i].name);
    EXPECT_TRUE(built.count("PatternEditorPanel"));
    EXPECT_TRUE(built.count("PatternEditorBackingPanelStyle"));
    EXPECT_FALSE(built.count("PatternEditorTimeline")) << "registered after the table";
    for (const char* name : {"PatternEditorTimeline", "PatternEditorPanel", "PatternEditorBackingPanel"})
        EXPECT_NE(VFoundation::VClass::ClassForClassName(name), nullptr) << name;
    EXPECT_STREQ(PatternEditorPanel::TheClass()->Parent()->Name(), "PatternEditorBackingPanel");
    unsigned first = 0, end = 0;
    Style().GetAttributeRange(first, end);
    EXPECT_EQ(first, 32u);
    EXPECT_EQ(end, 37u);
    LayOut({{3}});
    EXPECT_EQ(m_panel->GetDrawingCacheUID().StdString(), "patedbp");
    EXPECT_TRUE(m_panel->GetClipSelf());
    EXPECT_TRUE(m_panel->GetClipChildren());
    // The sheet sets every colour the grid and the ruler read.
    const SColour pink(VColour::Pink());
    for (unsigned a : {static_cast<unsigned>(CtrlStyle::colFill), static_cast<unsigned>(CtrlStyle::colAltFill),
                       static_cast<unsigned>(CtrlStyle::colText), static_cast<unsigned>(Style::colGridBar),
                       static_cast<unsigned>(Style::colGridBeat), static_cast<unsigned>(Style::colPowerOverlay),
                       static_cast<unsigned>(Style::colSelectedTrack), static_cast<unsigned>(Style::colPosition)})
        EXPECT_NE(CtrlStyle::GetColour(m_panel.get(), a, pink), pink) << a;
    for (unsigned a : {CtrlStyle::colFill, CtrlStyle::colBorder, CtrlStyle::colText})
        EXPECT_NE(CtrlStyle::GetColour(m_ruler.get(), a, pink), pink) << a;
}

TEST_F(Grid, BackgroundGroupsInEachMode)
{
    struct Case
    {
        const char* name;
        int mode;
        StepPattern::Resolution resolution;
        unsigned steps;
        std::vector<std::pair<int, int>> shaded; // first and last step of each shaded group
    };
    const Case cases[] = {
        {"Fixed, 16", Panel::Fixed, StepPattern::Sixteenth, 16, {{4, 7}, {12, 15}}},
        {"Fixed, 13: the last group of one is shaded", Panel::Fixed, StepPattern::Sixteenth, 13, {{4, 7}, {12, 12}}},
        {"Adaptive at 1/4: groups of one", Panel::Adaptive, StepPattern::Fourth, 16,
         {{1, 1}, {3, 3}, {5, 5}, {7, 7}, {9, 9}, {11, 11}, {13, 13}, {15, 15}}},
        {"Adaptive at 1/8T, 13: groups of 3", Panel::Adaptive, StepPattern::EighthTriplet, 13, {{3, 5}, {9, 11}}},
        {"Adaptive at 1/16T, 16: groups of 6", Panel::Adaptive, StepPattern::SixteenthTriplet, 16, {{6, 11}}},
        {"Adaptive at 1/2: nothing", Panel::Adaptive, StepPattern::Two, 16, {}},
        {"Cyclic at 1/8T: groups of 8", Panel::Cyclic, StepPattern::EighthTriplet, 16, {{8, 15}}},
        {"Cyclic at 1/8T, 13", Panel::Cyclic, StepPattern::EighthTriplet, 13, {{8, 12}}},
        {"Cyclic at 1/1: nothing", Panel::Cyclic, StepPattern::One, 16, {}},
        {"Off", Panel::Off, StepPattern::Sixteenth, 16, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FreshPattern(c.steps).SetResolution(c.resolution);
        Panel::SetShadingMode(c.mode);
        LayOut({});
        const float h = static_cast<float>(m_panel->Height());
        std::vector<std::string> expected = {
            Call("DrawRectSolid", {0, 0, 20.0f * static_cast<float>(c.steps), h}, Colour(CtrlStyle::colFill))};
        for (auto [first, last] : c.shaded)
            expected.push_back(Call("DrawRectSolid",
                                    {20.0f * static_cast<float>(first), 0, 20.0f * static_cast<float>(last + 1 - first), h},
                                    Colour(CtrlStyle::colAltFill).GetAlphaCopy(0.5f)));
        EXPECT_EQ(Strings(Record([&](VCtrl::GraphicsContext& g) { m_panel->DrawBackground(g); })), expected);
    }
}

TEST_F(Grid, TheSelectedTrackHighlight)
{
    const SColour wash = Colour(Style::colSelectedTrack);
    const auto highlight = [&](int y) { return std::vector<std::string>{Call("DrawRectSolid", {0, static_cast<float>(y), 320, 22}, wash)}; };
    struct Case
    {
        const char* name;
        std::vector<Line> lines;
        int pad;
        std::function<void()> arrange;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"the pad's row", {{3}, {4}, {5}}, 4, {}, highlight(22)},
        {"a lane of the pad does not count; its row does", {{4, true}, {4}}, 4, {}, highlight(22)},
        {"only a lane of the pad: nothing", {{3}, {4, true}}, 4, {}, {}},
        {"no row of the pad", {{3}, {5}}, 4, {}, {}},
        {"exactly one child: nothing", {{4}}, 4, {}, {}},
        {"a hidden row is passed over", {{4}, {6}, {4}}, 4, [&] { Row(0).SetVisible(false); }, highlight(44)},
        {"a transparent colour: nothing", {{3}, {4}}, 4,
         [&] { m_panel->SetStyleAttribute(Style::colSelectedTrack, SColour(VColour::Transparent())); }, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SelectPad(c.pad);
        LayOut(c.lines);
        if (c.arrange) c.arrange();
        EXPECT_EQ(Strings(Record([&](VCtrl::GraphicsContext& g) { m_panel->DrawSelectedTrackHighlight(g); })),
                  c.expected);
    }
}

TEST_F(Grid, RowLinesDashedForLanesAndStrongEveryFourthRow)
{
    // Four track rows with a lane after the first, then a fifth row.
    LayOut({{0}, {0, true, 30}, {1}, {2}, {3}, {4}});
    const SColour bar = Colour(Style::colGridBar);
    const SColour faint = bar.GetAlphaCopy(0.35f);
    // Integer lines are drawn on pixel centres.
    const auto line = [&](float y, const SColour& c, int style) {
        return Call("DrawLine", {0.5f, y + 0.5f, 320.5f, y + 0.5f}, c, style);
    };
    const std::vector<std::string> expected = {
        line(-1, faint, 0), line(21, faint, 1), line(51, faint, 0), line(73, faint, 0),
        line(95, bar, 0), // above the fourth track row
        line(117, faint, 0),
    };
    EXPECT_EQ(Strings(Record([&](VCtrl::GraphicsContext& g) { m_panel->DrawHorizontalGrid(g); })), expected);
}

TEST_F(Grid, StepLineColoursPerMode)
{
    LayOut({{0}}, 20.0f, 8);
    const SColour bar = Colour(Style::colGridBar);
    const SColour beat = Colour(Style::colGridBeat);
    const float h = static_cast<float>(m_panel->Height());
    for (int mode : {Panel::Fixed, Panel::Adaptive, Panel::Cyclic, Panel::Off})
    {
        SCOPED_TRACE(mode);
        Panel::SetShadingMode(mode);
        const SColour strong = mode == Panel::Fixed ? bar : beat;
        std::vector<std::string> expected;
        for (int i = 0; i < 8; ++i)
        {
            const float x = 20.0f * static_cast<float>(i) + 0.5f;
            expected.push_back(Call("DrawLine", {x, 0.5f, x, h + 0.5f}, i % 4 == 0 ? strong : beat, 0));
        }
        expected.push_back(Call("DrawLine", {160.5f, 0.5f, 160.5f, h + 0.5f}, beat, 0));
        EXPECT_EQ(Strings(Record([&](VCtrl::GraphicsContext& g) { m_panel->DrawVerticalGrid(g); })), expected);
    }
}

TEST_F(Grid, ThePowerOverlayAndItsTextRectangle)
{
    LayOut({{0}, {1}});
    EXPECT_TRUE(Record([&](VCtrl::GraphicsContext& g) { m_panel->DrawPowerOverlay(g); }).empty());
    EXPECT_EQ(m_panel->GetLayerStateInfo().size(), 6u) << "the band is layer 5 while power is on";
    SetPower(false);
    const std::vector<RecordedCall> calls = Record([&](VCtrl::GraphicsContext& g) { m_panel->DrawPowerOverlay(g); });
    ASSERT_EQ(calls.size(), 2u);
    const float w = static_cast<float>(m_panel->Width());
    const float h = static_cast<float>(m_panel->Height());
    EXPECT_EQ(calls[0].ToString(), Call("DrawRectSolid", {0, 0, w, h}, Colour(Style::colPowerOverlay).GetAlphaCopy(0.3f)));
    EXPECT_EQ(calls[1].name, "DrawText");
    EXPECT_EQ(calls[1].text, "Pattern power off");
    EXPECT_EQ(calls[1].colours, std::vector<SColour>{Colour(CtrlStyle::colText)});
    // Centred over the whole page, the ruler's strip included (an integer
    // rectangle is drawn inside its pixel centres).
    const VCtrl::Ctrl& page = *m_panel->GetParent();
    ASSERT_GE(calls[1].args.size(), 4u);
    EXPECT_EQ(std::vector<float>(calls[1].args.begin(), calls[1].args.begin() + 4),
              (std::vector<float>{0.5f, 0.5f - static_cast<float>(kRulerHeight), static_cast<float>(page.Width() - 1),
                                  static_cast<float>(page.Height() - 1)}));
    const Panel::LayerStateInfo layers = m_panel->GetLayerStateInfo();
    ASSERT_EQ(layers.size(), 7u) << "the overlay is layer 5 and the band 6 while power is off";
    EXPECT_NE(layers[5].first.StdString().find("pwr"), std::string::npos);
    EXPECT_TRUE(layers[6].first.IsEmpty());
    SetPower(true);
}

TEST_F(Grid, RulerTicksAndNumbers)
{
    struct Case
    {
        const char* name;
        float stepWidth;
        unsigned steps;
        TRect<int> update;
        std::vector<std::string> numbers;
        std::vector<float> ticks;
    };
    const Case cases[] = {
        {"16 wide steps", 20.0f, 16, TRect<int>(0, 0, 400, 20), {"1", "5", "9", "13"}, {0, 80, 160, 240, 320}},
        {"64 narrow steps", 6.0f, 64, TRect<int>(0, 0, 400, 20), {"1", "17", "33", "49"}, {0, 96, 192, 288, 384}},
        // Steps whose right edge lies up to 30 px left of the rectangle keep
        // their number: step 5 ends at 100, step 9 at 180.
        {"only the right half", 20.0f, 16, TRect<int>(130, 0, 190, 20), {"5", "9", "13"}, {80, 160, 240, 320}},
        {"a rectangle 31 px right of a step's end", 20.0f, 16, TRect<int>(131, 0, 40, 20), {"9"}, {160}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FreshPattern(c.steps);
        LayOut({{0}}, c.stepWidth);
        std::vector<std::string> numbers;
        std::vector<float> ticks;
        const auto calls = Record([&](VCtrl::GraphicsContext& g) { m_ruler->Draw(g); }, c.update);
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.front().name, "DrawRectSolid");
        for (const RecordedCall& call : calls)
        {
            if (call.name == "DrawText") numbers.push_back(call.text);
            if (call.name == "DrawLine")
            {
                ticks.push_back(call.args[0] - 0.5f);
                EXPECT_EQ(call.args[1], static_cast<float>(c.update.y) + 0.5f);
                EXPECT_EQ(call.args[3], static_cast<float>(c.update.y + c.update.height + 1) + 0.5f);
            }
        }
        EXPECT_EQ(numbers, c.numbers);
        EXPECT_EQ(ticks, c.ticks);
    }
    m_ruler->SetStepAreas(nullptr);
    EXPECT_TRUE(Record([&](VCtrl::GraphicsContext& g) { m_ruler->Draw(g); }).empty()) << "not even the background";
}

// --- The playing column ----------------------------------------------------------------------

TEST_F(Grid, ThePlayingColumnRedrawsOnlyWhatChanges)
{
    LayOut({{3}, {4}});
    const TPoint<int> at = m_panel->AbsoluteOffset();
    const int h = m_panel->Height();
    const auto column = [&](int x, int width) { return TRect<int>(at.x + x, at.y, width, h); };
    const TRect<int> whole = m_panel->AbsRect();
    struct Case
    {
        const char* name;
        std::function<void()> act;
        std::vector<TRect<int>> expected;
    };
    const Case cases[] = {
        {"from -1: the new column", [&] { m_panel->SetCurrentStep(3, true); }, {column(60, 20)}},
        {"forward by one: one rectangle", [&] { m_panel->SetCurrentStep(4, true); }, {column(60, 40)}},
        {"the same again: nothing", [&] { m_panel->SetCurrentStep(4, true); }, {}},
        {"backward: the old, then the new", [&] { m_panel->SetCurrentStep(3, true); }, {column(80, 20), column(60, 20)}},
        {"a jump: the whole panel", [&] { m_panel->SetCurrentStep(10, true); }, {whole}},
        {"to -1: the old column", [&] { m_panel->SetCurrentStep(-1, true); }, {column(200, 20)}},
        {"beyond the areas: stored as -1", [&] { m_panel->SetCurrentStep(16, true); }, {}},
        {"per row: the column of the step", [&] { m_panel->SetCurrentStep(5, false); }, {column(100, 20)}},
        {"per row, forward by one", [&] { m_panel->SetCurrentStep(6, false); }, {column(100, 40)}},
    };
    Drive().Tick();
    TakeRootRects();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.act();
        Drive().Tick();
        std::vector<TRect<int>> inGrid;
        for (const TRect<int>& r : TakeRootRects())
            if (r.Intersection(whole) == r) inGrid.push_back(r);
        EXPECT_EQ(inGrid, c.expected);
    }
    EXPECT_EQ(m_panel->GetCurrentStep(), 6);

    // What the layer draws: one column, or each row's own.
    const SColour position = Colour(Style::colPosition);
    m_panel->SetCurrentStep(2, true);
    EXPECT_EQ(Strings(Record([&](VCtrl::GraphicsContext& g) { m_panel->DrawLayer(g, Panel::kLayerPosition); })),
              std::vector<std::string>{Call("DrawRectSolid", {40, 0, 19, static_cast<float>(h)}, position)});
    Row(0).SetCurrentStep(1);
    Row(1).SetCurrentStep(7);
    m_panel->SetCurrentStep(2, false);
    EXPECT_EQ(Strings(Record([&](VCtrl::GraphicsContext& g) { m_panel->DrawLayer(g, Panel::kLayerPosition); })),
              (std::vector<std::string>{Call("DrawRectSolid", {20, 0, 19, 22}, position),
                                        Call("DrawRectSolid", {140, 22, 19, 22}, position)}));
    // The plain path draws no position.
    for (const RecordedCall& call : Record([&](VCtrl::GraphicsContext& g) { m_panel->Draw(g); }))
        EXPECT_TRUE(call.colours.empty() || call.colours.front() != position) << call.ToString();
    // Without areas, -1.
    m_panel->SetStepAreas(nullptr);
    m_panel->SetCurrentStep(3, true);
    EXPECT_EQ(m_panel->GetCurrentStep(), -1);
}

TEST_F(Grid, HitTestsClampAndCountBothEdges)
{
    LayOut({{3}, {4, true, 30}, {4}});
    const TPoint<int> o = m_panel->Origin();
    struct Case
    {
        const char* name;
        TPoint<int> point; // the panel's own
        int step;
        int track;
    };
    const Case cases[] = {
        {"inside a row", {45, 10}, 2, 3},
        {"on a lane", {45, 30}, 2, 4},
        {"a shared edge: the first of the two steps", {40, 10}, 1, 3},
        {"left of the panel: clamped to x 0", {-50, 60}, 0, 4},
        {"below the panel: clamped to its bottom", {10, 5000}, 0, 17},
        {"right of the rows: nothing found, both left alone", {400, 10}, 17, 17},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        int step = 17;
        int track = 17;
        m_panel->GetStepAndTrackForPoint(TPoint<int>(o.x + c.point.x, o.y + c.point.y), step, track);
        EXPECT_EQ(step, c.step);
        EXPECT_EQ(track, c.track);
    }
    EXPECT_EQ(m_panel->GetStepIndexForPoint({45, 10}), 2);
    EXPECT_EQ(m_panel->GetStepIndexForPoint({400, 10}), -1) << "the current step while stopped";
    m_panel->SetCurrentStep(5, true);
    EXPECT_EQ(m_panel->GetStepIndexForPoint({400, 10}), 5);
}

// --- The band on the real instrument -----------------------------------------------------------

TEST_F(Grid, TheBandSelectsColumnsOfTheRowsItTouches)
{
    // Rows 22 px from y 0: track 1, its lane, track 2, track 3.
    const auto arrange = [this] {
        for (unsigned t : {1u, 2u, 3u})
        {
            Lay(t, "xxxxxxxxxxxxxxxx");
            for (int i = 0; i < 16; ++i) StepOf(t, i).SetEditorSelected(i == 9 && t == 3);
        }
        LayOut({{1}, {2, true}, {2}, {3}});
    };
    const std::string none = "xxxxxxxxxxxxxxxx";
    struct Case
    {
        const char* name;
        TPoint<int> from, to;
        int modifiers;
        std::string track1, track2, track3;
    };
    const Case cases[] = {
        // Steps 2 to 5 of tracks 1 and 2 (x 45 to 105); track 3's selection goes.
        {"over two tracks", {45, 5}, {105, 60}, 0, "xxssssxxxxxxxxxx", "xxssssxxxxxxxxxx", none},
        {"with command the earlier selection stays", {45, 5}, {105, 60}, CtrlEvent::kCommand, "xxssssxxxxxxxxxx",
         "xxssssxxxxxxxxxx", "xxxxxxxxxsxxxxxx"},
        // y 23 to 40 lies on track 2's lane only: track 2 is left out.
        {"touching only a lane", {45, 25}, {105, 40}, 0, none, none, none},
        // A band ending on x 120, step 6's left edge: step 6 is in.
        {"ending exactly on a step's left edge", {90, 50}, {120, 60}, 0, none, "xxxxsssxxxxxxxxx", none},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        arrange();
        g_heldKeys = c.modifiers;
        VCtrl::CtrlRoot::SetKeyModifierHook(&HeldKeys);
        // A row passes on presses it does not take (a lane takes them all);
        // the press goes to the panel as a row passes it.
        ASSERT_TRUE(m_panel->OnMouseLButtonDown(c.from, c.modifiers));
        Drive().Move(At(c.to.x, c.to.y));
        Drive().Release(At(c.to.x, c.to.y));
        VCtrl::CtrlRoot::SetKeyModifierHook(nullptr);
        Settle();
        EXPECT_FALSE(m_panel->IsBandActive());
        EXPECT_EQ(Selection(1), c.track1);
        EXPECT_EQ(Selection(2), c.track2);
        EXPECT_EQ(Selection(3), c.track3);
    }
}

TEST_F(Grid, ThePressReleaseAndTiedSteps)
{
    // A press and release on the same on step, as a row passes them on.
    Lay(1, "x.x.x...");
    Lay(2, "xxxx....");
    LayOut({{1}, {2}});
    StepOf(2, 0).SetEditorSelected(true);
    ASSERT_TRUE(m_panel->OnMouseLButtonDown({45, 5}, 0));
    Settle();
    EXPECT_EQ(Selection(1, 8), "x.s.x...") << "the press selects the on step under it";
    ASSERT_TRUE(m_panel->OnMouseLButtonUp({50, 8}, 0));
    Settle();
    EXPECT_EQ(Selection(1, 8), "x.x.x...") << "a click clears every selection";
    EXPECT_EQ(Selection(2, 8), "xxxx....");

    // A release outside the panel applies the band and keeps its selection.
    ASSERT_TRUE(m_panel->OnMouseLButtonDown({5, 5}, 0));
    Drive().Move(At(50, 30));
    Drive().Release(At(50, 5000));
    Settle();
    EXPECT_FALSE(m_panel->IsBandActive());
    EXPECT_EQ(Selection(1, 8), "s.s.x...");
    EXPECT_EQ(Selection(2, 8), "sssx....");

    // Tied steps: inside the band each is selected; outside, a deselection
    // of the run's head takes them along.
    Lay(3, "xTTxTT..");
    LayOut({{3}});
    const int before = m_panel->GetSelectionMessageCount();
    ASSERT_TRUE(m_panel->OnMouseLButtonDown({5, 5}, 0));
    Drive().Move(At(50, 10));
    Drive().Release(At(50, 10));
    Settle();
    EXPECT_EQ(Selection(3, 8), "sssxxx..");
    ASSERT_TRUE(m_panel->OnMouseLButtonDown({65, 5}, 0)); // step 3, the second run's head: selected
    Drive().Move(At(105, 10));
    Drive().Release(At(105, 10));
    Settle();
    EXPECT_EQ(Selection(3, 8), "xxxsss..") << "the first run went with its head";
    EXPECT_GT(m_panel->GetSelectionMessageCount(), before);
}

TEST_F(Grid, AnUnchangedBandPostsNothingAndNoPatternSelectsNothing)
{
    for (unsigned t = 0; t < 4; ++t) Lay(t, "xxxxxxxxxxxxxxxx");
    LayOut({{0}, {1}, {2}, {3}});
    ASSERT_TRUE(m_panel->OnMouseLButtonDown({325, 5}, 0));
    Drive().Move(At(50, 60));
    Settle();
    // Right of the steps leftwards to step 2, down to track 2.
    EXPECT_EQ(Selection(0), "xxssssssssssssss");
    EXPECT_EQ(Selection(2), "xxssssssssssssss");
    EXPECT_EQ(Selection(3), "xxxxxxxxxxxxxxxx");
    m_recorder.seen.clear();
    const int count = m_panel->GetSelectionMessageCount();
    m_panel->SelectStepsWithinRubberBandSelectionArea();
    Settle();
    EXPECT_EQ(m_panel->GetSelectionMessageCount(), count);
    EXPECT_TRUE(m_recorder.Of(MT::e_setStepSelectionState).empty());
    // Narrowing it posts only the deselections of the steps it left.
    Drive().Move(At(50, 30));
    Settle();
    EXPECT_EQ(m_recorder.Of(MT::e_setStepSelectionState).size(), 14u) << "track 2's steps 2 to 15 only";
    EXPECT_EQ(Selection(2), "xxxxxxxxxxxxxxxx");
    Drive().Release(At(50, 30));
    Settle();

    // With no current pattern the band is drawn but selects nothing.
    VObjectRef<StepPattern> none, old;
    m_torva->GetEngine(EngineIndex())->SwapPattern(static_cast<unsigned>(SlotIndex()), none, old);
    ASSERT_EQ(m_torva->GetPattern(EngineIndex(), SlotIndex()), nullptr);
    m_recorder.seen.clear();
    ASSERT_TRUE(m_panel->OnMouseLButtonDown({5, 5}, 0));
    Drive().Move(At(200, 80));
    EXPECT_TRUE(m_panel->IsBandActive());
    Drive().Release(At(200, 80));
    Settle();
    EXPECT_FALSE(m_panel->IsBandActive());
    EXPECT_TRUE(m_recorder.Of(MT::e_setStepSelectionState).empty());
    EXPECT_TRUE(m_recorder.Of(MT::e_clearPatternSelections).empty());
    m_torva->GetEngine(EngineIndex())->SwapPattern(static_cast<unsigned>(SlotIndex()), old, none);
}

// --- Cached layers --------------------------------------------------------------------------------

TEST_F(Grid, CachedLayersFollowThePadTheModeAndTheResolution)
{
    FreshPattern(16).SetResolution(StepPattern::Sixteenth);
    SelectPad(0);
    LayOut({{0}, {1}, {2}});
    const int w = m_panel->Width();
    const int h = kRulerHeight + m_panel->Height();
    const auto pixel = [&](const VObjectRef<VCtrl::VImage>& p, int x, int y) {
        return p->GetPixel(static_cast<unsigned>(x), static_cast<unsigned>(kRulerHeight + y));
    };
    // Probes between the steps' marks: row 1 at step 1 (plain), step 5 (shaded
    // in Fixed), step 3 (shaded only in Adaptive at 1/8).
    auto before = PictureOfPage(w, h);
    ASSERT_TRUE(before);
    const int draws = m_panel->GetBackgroundDrawCount();
    auto again = PictureOfPage(w, h);
    EXPECT_EQ(m_panel->GetBackgroundDrawCount(), draws) << "a valid picture is drawn once";
    EXPECT_EQ(pixel(again, 21, 23), pixel(before, 21, 23));

    SelectPad(1);
    auto afterPad = PictureOfPage(w, h);
    EXPECT_NE(pixel(afterPad, 21, 23), pixel(before, 21, 23)) << "the highlight moved to row 1";
    EXPECT_EQ(pixel(afterPad, 21, 1), pixel(before, 21, 45)) << "row 0 lost it";

    const uint32_t shadedFixed = pixel(afterPad, 101, 45);
    EXPECT_NE(shadedFixed, pixel(afterPad, 21, 45));
    Panel::SetShadingMode(Panel::Off);
    auto off = PictureOfPage(w, h);
    EXPECT_EQ(pixel(off, 101, 45), pixel(off, 21, 45)) << "no shading once the mode is Off";

    Panel::SetShadingMode(Panel::Adaptive);
    Pattern().SetResolution(StepPattern::Eighth);
    auto eighths = PictureOfPage(w, h);
    EXPECT_NE(pixel(eighths, 61, 45), pixel(eighths, 21, 45)) << "groups of two at 1/8: step 3 shaded";
    Pattern().SetResolution(StepPattern::Sixteenth);
    auto sixteenths = PictureOfPage(w, h);
    EXPECT_EQ(pixel(sixteenths, 61, 45), pixel(sixteenths, 21, 45)) << "groups of four at 1/16: step 3 plain";
}

// --- Every editor size ------------------------------------------------------------------------

TEST_F(Grid, LaysOutAtEveryEditorSizeWithLegibleText)
{
    for (auto [w, hgt] : {std::pair{1150, 650}, {1400, 850}, {2800, 1700}})
    {
        SCOPED_TRACE(w);
        m_torva->sizeWindow(w, hgt);
        Settle();
        LayOut({{0}, {1}});
        const VCtrl::Ctrl& page = *m_panel->GetParent();
        EXPECT_EQ(m_panel->GetRect(), TRect<int>(0, kRulerHeight, page.Width(), page.Height() - kRulerHeight));
        EXPECT_EQ(m_ruler->GetRect(), TRect<int>(0, 0, page.Width(), kRulerHeight));
        // The page follows the window; the grid and ruler follow the page.
        m_torva->sizeWindow(w == 2800 ? 1400 : 2800, w == 2800 ? 850 : 1700);
        Settle();
        // Both follow the page's width; the pattern page places them again
        // after a resize (their heights are its own business).
        EXPECT_EQ(m_panel->Width(), page.Width());
        EXPECT_LE(m_panel->GetRect().Bottom(), page.Height());
        EXPECT_EQ(m_ruler->Width(), page.Width());
        EXPECT_EQ(m_ruler->Height(), kRulerHeight);
        m_torva->sizeWindow(w, hgt);
        Settle();
    }
    m_torva->sizeWindow(1400, 850);
    Settle();

    // The ruler's numbers on its ground, the overlay's text on the veiled grid.
    using VCtrl::Contrast;
    using VCtrl::Over;
    const SColour pink(VColour::Pink());
    EXPECT_GE(Contrast(CtrlStyle::GetColour(m_ruler.get(), CtrlStyle::colText, pink),
                       CtrlStyle::GetColour(m_ruler.get(), CtrlStyle::colFill, pink)),
              VCtrl::kLegibleContrast);
    const SColour ground = Colour(CtrlStyle::colFill);
    for (const SColour& under : {ground, Over(Colour(CtrlStyle::colAltFill).GetAlphaCopy(0.5f), ground)})
        EXPECT_GE(Contrast(Colour(CtrlStyle::colText), Over(Colour(Style::colPowerOverlay).GetAlphaCopy(0.3f), under)),
                  VCtrl::kLegibleContrast);
}

// --- Goldens ----------------------------------------------------------------------------------

TEST_F(Grid, GoldenGridShading)
{
    // 16 steps in each mode, at 1/16 and at 1/8T: eight strips of two rows.
    const int stripHeight = 44;
    VCtrl::OffscreenGraphicsContext offscreen;
    ASSERT_TRUE(offscreen.StartDrawing(320, 8 * stripHeight, 1.0f, 0, 0));
    VCtrl::GraphicsContext& g = *offscreen.GetGraphicsContext();
    int strip = 0;
    for (StepPattern::Resolution resolution : {StepPattern::Sixteenth, StepPattern::EighthTriplet})
        for (int mode : {Panel::Fixed, Panel::Adaptive, Panel::Cyclic, Panel::Off})
        {
            FreshPattern(16).SetResolution(resolution);
            Panel::SetShadingMode(mode);
            LayOut({{0}, {1}});
            m_panel->SetRect(0, kRulerHeight, 320, stripHeight);
            g.SaveState();
            g.SetOffset(0, strip * stripHeight);
            g.SetAbsoluteUpdateRect({0, 0, 320, stripHeight});
            g.SetLocalUpdateRect({0, 0, 320, stripHeight});
            m_panel->Draw(g);
            g.RestoreState();
            g.SetOffset(0, 0);
            ++strip;
        }
    ASSERT_TRUE(offscreen.StopDrawing());
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*offscreen.GetImage(), TORVA_GOLDEN_DIR "/pattern-editor",
                                                  "grid-shading.png"));
}

TEST_F(Grid, GoldenGridAndRuler)
{
    for (auto [width, name] : {std::pair{20.0f, "grid-and-ruler.png"}, {6.0f, "grid-and-ruler-narrow.png"}})
    {
        SCOPED_TRACE(name);
        const unsigned steps = width > 7.0f ? 16 : 64;
        FreshPattern(steps);
        for (unsigned t : {0u, 1u, 2u, 3u, 4u})
            for (unsigned i = 0; i < steps; ++i)
                if ((i + t) % (t + 2) == 0)
                {
                    StepOf(t, static_cast<int>(i)).SetStepOn();
                }
        SelectPad(2);
        LayOut({{0}, {1}, {1, true, 30}, {2}, {3}, {4}}, width);
        m_panel->SetCurrentStep(5, true);
        const auto picture = PictureOfPage(static_cast<int>(steps * width) + 8, kRulerHeight + 150);
        ASSERT_TRUE(picture);
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*picture, TORVA_GOLDEN_DIR "/pattern-editor", name));
    }
}

TEST_F(Grid, GoldenRubberBand)
{
    for (unsigned t : {0u, 1u, 2u, 3u}) Lay(t, "x.x.xx.xx.x.xxx.");
    LayOut({{0}, {1}, {2}, {3}});
    ASSERT_TRUE(m_panel->OnMouseLButtonDown({65, 30}, 0));
    Drive().Move(At(190, 80));
    Settle();
    ASSERT_TRUE(m_panel->IsBandActive());
    const auto picture = PictureOfPage(330, kRulerHeight + 100);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*picture, TORVA_GOLDEN_DIR "/pattern-editor", "rubber-band.png"));
    Drive().Release(At(190, 80));
    Settle();
}

TEST_F(Grid, GoldenPatternPowerOff)
{
    for (unsigned t : {0u, 1u, 2u}) Lay(t, "x...x...x...x...");
    LayOut({{0}, {1}, {2}});
    SetPower(false);
    // The whole page: the text is centred over it.
    const VCtrl::Ctrl& page = *m_panel->GetParent();
    const auto picture = PictureOfPage(page.Width(), page.Height());
    SetPower(true);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*picture, TORVA_GOLDEN_DIR "/pattern-editor", "pattern-power-off.png"));
}

} // namespace
