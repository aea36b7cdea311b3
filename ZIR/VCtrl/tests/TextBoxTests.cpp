// The text, value, stepper, tempo and search boxes on an off-screen root
// with our own fields driven key by key: the edit lifecycle, two boxes in
// turn, the password box, drawing, drops and the skin; the convertors,
// drags, wheel and steps; taps with the test clock; the search box's rects
// and recent list; and the golden picture of them all.
#include <gtest/gtest.h>

#include "CtrlButton.h"
#include "CtrlOptionMenu.h"
#include "CtrlOptionMenuItem.h"
#include "CtrlPanel.h"
#include "CtrlPopupEditBox.h"
#include "CtrlRoot.h"
#include "CtrlSearchBox.h"
#include "CtrlStyle.h"
#include "CtrlTempoBox.h"
#include "CtrlTextBox.h"
#include "CtrlValueBox.h"
#include "CtrlValueStepper.h"
#include "FieldDriver.h"
#include "GoldenImage.h"
#include "GraphicsRenderer.h"
#include "HeadlessHostView.h"
#include "OffscreenGraphicsContext.h"
#include "RecordingGraphicsContext.h"
#include "RootDriver.h"
#include "SColour.h"
#include "ToolRunner.h"
#include "Torva2_EditBox.h"
#include "VColour.h"
#include "VCtrlLibrary.h"
#include "VXMLFile.h"

#include <X11/keysym.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

using VCtrl::Ctrl;
using VCtrl::CtrlEvent;
using VCtrl::CtrlRoot;
using VCtrl::CtrlSearchBox;
using VCtrl::CtrlStyle;
using VCtrl::CtrlTempoBox;
using VCtrl::CtrlTextBox;
using VCtrl::CtrlValueBox;
using VCtrl::CtrlValueStepper;
using VCtrl::SColour;
using VCtrl::Torva2_TextField;
using VCtrl::TPoint;
using VCtrl::TRect;
using VCtrl::TestSupport::FieldDriver;
using VCtrl::TestSupport::RootDriver;
using VFoundation::SString;
using VFoundation::VObjectRef;
using VFoundation::VString;
using Lines = std::vector<std::string>;

namespace {

// Short names for the modifier bits that the tests hand to Hold and Press. They combine with |, as
// in the drag row that holds shift and command together.
constexpr int kShift = CtrlEvent::kShift;
constexpr int kOption = CtrlEvent::kOption;
constexpr int kCommand = CtrlEvent::kCommand;

// The root takes a pointer to a scaling delegate, and this one ignores the notice because no test
// here looks at a change of scale.
class Scaling : public CtrlRoot::IScalingFactorDelegate
{
public:
    void ScalingFactorChanged() override {}
};

// What a control tells its listener: "value", "focus", "tab <modifiers>",
// "char <code> <text the event carries>".
class Heard : public VCtrl::ICtrlListener
{
public:
    // The event's text is read first for whatever event arrives, but only a character event writes
    // it to its line. A point is stored for each event, also for those the switch drops, so points
    // and lines need not match index by index. points.back() belongs to the latest event of
    // whatever kind.
    void HandleControlEvent(const CtrlEvent& event) override
    {
        SString text;
        event.GetUserValue().ValueAsString(text);
        switch (event.GetEventID())
        {
        case CtrlEvent::eValueChanged: lines.push_back("value"); break;
        case CtrlEvent::eFocusLost: lines.push_back("focus"); break;
        case CtrlEvent::eReserved3: lines.push_back("tab " + std::to_string(event.GetModifiers())); break;
        case CtrlEvent::eChar:
            // The space before the text is written even when the event carries none, so a password
            // character gives "char 115 " with nothing after it. The password test counts exactly
            // that string.
            lines.push_back("char " + std::to_string(event.GetKeyCode()) + " " + text.StdString());
            break;
        default: break;
        }
        points.push_back(event.GetPoint());
    }
    // Whole lines are compared, so "tab" does not match "tab 0" and a character line must be given
    // with its text.
    int Count(const std::string& line) const { return static_cast<int>(std::count(lines.begin(), lines.end(), line)); }
    // Nothing empties this list by itself. A test clears it before the step whose events it wants
    // to count; otherwise earlier events are counted too.
    Lines lines;
    std::vector<TPoint<int>> points;
};

// The members are public because the lambdas in the lifecycle table get the fixture as a plain
// TextEntry& and reach its root, field and keys from there. SetUp and TearDown run around each
// test, so no control or heard event passes from one test to the next.
class TextEntry : public testing::Test
{
public:
    void SetUp() override
    {
        // The library is started before the root and the controls are made, and TearDown stops it
        // after they have been let go.
        VCtrl::InitializeLibrary();
        m_root = VFoundation::MakeRef<CtrlRoot>(&m_scaling, TRect<int>(0, 0, 1, 1), nullptr);
        // The parent handle is just the address of an int member, so the root is set up without a
        // real window. The int has to stay in place as long as the root does.
        m_root->InitializeWithNSView(&m_parent, TRect<int>(0, 0, 300, 200));
        m_root->SetRectAndResizeParent(0, 0, 300, 200);
        m_driver = std::make_unique<RootDriver>(*m_root);
    }
    void TearDown() override
    {
        // The order runs from users to owners: the controls go first, then the driver, which was
        // built on the root, then the root is uninitialized and dropped, and the library comes
        // last. The null check lets this run even when SetUp did not get as far as making a root.
        m_controls.clear();
        m_driver.reset();
        if (m_root) m_root->Uninitialize();
        m_root = nullptr;
        VCtrl::UninitializeLibrary();
    }

    // Makes a control of the class, places it in the root and keeps a reference in m_controls. The
    // reference returned stays usable while that entry is there, so a test that clears m_controls
    // must not touch the control afterwards.
    template <class T>
    T& Add(const TRect<int>& rect, const char* text = nullptr)
    {
        VObjectRef<T> control = T::NewTyped();
        control->Init(0, rect, m_root.get(), &m_heard);
        // Character events are asked for by their own id, next to the listener given to Init. The
        // lifecycle rows depend on them to follow the typing key by key.
        control->SetListener(&m_heard, CtrlEvent::eChar);
        // Only text boxes and classes derived from them take the starting text, and for other
        // classes the call is not even compiled. A null text leaves the new box as it is. Setting
        // the text sends no event: the lifecycle test clears the list before Add and still expects
        // no leading "value".
        if constexpr (std::is_base_of_v<CtrlTextBox, T>)
            if (text) control->SetValue(VString(text));
        m_controls.push_back(control);
        return *control;
    }

    // The field that has the keyboard now, or null.
    Torva2_TextField* Editing() const { return Torva2_TextField::EditingIn(m_root->GetHostView()); }
    // Looks at fields that are shown, not at the one that has the keyboard. With it a test can
    // tell that the field really went away after an edit and did not merely lose the keys.
    bool AnyFieldShown() const { return !Torva2_TextField::ShownIn(m_root->GetHostView()).empty(); }
    // The field is looked up anew on each call, so a driver does not outlive the edit it was made
    // for. A missing field throws, because a function that returns a value cannot use the ASSERT
    // macros, and without the check a null field would be dereferenced.
    FieldDriver Keys()
    {
        Torva2_TextField* field = Editing();
        if (!field) throw std::runtime_error("no field is editing");
        return FieldDriver(*field);
    }

