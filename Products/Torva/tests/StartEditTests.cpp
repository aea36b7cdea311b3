// The edit box of value controls on a root without a window: where it opens
// and with what text, the typed value committed by Return, Tab and leaving
// the box, Escape dropping it, a second edit replacing the first, and every
// factory's unchanged box committing its own value.
#include "HeadlessRootTestSupport.h"

#include "ConversionFunctions.h"
#include "CtrlButton.h"
#include "CtrlEvent.h"
#include "CtrlPanel.h"
#include "CtrlPopupEditBox.h"
#include "CtrlSlider.h"
#include "FieldDriver.h"
#include "RootDriver.h"
#include "Torva2_EditBox.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <string>
#include <vector>

namespace {

using VCtrl::CtrlEvent;
using VCtrl::TRect;
using VCtrl::TestSupport::FieldDriver;
using VFoundation::SString;
using VFoundation::VObjectRef;

// One commit as the listener got it. The sender is kept to be compared with the control that was
// edited.
struct Finished
{
    VCtrl::Ctrl* sender;
    float value;
};

// StartEdit opens the root's shared box over a control, a FieldDriver types into its field, and a
// commit reaches m_finished through Recorder. The slider and the button share the panel, so a test
// can move the one box between them.
class StartEdit : public TorvaTest::HeadlessRootTest
{
protected:
    void SetUp() override
    {
        HeadlessRootTest::SetUp();
        VCtrl::CtrlRoot& root = MakeRoot(400, 200);
        m_panel = VCtrl::CtrlPanel::NewTyped();
        m_panel->Init(0, TRect<int>(10, 10, 380, 180), &root);
        m_slider = VCtrl::CtrlSlider::NewTyped();
        m_slider->Init(0, TRect<int>(30, 20, 101, 21), m_panel.get());
        m_toggle = VCtrl::CtrlButton::NewTyped();
        m_toggle->Init(0, TRect<int>(200, 100, 40, 40), m_panel.get());
        // The root's one shared box, made before any edit takes it.
        m_box = root.GetFieldEditor();
    }
    // The callback holds this, so an edit must not be left to commit after the fixture is gone. It
    // appends, and so a double commit shows as a second entry.
    ConversionFunctions::FinishEdit Recorder()
    {
        return [this](const CtrlEvent& event) {
            m_finished.push_back({event.GetSender(), event.GetUserValue().ValueAsFloat()});
        };
    }
    VCtrl::CtrlPopupEditBox& Box() { return *m_box; }
    // The cast is unchecked and relies on the box's platform field being a Torva2_TextField.
    VCtrl::Torva2_TextField& Field() { return *static_cast<VCtrl::Torva2_TextField*>(m_box->GetPlatformField()); }
    // The toolkit's visibility answer is the hidden flag; ask the field.
    bool Shown() { return !Field().IsHidden(); }

    VCtrl::CtrlPopupEditBox* m_box = nullptr;
    VObjectRef<VCtrl::CtrlPanel> m_panel;
    VObjectRef<VCtrl::CtrlSlider> m_slider;
    VObjectRef<VCtrl::CtrlButton> m_toggle;
    std::vector<Finished> m_finished;
};

TEST_F(StartEdit, OpensA150By20BoxCentredOnTheControlWithItsValueText)
{
    const ConversionFunctions percent = ConversionFunctions::PercentConversion(SString("Level"));
    const ConversionFunctions onOff = ConversionFunctions::OnOffConversion(SString("Mute"));
    m_slider->SetValue(0.25f);
    percent.StartEdit(m_root.get(), m_slider.get(), Recorder());
    // The slider stands at (40, 30) in the root, 101 x 21: halves truncate.
    EXPECT_EQ(Box().GetEditBoxRect(), TRect<int>(40 + 50 - 75, 30 + 10 - 10, 150, 20));
    EXPECT_EQ(Field().Text(), "025 %") << "the value, a blank and the unit, no description";
    EXPECT_TRUE(Shown());

    m_toggle->SetValue(true);
    onOff.StartEdit(m_root.get(), m_toggle.get(), Recorder());
    EXPECT_EQ(Box().GetEditBoxRect(), TRect<int>(210 + 20 - 75, 110 + 20 - 10, 150, 20));
    EXPECT_EQ(Field().Text(), "On ") << "a button's value is its on state";
    // The second edit opened while the first was still up, and replacing it committed nothing.
    EXPECT_TRUE(m_finished.empty());
}

TEST_F(StartEdit, ReturnTabAndLeavingTheBoxCommitOnceAndEscapeCallsNothing)
{
    const ConversionFunctions percent = ConversionFunctions::PercentConversion(SString("Level"));
    enum class End
    {
        kReturn,
        kTab,
        kLeave,
        kEscape,
    };
    const struct Case
    {
        const char* name;
        End end;
        bool commits;
    } cases[] = {{"return", End::kReturn, true}, {"tab", End::kTab, true}, {"leave", End::kLeave, true},
                 {"escape", End::kEscape, false}};
    VCtrl::TestSupport::RootDriver drive(*m_root);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_finished.clear();
        // Set anew for each case and different from what is typed, so a committed 0.42 must come
        // from the field.
        m_slider->SetValue(0.1f);
        percent.StartEdit(m_root.get(), m_slider.get(), Recorder());
        FieldDriver keys(Field());
        // The box opens with the slider's text in it. The result of 0.42 shows that typing
        // replaces that text and that the unit can be left out.
        keys.Type("42");
        switch (c.end)
        {
        case End::kReturn: keys.Tap(XK_Return, 0, "\r"); break;
        case End::kTab: keys.Tap(XK_Tab, 0, "\t"); break;
        // This point is on the panel but outside the box, the slider and the button, so the click
        // does no more than take the focus away.
        case End::kLeave: drive.Click({380, 180}); break;
        case End::kEscape: keys.Tap(XK_Escape, 0, "\x1b"); break;
        }
        EXPECT_FALSE(Shown()) << "the box goes either way";
        if (!c.commits)
        {
            EXPECT_TRUE(m_finished.empty());
            continue;
        }
        // Exactly one: hiding the box after Return or Tab must not count as leaving it and commit
        // again.
        ASSERT_EQ(m_finished.size(), 1u);
        EXPECT_EQ(m_finished[0].sender, m_slider.get());
        EXPECT_FLOAT_EQ(m_finished[0].value, 0.42f);
    }
}

