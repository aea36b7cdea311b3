// The pattern page and its step editor on the real instrument, through the
// pattern editor's bench: the geometry tables, banks and all 64 tracks
// stacked from the bottom, lanes opened from a header, zoom and its limits,
// the view state kept per pattern, the single-graph view, following the
// playing step, track lengths from end points, the refresh from each pattern
// notice, the road of one edit down to the redrawn column, and the goldens.
#include <gtest/gtest.h>

#include "PatternEditorTestBench.h"

#include "CtrlAutoStackBox.h"
#include "CtrlButton.h"
#include "CtrlRoot.h"
#include "CtrlScrollBar.h"
#include "CtrlScrollView.h"
#include "CtrlSplitterPanel.h"
#include "EngineState.h"
#include "GoldenImage.h"
#include "GuiCallback.h"
#include "MessageType.h"
#include "PatternEditor.h"
#include "PatternEditorBackingPanel.h"
#include "PatternEditorGraph.h"
#include "PatternEditorGraphControls.h"
#include "PatternEditorPanel.h"
#include "PatternEditorTimeline.h"
#include "PatternEditorTrackControls.h"
#include "PatternEditorToolBar.h"
#include "PatternPanel.h"
#include "RootPicture.h"
#include "SkinLint.h"
#include "OptionKeys.h"
#include "Options.h"
#include "TestTiming.h"
#include "TimeInfo.h"
#include "VST2Interface.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <thread>
#include <functional>

#include <cmath>
#include <string>
#include <vector>

namespace {

// The modifier keys that count as held, as CtrlEvent flags. SetUp installs HeldKeys as the static
// key hook of CtrlRoot, so a test presses Shift or Option by writing here and must set 0 again
// once its notice has been handled.
int g_heldKeys = 0;
int HeldKeys() { return g_heldKeys; }

using MT = MessageType::EMessageType;
using VCtrl::CtrlEvent;
using VCtrl::GraphicsRect;
using VCtrl::TRect;
using VFoundation::SValue;
using VFoundation::VObjectRef;

// Exact comparison with no tolerance. The sizes are compared first, because the loops run over the
// size of a and read b at the same coordinates. Two images without pixels count as equal.
bool SamePixels(const VCtrl::VImage& a, const VCtrl::VImage& b)
{
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return false;
    for (unsigned y = 0; y < a.GetHeight(); ++y)
        for (unsigned x = 0; x < a.GetWidth(); ++x)
            if (a.GetPixel(x, y) != b.GetPixel(x, y)) return false;
    return true;
}

// --- Geometry tables --------------------------------------------------------------

TEST(PatternPageGeometry, StepAreasFollowWidthStepCountAndZoom)
{
    // One row of the table: stepWidth is the expected width of a step, content the pixel width the
    // function returns. Neighbours overlap by one border pixel, so the distance between steps is
    // stepWidth - 1 and the content is steps times that distance. For 100 px and 64 steps the even
    // width would be 164 / 64 = 2.56, which is raised to 10; the distance is then 9 and the
    // content 64 * 9 = 576.
    struct Case
    {
        float width;
        unsigned steps;
        float stepWidth;
        int content;
    };
    // 790 = an 800-px view less the 10-px margin, at zoom 1; 1590 at zoom 2.
    const Case cases[] = {
        {790.0f, 64, (790.0f + 64.0f) / 64.0f, 790}, {1590.0f, 64, (1590.0f + 64.0f) / 64.0f, 1590},
        {790.0f, 16, (790.0f + 16.0f) / 16.0f, 790}, {100.0f, 64, 10.0f, 576}, // narrow: at least 10 px
        {626.0f, 32, (626.0f + 32.0f) / 32.0f, 626}, {6250.0f, 256, (6250.0f + 256.0f) / 256.0f, 6250},
    };
    // The content is compared as an exact integer but the widths as floats, since a step may start
    // at a fraction of a pixel. The size check is an ASSERT because the lines after it index the
    // list.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " / " + std::to_string(c.steps));
        std::vector<GraphicsRect> areas;
        const int content = PatternEditor::GetStepAreas(areas, c.width, 17.0f, c.steps);
        ASSERT_EQ(areas.size(), c.steps);
        EXPECT_FLOAT_EQ(areas[0].width, c.stepWidth);
        EXPECT_FLOAT_EQ(areas[1].x - areas[0].x, c.stepWidth - 1.0f) << "neighbours share a border pixel";
        EXPECT_FLOAT_EQ(areas.back().height, 17.0f);
        EXPECT_EQ(content, c.content);
    }
    // The same rule in plain figures: 790 / 64 = 12.34375 is the distance from step to step, and
    // the shared border pixel makes each step 13.34375 wide.
    std::vector<GraphicsRect> areas;
    PatternEditor::GetStepAreas(areas, 790.0f, 17.0f, 64);
    EXPECT_FLOAT_EQ(areas[0].width, 13.34375f);
    EXPECT_FLOAT_EQ(areas[1].x, 12.34375f);
}

TEST(PatternPageGeometry, VisiblePadsPickABankOrAllTracks)
{
    // Values 0 to 3 pick a bank that starts at 16 times the value, so 2 gives tracks 32 to 47.
    // From 4 on, and for a value far out of range such as 99, all 64 tracks are shown.
    const struct
    {
        uint32_t v;
        int first, count;
    } cases[] = {{0, 0, 16}, {1, 16, 16}, {2, 32, 16}, {3, 48, 16}, {4, 0, 64}, {5, 0, 64}, {99, 0, 64}};
    for (const auto& c : cases)
    {
        // Both start at -1, which no row of the table expects, so a call that leaves an output
        // unwritten fails here.
        int first = -1, count = -1;
        PatternEditor::ShownTracks(c.v, first, count);
        EXPECT_EQ(first, c.first) << c.v;
        EXPECT_EQ(count, c.count) << c.v;
    }
}

// --- The page on the instrument ------------------------------------------------------

class PatternPageTest : public TorvaTest::PatternEditorTestBench
{
protected:
    // The bench comes up first, since the page is looked up in its root. The dynamic_cast also
    // accepts a null Page(), and the assertion after it stops the setup. Every test starts with
    // all 64 pads shown, so one that wants a bank has to call ShowPads itself.
    void SetUp() override
    {
        PatternEditorTestBench::SetUp();
        // A fatal assertion in the base SetUp leaves only that function, so the failure has to be
        // asked for here before the bench's members are used.
        if (HasFatalFailure()) return;
        VCtrl::CtrlRoot::SetKeyModifierHook(&HeldKeys);
        auto* page = dynamic_cast<PatternPanel*>(Page());
        ASSERT_NE(page, nullptr);
        m_editor = page->GetEditor();
        ASSERT_NE(m_editor, nullptr);
        ShowPads(EngineState::kAllVisiblePads);
    }
    // The held keys and the hook are global and would reach into the next test. The transport is
    // stopped through m_torva, so this has to run before the base class takes the bench down.
    void TearDown() override
    {
        g_heldKeys = 0;
        VCtrl::CtrlRoot::SetKeyModifierHook(nullptr);
        m_torva->GetTransportTimeInfo().SetPlaying(false);
        PatternEditorTestBench::TearDown();
    }
    // Gives null when the root holds no pattern page. The references in the vector end with the
    // function, so the returned pointer relies on the control tree to keep the page alive.
    VCtrl::Ctrl* Page() const
    {
        std::vector<VObjectRef<VCtrl::Ctrl>> pages;
        Root().GetChildrenWithClass(PatternPanel::TheClass(), pages, true);
        return pages.empty() ? nullptr : pages.front().get();
    }
    PatternEditor& Editor() const { return *m_editor; }
    EngineState& State() const { return *m_torva->GetEngineState(EngineIndex()); }