    VCtrl::TestSupport::HeadlessHostView m_host;
    // Declared before m_root, so it is destroyed after it and the pointer the root was given stays
    // valid for the root's whole life.
    Scaling m_scaling;
    int m_parent = 0;
    VObjectRef<CtrlRoot> m_root;
    std::unique_ptr<RootDriver> m_driver;
    std::vector<VObjectRef<Ctrl>> m_controls;
    Heard m_heard;
};

// --- Text box --------------------------------------------------------------

TEST_F(TextEntry, TheTextBoxLifecycleCommitsOnlyOnReturnTabOrAConfirmedFocusLoss)
{
    // One way to end an edit. The edit is already open on a box holding "kit" when act runs; value
    // is what the box must hold afterwards and events is everything the listener must have heard,
    // in order.
    struct Case
    {
        const char* name;
        bool sendOnFocusLost;
        // The lambdas capture nothing and get the fixture and the box as arguments, so the table
        // can be built before the first box exists.
        std::function<void(TextEntry&, CtrlTextBox&)> act;
        const char* value;
        Lines events;
    };
    // The first typed character replaces the whole of "kit": typing abc is heard as a, ab, abc and
    // not as kita. Return commits even when the text did not change, so "unchanged text" still
    // expects one "value". Tab sends "value" before "tab", so a listener that moves on to the next
    // box finds the new value in place. Escape leaves the character events already sent but adds
    // no "value".
    const Case cases[] = {
        {"commit", true, [](TextEntry& t, CtrlTextBox&) { t.Keys().Type("abc"), t.Keys().Press(XK_Return, 0, "\r"); }, "abc",
         {"char 97 a", "char 98 ab", "char 99 abc", "value"}},
        {"cancel", true, [](TextEntry& t, CtrlTextBox&) { t.Keys().Type("ab"), t.Keys().Press(XK_Escape, 0, "\x1b"); },
         "kit", {"char 97 a", "char 98 ab"}},
        {"tab", true, [](TextEntry& t, CtrlTextBox&) { t.Keys().Type("x"), t.Keys().Press(XK_Tab, 0, "\t"); }, "x",
         {"char 120 x", "value", "tab 0"}},
        {"shift-tab", true,
         [](TextEntry& t, CtrlTextBox&) { t.Keys().Type("y"), t.Keys().Press(XK_ISO_Left_Tab, kShift, "\t"); }, "y",
         {"char 121 y", "value", "tab 1"}},
        {"unchanged text", true, [](TextEntry& t, CtrlTextBox&) { t.Keys().Press(XK_Return, 0, "\r"); }, "kit",
         {"value"}},
        {"disable", true,
         [](TextEntry& t, CtrlTextBox& box) {
             t.Keys().Type("z");
             // Disabling throws the typed z away although this row has sendOnFocusLost set. That
             // flag covers a lost focus, not a box that is switched off during its edit.
             box.SetEnabled(false);
         },
         "kit", {"char 122 z"}},
        {"root resize", true,
         [](TextEntry& t, CtrlTextBox&) {
             t.Keys().Type("z");
             // A resize of the root cancels the open edit. The size differs from the 300 by 200 of
             // SetUp, which is why the loop puts the size back after each row.
             t.m_root->SetRectAndResizeParent(0, 0, 320, 220);
         },
         "kit", {"char 122 z"}},
        {"focus lost, sends", true,
         [](TextEntry& t, CtrlTextBox&) {
             t.Keys().Type("q");
             // Ends the edit from the host's side, as when the focus goes elsewhere. Of all the
             // endings in the table this is the one whose result turns on sendOnFocusLost, so it
             // appears once with each setting.
             t.Editing()->EndEditingFromHost();
         },
         "q", {"char 113 q", "value"}},
        {"focus lost, cancels", false,
         [](TextEntry& t, CtrlTextBox&) {
             t.Keys().Type("q");
             t.Editing()->EndEditingFromHost();
         },
         "kit", {"char 113 q"}},
        {"disconnect", true,
         [](TextEntry& t, CtrlTextBox& box) {
             t.Keys().Type("w");
             // Taking the box out of its parent during the edit counts as a cancel: the value
             // stays "kit" and the field must not remain on the root without its box.
             box.SetParent(nullptr);
         },
         "kit", {"char 119 w"}},
    };
    // The rows share one root and one listener, so each pass starts with an empty list and ends by
    // undoing what it did to the root.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_heard.lines.clear();
        CtrlTextBox& box = Add<CtrlTextBox>({20, 20, 120, 22}, "kit");
        box.SetSendOnFocusLost(c.sendOnFocusLost);
        m_driver->ClickOn(box);
        // These two are ASSERTs because the lines below and act itself use the field. Going on
        // without an open edit would read through null.
        ASSERT_TRUE(box.IsEditing());
        ASSERT_NE(Editing(), nullptr);
        EXPECT_EQ(Editing()->Text(), "kit");
        EXPECT_FALSE(box.SupportsToolTips()) << "no tooltip over its own edit";
        c.act(*this, box);
        EXPECT_EQ(box.StringValue().StdString(), c.value);
        // The whole list is compared, so an extra, missing or swapped event fails the row, not
        // only a wrong count.
        EXPECT_EQ(m_heard.lines, c.events);
        EXPECT_FALSE(box.IsEditing());
        EXPECT_FALSE(AnyFieldShown());
        EXPECT_TRUE(box.SupportsToolTips());
        // The box leaves the root before its reference is dropped, since the reference box may end
        // with m_controls. In the disconnect row the parent is already null and the call is simply
        // repeated.
        box.SetParent(nullptr);
        m_controls.clear();
        m_root->SetRectAndResizeParent(0, 0, 300, 200);
    }
}

TEST_F(TextEntry, ClickGesturesOpenExactlyOneEditAndTooltipsComeBeforeAnyEdit)
{
    CtrlTextBox& single = Add<CtrlTextBox>({10, 10, 100, 22}, "a");
    CtrlTextBox& dbl = Add<CtrlTextBox>({10, 50, 100, 22}, "b");
    CtrlTextBox& fixed = Add<CtrlTextBox>({10, 90, 100, 22}, "c");
    // The three boxes differ in one setting each: the first keeps the defaults, this one wants a
    // double click, and the last cannot be edited by either gesture.
    dbl.SetShouldEditOnSingleClick(false);
    fixed.SetEditable(false);
    EXPECT_TRUE(single.SupportsToolTips()) << "before the root made its edit box";
    EXPECT_TRUE(m_driver->ClickOn(single));
    EXPECT_TRUE(single.IsEditing());
    // The edit is closed before the next box is tried, so that the checks below speak of one box
    // at a time and not of an edit still open elsewhere.
    Keys().Press(XK_Return, 0, "\r");
    m_driver->ClickOn(dbl);
    EXPECT_FALSE(dbl.IsEditing()) << "a single click does not open a double-click box";
    m_driver->DoubleClickOn(dbl);
    EXPECT_TRUE(dbl.IsEditing());
    Keys().Press(XK_Return, 0, "\r");
    m_driver->DoubleClickOn(fixed);
    EXPECT_FALSE(fixed.IsEditing());
    EXPECT_FALSE(AnyFieldShown());
    // Enabling an enabled box does nothing; disabling a closed one sends nothing.
    m_heard.lines.clear();
    single.SetEnabled(true);
    single.SetEnabled(false);
    EXPECT_TRUE(m_heard.lines.empty());
}

