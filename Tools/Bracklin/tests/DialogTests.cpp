// The overlay dialogs over an off-screen root of the window's width: the
// slide in and out tick by tick, the placement after a resize, the one
// notification of a finished dialog; the message dialog filled from its
// skin, its buttons clicked through the root, its label styles.
#include "BracklinDialog.h"
#include "DialogFixture.h"

#include <gtest/gtest.h>

namespace {

using BracklinTest::DialogTest;
using BracklinTest::RecordingListener;
using VCtrl::TRect;
using VFoundation::VObjectRef;
using VFoundation::VString;

// A dialog of a given size without a skin.
class SizedDialog : public DialogBase
{
public:
    // The size is stored before LoadSkin is called, because LoadSkin reads it; the other way round
    // the dialog would be 0 by 0. A virtual call inside a constructor reaches this class's own
    // override.
    SizedDialog(int width, int height)
    {
        m_width = width;
        m_height = height;
        LoadSkin();
    }
    // Gives the panel size and the rectangle the same values, at the origin, as the starting state
    // that WithoutARootPanelNothingHappens compares with.
    void LoadSkin() override
    {
        SetPanelSize(m_width, m_height);
        SetRect(0, 0, m_width, m_height);
    }
    // The base runs first so its own end-of-slide work still happens; the counter then shows that
    // the call came exactly once.
    void AnimatingInFinished() override
    {
        DialogBase::AnimatingInFinished();
        ++inFinished;
    }
    int inFinished = 0;

private:
    int m_width = 0;
    int m_height = 0;
};

class Dialogs : public DialogTest
{
protected:
    // Returns a dialog that has its root and listener but is not shown yet. With the default size
    // and the 1150 wide root its left edge belongs at 575 - 200 = 375.
    VObjectRef<SizedDialog> Dialog(int width = 400, int height = 200)
    {
        auto dialog = VFoundation::MakeRef<SizedDialog>(width, height);
        dialog->SetRootPanel(VObjectRef<VCtrl::Ctrl>(m_root.get()));
        dialog->SetListener(&m_listener, VCtrl::CtrlEvent::GetDefaultEventList());
        return dialog;
    }
    // Through the slide (300 ms is nine ticks) and one more.
    void Slide() { Ticks(10); }

