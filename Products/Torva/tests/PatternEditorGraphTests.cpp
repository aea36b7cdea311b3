// The automation lane: the 15 shapes against a reference written from their
// table, the marks of the five styles on a recording context, the gestures
// on the real instrument through the pattern editor's bench (exact posts,
// the model after Settle, one undo entry and undo), the menu with its
// enabling and actions, the tooltips (also under a comma locale) and the
// golden lanes.
#include <gtest/gtest.h>

#include "PatternEditorTestBench.h"

#include "Clipboard.h"
#include "CtrlStyle.h"
#include "Convertor.h"
#include "Defines.h"
#include "Effect.h"
#include "EngineState.h"
#include "FixedWidthTextMeasure.h"
#include "GoldenImage.h"
#include "MessageType.h"
#include "PatternEditorGraph.h"
#include "PatternEditorTrackStyle.h"
#include "PitchToolTipProviders.h"
#include "RecordingGraphicsContext.h"
#include "RootPicture.h"
#include "ScopedLocale.h"
#include "StateVariableFilter.h"
#include "SH101Filter.h"
#include "MS20Filter.h"
#include "Startup.h"
#include "ToolTipProviders.h"
#include "VRandom.h"

#include <clocale>
#include <cmath>
#include <cstring>
#include <locale>
#include <set>
#include <string>
#include <vector>