TEST_F(TextEntry, TwoBoxesEditedInTurnNeverLoseText)
{
    for (bool sendOnFocusLost : {true, false})
    {
        SCOPED_TRACE(sendOnFocusLost);
        // Drops the two boxes of the first round before new ones are placed at the same spots.
        m_controls.clear();
        CtrlTextBox& a = Add<CtrlTextBox>({10, 10, 120, 22}, "first");
        CtrlTextBox& b = Add<CtrlTextBox>({10, 80, 120, 22}, "second");
        // Only A gets the flag, because only A loses its edit to a press elsewhere. B's edits end
        // by Return or Escape.
        a.SetSendOnFocusLost(sendOnFocusLost);
        m_driver->ClickOn(a);
        Keys().Type("one");
        // The press on B ends A's edit before B takes the field.
        m_driver->ClickOn(b);
        EXPECT_EQ(a.StringValue().StdString(), sendOnFocusLost ? "one" : "first");
        EXPECT_FALSE(a.IsEditing());
        ASSERT_TRUE(b.IsEditing());
        EXPECT_EQ(Editing()->Text(), "second");
        Keys().Type("two");
        Keys().Tap(XK_Return, 0, "\r");
        EXPECT_EQ(b.StringValue().StdString(), "two");
        EXPECT_EQ(a.StringValue().StdString(), sendOnFocusLost ? "one" : "first");
        // After a Return the next edit's press elsewhere still counts.
        m_driver->ClickOn(a);
        // A's value tells the rounds apart: with the flag it goes from "first" to "one" to
        // "three", without it the text stays "first" throughout.
        Keys().Type("three");
        m_driver->ClickOn(b);
        EXPECT_EQ(a.StringValue().StdString(), sendOnFocusLost ? "three" : "first");
        Keys().Tap(XK_Escape, 0, "\x1b");
        // A press inside the shown field stays with the field.
        m_driver->ClickOn(b);
        Keys().Type("x");
        m_driver->ClickOn(b);
        ASSERT_NE(Editing(), nullptr);
        Keys().Type("y");
        // Only the length is checked, so the result does not depend on where the click put the
        // caret. Had the second click reopened the edit or selected the text, y would have
        // replaced x and the length would be 1.
        EXPECT_EQ(Editing()->Text().size(), 2u) << "the typed x is still there: " << Editing()->Text();
        Keys().Tap(XK_Escape, 0, "\x1b");
    }
}

TEST_F(TextEntry, ThePasswordTravelsOnlyInItsCommit)
{
    CtrlTextBox& box = Add<CtrlTextBox>({20, 20, 120, 22});
    box.SetIsPassword(true);
    // With a cache name set the box gives names to its drawing layers, and the test searches those
    // names for the typed text.
    box.SetDrawingCacheUID(SString("pw"));
    // The four ways an edit can end: commit, cancel, disable and loss of focus. The third switches
    // the box on again, or the next round's click could not open it. The box holds "s3c" from the
    // first round on, and typing replaces it each time.
    const std::function<void()> ends[] = {
        [&] { Keys().Tap(XK_Return, 0, "\r"); },
        [&] { Keys().Tap(XK_Escape, 0, "\x1b"); },
        [&] { box.SetEnabled(false), box.SetEnabled(true); },
        [&] { Editing()->EndEditingFromHost(); },
    };
    for (const auto& end : ends)
    {
        m_heard.lines.clear();
        m_driver->ClickOn(box);
        // The pointer is kept past end() on purpose: the same field object is read again after the
        // edit to see that it was emptied.
        Torva2_TextField* field = Editing();
        ASSERT_NE(field, nullptr);
        EXPECT_TRUE(field->IsPassword());
        Keys().Type("s3c");
        EXPECT_EQ(field->Text(), "s3c");
        for (const std::string& line : m_heard.lines) EXPECT_EQ(line.find("s3c"), std::string::npos) << line;
        // 115 is the code of s. The key code still tells which key was pressed, but the text part,
        // which for an ordinary box holds the whole content so far, has to be empty.
        EXPECT_EQ(m_heard.Count("char 115 "), 1) << "a character event without text " << testing::PrintToString(m_heard.lines);
        end();
        EXPECT_EQ(field->Text(), "") << "nothing is kept after the edit";
        for (const auto& layer : box.GetLayerStateInfo())
            EXPECT_EQ(layer.first.StdString().find("s3c"), std::string::npos) << layer.first.StdString();
    }
    EXPECT_EQ(box.StringValue().StdString(), "s3c") << "the commit and the focus loss took it";
    // The layer name is built from the cache name, the size 120x22 and a mark for the password
    // ending in 3, which matches the three bytes of "s3c". A changed length gives another name
    // without the text itself being part of it.
    EXPECT_EQ(box.GetLayerStateInfo().back().first.StdString(), "pw_120x22_text_pword_3");
}

TEST_F(TextEntry, DrawnTextIsBulletsValueOrPaledPlaceholder)
{
    CtrlTextBox& box = Add<CtrlTextBox>({0, 0, 120, 22});
    const SColour ink(20, 30, 40, 255);
    box.SetStyleAttribute(CtrlStyle::colText, ink);
    box.SetPlaceholder(SString("Name"));
    VCtrl::TestSupport::RecordingGraphicsContext g;
    // The colour goes in and comes out: GetDrawText changes it for a placeholder and leaves it
    // alone for a value. It is set back to ink before the next call, or the paled colour would be
    // carried over.
    SColour colour = ink;
    EXPECT_EQ(box.GetDrawText(colour, g).StdString(), "Name");
    EXPECT_TRUE(colour == ink.GetLighterCopy(0.75f).GetAlphaCopy(0.6f));
    box.SetValue(VString("Kit"));
    colour = ink;
    EXPECT_EQ(box.GetDrawText(colour, g).StdString(), "Kit");
    EXPECT_TRUE(colour == ink);
    box.SetIsPassword(true);
    // An accented e and a t: two characters but three bytes in UTF-8, hence three bullets.
    box.SetValue(VString("\xC3\xA9t"));
    EXPECT_EQ(box.GetDrawText(colour, g).StdString(), "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2") << "one per byte";
    box.SetValue(VString());
    EXPECT_EQ(box.GetDrawText(colour, g).StdString(), "") << "no placeholder in a password box";
    // Goes through the whole drawing and not just the text lookup: an empty password box must not
    // make a DrawText call with an empty string either.
    box.Draw(g);
    for (const auto& call : g.GetCalls()) EXPECT_NE(call.name, "DrawText");
}

TEST_F(TextEntry, ADroppedStringBecomesTheValue)
{
    CtrlTextBox& box = Add<CtrlTextBox>({0, 0, 120, 22}, "old");
    VObjectRef<VString> dropped = VString::NewString("Snare");
    EXPECT_TRUE(box.OnDroppedObject({5, 6}, kShift, dropped.get(), nullptr));
    EXPECT_EQ(box.StringValue().StdString(), "Snare");
    ASSERT_EQ(m_heard.lines, Lines{"value"});
    // The event carries the point of the drop, so a listener can tell where the string landed.
    EXPECT_EQ(m_heard.points.back(), (TPoint<int>(5, 6)));
    box.SetSupportsDnD(false);
    dropped = VString::NewString("Kick");
    box.OnDroppedObject({5, 6}, 0, dropped.get(), nullptr);
    EXPECT_EQ(box.StringValue().StdString(), "Snare");
    // The list was not cleared, so one entry means the refused drop sent nothing.
    EXPECT_EQ(m_heard.lines.size(), 1u);
}

