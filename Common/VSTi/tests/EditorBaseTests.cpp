// The editor base: its root control and tooltip, the dialog overlay and its
// slide-in and slide-out animations, run on a user-interface tick driven by
// hand.
#include "CStaticTimer.h"
#include "PlatformHooks.h"
#include "SynthEditorBase.h"
#include "VSTiTestSupport.h"

#include <gtest/gtest.h>

using VCtrl::Ctrl;
using VCtrl::TRect;
using VFoundation::VObjectRef;

namespace {

// Runs each test on a fresh synth, editor and root, with a static clock that stands still between
// calls of Ticks. The clock is static because the timer takes a plain function pointer.
class EditorBase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The hand-driven clock starts from the timer's present time, so the switch makes no jump.
        s_clock = VCtrl::CStaticTimer::GetCurrentSystemTimeMs();
        VCtrl::CStaticTimer::SetClock(&Clock);
        m_synth = VObjectRef<TestSynth>(new TestSynth(nullptr));
        VObjectRef<VCtrl::CtrlRoot> root(new VCtrl::CtrlRoot(nullptr, {0, 0, 1000, 600}, nullptr));
        // The root reference is moved into the editor; from here on the root is reached through
        // GetRootControl.
        m_editor = new SynthEditorBase(m_synth.get(), nullptr, std::move(root));
        m_editor->Retain(); // the plug-in base releases it
    }
    // Null takes the fixture's clock out again. The members are destroyed after this, so the synth
    // and its editor go away without it.
    void TearDown() override { VCtrl::CStaticTimer::SetClock(nullptr); }

    // The caller's reference keeps the control alive after the overlay lets go of it, so a test
    // can still read its rectangle then. The position is zero because adding the dialog places it.
    VObjectRef<Ctrl> Dialog(int width, int height)
    {
        VObjectRef<Ctrl> control = VCtrl::CtrlPanel::NewTyped();
        control->Init(42, {0, 0, width, height}, nullptr);
        return control;
    }

    // Each pass one 1/30 s period later on the tick's clock, which the
    // root's animations are timed by.
    static double s_clock;
    static double Clock() { return s_clock; }
    static void Ticks(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            // The clock counts microseconds: 1e6 / 30 is 33,333 per pass, so Ticks(7) covers 233
            // ms. It moves on before the callbacks run, so that they see the new time.
            s_clock += 1e6 / 30.0;
            VCtrl::CStaticTimer::Get()->ProcessCallbackList();
        }
    }

    // Needs an overlay: GetDialogOverlay is null until the first dialog has been added.
    int OverlayAlpha() const
    {
        return m_editor->GetDialogOverlay()->GetEffectiveStyle()->GetColourAttribute(Ctrl::colFill).iAlpha();
    }

    VObjectRef<TestSynth> m_synth;
    // Not an owner: the pointer is good only as long as m_synth holds the plug-in.
    SynthEditorBase* m_editor = nullptr;
};
double EditorBase::s_clock = 0.0;

TEST_F(EditorBase, OwnsRootAndTooltipAndAttachesToThePlugin)
{
    EXPECT_EQ(m_synth->getEditor(), m_editor);
    EXPECT_EQ(m_synth->GetSynthEditor(), m_editor);
    EXPECT_EQ(m_editor->GetToolTip()->GetShowDelay(), 35);
    EXPECT_EQ(m_editor->GetRootControl()->GetToolTip(), m_editor->GetToolTip());
    EXPECT_EQ(m_editor->GetToolTip()->GetCtrlRootParent(), m_editor->GetRootControl());
    EXPECT_FLOAT_EQ(m_editor->GetScalingFactor(), 1.0f);
    EXPECT_STREQ(m_editor->ClassName(), "SynthEditorBase");

    // With neither a plug-in nor a root passed in, the editor makes a root and becomes its scaling
    // delegate.
    SynthEditorBase detached(nullptr, nullptr, {});
    EXPECT_EQ(detached.GetRootControl()->GetScalingDelegate(), &detached) << "a root made for it";
}