namespace {

using MT = MessageType::EMessageType;
using Graph = PatternEditorGraph;
using Shape = PatternEditorGraph::InsertablePattern;
using Style = PatternEditorTrackStyle;
using VCtrl::CtrlEvent;
using VCtrl::GraphicsRect;
using VCtrl::SColour;
using VCtrl::TPoint;
using VCtrl::TRect;
using VCtrl::TestSupport::RecordedCall;
using VCtrl::TestSupport::RecordingGraphicsContext;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;
using VFoundation::VString;

constexpr int kShift = CtrlEvent::kShift;
constexpr int kOption = CtrlEvent::kOption;
constexpr unsigned kTrack = 5;
// Values in the gesture tests follow from this height: a press y pixels below the lane's top gives
// 1 - y / 40, so y = 10 posts 0.750 and y = 20 posts 0.500. A change here changes the expected
// posts, marks and golden pictures.
constexpr int kHeight = 40;
// The centre of step i lies at 20 * i + 10, which is where At() puts the mouse: step 3 is x = 70
// in the lane.
constexpr float kStepWidth = 20.0f;

// --- Shapes --------------------------------------------------------------------------

// The shape's value at step i from start s over n steps, straight from the
// table in closed form (double), clamped.
double Reference(Shape shape, unsigned n, unsigned s, unsigned i)
{
    // n must not be 0 here. The case of a lane without steps is tested separately and does not
    // come through this function.
    const double c = 1.0 / n;
    const unsigned half = n / 2;
    // A lane of one step has no half, so h is 0 instead of a division by zero, and the shapes that
    // use half need an answer of their own for it.
    const double h = half ? 1.0 / half : 0.0;
    // The subtraction is unsigned and wraps when i lies before s. That happens for the triangle
    // alone, for example steps 8 and 9 with start 10, and its branch does not read k.
    const double k = i - s; // steps since the start
    const auto clamp = [](double v) { return std::min(1.0, std::max(0.0, v)); };
    switch (shape)
    {
    case Graph::RampUp: return clamp(k * c);
    case Graph::RampDown: return clamp(1.0 - k * c);
    case Graph::Sine: return (std::sin(2.0 * M_PI * k * c) + 1.0) * 0.5;
    case Graph::Cosine: return (std::cos(2.0 * M_PI * k * c) + 1.0) * 0.5;
    case Graph::Triangle:
    {
        // The rise counts from the start and not from step 0. With n = 16 and s = 4, h is 1/8 and
        // step 6 gets 2/8 = 0.25.
        if (i < half) return clamp((i - s) * h);
        // The fall begins at the height the rise would have reached. With n = 16 and s = 4, top is
        // 4/8 = 0.5, so step 8 is 0.5, step 10 is 0.25 and from step 12 on the clamp holds it at
        // 0. A start in the second half has no rise, hence a flat 0.
        const double top = s < half ? (half - s) * h : 0.0;
        return clamp(top - (i - half) * h);
    }
    // The start step is high even when it lies in the second half: n = 16 from 12 gives 1, 0, 0,
    // 0. The test for half == 0 gives a lane of one step its high value.
    case Graph::SquareUp: return half == 0 || i == s || i < half ? 1.0 : 0.0;
    case Graph::SquareDown: return half == 0 || i == s || i < half ? 0.0 : 1.0;
    case Graph::Alternate:
    {
        // Steps of the same parity passed since the start.
        unsigned before = 0;
        // Parity is that of the step's place in the lane, while the count begins at the start.
        // With n = 8 and s = 0, step 4 has passed steps 0 and 2, so it is 1 - 2 * 0.25 = 0.5, and
        // step 3 has passed step 1, so it is 0.25.
        for (unsigned j = s; j < i; ++j) before += (j % 2) == (i % 2);
        return clamp(i % 2 == 0 ? 1.0 - before * h : before * h);
    }
    case Graph::EvenOn: return i % 2 == 0 ? 1.0 : 0.0;
    case Graph::EvenOff: return i % 2 == 0 ? 0.0 : 1.0;
    // The 0.0001 keeps the logarithm finite at the start step. There |ln 0.0001| is about 9.21, a
    // quarter of it is 2.30, and the clamp makes it 1; halfway through the lane the value is about
    // 0.17.
    case Graph::LogCurve: return clamp(0.25 * std::fabs(std::log(0.0001 + k * c)));
    case Graph::ExpCurve: return clamp(std::fabs(std::log(0.0001 + k * c)) / M_E);
    // This is the square root of a falling ramp and the next case its fourth root, so both stay
    // high for long and drop late: with k * c = 0.75 they give 0.5 and about 0.707. The max keeps
    // a rounding error below zero out of the root.
    case Graph::Pow2: return std::sqrt(std::max(0.0, 1.0 - k * c));
    case Graph::Pow3: return std::pow(std::max(0.0, 1.0 - k * c), 0.25);
    // No shape yields a negative value, so a shape without a case here fails its comparison.
    // Randomise has no closed form and is left out by the caller's loop.
    default: return -1.0;
    }
}

// The steps a shape writes: from the start on, and the whole falling half
// of the triangle.
std::vector<unsigned> ReferenceSteps(Shape shape, unsigned n, unsigned s)
{
    std::vector<unsigned> steps;
    if (shape == Graph::Triangle)
    {
        // The two loops never overlap. From step 10 of 16 the first one is empty and the second
        // gives 8 to 15, so the list begins before the start; from step 4 the result is 4 to 15
        // without a gap.
        for (unsigned i = s; i < n / 2; ++i) steps.push_back(i);
        for (unsigned i = n / 2; i < n; ++i) steps.push_back(i);
        return steps;
    }
    for (unsigned i = s; i < n; ++i) steps.push_back(i);
    return steps;
}

TEST(GraphShapes, EveryShapeMatchesItsTableForSeveralLengthsAndStarts)
{
    // The loop relies on Randomise being the last value of the enumeration: a shape added after it
    // would not be checked here.
    for (int shape = 0; shape < Graph::Randomise; ++shape)
        for (unsigned n : {1u, 5u, 16u, 64u})
            for (unsigned s : {0u, 1u, n / 2 - (n > 1 ? 1 : 0), n / 2, n * 3 / 4, n - 1})
            {
                // For n = 1 the start 1 lies outside the lane. The list of starts subtracts
                // nothing from n / 2 in that case, because 0 - 1 would wrap. Equal starts in the
                // list merely repeat a check.
                if (s >= n) continue;
                SCOPED_TRACE(testing::Message() << Graph::ToString(Shape(shape)) << " n " << n << " from " << s);
                const auto got = Graph::ComputeShape(Shape(shape), n, s);
                const std::vector<unsigned> steps = ReferenceSteps(Shape(shape), n, s);
                // This has to be fatal, since the loop below indexes steps with positions taken
                // from got.
                ASSERT_EQ(got.size(), steps.size());
                // Running sums in single precision drift a little; the
                // log curves are steep near their start.
                const double tolerance = shape == Graph::LogCurve || shape == Graph::ExpCurve ? 2e-4 : 2e-5;
                for (size_t k = 0; k < got.size(); ++k)
                {
                    EXPECT_EQ(got[k].first, steps[k]);
                    EXPECT_NEAR(got[k].second, Reference(Shape(shape), n, s, steps[k]), tolerance) << "step " << steps[k];
                }
            }
}

TEST(GraphShapes, TheCasesOfTheTableSpelledOut)
{
    // Drops the step numbers, so the rows below compare values alone. Where the first step
    // matters, as for the triangle, it is checked on its own.
    const auto values = [](Shape shape, unsigned n, unsigned s) {
        std::vector<float> out;
        for (const auto& [step, value] : Graph::ComputeShape(shape, n, s)) out.push_back(value);
        return out;
    };
    const auto near = [](const std::vector<float>& got, const std::vector<float>& want) {
        // A fatal failure inside the lambda leaves the lambda and not the test, so a wrong length
        // is reported and the following rows still run.
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-6) << i;
    };
    // The slope comes from the length of the lane and not from the steps that remain, so a ramp
    // from step 8 of 16 ends at 7/16 and does not reach the top.
    near(values(Graph::RampUp, 16, 8), {0, 1 / 16.f, 2 / 16.f, 3 / 16.f, 4 / 16.f, 5 / 16.f, 6 / 16.f, 7 / 16.f});
    // Eight values come back for a start that has six steps after it, because the falling half is
    // written from step 8 on.
    near(values(Graph::Triangle, 16, 10), {0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(Graph::ComputeShape(Graph::Triangle, 16, 10).front().first, 8u) << "the falling half from its start";
    near(values(Graph::SquareUp, 16, 12), {1, 0, 0, 0});
    near(values(Graph::SquareUp, 1, 0), {1});
    near(values(Graph::SquareDown, 1, 0), {0});
    near(values(Graph::Alternate, 8, 0), {1, 0, 0.75f, 0.25f, 0.5f, 0.5f, 0.25f, 0.75f});
    // Even and odd are counted from the beginning of the lane: steps 3 to 7 give 0, 1, 0, 1, 0,
    // although the first step written is the start.
    near(values(Graph::EvenOn, 8, 3), {0, 1, 0, 1, 0});
    near(values(Graph::Sine, 4, 0), {0.5f, 1, 0.5f, 0});
    near(values(Graph::Cosine, 4, 0), {1, 0.5f, 0, 0.5f});
    near(values(Graph::Pow3, 4, 0), {1, std::pow(0.75f, 0.25f), std::pow(0.5f, 0.25f), std::pow(0.25f, 0.25f)});
    EXPECT_TRUE(Graph::ComputeShape(Graph::RampUp, 0, 0).empty()) << "a lane without steps";
    // 15 and -1 are the first numbers outside the enumeration on either side, whose values run
    // from 0 to 14. They give an empty list, the same as a lane without steps.
    EXPECT_TRUE(Graph::ComputeShape(Shape(15), 16, 0).empty());
    EXPECT_TRUE(Graph::ComputeShape(Shape(-1), 16, 0).empty());
}

TEST(GraphShapes, RandomiseDrawsAFreshValueInTheUnitRangeForEveryStep)
{
    VFoundation::VSeedSource::FixBaseSeed(1234u);
    const auto first = Graph::ComputeShape(Graph::Randomise, 64, 0);
    // Setting the same seed again restarts the sequence, so the second call has to repeat the
    // first one value by value.
    VFoundation::VSeedSource::FixBaseSeed(1234u);
    const auto again = Graph::ComputeShape(Graph::Randomise, 64, 0);
    // The clock is put back before the first fatal check, so a failure below cannot leave the
    // fixed seed in force for later tests.
    VFoundation::VSeedSource::UseClock();
    ASSERT_EQ(first.size(), 64u);
    std::set<float> distinct;
    for (size_t i = 0; i < first.size(); ++i)
    {
        EXPECT_GE(first[i].second, 0.0f);
        EXPECT_LT(first[i].second, 1.0f);
        EXPECT_EQ(first[i].second, again[i].second) << "the test seed source fixes the sequence";
        if (i) {
            EXPECT_NE(first[i].second, first[i - 1].second) << i;
        }
        distinct.insert(first[i].second);
    }
    // Leaves room for three repeated values among the 64. With the fixed seed the outcome does not
    // vary from run to run.
    EXPECT_GT(distinct.size(), 60u);
}

TEST(GraphShapes, TheNameMapRoundTrips)
{
    const std::vector<std::string> names = {"RampUp",    "RampDown", "Sine",     "Cosine", "Triangle",
                                            "SquareUp",  "SquareDown", "Alternate", "EvenOn", "EvenOff",
                                            "LogCurve",  "ExpCurve", "Pow2",     "Pow3",   "Randomise"};
    const std::map<int, std::string> map = Graph::CreateInsertablePatternMap();
    ASSERT_EQ(map.size(), 15u);
    std::map<std::string, int> back;
    // If two shapes had the same name, the later one would overwrite the earlier here, and the
    // look-up by name below would return the wrong number for the earlier one.
    for (const auto& [value, name] : map) back[name] = value;
    for (int i = 0; i < 15; ++i)
    {
        EXPECT_EQ(map.at(i), names[static_cast<size_t>(i)]);
        EXPECT_EQ(Graph::ToString(Shape(i)), names[static_cast<size_t>(i)]);
        EXPECT_EQ(back.at(Graph::ToString(Shape(i))), i);
    }
}

// --- The bench -----------------------------------------------------------------------

class GraphLane : public TorvaTest::PatternEditorTestBench
{
protected:
    // One lane for MakeLanes: the track and item it shows, and its height in pixels, which also
    // fixes where the next lane starts.
    struct LaneLayout
    {
        unsigned track;
        Step::StepGraphItems item;
        int height = kHeight;
    };

    void SetUp() override
    {
        PatternEditorTestBench::SetUp();
        // A fatal failure in the base's SetUp returns from that function alone. Without this check
        // the lines below would go on with a bench that is not complete.
        if (HasFatalFailure()) return;
        LayOutRows({});
        MakeLanes({{kTrack, Step::Volume}});
        Settle();
        // Clearing comes after Settle, so whatever the set-up itself posts has already arrived and
        // a test starts with an empty record.
        m_recorder.seen.clear();
    }
    void TearDown() override
    {
        // The lanes have the instrument as their delegate and the grid as their parent, so the
        // references to them are dropped while the bench still has both.
        m_lanes.clear();
        PatternEditorTestBench::TearDown();
    }

    // Lanes stacked down the grid as the step editor makes them, sharing
    // one list of areas per height.
    void MakeLanes(const std::vector<LaneLayout>& lanes, unsigned steps = 16, float stepWidth = kStepWidth)
    {
        // Calling this again replaces the lanes of SetUp: they leave the grid first, and indices
        // start from 0 again.
        for (const auto& lane : m_lanes) Grid().RemoveChild(lane.get());
        m_lanes.clear();
        int y = 0;
        for (const LaneLayout& wanted : lanes)
        {
            // The areas are relative to the lane, so they start at y = 0 however far down the lane
            // sits. At() adds the lane's offset to get root coordinates.
            auto areas = std::make_shared<std::vector<GraphicsRect>>();
            for (unsigned i = 0; i < steps; ++i)
                areas->emplace_back(static_cast<float>(i) * stepWidth, 0.0f, stepWidth, static_cast<float>(wanted.height));
            auto lane = VFoundation::MakeRef<Graph>(wanted.track);
            lane->SetDelegate(m_torva);
            lane->SetTrackIndex(wanted.track);
            lane->SetEnabled(true);
            lane->SetGraphItem(wanted.item);
            // The lane is 12 pixels wider than its steps, 332 pixels for 16 steps of 20. The tests
            // use that strip to put the mouse inside the lane but beyond the last step. The ids
            // count up from 100, because the lane is added to the list after this call.
            lane->Init(100 + static_cast<int>(m_lanes.size()),
                       TRect<int>(0, y, static_cast<int>(std::ceil(steps * stepWidth)) + 12, wanted.height), &Grid());
            lane->SetStepAreas(areas);
            m_lanes.push_back(lane);
            y += wanted.height;
        }
    }
    Graph& Lane(size_t i = 0) const { return *m_lanes.at(i); }
    // A point of the lane's step, y pixels below the lane's top, in root
    // coordinates.
    TPoint<int> At(int step, int y, size_t lane = 0) const
    {
        // A step without an area throws here instead of sending the mouse somewhere arbitrary. y
        // is passed on unchecked, so a test can name points above or below the lane.
        const GraphicsRect& area = Lane(lane).GetStepAreas()->at(static_cast<size_t>(step));
        const TPoint<int> origin = Lane(lane).AbsoluteOffset();
        return {origin.x + static_cast<int>(area.x + area.width / 2), origin.y + y};
    }
    // The graph posts drained since the last call: "step=value" joined by
    // spaces, values to three decimals.
    std::string Posts()
    {
        std::string out;
        for (const TorvaTest::PostedMessage& m : m_recorder.Of(MT::e_setStepGraphState))
        {
            char text[64];
            // A post keeps the step in index 5 and the value in value 1. The decimal point follows
            // the current C locale, so the expected strings with dots fit the default one.
            std::snprintf(text, sizeof text, "%s%d=%.3f", out.empty() ? "" : " ", m.indices.at(5),
                          m.values.at(1).ValueAsDouble());
            out += text;
        }
        // This empties the whole record and not just the graph posts, so other messages have to be
        // examined before Posts() is called. Call Settle first, or posts still on their way turn
        // up in the next call's text.
        m_recorder.seen.clear();
        return out;
    }
public:
    // Public because the check functions in the table of menu actions receive the fixture as a
    // GraphMenu reference and could not call a protected member through it.
    float Value(int step, Step::StepGraphItems item = Step::Volume, unsigned track = kTrack) const
    {
        return StepOf(track, step).GetGraphStatus(item);
    }

protected:
    void SetValues(Step::StepGraphItems item, const std::vector<float>& values, unsigned track = kTrack) const
    {
        // Writes straight into the model, past the lane and its gestures, so the test's starting
        // values do not add an undo entry. Steps after the end of the list keep what they had.
        for (size_t i = 0; i < values.size(); ++i) StepOf(track, static_cast<int>(i)).SetGraphStatus(item, values[i]);
    }
    // After an undo the pattern is a new object; the step editor would
    // hand the lanes their new references from its notice.
    void UndoAndRefresh()
    {
        Undo();
        // The undo has to be through before the lanes look up their references, or they could pick
        // up the pattern that is about to be replaced.
        Settle();
        for (const auto& lane : m_lanes) lane->UpdatePatternAndTrackRefs();
    }
    // The modifiers stay down until Hold(0). A test that forgets it passes them on to its next
    // press.
    void Hold(int modifiers) { Drive().Hold(modifiers); }
    // The custom event a menu item of the lane sends.
    void Command(int id, const SValue& argument = SValue(0))
    {
        // Goes directly to the handler, with no menu and no press. The menu's enabling therefore
        // plays no part, and the edit step is whatever the test has set, or -1.
        Lane().HandleControlEvent(CtrlEvent(&Lane(), SValue(id), argument, &Lane()));
    }
    std::string ToolTip(int step)
    {
        // The text is made for the step under the mouse, so the move has to come before the
        // request.
        Drive().Move(At(step, 10));
        VString text;
        TRect<int> rect(0, 0, 80, 20);
        Lane().GetToolTipText(VCtrl::CToolTipProviderRequest(VObjectRef<VCtrl::Ctrl>(&Lane()), At(step, 10), 0, 0), text,
                              rect);
        return text.StdString();
    }

    // In order from top to bottom, so Lane(i) is the i-th entry given to MakeLanes and Lane() is
    // the first.
    std::vector<VObjectRef<Graph>> m_lanes;
};

// --- Classes and style ----------------------------------------------------------------

TEST_F(GraphLane, TheClassIsKnownByNameAfterTheTableAndTheLaneStartsAsTheStepEditorWantsIt)
{
    VFoundation::VClass* cls = VFoundation::VClass::ClassForClassName("PatternEditorGraph");
    ASSERT_NE(cls, nullptr);
    EXPECT_TRUE(cls->IsSubClassOfClass(PatternEditorTrack::TheClass()));
    const VObjectRef<VFoundation::VObject> made = cls->NewInstance();
    ASSERT_TRUE(made);
    // The pointer is borrowed from made, which has to live as long as lane is used.
    auto* lane = dynamic_cast<Graph*>(made.get());
    ASSERT_NE(lane, nullptr);
    EXPECT_EQ(lane->GetTrackIndex(), 0u);
    EXPECT_EQ(lane->GetGraphItem(), Step::Volume);
    EXPECT_EQ(lane->GetHoverStep(), -1);
    EXPECT_FALSE(lane->IsLineMode());
    EXPECT_EQ(lane->GetTool(), PatternEditorTrack::Multi);
    EXPECT_EQ(lane->GetHandle(), nullptr) << "no length handle";
    EXPECT_TRUE(lane->Children().empty());
    EXPECT_FALSE(lane->GetDrawDurations());
    EXPECT_EQ(lane->GetToolTipProvider(), lane);
    int count = 0;
    const Torva2Startup::StartupClass* rows = Torva2Startup::StartupClasses(count);
    // The start-up table does not list the class, yet the look-up by name above finds it, so its
    // registration does not depend on that table.
    for (int i = 0; i < count; ++i) EXPECT_STRNE(rows[i].name, "PatternEditorGraph");

    const auto style = VCtrl::CtrlStyle::FindStyleWithName(SString("GraphStyle"));
    ASSERT_TRUE(style);
    EXPECT_TRUE(style->IsMemberOfClass(Style::TheClass()));
    EXPECT_EQ(Lane().GetStyle(), style);
    const SColour pink(VCtrl::VColour::Pink());
    EXPECT_NE(style->GetColourAttribute(Style::colStep), pink);
    EXPECT_NE(style->GetColourAttribute(Style::colDivider), pink);
    EXPECT_FALSE(Lane().OnMouseLButtonDblClick({10, 10}, 0)) << "a double click goes on to the parent";
}

// --- Drawing ---------------------------------------------------------------------------

std::string Log(const RecordedCall& call)
{
    std::string out = call.name + "(";
    for (size_t i = 0; i < call.args.size(); ++i)
    {
        char number[32];
        // %g drops trailing zeros and keeps six digits, so whole pixels appear as 22 and half
        // pixels as 26.5, the way the expected strings are written.
        std::snprintf(number, sizeof number, "%s%g", i ? "," : "", call.args[i]);
        out += number;
    }
    out += ")";
    // The line width is cut to a whole number and appears for stroked calls alone: a width of 5
    // ends the text with " w5", a filled shape has no such ending.
    if (call.stroked) out += " w" + std::to_string(static_cast<int>(call.lineWidth));
    return out;
}

std::vector<std::string> Marks(RecordingGraphicsContext& context, float* alpha = nullptr)
{
    std::vector<std::string> out;
    for (const RecordedCall& call : context.GetCalls())
    {
        // Saving and restoring the state paints nothing, so both are left out and the expected
        // lists hold just what can be seen.
        if (call.name == "SaveState" || call.name == "RestoreState") continue;
        out.push_back(Log(call));
        // The last call with a colour wins, and with no such call alpha keeps its old value.
        // Callers therefore look at it only where marks are expected.
        if (alpha && !call.colours.empty()) *alpha = call.colours.front().fAlpha();
    }
    return out;
}

TEST_F(GraphLane, EachStyleDrawsItsMarkExactly)
{
    // For Volume the bar's bottom edge stays at y = 38. At 0.5 the height is 64 / 128 x 37 = 18.5,
    // cut to 18, so the bar starts at 20; at 0 one pixel remains, at y = 37.
    struct Case
    {
        Step::StepGraphItems item;
        float value;
        std::vector<std::string> marks; // area (20, 0, 20, 40)
    };
    // X = 22, W = 16, radius 2; R(h - 3) = 37.
    const std::vector<Case> cases = {
        // Style 0: Volume quantised to 128, Duration not at all.
        {Step::Volume, 0.0f, {"DrawRoundedRectSolid(22,37,16,1,2)"}},
        {Step::Volume, 0.5f, {"DrawRoundedRectSolid(22,20,16,18,2)"}},
        {Step::Volume, 1.0f, {"DrawRoundedRectSolid(22,1,16,37,2)"}},
        {Step::Volume, 0.3f, {"DrawRoundedRectSolid(22,28,16,10,2)"}}, // floor(38.4) / 128 x 37 = 10.98
        {Step::Probability, 0.299f, {"DrawRoundedRectSolid(22,28,16,10,2)"}}, // floor(29.9) / 100 x 37 = 10.73
        {Step::Duration, 0.299f, {"DrawRoundedRectSolid(22,27,16,11,2)"}},    // unquantised: 11.06
        // Style 1 about m = 20.
        {Step::Pan, 0.5f, {}},
        {Step::Pan, 1.0f, {"DrawRoundedRectSolid(22,2,16,18,2)"}},
        {Step::Pan, 0.75f, {"DrawRoundedRectSolid(22,11,16,9,2)"}},
        {Step::Pan, 0.0f, {"DrawRoundedRectSolid(22,21,16,19,2)"}},
        {Step::Pan, 0.45f, {"DrawRoundedRectSolid(22,21,16,1,2)"}}, // d = floor(1.99..) = 1
        // Style 2.
        {Step::Reverse, 0.0f, {}},
        {Step::Reverse, 1.0f, {"DrawPathSolid(0)"}},
        {Step::Link, 0.4f, {}},
        {Step::Link, 1.0f, {"DrawLine(26.5,21.5,28.5,28.5) w5", "DrawLine(28.5,28.5,34.5,10.5) w5"}},
        // Style 3: pitch trunc(37 / 8) = 4 for Repeats, trunc(37 / 3) = 12 for Fx Active.
        {Step::Repeats, 0.0f, {"DrawRectSolid(22,35,16,2)"}},
        {Step::Repeats, 0.3f, {"DrawRectSolid(22,35,16,2)", "DrawRectSolid(22,31,16,2)",
                               "DrawRectSolid(22,27,16,2)"}},
        {Step::ForcedLayer, 0.0f, {}},
        {Step::ForcedLayer, 0.25f, {"DrawRectSolid(22,35,16,2)", "DrawRectSolid(22,31,16,2)"}},
        {Step::Fx2Active, 0.5f, {"DrawRectSolid(22,27,16,10)", "DrawRectSolid(22,15,16,10)"}},
        // Style 4: Octave pitch trunc(37 / 8) = 4, PitchCoarse trunc(38 / 24) = 1; middle 20.
        {Step::Octave, 0.5f, {}},
        {Step::Octave, 0.75f, {"DrawRectSolid(22,16,16,3)", "DrawRectSolid(22,12,16,3)"}},
        {Step::Octave, 0.3125f, {"DrawRectSolid(22,22,16,3)", "DrawRectSolid(22,26,16,3)"}}, // -1.5: two
        {Step::Octave, 0.375f, {"DrawRectSolid(22,22,16,3)"}},                                // -1: one
        {Step::Octave, 0.4375f, {"DrawRectSolid(22,22,16,3)"}},                               // -0.5
        {Step::PitchCoarse, 0.5f + 3.0f / 24.0f, {"DrawRectSolid(22,19,16,0)", "DrawRectSolid(22,18,16,0)",
                                                   "DrawRectSolid(22,17,16,0)"}},
    };
    const GraphicsRect area(20.0f, 0.0f, 20.0f, 40.0f);
    const SColour step = Lane().GetStyle()->GetColourAttribute(Style::colStep);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << Step::ToString(c.item) << " at " << c.value);
        Step& s = StepOf(kTrack, 1);
        s.SetStepOn();
        // The setter's result is checked, because a refused value would leave the default in place
        // and the marks would then be compared for the wrong value.
        ASSERT_TRUE(s.SetGraphStatus(c.item, c.value));
        RecordingGraphicsContext context{VCtrl::TestSupport::FixedWidthTextMeasure()};
        float alpha = -1.0f;
        Lane().DrawStepGraph(context, area, s, c.item, true);
        EXPECT_EQ(Marks(context, &alpha), c.marks);
        if (!c.marks.empty()) {
            EXPECT_FLOAT_EQ(alpha, step.fAlpha());
        }
        // An off step: the same mark, faint; draw false: nothing. (Off
        // clears Link, so the value is put back.)
        s.SetStepOff();
        s.SetGraphStatus(c.item, c.value);
        RecordingGraphicsContext faint{VCtrl::TestSupport::FixedWidthTextMeasure()};
        Lane().DrawStepGraph(faint, area, s, c.item, true);
        EXPECT_EQ(Marks(faint, &alpha), c.marks);
        if (!c.marks.empty()) {
            // The tolerance leaves room for one level of an eight-bit channel, as 1 / 255 is about
            // 0.0039.
            EXPECT_NEAR(alpha, 0.125f, 4e-3);
        }
        RecordingGraphicsContext none{VCtrl::TestSupport::FixedWidthTextMeasure()};
        Lane().DrawStepGraph(none, area, s, c.item, false);
        EXPECT_TRUE(Marks(none).empty());
        // The next case uses the same step, and items can affect one another, so this item goes
        // back to its default first.
        s.RevertGraphsToDefault(c.item);
    }
    // A flat area: the smaller radius and the one-pixel bar.
    StepOf(kTrack, 1).SetGraphStatus(Step::Volume, 0.5f);
    RecordingGraphicsContext flat{VCtrl::TestSupport::FixedWidthTextMeasure()};
    Lane().DrawStepGraph(flat, GraphicsRect(0.0f, 0.0f, 20.0f, 3.0f), StepOf(kTrack, 1), Step::Volume, true);
    // With a height of 3, nothing is left of the bar's range (3 - 3 = 0), so the bar has its least
    // height of one pixel. The sides still lose 2 pixels each: 20 - 4 = 16.
    EXPECT_EQ(Marks(flat), (std::vector<std::string>{"DrawRoundedRectSolid(2,0,16,1,0)"}));
}