TEST(PopupEditBox, TheMinimumSizeRectFollowsTheIntegerRule)
{
    const struct
    {
        // The lowest height is 14 and the growth is shared above and below. A height of 10 lacks
        // 4, so y goes from 50 to 48; a height of 13 lacks 1, and y still moves a whole pixel, to
        // 49. Heights of 14 and more stay as they are. A negative x becomes 0 and the width keeps
        // its 80.
        TRect<int> in, out;
    } rows[] = {
        {{10, 50, 80, 10}, {10, 48, 80, 14}}, {{10, 50, 80, 13}, {10, 49, 80, 14}},
        {{10, 50, 80, 14}, {10, 50, 80, 14}}, {{10, 50, 80, 30}, {10, 50, 80, 30}},
        {{-5, 0, 80, 20}, {0, 0, 80, 20}},
    };
    VObjectRef<VCtrl::CtrlPopupEditBox> box = VCtrl::CtrlPopupEditBox::NewTyped();
    for (const auto& row : rows) EXPECT_EQ(box->GetMinSizeRect(row.in), row.out);
}

// --- Value box and stepper -------------------------------------------------

TEST(ValueConvertors, TextBothWays)
{
    const VCtrl::CtrlValueBoxFloatConvertor& f = VCtrl::CtrlValueBoxFloatConvertor::ms_defaultConvertor;
    const VCtrl::CtrlValueBoxIntConvertor& n = VCtrl::CtrlValueBoxIntConvertor::ms_defaultConvertor;
    // The float text keeps three significant digits, as printf's %g does with a precision of 3:
    // 1234.5 needs an exponent and becomes 1.23e+03, 0.0001 is still written out, and 0.00001 is
    // not. The int text rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3, and -0.4
    // gives 0 without a minus sign.
    const struct
    {
        const VCtrl::ICtrlValueBoxConvertor* convertor;
        float value;
        const char* text;
    } shown[] = {
        {&f, 0.123456f, "0.123"}, {&f, 12.3456f, "12.3"}, {&f, 1.0f, "1"},        {&f, 1234.5f, "1.23e+03"},
        {&f, 0.0001f, "0.0001"},  {&f, 0.00001f, "1e-05"}, {&f, -2.5f, "-2.5"},    {&f, 100.0f, "100"},
        {&n, 2.5f, "3"},          {&n, -2.5f, "-3"},       {&n, 2.49f, "2"},       {&n, -0.4f, "0"},
    };
    // The range is far wider than the values, so no limit can colour the text. No box is needed
    // for the conversion, hence the null.
    for (const auto& row : shown)
        EXPECT_EQ(row.convertor->ConvertValueBoxValueToString(nullptr, -1e9f, 1e9f, row.value).StdString(), row.text)
            << row.value;
    // Reading takes the number at the front of the text and then applies the range: "-3x" gives
    // -3, and "300" in 0 to 10 gives 10. Text without a number ends at the minimum in these rows,
    // 5 for "letters" and 0.5 for the empty string. The int convertor does not round here: "2.7"
    // stays 2.7.
    const struct
    {
        const VCtrl::ICtrlValueBoxConvertor* convertor;
        const char* text;
        float min, max, value;
    } read[] = {
        {&f, "2.7", 0, 10, 2.7f}, {&n, "2.7", 0, 10, 2.7f},  {&f, "letters", 5, 10, 5.0f},
        {&f, "300", 0, 10, 10.0f}, {&n, "-3x", -10, 10, -3.0f}, {&f, "", 0.5f, 1, 0.5f},
    };
    for (const auto& row : read)
        EXPECT_FLOAT_EQ(row.convertor->ConvertValueBoxStringToValue(nullptr, row.min, row.max, VString(row.text)),
                        row.value)
            << row.text;
}

TEST_F(TextEntry, ValueBoxDragsByModifierAndStyle)
{
    // Each drag goes up by 20 pixels over a range of 100. By default 200 pixels cover the range,
    // so the rise is 20 / 200 * 100 = 10; shift makes it ten times finer, and command together
    // with shift undoes that. A scalar of 400 gives 20 / 400 * 100 = 5.
    const struct
    {
        int modifiers;
        float scalar; // 0: the class defaults
        float rise;
    } rows[] = {
        {0, 0, 10.0f}, {kShift, 0, 1.0f}, {kShift | kCommand, 0, 10.0f}, {kOption, 0, 10.0f},
        {0, 400.0f, 5.0f}, {kShift, 400.0f, 5.0f},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.modifiers) + " " + std::to_string(row.scalar));
        m_heard.lines.clear();
        CtrlValueBox& box = Add<CtrlValueBox>({10, 10, 60, 22});
        box.SetMinMax(0, 100, 1);
        // The middle of the range leaves room for the largest rise, so no row is cut off at 100.
        box.SetValue(50.0f);
        if (row.scalar > 0)
        {
            // Both the coarse and the fine scalar get the same number, which is why the row with
            // shift rises as far as the row without it. Rows with 0 keep the style the box came
            // with.
            auto style = VFoundation::MakeRef<CtrlStyle>();
            style->SetAttribute(CtrlStyle::realMacroValueScalar, row.scalar);
            style->SetAttribute(CtrlStyle::realMicroValueScaler, row.scalar);
            box.SetStyle(style);
        }
        m_driver->Hold(row.modifiers);
        m_driver->Drag({40, 30}, {40, 10}, 4);
        // The modifiers belong to the driver and not to the box, so they are let go before the
        // next row.
        m_driver->Hold(0);
        EXPECT_NEAR(box.FloatValue(), 50.0f + row.rise, 1e-3f);
        EXPECT_EQ(m_heard.Count("value"), 4) << "one per move";
        EXPECT_FALSE(box.IsEditing()) << "a code-made box drags on a single click";
        // Without this the box would stay in the root at the very place where the next row puts
        // its own, and could take that row's drag.
        box.SetParent(nullptr);
    }
}

TEST_F(TextEntry, ValueBoxWheelStepsLimitsTypingAndAnEmptyRange)
{
    CtrlValueBox& box = Add<CtrlValueBox>({10, 10, 60, 22});
    box.SetMinMax(0, 1, 0.1f);
    box.SetValue(0.95f);
    // 0.95 + 0.1 would be 1.05 and is cut to 1. The second step starts at the limit and changes
    // nothing, yet still sends its event.
    box.Increment();
    EXPECT_FLOAT_EQ(box.FloatValue(), 1.0f);
    box.Increment();
    EXPECT_FLOAT_EQ(box.FloatValue(), 1.0f);
    EXPECT_EQ(m_heard.Count("value"), 2) << "also when clamped";
    m_heard.lines.clear();
    m_driver->Wheel({20, 20}, 0.0f);
    EXPECT_EQ(m_heard.Count("value"), 1) << "a delta of 0 increments";
    // The sign alone decides the direction: -3 goes down by a single step of 0.1, from 1.0 to 0.9,
    // not by three.
    m_driver->Wheel({20, 20}, -3.0f);
    EXPECT_FLOAT_EQ(box.FloatValue(), 0.9f) << "one step whatever the size";
    // Switching dragging off switches the wheel off as well, so the next turn sends nothing.
    box.SetCanBeDragged(false);
    m_heard.lines.clear();
    m_driver->Wheel({20, 20}, 1.0f);
    EXPECT_TRUE(m_heard.lines.empty());

    // SetMinMax keeps an outside value until the next change.
    box.SetMinMax(0, 100, 1);
    box.SetValue(50.0f);
    box.SetMinMax(0, 10, 1);
    EXPECT_FLOAT_EQ(box.FloatValue(), 50.0f);
    EXPECT_EQ(box.StringValue().StdString(), "50");
    // The step starts from the outside value: 50 + 1 = 51, which the new range cuts to 10.
    box.Increment();
    EXPECT_FLOAT_EQ(box.FloatValue(), 10.0f);

    // Typed letters clamp to the minimum; the int convertor keeps fractions.
    box.SetMinMax(5, 10, 1);
    m_driver->DoubleClickOn(box);
    ASSERT_TRUE(box.IsEditing());
    Keys().Type("abc");
    Keys().Tap(XK_Return, 0, "\r");
    EXPECT_FLOAT_EQ(box.FloatValue(), 5.0f);
    // The box is given the address of a static convertor, which stays valid for as long as the box
    // could use it.
    box.SetValueConvertor(&VCtrl::CtrlValueBoxIntConvertor::ms_defaultConvertor);
    // A text value goes through the convertor on its way in and keeps its fraction. Only the ways
    // out round: the shown text and IntValue both give 8, while FloatValue still gives 7.7.
    box.SetValue(VString("7.7"));
    EXPECT_FLOAT_EQ(box.FloatValue(), 7.7f);
    EXPECT_EQ(box.StringValue().StdString(), "8");
    EXPECT_EQ(box.IntValue(), 8);

    // No length to drag along: 0 and no movement.
    box.SetMinMax(3, 3, 1);
    box.SetValue(3.0f);
    // The position is the share of the range below the value, which here would be 0 / 0. The box
    // has to answer 0 and not a NaN.
    EXPECT_EQ(box.FloatValue01(), 0.0f);
    m_heard.lines.clear();
    m_driver->Drag({40, 30}, {40, 0});
    EXPECT_FLOAT_EQ(box.FloatValue(), 3.0f);
    EXPECT_TRUE(m_heard.lines.empty());
}