TEST_F(StartEdit, ASecondEditOnTheRootReplacesTheFirst)
{
    const ConversionFunctions percent = ConversionFunctions::PercentConversion(SString("Level"));
    const ConversionFunctions onOff = ConversionFunctions::OnOffConversion(SString("Mute"));
    std::vector<Finished> first;
    // The 0.0f is a filler; what matters is whether this listener is called at all.
    percent.StartEdit(m_root.get(), m_slider.get(),
                      [&first](const CtrlEvent& event) { first.push_back({event.GetSender(), 0.0f}); });
    onOff.StartEdit(m_root.get(), m_toggle.get(), Recorder());
    FieldDriver keys(Field());
    // Lower case is accepted although the box itself shows "On".
    keys.Type("on");
    keys.Tap(XK_Return, 0, "\r");
    EXPECT_TRUE(first.empty()) << "the first edit's listeners are gone";
    ASSERT_EQ(m_finished.size(), 1u);
    EXPECT_EQ(m_finished[0].sender, m_toggle.get());
    EXPECT_EQ(m_finished[0].value, 1.0f);
}

// The box opens with the value, a blank and the unit: committed unchanged,
// every factory's converter gives back the value it showed (the letter
// forms of on/off and pan included).
TEST_F(StartEdit, AnUnchangedBoxCommitsItsOwnValueForEveryFactory)
{
    const SString name("Param");
    const struct Case
    {
        const char* name;
        ConversionFunctions converter;
        float value;
    } cases[] = {
        {"percent", ConversionFunctions::PercentConversion(name), 0.5f},
        {"depth", ConversionFunctions::DepthConversion(name), 0.75f},
        {"on", ConversionFunctions::OnOffConversion(name), 1.0f},
        {"off", ConversionFunctions::OnOffConversion(name), 0.0f},
        {"degrees", ConversionFunctions::DegreesConversion(name), 0.25f},
        {"pan left", ConversionFunctions::PanConversion(name), 0.0f},
        {"pan right", ConversionFunctions::PanConversion(name), 1.0f},
        {"pan value", ConversionFunctions::PanConversion(name), 0.75f},
        {"decibels", ConversionFunctions::DecibelsConversion(name), 0.5f},
        {"minus infinity", ConversionFunctions::DecibelsConversion(name), 0.0f},
        {"semitones", ConversionFunctions::SemitonesConversion(name), 0.625f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_finished.clear();
        // The slider stands in for every kind of control, on/off included, since the converter
        // works on the plain float.
        m_slider->SetValue(c.value);
        c.converter.StartEdit(m_root.get(), m_slider.get(), Recorder());
        // Read before Return, while the field still holds the opening text.
        const std::string opened = Field().Text();
        EXPECT_EQ(opened, c.converter.GetString(c.value, false).StdString());
        FieldDriver(Field()).Tap(XK_Return, 0, "\r");
        ASSERT_EQ(m_finished.size(), 1u);
        // The texts are compared and not the floats: the shown text may be rounded, so what has to
        // survive is the value as displayed.
        EXPECT_EQ(c.converter.GetString(m_finished[0].value, false).StdString(), opened);
    }
}

// The unit is matched without regard to case, so "-3 db" with "dB" gives "-3", while the text that
// stays keeps its own case. With an empty suffix just the outer blanks go: "1/4 D" keeps both its
// blank and its letter.
TEST(EditedText, DropsTheUnitAndTheBlanksRoundItAndKeepsTheCase)
{
    const struct Case
    {
        const char* text;
        const char* suffix;
        const char* edited;
    } cases[] = {
        {"On ", "", "On"},           {" -3.00 dB ", "dB", "-3.00"}, {"-3 db", "dB", "-3"},
        {"+3 semitones", "semitones", "+3"}, {"1/4 D", "", "1/4 D"}, {"L", "", "L"},
        {"-\xE2\x88\x9E dB", "dB", "-\xE2\x88\x9E"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConversionFunctions::EditedText(SString(c.text), SString(c.suffix)).StdString(), c.edited) << c.text;
}

} // namespace