// The lane's own lines over its marks, with the update rectangle the whole lane.
std::vector<std::string> LinesOf(Graph& lane)
{
    RecordingGraphicsContext context{VCtrl::TestSupport::FixedWidthTextMeasure()};
    const TRect<int> all(0, 0, lane.Width(), lane.Height());
    context.SetAbsoluteUpdateRect(all);
    context.SetLocalUpdateRect(all);
    lane.Draw(context);
    std::vector<std::string> out;
    for (const RecordedCall& call : context.GetCalls())
        if (call.name == "DrawLine" || call.name == "DrawRoundedRectSolid") out.push_back(Log(call));
    return out;
}

TEST_F(GraphLane, TheCentreLineTheLinePreviewAndADimmedLane)
{
    MakeLanes({{kTrack, Step::Pan}}, 4);
    // Four steps at the default 0.5: no marks, one centre line to x = 79.
    EXPECT_EQ(LinesOf(Lane()), (std::vector<std::string>{"DrawLine(0.5,20.5,79.5,20.5) w1"}));
    Lane().SetGraphItem(Step::Octave);
    EXPECT_EQ(LinesOf(Lane()), (std::vector<std::string>{"DrawLine(0.5,20.5,79.5,20.5) w1"}));
    Lane().SetGraphItem(Step::Volume);
    // Volume's default is 1, so the four untouched steps have a bar each, while Pan and Octave
    // rest at 0.5 and draw none.
    EXPECT_EQ(LinesOf(Lane()).size(), 4u) << "a mark per step and no centre line";

    // While a line is drawn its preview runs from the press to the mouse.
    Hold(kOption);
    // The drag goes from the centre of step 0 to the centre of step 3, x = 10 to x = 70. The
    // preview's ends lie half a pixel further on, and it is the last call because it is drawn over
    // the marks.
    Drive().Press(At(0, 10));
    Drive().Move(At(3, 30));
    std::vector<std::string> lines = LinesOf(Lane());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "DrawLine(10.5,10.5,70.5,30.5) w1");
    Drive().Release(At(3, 30));
    Hold(0);
    // rfind from position 0 is a test for the beginning of the text: the last call is a bar again
    // and no longer the line.
    EXPECT_EQ(LinesOf(Lane()).back().rfind("DrawRounded", 0), 0u) << "the preview goes with the release";

    // A muted track's lane shows no marks.
    TrackOf(kTrack).SetMuteStatus(true);
    EXPECT_TRUE(LinesOf(Lane()).empty());
    TrackOf(kTrack).SetMuteStatus(false);
}

