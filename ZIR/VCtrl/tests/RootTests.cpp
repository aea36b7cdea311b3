// The root with a host view: invalid rectangles and how the tick hands them
// to the host (y up), hosting and sizing, the tick's order, the image cache,
// scaling, the shared popups and the sizer, destruction; and the headless
// host view drawing a small tree.
#include "Animation.h"
#include "CStaticTimer.h"
#include "Ctrl.h"
#include "FakeHostView.h"
#include "GoldenImage.h"
#include "HeadlessHostView.h"
#include "RootDriver.h"
#include "VCtrlLibrary.h"

#include <gtest/gtest.h>

#include <cairo.h>
#include <string>
#include <vector>

using VCtrl::Ctrl;
using VCtrl::CtrlRoot;
using VCtrl::GraphicsRect;
using VCtrl::SColour;
using VCtrl::TRect;
using VCtrl::TestSupport::FakeHostView;
using VCtrl::TestSupport::HeadlessHostView;
using VCtrl::TestSupport::RootDriver;
using VFoundation::SString;
using VFoundation::VObjectRef;
using Rects = std::vector<TRect<int>>;

namespace {

// Counts its notifications, so a test can tell a real change of factor from a repeated one. The
// constructor writes the inherited factor directly, so building one counts nothing.
class Scaling : public CtrlRoot::IScalingFactorDelegate
{
public:
    explicit Scaling(float factor) { m_scalingFactor = factor; }
    void ScalingFactorChanged() override { ++changes; }
    int changes = 0;
};

class Root : public testing::Test
{
protected:
    void SetUp() override { VCtrl::InitializeLibrary(); }
    void TearDown() override
    {
        // The root goes first, while the library is still initialized and the host and delegate
        // members it was built with still exist.
        m_root = nullptr;
        VCtrl::UninitializeLibrary();
    }
    // A root of w x h root units at the factor, hosted in the fake view.
    CtrlRoot& Make(float factor, int w = 100, int h = 100, bool hosted = true)
    {
        // The delegate gets its factor before the root is built around it. A further call replaces
        // the previous root, so a reference from an earlier call must not be used afterwards.
        m_scaling.SetScalingFactor(factor);
        m_root = VFoundation::MakeRef<CtrlRoot>(&m_scaling, TRect<int>(0, 0, 1, 1), nullptr);
        if (hosted) m_root->InitializeWithNSView(&m_parent, TRect<int>(0, 0, w, h));
        // Sizes here are in host points: 100 root units at 1.5 are passed as 150, and the root
        // divides by the factor to get its 100 back.
        m_root->SetRectAndResizeParent(0, 0, static_cast<int>(w * factor), static_cast<int>(h * factor));
        // What the set-up sent is thrown away, then a tick flushes what is still listed and that
        // is thrown away too. A hosted root thus starts a test with an empty list and nothing
        // waiting at the host.
        m_host.TakeRects();
        m_root->ATC_Tick();
        m_host.TakeRects();
        return *m_root;
    }

