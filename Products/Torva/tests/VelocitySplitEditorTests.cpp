// The velocity range editor alone on the real editor's root: its drag rules
// at a width where a pixel is one velocity and at one where it is not, the
// resize, the tooltips and its picture.

#include "EditorPageBench.h"

#include "CToolTipProviderRequest.h"
#include "CtrlEvent.h"
#include "CtrlPanel.h"
#include "CtrlStyle.h"
#include "GoldenImage.h"
#include "OffscreenGraphicsContext.h"
#include "VelocitySplitEditor.h"

#include <array>
#include <cmath>

namespace TorvaTest {
namespace {

using VCtrl::TPoint;
using VFoundation::SString;
using VFoundation::VObjectRef;
using Positions = std::array<float, 4>;

// Handles are 8 pixels high, the fades in the top rows 0 to 7 and the lowest and highest in the
// bottom rows 16 to 23. That leaves rows 8 to 15 free, so a press at y 12 meets no handle and
// takes the whole range.
constexpr int kHeight = 24;
const TPoint<int> kOrigin{120, 140};

// Hosts editors on the bench's root and counts what they send. The two counters are shared by the
// editors of one test, so a test that hosts several resets them before it counts.
class VelocitySplitEditorTest : public EditorPageBench
{
protected:
    // The listeners capture this fixture, so the editors come off their parents and are released
    // before the base takes its root down.
    void TearDown() override
    {
        // A test may already have removed its editor, as the drag test does after each case; one
        // without a parent is passed over.
        for (auto& editor : m_editors)
            if (editor && editor->GetParent()) editor->GetParent()->RemoveChild(editor.get());
        m_editors.clear();
        EditorPageBench::TearDown();
    }
    // An editor on the root over the pages, in the pack's style, at kOrigin.
    VelocitySplitEditor& Host(int width, const TPoint<int>& origin = kOrigin, VCtrl::Ctrl* parent = nullptr)
    {
        VObjectRef<VelocitySplitEditor> editor = VelocitySplitEditor::NewTyped();
        EXPECT_TRUE(editor->Init(0, VCtrl::TRect<int>(origin.x, origin.y, width, kHeight), parent ? parent : &Root(),
                                 nullptr));
        editor->SetStyle(VCtrl::CtrlStyle::FindStyleWithName(SString("VSplitStyle")));
        editor->SetDisplayName(SString("Layer 1"));
        if (!parent)
        {
            // The sort applies the new order at once; without it the pages could still lie above
            // the editor and take its mouse events.
            editor->SetZOrder(30000);
            Root().SortChildrenByZOrder(false);
        }
        editor->SetListener(VCtrl::CtrlEvent::eValueChanged, [this](const VCtrl::CtrlEvent&) { ++m_changes; });
        editor->SetListener(VCtrl::CtrlEvent::eMouseLButtonDown, [this](const VCtrl::CtrlEvent&) { ++m_presses; });
        // This reference keeps the editor alive, so the plain reference returned below stays valid
        // until TearDown, even after a test removes the editor from the root.
        m_editors.push_back(editor);
        return *editor;
    }
    // The driver works in root coordinates, while the tests count from the editor's own top left
    // corner.
    static TPoint<int> Point(const VelocitySplitEditor& editor, int x, int y)
    {
        const TPoint<int> o = editor.AbsoluteOffset();
        return {o.x + x, o.y + y};
    }
    // The positions are fractions of a pixel: a velocity v sits at v * (width - 8) / 127, so 20 is
    // at 20.0 for width 135 and at 30.236 for width 200.
    static Positions Xs(const VelocitySplitEditor& e)
    {
        return {e.GetHandleX(0), e.GetHandleX(1), e.GetHandleX(2), e.GetHandleX(3)};
    }
    static std::array<int, 4> Velocities(const VelocitySplitEditor& e)
    {
        std::array<int, 4> v{};
        e.GetVelocityScaledParameters(v[0], v[1], v[2], v[3]);
        return v;
    }
    static std::string Tip(VelocitySplitEditor& e)
    {
        VFoundation::VString text;
        // An arbitrary rectangle that no layout would give, so that a write to it by the editor
        // shows in the check below.
        VCtrl::TRect<int> rect(1, 2, 3, 4);
        e.GetToolTipText(VCtrl::CToolTipProviderRequest(VObjectRef<VCtrl::Ctrl>(&e), {}, 0, 0), text, rect);
        EXPECT_EQ(rect, VCtrl::TRect<int>(1, 2, 3, 4)) << "the rectangle is left alone";
        return text.StdString();
    }