// --- Gestures -------------------------------------------------------------------------------

TEST_F(GraphLane, PressesAtTheEdgesAndADragBeyondThemPostTheValueOfTheHeight)
{
    const int undo = UndoCount();
    Drive().Press(At(3, 0));
    Drive().Move(At(3, kHeight));       // the bottom edge
    Drive().Move(At(3, kHeight + 30));  // beyond it: clamped
    Drive().Move(At(4, -20));           // above the top
    Drive().Release(At(4, -20));
    Settle();
    // A move writes every step from the one it left to the one it reached. Going from step 3 to
    // step 4 above the top therefore posts 3 again before 4. The whole drag is one undo entry.
    EXPECT_EQ(Posts(), "3=1.000 3=0.000 3=0.000 3=1.000 4=1.000");
    EXPECT_FLOAT_EQ(Value(3), 1.0f);
    EXPECT_FLOAT_EQ(Value(4), 1.0f);
    EXPECT_EQ(UndoCount(), undo + 1);
    EXPECT_EQ(UndoTop(), "Changed patterns' graphs");
    // A press exactly on the bottom edge (only a captured mouse gets there).
    Lane().OnMouseLButtonDown({70, kHeight}, 0);
    Lane().OnMouseLButtonUp({70, kHeight}, 0);
    Settle();
    EXPECT_EQ(Posts(), "3=0.000");
    // Two undos, one for the drag and one for the press on the bottom edge.
    UndoAndRefresh();
    UndoAndRefresh();
    EXPECT_FLOAT_EQ(Value(3), 1.0f) << "the default again";
    EXPECT_FLOAT_EQ(Value(4), 1.0f);
    // Volume's default equals the value a press at the top gives, so an undo could not be told
    // from no change. Starting from 0.2 makes the difference visible.
    SetValues(Step::Volume, {0.2f, 0.2f, 0.2f, 0.2f, 0.2f});
    Drive().Press(At(3, 0));
    Drive().Release(At(3, 0));
    Settle();
    UndoAndRefresh();
    EXPECT_FLOAT_EQ(Value(3), 0.2f);
}

TEST_F(GraphLane, OnOffLanesSwitchAtHalfTheHeightInIntegerDivision)
{
    MakeLanes({{kTrack, Step::Reverse}});
    Drive().Click(At(2, 20));
    Drive().Click(At(3, 21));
    Settle();
    // Half of 40 is 20, and that row still counts as on, while row 21 is off.
    EXPECT_EQ(Posts(), "2=1.000 3=0.000");
    EXPECT_FLOAT_EQ(Value(2, Step::Reverse), 1.0f);
    EXPECT_FLOAT_EQ(Value(3, Step::Reverse), 0.0f);
    // A plain drag switches every step it passes by the same rule.
    Drive().Press(At(4, 5));
    Drive().Move(At(7, 30));
    Drive().Release(At(7, 30));
    Settle();
    // Step 4 is posted twice: by the press at y = 5 as on, and by the move at y = 30, which covers
    // steps 4 to 7, as off.
    EXPECT_EQ(Posts(), "4=1.000 4=0.000 5=0.000 6=0.000 7=0.000");
}

TEST_F(GraphLane, OneMoveOverSeveralStepsGivesThemAllTheSameValue)
{
    // 0.1 differs from the default and from both values of the drag, so an untouched step and a
    // step brought back by the undo can both be recognised.
    SetValues(Step::Volume, std::vector<float>(16, 0.1f));
    Settle();
    const int undo = UndoCount();
    Drive().Press(At(2, 10));
    Drive().Move(At(6, 20));
    Drive().Release(At(6, 20));
    Settle();
    // The steps passed over take the value at the end of the move, 1 - 20 / 40 = 0.5, and are not
    // interpolated. Step 2 first had 0.75 from the press and is overwritten.
    EXPECT_EQ(Posts(), "2=0.750 2=0.500 3=0.500 4=0.500 5=0.500 6=0.500");
    for (int i = 2; i <= 6; ++i) EXPECT_FLOAT_EQ(Value(i), 0.5f) << i;
    EXPECT_FLOAT_EQ(Value(7), 0.1f);
    EXPECT_EQ(UndoCount(), undo + 1);
    UndoAndRefresh();
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(Value(i), 0.1f) << i;
}

TEST_F(GraphLane, AnOptionLineForwardThenBackOverPartOfIt)
{
    // y = 8 of 40 is 0.8; y = 40 is 0.
    const int undo = UndoCount();
    Hold(kOption);
    Drive().Press(At(2, 8));
    EXPECT_TRUE(Lane().IsLineMode());
    Drive().Move(At(6, kHeight));
    Settle();
    // From 0.8 at step 2 to 0 at step 6 the line falls by 0.2 a step. The press has already posted
    // step 2 once, and the line writes it again.
    EXPECT_EQ(Posts(), "2=0.800 2=0.800 3=0.600 4=0.400 5=0.200 6=0.000");
    Drive().Move(At(4, kHeight));
    Drive().Release(At(4, kHeight));
    Hold(0);
    Settle();
    // The shorter line falls by 0.4 a step and ends at step 4. Steps 5 and 6 are no longer part of
    // it.
    EXPECT_EQ(Posts(), "2=0.800 3=0.400 4=0.000");
    // Steps 5 and 6 keep 0.2 and 0 from the first, longer line: drawing back over part of it does
    // not restore what was there before the press.
    const std::vector<float> want = {1, 1, 0.8f, 0.4f, 0, 0.2f, 0};
    for (int i = 0; i < 7; ++i) EXPECT_NEAR(Value(i), want[static_cast<size_t>(i)], 1e-5) << i;
    EXPECT_FALSE(Lane().IsLineMode());
    EXPECT_EQ(UndoCount(), undo + 1);
    UndoAndRefresh();
    for (int i = 0; i < 7; ++i) EXPECT_FLOAT_EQ(Value(i), 1.0f) << i;

    // Back to the press step moves the anchor; a press off every step
    // draws no line.
    Hold(kOption);
    Drive().Press(At(2, 8));
    Drive().Move(At(2, 20));
    Drive().Move(At(4, kHeight));
    Drive().Release(At(4, kHeight));
    Hold(0);
    Settle();
    // The move within step 2 to y = 20 sets a new anchor of 0.5, so the line to step 4 falls from
    // 0.5 by 0.25 a step and no longer from the 0.8 of the press.
    EXPECT_EQ(Posts(), "2=0.800 2=0.500 2=0.500 3=0.250 4=0.000");
}