    HeadlessHostView m_host;
    int m_parent = 0;
    Scaling m_scaling{1.0f};
    VObjectRef<CtrlRoot> m_root;
};

// Compares the whole list with no tick in between, so contents and order both count. Containment
// works one way: a newcomer takes the slot of the first listed rectangle inside it, while a
// newcomer inside a listed one is appended unless the listed one is the whole area.
TEST_F(Root, InvalidRectanglesCollapseContainAndMergeOnlyAtFractionalScales)
{
    struct Case
    {
        const char* what;
        float factor;
        Rects in;
        Rects listed;
    };
    // Rectangles are x, y, width, height, and the root is 100 by 100 units. The touching pair
    // shares the edge at x 10, so at 1.5 it becomes one rectangle 20 wide; starting the second at
    // 11 leaves a unit between them and both stay.
    const Case cases[] = {
        {"a larger one replaces the one inside it", 1.0f, {{10, 10, 20, 20}, {5, 5, 40, 40}}, {{5, 5, 40, 40}}},
        {"a smaller one is still appended", 1.0f, {{5, 5, 40, 40}, {10, 10, 20, 20}},
         {{5, 5, 40, 40}, {10, 10, 20, 20}}},
        {"only the first one inside is replaced", 1.0f, {{1, 1, 2, 2}, {5, 5, 2, 2}, {0, 0, 10, 10}},
         {{0, 0, 10, 10}, {5, 5, 2, 2}}},
        {"the whole area collapses the list and blocks the rest", 1.0f,
         {{1, 1, 2, 2}, {0, 0, 100, 100}, {5, 5, 2, 2}}, {{0, 0, 100, 100}}},
        {"touching ones merge at 1.5", 1.5f, {{0, 0, 10, 10}, {10, 0, 10, 10}}, {{0, 0, 20, 10}}},
        {"touching ones stay two at 2", 2.0f, {{0, 0, 10, 10}, {10, 0, 10, 10}},
         {{0, 0, 10, 10}, {10, 0, 10, 10}}},
        {"apart ones stay two at 1.5", 1.5f, {{0, 0, 10, 10}, {11, 0, 10, 10}},
         {{0, 0, 10, 10}, {11, 0, 10, 10}}},
        {"an empty one is listed", 1.0f, {{3, 3, 0, 0}}, {{3, 3, 0, 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CtrlRoot& root = Make(c.factor);
        for (const TRect<int>& r : c.in) root.Invalidate(r, nullptr);
        EXPECT_EQ(root.GetInvalidRects(), c.listed);
    }
}

// At whole factors y is (height - y - h) times the factor, with the height in root units: 10, 20,
// 30, 40 at 2 in a root of 100 gives (100 - 20 - 40) * 2 = 80. Fractional factors round to whole
// host units, and width and height are not rounded alike: 10 units at 1.25 are 12.5 either way,
// yet come out 12 wide and 13 high.
TEST_F(Root, TheYUpConversionOfARectangle)
{
    struct Case
    {
        TRect<int> rect;
        float factor;
        int height;
        GraphicsRect host;
    };
    const Case cases[] = {
        {{0, 90, 50, 10}, 1.0f, 100, {0, 0, 50, 10}},
        {{0, 0, 50, 10}, 1.0f, 100, {0, 90, 50, 10}},
        {{10, 20, 30, 40}, 2.0f, 100, {20, 80, 60, 80}},
        {{1, 1, 3, 3}, 1.5f, 10, {2, 9, 4, 4}},
        {{0, 0, 10, 10}, 1.25f, 11, {0, 1, 12, 13}},
    };
    for (const Case& c : cases)
    {
        const GraphicsRect host = CtrlRoot::HostRectForRootRect(c.rect, c.factor, c.height);
        EXPECT_FLOAT_EQ(host.x, c.host.x) << c.factor;
        EXPECT_FLOAT_EQ(host.y, c.host.y) << c.factor;
        EXPECT_FLOAT_EQ(host.width, c.host.width) << c.factor;
        EXPECT_FLOAT_EQ(host.height, c.host.height) << c.factor;
    }
}

// The passed-over case shows why one sweep is not enough: the first and third join into 0, 10, 20,
// 10, which only then has the width of the second and stacks with it into 0, 0, 20, 20.
TEST_F(Root, AHostViewDrawsTouchingRectanglesAsOneOnlyWhereTheUnionCoversNothingElse)
{
    struct Case
    {
        const char* what;
        std::vector<TRect<int>> in;
        std::vector<TRect<int>> drawn;
    };
    std::vector<TRect<int>> column;
    // 64 rows of 12 stacked without gaps are 64 * 12 = 768 high, the height of the single
    // rectangle expected.
    for (int row = 0; row < 64; ++row) column.push_back({40, row * 12, 20, 12});
    const Case cases[] = {
        {"a column dirtied row by row", column, {{40, 0, 20, 768}}},
        {"rows of one height side by side", {{0, 0, 10, 5}, {10, 0, 10, 5}, {25, 0, 5, 5}}, {{0, 0, 20, 5}, {25, 0, 5, 5}}},
        {"overlapping pieces of a column", {{0, 0, 10, 8}, {0, 5, 10, 8}}, {{0, 0, 10, 13}}},
        {"one inside another", {{2, 2, 3, 3}, {0, 0, 10, 10}}, {{0, 0, 10, 10}}},
        {"a gap between pieces", {{0, 0, 10, 5}, {0, 6, 10, 5}}, {{0, 0, 10, 5}, {0, 6, 10, 5}}},
        {"touching corners or other widths stay apart", {{0, 0, 10, 5}, {10, 5, 10, 5}, {0, 5, 8, 5}},
         {{0, 0, 10, 5}, {10, 5, 10, 5}, {0, 5, 8, 5}}},
        {"a union that joins one passed over", {{0, 10, 10, 10}, {0, 0, 20, 10}, {10, 10, 10, 10}},
         {{0, 0, 20, 20}}},
        {"empty ones go", {{0, 0, 0, 5}, {3, 3, 4, 0}}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The merge edits the vector in place, so it gets a copy and the case stays as written.
        std::vector<TRect<int>> rects = c.in;
        CtrlRoot::MergeTouchingRects(rects);
        EXPECT_EQ(rects, c.drawn);
    }
}

// Rectangles go out in the order they were added, flipped: 90 down with a height of 10 gives y 0,
// and 0 down gives y 90. At 1.5 the two separate ones span 0, 0, 60, 60, and that one rectangle is
// sent though most of it was not invalidated.
TEST_F(Root, TheTickSendsEachRectangleAtWholeScalesAndOneUnionAtFractionalOnes)
{
    CtrlRoot& whole = Make(1.0f);
    whole.Invalidate(TRect<int>(0, 90, 50, 10), nullptr);
    whole.Invalidate(TRect<int>(60, 0, 10, 10), nullptr);
    whole.Invalidate(TRect<int>(3, 3, 0, 0), nullptr);
    whole.ATC_Tick();
    std::vector<GraphicsRect> sent = m_host.TakeRects();
    ASSERT_EQ(sent.size(), 2u) << "the empty one is skipped";
    EXPECT_FLOAT_EQ(sent[0].y, 0.0f);
    EXPECT_FLOAT_EQ(sent[1].y, 90.0f);
    EXPECT_TRUE(whole.GetInvalidRects().empty());
    whole.ATC_Tick();
    EXPECT_TRUE(m_host.TakeRects().empty()) << "nothing twice";

    CtrlRoot& fractional = Make(1.5f);
    fractional.Invalidate(TRect<int>(0, 0, 10, 10), nullptr);
    fractional.Invalidate(TRect<int>(50, 50, 10, 10), nullptr);
    fractional.ATC_Tick();
    sent = m_host.TakeRects();
    ASSERT_EQ(sent.size(), 1u);
    // The expected rectangle goes through the conversion checked on its own above, so what counts
    // here is the union and not the rounding.
    const GraphicsRect expected = CtrlRoot::HostRectForRootRect(TRect<int>(0, 0, 60, 60), 1.5f, 100);
    EXPECT_FLOAT_EQ(sent[0].x, expected.x);
    EXPECT_FLOAT_EQ(sent[0].height, expected.height);
}

// Follows a root whose view comes late: the rectangle stays listed over a tick, goes out on the
// first tick after hosting, and the view is then resized and finally destroyed. The view record
// belongs to the fake, so it can still be read after the root has let go of it.
TEST_F(Root, WithoutAHostViewRectanglesWaitAndTheViewIsMadeSizedAndDestroyedThroughTheSeam)
{
    CtrlRoot& root = Make(2.0f, 100, 100, false);
    root.Invalidate(TRect<int>(1, 1, 5, 5), nullptr);
    root.ATC_Tick();
    EXPECT_EQ(root.GetInvalidRects().size(), 1u) << "kept until there is a view";
    m_host.SetParentsFlipped(true);
    // The requested position 7, 8 is dropped because the parent is flipped, while the size of 200
    // by 200 is kept.
    root.InitializeWithNSView(&m_parent, TRect<int>(7, 8, 200, 200));
    FakeHostView::View* view = m_host.LastView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->parent, &m_parent);
    EXPECT_EQ(view->frame, TRect<int>(0, 0, 200, 200)) << "a flipped parent puts it at the origin";
    root.ATC_Tick();
    EXPECT_EQ(m_host.TakeRects().size(), 1u);

    view->mask = 18;
    // 301 does not divide by the factor: 301 / 2 = 150.5 becomes 151 root units, so the last host
    // point is still covered. The view itself takes the host size as given.
    root.SetRectAndResizeParent(0, 0, 301, 200);
    EXPECT_EQ(view->frame, TRect<int>(0, 0, 301, 200));
    EXPECT_EQ(view->mask, 18u) << "restored";
    EXPECT_EQ(view->wholeRedraws, 1);
    EXPECT_EQ(root.GetRect(), TRect<int>(0, 0, 151, 100)) << "host points over the factor, rounded up";
    EXPECT_EQ(root.GetRootOffsetInWindow().y, 0);
    root.SetOffset({3, 4});
    EXPECT_EQ(root.GetRootOffsetInWindow(), VCtrl::TPoint<int>(3, -4));

    root.Uninitialize();
    EXPECT_TRUE(view->destroyed);
    EXPECT_EQ(root.GetHostView(), nullptr);
}

// Advances log their order; the first may add another during its advance.
class Step : public VCtrl::Animation
{
public:
    // The duration is 1000 ms, so a tick of a thirtieth of a second moves the progress by about
    // 0.033. The root may be null for a step that neither invalidates nor spawns.
    Step(std::vector<std::string>& log, const char* name, CtrlRoot* root)
        : Animation(1000.0f), m_log(log), m_name(name), m_root(root)
    {
    }
    void Advance(float ms) override
    {
        m_log.push_back(m_name);
        if (m_root) m_root->Invalidate(TRect<int>(0, 0, 10, 10), nullptr);
        // Adds to the root's animations while the tick is advancing them, and once only, since the
        // pointer is cleared afterwards. The call goes through the root pointer, so a step given a
        // spawn needs a root.
        if (spawn) m_root->AddAnimation(spawn), spawn = nullptr;
        Animation::Advance(ms);
    }
    std::shared_ptr<Animation> spawn;

private:
    std::vector<std::string>& m_log;
    std::string m_name;
    CtrlRoot* m_root;
};

TEST_F(Root, TheTickRunsTheAnimationsFirstAndOneAddedMeanwhileWaitsATick)
{
    CtrlRoot& root = Make(1.0f);
    RootDriver drive(root);
    std::vector<std::string> log;
    auto first = std::make_shared<Step>(log, "first", &root);
    first->spawn = std::make_shared<Step>(log, "second", nullptr);
    root.AddAnimation(first);
    drive.Tick();
    EXPECT_EQ(log, (std::vector<std::string>{"first"}));
    EXPECT_EQ(m_host.TakeRects().size(), 1u) << "what the animation invalidated goes out on the same tick";
    drive.Tick();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "first", "second"}));
    // Two ticks of a thirtieth of a second are 66.7 ms out of 1000. Progress taken from real time
    // would depend on how fast the test runs.
    EXPECT_NEAR(first->GetProgress(), 2.0f / 30.0f, 1e-3f) << "timed by the tick's clock";
    root.RemoveAnimation(first);
    // The second removal finds nothing and must leave the other step alone, hence the count of
    // one.
    root.RemoveAnimation(first);
    EXPECT_EQ(root.AnimationCount(), 1u);
    // The second step has had one tick, so about 967 ms are left; 40 ticks are about 1333 ms and
    // take it past its end.
    drive.Tick(40);
    EXPECT_EQ(root.AnimationCount(), 0u) << "finished ones leave the list";
}

TEST_F(Root, ImageCacheScalingPopupsAndTheSizer)
{
    CtrlRoot& root = Make(1.0f, 200, 100);
    auto image = VFoundation::MakeRef<VCtrl::VImage>();
    root.SetCachedImage(SString("knob_10x10_on"), image);
    root.SetCachedImage(SString("knob_10x10_off"), image);
    // Shares its first three letters with the others but lacks the prefix removed below, so its
    // survival shows that the whole prefix has to match.
    root.SetCachedImage(SString("knoc"), image);
    const auto found = root.GetCachedImagesForHandles(
        {{SString(""), {}}, {SString("knob_10x10_on"), {}}, {SString("none"), {}}});
    ASSERT_EQ(found.size(), 3u);
    EXPECT_FALSE(found[0]);
    EXPECT_EQ(found[1].get(), image.get());
    EXPECT_FALSE(found[2]);
    root.RemoveCachedImagesWithPrefix(SString("knob_"));
    EXPECT_EQ(root.GetAllCachedImages().size(), 1u);
    root.RemoveCachedImageIfExists(SString("knoc"));
    EXPECT_TRUE(root.GetAllCachedImages().empty());

    // Scaling: the same factor changes nothing; a new one drops the edit
    // boxes and the cache and invalidates everything.
    root.SetCachedImage(SString("a"), image);
    VCtrl::CtrlPopupEditBox* box = root.GetPopupEditBox(true);
    EXPECT_TRUE(box->IsPassword());
    EXPECT_EQ(box->GetEditRoot(), &root);
    EXPECT_TRUE(root.IsPopupEditBoxVisible(true)) << "the hidden flag, as the host layer answers";
    EXPECT_FALSE(root.IsPopupEditBoxVisible(false)) << "no box yet";
    root.SetScalingFactor(1.0f);
    EXPECT_EQ(m_scaling.changes, 0);
    EXPECT_EQ(root.GetAllCachedImages().size(), 1u);
    // Keeps the old box alive over the change of scale. Without it the new box could be allocated
    // at the same address, and the pointers would compare equal though the box was made again.
    VObjectRef<VCtrl::CtrlPopupEditBox> held(box);
    root.SetScalingFactor(2.0f);
    EXPECT_EQ(m_scaling.changes, 1);
    EXPECT_TRUE(root.GetAllCachedImages().empty());
    EXPECT_NE(root.GetPopupEditBox(true), held.get()) << "made again at the new scale";
    EXPECT_EQ(root.GetInvalidRects(), Rects{root.GetBounds()});
    class Quiet : public VCtrl::ICtrlListener
    {
        void HandleControlEvent(const VCtrl::CtrlEvent&) override {}
    } quiet;
    // The listener is added through one call and looked for through the next, which has already
    // removed it. A user of the field editor has to fetch it first and add listeners afterwards.
    root.GetFieldEditor()->AddListener(&quiet, 1);
    EXPECT_TRUE(root.GetFieldEditor()->GetListeners().empty()) << "every call removes the listeners";

    // The option menu: made on demand, its flags set on every call.
    EXPECT_FALSE(root.GetOptionMenu(false, false, false, {}));
    // The first flag asks for creation; with false and no menu yet the answer was null. Holding a
    // reference lets the menu be inspected after the root has dismissed it.
    VObjectRef<VCtrl::CtrlOptionMenu> menu = root.GetOptionMenu(true, false, false, {});
    ASSERT_TRUE(menu);
    EXPECT_FALSE(menu->GetTokenise());
    EXPECT_TRUE(menu->IsPopupMenu());
    menu->Init(0, {0, 0, 20, 20}, &root);
    Ctrl::NewTyped()->Init(0, {0, 0, 5, 5}, menu.get());
    EXPECT_TRUE(root.OptionMenuIsVisible());
    root.GetOptionMenu(false, true, true, {});
    EXPECT_FALSE(menu->GetParent()) << "dismissed";
    EXPECT_EQ(menu->ChildCtrlCount(), 0u) << "items removed";
    EXPECT_FALSE(root.OptionMenuIsVisible());

    // The sizer: one, in the corner, above everything.
    root.SetHasWindowSizer(false);
    EXPECT_EQ(root.GetWindowSizer(), nullptr);
    root.SetHasWindowSizer(true);
    // The repeat must not add a second sizer, so the child count stays 1. Its place is the root's
    // 200 by 100 less its own 15 by 15, which gives 185, 85.
    root.SetHasWindowSizer(true);
    ASSERT_NE(root.GetWindowSizer(), nullptr);
    EXPECT_EQ(root.ChildCtrlCount(), 1u);
    EXPECT_EQ(root.GetWindowSizer()->ID(), -555);
    EXPECT_EQ(root.GetWindowSizer()->GetZOrder(), 999);
    EXPECT_EQ(root.GetWindowSizer()->GetRect(), TRect<int>(185, 85, 15, 15));
    root.SetHasWindowSizer(false);
    EXPECT_EQ(root.ChildCtrlCount(), 0u);
}

// Notes what the root still holds as it leaves the tree.
class Witness : public Ctrl
{
public:
    explicit Witness(std::vector<std::string>& log) : m_log(log) {}
    void AboutToBeDisconnectedFromRoot() override
    {
        CtrlRoot* root = RootCtrlInterface();
        m_log.push_back(std::string("leaves; view ") + (root && root->GetHostView() ? "kept" : "gone") + ", focus " +
                        (root && root->GetFocusCtrl() ? "kept" : "cleared"));
        Ctrl::AboutToBeDisconnectedFromRoot();
    }

private:
    std::vector<std::string>& m_log;
};

TEST_F(Root, DestructionLeavesTheHostThenClearsFocusThenRemovesTheTree)
{
    std::vector<std::string> log;
    CtrlRoot& root = Make(1.0f);
    // This reference keeps the control alive past the root, so its parent can be checked
    // afterwards.
    auto witness = VFoundation::MakeRef<Witness>(log);
    witness->Init(0, {0, 0, 10, 10}, &root);
    root.SetFocusCtrl(witness.get());
    root.SetModalCtrl(witness.get());
    FakeHostView::View* view = m_host.LastView();
    const size_t listed = VCtrl::CStaticTimer::Get()->GetListedCount();
    // Drops the fixture's reference and so runs the destruction; the single log entry shows the
    // control was told once.
    m_root = nullptr;
    EXPECT_EQ(log, (std::vector<std::string>{"leaves; view gone, focus cleared"}));
    EXPECT_TRUE(view->destroyed);
    EXPECT_EQ(witness->GetParent(), nullptr);
    VCtrl::CStaticTimer::Get()->ProcessCallbackList(); // the root left the tick
    EXPECT_LE(VCtrl::CStaticTimer::Get()->GetListedCount(), listed);
}

// A small tree: the root's fill, default fills, a disabled child and a
// cached child.
class Filled : public Ctrl
{
public:
    void Draw(VCtrl::GraphicsContext& context) override
    {
        DrawDefaultFill(context, Ctrl::colFill, VCtrl::CtrlStyle::colBorder, false);
        Ctrl::Draw(context);
    }
};

class Cached : public Filled
{
public:
    // One layer covers the whole control, and DrawLayer paints what Filled paints, so it has no
    // need of the index it is passed.
    LayerStateInfo GetLayerStateInfo() const override { return {{GetDefaultLayerStateInfoDescription(), GetBounds()}}; }
    void DrawLayer(VCtrl::GraphicsContext& context, int) override { Filled::Draw(context); }
};

VObjectRef<Ctrl> AddFilled(Ctrl& parent, const TRect<int>& rect, const SColour& fill, bool cached = false)
{
    VObjectRef<Ctrl> control =
        cached ? VObjectRef<Ctrl>(VFoundation::MakeRef<Cached>()) : VObjectRef<Ctrl>(VFoundation::MakeRef<Filled>());
    control->Init(0, rect, &parent);
    control->SetStyleAttribute(Ctrl::colFill, fill);
    control->SetStyleAttribute(Ctrl::optDrawBorder, true);
    if (cached) control->SetDrawingCacheUID(SString("cached"));
    return control;
}

TEST_F(Root, TheHeadlessViewDrawsATreeAndDirtyRedrawsMatchAFullOne)
{
    for (float factor : {1.0f, 2.0f})
    {
        SCOPED_TRACE(factor);
        CtrlRoot& root = Make(factor, 120, 80);
        root.SetStyleAttribute(Ctrl::colFill, SColour(40, 44, 52, 255));
        VObjectRef<Ctrl> panel = AddFilled(root, {8, 8, 70, 64}, SColour(90, 120, 160, 255));
        VObjectRef<Ctrl> disabled = AddFilled(*panel, {8, 8, 30, 20}, SColour(220, 80, 60, 255));
        disabled->SetEnabled(false);
        VObjectRef<Ctrl> inner = AddFilled(*panel, {8, 36, 54, 20}, SColour(240, 200, 80, 255));
        VObjectRef<Ctrl> cached = AddFilled(root, {86, 8, 26, 64}, SColour(80, 180, 120, 255), true);
        // No high-resolution screen: the cached child goes through the cache.
        VCtrl::CachedGraphicsRenderer::SetScreenScaleQuery([]() -> std::optional<bool> { return false; });
        VCtrl::CachedGraphicsRenderer::ResetScreenScaleCheck();
        m_host.DisplayAll();
        const std::string name = factor == 1.0f ? "root-headless.png" : "root-headless@2x.png";
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*m_host.GetImage(), TORVA_VCTRL_GOLDEN_DIR, name));
        EXPECT_FALSE(root.GetAllCachedImages().empty()) << "the cached child went through the cache";