TEST_F(TextEntry, StepperLaysOutItsPartsAndReportsEachStepOnce)
{
    CtrlValueStepper& stepper = Add<CtrlValueStepper>({0, 0, 100, 20});
    // Of the 100 pixels the right-hand 20 go to the buttons, one above the other with half of the
    // height each, and the value box takes the remaining 80.
    EXPECT_EQ(stepper.GetValueBox().GetRect(), (TRect<int>(0, 0, 80, 20)));
    EXPECT_EQ(stepper.GetUpperButton().GetRect(), (TRect<int>(80, 0, 20, 10)));
    EXPECT_EQ(stepper.GetLowerButton().GetRect(), (TRect<int>(80, 10, 20, 10)));
    stepper.SetMinMax(0, 10, 1);
    stepper.SetValue(3.0f);
    EXPECT_TRUE(m_heard.lines.empty()) << "SetValue sends nothing";
    m_driver->ClickOn(stepper.GetUpperButton());
    EXPECT_FLOAT_EQ(stepper.FloatValue(), 4.0f);
    // The button changes the inner value box, and the listener must hear of that once, not once
    // from the part and again from the stepper.
    EXPECT_EQ(m_heard.Count("value"), 1);
    m_driver->ClickOn(stepper.GetLowerButton());
    EXPECT_FLOAT_EQ(stepper.FloatValue(), 3.0f);
    EXPECT_EQ(m_heard.Count("value"), 2);
    stepper.SetValue(10.0f);
    m_heard.lines.clear();
    m_driver->ClickOn(stepper.GetUpperButton());
    EXPECT_FLOAT_EQ(stepper.FloatValue(), 10.0f);
    EXPECT_EQ(m_heard.Count("value"), 1) << "at the top too";
    stepper.SetValue(7.0f);
    EXPECT_EQ(stepper.GetValueBox().StringValue().StdString(), "7");
    m_heard.lines.clear();
    // A drag in a single move on the inner box, so exactly one event may reach the stepper's
    // listener.
    m_driver->Drag({40, 15}, {40, 5}, 1);
    EXPECT_EQ(m_heard.Count("value"), 1) << "a drag on the box, once";
    EXPECT_TRUE(stepper.GetValueBox().IsDynamicCtrl());
}

// --- Tempo box ---------------------------------------------------------------

TEST_F(TextEntry, TempoBoxTapsWithOptionAndTheTestClock)
{
    CtrlTempoBox& box = Add<CtrlTempoBox>({10, 10, 80, 24});
    const TPoint<int> p(30, 20);
    m_driver->Hold(kOption);
    // The fourth press is the first with three intervals behind it, so it is the first to send a
    // value on the press: 60 / 0.5 s = 120. The release sends one each time, with or without a new
    // tempo.
    for (int i = 0; i < 4; ++i)
    {
        m_heard.lines.clear();
        m_driver->Press(p);
        EXPECT_EQ(m_heard.Count("value"), i == 3 ? 1 : 0) << "tap " << i;
        m_driver->Release(p);
        EXPECT_EQ(m_heard.Count("value"), i == 3 ? 2 : 1) << "every release";
        // The test clock is moved by hand, so the intervals are exactly 500 ms and the test does
        // not have to wait for them.
        RootDriver::AdvanceClock(500.0);
    }
    EXPECT_NEAR(box.GetTempo(), 120.0f, 1e-3f);
    // A double click with option counts as a press: fast taps are not lost.
    for (int i = 0; i < 6; ++i)
    {
        m_driver->Click(p);
        RootDriver::AdvanceClock(200.0);
        // Twelve taps 200 ms apart, every second one arriving as a double click. They mean 60 /
        // 0.2 = 300, above the limit of 250. Were the double clicks ignored, the taps would be 400
        // ms apart and the tempo only 150.
        m_root->OnMouseLButtonDblClick(p, kOption);
        m_driver->Release(p);
        RootDriver::AdvanceClock(200.0);
    }
    EXPECT_FLOAT_EQ(box.GetTempo(), 250.0f) << "fast taps clamp to the top";
    EXPECT_FALSE(box.GetTextBox().IsVisible());
    // An ordinary click ends the series.
    m_driver->Hold(0);
    m_driver->Click(p);
    m_driver->Hold(kOption);
    m_heard.lines.clear();
    // Only 200 ms have passed on the test clock since the last tap, so a long pause cannot be what
    // ended the series. The plain click did, and this press counts as a first tap without a tempo.
    m_driver->Press(p);
    EXPECT_EQ(m_heard.Count("value"), 0);
    m_driver->Release(p);
    m_driver->Hold(0);
}

TEST_F(TextEntry, TempoBoxDragsEachHalf)
{
    CtrlTempoBox& box = Add<CtrlTempoBox>({0, 0, 80, 24});
    EXPECT_EQ(box.GetIntegerRect(), (TRect<int>(0, 0, 40, 24)));
    EXPECT_EQ(box.GetDecimalRect(), (TRect<int>(40, 0, 40, 24)));
    // The box starts at 120. Twenty pixels are a tenth of the 200 that cover the range from 20 to
    // 250, so the left half adds 23.
    m_driver->Drag({20, 12}, {20, -8}, 1);
    EXPECT_FLOAT_EQ(box.GetTempo(), 143.0f) << "0.1 of the 230 range";
    EXPECT_EQ(m_heard.Count("value"), 2) << "the move and the release";
    box.SetTempo(120.0f);
    // The right half moves the decimals within 0 to 0.99: a tenth of that is 0.099. With shift the
    // same drag then adds 0.0099, giving 120.1089.
    m_driver->Drag({60, 12}, {60, -8}, 1);
    EXPECT_NEAR(box.GetTempo(), 120.099f, 1e-3f);
    m_driver->Hold(kShift);
    m_driver->Drag({60, 12}, {60, -8}, 1);
    m_driver->Hold(0);
    EXPECT_NEAR(box.GetTempo(), 120.1089f, 1e-3f) << "fine: a tenth as far";
    // A pull far beyond the range stops at .00. The decimals do not borrow from the integer half,
    // so the tempo ends at 120 and not at 119 and something.
    m_driver->Drag({60, 12}, {60, 400}, 1);
    EXPECT_NEAR(box.GetTempo(), 120.0f, 1e-3f);
}