    // A notice of the main class to the editor side, drained by one tick.
    void Notice(uint32_t type, std::initializer_list<int32_t> indices, std::initializer_list<VFoundation::VValue> values = {})
    {
        // The ASSERT leaves only Notice, not the calling test. A test that goes on after a failed
        // post therefore sees the old page, and its later failures follow from this one.
        ASSERT_TRUE(m_port->PostMessageToEditor(type, indices, values));
        m_torva->RunEditorTick();
    }
    // The notice names only the engine, not the new count, so the count has to be in the engine
    // state before the notice is sent.
    void ShowPads(uint32_t v)
    {
        State().SetNumVisiblePads(v);
        Notice(MT::e_updateNumVisiblePadsChanged, {EngineIndex()});
    }
    // The step container's children from the bottom up, as "t" for a row and
    // "t:item" for a lane.
    std::vector<std::string> StackFromTheBottom() const
    {
        // Lets a test check the whole layout with one list comparison. Rows and lanes are read
        // from the controls in the container, not from the editor's own track list, so a row that
        // exists but is not shown does not appear. For example "2", "3:7", "3" means that the lane
        // for item 7 of track 3 lies between rows 2 and 3.
        std::vector<std::string> out;
        const auto* children = Editor().GetStepContainer()->GetChildCtrlArray();
        if (!children) return out;
        std::vector<std::pair<int, std::string>> byY;
        for (const auto& child : *children)
        {
            if (auto* lane = dynamic_cast<PatternEditorGraph*>(child.get()))
                byY.emplace_back(child->Y(), std::to_string(lane->GetTrackIndex()) + ":" +
                                                 std::to_string(static_cast<int>(lane->GetGraphItem())));
            else if (auto* row = dynamic_cast<PatternEditorTrack*>(child.get()))
                byY.emplace_back(child->Y(), std::to_string(row->GetTrackIndex()));
        }
        // Y grows downwards, so the greatest Y comes first and the list starts with the lowest
        // row. Only Y is compared, so the order of two controls at the same Y is not defined.
        std::sort(byY.begin(), byY.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        for (const auto& [y, name] : byY) out.push_back(name);
        return out;
    }
    // Sends the event straight from the track's header, which spares the test a click position and
    // lets it pass modifier flags such as kOption with the event.
    void OpenLanesFromHeader(unsigned track, bool open, int modifiers = 0)
    {
        PatternEditorTrackControls* header = Editor().GetTrackHeader(track);
        ASSERT_NE(header, nullptr);
        header->NotifyListeners(CtrlEvent::eValueChanged, SValue(open), modifiers);
    }
    VCtrl::CtrlButton* Button(const char* name) const
    {
        VCtrl::CtrlButton* button = nullptr;
        VCtrl::Ctrl::Connect(reinterpret_cast<VCtrl::Ctrl**>(&button), &Editor(), VFoundation::SString(name), -1,
                             VCtrl::CtrlButton::TheClass(), nullptr);
        return button;
    }
    int TrackLength(unsigned track) const { return static_cast<int>(TrackOf(track).GetTrackLength()); }

    // Not owned. SetUp fails fatally when it finds no editor, and googletest then skips the test
    // body, so Editor() can dereference this without a check.
    PatternEditor* m_editor = nullptr;
};

TEST_F(PatternPageTest, ABankOfSixteenFillsTheViewAndAllSixtyFourStackFromTheBottom)
{
    // The view height is taken once, before the loop, because switching banks changes the rows and
    // the container but is not expected to change the view.
    const int viewHeight = Editor().GetPatternScrollView()->Height();
    for (uint32_t bank : {0u, 2u, 3u})
    {
        SCOPED_TRACE(bank);
        ShowPads(bank);
        const std::vector<std::string> stack = StackFromTheBottom();
        ASSERT_EQ(stack.size(), 16u);
        // The stack is named by track number and not by place in the bank: for bank 2 the entries
        // run from "32" at the bottom to "47" at the top.
        for (int i = 0; i < 16; ++i) EXPECT_EQ(stack[static_cast<size_t>(i)], std::to_string(16 * bank + i));
        // Sixteen rows share the view, rounded down to whole pixels but never under 12. A view of
        // 400 px gives 25 px rows; one of 160 px would give 10, so the rows get 12 and the
        // container grows taller than the view.
        const int h = static_cast<int>(std::floor(std::max(12.0f, viewHeight / 16.0f)));
        EXPECT_EQ(Editor().GetTrackView(16 * bank)->Height(), h);
        EXPECT_EQ(Editor().GetTrackHeader(16 * bank)->Height(), h);
        EXPECT_EQ(Editor().GetTrackView(16 * bank)->Y() + h, Editor().GetStepContainer()->Height())
            << "the bank's first track is the lowest row";
        // The header column stacks the same way.
        EXPECT_EQ(Editor().GetTrackHeader(16 * bank)->Y(), Editor().GetTrackView(16 * bank)->Y());
        // The first and last track are both compared, so a header column with a different row
        // height would show up even though its lowest header lines up.
        EXPECT_EQ(Editor().GetTrackHeader(16 * bank + 15)->Y(), Editor().GetTrackView(16 * bank + 15)->Y());
    }
    ShowPads(4);
    const std::vector<std::string> stack = StackFromTheBottom();
    ASSERT_EQ(stack.size(), 64u);
    EXPECT_EQ(stack.front(), "0");
    EXPECT_EQ(stack.back(), "63");
    EXPECT_EQ(Editor().GetTrackView(0)->Height(), 17) << "22 less the vertical zoom 5";
    EXPECT_EQ(Editor().GetStepContainer()->Height(), 64 * 17);
    // Rows are made once and reused by every bank.
    PatternEditorTrack* row32 = Editor().GetTrackView(32);
    // Bank 2 holds tracks 32 to 47. Row 32 must be the same object as before the switch, while row
    // 0 still exists but has left the container, so a pointer to a row does not prove that the row
    // is shown.
    ShowPads(2);
    EXPECT_EQ(Editor().GetTrackView(32), row32);
    EXPECT_FALSE(Editor().GetTrackView(0)->GetParent() == Editor().GetStepContainer());
}

TEST_F(PatternPageTest, VerticalZoomSetsTheTrackHeightWithinItsLimitsAndTheButtonsFollow)
{
    EXPECT_EQ(Editor().GetVerticalZoom(), 5);
    // Five clicks lead from zoom 5 to the limit 10 and the other three must change nothing. The
    // clicks go through the real button, whose centre is looked up again each time.
    for (int i = 0; i < 8; ++i) Drive().Click(RootDriver::CentreOf(*Button("ZoomOutV")));
    EXPECT_EQ(Editor().GetVerticalZoom(), 10);
    EXPECT_FALSE(Button("ZoomOutV")->IsEnabled());
    EXPECT_TRUE(Button("ZoomInV")->IsEnabled());
    // Each round checks the layout first and then zooms in. The last round calls DoZoomInVertical
    // at zoom 0 already, so the check after the loop also proves the lower limit.
    for (int zoom = 10; zoom >= 0; --zoom)
    {
        SCOPED_TRACE(zoom);
        EXPECT_EQ(Editor().GetVerticalZoom(), zoom);
        EXPECT_EQ(Editor().GetTrackView(0)->Height(), 22 - zoom);
        EXPECT_EQ(Editor().GetStepContainer()->Height(), 64 * (22 - zoom));
        // One wheel notch is half a row, rounded to the nearest pixel with halves going up: at
        // zoom 5 a row is 17 px, half is 8.5 and the delta is 9.
        EXPECT_EQ(Editor().GetVerticalScrollBar()->GetWheelDelta(), static_cast<int>(std::lround((22 - zoom) * 0.5f)));
        Editor().DoZoomInVertical();
    }
    EXPECT_EQ(Editor().GetVerticalZoom(), 0);
    EXPECT_FALSE(Button("ZoomInV")->IsEnabled());

    // Horizontal: 1 to 20, the content W × zoom.
    const int w = Editor().GetPatternScrollView()->Width();
    EXPECT_FALSE(Button("ZoomOutH")->IsEnabled());
    // Nineteen steps lead from 1 to 20 and the last six must be refused.
    for (int i = 0; i < 25; ++i) Editor().DoZoomHorizontal(1);
    EXPECT_EQ(Editor().GetHorizontalZoom(), 20);
    EXPECT_FALSE(Button("ZoomInH")->IsEnabled());
    // Twenty view widths less the 10 px margin of the step areas, plus 15 px that the container
    // and the ruler both carry. A view of 800 px gives 16005. The two widths have to agree, or the
    // ruler would not line up with the steps when scrolled to the end.
    EXPECT_EQ(Editor().GetStepContainer()->Width(), 20 * w - 10 + 15);
    EXPECT_EQ(Editor().GetTimeline()->Width(), 20 * w - 10 + 15);

    // A double click on a bar resets its zoom.
    const auto knob = [](const VCtrl::CtrlScrollBar& bar) {
        // The knob's rectangle is relative to its bar, while the driver clicks in root
        // coordinates. The knob is read when the lambda is called, because its size and place
        // change with the zoom.
        const VCtrl::TPoint<int> o = bar.AbsoluteOffset();
        const TRect<int>& k = bar.GetKnobRect();
        return VCtrl::TPoint<int>{o.x + k.x + k.width / 2, o.y + k.y + k.height / 2};
    };
    Drive().DoubleClick(knob(*Editor().GetHorizontalScrollBar()));
    EXPECT_EQ(Editor().GetHorizontalZoom(), 1);
    Drive().DoubleClick(knob(*Editor().GetVerticalScrollBar()));
    EXPECT_EQ(Editor().GetVerticalZoom(), 5);
    EXPECT_EQ(Editor().GetTrackView(0)->Height(), 17);
}

TEST_F(PatternPageTest, LanesOpenUnderTheirTrackFirstLaneLowestWithTheRightButtons)
{
    // The lane items are stored before the header opens the track, and their order counts: the
    // first item, 3, becomes the lowest lane.
    m_torva->SetEditorAutomationIndex(EngineIndex(), 3, {3, 7});
    OpenLanesFromHeader(3, true);
    EXPECT_TRUE(Editor().IsAutomationOpen(3));
    EXPECT_TRUE(m_torva->GetEditorAutomationExpansionState(EngineIndex(), 3));
    std::vector<std::string> stack = StackFromTheBottom();
    // Seven entries cover rows 0 to 4 and the two lanes of track 3. The lanes lie between rows 2
    // and 3, so they are under their own track and above the one before it.
    const std::vector<std::string> bottom(stack.begin(), stack.begin() + 7);
    EXPECT_EQ(bottom, (std::vector<std::string>{"0", "1", "2", "3:3", "3:7", "3", "4"}));
    const auto& controls = Editor().GetLaneControls(3);
    ASSERT_EQ(controls.size(), 2u);
    // Gives false both for a button that is hidden and for one that is not found. A true result
    // therefore also proves that the button is there, while a false one does not. The const_cast
    // is there because Connect takes a Ctrl it may change.
    const auto visible = [](const PatternEditorGraphControls& c, const char* name) {
        VCtrl::Ctrl* found = nullptr;
        VCtrl::Ctrl::Connect(&found, const_cast<PatternEditorGraphControls*>(&c), VFoundation::SString(name), -1,
                             VCtrl::CtrlButton::TheClass(), nullptr);
        return found && found->IsVisible();
    };
    // Only the first lane of a track offers to add another, while with two lanes open each of them
    // can be removed.
    EXPECT_TRUE(visible(*controls[0], "AddButton"));
    EXPECT_FALSE(visible(*controls[1], "AddButton"));
    EXPECT_TRUE(visible(*controls[0], "RemoveButton"));
    EXPECT_TRUE(visible(*controls[1], "RemoveButton"));
    // Lanes are 2 × track height, at least 75.
    EXPECT_EQ(Editor().GetLanes(3)[0]->Height(), 75);
    // Twice the 17 px row is 34, so the lower limit of 75 applies to both lanes: 1088 px of rows
    // and 150 px of lanes make 1238.
    EXPECT_EQ(Editor().GetStepContainer()->Height(), 64 * 17 + 2 * 75);
    // The header column matches the grid line for line.
    EXPECT_EQ(controls[0]->Y(), Editor().GetLanes(3)[0]->Y());
    EXPECT_EQ(controls[1]->Y(), Editor().GetLanes(3)[1]->Y());

    // One lane: no remove button. An empty list shows the velocity lane.
    m_torva->SetEditorAutomationIndex(EngineIndex(), 5, {});
    OpenLanesFromHeader(5, true);
    ASSERT_EQ(Editor().GetLaneControls(5).size(), 1u);
    EXPECT_FALSE(visible(*Editor().GetLaneControls(5)[0], "RemoveButton"));
    EXPECT_EQ(static_cast<int>(Editor().GetLanes(5)[0]->GetGraphItem()), 0);

    // Option opens all 64.
    OpenLanesFromHeader(9, true, CtrlEvent::kOption);
    for (unsigned t = 0; t < 64; ++t) ASSERT_TRUE(Editor().IsAutomationOpen(t)) << t;
    // 64 rows and one lane for each track, plus the second lane of track 3. Track 5 counts with
    // one lane although its stored list is empty.
    EXPECT_EQ(StackFromTheBottom().size(), 64u + 64u + 1u);
    // Option closes the lanes as widely as it opened them, even on tracks opened one by one
    // before.
    OpenLanesFromHeader(9, false, CtrlEvent::kOption);
    EXPECT_EQ(StackFromTheBottom().size(), 64u);
}

TEST_F(PatternPageTest, QueuedLaneRemovalsApplyOnTheTickAndSkipTracksWithOneLane)
{
    m_torva->SetEditorAutomationIndex(EngineIndex(), 2, {3, 7, 9});
    m_torva->SetEditorAutomationIndex(EngineIndex(), 4, {7});
    OpenLanesFromHeader(2, true);
    OpenLanesFromHeader(4, true);
    // Track 4 has just one lane, so this request is queued like the other and dropped only when
    // the tick applies the queue. That is why two removals are pending below although one lane
    // goes.
    Editor().DoRemoveTrack(nullptr, 4, 7);
    Editor().DoRemoveTrack(nullptr, 2, 7);
    EXPECT_EQ(Editor().GetPendingLaneRemovals(), 2u);
    EXPECT_EQ(Editor().GetLanes(2).size(), 3u) << "the strips that ask live until the tick";
    Editor().ATC_Tick();
    EXPECT_EQ(Editor().GetPendingLaneRemovals(), 0u);
    // The item is removed by its value and the rest keep their order: taking 7 out of {3, 7, 9}
    // leaves {3, 9}. The check reads the instrument's stored list, not just the lanes on screen.
    EXPECT_EQ(m_torva->GetEditorAutomationIndex(EngineIndex(), 2), (std::vector<unsigned>{3, 9}));
    EXPECT_EQ(m_torva->GetEditorAutomationIndex(EngineIndex(), 4), (std::vector<unsigned>{7}));
    EXPECT_EQ(Editor().GetLanes(2).size(), 2u);
}

TEST_F(PatternPageTest, ZoomAndScrollAreKeptPerPatternAndANewPatternOpensAtTheBottom)
{
    auto* vBar = Editor().GetVerticalScrollBar();
    auto* hBar = Editor().GetHorizontalScrollBar();
    // No stored state: the view opens at track 0.
    EXPECT_EQ(vBar->GetKnobRect().y + vBar->GetKnobRect().height, vBar->Height());
    const int first = SlotIndex();
    // Two steps lead from horizontal zoom 1 to 3, and one step out from vertical zoom 5 to 6. Both
    // differ from the defaults, so a view that was not restored cannot pass for one that was.
    Editor().DoZoomHorizontal(1);
    Editor().DoZoomHorizontal(1);
    Editor().DoZoomOutVertical();
    Editor().GetPatternScrollView()->ScrollTo(300, 100);
    // The view was scrolled from code, so the value change that each bar sends is given by hand.
    // The stored state is read after both events.
    hBar->NotifyListeners(CtrlEvent::eValueChanged);
    vBar->NotifyListeners(CtrlEvent::eValueChanged);
    const TRect<int> hKnob = hBar->GetKnobRect();
    const TRect<int> vKnob = vBar->GetKnobRect();
    const EngineState::PatternScrollViewState stored = State().GetPatternScrollViewState(first);
    EXPECT_EQ(stored.zoom, 3);
    EXPECT_EQ(stored.verticalZoom, 6);
    EXPECT_EQ(stored.horizontalScroll.x, hKnob.x);

    // Away to another slot and back.
    const int other = first + 1;
    // The selection takes a round trip: the message goes to the synth side, Settle lets it be
    // handled, and the editor tick takes in the notice that comes back. Without the tick the page
    // would still show the old slot.
    ASSERT_TRUE(m_port->PostMessageToSynth(MT::e_selectPattern, {EngineIndex(), -1, -1, other}, {}));
    Settle();
    m_torva->RunEditorTick();
    ASSERT_EQ(SlotIndex(), other);
    // The other slot has no stored view, so it opens with the default zooms instead of taking over
    // those of the slot just left.
    EXPECT_EQ(Editor().GetHorizontalZoom(), 1);
    EXPECT_EQ(Editor().GetVerticalZoom(), 5);
    ASSERT_TRUE(m_port->PostMessageToSynth(MT::e_selectPattern, {EngineIndex(), -1, -1, first}, {}));
    Settle();
    m_torva->RunEditorTick();
    ASSERT_EQ(SlotIndex(), first);
    EXPECT_EQ(Editor().GetHorizontalZoom(), 3);
    EXPECT_EQ(Editor().GetVerticalZoom(), 6);
    EXPECT_EQ(hBar->GetKnobRect().x, hKnob.x);
    EXPECT_EQ(vBar->GetKnobRect().y, vKnob.y);
    // A scrolled container lies at a negative X, hence the minus sign.
    EXPECT_GT(-Editor().GetStepContainer()->X(), 0) << "scrolled back to where it was";

    // A knob wider than its bar is ignored.
    EngineState::PatternScrollViewState bad = stored;
    bad.horizontalScroll.width = hBar->Width() + 5;
    State().SetPatternScrollViewState(bad, first);
    // The view goes to the left edge first. If the stored state with the oversized knob were
    // applied, its horizontal scroll would move the container away from 0.
    Editor().GetPatternScrollView()->ScrollTo(0, -1);
    Editor().GetEngineZoomScaling();
    EXPECT_EQ(Editor().GetStepContainer()->X(), 0);
}

TEST_F(PatternPageTest, TheSingleGraphViewMovesTheSplitterAndFollowsThePad)
{
    VCtrl::CtrlSplitterPanel* splitter = Editor().GetSplitter();
    ASSERT_NE(splitter, nullptr);
    // Asking for the full height gives the lowest position the splitter allows, which is its place
    // while the single graph is closed.
    const int closed = splitter->GetClampedSplitterPosition(splitter->Height());
    EXPECT_EQ(splitter->GetSplitterPosition(), closed);
    EXPECT_TRUE(splitter->IsLocked());
    // The event below carries only its id and no mode, so the new mode has to be in the options
    // before the event is handled.
    Options::WriteString(VFoundation::SString(OptionKeys::kOptionKeyPatternEditorLastViewMode),
                         PatternEditorBackingPanel::ToString(PatternEditorBackingPanel::SingleGraph));
    VCtrl::CtrlEvent event(nullptr, CtrlEvent::eCustom);
    event.SetUserID(SValue(static_cast<int>(PatternEditor::kViewModeChanged)));
    Editor().HandleControlEvent(event);
    EXPECT_FALSE(splitter->IsLocked()) << "unlocked while it moves";
    // The splitter moves with the clock, 50 ms a round here. The limit of 30 rounds, 1.5 seconds
    // of bench time, makes a splitter that never locks fail the next check instead of hanging the
    // test.
    for (int i = 0; i < 30 && !splitter->IsLocked(); ++i)
    {
        AdvanceClock(50);
        Tick();
    }
    EXPECT_TRUE(splitter->IsLocked());
    // The splitter is measured from the top, so the single graph gets the lowest 75 px.
    EXPECT_EQ(splitter->GetSplitterPosition(), splitter->Height() - 75);
    EXPECT_EQ(Editor().GetViewMode(), PatternEditorBackingPanel::SingleGraph);
    EXPECT_FALSE(Editor().GetTrackHeader(0)->GetAutomateButton()->IsEnabled());
    // The single graph shows the current pad's first lane item.
    m_torva->SetEditorAutomationIndex(EngineIndex(), 6, {7, 3});
    ASSERT_TRUE(m_port->PostMessageToSynth(MT::e_selectPad, {EngineIndex(), 6}, {}));
    Settle();
    m_torva->RunEditorTick();
    EXPECT_EQ(Editor().GetSingleGraph()->GetTrackIndex(), 6u);
    EXPECT_EQ(static_cast<int>(Editor().GetSingleGraph()->GetGraphItem()), 7);
    EXPECT_EQ(Editor().GetSingleAutoControl()->GetTrackIndex(), 6u);
    EXPECT_EQ(Editor().GetLastCurrentTrack(), 6);

    Options::WriteString(VFoundation::SString(OptionKeys::kOptionKeyPatternEditorLastViewMode),
                         PatternEditorBackingPanel::ToString(PatternEditorBackingPanel::MultiTrack));
    // With false the splitter is in its place as soon as the call returns, so no ticks are needed.
    // Writing the option back also keeps this mode out of later tests.
    Editor().UpdateLayout(false);
    EXPECT_EQ(splitter->GetSplitterPosition(), closed);
    EXPECT_TRUE(Editor().GetTrackHeader(0)->GetAutomateButton()->IsEnabled());
}

TEST_F(PatternPageTest, FollowsThePlayingStepOnlyWhileTheTransportRuns)
{
    // The new pattern is made behind the page's back. The notice makes the page take it over
    // before the zoom and the step areas are used.
    FreshPattern(64);
    Notice(MT::e_updateSelectedPatternChanged, {EngineIndex()});
    for (int i = 0; i < 3; ++i) Editor().DoZoomHorizontal(1); // 64 steps over four screens
    VCtrl::CtrlEvent follow(nullptr, CtrlEvent::eCustom);
    follow.SetUserID(SValue(static_cast<int>(PatternEditor::kFollow)));
    follow.SetUserValue(SValue(true));
    Editor().HandleControlEvent(follow);
    const auto& areas = *Editor().GetTrackStepAreas();
    const int w = Editor().GetPatternScrollView()->Width();
    // Finds the first step that starts at least 20 px beyond the right edge at scroll 0. With a
    // view of 800 px the content is 3190 px and a step 49.84 px, so step 16 at 797.5 is too near
    // and step 17 at 847.3 is taken. At zoom 4 the content is far wider than the view, so the loop
    // finds one.
    int far = 0;
    while (static_cast<int>(areas[static_cast<size_t>(far)].x) < w + 20) ++far;

    // The playing position is held twice: one step for the view to follow and one for each track's
    // row. Both are set, as the sequencer is not running here.
    State().SetCurrentLimitedStep(far);
    for (int t = 0; t < 64; ++t) State().SetCurrentStep(far, t);
    Editor().ATC_Tick();
    EXPECT_EQ(Editor().GetStepContainer()->X(), 0) << "stopped: nothing follows";
    EXPECT_EQ(Editor().GetTrackView(0)->GetCurrentStep(), far);
    EXPECT_TRUE(Editor().GetStepContainer()->IsSinglePosition());

    m_torva->GetTransportTimeInfo().SetPlaying(true);
    // The transport flag is the one thing that differs from the tick before, so the scroll that
    // follows comes from it alone. The playing step ends up at the left edge of the view.
    Editor().ATC_Tick();
    EXPECT_EQ(-Editor().GetStepContainer()->X(), static_cast<int>(areas[static_cast<size_t>(far)].x));
    EXPECT_EQ(-Editor().GetTimeline()->X(), -Editor().GetStepContainer()->X());
    // Once scrolled, the next step scrolls again.
    State().SetCurrentLimitedStep(far + 1);
    Editor().ATC_Tick();
    EXPECT_EQ(-Editor().GetStepContainer()->X(), static_cast<int>(areas[static_cast<size_t>(far + 1)].x));
    // Rows at different steps: each its own, the grid not single.
    State().SetCurrentStep(3, 5);
    Editor().ATC_Tick();
    EXPECT_EQ(Editor().GetTrackView(5)->GetCurrentStep(), 3);
    EXPECT_FALSE(Editor().GetStepContainer()->IsSinglePosition());
}

// The host's own audio thread plays the pattern while the page is driven
// only by the host's idle calls, as in a host: the playing step reaches the
// rows and the view follows it, and a click made meanwhile lands.
TEST_F(PatternPageTest, WithTheHostsAudioThreadRunningThePageFollowsPlaybackAndTakesEdits)
{
    FreshPattern(64);
    Notice(MT::e_updateSelectedPatternChanged, {EngineIndex()});
    for (int i = 0; i < 3; ++i) Editor().DoZoomHorizontal(1); // a quarter of the pattern per screen
    VCtrl::CtrlEvent follow(nullptr, CtrlEvent::eCustom);
    follow.SetUserID(SValue(static_cast<int>(PatternEditor::kFollow)));
    follow.SetUserValue(SValue(true));
    Editor().HandleControlEvent(follow);
    // Makes sure that the view starts at the left edge, so that a negative X later on can only
    // come from following.
    ASSERT_EQ(Editor().GetStepContainer()->X(), 0);

    VstTimeInfo& time = m_host.TimeInfo();
    time.sampleRate = 44100.0;
    time.tempo = 120.0;
    time.ppqPos = 0.0;
    time.samplePos = 0.0;
    time.timeSigNumerator = 4;
    time.timeSigDenominator = 4;
    // The flags tell the plugin which of the fields above it may use. The time info is filled
    // before the audio starts, because from then on the audio thread changes it.
    time.flags = kVstTransportPlaying | kVstPpqPosValid | kVstTempoValid | kVstTimeSigValid;
    // The transport moves on by each block's length, on the audio thread.
    // The page is driven by idle calls alone here, so the bench's Settle,
    // which would wait on this thread, is not used.
    InstrumentTest::StartAudio(512, std::chrono::milliseconds(2), [](TorvaTest::VST2TestHost& host) {
        // 512 samples at 44100 Hz last 11.6 ms, and 120 beats a minute are 2 quarter notes a
        // second, so each block moves the position on by about 0.0232 quarter notes.
        host.TimeInfo().ppqPos += 512.0 / 44100.0 * 2.0;
        host.TimeInfo().samplePos += 512.0;
    });
    // Waits on real time, because the audio thread does not follow the bench's clock. The limit of
    // 10 seconds, scaled for sanitizer builds, only matters on failure. The condition is tested
    // once more at the end, so one that comes true in the last sleep still counts.
    const auto idleUntil = [&](const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10 * TorvaTest::kSanitizerTimeScale);
        while (!done() && std::chrono::steady_clock::now() < until)
        {
            m_host.Dispatch(effEditIdle);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    };
    EXPECT_TRUE(idleUntil([&] { return Editor().GetTrackView(0)->GetCurrentStep() > 0; }))
        << "the playing step reached the rows";
    EXPECT_TRUE(idleUntil([&] { return Editor().GetStepContainer()->X() < 0; })) << "the view followed it";
    EXPECT_EQ(Editor().GetTimeline()->X(), Editor().GetStepContainer()->X()) << "the ruler with it";

    // Back to the start, then a click on the bottom row while it plays.
    EXPECT_TRUE(idleUntil([&] { return Editor().GetStepContainer()->X() == 0; })) << "the next round scrolls back";
    PatternEditorTrack& row = *Editor().GetTrackView(0);
    // The area is relative to its row and the row moves with the scrolled container, so the row's
    // offset is read only after the view has come back to 0.
    const GraphicsRect area = row.GetStepAreas()->at(2);
    const VCtrl::TPoint<int> at = row.AbsoluteOffset();
    Drive().Click({at.x + static_cast<int>(area.x + area.width / 2), at.y + static_cast<int>(area.height / 2)});
    EXPECT_TRUE(idleUntil([&] { return StepOf(0, 2).IsStepOn(); })) << "the click's edit reached the pattern";
    // The audio thread ends before the recorder is read, so the count is taken when nothing on
    // that thread can still add to it.
    StopAudio();
    EXPECT_EQ(m_recorder.Of(MT::e_setStepOn).size(), 1u) << "one edit";
}

TEST_F(PatternPageTest, TrackLengthsFromEndPointsBothEndsIncluded)
{
    struct Case
    {
        unsigned steps;
        float value;
        int length;
    };
    // The value is a fraction of the pattern and the result is cut down to whole steps: 0.99 of 7
    // steps gives 6, and only 1.0 gives all 7. At 0.0 one step remains, so a track never gets the
    // length 0.
    const Case cases[] = {{16, 1.0f, 16}, {16, 0.0f, 1}, {16, 0.5f, 8}, {32, 1.0f, 32}, {32, 0.0f, 1},
                          {64, 0.25f, 16}, {64, 1.0f, 64}, {7, 0.99f, 6}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.steps) + " @ " + std::to_string(c.value));
        FreshPattern(c.steps);
        Notice(MT::e_updateSelectedPatternChanged, {EngineIndex()});
        // Track 4 is named twice, as the second and as the fifth index, with the pattern's slot
        // between them.
        Notice(MT::e_setTrackEndPoint, {EngineIndex(), 4, -1, SlotIndex(), 4, -1}, {VFoundation::VValue(c.value)});
        Settle();
        EXPECT_EQ(TrackLength(4), c.length);
        EXPECT_EQ(TrackLength(5), static_cast<int>(c.steps)) << "only the named track";
    }
    for (int held : {CtrlEvent::kShift, CtrlEvent::kOption})
    {
        // The pattern is made anew for each key. Otherwise the second round would start with
        // tracks of 8 steps already and would pass without any change.
        FreshPattern(16);
        Notice(MT::e_updateSelectedPatternChanged, {EngineIndex()});
        // The keys are held just around the notice, because Notice also runs the editor tick in
        // which the page handles it and asks the hook.
        g_heldKeys = held;
        Notice(MT::e_setTrackEndPoint, {EngineIndex(), 4, -1, SlotIndex(), 4, -1}, {VFoundation::VValue(0.5f)});
        g_heldKeys = 0;
        Settle();
        // Track 4 is the one named; 0 and 63 are the two ends, so a loop that stops short at
        // either side is caught.
        for (unsigned t : {0u, 4u, 63u}) EXPECT_EQ(TrackLength(t), 8) << held << " track " << t;
    }
    // A slot without a pattern is ignored.
    Notice(MT::e_setTrackEndPoint, {EngineIndex(), 4, -1, 23, 4, -1}, {VFoundation::VValue(0.5f)});
}

