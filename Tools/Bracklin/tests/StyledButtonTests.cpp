// The product manager's two button classes over an off-screen root: the
// default button's pulse tick by tick, the link button's underline read back
// from the surface's pixels and its cursors as the pointer comes and goes.
#include "CtrlPanel.h"
#include "CtrlStyle.h"
#include "DefaultStyledButton.h"
#include "DialogFixture.h"
#include "LinkButton.h"
#include "VMouse.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using BracklinTest::DialogTest;
using VCtrl::TRect;
using VFoundation::VObjectRef;

// Drives the two button classes through the root, the ticks and the mouse of DialogTest and checks
// what can be seen from outside: the fill alpha, the pixels and the current cursor. Make puts a
// button of either class under the root or a given parent. The pulse tests count ticks exactly,
// because the alpha depends on how many have passed while the button was showing. The link tests
// work out the underline's place from the style's own text measuring, then look for it in the
// drawn picture.
class StyledButtons : public DialogTest
{
protected:
    template <class Button>
    VObjectRef<Button> Make(const TRect<int>& rect, VCtrl::Ctrl* parent = nullptr)
    {
        auto button = Button::NewTyped();
        button->Init(1, rect, parent ? parent : m_root.get());
        return button;
    }
};

TEST_F(StyledButtons, ThePulseSwingsBetween50And180RestingATickAtEachEnd)
{
    auto button = Make<DefaultStyledButton>({10, 10, 90, 26});
    std::vector<int> cycle;
    // The way down has 27 values, 180 to 50; the second 50 is the rest at the bottom; the way up
    // has 26, 55 to 180. That makes 54 ticks, and 54 / 30 is 1.8 seconds.
    for (int a = 180; a >= 50; a -= 5) cycle.push_back(a);
    cycle.push_back(50);
    for (int a = 55; a <= 180; a += 5) cycle.push_back(a);
    ASSERT_EQ(cycle.size(), 54u) << "1.8 s at 30 ticks a second";
    // 200 is the alpha before the first tick and does not come back. Where two rounds meet, the
    // 180 that ends one is followed by the 180 that starts the next, which is the rest at the top.
    // The last 180 shows a third round beginning.
    std::vector<int> expected{200};
    for (int round = 0; round < 2; ++round) expected.insert(expected.end(), cycle.begin(), cycle.end());
    expected.push_back(180);

    std::vector<int> seen{button->GetFillAlpha()};
    // Starts at 1 because the 200 was read before any tick; from there one tick goes with one
    // expected value.
    for (size_t i = 1; i < expected.size(); ++i)
    {
        Ticks(1);
        seen.push_back(button->GetFillAlpha());
    }
    EXPECT_EQ(seen, expected);
}

TEST_F(StyledButtons, AHiddenButtonOrAHiddenParentKeepsTheAlpha)
{
    auto panel = VCtrl::CtrlPanel::NewTyped();
    panel->Init(2, {0, 0, 300, 100}, m_root.get());
    auto button = Make<DefaultStyledButton>({10, 10, 90, 26}, panel.get());
    Ticks(3);
    // Three ticks give 180, 175 and 170.
    EXPECT_EQ(button->GetFillAlpha(), 170);
    panel->SetVisible(false);
    Ticks(10);
    // Ten counted ticks would have brought it down to 120.
    EXPECT_EQ(button->GetFillAlpha(), 170);
    panel->SetVisible(true);
    button->SetVisible(false);
    Ticks(10);
    EXPECT_EQ(button->GetFillAlpha(), 170);
    button->SetVisible(true);
    Ticks(1);
    EXPECT_EQ(button->GetFillAlpha(), 165) << "goes on where it stopped";
}