TEST_F(TextEntry, TempoBoxTypedEntriesClampAndEscapeHides)
{
    CtrlTempoBox& box = Add<CtrlTempoBox>({0, 0, 80, 24});
    // The rows build on one another, as they share the box: the cancelled "5" must leave the 98.5
    // of the row before it. 300 is cut to 250, while -7 and a text without a number both end at
    // 20.
    const struct
    {
        const char* typed;
        bool commit;
        float tempo;
    } rows[] = {{"300", true, 250.0f}, {"abc", true, 20.0f}, {"98.5", true, 98.5f}, {"5", false, 98.5f},
                {"-7", true, 20.0f}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.typed);
        m_heard.lines.clear();
        m_driver->DoubleClick({20, 12});
        // Cleared again after the double click, whose presses and releases can send values of
        // their own, so that only the typed entry is counted.
        m_heard.lines.clear();
        ASSERT_TRUE(box.GetTextBox().IsVisible());
        ASSERT_NE(Editing(), nullptr);
        Keys().Type(row.typed);
        if (row.commit)
            Keys().Tap(XK_Return, 0, "\r");
        else
            Keys().Tap(XK_Escape, 0, "\x1b");
        EXPECT_FLOAT_EQ(box.GetTempo(), row.tempo);
        EXPECT_EQ(m_heard.Count("value"), row.commit ? 1 : 0);
        EXPECT_FALSE(box.GetTextBox().IsVisible());
        EXPECT_FALSE(AnyFieldShown());
    }
}

TEST(TempoBoxDrawing, ThreeTexts)
{
    VCtrl::InitializeLibrary();
    {
        // The hundredths are cut off and not rounded: 99.999 is drawn as 99 and 99, where rounding
        // would give 100 and 00. They always take two digits, so 20 shows 00.
        const struct
        {
            float tempo;
            const char* integer;
            const char* hundredths;
        } rows[] = {{120.5f, "120", "50"}, {99.999f, "99", "99"}, {20.0f, "20", "00"}};
        for (const auto& row : rows)
        {
            VObjectRef<CtrlTempoBox> box = CtrlTempoBox::NewTyped();
            box->SetRect(0, 0, 80, 24);
            box->SetTempo(row.tempo);
            VCtrl::TestSupport::RecordingGraphicsContext g;
            box->DrawText(g);
            std::vector<std::string> texts;
            // The name is matched by its beginning, so each recorded call whose name starts with
            // DrawText counts. The dot is drawn first, then the integer, then the hundredths, and
            // the comparison keeps that order.
            for (const auto& call : g.GetCalls())
                if (call.name.rfind("DrawText", 0) == 0) texts.push_back(call.text);
            EXPECT_EQ(texts, (std::vector<std::string>{".", row.integer, row.hundredths})) << row.tempo;
        }
    }
    // The boxes lived in the inner block, so they are gone before the library is shut down.
    VCtrl::UninitializeLibrary();
}

// --- Search box --------------------------------------------------------------

class MenuRows : public VCtrl::ICtrlSearchBoxMenuDelegate
{
public:
    void AppendMenuItems(VCtrl::CtrlOptionMenu* menu) override
    {
        ++calls;
        last = menu;
    }
    int calls = 0;
    VCtrl::CtrlOptionMenu* last = nullptr;
};

TEST_F(TextEntry, SearchBoxRectsClearButtonAndEditRect)
{
    CtrlSearchBox& box = Add<CtrlSearchBox>({10, 10, 200, 20});
    EXPECT_EQ(box.GetSearchIconRect(), (TRect<int>(0, 0, 20, 20)));
    EXPECT_EQ(box.GetClearIconRect(), (TRect<int>(180, 0, 20, 20)));
    // Empty: the clear button's place is the text box's, which edits.
    m_driver->Click({200, 20});
    ASSERT_TRUE(box.IsEditing());
    ASSERT_NE(Editing(), nullptr);
    // The field's frame is in root coordinates: 10 for the box plus 20 for the magnifier. Its
    // width of 180 runs on over the place of the clear button.
    EXPECT_EQ(Editing()->GetFrame().x, 30) << "right of the magnifier";
    EXPECT_EQ(Editing()->GetFrame().width, 180);
    Keys().Type("hat");
    Keys().Tap(XK_Return, 0, "\r");
    EXPECT_EQ(box.StringValue().StdString(), "hat");
    m_heard.lines.clear();
    // The same point as before, but now there is text: the click empties the box, sends one
    // "value" and opens no edit.
    m_driver->Click({200, 20});
    EXPECT_EQ(box.StringValue().StdString(), "");
    EXPECT_EQ(m_heard.lines, Lines{"value"});
    EXPECT_FALSE(box.IsEditing());
    // The text rect: the placeholder may use the clear button's place.
    box.SetPlaceholder(SString("Search"));
    EXPECT_FLOAT_EQ(box.GetTextRect().width, 179.0f) << "to the aligned right edge";
    box.SetValue(VString("x"));
    // With a value the text has to stop before the clear button, so the rect is 21 narrower than
    // for the placeholder.
    EXPECT_FLOAT_EQ(box.GetTextRect().width, 158.0f);
    // The magnifier opens the menu with the delegate's rows.
    MenuRows delegate;
    box.SetMenuDelegate(&delegate);
    // 15 on the root is 5 in the box, well inside the magnifier's 20 pixels.
    m_driver->Click({15, 20});
    EXPECT_EQ(delegate.calls, 1);
    EXPECT_EQ(delegate.last, m_root->GetOptionMenu(false, false, false, {}).get());
    EXPECT_FALSE(box.IsEditing());
    box.SetDrawingCacheUID(SString("sb"));
    const auto layers = box.GetLayerStateInfo();
    // An ASSERT, since the lines below index up to 3. The two icons come after the other layers
    // and have names of their own.
    ASSERT_EQ(layers.size(), 4u);
    EXPECT_EQ(layers[2].first.StdString(), "sb_200x20_serIcon");
    EXPECT_EQ(layers[3].first.StdString(), "sb_200x20_clrIcon");
    EXPECT_EQ(layers[3].second, (TRect<int>(180, 0, 20, 20)));
}

TEST_F(TextEntry, SearchBoxRemembersTenCommittedSearchesNewestFirst)
{
    CtrlSearchBox& box = Add<CtrlSearchBox>({10, 10, 200, 20});
    // Commits one search the way a user does: a click between the two icons opens the edit,
    // command-A selects what is there so the new text replaces it, and Return commits.
    const auto commit = [&](const char* text) {
        m_driver->Click({100, 20});
        Keys().Tap(XK_a, kCommand);
        Keys().Type(text);
        Keys().Tap(XK_Return, 0, "\r");
    };
    commit("A");
    commit("A");
    EXPECT_EQ(box.GetRecentMenuRows(), (std::vector<SString>{SString("A")}));
    // A search that is already in the list moves to the front instead of appearing twice: A, then
    // B, then A again gives A, B.
    commit("B");
    commit("A");
    EXPECT_EQ(box.GetRecentMenuRows(), (std::vector<SString>{SString("A"), SString("B")}));
    // Ten different searches fill the list, so each older one is pushed out at the far end and s0,
    // the first of them, stands last.
    for (char c = '0'; c <= '9'; ++c)
    {
        const char text[] = {'s', c, 0};
        commit(text);
    }
    const auto list = box.GetRecentSearchList();
    EXPECT_EQ(list[0].StdString(), "s9");
    EXPECT_EQ(list[9].StdString(), "s0") << "A and B are gone";
    m_heard.lines.clear();
    // Picking takes the text as the value and sends one event, but is not a commit, so s4 does not
    // move to the front.
    box.PickRecentSearch(SString("s4"));
    EXPECT_EQ(box.StringValue().StdString(), "s4");
    EXPECT_EQ(m_heard.lines, Lines{"value"});
    EXPECT_EQ(box.GetRecentSearchList()[0].StdString(), "s9") << "a pick leaves the list";
}