    std::vector<VObjectRef<VelocitySplitEditor>> m_editors;
    int m_changes = 0;
    int m_presses = 0;
};

// Each drag starts from the velocities 20, 40, 80, 100 unless given; the
// press point and the moves are in the editor's own pixels; after each move
// the four handle positions, after the release the velocities read back.
struct DragCase
{
    const char* name;
    int width;
    // In handle order: lowest, low fade, high fade, highest. The positions and the velocities read
    // back use the same order.
    std::array<int, 4> start;
    // A press a few pixels inside a handle keeps that distance while dragging: pressed at 24 with
    // the handle at 20, a move to 14 puts it at 10, not at 14.
    TPoint<int> press;
    int grabbed; // -1: the whole range
    // Only x changes; y stays that of the press. There must be at least one move, because the
    // release is made at the last one.
    std::vector<int> moves;
    // Read by the index of the move, so it needs one entry for each.
    std::vector<Positions> after;
    std::array<int, 4> velocities;
};

TEST_F(VelocitySplitEditorTest, DragsOfEachHandleAndOfTheWholeRangeFollowTheRulesAtBothWidths)
{
    constexpr std::array<int, 4> kStart{20, 40, 80, 100};
    // Moves add to the last state, not to the press. In the first case the pointer at -30 counts
    // as 0, so the next move to 64 puts the handle at 64, not 60. The highest at 200 goes from
    // 188.976 to 196.976 with a move of 8; its overshoot of 4.976 becomes 5, and the high fade
    // lands on 181.417 + 8 - 5 = 184.417. The whole range shifts by whole pixels, so at 200 it
    // stops at 191.181, 40 pixels from its start, and not at 192.
    const DragCase cases[] = {
        // W = 135: one pixel is one velocity.
        {"lowest carries its fade, takes it to 0 at the left edge, stops left of the high fade", 135, kStart, {24, 20}, 0,
         {14, -30, 64, 104},
         {{10, 30, 80, 100}, {0, 0, 80, 100}, {64, 64, 80, 100}, {79, 79, 80, 100}},
         {79, 79, 80, 100}},
        {"low fade stops one pixel left of the high fade and never left of the lowest", 135, kStart, {44, 4}, 1,
         {64, 134, 0},
         {{20, 60, 80, 100}, {20, 79, 80, 100}, {20, 20, 80, 100}},
         {20, 20, 80, 100}},
        {"high fade stops at the highest and one pixel right of the low fade", 135, kStart, {84, 4}, 2, {104, 150, 0},
         {{20, 40, 100, 100}, {20, 40, 100, 100}, {20, 40, 41, 100}},
         {20, 40, 41, 100}},
        {"highest past the right end takes its overshoot off the high fade", 135, kStart, {104, 20}, 3, {124, 135, 60},
         {{20, 40, 100, 120}, {20, 40, 107, 127}, {20, 40, 41, 52}},
         {20, 40, 41, 52}},
        {"highest far left stops right of the low fade with the high fade between", 135, kStart, {104, 20}, 3, {0},
         {{20, 40, 41, 41}},
         {20, 40, 41, 41}},
        {"whole range past both ends keeps its shape", 135, kStart, {60, 12}, -1, {90, 0},
         {{47, 67, 107, 127}, {0, 20, 60, 80}},
         {0, 20, 60, 80}},
        // W = 200: 192 pixels for 127 velocities.
        {"lowest at 200", 200, kStart, {34, 20}, 0, {24, -5, 100, 180},
         {{20.236f, 50.472f, 120.945f, 151.181f}, {0, 0, 120.945f, 151.181f}, {100, 100, 120.945f, 151.181f},
          {119.945f, 119.945f, 120.945f, 151.181f}},
         {79, 79, 80, 100}},
        {"low fade at 200", 200, kStart, {64, 4}, 1, {100, 200},
         {{30.236f, 96.472f, 120.945f, 151.181f}, {30.236f, 119.945f, 120.945f, 151.181f}},
         {20, 79, 80, 100}},
        {"high fade at 200", 200, kStart, {124, 4}, 2, {150, 200, 0},
         {{30.236f, 60.472f, 146.945f, 151.181f}, {30.236f, 60.472f, 151.181f, 151.181f},
          {30.236f, 60.472f, 61.472f, 151.181f}},
         {20, 40, 41, 100}},
        // An overshoot of 4.976 pixels takes 5 off the high fade (4 would read 123).
        {"highest's overshoot rounds half away from zero", 200, {20, 120, 120, 125}, {192, 20}, 3, {200},
         {{30.236f, 181.417f, 184.417f, 192}},
         {20, 120, 122, 127}},
        {"highest onto its neighbours at 200", 200, kStart, {155, 20}, 3, {190, 200, 20},
         {{30.236f, 60.472f, 155.945f, 186.181f}, {30.236f, 60.472f, 161.945f, 192}, {30.236f, 60.472f, 61.472f, 61.472f}},
         {20, 40, 41, 41}},
        {"whole range at 200", 200, kStart, {90, 12}, -1, {150, -40},
         {{70.236f, 100.472f, 160.945f, 191.181f}, {0.236f, 30.472f, 90.945f, 121.181f}},
         {0, 20, 60, 80}},
    };
    for (const DragCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        VelocitySplitEditor& editor = Host(c.width);
        editor.DoUpdateToMatchLayer(c.start[0], c.start[1], c.start[2], c.start[3]);
        // Cleared after the start values are set, so that neither the previous case's release nor
        // the set-up counts here.
        m_changes = 0;
        m_presses = 0;
        Drive().Press(Point(editor, c.press.x, c.press.y));
        EXPECT_EQ(m_presses, 1) << "the base's press event";
        EXPECT_TRUE(editor.IsDragging());
        EXPECT_EQ(editor.GetGrabbedHandle(), c.grabbed);
        // A grabbed handle of -1 means two things, no drag or a drag of the whole range; this flag
        // tells them apart.
        EXPECT_EQ(editor.IsDraggingWholeRange(), c.grabbed < 0);
        for (size_t step = 0; step < c.moves.size(); ++step)
        {
            SCOPED_TRACE(step);
            Drive().Move(Point(editor, c.moves[step], c.press.y));
            const Positions xs = Xs(editor);
            // The table holds positions rounded to three decimals, hence a tolerance instead of
            // equality.
            for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(xs[k], c.after[step][k], 2e-3f) << "handle " << k;
        }
        EXPECT_EQ(m_changes, 0) << "nothing while dragging";
        // Released where the last move ended, so the release adds no travel of its own.
        Drive().Release(Point(editor, c.moves.back(), c.press.y));
        EXPECT_EQ(m_changes, 1) << "one value change at the release";
        EXPECT_FALSE(editor.IsDragging());
        EXPECT_EQ(editor.GetGrabbedHandle(), -1);
        // Positions between two velocities are rounded: 119.945 at width 200 is 79.34 and reads
        // 79, and 61.472 is 40.66 and reads 41.
        EXPECT_EQ(Velocities(editor), c.velocities);
        // The next case puts its editor on the same spot with the same order, so this one must be
        // gone or it could take the press. The fixture still holds a reference.
        Root().RemoveChild(&editor);
    }
}

TEST_F(VelocitySplitEditorTest, OnePixelOneVelocityPlacesTheHandlesAndAClickStillNotifiesOnce)
{
    VelocitySplitEditor& editor = Host(135);
    editor.DoUpdateToMatchLayer(0, 0, 127, 127);
    // Exact equality is possible here because 135 - 8 is 127 and the scale is exactly one.
    EXPECT_EQ(Xs(editor), (Positions{0, 0, 127, 127}));
    EXPECT_FLOAT_EQ(editor.GetHandleRect(0).y, kHeight - 8.0f);
    EXPECT_FLOAT_EQ(editor.GetHandleRect(1).y, 0.0f);
    EXPECT_FLOAT_EQ(editor.GetHandleRect(2).y, 0.0f);
    EXPECT_FLOAT_EQ(editor.GetHandleRect(3).y, kHeight - 8.0f);
    EXPECT_EQ(Tip(editor), "Layer 1: 000 | 000 | 127 | 127");
    Drive().Click(Point(editor, 60, 12));
    // The release notifies even though no value changed, so a listener can't take the event as
    // proof of a new split.
    EXPECT_EQ(m_changes, 1);
    EXPECT_EQ(Velocities(editor), (std::array<int, 4>{0, 0, 127, 127}));
}

TEST_F(VelocitySplitEditorTest, AResizeKeepsTheVelocities)
{
    VelocitySplitEditor& editor = Host(200);
    editor.DoUpdateToMatchLayer(13, 37, 90, 111);
    // One editor goes through the sizes in turn, so any rounding would add up. At width 77 only 69
    // pixels carry 127 velocities, and the split must still come back whole.
    for (const auto& [w, h] : {std::pair{135, 24}, std::pair{611, 40}, std::pair{77, 12}, std::pair{200, 24}})
    {
        SCOPED_TRACE(w);
        editor.SetRect(kOrigin.x, kOrigin.y, w, h);
        EXPECT_EQ(Velocities(editor), (std::array<int, 4>{13, 37, 90, 111}));
        EXPECT_FLOAT_EQ(editor.GetHandleRect(0).y, static_cast<float>(h - 8));
        EXPECT_FLOAT_EQ(editor.GetHandleRect(3).y, static_cast<float>(h - 8));
    }
}

TEST_F(VelocitySplitEditorTest, TheTooltipInEachStateAndTheHoveredHandle)
{
    VelocitySplitEditor& editor = Host(135);
    editor.DoUpdateToMatchLayer(5, 30, 90, 120);
    EXPECT_EQ(Tip(editor), "Layer 1: 005 | 030 | 090 | 120");
    const struct
    {
        TPoint<int> at;
        const char* text;
    } held[] = {
        {{9, 20}, "Layer 1: Low velocity 005"},
        {{34, 4}, "Layer 1: Low fade velocity 030"},
        {{94, 4}, "Layer 1: High fade velocity 090"},
        {{124, 20}, "Layer 1: High velocity 120"},
        {{60, 12}, "Layer 1: 005 | 030 | 090 | 120"},
    };
    // Each press lies inside its handle, such as 9 for the lowest at 5, and the release is at the
    // same point, so the values stay put for the next row.
    for (const auto& row : held)
    {
        SCOPED_TRACE(row.text);
        Drive().Press(Point(editor, row.at.x, row.at.y));
        EXPECT_EQ(Tip(editor), row.text);
        Drive().Release(Point(editor, row.at.x, row.at.y));
    }
    EXPECT_EQ(Tip(editor), "Layer 1: 005 | 030 | 090 | 120") << "idle again";

    // Moves without a button held change the hover only; the second one ends on the middle rows,
    // where there is no handle.
    Drive().Move(Point(editor, 94, 4));
    EXPECT_EQ(editor.GetHoveredHandle(), 2);
    Drive().Move(Point(editor, 60, 12));
    EXPECT_EQ(editor.GetHoveredHandle(), -1);
}

// A panel drawn as the root would draw it, its children with it.
VObjectRef<VCtrl::VImage> DrawPanel(VCtrl::Ctrl& panel, float scale = 1.0f)
{
    VCtrl::OffscreenGraphicsContext offscreen;
    const int w = panel.Width();
    const int h = panel.Height();
    // An empty reference stands for a failed drawing; the caller asserts on it before comparing.
    if (!offscreen.StartDrawing(static_cast<unsigned>(w), static_cast<unsigned>(h), scale, 0, 0)) return {};
    VCtrl::GraphicsContext& g = *offscreen.GetGraphicsContext();
    // Both update rectangles cover the panel in unscaled units, as the scale is given to
    // StartDrawing alone. A smaller one could leave parts undrawn.
    g.SetAbsoluteUpdateRect({0, 0, w, h});
    g.SetLocalUpdateRect({0, 0, w, h});
    panel.Draw(g);
    return offscreen.StopDrawing() ? offscreen.GetImage() : VObjectRef<VCtrl::VImage>();
}

TEST_F(VelocitySplitEditorTest, GoldenEnabledAndDisabled)
{
    // On the ground the split panel gives its editors.
    VObjectRef<VCtrl::CtrlPanel> ground = VCtrl::CtrlPanel::NewTyped();
    // Room for two editors of 300 by 24 with 8 pixels at the left, right and top: 8 + 300 + 8 is
    // 316, and the second ends at 36 + 24 = 60.
    ground->Init(0, VCtrl::TRect<int>(kOrigin.x, kOrigin.y, 316, 66), &Root(), nullptr);
    ground->SetStyle(VCtrl::CtrlStyle::FindStyleWithName(SString("ImportPanelStyle")));
    ground->SetZOrder(30000);
    Root().SortChildrenByZOrder(false);
    VelocitySplitEditor& on = Host(300, {8, 8}, ground.get());
    VelocitySplitEditor& off = Host(300, {8, 36}, ground.get());
    on.DoUpdateToMatchLayer(10, 40, 90, 120);
    // Both editors get the same split, so in the picture they differ by their state alone.
    off.DoUpdateToMatchLayer(10, 40, 90, 120);
    off.SetEnabled(false);
    Drive().Move(Point(on, static_cast<int>(on.GetHandleX(1)) + 3, 3));
    ASSERT_EQ(on.GetHoveredHandle(), 1);
    // The button stays down while both pictures are drawn, so that they show the grabbed handle.
    Drive().Press(Point(on, static_cast<int>(on.GetHandleX(3)) + 3, kHeight - 3));
    ASSERT_EQ(on.GetGrabbedHandle(), 3);
    for (float scale : {1.0f, 2.0f})
    {
        const VObjectRef<VCtrl::VImage> picture = DrawPanel(*ground, scale);
        ASSERT_TRUE(picture);
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*picture, std::string(TORVA_GOLDEN_DIR) + "/pad-editor",
                                                      scale == 1.0f ? "velocity-split-editor.png"
                                                                    : "velocity-split-editor@2x.png"));
    }
    // Ends the drag while the editor is still on the root, before its ground is removed.
    Drive().Release(Point(on, static_cast<int>(on.GetHandleX(3)) + 3, kHeight - 3));
    Root().RemoveChild(ground.get());
}

} // namespace
} // namespace TorvaTest