TEST_F(PatternPageTest, EachPatternNoticeRefreshesWhatItNames)
{
    m_torva->SetEditorAutomationIndex(EngineIndex(), 2, {0});
    OpenLanesFromHeader(2, true);
    // One notice with its six indices. The function before prepares the state that the notice
    // points to, and check looks at the page afterwards; either may be empty.
    struct Case
    {
        const char* name;
        uint32_t type;
        std::array<int32_t, 6> indices;
        std::function<void()> before;
        std::function<void()> check;
    };
    int rebuilds = 0;
    // A notice may lead to a full rebuild or to a cheaper relayout, so the sum of both counters
    // has to grow. The lambda reads rebuilds by reference and so sees the value taken at the start
    // of its own case.
    const auto rebuilt = [&] { EXPECT_GT(Editor().GetRebuildCount() + Editor().GetRelayoutCount(), rebuilds); };
    const int e = EngineIndex();
    const int p = SlotIndex();
    // The order matters. The second case leaves bank 1 shown and the third brings back all tracks,
    // and the last one closes the lanes of track 2, which the cases for right click and track
    // allocation still read.
    const Case cases[] = {
        {"pattern", MT::e_updatePattern, {e, -1, -1, p, -1, -1}, nullptr, rebuilt},
        {"visible pads", MT::e_updateNumVisiblePadsChanged, {e, -1, -1, -1, -1, -1}, [&] { State().SetNumVisiblePads(1); },
         [&] { EXPECT_EQ(StackFromTheBottom().front(), "16"); }},
        {"engine", MT::e_updateEngineSelectionChanged, {e, -1, -1, -1, -1, -1}, [&] { State().SetNumVisiblePads(4); },
         [&] { EXPECT_EQ(StackFromTheBottom().front(), "0"); }},
        {"follow", MT::e_updateFollowStateChanged, {e, -1, -1, -1, -1, -1},
         [] { Options::WriteBoolean(VFoundation::SString(OptionKeys::kOptionKeyPatternEditorFollow), true); },
         [&] {
             EXPECT_TRUE(Editor().GetFollow());
             // The option is put back inside the check, so later cases and tests find it off
             // again.
             Options::WriteBoolean(VFoundation::SString(OptionKeys::kOptionKeyPatternEditorFollow), false);
         }},
        {"right click", MT::e_registryOptionsChanged, {-1, -1, -1, -1, -1, -1},
         [] { Options::WriteBoolean(VFoundation::SString(OptionKeys::kOptionKeyPatternEditorRightClickMenu), true); },
         [&] {
             EXPECT_TRUE(Editor().GetTrackView(7)->GetRightClickMode());
             EXPECT_TRUE(Editor().GetLanes(2)[0]->GetRightClickMode());
             EXPECT_TRUE(Editor().GetSingleGraph()->GetRightClickMode());
             Options::WriteBoolean(VFoundation::SString(OptionKeys::kOptionKeyPatternEditorRightClickMenu), false);
         }},
        {"track allocated", MT::e_updateTrackAllocated, {e, -1, -1, p, 2, -1}, nullptr,
         [&] { EXPECT_EQ(Editor().GetLanes(2)[0]->GetTrack().get(), &TrackOf(2)); }},
        {"pad selection", MT::e_updatePadSelectionChanged, {e, 9, -1, -1, -1, -1},
         [&] { ASSERT_TRUE(m_port->PostMessageToSynth(MT::e_selectPad, {e, 9}, {})); Settle(); },
         [&] { EXPECT_EQ(Editor().GetLastCurrentTrack(), 9); }},
        {"preset loaded", MT::e_updatePresetLoaded, {e, -1, -1, -1, -1, -1},
         [&] { m_torva->SetEditorAutomationExpansionState(e, 2, false); },
         [&] { EXPECT_FALSE(Editor().IsAutomationOpen(2)); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The counters are read before the case prepares its state, so work started by the
        // preparation counts as well.
        rebuilds = Editor().GetRebuildCount() + Editor().GetRelayoutCount();
        if (c.before) c.before();
        const auto& i = c.indices;
        // Notice takes an initializer list, which cannot be made from an array, so the six indices
        // are written out.
        Notice(c.type, {i[0], i[1], i[2], i[3], i[4], i[5]});
        if (c.check) c.check();
    }
}

TEST_F(PatternPageTest, ThePenClickRedrawsExactlyThatColumnOfTheRowAndItsLanes)
{
    m_torva->SetEditorAutomationIndex(EngineIndex(), 1, {0});
    OpenLanesFromHeader(1, true);
    VCtrl::CtrlEvent pen(nullptr, CtrlEvent::eCustom);
    pen.SetUserID(SValue(static_cast<int>(PatternEditor::kTool)));
    pen.SetUserValue(SValue(static_cast<int>(PatternEditorTrack::Pen)));
    Editor().HandleControlEvent(pen);
    // The ticks let the redraws from opening the lane and choosing the tool happen, and the first
    // TakeRootRects drops them. What is taken later comes from the click.
    Tick(2);
    TakeRootRects();
    PatternEditorTrack& row = *Editor().GetTrackView(1);
    const GraphicsRect area = row.GetStepAreas()->at(5);
    const VCtrl::TPoint<int> at = row.AbsoluteOffset();
    Drive().Click({at.x + static_cast<int>(area.x + area.width / 2), at.y + static_cast<int>(area.height / 2)});
    // The click's edit goes to the synth side and is handled there; the editor tick below brings
    // the notice back, and the Tick after that turns it into the redrawn areas.
    Settle();
    m_torva->RunEditorTick(); // e_updateTrack arrives
    EXPECT_TRUE(StepOf(1, 5).IsStepOn());
    Tick();
    const std::vector<TRect<int>> rects = TakeRootRects();
    ASSERT_FALSE(rects.empty());
    // The column is widened to whole pixels and by 2 more on each side. With the row at x 0, a
    // step from 61.72 to 75.06 gives the limits 59 and 78.
    const int left = at.x + static_cast<int>(std::floor(area.x)) - 2;
    const int right = at.x + static_cast<int>(std::ceil(area.x + area.width)) + 2;
    const TRect<int> lane = Editor().GetLanes(1)[0]->AbsoluteRect();
    bool rowHit = false, laneHit = false;
    for (const TRect<int>& r : rects)
    {
        EXPECT_GE(r.x, left) << "only the changed column";
        EXPECT_LE(r.x + r.width, right);
        // A hit needs one rectangle that covers the full height of the row, or of the lane below.
        // One tall rectangle may serve for both, as may two separate ones.
        rowHit = rowHit || (r.y <= at.y && r.y + r.height >= at.y + row.Height());
        laneHit = laneHit || (r.y <= lane.y && r.y + r.height >= lane.y + lane.height);
    }
    EXPECT_TRUE(rowHit);
    EXPECT_TRUE(laneHit);
}

TEST_F(PatternPageTest, ALayoutRequestWithAMenuOpenOnlyRedrawsAndAnUnchangedOneKeepsTheLanes)
{
    m_torva->SetEditorAutomationIndex(EngineIndex(), 1, {0, 3});
    OpenLanesFromHeader(1, true);
    // The reference keeps the old lane alive after the rebuild, so a new lane cannot get the same
    // address and the comparison of the two stays meaningful.
    const VObjectRef<PatternEditorGraph> lane = Editor().GetLanes(1)[0];
    const int rebuilds = Editor().GetRebuildCount();
    const auto before = TorvaTest::DrawRoot(Root(), Root().Width(), Root().Height());
    // Nothing has changed since the last layout, so the call must leave both the rebuild counter
    // and the lane objects as they are.
    Editor().SetControlAreas(true, true);
    EXPECT_EQ(Editor().GetRebuildCount(), rebuilds);
    EXPECT_EQ(Editor().GetLanes(1)[0], lane) << "kept";
    Tick();
    const auto kept = TorvaTest::DrawRoot(Root(), Root().Width(), Root().Height());
    // A full rebuild draws the same.
    Editor().ForgetLayout();
    Editor().SetControlAreas(true, true);
    EXPECT_GT(Editor().GetRebuildCount(), rebuilds);
    EXPECT_NE(Editor().GetLanes(1)[0], lane);
    Tick();
    const auto rebuilt = TorvaTest::DrawRoot(Root(), Root().Width(), Root().Height());
    ASSERT_TRUE(before && kept && rebuilt);
    // Compares the page after the skipped layout with the page built from nothing. If skipping
    // left something out of date, the two pictures would differ.
    EXPECT_TRUE(SamePixels(*kept, *rebuilt));

    // A lane's menu is modal: the layout waits.
    Root().SetModalCtrl(Editor().GetLanes(1)[0].get());
    // Both counters are added up, so neither a rebuild nor a relayout can slip through while the
    // control is modal.
    const int total = Editor().GetRebuildCount() + Editor().GetRelayoutCount();
    Editor().DoZoomOutVertical();
    EXPECT_EQ(Editor().GetRebuildCount() + Editor().GetRelayoutCount(), total);
    // The modal control is cleared before the test ends, so the root does not go into teardown
    // with a lane still set as modal.
    Root().SetModalCtrl(nullptr);
}

// --- Skins, sizes, pictures ------------------------------------------------------------

TEST_F(PatternPageTest, TheSkinsHoldEveryControlAndThePageLaysOutAtEveryEditorSize)
{
    // Each pair is a control name and the class it must have in the skin. The editor finds its
    // parts by such names, so a rename has to be made in the skin and here.
    const SkinLint::Entry editor{"Products/Torva/Resources/Patterns/PatternEditor.skin",
                                 {{"Splitter", "CtrlSplitterPanel"},
                                  {"PatternScrollView", "CtrlScrollView"},
                                  {"ControlsScrollView", "CtrlScrollView"},
                                  {"TimelineView", "CtrlScrollView"},
                                  {"SingleScrollView", "CtrlScrollView"},
                                  {"HScrollBar", "CtrlScrollBar"},
                                  {"VScrollBar", "CtrlScrollBar"},
                                  {"ZoomInH", "CtrlButton"},
                                  {"ZoomOutH", "CtrlButton"},
                                  {"ZoomInV", "CtrlButton"},
                                  {"ZoomOutV", "CtrlButton"},
                                  {"NextTrackButton", "CtrlButton"},
                                  {"PreviousTrackButton", "CtrlButton"},
                                  {"NudgePatternBackButton", "CtrlButton"},
                                  {"NudgePatternForwardButton", "CtrlButton"},
                                  {"NudgeTrackBackButton", "CtrlButton"},
                                  {"NudgeTrackForwardButton", "CtrlButton"},
                                  {"SingleAutoControl", "PatternEditorGraphControls"}}};
    // ADD_FAILURE does not end the test, so one run lists all problems of the skin.
    for (const std::string& problem : SkinLint::CheckEntry(editor, TORVA_SOURCE_ROOT)) ADD_FAILURE() << problem;
    const SkinLint::Entry page{"Products/Torva/Resources/Patterns/PatternPanel.skin",
                               {{"ToolBar", "PatternEditorToolBar"}, {"PatternEditor", "PatternEditor"}}};
    for (const std::string& problem : SkinLint::CheckEntry(page, TORVA_SOURCE_ROOT)) ADD_FAILURE() << problem;
    for (const char* name : {"NextTrackButton", "PreviousTrackButton", "NudgePatternBackButton",
                             "NudgePatternForwardButton", "NudgeTrackBackButton", "NudgeTrackForwardButton"})
        EXPECT_FALSE(Button(name)->GetDisplayName().IsEmpty()) << name << " is learnable: it needs a name";

    VCtrl::Ctrl& pageCtrl = *Page();
    // The first size comes again at the end, which checks that the page also shrinks back from the
    // largest size and keeps nothing of it.
    for (const auto& [w, h] : {std::pair{1150, 650}, std::pair{1400, 850}, std::pair{2800, 1700}, std::pair{1150, 650}})
    {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        m_torva->sizeWindow(w, h);
        Settle();
        // Read after the resize in each round, as the page itself may have moved. The lambda below
        // measures every control relative to this point.
        const VCtrl::TPoint<int> p = pageCtrl.AbsoluteOffset();
        // The toolbar along the top, the editor under it.
        const VCtrl::Ctrl* toolBar = static_cast<const PatternPanel&>(pageCtrl).GetToolBar();
        ASSERT_NE(toolBar, nullptr);
        EXPECT_EQ(toolBar->Width(), pageCtrl.Width());
        EXPECT_EQ(Editor().Width(), pageCtrl.Width());
        EXPECT_EQ(Editor().Y(), toolBar->Height());
        EXPECT_EQ(Editor().Height(), pageCtrl.Height() - toolBar->Height());
        // The position relative to the page plus the size must stay within the page. A control
        // that touches the edge exactly still passes.
        const auto inside = [&](const VCtrl::Ctrl& c, const std::string& what) {
            const VCtrl::TPoint<int> o = c.AbsoluteOffset();
            EXPECT_GE(o.x - p.x, 0) << what;
            EXPECT_GE(o.y - p.y, 0) << what;
            EXPECT_LE(o.x - p.x + c.Width(), pageCtrl.Width()) << what;
            EXPECT_LE(o.y - p.y + c.Height(), pageCtrl.Height()) << what;
        };
        for (VCtrl::Ctrl* c : std::initializer_list<VCtrl::Ctrl*>{
                 Editor().GetPatternScrollView(), Editor().GetControlsScrollView(), Editor().GetTimelineView(),
                 Editor().GetHorizontalScrollBar(), Editor().GetVerticalScrollBar(), Button("ZoomInH"),
                 Button("ZoomOutV"), Button("NextTrackButton")})
            inside(*c, c->GetName().StdString());
        // The grid follows the view: W × zoom less the margin.
        EXPECT_EQ(Editor().GetTimeline()->Width(), Editor().GetStepContainer()->Width());
        EXPECT_EQ(Editor().GetControlsStack()->Height(), Editor().GetStepContainer()->Height());
    }
}

// Compares pictures of the page with stored ones. The helpers write fixed steps and positions and
// no transport runs, so the same picture can be drawn again each time.
class PatternPageGolden : public PatternPageTest
{
protected:
    // Fills tracks 0 to 15 with a fixed pattern that differs from track to track. The spacing is 2
    // + t % 3: track 0 has steps 0, 2, 4 and so on, track 1 has 2, 5, 8, and track 2 has 2, 6, 10,
    // 14.
    void Groove()
    {
        FreshPattern(16);
        const float velocities[] = {1.0f, 0.4f, 0.7f, 0.25f};
        for (unsigned t = 0; t < 16; ++t)
            for (int s = 0; s < 16; ++s)
                if ((s + static_cast<int>(t)) % (2 + t % 3) == 0)
                {
                    Step& step = StepOf(t, s);
                    step.SetStepOn();
                    step.SetGraphStatus(Step::StringToStepGraphItems("Velocity"),
                                        velocities[(s + static_cast<int>(t)) % 4]);
                    // The cutoff rises with the step from 0 at step 0 to 1 at step 15, so a lane
                    // for it shows a ramp over the steps that are on.
                    step.SetGraphStatus(Step::StringToStepGraphItems("Filter Cutoff"), static_cast<float>(s) / 15.0f);
                }
        // On track 2 step 6 is on and step 4 is off, so the picture shows the selection on both
        // kinds of step.
        StepOf(2, 4).SetEditorSelected(true);
        StepOf(2, 6).SetEditorSelected(true);
        // The steps were written straight into the pattern, without any edit message, so the page
        // has to be told to read it again.
        Notice(MT::e_updateSelectedPatternChanged, {EngineIndex()});
    }
    // Puts all rows and the followed step at the same place, which gives one playing column, and
    // runs the editor's tick so that the rows take it over. The transport stays stopped, so the
    // view does not scroll.
    void Play(int step)
    {
        for (int t = 0; t < 64; ++t) State().SetCurrentStep(step, t);
        State().SetCurrentLimitedStep(step);
        Editor().ATC_Tick();
    }
    void ExpectPage(const char* name)
    {
        Tick(2);
        VCtrl::Ctrl& page = *Page();
        const VCtrl::TRect<int> at = page.AbsoluteRect();
        // The whole root is drawn and the page is then cut out of it, so the picture includes
        // whatever the root draws behind or over the page.
        const VObjectRef<VCtrl::VImage> whole = TorvaTest::DrawRoot(Root(), Root().Width(), Root().Height());
        ASSERT_TRUE(whole);
        VCtrl::OffscreenGraphicsContext offscreen;
        ASSERT_TRUE(offscreen.StartDrawing(static_cast<unsigned>(at.width), static_cast<unsigned>(at.height), 1.0f, 0, 0));
        // The page's rectangle in the root is the source and the picture's own corner the target,
        // both of the same size, so nothing is scaled.
        offscreen.GetGraphicsContext()->DrawImage(*whole, {0, 0}, {at.width, at.height}, {at.x, at.y},
                                                  {at.width, at.height});
        ASSERT_TRUE(offscreen.StopDrawing());
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*offscreen.GetImage(), TORVA_GOLDEN_DIR "/pattern-editor", name));
    }
};