// A waiting tooltip in the editor's root appears after the editor's 35
// passes, not the tooltip's own 50, and shows below its control.
TEST_F(EditorBase, ItsRootsWaitingTooltipAppearsAfter35Ticks)
{
    VCtrl::CtrlRoot* root = m_editor->GetRootControl();
    VCtrl::CtrlToolTip* tip = m_editor->GetToolTip();
    VObjectRef<Ctrl> knob = Ctrl::NewTyped();
    knob->Init(7, {100, 100, 40, 40}, root);
    // The point lies inside the knob, which covers 100 to 140 on both axes.
    root->OnMouseMove({120, 120}, 0);
    ASSERT_EQ(root->GetHoverCtrl(), knob.get());
    root->SetToolTipText(VFoundation::VString("Gain"), knob.get(), false,
                         VCtrl::ICtrlToolTipProvider::kToolTipCentredBelow);
    ASSERT_TRUE(tip->IsToolTipPending());
    // Stopping at 34 and then adding one pass pins the delay exactly: a delay one pass shorter or
    // longer fails one of the two checks.
    Ticks(34);
    EXPECT_FALSE(tip->IsToolTipVisible());
    Ticks(1);
    EXPECT_TRUE(tip->IsToolTipVisible());
    // The knob's top edge at 100 plus its height of 40.
    EXPECT_EQ(tip->GetBox().y, 140);
    EXPECT_EQ(tip->GetParent(), root);
    tip->HideToolTip();
    root->RemoveChild(knob.get());
}

TEST_F(EditorBase, HostRectOpenAndClose)
{
    ERect* rect = nullptr;
    ASSERT_EQ(m_synth->Dispatch(effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->left, 0);
    EXPECT_EQ(rect->bottom, 600);
    EXPECT_EQ(rect->right, 1000);

    // Any non-null number serves as the window; the test only compares it and never reads through
    // it.
    void* window = reinterpret_cast<void*>(static_cast<uintptr_t>(0x3e00007));
    EXPECT_EQ(m_synth->Dispatch(effEditOpen, 0, 0, window), 1);
    EXPECT_EQ(m_editor->getSystemWindow(), window);
    // The temporary reference ends with this statement, so the overlay's child list is what keeps
    // the dialog until the editor closes.
    m_editor->AddDialogControl(Dialog(10, 10).get(), true);
    m_synth->Dispatch(effEditClose);
    EXPECT_EQ(m_editor->getSystemWindow(), nullptr);
    EXPECT_TRUE(m_editor->GetRootControl()->Children().empty()) << "the root control is uninitialised";
    EXPECT_FALSE(m_editor->IsDialogControlVisible());
}

TEST_F(EditorBase, DialogIsCentredOverADimmedOverlay)
{
    EXPECT_FALSE(m_editor->IsDialogControlVisible());
    // Odd sizes show how the halves are taken: 1000 / 2 - 201 / 2 = 400 and 600 / 2 - 101 / 2 =
    // 250, whereas (1000 - 201) / 2 would give 399 and (600 - 101) / 2 would give 249.
    VObjectRef<Ctrl> dialog = Dialog(201, 101);
    m_editor->AddDialogControl(dialog.get(), true);
    EXPECT_TRUE(m_editor->IsDialogControlVisible());
    EXPECT_EQ(dialog->GetRect(), TRect<int>(400, 250, 201, 101)) << "integer halves: 500 - 100, 300 - 50";
    EXPECT_EQ(dialog->GetParent(), m_editor->GetDialogOverlay());
    EXPECT_EQ(m_editor->GetDialogOverlay()->GetRect(), m_editor->GetRootControl()->GetRect());
    EXPECT_EQ(m_editor->GetDialogOverlay()->GetBoundsResizeMode(), 3);
    EXPECT_EQ(OverlayAlpha(), 180);
    EXPECT_FALSE(m_editor->GetDialogOverlay()->GetEffectiveStyle()->GetBoolAttribute(Ctrl::optDrawBorder));

    m_editor->AddDialogControl(dialog.get(), false);
    EXPECT_EQ(OverlayAlpha(), 0) << "not dimmed: transparent";
}

TEST_F(EditorBase, SecondDialogReplacesTheFirst)
{
    VObjectRef<Ctrl> first = Dialog(100, 100);
    VObjectRef<Ctrl> second = Dialog(50, 50);
    m_editor->AddDialogControl(first.get(), true);
    // No tick follows, so the checks below prove that the first dialog leaves at once, not when
    // the slide of the second ends.
    m_editor->AddDialogControlWithAnimation(second.get(), Ctrl::Top, 500, nullptr, true);
    ASSERT_EQ(m_editor->GetDialogOverlay()->Children().size(), 1u);
    EXPECT_EQ(m_editor->GetDialogOverlay()->Children()[0].get(), second.get());
    EXPECT_EQ(first->GetParent(), nullptr);
    EXPECT_EQ(m_editor->GetRootControl()->Children().size(), 1u) << "one overlay";
}

TEST_F(EditorBase, SlidesInFromEachEdgeAndOutAgain)
{
    // A start rectangle touches its edge from outside: -100 is minus the height, 600 the window's
    // height. A shown one touches it from inside: 600 - 100 = 500 and 1000 - 200 = 800. The other
    // axis stays centred, at 400 or 250.
    struct Case
    {
        Ctrl::AxisResizeEdge edge;
        TRect<int> start;
        TRect<int> shown;
    };
    // A 200 x 100 dialog in a 1000 x 600 window.
    const Case cases[] = {
        {Ctrl::Top, {400, -100, 200, 100}, {400, 0, 200, 100}},
        {Ctrl::Left, {-200, 250, 200, 100}, {0, 250, 200, 100}},
        {Ctrl::Bottom, {400, 600, 200, 100}, {400, 500, 200, 100}},
        {Ctrl::Right, {1000, 250, 200, 100}, {800, 250, 200, 100}},
    };
    // No curve (the progress itself) and the two curves the dialogs use.
    const SynthEditorBase::Curve curves[] = {nullptr, &VCtrl::AnimationCurves::Exponential,
                                             &VCtrl::AnimationCurves::Logarithmic};
    // All twelve runs share one editor, so each must end with the overlay detached and no
    // animation left, or the next starts from a wrong state.
    for (const SynthEditorBase::Curve& curve : curves)
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.edge);
        VObjectRef<Ctrl> dialog = Dialog(200, 100);
        m_editor->AddDialogControlWithAnimation(dialog.get(), c.edge, 500, curve, true);
        EXPECT_EQ(dialog->GetRect(), c.start);
        Ticks(7);
        if (!curve)
        {
            EXPECT_NE(dialog->GetRect(), c.start);
            EXPECT_NE(dialog->GetRect(), c.shown) << "half-way after 233 of 500 ms";
        }
        // Sixteen passes make 533 ms, which is past the 500 ms of the slide, so the last step must
        // land on the end rectangle and drop the animation.
        Ticks(9);
        EXPECT_EQ(dialog->GetRect(), c.shown) << "ends at its end rectangle";
        EXPECT_EQ(m_editor->GetRootControl()->AnimationCount(), 0u);

        // Focus is put on the dialog so that the check after the slide-out can show that it was
        // given up.
        m_editor->GetRootControl()->SetFocusCtrl(dialog.get());
        m_editor->RemoveDialogControlWithAnimation(dialog.get(), c.edge, 500, curve);
        Ticks(5);
        EXPECT_TRUE(m_editor->IsDialogControlVisible()) << "still sliding out";
        Ticks(11);
        EXPECT_EQ(dialog->GetRect(), c.start) << "leaves beside the edge it came from";
        EXPECT_FALSE(m_editor->IsDialogControlVisible());
        EXPECT_EQ(m_editor->GetRootControl()->GetFocusCtrl(), nullptr);
        EXPECT_TRUE(m_editor->GetDialogOverlay()->Children().empty());
    }
}