TEST_F(GraphLane, AnOnOffLaneStartsALineOnlyFromAMoveWithTheStoredAnchor)
{
    MakeLanes({{kTrack, Step::Link}});
    Hold(kOption);
    Drive().Press(At(2, 5));
    EXPECT_FALSE(Lane().IsLineMode()) << "a press never starts one";
    // The line ends at 1 - 20 / 40 = 0.5 two steps further on, so it rises from 0 by 0.25 a step.
    Drive().Move(At(4, 20));
    EXPECT_TRUE(Lane().IsLineMode());
    Drive().Release(At(4, 20));
    Hold(0);
    Settle();
    // The press snapped to 1; the line starts at the lane's anchor (0) and
    // is not snapped.
    EXPECT_EQ(Posts(), "2=1.000 2=0.000 3=0.250 4=0.500");
}

TEST_F(GraphLane, AShiftDragMovesTheValueAThousandthPerPixelFromTheAnchor)
{
    Drive().Press(At(3, 20));
    // Shift goes down after the press, so the press itself still sets the value of its height,
    // 0.5, and the anchor at y = 20.
    Hold(kShift);
    Drive().Move(At(3, 30));
    Drive().Move(At(3, 25));
    Drive().Move(At(4, 25));
    Drive().Release(At(4, 25));
    Hold(0);
    Settle();
    // Ten pixels below the anchor take off 0.010 and five take off 0.005. Without Shift, y = 25
    // would give 0.375. Moving on to step 4 gives both steps the same value.
    EXPECT_EQ(Posts(), "3=0.500 3=0.490 3=0.495 3=0.495 4=0.495");
    EXPECT_NEAR(Value(3), 0.495f, 1e-5);
    EXPECT_NEAR(Value(4), 0.495f, 1e-5);
}

TEST_F(GraphLane, ResetsByRightPressAndByTheDeleteToolWithAndWithoutTheSwappedMode)
{
    MakeLanes({{kTrack, Step::Pan}});
    // The option key turns the meaning of a right press round, and so does the swapped mode; both
    // together cancel out, which is why the fourth row resets again.
    struct Case
    {
        const char* name;
        PatternEditorTrack::ToolType tool;
        bool right;
        bool mode;
        int modifiers;
        bool resets; // else the menu opens
    };
    const Case cases[] = {
        {"multi, right press", PatternEditorTrack::Multi, true, false, 0, true},
        {"multi, option right press", PatternEditorTrack::Multi, true, false, kOption, false},
        {"swapped, right press", PatternEditorTrack::Multi, true, true, 0, false},
        {"swapped, option right press", PatternEditorTrack::Multi, true, true, kOption, true},
        {"delete tool, left press", PatternEditorTrack::Delete, false, false, 0, true},
        {"pen, right press", PatternEditorTrack::Pen, true, false, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetValues(Step::Pan, std::vector<float>(8, 0.9f));
        Settle();
        // Posts are cleared and the undo count is read anew for each row, because the fixture
        // carries on from one row to the next.
        m_recorder.seen.clear();
        Lane().SetTool(c.tool);
        Lane().SetRightClickMode(c.mode);
        const int undo = UndoCount();
        Hold(c.modifiers);
        if (c.right)
            Drive().RightPress(At(2, 10));
        else
            Drive().Press(At(2, 10));
        if (c.resets)
        {
            // The reset drags on over the steps it passes.
            Drive().Move(At(5, 10));
            Drive().Move(At(4, 10));
        }
        if (c.right)
            Drive().RightRelease(At(4, 10));
        else
            Drive().Release(At(4, 10));
        Hold(0);
        Settle();
        // Looked up in both kinds of row: a reset must not open a menu either. An open one is
        // closed before the next row presses again.
        const auto menu = OpenMenu();
        EXPECT_EQ(static_cast<bool>(menu), !c.resets);
        if (menu) menu->Disappear();
        if (c.resets)
        {
            // The jump from step 2 to step 5 resets step 5 and leaves step 3 alone, while the move
            // back to step 4 posts 4 and then 5 again. Pan's default is 0.5.
            EXPECT_EQ(Posts(), "2=0.500 5=0.500 4=0.500 5=0.500");
            EXPECT_EQ(UndoCount(), undo + 1);
            EXPECT_EQ(UndoTop(), "Changed patterns' graphs");
            for (int i : {2, 4, 5}) EXPECT_FLOAT_EQ(Value(i, Step::Pan), 0.5f);
            EXPECT_FLOAT_EQ(Value(3, Step::Pan), 0.9f) << "passed over by a jump";
            UndoAndRefresh();
            for (int i : {2, 4, 5}) EXPECT_FLOAT_EQ(Value(i, Step::Pan), 0.9f);
        }
        else
        {
            EXPECT_EQ(Posts(), "");
            EXPECT_EQ(UndoCount(), undo);
        }
    }
    // A plain right press beyond the last step resets nothing.
    Lane().SetTool(PatternEditorTrack::Multi);
    Lane().SetRightClickMode(false);
    // 6 pixels past the 16 steps of 20, inside the lane's spare strip of 12, so the press does
    // reach the lane.
    const TPoint<int> beyond(Lane().AbsoluteOffset().x + 16 * 20 + 6, Lane().AbsoluteOffset().y + 10);
    Drive().RightPress(beyond);
    Drive().RightRelease(beyond);
    Settle();
    EXPECT_EQ(Posts(), "");
}

TEST_F(GraphLane, ALockedLaneRecordsItsEntryAndChangesNothingAndPatternPowerOffTakesNoPress)
{
    SetValues(Step::Volume, {0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f});
    for (bool pattern : {false, true})
    {
        SCOPED_TRACE(pattern ? "locked pattern" : "locked track");
        if (pattern)
            Pattern().SetLockState(true);
        else
            TrackOf(kTrack).SetLockState(true);
        Settle();
        m_recorder.seen.clear();
        const int undo = UndoCount();
        Drive().Press(At(2, 0));
        Drive().Move(At(4, 0));
        Drive().Release(At(4, 0));
        Drive().RightPress(At(2, 0));
        Drive().RightRelease(At(2, 0));
        Settle();
        // The entry is recorded at the press although the values stay at 0.3, so undoing such an
        // entry shows no difference.
        EXPECT_EQ(UndoCount(), undo + 2) << "the left press and the reset press";
        for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(Value(i), 0.3f) << i;
        // Both locks are released whichever was set, so the second round tests the pattern's lock
        // alone.
        Pattern().SetLockState(false);
        TrackOf(kTrack).SetLockState(false);
    }
    m_torva->GetEngineState(EngineIndex())->SetPatternPower(false);
    Settle();
    m_recorder.seen.clear();
    const int undo = UndoCount();
    Drive().Press(At(2, 0));
    Drive().Move(At(4, 0));
    Drive().Release(At(4, 0));
    Settle();
    // Unlike the locked lane, which still records its undo entry, a lane with pattern power off
    // leaves neither a post nor an entry for a left press.
    EXPECT_EQ(Posts(), "");
    EXPECT_EQ(UndoCount(), undo);
    // The right press still resets.
    Drive().RightPress(At(2, 0));
    Drive().RightRelease(At(2, 0));
    Settle();
    EXPECT_EQ(Posts(), "2=1.000");
    m_torva->GetEngineState(EngineIndex())->SetPatternPower(true);
}

// --- Menu --------------------------------------------------------------------------------------

class GraphMenu : public GraphLane
{
protected:
    VObjectRef<VCtrl::CtrlOptionMenu> ShowMenuAt(int step)
    {
        // With the default tool and right-click mode, a plain right press would reset the step, so
        // the option key is needed to get the menu. The right button stays down afterwards, and
        // Close() releases it.
        Hold(kOption);
        Drive().RightPress(At(step, 10));
        Hold(0);
        return OpenMenu();
    }
    void Close()
    {
        // The menu may already be gone, for instance after a choice. The release is sent in either
        // case, because ShowMenuAt left the button pressed.
        if (auto menu = OpenMenu()) menu->Disappear();
        Drive().RightRelease(At(0, 10));
    }
    static std::vector<MenuRow> Items(const VCtrl::CtrlOptionMenu& menu)
    {
        std::vector<MenuRow> rows = Rows(menu);
        // Dividers are the rows without a title. Without them the remaining rows line up with the
        // lists of titles and flags.
        std::erase_if(rows, [](const MenuRow& row) { return row.title.empty(); });
        return rows;
    }
};

TEST_F(GraphMenu, TheEnablingAsOneTable)
{
    // Each row sets up a fresh pattern, so rows do not depend on their order. The flags stand in
    // the order of the menu's items, and a new item needs a flag in every row.
    struct Case
    {
        const char* name;
        int selectedStep; // -1: none selected before the press
        bool locked;
        int clipboard; // 0 none, 1 without a selection, 2 with one
        int pressed;
        // Reset, Cut, Copy, Paste, Clear, Clear all, Clear pattern, Invert, Reverse, Insert
        std::vector<bool> enabled;
    };
    const std::vector<Case> cases = {
        {"an unselected on step, nothing selected: it becomes the selection", -1, false, 0, 2,
         {1, 1, 1, 0, 1, 1, 1, 1, 1, 1}},
        {"an off step, nothing selected", -1, false, 0, 1, {1, 0, 0, 0, 1, 1, 1, 1, 1, 1}},
        {"a step beside a selection", 4, false, 2, 1, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"a clipboard without a selection", -1, false, 1, 1, {1, 0, 0, 0, 1, 1, 1, 1, 1, 1}},
        {"a locked track", 4, true, 2, 2, {0, 0, 1, 0, 0, 0, 1, 0, 0, 0}},
    };
    const std::vector<std::string> titles = {"Reset to default value",
                                             "Cut",
                                             "Copy",
                                             "Paste",
                                             "Clear automation track",
                                             "Clear all automation tracks",
                                             "Clear all pattern automation tracks",
                                             "Invert automation values",
                                             "Reverse automation values",
                                             "Insert"};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FreshPattern(16);
        // FreshPattern puts in another pattern, and the lane would otherwise go on using its
        // references to the old one.
        Lane().UpdatePatternAndTrackRefs();
        // Steps 2 and 4 are on. The table presses step 2 as an on step and step 1 as an off one,
        // and selects step 4 where a selection has to exist already.
        Lay(kTrack, "..x.x...");
        if (c.selectedStep >= 0) StepOf(kTrack, c.selectedStep).SetEditorSelected(true);
        Clipboard& clipboard = *m_torva->GetClipboard();
        clipboard.GetPattern().reset();
        if (c.clipboard)
        {
            clipboard.CopyPattern(m_torva, EngineIndex(), SlotIndex());
            ASSERT_TRUE(clipboard.HasPasteablePattern());
            // The clipboard has its own copy of the pattern, so this sets the selection that Paste
            // looks for without touching the selection on the screen. The copy has to exist before
            // its step can be marked.
            clipboard.GetPattern()->GetTrackPtr(kTrack)->GetStep(2)->SetEditorSelected(c.clipboard == 2);
        }
        TrackOf(kTrack).SetLockState(c.locked);
        Settle();
        m_recorder.seen.clear();
        // The host stopped: no block runs between the press and the menu.
        const VObjectRef<VCtrl::CtrlOptionMenu> menu = ShowMenuAt(c.pressed);
        ASSERT_TRUE(menu);
        const std::vector<MenuRow> items = Items(*menu);
        // Fatal, since titles and flags are read by the same index as the items.
        ASSERT_EQ(items.size(), titles.size());
        for (size_t k = 0; k < items.size(); ++k)
        {
            EXPECT_EQ(items[k].title, titles[k]);
            // On a locked track Copy and the clearing of the whole pattern stay enabled: the first
            // changes nothing, and the second reaches other tracks too.
            EXPECT_EQ(items[k].enabled, c.enabled[k]) << titles[k];
        }
        EXPECT_TRUE(items.back().submenu);
        EXPECT_EQ(Rows(*menu).size(), 13u) << "three dividers";
        Close();
        TrackOf(kTrack).SetLockState(false);
        clipboard.GetPattern().reset();
    }
}