TEST_F(PatternPageGolden, GoldenABankWithAGrooveASelectionTwoLanesAndThePlayingColumn)
{
    ShowPads(0);
    Groove();
    m_torva->SetEditorAutomationIndex(EngineIndex(), 1, {0});
    // The lane item is looked up by name, so the test does not depend on the item's number.
    m_torva->SetEditorAutomationIndex(EngineIndex(), 4, {static_cast<unsigned>(Step::StringToStepGraphItems("Filter Cutoff"))});
    OpenLanesFromHeader(1, true);
    OpenLanesFromHeader(4, true);
    Play(6);
    ExpectPage("pattern-page-bank.png");
}

TEST_F(PatternPageGolden, GoldenAllSixtyFourTracksAtBothVerticalZoomLimits)
{
    // All 64 tracks are still shown from SetUp, but the groove fills just the lowest 16 rows, so
    // the picture also covers tracks without it.
    Groove();
    while (Editor().GetVerticalZoom() > 0) Editor().DoZoomInVertical();
    ExpectPage("pattern-page-all-zoom0.png");
    while (Editor().GetVerticalZoom() < 10) Editor().DoZoomOutVertical();
    ExpectPage("pattern-page-all-zoom10.png");
}

TEST_F(PatternPageGolden, GoldenTheSingleGraphView)
{
    ShowPads(0);
    Groove();
    Options::WriteString(VFoundation::SString(OptionKeys::kOptionKeyPatternEditorLastViewMode),
                         PatternEditorBackingPanel::ToString(PatternEditorBackingPanel::SingleGraph));
    // Applies the mode directly, without the moving splitter, so the picture cannot catch it
    // halfway.
    Editor().UpdateLayout(false);
    ExpectPage("pattern-page-single.png");
    // The option outlives the test, so the multi-track mode is written back for the tests after
    // it.
    Options::WriteString(VFoundation::SString(OptionKeys::kOptionKeyPatternEditorLastViewMode),
                         PatternEditorBackingPanel::ToString(PatternEditorBackingPanel::MultiTrack));
    Editor().UpdateLayout(false);
}

TEST_F(PatternPageGolden, GoldenHorizontalZoomFourScrolled)
{
    ShowPads(0);
    Groove();
    for (int i = 0; i < 3; ++i) Editor().DoZoomHorizontal(1);
    // At zoom 4 the 16 steps spread over four screens of about four steps each. Step 5, counted
    // from 0, lies on the second screen, so the view has to scroll.
    Editor().DoScrollToMakeStepVisible(5);
    ExpectPage("pattern-page-zoomed.png");
}

} // namespace
