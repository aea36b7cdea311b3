// The notice after an undo or a redo: its hold and fade tick by tick, the
// detachment, a second showing mid-fade, no root, an empty name and a text
// wider than the root; the pictures opaque and fading; and the notice on
// the real instrument when its undo manager undoes an edit.
#include "HeadlessRootTestSupport.h"

#include "CtrlPanel.h"
#include "CtrlStyle.h"
#include "Defines.h"
#include "Editor.h"
#include "Engine.h"
#include "GoldenImage.h"
#include "GraphicsContext.h"
#include "RootControl.h"
#include "RootDriver.h"
#include "UndoAllocator.h"
#include "UndoDisplay.h"
#include "UndoManager.h"
#include "UndoObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

namespace {

using TorvaTest::HeadlessRootTest;
using VCtrl::TRect;
using VFoundation::SString;
using VFoundation::VObjectRef;

class UndoNotice : public HeadlessRootTest
{
protected:
    // As the undo manager does: into the root, then shown.
    UndoDisplay& Show(const char* name, bool isUndo)
    {
        // One notice serves every showing in a test, so a second call restarts the one already on
        // screen, and references returned earlier stay valid.
        if (!m_notice) m_notice = UndoDisplay::NewTyped();
        // The 50 by 20 box only gets the notice into the root; Display is expected to replace it
        // with one sized to the text.
        m_notice->Init(0, TRect<int>(0, 0, 50, 20), m_root.get(), nullptr);
        m_notice->Display(SString(name), isUndo);
        return *m_notice;
    }
    // The box the text should get, centred on the root with integer halves.
    TRect<int> Expected(const std::string& text) const
    {
        // Measured with the notice's own font, so Show must have run first to create the notice.
        const VCtrl::TSize<int> size = VCtrl::GraphicsContext::MeasureStringSize(SString(text), *m_notice->GetFont());
        const int w = size.width + UndoDisplay::kHorizontalMargin;
        const int h = size.height + UndoDisplay::kVerticalMargin;
        // Each half is rounded down by itself. A box 125 wide in a root of 360 starts at 180 - 62
        // = 118, while halving the difference would give 117.
        return {m_root->Width() / 2 - w / 2, m_root->Height() / 2 - h / 2, w, h};
    }
    // Keeps the notice alive after it has left the tree, so tests can still read its state.
    VObjectRef<UndoDisplay> m_notice;
};

TEST_F(UndoNotice, HoldsForTwentyNineTicksFadesForTwentyNineAndLeavesOnTheFiftyEighth)
{
    VCtrl::CtrlRoot& root = MakeRoot(400, 300);
    UndoDisplay& notice = Show("Changed Gain", true);
    EXPECT_EQ(notice.GetText().StdString(), "Undo - Changed Gain");
    EXPECT_EQ(notice.GetParent(), &root);
    EXPECT_TRUE(notice.IsVisible());
    EXPECT_EQ(root.GetFocusCtrl(), &notice);
    EXPECT_EQ(notice.GetRect(), Expected("Undo - Changed Gain"));
    EXPECT_EQ(notice.GetAlpha(), 1.0f);

    for (int tick = 1; tick <= 58; ++tick)
    {
        SCOPED_TRACE(tick);
        ASSERT_EQ(notice.GetParent(), &root) << "still shown before the tick";
        notice.ATC_Tick();
        // Tick 29 is still opaque, tick 30 gives 0.965 and tick 57 gives 0.02. On tick 58 the sum
        // would be -0.015, which is held at 0.
        const int fading = std::max(0, tick - 29);
        const float expected = std::max(0.0f, 1.0f - 0.035f * static_cast<float>(fading));
        // The small tolerance allows for rounding that builds up over the fade steps.
        EXPECT_NEAR(notice.GetOpacity(), expected, 2e-6f);
        EXPECT_EQ(notice.GetAlpha(), notice.GetOpacity()) << "the fade is the control's opacity";
    }
    EXPECT_EQ(notice.GetOpacity(), 0.0f);
    EXPECT_EQ(notice.GetParent(), nullptr) << "out of the tree on the 58th tick";
    EXPECT_EQ(notice.GetHoldCounter(), 0);
    // A tick after the notice has left must not take the counter below zero.
    notice.ATC_Tick();
    EXPECT_EQ(notice.GetHoldCounter(), 0);
}

TEST_F(UndoNotice, ASecondShowingMidFadeRestartsTheHoldAndRecentres)
{
    MakeRoot(400, 300);
    UndoDisplay& notice = Show("Gain", true);
    // Forty ticks are 29 of hold and 11 of fade, so the opacity is about 0.615 when the second
    // text arrives.
    for (int tick = 0; tick < 40; ++tick) notice.ATC_Tick();
    ASSERT_LT(notice.GetOpacity(), 1.0f);
    Show("Cleared the pattern of E 3", false);
    EXPECT_EQ(notice.GetText().StdString(), "Redo - Cleared the pattern of E 3");
    EXPECT_EQ(notice.GetAlpha(), 1.0f);
    EXPECT_EQ(notice.GetRect(), Expected("Redo - Cleared the pattern of E 3"));
    for (int tick = 0; tick < 29; ++tick) notice.ATC_Tick();
    EXPECT_EQ(notice.GetOpacity(), 1.0f);
    // These bring the count to 57 since the second showing, so the notice must still be there; the
    // next tick removes it.
    for (int tick = 0; tick < 28; ++tick) notice.ATC_Tick();
    EXPECT_NE(notice.GetParent(), nullptr);
    notice.ATC_Tick();
    EXPECT_EQ(notice.GetParent(), nullptr);
}

TEST_F(UndoNotice, WithoutARootOnlyTheTextAndOpacityChange)
{
    VObjectRef<UndoDisplay> notice = UndoDisplay::NewTyped();
    EXPECT_EQ(notice->GetRect(), TRect<int>(0, 0, 200, 50));
    // An unusual value, so that any write to the control's alpha would show. Display resets the
    // notice's own opacity to 1 but must leave this alone without a root.
    notice->SetAlpha(0.25f);
    notice->Display(SString("Gain"), false);
    EXPECT_EQ(notice->GetText().StdString(), "Redo - Gain");
    EXPECT_EQ(notice->GetOpacity(), 1.0f);
    EXPECT_EQ(notice->GetAlpha(), 0.25f) << "nothing shown";
    EXPECT_EQ(notice->GetRect(), TRect<int>(0, 0, 200, 50));
    EXPECT_EQ(notice->GetHoldCounter(), 90);
    EXPECT_EQ(notice->GetParent(), nullptr);
    notice->ATC_Tick();
    EXPECT_EQ(notice->GetOpacity(), 1.0f) << "a notice in no tree does not tick";
}

TEST_F(UndoNotice, AnEmptyNameAndATextWiderThanTheRootAreStillCentred)
{
    MakeRoot(120, 60);
    UndoDisplay& notice = Show("", true);
    EXPECT_EQ(notice.GetText().StdString(), "Undo - ");
    EXPECT_EQ(notice.GetRect(), Expected("Undo - "));
    Show("Moved every layer of every pad of the kit", true);
    const TRect<int> box = notice.GetRect();
    EXPECT_GT(box.width, 120);
    // The centring is not clamped: a box 200 wide in a root of 120 starts at 60 - 100 = -40 and is
    // cut off equally on both sides.
    EXPECT_LT(box.x, 0) << "a negative left edge";
    EXPECT_EQ(box, Expected("Undo - Moved every layer of every pad of the kit"));
}

TEST_F(UndoNotice, TicksOnlyWhileItAndItsParentsAreShownAndFromTheTimer)
{
    VCtrl::CtrlRoot& root = MakeRoot(400, 300);
    UndoDisplay& notice = Show("Gain", true);
    root.SetVisible(false);
    // More ticks than the 58 that would normally remove it, yet the hold has not moved: time spent
    // hidden does not count.
    for (int tick = 0; tick < 80; ++tick) notice.ATC_Tick();
    EXPECT_EQ(notice.GetHoldCounter(), UndoDisplay::kHoldTicks);
    root.SetVisible(true);
    // The user-interface timer drives it: no call of ours.
    VCtrl::TestSupport::RootDriver drive(root);
    // Exactly 58 timer ticks are enough only if the hidden ones above used up none of the hold.
    drive.Pump(58);
    EXPECT_EQ(notice.GetParent(), nullptr);
}

class NoticePicture : public UndoNotice
{
protected:
    // The root must exist before the panel goes into it, and the panel goes in before Show adds
    // the notice. Its flat, borderless fill covers the whole root and gives the fading picture a
    // known colour to blend with.
    void SetUp() override
    {
        UndoNotice::SetUp();
        MakeRoot(360, 100);
        m_backing = VCtrl::CtrlPanel::NewTyped();
        m_backing->Init(0, TRect<int>(0, 0, 360, 100), m_root.get());
        m_backing->SetStyleAttribute(VCtrl::CtrlStyle::colFill, VCtrl::SColour(70, 110, 150, 255));
        m_backing->SetStyleAttribute(VCtrl::CtrlStyle::optDrawBorder, false);
    }
    VObjectRef<VCtrl::CtrlPanel> m_backing;
};

TEST_F(NoticePicture, OpaqueGolden)
{
    Show("Changed Level", true);
    const VObjectRef<VCtrl::VImage> image = Picture();
    ASSERT_TRUE(image);
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*image, TORVA_GOLDEN_DIR, "undo-notice.png"));
}