    // One listener serves all the dialogs a test makes, so a test with several rounds has to clear
    // what it heard.
    RecordingListener m_listener;
};

TEST_F(Dialogs, SlidesInFromAboveTheEdgeDisabledUntilInPlaceAndFollowsAResizeAtTheTop)
{
    auto dialog = Dialog();
    dialog->ShowDialog();
    // The slide starts exactly one dialog height above the root, so nothing of the dialog shows at
    // first.
    EXPECT_EQ(dialog->GetRect(), TRect<int>(375, -200, 400, 200));
    EXPECT_EQ(dialog->GetParent(), m_root.get());
    EXPECT_FALSE(dialog->IsEnabled());
    // Four of nine ticks is the middle of the slide. The two bounds leave the exact position open,
    // so the test does not depend on the curve of the movement.
    Ticks(4);
    EXPECT_GT(dialog->Y(), -200);
    EXPECT_LT(dialog->Y(), -1);
    EXPECT_FALSE(dialog->IsEnabled()) << "disabled while sliding";
    Slide();
    EXPECT_EQ(dialog->GetRect(), TRect<int>(375, -1, 400, 200)) << "the top row stays hidden";
    EXPECT_TRUE(dialog->IsEnabled());
    EXPECT_EQ(dialog->inFinished, 1);

    m_root->SetRect(0, 0, 900, 600);
    dialog->RootSizeChanged();
    // 900 / 2 - 400 / 2 = 250. After a resize the dialog sits at row 0, not at the -1 where the
    // slide ended.
    EXPECT_EQ(dialog->GetRect(), TRect<int>(250, 0, 400, 200));
    EXPECT_TRUE(m_listener.heard.empty());
}

TEST_F(Dialogs, HalvesAreTruncatedTowardZero)
{
    // 1150 / 2 - 401 / 2 = 575 - 200; a dialog wider than the root goes left of it.
    auto odd = Dialog(401, 151);
    odd->ShowDialog();
    // Each half is truncated by itself. Halving the difference instead, (1150 - 401) / 2, would
    // give 374.
    EXPECT_EQ(odd->GetRect(), TRect<int>(375, -151, 401, 151));
    auto wide = Dialog(1301, 100);
    wide->ShowDialog();
    // The result is -75: the left edge is not held at 0.
    EXPECT_EQ(wide->X(), 575 - 650);
}

TEST_F(Dialogs, HideAloneNotifiesNobodyAndRemovesTheDialog)
{
    auto dialog = Dialog();
    dialog->ShowDialog();
    Slide();
    dialog->HideDialog();
    // Disabled from the first moment of the slide out, not from its end.
    EXPECT_FALSE(dialog->IsEnabled());
    Slide();
    // The slide out ends at -202, two rows above where the slide in began. The rectangle can still
    // be read after the removal because the test holds a reference.
    EXPECT_EQ(dialog->GetRect(), TRect<int>(375, -202, 400, 200));
    EXPECT_EQ(dialog->GetParent(), nullptr);
    EXPECT_TRUE(m_listener.heard.empty());
}

TEST_F(Dialogs, NotifyAndHideTellsTheResultOnceAtTheEndOfTheSlideOut)
{
    struct Case
    {
        bool withResult;
        int result;
        int expected;
    };
    // A call without a result reports -1, which keeps it apart from an explicit result of 0.
    for (const Case c : {Case{true, 3, 3}, Case{false, 0, -1}, Case{true, 0, 0}})
    {
        // The listener outlives the round, so the last round's event would spoil the count.
        m_listener.heard.clear();
        auto dialog = Dialog();
        dialog->ShowDialog();
        Slide();
        if (c.withResult)
            dialog->NotifyAndHide(c.result);
        else
            dialog->NotifyAndHide();
        Ticks(3);
        EXPECT_TRUE(m_listener.heard.empty()) << "not before the slide ends";
        Slide();
        ASSERT_EQ(m_listener.heard.size(), 1u) << c.expected;
        EXPECT_EQ(m_listener.heard[0].sender, dialog.get());
        EXPECT_EQ(m_listener.heard[0].value, c.expected);
        EXPECT_EQ(dialog->GetParent(), nullptr);
        // Further ticks after the removal must not send the event a second time.
        Slide();
        EXPECT_EQ(m_listener.heard.size(), 1u);
    }
}

TEST_F(Dialogs, AHideAfterNotifyAndHideCancelsTheNotification)
{
    // The main window hides whatever shows, silently, before its next dialog.
    auto dialog = Dialog();
    dialog->ShowDialog();
    Slide();
    dialog->NotifyAndHide(2);
    Ticks(2);
    // The slide out is already running with its notification pending; this call withdraws the
    // notification and lets the removal go on.
    dialog->HideDialog();
    Slide();
    EXPECT_TRUE(m_listener.heard.empty());
    EXPECT_EQ(dialog->GetParent(), nullptr);
}

TEST_F(Dialogs, WithoutARootPanelNothingHappens)
{
    auto dialog = VFoundation::MakeRef<SizedDialog>(400, 200);
    dialog->ShowDialog();
    dialog->RootSizeChanged();
    EXPECT_EQ(dialog->GetParent(), nullptr);
    EXPECT_EQ(dialog->GetRect(), TRect<int>(0, 0, 400, 200));
    EXPECT_EQ(DialogBase::TheClass()->NewInstance(), nullptr)
        << "the base is made only through a subclass";
}

// --- the message dialog -------------------------------------------------------

class MessageDialog : public Dialogs
{
protected:
    // No listener is set here, since Initialize takes one as an argument.
    VObjectRef<BracklinDialog> Message()
    {
        auto dialog = BracklinDialog::NewTyped();
        dialog->SetRootPanel(VObjectRef<VCtrl::Ctrl>(m_root.get()));
        return dialog;
    }
    // A missing label gives a readable text in the failure message instead of a null dereference.
    static std::string Text(const VCtrl::CtrlLabel* label)
    {
        return label ? label->StringValue().StdString() : "<no label>";
    }
};

TEST_F(MessageDialog, SplitsAtEveryTildeCountingEmptyParts)
{
    struct Case
    {
        const char* text;
        std::vector<std::string> parts;
    };
    // A text with n tildes gives n + 1 parts: "a~~b" has two and gives three, the middle one
    // empty, and the empty text still gives one.
    const Case cases[] = {
        {"", {""}},
        {"one", {"one"}},
        {"a~~b", {"a", "", "b"}},
        {"a~", {"a", ""}},
        {"~", {"", ""}},
    };
    for (const Case& c : cases)
    {
        std::vector<VString> list{VString("kept")};
        BracklinDialog::ConvertInputTextToSeperateStrings(list, VString(c.text));
        std::vector<std::string> got;
        for (size_t i = 1; i < list.size(); ++i) got.push_back(list[i].StdString());
        EXPECT_EQ(list[0].StdString(), "kept") << "appends";
        EXPECT_EQ(got, c.parts) << c.text;
    }
}

TEST_F(MessageDialog, FillsTheFiveLabelsAndDropsTheRest)
{
    auto dialog = Message();
    EXPECT_EQ(dialog->GetPanelSize().width, 400) << "the size of its skin";
    EXPECT_EQ(dialog->GetPanelSize().height, 200);
    // The text splits into seven parts, the third empty. The empty one keeps its label, so "4"
    // lands in label 4, and "6" and "7" find no label.
    dialog->Initialize(5, VString("Title"), VString("1~2~~4~5~6~7"), nullptr, VString("OK"), VString(""), VString(""));
    EXPECT_EQ(Text(dialog->GetTitle()), "Title");
    const char* expected[] = {"1", "2", "", "4", "5"};
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(Text(dialog->GetLabel(k)), expected[k - 1]) << k;

    dialog->Initialize(5, VString("Again"), VString("only"), nullptr, VString("OK"), VString(""), VString(""));
    EXPECT_EQ(Text(dialog->GetLabel(1)), "only");
    for (int k = 2; k <= 5; ++k) EXPECT_EQ(Text(dialog->GetLabel(k)), "") << "earlier lines are cleared";
}

TEST_F(MessageDialog, ShowsTheTitledButtonsAndTheFirstAlways)
{
    auto dialog = Message();
    dialog->Initialize(1, VString("T"), VString("x"), nullptr, VString(""), VString(""), VString(""));
    ASSERT_TRUE(dialog->GetButton(1) && dialog->GetButton(2) && dialog->GetButton(3));
    EXPECT_TRUE(dialog->GetButton(1)->IsVisible() && dialog->GetButton(1)->IsEnabled()) << "even untitled";
    EXPECT_FALSE(dialog->GetButton(2)->IsVisible() || dialog->GetButton(2)->IsEnabled());
    EXPECT_FALSE(dialog->GetButton(3)->IsVisible() || dialog->GetButton(3)->IsEnabled());

    // The middle title is empty and the last is not: each button follows its own title, and the
    // third does not move up into the gap.
    dialog->Initialize(1, VString("T"), VString("x"), nullptr, VString("Yes"), VString(""), VString("Cancel"));
    EXPECT_EQ(dialog->GetButton(1)->GetText().StdString(), "Yes");
    EXPECT_FALSE(dialog->GetButton(2)->IsVisible());
    EXPECT_TRUE(dialog->GetButton(3)->IsVisible() && dialog->GetButton(3)->IsEnabled());
    EXPECT_EQ(dialog->GetButton(3)->GetText().StdString(), "Cancel");
}

TEST_F(MessageDialog, AClickOnButtonKNotifiesKMinusOneWithItsModifiersAndListenersAccumulate)
{
    auto dialog = Message();
    RecordingListener first;
    RecordingListener second;
    dialog->Initialize(669, VString("About"), VString("x"), &first, VString("A"), VString("B"), VString("C"));
    dialog->ShowDialog();
    Slide();
    m_drive->ClickOn(*dialog->GetButton(3));
    // Held modifiers stay down for later clicks until Hold(0) lets them go.
    m_drive->Hold(VCtrl::CtrlEvent::kShift).ClickOn(*dialog->GetButton(1));
    m_drive->Hold(0);
    ASSERT_EQ(first.heard.size(), 2u);
    EXPECT_EQ(first.heard[0].value, 2);
    // The id is the first argument of Initialize, handed back with each click.
    EXPECT_EQ(first.heard[0].id, 669);
    EXPECT_EQ(first.heard[0].sender, dialog.get());
    EXPECT_EQ(first.heard[1].value, 0);
    EXPECT_EQ(first.heard[1].modifiers & VCtrl::CtrlEvent::kShift, VCtrl::CtrlEvent::kShift);
    EXPECT_EQ(dialog->GetParent(), m_root.get()) << "the dialog does not hide itself";

    // A second caller: the first still hears, and tells the events apart by id.
    dialog->Initialize(12, VString("Q"), VString("x"), &second, VString("A"), VString("B"), VString(""));
    m_drive->ClickOn(*dialog->GetButton(2));
    // The second Initialize added its listener beside the first: the one click reaches both, as
    // the second's first event and the first's third.
    ASSERT_EQ(second.heard.size(), 1u);
    EXPECT_EQ(second.heard[0].value, 1);
    ASSERT_EQ(first.heard.size(), 3u);
    EXPECT_EQ(first.heard[2].id, 12);
}

TEST_F(MessageDialog, LabelStylesByName)
{
    auto dialog = Message();
    dialog->Initialize(1, VString("T"), VString("x"), nullptr, VString("OK"), VString(""), VString(""));
    const char* names[2][2] = {{"LeftLabelStyle", "BoldLeftLabelStyle"}, {"CenterLabelStyle", "HeaderLabelStyle"}};
    for (int centred = 0; centred < 2; ++centred)
        for (int emphasised = 0; emphasised < 2; ++emphasised)
        {
            auto style = BracklinDialog::GetDefaultContentLabelsStyleFor(centred, emphasised);
            ASSERT_NE(style, nullptr);
            EXPECT_EQ(style->GetObjectName().StdString(), names[centred][emphasised]);
        }
    EXPECT_EQ(dialog->GetLabel(1)->GetStyle()->GetObjectName().StdString(), "LeftLabelStyle");
    dialog->SetContentLabelsStyle(BracklinDialog::GetDefaultContentLabelsStyleFor(true, true));
    for (int k = 1; k <= 5; ++k)
        EXPECT_EQ(dialog->GetLabel(k)->GetStyle()->GetObjectName().StdString(), "HeaderLabelStyle");

    // A style sheet without the style: null (and the registry put back as found).
    auto bold = VCtrl::CtrlStyle::FindStyleWithName("BoldLeftLabelStyle");
    // The local reference keeps the style alive while it is out of the registry.
    VCtrl::CtrlStyle::UnregisterObject(bold);
    // Not a fatal assertion, so the style goes back into the registry even when this fails; later
    // lookups by name depend on it.
    EXPECT_EQ(BracklinDialog::GetDefaultContentLabelsStyleFor(false, true), nullptr);
    VCtrl::CtrlStyle::RegisterObject(bold, VCtrl::CtrlStyle::kNameClashReplace);
}

TEST_F(MessageDialog, GoldenMessageWithFiveLinesAndThreeButtons)
{
    auto dialog = Message();
    dialog->Initialize(1, VString("Update available"),
                       VString("A newer version of Torva2 is ready.~~Version 2.1.0 adds new kits.~Download size: 412 MB"
                               "~Download it now?"),
                       nullptr, VString("Download"), VString("Later"), VString("Skip"));
    // Four tildes in the text make five lines, the second empty, so the picture covers all the
    // labels and all three buttons.
    auto picture = Picture(*dialog);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*picture, BRACKLIN_GOLDEN_DIR, "message-dialog.png"));
}

} // namespace