TEST_F(StyledButtons, TheDefaultFillIsDrawnAtThePulsesAlpha)
{
    auto button = Make<DefaultStyledButton>({0, 0, 60, 20});
    auto style = VFoundation::MakeRef<VCtrl::CtrlStyle>();
    // The alternate fill is opaque blue and the normal fill fully transparent, so a change in the
    // blue read back comes from the pulse.
    style->SetAttribute(VCtrl::CtrlStyle::colAltFill, VCtrl::SColour(0, 0, 255, 255));
    style->SetAttribute(VCtrl::CtrlStyle::colFill, VCtrl::SColour(0, 0, 0, 0));
    button->SetStyle(style);
    // The middle of the 60 by 20 button; the lowest byte of the pixel is blue.
    const auto blueAt = [&] { return Picture(*button)->GetPixel(30, 10) & 0xff; };
    Ticks(1); // 180
    const unsigned high = blueAt();
    // 26 steps of 5 lead from 180 down to 50, one tick before the rest at the bottom.
    for (int i = 0; i < 26; ++i) Ticks(1); // 50
    ASSERT_EQ(button->GetFillAlpha(), 50);
    const unsigned low = blueAt();
    // The alphas are 130 apart; asking for a gap of just over 60 keeps the test independent of the
    // exact blending.
    EXPECT_GT(high, low + 60) << high << " " << low;
}

// --- the link button ------------------------------------------------------------

class Links : public StyledButtons
{
protected:
    // These must stay equal to the colours Link puts into the style, since RunOf looks for exact
    // pixel values.
    static constexpr uint32_t kText = 0xffe01010;    // red
    static constexpr uint32_t kAltText = 0xff10e010; // green

    VObjectRef<LinkButton> Link(const char* text, const TRect<int>& rect)
    {
        auto link = Make<LinkButton>(rect);
        auto style = VFoundation::MakeRef<VCtrl::CtrlStyle>();
        style->SetAttribute(VCtrl::CtrlStyle::colText, VCtrl::SColour(0xe0, 0x10, 0x10, 255));
        style->SetAttribute(VCtrl::CtrlStyle::colAltText, VCtrl::SColour(0x10, 0xe0, 0x10, 255));
        style->SetAttribute(VCtrl::CtrlStyle::enumTextShortenAlgorithm,
                            static_cast<unsigned char>(VCtrl::GraphicsContext::kReductionEnd));
        link->SetStyle(style);
        link->SetText(text);
        return link;
    }

    struct Line
    {
        int x;
        int row;
        int width;
    };
    // Where the underline must be: centred on the text rectangle, the
    // shown text's width, R.height - E.height / 2 - E.height / 4 below the
    // rectangle's top, aligned onto pixel centres (so on the row above).
    static Line Expected(LinkButton& link)
    {
        VCtrl::OffscreenGraphicsContext offscreen;
        // The small surface is there to supply a context for measuring text; nothing is drawn on
        // it, so its size does not matter.
        offscreen.StartDrawing(10, 10, 1.0f, 0, 0);
        VCtrl::GraphicsContext& context = *offscreen.GetGraphicsContext();
        const VCtrl::GraphicsRect r = VCtrl::CtrlStyle::ComputeTextRect(&link, link.GetBoundsAsGraphicsRect(false));
        const auto shown = VCtrl::CtrlStyle::ShortenStringUsingTextAttributes(&link, link.GetText(), context, r.width);
        const VCtrl::TSize<int> e =
            context.GetTextExtent(shown, *VCtrl::CtrlStyle::GetFont(&link, VCtrl::CtrlStyle::font));
        offscreen.StopDrawing();
        // The two halvings round down separately. With a rectangle 30 high and text 15 high this
        // is 30 - 7 - 3 = 20, and the line is looked for on row 19 below the rectangle's top.
        const int height = static_cast<int>(r.height) - e.height / 2 - e.height / 4;
        return {static_cast<int>(r.x + r.width / 2) - e.width / 2, static_cast<int>(r.y) + height - 1, e.width};
    }
    // The line's end pixels are half covered, so the full colour runs one
    // pixel short at each end.
    static void ExpectLine(const Line& drawn, const Line& expected, const char* what)
    {
        // For a line expected at 20 with width 100, full colour should start near 21 and run for
        // about 98 pixels.
        EXPECT_NEAR(drawn.x, expected.x + 1, 1) << what;
        EXPECT_NEAR(drawn.width, expected.width - 2, 1) << what;
    }
    // The longest run of the colour along the row.
    static Line RunOf(const VCtrl::VImage& image, int row, uint32_t colour)
    {
        // A row without the colour returns width 0, which the tests use to show that a colour is
        // absent. Of equally long runs the first one stays.
        Line best{0, row, 0};
        for (unsigned x = 0; x < image.GetWidth();)
        {
            unsigned end = x;
            while (end < image.GetWidth() && image.GetPixel(end, static_cast<unsigned>(row)) == colour) ++end;
            if (static_cast<int>(end - x) > best.width) best = {static_cast<int>(x), row, static_cast<int>(end - x)};
            // The pixel at end has just failed the comparison or lies past the edge, so it can be
            // skipped. This also moves x on when no run began there.
            x = end + 1;
        }
        return best;
    }
};