TEST_F(NoticePicture, FadingGolden)
{
    UndoDisplay& notice = Show("Changed Level", true);
    // 44 ticks are 29 of hold and 15 of fade: 1 - 15 * 0.035 = 0.475. The check that follows stops
    // the test before a picture of the wrong moment is compared.
    for (int tick = 0; tick < 44; ++tick) notice.ATC_Tick();
    ASSERT_NEAR(notice.GetOpacity(), 0.475f, 1e-5f);
    const VObjectRef<VCtrl::VImage> image = Picture();
    ASSERT_TRUE(image);
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*image, TORVA_GOLDEN_DIR, "undo-notice-fading.png"));
}

// The instrument with its editor open: an undone engine-gain edit names
// itself over the editor.
class NoticeOnTheInstrument : public TorvaTest::InstrumentTest
{
protected:
    // The bundle is in place before the instrument is made, and the editor is opened last, once
    // there is an instrument to show.
    void SetUp() override
    {
        InstrumentTest::SetUp();
        m_bundle.emplace(TorvaTest::TestBundle::BuiltResources{});
        m_torva = MakeInstrument();
        m_host.Dispatch(effEditOpen, 0, 0, &m_window);
    }
    // Undoes the set-up in reverse: the editor closes first, and the bundle goes only after the
    // base class has finished its own teardown.
    void TearDown() override
    {
        m_host.Dispatch(effEditClose);
        InstrumentTest::TearDown();
        m_bundle.reset();
    }
    // Optional, so that its life runs from SetUp to TearDown instead of that of the fixture
    // object.
    std::optional<TorvaTest::TestBundle> m_bundle;
    Torva* m_torva = nullptr;
    int m_window = 0;
};

