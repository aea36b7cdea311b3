// The drawing scopes, asserted on the recording context's log and on the
// context's saved fields.
#include "Ctrl.h"
#include "GraphicsContextScopes.h"
#include "RecordingGraphicsContext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using VCtrl::Ctrl;
using VCtrl::GraphicsContext;
using VCtrl::TPoint;
using VCtrl::TRect;
using VCtrl::TestSupport::RecordingGraphicsContext;
using VFoundation::VObjectRef;
using Log = std::vector<std::string>;

namespace {

// The rect reads left, top, width, height, with the position counted inside the parent: {5, 6, 30,
// 40} later clips as 30 wide and 40 high.
VObjectRef<Ctrl> MakeControl(const TRect<int>& rect)
{
    VObjectRef<Ctrl> control(new Ctrl());
    control->SetRect(rect);
    return control;
}

TEST(GraphicsContextState, SavesAndPutsBackTheOffsetAndLocalUpdateRect)
{
    RecordingGraphicsContext context;
    context.SetOffset(3, 4);
    context.SetLocalUpdateRect({1, 2, 3, 4});
    {
        // The constructor saves and the destructor puts back, so the braces decide when the checks
        // further down see the old values again.
        VCtrl::GraphicsContextState state(context);
        EXPECT_EQ(context.GetStateDepth(), 1);
        context.SetOffset(30, 40);
        context.SetLocalUpdateRect({0, 0, 9, 9});
        {
            // Nothing changes inside this scope; it shows that states stack. It ends before the
            // outer one, so the log has two saves followed by two restores.
            VCtrl::GraphicsContextState inner(context);
            EXPECT_EQ(context.GetStateDepth(), 2);
        }
    }
    EXPECT_EQ(context.GetOffset(), TPoint<int>(3, 4));
    EXPECT_EQ(context.GetLocalUpdateRect(), TRect<int>(1, 2, 3, 4));
    EXPECT_EQ(context.GetLog(), (Log{"SaveState()", "SaveState()", "RestoreState()", "RestoreState()"}));
}

TEST(GraphicsLayerContext, DoesNothingWithinAMillionthOfOne)
{
    struct Case
    {
        float alpha;
        Log expected;
    };
    // 0.9999995 and 1.0000005 lie about 0.0000005 from one and must leave the log empty. 0.999 is
    // 0.001 away and gets a full layer, so the tolerance has to stay below that.
    const Case cases[] = {
        {0.9999995f, {}},
        {1.0000005f, {}},
        {0.5f, {"SaveState()", "BeginLayer(0.5)", "EndLayer(0.5)", "RestoreState()"}},
        {0.999f, {"SaveState()", "BeginLayer(0.999)", "EndLayer(0.999)", "RestoreState()"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.alpha);
        RecordingGraphicsContext context;
        {
            // The braces end the layer before the log is compared; without them EndLayer and
            // RestoreState would not be in it yet.
            VCtrl::GraphicsLayerContext layer(context, c.alpha);
        }
        EXPECT_EQ(context.GetLog(), c.expected);
        EXPECT_EQ(context.GetStateDepth(), 0);
    }
}

TEST(ClipRectContext, ExitThenTheDestructorEndsTheClipOnce)
{
    RecordingGraphicsContext context;
    {
        VCtrl::ClipRectContext clip(context, TRect<int>(1, 2, 3, 4));
        // The first Exit ends the clip and restores the state. The second one and the destructor
        // find nothing open, so this block adds one end and one restore to the log, not three.
        clip.Exit();
        clip.Exit();
    }
    {
        VCtrl::ClipRectContext clip(context, VCtrl::GraphicsRect(0.5f, 1.5f, 2, 3));
    }
    const VObjectRef<Ctrl> control = MakeControl({5, 6, 30, 40});
    {
        // Clips to the control's own area, counted from its own corner: the position (5, 6) drops
        // out and (0, 0, 30, 40) remains.
        VCtrl::ControlClipContext clip(context, control.get());
    }
    const std::string end[] = {"EndRectangularClipping()", "RestoreState()"};
    EXPECT_EQ(context.GetLog(), (Log{"SaveState()", "BeginRectangularClipping(1, 2, 3, 4, 0, 0)", end[0], end[1],
                                     "SaveState()", "BeginRectangularClipping(0.5, 1.5, 2, 3, 0, 0)", end[0], end[1],
                                     "SaveState()", "BeginRectangularClipping(0, 0, 30, 40, 0, 0)", end[0], end[1]}));
}

TEST(AutoGraphicsContextPath, ExitOnlyMarksThePathUntilTheNextSweep)
{
    RecordingGraphicsContext context;
    const VCtrl::SColour colour(1, 2, 3, 4);
    // A weak handle taken before Exit, since Exit empties the one in the path object. It keeps
    // nothing alive, so it tells whether the context still owns the path.
    std::weak_ptr<VCtrl::GraphicsContextPath> drawn;
    {
        VCtrl::AutoGraphicsContextPath path(context);
        drawn = path.m_path;
        VCtrl::AutoGraphicsContextPath copy(context, path, VCtrl::GraphicsTransform());
        EXPECT_EQ(context.GetPaths().size(), 2u);
        context.DrawPath(path.m_path, colour, 1.0f, GraphicsContext::kLineStyleSolid);
        path.Exit();
        EXPECT_TRUE(path.m_path.expired());
        // Still there for what was drawn with it.
        ASSERT_FALSE(drawn.expired());
        EXPECT_TRUE(drawn.lock()->NeedsDeletion());
        EXPECT_FALSE(copy.m_path.lock()->NeedsDeletion());
    }
    // Both scopes have ended, yet the count is unchanged: ending a scope takes nothing off the
    // list. Uninitialize is what empties it.
    EXPECT_EQ(context.GetPaths().size(), 2u);
    context.Uninitialize();
    EXPECT_TRUE(context.GetPaths().empty());
    EXPECT_EQ(context.GetLog(), (Log{"DrawPath(0) rgba(1,2,3,4) w=1 s=0"}));

    // A path the context already dropped: Exit changes nothing.
    VCtrl::AutoGraphicsContextPath path(context);
    const auto kept = context.CreateGraphicsPath();
    // Destroy removes the path while the scope still refers to it, which leaves the scope's handle
    // expired. Exit must cope with that and must not mark the neighbouring path instead.
    context.Destroy(path.m_path);
    path.Exit();
    ASSERT_EQ(context.GetPaths().size(), 1u);
    EXPECT_FALSE(kept.lock()->NeedsDeletion());

    // On the base class the transformed form holds an expired handle.
    GraphicsContext base;
    VCtrl::AutoGraphicsContextPath source(base);
    VCtrl::AutoGraphicsContextPath transformed(base, source.m_path, VCtrl::GraphicsTransform());
    EXPECT_TRUE(transformed.m_path.expired());
}

TEST(ShadowContext, NeverEnteredWithoutTheStyleOptionOrAMap)
{
    RecordingGraphicsContext context;
    VCtrl::ShadowMap map;
    const VObjectRef<Ctrl> plain = MakeControl({0, 0, 10, 10});
    const VObjectRef<Ctrl> styledOff = MakeControl({0, 0, 10, 10});
    VObjectRef<VCtrl::CtrlStyle> off(new VCtrl::CtrlStyle());
    off->SetAttribute(VCtrl::CtrlStyle::optDrawShadow, false);
    styledOff->SetStyle(off);
    const VObjectRef<Ctrl> styledOn = MakeControl({0, 0, 10, 10});
    VObjectRef<VCtrl::CtrlStyle> on(new VCtrl::CtrlStyle());
    on->SetAttribute(VCtrl::CtrlStyle::optDrawShadow, true);
    styledOn->SetStyle(on);
    {
        // Each of these lacks one thing: a style set on the control, the option turned on, a map,
        // a control. In noMap the option is on, so the null map alone holds the shadow back. Exit
        // and the destructors must add nothing for a scope that was never entered.
        VCtrl::ShadowContext none(context, plain.get(), &map);
        VCtrl::ShadowContext falseOption(context, styledOff.get(), &map);
        VCtrl::ShadowContext noMap(context, styledOn.get(), nullptr);
        VCtrl::ShadowContext noControl(context, nullptr, &map);
        none.Exit();
    }
    EXPECT_TRUE(context.GetLog().empty());
    EXPECT_FALSE(context.IsShadowActive());
}

// A parent of 100 x 100 at the context's origin.
class ChildDraw : public ::testing::Test
{
protected:
    // The parent sits at the origin, so the absolute and the local update rect start equal. The
    // offset is not zero, which tells a sum from a plain assignment: entering the child gives 3 +
    // 10 and 4 + 20.
    void SetUp() override
    {
        parent = MakeControl({0, 0, 100, 100});
        child = MakeControl({10, 20, 30, 40});
        context.SetAbsoluteUpdateRect({0, 0, 100, 100});
        context.SetLocalUpdateRect({0, 0, 100, 100});
        context.SetOffset(3, 4);
    }

    void ExpectRestored()
    {
        EXPECT_EQ(context.GetOffset(), TPoint<int>(3, 4));
        EXPECT_EQ(context.GetLocalUpdateRect(), TRect<int>(0, 0, 100, 100));
        EXPECT_EQ(context.GetAbsPosition(), TPoint<int>(0, 0));
        EXPECT_EQ(context.GetStateDepth(), 0);
    }

    RecordingGraphicsContext context;
    VObjectRef<Ctrl> parent;
    VObjectRef<Ctrl> child;
};

TEST_F(ChildDraw, AChildOutsideTheUpdateRegionIsEnteredOnlyWhenForced)
{
    // The child covers x 10 to 40 and y 20 to 60, while this region begins at (60, 70), so they
    // share nothing.
    context.SetAbsoluteUpdateRect({60, 70, 10, 10});
    for (bool clips : {false, true})
    {
        SCOPED_TRACE(clips);
        parent->SetClipChildren(clips);
        context.ClearLog();
        VCtrl::ChildDrawContext scope(context, child.get(), parent.get());
        // A refused Enter must leave the context untouched, with no SaveState and no field moved.
        // The same scope can still be entered afterwards.
        EXPECT_FALSE(scope.Enter(false));
        EXPECT_TRUE(context.GetLog().empty());
        ExpectRestored();

        ASSERT_TRUE(scope.Enter(true));
        // The empty share starts as zeros and is moved into the child's coordinates: 0 - 10 and 0
        // - 20, with no width or height.
        EXPECT_EQ(context.GetLocalUpdateRect(), TRect<int>(-10, -20, 0, 0));
        EXPECT_EQ(context.GetOffset(), TPoint<int>(13, 24));
        EXPECT_EQ(context.GetAbsPosition(), TPoint<int>(10, 20));
        // The empty share clipped against the child's own area is all zero.
        const std::string clip = clips ? "BeginRectangularClipping(0, 0, 0, 0, 13, 24)"
                                       : "BeginRectangularClipping(-10, -20, 0, 0, 13, 24)";
        EXPECT_EQ(context.GetLog(), (Log{"SaveState()", clip}));
        EXPECT_FALSE(scope.Enter(true)); // once while entered
        scope.Exit();
        scope.Exit();
        EXPECT_EQ(context.GetLog().size(), 4u);
        ExpectRestored();
    }
}

TEST_F(ChildDraw, AChildHalfOutsideItsParentGetsOnlyTheInsidePart)
{
    child->SetRect({80, 10, 40, 20});
    for (bool clips : {false, true})
    {
        SCOPED_TRACE(clips);
        parent->SetClipChildren(clips);
        context.ClearLog();
        {
            VCtrl::ChildDrawContext scope(context, child.get(), parent.get());
            ASSERT_TRUE(scope.Enter(false));
            // The child spans x 80 to 120 but the parent ends at 100, which leaves 20 of its 40 in
            // width; y 10 to 30 fits whole. Seen from the child's corner that is (0, 0, 20, 20),
            // whether or not the parent clips its children.
            EXPECT_EQ(context.GetLocalUpdateRect(), TRect<int>(0, 0, 20, 20));
            EXPECT_EQ(context.GetOffset(), TPoint<int>(83, 14));
        }
        EXPECT_EQ(context.GetLog(), (Log{"SaveState()", "BeginRectangularClipping(0, 0, 20, 20, 83, 14)",
                                         "EndRectangularClipping()", "RestoreState()"}));
        ExpectRestored();
    }
}

TEST_F(ChildDraw, TheLayerEndsWithTheAlphaAtExit)
{
    child->SetAlpha(0.5f);
    {
        VCtrl::ChildDrawContext scope(context, child.get(), parent.get());
        ASSERT_TRUE(scope.Enter(false));
        // Changing the alpha while entered shows when it is read: BeginLayer has already used 0.5,
        // while EndLayer takes the control's value at exit.
        child->SetAlpha(0.25f);
    }
    // The layer opens before the clip and closes after it, so the two stay nested.
    EXPECT_EQ(context.GetLog(), (Log{"SaveState()", "BeginLayer(0.5)", "BeginRectangularClipping(0, 0, 30, 40, 13, 24)",
                                     "EndRectangularClipping()", "EndLayer(0.25)", "RestoreState()"}));
    ExpectRestored();

    // Null controls are never entered.
    VCtrl::ChildDrawContext noChild(context, nullptr, parent.get());
    VCtrl::ChildDrawContext noParent(context, child.get(), nullptr);
    EXPECT_FALSE(noChild.Enter(true));
    EXPECT_FALSE(noParent.Enter(true));
}

TEST_F(ChildDraw, NestedScopesMoveDownAndRestoreEachLevel)
{
    context.SetAbsoluteUpdateRect({0, 0, 40, 50});
    child->SetRect({10, 20, 100, 100});
    const VObjectRef<Ctrl> grandchild = MakeControl({5, 5, 50, 50});
    {
        VCtrl::ChildDrawContext outer(context, child.get(), parent.get());
        ASSERT_TRUE(outer.Enter(false));
        // (10, 20, 100, 100) inside the 100 x 100 parent and the update region.
        EXPECT_EQ(context.GetLocalUpdateRect(), TRect<int>(0, 0, 30, 30));
        EXPECT_EQ(context.GetOffset(), TPoint<int>(13, 24));
        EXPECT_EQ(context.GetAbsPosition(), TPoint<int>(10, 20));
        {
            VCtrl::ChildDrawContext inner(context, grandchild.get(), child.get());
            ASSERT_TRUE(inner.Enter(false));
            // The grandchild starts at (5, 5) in the child, so 30 - 5 leaves 25 each way. The
            // offset and the absolute position grow by the same 5: 13 to 18 and 24 to 29, 10 to 15
            // and 20 to 25.
            EXPECT_EQ(context.GetLocalUpdateRect(), TRect<int>(0, 0, 25, 25));
            EXPECT_EQ(context.GetOffset(), TPoint<int>(18, 29));
            EXPECT_EQ(context.GetAbsPosition(), TPoint<int>(15, 25));
            EXPECT_EQ(context.GetStateDepth(), 2);
        }
        // Leaving the inner scope brings back the outer scope's values, not those from SetUp.
        EXPECT_EQ(context.GetLocalUpdateRect(), TRect<int>(0, 0, 30, 30));
        EXPECT_EQ(context.GetOffset(), TPoint<int>(13, 24));
        EXPECT_EQ(context.GetAbsPosition(), TPoint<int>(10, 20));
    }
    ExpectRestored();
}

} // namespace