TEST_F(EditorBase, RemovingWithoutAShownDialogChangesNothing)
{
    VCtrl::CtrlRoot* root = m_editor->GetRootControl();
    // An unchanged count shows that nothing was asked to redraw.
    const int invalidations = root->InvalidationCount();
    m_editor->RemoveDialogControl();
    VObjectRef<Ctrl> dialog = Dialog(20, 20);
    m_editor->RemoveDialogControlWithAnimation(dialog.get(), Ctrl::Top, 500, nullptr);
    EXPECT_EQ(root->InvalidationCount(), invalidations);
    EXPECT_EQ(root->AnimationCount(), 0u);
    // The removals must not create the overlay either; the first added dialog does that.
    EXPECT_EQ(m_editor->GetDialogOverlay(), nullptr);

    m_editor->AddDialogControl(dialog.get(), true);
    m_editor->RemoveDialogControl();
    // Counted afresh, since the real removal before it may redraw. The overlay object now exists
    // but has no parent, which is a different case from the null overlay above.
    const int afterRemove = root->InvalidationCount();
    m_editor->RemoveDialogControl();
    m_editor->RemoveDialogControlWithAnimation(dialog.get(), Ctrl::Left, 500, nullptr);
    EXPECT_EQ(root->InvalidationCount(), afterRemove) << "a detached overlay is left alone";
    EXPECT_EQ(root->AnimationCount(), 0u);
    EXPECT_TRUE(root->Children().empty());
}

} // namespace