// Adds one row of its own and keeps the menu it was given, so the test can look at the menu that
// was really opened.
class DrumRows : public VCtrl::ICtrlSearchBoxMenuDelegate
{
public:
    void AppendMenuItems(VCtrl::CtrlOptionMenu* menu) override
    {
        menu->AddItem(SString("Kick"), [](const CtrlEvent&) {}, true, nullptr);
        last = menu;
    }
    // Asking the root for its menu would reset the menu's flags.
    VCtrl::CtrlOptionMenu* last = nullptr;
};

TEST_F(TextEntry, SearchMenuHangsUnderTheMagnifierWithTheDelegatesRowsThenTheRecentSearches)
{
    CtrlSearchBox& box = Add<CtrlSearchBox>({10, 10, 200, 20});
    DrumRows delegate;
    box.SetMenuDelegate(&delegate);
    // The remembered menu is reset before the click, so a pointer from an earlier opening cannot
    // pass for a new one. The lambda returns a value and so can only EXPECT; the callers ASSERT on
    // the result before they use it.
    const auto open = [&] {
        delegate.last = nullptr;
        m_driver->Click({15, 20});
        VCtrl::CtrlOptionMenu* menu = delegate.last;
        EXPECT_TRUE(menu && menu->IsOpen());
        return menu;
    };
    VCtrl::CtrlOptionMenu* menu = open();
    ASSERT_TRUE(menu);
    EXPECT_FALSE(menu->IsPopupMenu()) << "attached below the box";
    // The box starts at y 10 and is 20 high, so its lower edge is at 30.
    EXPECT_EQ(menu->AbsRect().y, 30) << "under the magnifier";
    // The delegate's row, a divider and the row for the recent searches.
    ASSERT_EQ(menu->Count(), 3u);
    EXPECT_EQ(menu->GetItem(0)->StringValue().StdString(), "Kick");
    EXPECT_NE(dynamic_cast<VCtrl::CtrlOptionMenuDivider*>(menu->GetItem(1)), nullptr);
    EXPECT_EQ(menu->GetItem(2)->StringValue().StdString(), "Recent items...");
    EXPECT_FALSE(menu->GetItem(2)->IsEnabled()) << "no recent search yet";
    menu->Disappear();

    const auto commit = [&](const char* text) {
        m_driver->Click({100, 20});
        Keys().Tap(XK_a, kCommand);
        Keys().Type(text);
        Keys().Tap(XK_Return, 0, "\r");
    };
    commit("hat");
    commit("");
    commit("snare");
    menu = open();
    ASSERT_TRUE(menu);
    // Still three rows on the second opening: the delegate's row and the divider must not pile up
    // on those of the first.
    ASSERT_EQ(menu->Count(), 3u);
    VCtrl::CtrlOptionMenuItem* recentRow = menu->GetItem(2);
    EXPECT_TRUE(recentRow->IsEnabled());
    VCtrl::CtrlOptionMenu* recent = recentRow->GetSubMenu();
    ASSERT_NE(recent, nullptr);
    ASSERT_EQ(recent->Count(), 2u) << "the empty search is skipped";
    EXPECT_EQ(recent->GetItem(0)->StringValue().StdString(), "snare");
    EXPECT_EQ(recent->GetItem(1)->StringValue().StdString(), "hat");
    m_heard.lines.clear();
    // Fires the row's event directly instead of clicking it. The row must set the box's text and
    // send one "value", just as PickRecentSearch does.
    recent->GetItem(1)->FireEvent();
    EXPECT_EQ(box.StringValue().StdString(), "hat");
    EXPECT_EQ(m_heard.lines, Lines{"value"});
    EXPECT_EQ(box.GetRecentSearchList()[0].StdString(), "snare") << "a pick leaves the list";
    menu->Disappear();
}

// --- Skins and the picture ---------------------------------------------------

const char kSkin[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<root>
 <CtrlPanel name="P" rect="0, 0, 300, 200">
  <CtrlTextBox name="Bare" rect="0, 0, 100, 22"/>
  <CtrlTextBox name="Text" rect="0, 30, 100, 22" optSingleClickEdit="false" optSendOnFocusLost="false" optIsEditable="false" optIsPassword="true" optSupportsDnD="false" placeholder="Name"/>
  <CtrlValueBox name="Value" rect="0, 60, 60, 22" realMinValue="-10" realMaxValue="10" realIncDecRange="0.5" optCanBeDragged="false"/>
  <CtrlValueBox name="BareValue" rect="70, 60, 60, 22"/>
  <CtrlValueStepper name="Stepper" rect="0, 90, 100, 20"/>
  <CtrlTempoBox name="Tempo" rect="0, 120, 80, 24"/>
  <CtrlSearchBox name="Search" rect="0, 150, 200, 20" placeholder="Search"/>
 </CtrlPanel>
</root>
)";

TEST(TextBoxSkins, EachClassIsMadeByNameAndWrittenBack)
{
    VCtrl::InitializeLibrary();
    // The process id keeps test runs at the same time out of each other's folder, and the removal
    // below clears what an earlier process with the same id may have left.
    const std::string folder = TestTools::TempPath("text-skins-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const auto load = [](const std::string& path) {
        VObjectRef<VCtrl::CtrlPanel> panel = VCtrl::CtrlPanel::NewTyped();
        EXPECT_TRUE(panel->InitializeSkinFromXMLDefinitionFileNamed(SString(path), false, false, false, false));
        return panel;
    };
    // Runs on the panel loaded from kSkin and again on the one loaded from the written file, so
    // the attributes have to survive the way out and back. An ASSERT in here leaves only the
    // lambda, not the test.
    const auto check = [](VCtrl::CtrlPanel& panel) {
        const auto get = [&](const char* name) { return panel.GetChildWithName(SString(name), false); };
        // The cast checks the class as well as the name: a child of some other class gives null.
        auto* bare = dynamic_cast<CtrlTextBox*>(get("Bare"));
        ASSERT_NE(bare, nullptr);
        // The skin names no options for this box, so these are the defaults of a box made from a
        // skin. The next box turns each of them round.
        EXPECT_TRUE(bare->ShouldEditOnSingleClick() && bare->SendsOnFocusLost() && bare->IsEditable() &&
                    !bare->IsPassword() && bare->SupportsDnD());
        auto* text = dynamic_cast<CtrlTextBox*>(get("Text"));
        ASSERT_NE(text, nullptr);
        EXPECT_FALSE(text->ShouldEditOnSingleClick() || text->SendsOnFocusLost() || text->IsEditable() ||
                     text->SupportsDnD());
        EXPECT_TRUE(text->IsPassword());
        EXPECT_EQ(text->GetPlaceholder().StdString(), "Name");
        auto* value = dynamic_cast<CtrlValueBox*>(get("Value"));
        ASSERT_NE(value, nullptr);
        EXPECT_FLOAT_EQ(value->GetMin(), -10.0f);
        EXPECT_FLOAT_EQ(value->GetMax(), 10.0f);
        EXPECT_FLOAT_EQ(value->GetStep(), 0.5f);
        EXPECT_FALSE(value->CanBeDragged());
        auto* bareValue = dynamic_cast<CtrlValueBox*>(get("BareValue"));
        ASSERT_NE(bareValue, nullptr);
        EXPECT_TRUE(bareValue->ShouldEditOnSingleClick()) << "a skin box edits on a single click";
        EXPECT_FLOAT_EQ(bareValue->GetStep(), 0.1f);
        auto* stepper = dynamic_cast<CtrlValueStepper*>(get("Stepper"));
        ASSERT_NE(stepper, nullptr);
        // The skin lists no children for the stepper, so it has to make and place its value box
        // itself while loading.
        EXPECT_EQ(stepper->GetValueBox().GetRect(), (TRect<int>(0, 0, 80, 20)));
        EXPECT_NE(dynamic_cast<CtrlTempoBox*>(get("Tempo")), nullptr);
        auto* search = dynamic_cast<CtrlSearchBox*>(get("Search"));
        ASSERT_NE(search, nullptr);
        EXPECT_EQ(search->GetClearIconRect(), (TRect<int>(180, 0, 20, 20)));
    };
    const std::string path = folder + "/Text.skin";
    TestTools::WriteText(path, kSkin);
    VObjectRef<VCtrl::CtrlPanel> panel = load(path);
    check(*panel);
    VFoundation::SerializationNode root(SString("root"), SString());
    root.AddChildNode(panel->GetName(), panel.get());
    // Drops the attributes that equal their defaults. The keys searched for below all differ from
    // the defaults and must therefore still be there.
    root.RemoveDefaultAttributes(true);
    const std::string written = folder + "/Written.skin";
    ASSERT_TRUE(VFoundation::VXMLFile::Save(SString(written), root));
    const std::string saved = TestTools::ReadText(written);
    for (const char* key : {"optIsPassword=\"true\"", "placeholder=\"Name\"", "realMinValue=\"-10\"",
                            "realIncDecRange=\"0.5\"", "optCanBeDragged=\"false\""})
        EXPECT_NE(saved.find(key), std::string::npos) << key << "\n" << saved;
    EXPECT_EQ(saved.find("DynVBar"), std::string::npos);
    // Lets the first panel go before the written file is loaded, and so also before the library is
    // shut down.
    panel = nullptr;
    check(*load(written));
    std::filesystem::remove_all(folder);
    VCtrl::UninitializeLibrary();
}