TEST_F(NoticeOnTheInstrument, AnUndoneGainEditShowsItsDescription)
{
    RootControl* root = m_torva->GetEditor()->GetRoot();
    ASSERT_NE(root, nullptr);
    UndoManager& manager = *m_torva->GetUndoManager();
    ASSERT_TRUE(m_torva->GetUndoAllocator()->CreateEngineParameterUndo(0, Engine::Gain, Defines::QuellixSources(0)));
    VObjectRef<UndoObject> entry;
    manager.Peek(entry);
    ASSERT_TRUE(entry);
    // Copied before the undo, so the comparison does not depend on what becomes of the entry. No
    // gain change was applied; recording the entry is enough for the notice.
    const std::string description = entry->GetDescription().StdString();
    ASSERT_FALSE(description.empty());
    manager.DoUndo();
    UndoDisplay* notice = manager.GetUndoDisplay();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->GetText().StdString(), "Undo - " + description);
    EXPECT_EQ(notice->GetParent(), static_cast<VCtrl::Ctrl*>(root));
    EXPECT_TRUE(notice->IsHierarchyVisible());
    const TRect<int> box = notice->GetRect();
    // One pixel of slack covers the rounding of the integer halves.
    EXPECT_NEAR(box.x + box.width / 2, root->Width() / 2, 1);
    EXPECT_NEAR(box.y + box.height / 2, root->Height() / 2, 1);
}

} // namespace