        // Changes redrawn through their dirty rectangles only give the pixels
        // of a full redraw of the changed tree.
        inner->SetStyleAttribute(Ctrl::colFill, SColour(30, 30, 200, 255));
        inner->Invalidate();
        // The colour change is invalidated by hand but enabling is not: SetEnabled has to list the
        // control's rectangle itself, or the disabled look stays in the dirty redraw and the
        // comparison below finds it.
        disabled->SetEnabled(true);
        root.ATC_Tick();
        ASSERT_TRUE(m_host.Display());
        cairo_surface_t* dirty = m_host.GetImage()->GetPlatformHandle();
        const int w = cairo_image_surface_get_width(dirty);
        const int h = cairo_image_surface_get_height(dirty);
        EXPECT_EQ(w, static_cast<int>(120 * factor));
        std::vector<uint32_t> pixels;
        // The pixels are copied out row by row before DisplayAll draws over the image; pixel x, y
        // then sits at y * w + x.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) pixels.push_back(m_host.Pixel(x, y));
        m_host.DisplayAll();
        int differing = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) differing += pixels[static_cast<size_t>(y * w + x)] != m_host.Pixel(x, y);
        EXPECT_EQ(differing, 0);
        // The query is static state of the renderer, so it is taken back before another test can
        // draw with it.
        VCtrl::CachedGraphicsRenderer::SetScreenScaleQuery(nullptr);
        VCtrl::CachedGraphicsRenderer::ResetScreenScaleCheck();
        m_root = nullptr;
    }
}

} // namespace