TEST_F(Links, TheUnderlineSitsWhereTheArithmeticPutsItUnderTheShownText)
{
    struct Case
    {
        const char* text;
        int width;
        bool shortened;
    };
    for (const Case c : {Case{"Forgot your password?", 200, false}, Case{"Create a new user account now", 90, true}})
    {
        auto link = Link(c.text, {0, 0, c.width, 30});
        const Line expected = Expected(*link);
        const auto picture = Picture(*link);
        const Line drawn = RunOf(*picture, expected.row, kText);
        ExpectLine(drawn, expected, c.text);
        // The neighbouring rows may hold parts of letters in the same colour, so the test asks for
        // no long run there rather than none.
        EXPECT_LT(RunOf(*picture, expected.row + 1, kText).width, expected.width / 2) << "one pixel thick";
        EXPECT_LT(RunOf(*picture, expected.row - 1, kText).width, expected.width / 2);
        if (c.shortened)
        {
            EXPECT_LT(expected.width, c.width - 4) << "under the shortened text only";
        }
        // Takes the link off the root so that the next case does not share it with this one.
        m_root->RemoveChild(link.get());
    }
}

TEST_F(Links, WhileOnTheUnderlineTakesTheAlternateTextColour)
{
    auto link = Link("Support", {0, 0, 120, 30});
    link->SetValue(true);
    const Line expected = Expected(*link);
    const auto picture = Picture(*link);
    ExpectLine(RunOf(*picture, expected.row, kAltText), expected, "on");
    // Not one pixel of the normal colour may be left on the row, so letters crossing it must have
    // changed colour too.
    EXPECT_EQ(RunOf(*picture, expected.row, kText).width, 0);
}

TEST_F(Links, EnteringShowsTheHandAndLeavingAlwaysTheArrow)
{
    auto link = Link("Support", {100, 100, 120, 30});
    VCtrl::VMouseCursor* hand = link->GetHandCursor();
    ASSERT_NE(hand, nullptr) << "HandCursor.png in the Resources folder";
    EXPECT_EQ(hand->GetHotspotX(), 6);
    EXPECT_EQ(hand->GetHotspotY(), 0);
    VCtrl::VMouseCursor* arrow = VCtrl::VMouseCursor::SystemCursor(VCtrl::VMouseCursor::kArrowCursor);

    // Begins outside the link, so that the next move counts as entering it.
    m_drive->Move({10, 10});
    m_drive->MoveTo(*link);
    EXPECT_EQ(VCtrl::VMouse::GetCursor(), hand);
    // Another cursor is set behind the link's back; without it the next check would pass even if
    // moves inside did nothing.
    VCtrl::VMouse::SetCursor(VCtrl::VMouseCursor::SystemCursor(VCtrl::VMouseCursor::kBusyCursor));
    // Still inside: the link covers 100 to 220 across and 100 to 130 down.
    m_drive->Move({150, 110});
    EXPECT_EQ(VCtrl::VMouse::GetCursor(), hand) << "each move inside shows the hand again";
    // With the I-beam set before leaving, the arrow below proves that leaving sets it outright and
    // does not put back an earlier cursor.
    VCtrl::VMouse::SetCursor(VCtrl::VMouseCursor::SystemCursor(VCtrl::VMouseCursor::kIBeamCursor));
    m_drive->Move({10, 10});
    EXPECT_EQ(VCtrl::VMouse::GetCursor(), arrow);
}

} // namespace