TEST(TextBoxPictures, GoldenTextEntry)
{
    VCtrl::InitializeLibrary();
    {
        const SColour ink(30, 30, 40, 255);
        VObjectRef<CtrlRoot> root = VFoundation::MakeRef<CtrlRoot>(nullptr, TRect<int>(0, 0, 320, 150), nullptr);
        // Keeps the controls alive and in order for the drawing loops below.
        std::vector<VObjectRef<Ctrl>> drawn;
        // The four boxes made with this show the placeholder for an empty value, plain text, the
        // bullets of a password, and a text with a shadow. Apart from these switches they share
        // one style, so a difference in the picture comes from the text.
        const auto text = [&](const TRect<int>& r, const char* value, bool password, bool shadow) {
            VObjectRef<CtrlTextBox> box = CtrlTextBox::NewTyped();
            box->Init(0, r, root.get());
            box->SetStyleAttribute(CtrlStyle::colFill, SColour(250, 250, 248, 255));
            box->SetStyleAttribute(CtrlStyle::colBorder, SColour(120, 120, 130, 255));
            box->SetStyleAttribute(CtrlStyle::optDrawBorder, true);
            box->SetStyleAttribute(CtrlStyle::colText, ink);
            box->SetStyleAttribute(CtrlStyle::optDrawShadow, shadow);
            box->SetStyleAttribute(CtrlStyle::realShadowOpacity, 1.0f);
            box->SetStyleAttribute(CtrlStyle::realShadowBlur, 2.0f);
            box->SetPlaceholder(SString("Kit name"));
            box->SetIsPassword(password);
            box->SetValue(VString(value));
            drawn.push_back(box);
        };
        text({10, 10, 140, 22}, "", false, false);
        text({160, 10, 140, 22}, "Vintage 909", false, false);
        text({10, 40, 140, 22}, "secret", true, false);
        text({160, 40, 140, 22}, "Shadowed", false, true);
        VObjectRef<CtrlValueBox> value = CtrlValueBox::NewTyped();
        value->Init(0, {10, 75, 60, 22}, root.get());
        value->SetStyleAttribute(CtrlStyle::colText, ink);
        value->SetMinMax(0, 100, 1);
        value->SetValue(42.5f);
        drawn.push_back(value);
        VObjectRef<CtrlValueStepper> stepper = CtrlValueStepper::NewTyped();
        stepper->Init(0, {80, 75, 70, 22}, root.get());
        // The text colour is set on the inner box, because that part draws the number.
        stepper->GetValueBox().SetStyleAttribute(CtrlStyle::colText, ink);
        stepper->SetMinMax(0, 16, 1);
        stepper->SetValue(4.0f);
        drawn.push_back(stepper);
        VObjectRef<CtrlTempoBox> tempo = CtrlTempoBox::NewTyped();
        tempo->Init(0, {160, 75, 80, 22}, root.get());
        tempo->SetStyleAttribute(CtrlStyle::colText, ink);
        tempo->SetStyleAttribute(CtrlStyle::optDrawBorder, true);
        tempo->SetTempo(128.25f);
        drawn.push_back(tempo);
        VObjectRef<CtrlSearchBox> search = CtrlSearchBox::NewTyped();
        search->Init(0, {10, 110, 200, 22}, root.get());
        search->SetStyleAttribute(CtrlStyle::colText, ink);
        search->SetStyleAttribute(CtrlStyle::optDrawBorder, true);
        search->SetValue(VString("snare"));
        drawn.push_back(search);

        for (float scale : {1.0f, 2.0f})
        {
            SCOPED_TRACE(scale);
            VCtrl::OffscreenGraphicsContext offscreen;
            // The size is in logical units and the same at both scales; only the scale factor
            // changes, so the layout is checked at normal and at double density against a picture
            // of its own.
            ASSERT_TRUE(offscreen.StartDrawing(320, 150, scale, 0, 0));
            VCtrl::GraphicsContextQuartz& g = *offscreen.GetGraphicsContext();
            g.DrawRectSolid(VCtrl::GraphicsRect(0, 0, 320, 150), SColour(230, 232, 236, 255));
            // Draws a control and then its visible children, so the parts lie on top of their
            // owner. It is a std::function because the lambda has to call itself.
            const std::function<void(Ctrl&, int, int)> place = [&](Ctrl& control, int x, int y) {
                // Set anew for each control, since drawing a child moves the offset. Positions add
                // up on the way down: a child at (5, 3) of a control at (80, 75) is drawn at (85,
                // 78).
                g.SetOffset(static_cast<float>(x), static_cast<float>(y));
                control.GetRenderer()->Draw(g, &control);
                if (const auto* children = control.GetChildCtrlArray())
                    for (const auto& child : *children)
                        if (child && child->IsVisible()) place(*child, x + child->X(), y + child->Y());
            };
            for (const VObjectRef<Ctrl>& control : drawn) place(*control, control->X(), control->Y());
            // Drawing is ended before the image is read for the comparison.
            ASSERT_TRUE(offscreen.StopDrawing());
            EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*offscreen.GetImage(), TORVA_VCTRL_GOLDEN_DIR,
                                                          scale == 1.0f ? "text-entry.png" : "text-entry@2x.png"));
        }
        // The list is emptied and the root uninitialized while the library is still up; the
        // references left in this block end with it, before the library is shut down.
        drawn.clear();
        root->Uninitialize();
    }
    VCtrl::UninitializeLibrary();
}

} // namespace