TEST_F(GraphMenu, TheInsertSubmenuHoldsTheFifteenShapes)
{
    const auto menu = ShowMenuAt(3);
    ASSERT_TRUE(menu);
    VCtrl::CtrlOptionMenu* insert = SubmenuNamed(*menu, "Insert");
    ASSERT_NE(insert, nullptr);
    const std::vector<MenuRow> rows = Rows(*insert);
    ASSERT_EQ(rows.size(), 15u);
    for (int i = 0; i < 15; ++i)
    {
        EXPECT_EQ(rows[static_cast<size_t>(i)].title, Graph::ToString(Shape(i)));
        EXPECT_TRUE(rows[static_cast<size_t>(i)].enabled);
    }
    // Choosing one writes it from the pressed step.
    Choose(ItemNamed(*insert, "RampUp"));
    Settle();
    EXPECT_EQ(UndoTop(), "Inserted automation pattern");
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(Value(i), 1.0f) << "before the press: untouched";
    // The ramp starts at the pressed step but keeps the slope of the whole lane, so the last step
    // gets 12 / 16 = 0.75.
    for (int i = 3; i < 16; ++i) EXPECT_NEAR(Value(i), (i - 3) / 16.0f, 1e-5) << i;
    EXPECT_EQ(Lane().GetEditStep(), -1) << "the menu's choice ends the press";
}

TEST_F(GraphMenu, EveryActionsUndoEntryAndEffect)
{
    // Sets the same known state before each action. The values of the neighbouring track and of
    // Pan show how far an action reaches.
    const auto laid = [this] {
        FreshPattern(16);
        Lane().UpdatePatternAndTrackRefs();
        SetValues(Step::Volume, {1.0f, 0.25f, 0.5f, 0.75f});
        SetValues(Step::Pan, {0.1f, 0.2f});
        SetValues(Step::Pan, {0.9f}, kTrack + 1);
        Settle();
        m_recorder.seen.clear();
    };
    struct Case
    {
        int id;
        int pressed;
        const char* undo;
        std::function<void(GraphMenu&)> check;
    };
    const std::vector<Case> cases = {
        {Graph::kResetToDefault, 1, "Deleted automation data",
         [](GraphMenu& s) {
             EXPECT_FLOAT_EQ(s.Value(1), 1.0f);
             EXPECT_FLOAT_EQ(s.Value(2), 0.5f);
         }},
        {Graph::kInvertValues, 9, "Inverted automation data",
         [](GraphMenu& s) {
             // Each value v becomes 1 - v. Step 4 was not set and has Volume's default 1, so it
             // becomes 0, as does the last step.
             const std::vector<float> want = {0.0f, 0.75f, 0.5f, 0.25f, 0.0f};
             for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(s.Value(i), want[static_cast<size_t>(i)]) << i;
             EXPECT_FLOAT_EQ(s.Value(15), 0.0f);
         }},
        {Graph::kReverseValues, 9, "Reversed automation data",
         [](GraphMenu& s) {
             // The whole lane of 16 steps is mirrored and not just the steps that were set: step 0
             // moves to step 15 and gets the default 1 from there.
             const std::vector<float> want = {1.0f, 0.25f, 0.5f, 0.75f};
             for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(s.Value(15 - i), want[static_cast<size_t>(i)]) << i;
             EXPECT_FLOAT_EQ(s.Value(0), 1.0f);
         }},
        {Graph::kClearItem, 1, "Cleared automation data",
         [](GraphMenu& s) {
             EXPECT_FLOAT_EQ(s.Value(1), 1.0f);
             EXPECT_FLOAT_EQ(s.Value(1, Step::Pan), 0.2f) << "other items stay";
         }},
        {Graph::kClearTrackItems, 1, "Cleared all automation data",
         [](GraphMenu& s) {
             EXPECT_FLOAT_EQ(s.Value(1), 1.0f);
             // Pan goes back to its own default of 0.5 and not to Volume's 1.
             EXPECT_FLOAT_EQ(s.Value(1, Step::Pan), 0.5f);
             EXPECT_FLOAT_EQ(s.Value(0, Step::Pan, kTrack + 1), 0.9f) << "other tracks stay";
         }},
        {Graph::kClearPatternItems, 1, "Cleared patterns automation data",
         [](GraphMenu& s) {
             EXPECT_FLOAT_EQ(s.Value(1), 1.0f);
             EXPECT_FLOAT_EQ(s.Value(0, Step::Pan, kTrack + 1), 0.5f);
         }},
        {Graph::kInsertShape, 12, "Inserted automation pattern",
         [](GraphMenu& s) {
             EXPECT_FLOAT_EQ(s.Value(11), 1.0f);
             // Step 12 lies in the second half of 16, so the shape is high there for the start
             // step alone. Step 13 is the one that shows the insert, as the others end at the
             // default value.
             EXPECT_FLOAT_EQ(s.Value(12), 1.0f);
             EXPECT_FLOAT_EQ(s.Value(13), 0.0f);
         }},
        {12345, 1, "Changed patterns' graphs", [](GraphMenu& s) { EXPECT_FLOAT_EQ(s.Value(1), 0.25f); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.undo);
        laid();
        const int undo = UndoCount();
        // Takes the place of the right press that would otherwise set the step the menu was opened
        // on.
        Lane().SetEditStep(c.pressed);
        Command(c.id, SValue(c.id == Graph::kInsertShape ? static_cast<int>(Graph::SquareUp) : 0));
        Settle();
        // This holds for the unknown id 12345 as well: it records an entry under the general title
        // and changes no value.
        EXPECT_EQ(UndoCount(), undo + 1);
        EXPECT_EQ(UndoTop(), c.undo);
        c.check(*this);
        EXPECT_EQ(Lane().GetEditStep(), -1);
        UndoAndRefresh();
        EXPECT_FLOAT_EQ(Value(1), 0.25f) << "undone";
    }
    // From the automation controls' event there is no edit step: from 0.
    laid();
    // The last round left the edit step at -1, and the shape then begins at step 0: 1 - i / 16
    // over the whole lane.
    Command(Graph::kInsertShape, SValue(static_cast<int>(Graph::RampDown)));
    Settle();
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(Value(i), 1.0f - i / 16.0f, 1e-5) << i;
    // Copy, cut and paste go on to the step editor as the row's do.
    int heard = 0;
    Lane().SetListener(CtrlEvent::eCustom, [&heard](const CtrlEvent&) { ++heard; });
    const int undo = UndoCount();
    Command(PatternEditorTrack::kCopy);
    Command(PatternEditorTrack::kCut);
    Command(PatternEditorTrack::kPasteAtStep, SValue(3));
    EXPECT_EQ(heard, 3);
    // The three commands reach the listener and record no undo entry in the lane.
    EXPECT_EQ(UndoCount(), undo);
}

TEST_F(GraphMenu, ClearingAllPatternAutomationRecordsAPatternBankEntry)
{
    // A bank entry brings back the engine's other patterns too.
    const unsigned other = static_cast<unsigned>(SlotIndex()) + 1;
    auto second = VFoundation::MakeRef<StepPattern>();
    second->AllocateAllTracks(16);
    VObjectRef<StepPattern> old;
    // The pattern that was in the slot comes back through old, and the test holds it until it
    // ends.
    m_torva->GetEngine(EngineIndex())->SwapPattern(other, second, old);
    m_torva->GetEngine(EngineIndex())->GetPatternPtr(other)->GetTrackPtr(0)->GetStep(0)->SetGraphStatus(Step::Pan, 0.8f);
    Settle();
    Command(Graph::kClearPatternItems);
    Settle();
    // Changed after the command was recorded, so the 0.8 found below can come from the undo entry
    // alone.
    m_torva->GetEngine(EngineIndex())->GetPatternPtr(other)->GetTrackPtr(0)->GetStep(0)->SetGraphStatus(Step::Pan, 0.1f);
    UndoAndRefresh();
    EXPECT_FLOAT_EQ(
        m_torva->GetEngine(EngineIndex())->GetPatternPtr(other)->GetTrackPtr(0)->GetStep(0)->GetGraphStatus(Step::Pan),
        0.8f);
}

TEST_F(GraphMenu, ClearAllPatternAutomationStaysOnALockedLaneAndTheAudioSideSparesLockedTracks)
{
    SetValues(Step::Pan, {0.2f});
    SetValues(Step::Pan, {0.7f}, kTrack + 1);
    TrackOf(kTrack).SetLockState(true);
    Settle();
    const auto menu = ShowMenuAt(0);
    ASSERT_TRUE(menu);
    VCtrl::CtrlOptionMenuItem* clear = ItemNamed(*menu, "Clear all pattern automation tracks");
    ASSERT_NE(clear, nullptr);
    // The item is offered on a locked lane because it works on the whole pattern. The lock is
    // applied when the values are cleared: track 5 keeps 0.2, its neighbour goes to Pan's default.
    EXPECT_TRUE(clear->IsEnabled());
    Choose(clear);
    Settle();
    EXPECT_FLOAT_EQ(Value(0, Step::Pan), 0.2f) << "the locked track keeps its values";
    EXPECT_FLOAT_EQ(Value(0, Step::Pan, kTrack + 1), 0.5f);
    TrackOf(kTrack).SetLockState(false);
}

TEST_F(GraphMenu, AnInsertOverMoreStepsThanTheQueueHoldsLosesNoValue)
{
    FreshPattern(1024);
    // Steps one pixel wide keep a lane of 1024 steps at 1036 pixels. The lanes are made anew after
    // the pattern is replaced.
    MakeLanes({{kTrack, Step::Volume}}, 1024, 1.0f);
    Lane().SetEditStep(-1);
    Command(Graph::kInsertShape, SValue(static_cast<int>(Graph::RampUp)));
    Settle();
    // One post for each step, neither dropped nor doubled. The values below are checked in the
    // model as well, because a post alone does not show that it was applied.
    EXPECT_EQ(m_recorder.Of(MT::e_setStepGraphState).size(), 1024u);
    // The wider tolerance allows for the small error that a running sum gathers over a thousand
    // steps.
    for (int i : {0, 1, 511, 1000, 1023}) EXPECT_NEAR(Value(i), i / 1024.0f, 1e-4) << i;
}

// --- Tooltips ----------------------------------------------------------------------------------

class GraphToolTip : public GraphLane
{
protected:
    std::string TextOf(Step::StepGraphItems item, float value) { return Lane().ValueText(item, value).StdString(); }
    static std::string Pan(float value)
    {
        VString out;
        // The expected text comes from the provider itself, here and in the two helpers below. The
        // table thus checks that the lane chooses this provider and hands it the right value, not
        // how the provider words it.
        VCtrl::ToolTipPanProvider::GetToolTipText(VString(""), value, out);
        return out.StdString();
    }
    static std::string Fine(float value)
    {
        VString out;
        ToolTipFinePitchProvider::GetToolTipText(VString(""), value, VString(" cents"), out);
        return out.StdString();
    }
    static std::string Level(float value)
    {
        VString out;
        VCtrl::ToolTipDBUnityProvider::GetToolTipText(VString(""), value, out);
        return out.StdString();
    }
    // A method of its own so that it can run twice, under the default locale and under one with a
    // decimal comma.
    void ExpectTheTable()
    {
        struct Row
        {
            Step::StepGraphItems item;
            float value;
            std::string text;
        };
        // Some rows worked out: Volume 0.5 x 127 = 63.5, cut to 63; Shift (0.75 - 0.5) x 2 =
        // +0.50; PitchCoarse 0.25 x 24 = +6. Octave 0.3125 is -1.5 and reads -2, which agrees with
        // the two marks the lane draws for it.
        const std::vector<Row> rows = {
            {Step::Volume, 0.5f, "63"},
            {Step::Volume, 1.0f, "127"},
            {Step::Pan, 0.5f, Pan(0.5f)},
            {Step::Pan, 0.25f, Pan(0.25f)},
            {Step::Repeats, 0.5f, "4 repeats"},
            {Step::Shift, 0.75f, "+0.50 step"},
            {Step::Shift, 0.25f, "-0.50 step"},
            {Step::Reverse, 0.0f, "Forward"},
            {Step::Reverse, 0.5f, "Reversed"},
            {Step::Octave, 0.3125f, "-2 oct"},
            {Step::Octave, 0.75f, "+2 oct"},
            {Step::PitchCoarse, 0.75f, "+6 st"},
            {Step::PitchFine, 0.75f, Fine(0.75f)},
            {Step::StartPoint, 0.25f, "-50%"},
            {Step::StartPoint, 0.75f, "+50%"},
            {Step::Duration, 0.5f, "050%"},
            {Step::FilterResonance, 0.07f, "007%"},
            {Step::FilterDrive, 1.0f, "100%"},
            {Step::Probability, 0.25f, "025%"},
            {Step::Fx3Mix, 0.5f, "050%"},
            {Step::Link, 1.0f, ""},
            {Step::LoopStart, 0.3f, ""},
            {Step::LoopEnd, 0.3f, ""},
            {Step::FilterCutoff, 0.75f, "+50%"},
            {Step::Send2, 0.5f, "+00%"},
            {Step::AmpEnvelopeAttack, 0.0f, "-100%"},
            {Step::FreeEnvelopeReleaseCurve, 1.0f, "+100%"},
            {Step::ForcedLayer, 0.0f, "Unforced"},
            {Step::ForcedLayer, 0.3f, "Layer 2"},
            {Step::Fx1Active, 0.0f, "As Effect"},
            {Step::Fx1Active, 0.5f, "Active"},
            {Step::Fx6Active, 1.0f, "Inactive"},
            {Step::Fx2OutputLevel, 0.5f, Level(0.5f)},
            {Step::Fx4Param3, 0.5f, "050%"}, // no effect in the slot
            {Step::FilterAlgorithm, 0.0f, "As layer setup"},
            {Step::FilterAlgorithm, 0.25f, StateVariableFilter::ToString(StateVariableFilter::FilterMode(1))},
        };
        for (const Row& row : rows)
            EXPECT_EQ(TextOf(row.item, row.value), row.text) << Step::ToString(row.item) << " " << row.value;
    }
};

TEST_F(GraphToolTip, EveryRowOfTheValueTextTable) { ExpectTheTable(); }

TEST_F(GraphToolTip, TheTextTheStepAndTheAnchorAndItsFailures)
{
    MakeLanes({{kTrack, Step::Shift}});
    SetValues(Step::Shift, {0.5f, 0.75f});
    // Steps count from 1 in the text, so step index 1 reads as step 2.
    EXPECT_EQ(ToolTip(1), Step::ToString(Step::Shift) + ": step 2 to +0.50 step");
    Lane().SetGraphItem(Step::Volume);
    EXPECT_EQ(ToolTip(3), Step::ToString(Step::Volume) + ": step 4 to 127");
    // The box is centred on the mouse.
    VString text;
    // The 5 and 7 are there to be overwritten: x is computed from the mouse and the lane, y
    // becomes 0, and the size of 80 by 20 is kept.
    TRect<int> rect(5, 7, 80, 20);
    const TPoint<int> mouse(200, 13);
    Lane().GetToolTipText(VCtrl::CToolTipProviderRequest(VObjectRef<VCtrl::Ctrl>(&Lane()), mouse, 0, 0), text, rect);
    EXPECT_EQ(rect, TRect<int>(200 - Lane().X() - Lane().Width() / 2, 0, 80, 20));
    // A muted track's lane still says its values.
    TrackOf(kTrack).SetMuteStatus(true);
    EXPECT_EQ(ToolTip(3), Step::ToString(Step::Volume) + ": step 4 to 127");
    TrackOf(kTrack).SetMuteStatus(false);
    // No hover step: nothing.
    Drive().Move({Lane().AbsoluteOffset().x + 16 * 20 + 8, Lane().AbsoluteOffset().y + 5});
    EXPECT_EQ(Lane().GetHoverStep(), -1);
    // The old text shows that the lane empties the string and does not merely leave it as it was.
    text = VString("old");
    Lane().GetToolTipText(VCtrl::CToolTipProviderRequest(VObjectRef<VCtrl::Ctrl>(&Lane()), mouse, 0, 0), text, rect);
    EXPECT_EQ(text.StdString(), "");
    // A hover step beyond the steps shows step 1.
    // (The step editor shortened the areas under a resting mouse.)
    SetValues(Step::Volume, {0.5f});
    Drive().Move(At(12, 10));
    EXPECT_EQ(Lane().GetHoverStep(), 12);
    auto fewer = std::make_shared<std::vector<GraphicsRect>>(Lane().GetStepAreas()->begin(),
                                                             Lane().GetStepAreas()->begin() + 8);
    // New areas do not move the mouse, so the hover step stays 12 although there are now just 8
    // steps.
    Lane().SetStepAreas(fewer);
    Lane().GetToolTipText(VCtrl::CToolTipProviderRequest(VObjectRef<VCtrl::Ctrl>(&Lane()), mouse, 0, 0), text, rect);
    EXPECT_EQ(text.StdString(), Step::ToString(Step::Volume) + ": step 1 to 63");
    // No track: nothing.
    const auto loose = VFoundation::MakeRef<Graph>(3u);
    text = VString("old");
    loose->GetToolTipText(VCtrl::CToolTipProviderRequest(VObjectRef<VCtrl::Ctrl>(loose.get()), mouse, 0, 0), text,
                          rect);
    EXPECT_EQ(text.StdString(), "");
}

TEST_F(GraphToolTip, AnEffectParameterSaysItsEffectiveSetting)
{
    VObjectRef<Effect> effect = VFoundation::MakeRef<Effect>(m_torva->GetSongInfo());
    effect->SetEffect(Effect::kGain, m_torva->GetSongInfo(), true);
    // The slot is counted from 0 here and from 1 in the item names: slot 1 belongs to Fx2.
    ASSERT_TRUE(m_torva->SendMessageToSynth(MT::e_setEffect, EngineIndex(), static_cast<int>(kTrack), -1, -1, -1, -1,
                                            SValue(1), SValue(effect.get()), {}));
    Settle();
    const VObjectRef<Effect> seated = m_torva->GetEffect(EngineIndex(), static_cast<int>(kTrack), -1, 1);
    ASSERT_TRUE(seated);
    SString expected;
    // The effective setting is the effect's own parameter scaled by the step's value, here half of
    // it.
    seated->GetStringParameter(0, expected, seated->GetParameter(0, Defines::ActualParameter) * 0.5f);
    // With an empty string the comparison below would no longer show that the effect's text is
    // used.
    ASSERT_FALSE(expected.IsEmpty());
    EXPECT_EQ(TextOf(Step::Fx2Param1, 0.5f), "050%\nEffective: " + expected.StdString());
    EXPECT_EQ(TextOf(Step::Fx3Param1, 0.5f), "050%") << "an empty slot";
}

TEST_F(GraphToolTip, TheFilterTextsWithOneAndWithSeveralValidLayers)
{
    Pad& pad = PadOf(kTrack);
    Layer& first = KitTest::AddLayer(pad, 0);
    first.SetLayerParameter(Layer::FilterAlgorithm, 0.0f, Defines::ActualParameter); // SH-101: 22 modes
    // The third argument makes a layer without a valid audio file: the count below stays at 1.
    // Such a layer still gets its line in the text.
    Layer& empty = KitTest::AddLayer(pad, 3, false);
    empty.SetLayerParameter(Layer::FilterAlgorithm, 2.0f / 3.0f, Defines::ActualParameter); // MS-20
    ASSERT_EQ(pad.GetNumberOfLayersWithValidAudioFiles(), 1u);
    // For the SH-101 0.3 x 22 = 6.6 gives k = 6. k = 0 means the layer's own setup, so the mode is
    // k - 1: 5 for the SH-101 and 0 for the MS-20.
    const float value = 0.3f; // SH-101 k = 6, MS-20 k = 1
    const std::string sh = SH101Filter::ToString(SH101Filter::FilterMode(5));
    const std::string ms = MS20Filter::ToString(MS20Filter::FilterMode(0));
    EXPECT_EQ(TextOf(Step::FilterAlgorithm, value), sh + "\nLayer 4:" + ms);
    Layer& second = KitTest::AddLayer(pad, 5);
    second.SetLayerParameter(Layer::FilterAlgorithm, 1.0f, Defines::ActualParameter); // the shaper: k = 0
    ASSERT_EQ(pad.GetNumberOfLayersWithValidAudioFiles(), 2u);
    // With a second valid layer no single mode can head the text. It begins with a bare colon, and
    // each layer gets its own line, numbered from 1: layers 0, 3 and 5 read as 1, 4 and 6.
    EXPECT_EQ(TextOf(Step::FilterAlgorithm, value), ":\nLayer 1:" + sh + "\nLayer 4:" + ms + "\nLayer 6:As layer setup");
    EXPECT_EQ(ToolTip(0).rfind(Step::ToString(Step::Volume) + ": step 1 to ", 0), 0u);
}

TEST_F(GraphToolTip, TheSameTextsUnderACommaLocale)
{
    TorvaTest::ScopedGermanLocale german;
    // Without the locale the checks would repeat the default case and prove nothing, so the test
    // is skipped and not passed.
    if (!german.Ok()) GTEST_SKIP() << "no de_DE.UTF-8 locale on this machine";
    ExpectTheTable();
    MakeLanes({{kTrack, Step::Shift}});
    SetValues(Step::Shift, {0.75f});
    EXPECT_EQ(ToolTip(0), Step::ToString(Step::Shift) + ": step 1 to +0.50 step");
}

// --- Golden pictures ------------------------------------------------------------------------

TEST_F(GraphLane, GoldenLanes)
{
    // The last lane belongs to the next track, so the line drawn on it below does not alter the
    // Volume lane at the top, which shows the same item.
    MakeLanes({{kTrack, Step::Volume}, {kTrack, Step::Pan}, {kTrack, Step::Reverse}, {kTrack, Step::Link},
               {kTrack, Step::Repeats}, {kTrack, Step::Octave}, {kTrack + 1, Step::Volume}});
    // The steps are laid before the values are set, because switching a step off clears its Link.
    Lay(kTrack, "x.xxx.x.xxxx.x.x");
    const std::vector<float> ramp = {1.0f,  0.94f, 0.81f, 0.75f, 0.62f, 0.5f,  0.44f, 0.31f,
                                     0.25f, 0.12f, 0.06f, 0.3f,  0.55f, 0.8f,  0.9f,  0.7f};
    SetValues(Step::Volume, ramp);
    SetValues(Step::Pan, {0.5f, 0.7f, 0.9f, 1.0f, 0.9f, 0.7f, 0.5f, 0.3f, 0.1f, 0.0f, 0.1f, 0.3f, 0.5f, 0.6f, 0.4f, 0.5f});
    SetValues(Step::Reverse, {1, 0, 0, 1, 0, 0, 1, 0, 1, 1, 0, 0, 1, 0, 0, 0});
    SetValues(Step::Link, {0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 1, 1, 0, 0, 1, 0});
    // Repeats other than 0 clear Link: the two lanes take turns.
    SetValues(Step::Repeats, {0.15f, 0, 0, 0.45f, 0.6f, 0, 0.9f, 1.0f, 0.3f, 0, 0, 0, 0.75f, 0.6f, 0, 0.45f});
    SetValues(Step::Octave, {0.5f, 0.625f, 0.75f, 0.875f, 1.0f, 0.5f, 0.375f, 0.25f, 0.125f, 0.0f, 0.3125f, 0.5f,
                             0.6875f, 0.5f, 0.4375f, 0.5f});
    Lay(kTrack + 1, "xxxxxxxxxxxxxxxx");
    Settle();
    // A line being drawn on the last lane.
    Hold(kOption);
    Drive().Press(At(2, 4, 6));
    // The button stays down until the picture is taken, since the preview of the line disappears
    // with the release.
    Drive().Move(At(12, 34, 6));
    Settle();
    // 332 by 280 pixels: the 16 steps with the spare strip beside them, and seven lanes of 40.
    auto picture = PictureOfGrid(1.0f, 16 * 20 + 12, 7 * kHeight);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*picture, TORVA_GOLDEN_DIR "/pattern-editor", "lanes.png"));
    Drive().Release(At(12, 34, 6));
    Hold(0);
}

TEST_F(GraphMenu, GoldenLaneMenu)
{
    SetValues(Step::Volume, {1.0f, 0.8f, 0.6f, 0.4f, 0.2f, 0.4f, 0.6f, 0.8f});
    Lay(kTrack, "x.x.x.x.x.x.x.x.");
    Settle();
    const auto menu = ShowMenuAt(3);
    ASSERT_TRUE(menu);
    VCtrl::CtrlOptionMenu* insert = SubmenuNamed(*menu, "Insert");
    ASSERT_NE(insert, nullptr);
    // Making the item the target opens its submenu without choosing anything, so the picture shows
    // both menus.
    menu->SetTargetItem(ItemNamed(*menu, "Insert"));
    ASSERT_EQ(menu->GetOpenSubMenu(), insert);
    Settle();
    const TPoint<int> origin = Lane().AbsoluteOffset();
    const int width = 560;
    // Cut to what the root has below the lane's top, so that no pixel outside it is read.
    const int height = std::min(600, Root().Height() - origin.y);
    const auto root = TorvaTest::DrawRoot(Root(), origin.x + width, origin.y + height);
    ASSERT_TRUE(root);
    auto picture = VFoundation::MakeRef<VCtrl::VImage>(static_cast<unsigned>(width), static_cast<unsigned>(height));
    // Copies the part of the root that starts at the lane's top left corner, pixel by pixel. The
    // menus lie over the lane in the root and not inside it, so a picture of the lane alone would
    // miss them.
    for (unsigned y = 0; y < static_cast<unsigned>(height); ++y)
        for (unsigned x = 0; x < static_cast<unsigned>(width); ++x)
            picture->FillRect(x, y, 1, 1,
                              root->GetPixel(static_cast<unsigned>(origin.x) + x, static_cast<unsigned>(origin.y) + y));
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*picture, TORVA_GOLDEN_DIR "/pattern-editor", "lane-menu.png"));
    Close();
}

} // namespace
