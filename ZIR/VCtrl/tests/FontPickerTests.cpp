// The font picker opened from a button over a headless root, over the
// tests' DejaVu families: the family list, the incremental search typed
// into the real field, Bold and Size changes, SetFont by name, by
// PostScript name and not at all, the example's line height and
// alignments, and the golden picture.
#include "CtrlButton.h"
#include "CtrlButtonGroup.h"
#include "CtrlFontPicker.h"
#include "CtrlLabeller.h"
#include "CtrlListBox.h"
#include "CtrlMultiLineLabel.h"
#include "CtrlRoot.h"
#include "CtrlSearchBox.h"
#include "CtrlValueStepper.h"
#include "FieldDriver.h"
#include "GoldenImage.h"
#include "HeadlessHostView.h"
#include "RootDriver.h"
#include "StepperLegibility.h"
#include "Torva2_EditBox.h"
#include "VCtrlLibrary.h"
#include "VFontManager.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <memory>
#include <stdexcept>
#include <string>

using VCtrl::Ctrl;
using VCtrl::CtrlEvent;
using VCtrl::CtrlFontPicker;
using VCtrl::CtrlRoot;
using VCtrl::CtrlStyle;
using VCtrl::TRect;
using VCtrl::VFont;
using VCtrl::TestSupport::RootDriver;
using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

// Counts value changes alone. The total runs on through a test, so later checks give running
// totals; gtest builds a new fixture for each test, which puts it back to 0.
class Heard : public VCtrl::ICtrlListener
{
public:
    void HandleControlEvent(const CtrlEvent& e) override
    {
        if (e.GetEventID() == CtrlEvent::eValueChanged) ++changes;
    }
    int changes = 0;
};

// The root is constructed with a delegate. These tests check no scale change, so the override does
// nothing.
class Scaling : public CtrlRoot::IScalingFactorDelegate
{
public:
    void ScalingFactorChanged() override {}
};

// Gives an empty string when no family is selected, which the SetFont cases rely on.
std::string Selected(const CtrlFontPicker& picker) { return picker.GetFamilyList().GetSelectedItemText().StdString(); }

} // namespace

// Opens a real picker from a button before each test. The tests then drive it by clicks, typed
// keys or events sent by hand, and read the result from its controls, its font and the count in
// m_heard.
class FontPicker : public testing::Test
{
public:
    void SetUp() override
    {
        // Comes before any control is made; TearDown ends the library only after the references to
        // the controls are dropped.
        VCtrl::InitializeLibrary();
        m_root = VFoundation::MakeRef<CtrlRoot>(&m_scaling, TRect<int>(0, 0, 1, 1), nullptr);
        m_root->InitializeWithNSView(&m_parent, TRect<int>(0, 0, 660, 520));
        m_root->SetRectAndResizeParent(0, 0, 660, 520);
        m_owner = VCtrl::CtrlButton::NewTyped();
        m_owner->Init(1, {10, 10, 30, 20}, m_root.get());
        m_drive = std::make_unique<RootDriver>(*m_root);
        m_picker = CtrlFontPicker::NewTyped();
        // Listening starts before the picker appears, so a change announced while it opens would
        // be counted too. The zero checked in the first test therefore covers the opening.
        m_picker->AddListener(&m_heard, CtrlEvent::eValueChanged);
        const auto size = CtrlFontPicker::kFontPickerSize;
        m_picker->Appear({35, 0, size.width, size.height}, m_owner.get(), 20, Ctrl::Left, 20);
    }
    void TearDown() override
    {
        // The order matters: the picker goes before the button that owns it, and the driver goes
        // while the root it refers to still exists. The root is then uninitialized and released,
        // and the library comes last.
        m_picker = nullptr;
        m_owner = nullptr;
        m_drive.reset();
        m_root->Uninitialize();
        m_root = nullptr;
        VCtrl::UninitializeLibrary();
    }
    // Types into the search box, one key at a time, as the user does.
    void Type(const char* text)
    {
        // Clicks only when no field is being edited, so a second call carries on in the same text:
        // "d" and then "ejavu s" leave "dejavu s" in the box.
        if (!VCtrl::Torva2_TextField::EditingIn(m_root->GetHostView())) m_drive->ClickOn(m_picker->GetSearchBox());
        // Asked again because the click above is what opens the field. Throwing ends the whole
        // test, whereas a gtest assertion here would return from this helper alone and let the
        // test go on.
        VCtrl::Torva2_TextField* editing = VCtrl::Torva2_TextField::EditingIn(m_root->GetHostView());
        if (!editing) throw std::runtime_error("the search box is not editing");
        VCtrl::TestSupport::FieldDriver(*editing).Type(text);
    }
    int Index(const char* family) const { return m_picker->GetFamilyList().GetIndexOfItemWithText(SString(family)); }
    void Select(const char* family)
    {
        // The row is set before the event is sent, so a listener that reads the list on the event
        // finds the new family. One call counts as one change in m_heard.
        m_picker->GetFamilyList().SetSelectedItem(Index(family));
        m_picker->GetFamilyList().NotifyListeners(CtrlEvent::eValueChanged);
    }
    std::string Example() const { return m_picker->GetExample().GetLabel()->GetStringAtIndex(0).StdString(); }
    // Reads the effective style, the one that applies to the label, and returns the enum as a
    // plain number for comparison with the sample table.
    int ExampleAlignment() const
    {
        return m_picker->GetExample().GetLabel()->GetEffectiveStyle()->GetEnumAttribute(
            CtrlStyle::enumTextHorizontalAlign);
    }

    // Declared ahead of the root and the controls, so it is constructed before them and destroyed
    // after them.
    VCtrl::TestSupport::HeadlessHostView m_host;
    Scaling m_scaling;
    int m_parent = 0;
    VObjectRef<CtrlRoot> m_root;
    VObjectRef<VCtrl::CtrlButton> m_owner;
    VObjectRef<CtrlFontPicker> m_picker;
    std::unique_ptr<RootDriver> m_drive;
    Heard m_heard;
};

TEST_F(FontPicker, StartsOnTheDefaultFontWithEveryFamilyInTheManagersOrder)
{
    CtrlFontPicker& picker = *m_picker;
    const auto families = VCtrl::VFontManager::GetSystemFontFamilyList();
    // Keeps the comparison below from passing on an empty or nearly empty list.
    ASSERT_GE(families.size(), 3u);
    // Stops the test on a mismatch, because the loop uses one index for both lists.
    ASSERT_EQ(picker.GetFamilyList().GetLabel()->GetItemCount(), families.size());
    for (size_t i = 0; i < families.size(); ++i)
        EXPECT_EQ(picker.GetFamilyList().GetLabel()->GetStringAtIndex(static_cast<unsigned>(i)).StdString(), families[i].StdString());
    // The tests' fonts have no Tahoma: nothing is selected, the font keeps the name.
    EXPECT_EQ(picker.GetFamilyList().GetIndexOfSelectedItem(), -1);
    const VObjectRef<VFont> font = picker.GetFont();
    EXPECT_EQ(font->GetFontName().StdString(), "Tahoma");
    EXPECT_EQ(font->GetSize(), 12);
    EXPECT_FALSE(font->IsBold());
    EXPECT_NE(font.get(), picker.GetFont().get()) << "a copy each time";
    EXPECT_FALSE(picker.GetBoldSwitch().BoolValue());
    EXPECT_EQ(picker.GetSizeStepper().IntValue(), 12);
    EXPECT_EQ(m_heard.changes, 0);

    EXPECT_EQ(picker.GetContent().GetRect(), picker.GetInnerPanelArea(5));
    EXPECT_EQ(picker.GetFamilyList().GetRect(), TRect<int>(10, 35, 240, 435));
    EXPECT_EQ(picker.GetFamilyList().GetDisplayName().StdString(), "Font Family");
    EXPECT_FLOAT_EQ(picker.GetOwnStyle()->GetFloatAttribute(CtrlStyle::realCornerRounding), 5.0f);
    const VCtrl::CtrlButtonGroup& samples = picker.GetSampleSelector();
    ASSERT_EQ(samples.GetButtons().size(), 3u);
    EXPECT_EQ(samples.GetButtons()[2]->GetText().StdString(), "Pangram");
    EXPECT_EQ(picker.GetSizeStepper().GetDisplayName().StdString(), "Size");
    EXPECT_EQ(picker.GetBoldSwitch().GetDisplayName().StdString(), "Bold");
}

TEST_F(FontPicker, TheRightHalfIsBuiltBesideTheListAndFollowsThePickersSize)
{
    // As built, before any Appear: laid out from the family list.
    const VObjectRef<CtrlFontPicker> unshown = CtrlFontPicker::NewTyped();
    // The numbers follow from the list at 10, 35, 240, 435. Its right edge is 250, and 10 more
    // gives x = 260; three quarters of 435 is 326.25, expected as 327. The example ends at 35 +
    // 327 = 362, and the selector starts 5 below, at 367.
    EXPECT_EQ(unshown->GetExample().GetRect(), TRect<int>(260, 35, 240, 327)) << "three quarters of the list";
    EXPECT_EQ(unshown->GetSampleSelector().GetRect(), TRect<int>(260, 367, 240, 30));

    // Shown: the example spans the right half down to 80 % of the content.
    CtrlFontPicker& picker = *m_picker;
    // Only the content's width and height are used, since the children's rectangles are measured
    // from its corner. The tolerance of 1 below leaves room for rounding to whole pixels.
    const TRect<int> content = picker.GetContent().GetRect();
    const TRect<int> example = picker.GetExample().GetRect();
    EXPECT_EQ(example.x, content.width / 2);
    EXPECT_EQ(example.x + example.width, content.width);
    EXPECT_NEAR(example.y + example.height, 0.8 * content.height, 1.0);
    EXPECT_EQ(picker.GetFamilyList().GetRect(), TRect<int>(10, 35, 240, 435)) << "the list stays";
    for (const auto& child : picker.GetContent().Children()) EXPECT_TRUE(child->IsDynamicCtrl()) << child->ClassName();
}

TEST_F(FontPicker, SearchSelectsTheFirstFamilyWithThePrefixAndTellsOnlyOfAChange)
{
    // The first key selects from nothing, which is change 1. Of the next seven keys, those up to
    // "dejavu " still fit the Math family; only the "s" moves the selection, so the count becomes
    // 2.
    Type("d");
    EXPECT_EQ(Selected(*m_picker), "DejaVu Math TeX Gyre") << "case-blind, the first in order";
    EXPECT_EQ(m_heard.changes, 1);
    Type("ejavu s");
    EXPECT_EQ(Selected(*m_picker), "DejaVu Sans");
    EXPECT_EQ(m_heard.changes, 2) << "only the keys that moved the selection";
    EXPECT_EQ(m_picker->GetFont()->GetFontName().StdString(), "DejaVu Sans");
    Type("a");
    EXPECT_EQ(Selected(*m_picker), "DejaVu Sans") << "still the same family";
    EXPECT_EQ(m_heard.changes, 2) << "no change, nobody told";
    // Four keys, one change: "dejavu san" and "dejavu sans" still fit the selected DejaVu Sans,
    // and the selection moves once after that.
    Type("ns m");
    EXPECT_EQ(Selected(*m_picker), "DejaVu Sans Mono");
    EXPECT_EQ(m_heard.changes, 3);
    // A prefix that fits no family keeps the last match selected instead of clearing it.
    Type("qq");
    EXPECT_EQ(Selected(*m_picker), "DejaVu Sans Mono") << "no match changes nothing";
    EXPECT_EQ(m_heard.changes, 3);
}

TEST_F(FontPicker, BoldSizeAndFamilyChangesLoadTheFontAndTellTheOwner)
{
    Select("DejaVu Serif");
    EXPECT_EQ(m_heard.changes, 1);
    m_drive->ClickOn(m_picker->GetBoldSwitch());
    EXPECT_TRUE(m_picker->GetBoldSwitch().BoolValue());
    EXPECT_EQ(m_heard.changes, 2);
    // Setting the value and sending the event are separate steps here, as in Select.
    m_picker->GetSizeStepper().SetValue(20);
    m_picker->GetSizeStepper().NotifyListeners(CtrlEvent::eValueChanged);
    EXPECT_EQ(m_heard.changes, 3);
    // Read after all three changes, so the font must combine them: a later change may not lose the
    // family or the weight set earlier.
    const VObjectRef<VFont> font = m_picker->GetFont();
    EXPECT_EQ(font->GetFontName().StdString(), "DejaVu Serif");
    EXPECT_TRUE(font->IsBold());
    EXPECT_EQ(font->GetSize(), 20);
    EXPECT_EQ(m_picker->GetExample().GetLabel()->GetLineHeight(), 25u) << "size + 5";
}

// The size stepper's number reads at 4.5:1 on its field at rest, under the
// pointer, a step held and disabled.
TEST_F(FontPicker, TheSizeReadsOnItsFieldInEveryState)
{
    // A resting point for the pointer outside the stepper, needed for the state without hover.
    const VCtrl::TPoint<int> away = RootDriver::CentreOf(m_picker->GetBoldSwitch());
    for (const auto& [state, contrast] :
         VCtrl::TestSupport::StepperContrasts(*m_drive, m_picker->GetSizeStepper(), away))
        EXPECT_GE(contrast, VCtrl::kLegibleContrast) << state;
}

TEST_F(FontPicker, SetFontSelectsByNameThenByPostScriptNameAndLeavesBoldAndSizeAlone)
{
    // A family entry equal to a PostScript name, so the fallback has something to find.
    m_picker->GetFamilyList().AddString(SString("DejaVuSans-Bold"));
    struct Case
    {
        const char* font;
        int size;
        bool bold;
        std::string selected;
    };
    // The second name is no family in the list, so it is found through its PostScript name, the
    // entry added above. The third matches neither way: the selection left by the second is
    // cleared, yet the picker still takes the font with its size 9.
    const Case cases[] = {
        {"DejaVu Serif", 20, true, "DejaVu Serif"},
        {"DejaVu Sans Bold", 16, true, "DejaVuSans-Bold"},
        {"No Such Family", 9, false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.font);
        const VObjectRef<VFont> font = VFoundation::MakeRef<VFont>(SString(c.font), c.size, c.bold);
        m_picker->SetFont(font.get());
        EXPECT_EQ(Selected(*m_picker), c.selected);
        EXPECT_EQ(m_picker->GetFamilyList().GetIndexOfSelectedItem() < 0, c.selected.empty());
        EXPECT_EQ(m_picker->GetFont()->GetSize(), c.size);
        EXPECT_EQ(m_picker->GetExample().GetLabel()->GetLineHeight(), static_cast<unsigned>(c.size + 5));
        // The switch stays off and the stepper at 12 even for a bold font of size 20. After
        // SetFont these two controls may therefore differ from the font that GetFont returns.
        EXPECT_FALSE(m_picker->GetBoldSwitch().BoolValue());
        EXPECT_EQ(m_picker->GetSizeStepper().IntValue(), 12);
    }
    EXPECT_EQ(m_heard.changes, 0) << "SetFont tells nobody";
    // The 9 expected next is the size from the last case, so reordering the table changes this
    // check.
    m_picker->SetFont(nullptr);
    EXPECT_EQ(m_picker->GetFont()->GetSize(), 9) << "a null font is ignored";

    // The next user change loads from the list, the stepper and the switch.
    Select("DejaVu Serif");
    // 12 is the stepper's untouched value, which now replaces the 9 given by SetFont.
    EXPECT_EQ(m_picker->GetFont()->GetSize(), 12);
    EXPECT_FALSE(m_picker->GetFont()->IsBold());
}

TEST_F(FontPicker, EachSampleShowsItsTextWithItsAlignment)
{
    struct Case
    {
        int button;
        const char* start;
        int alignment;
    };
    // Button 0 comes last, so its text has to replace another sample's and cannot simply be left
    // from the opening.
    const Case cases[] = {{1, "Lorem ipsum dolor", 0}, {2, "The quick brown fox", 1}, {0, "ABCDEFGHIJKLM\nNOP", 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.button);
        m_drive->ClickOn(*m_picker->GetSampleSelector().GetButtons()[c.button]);
        EXPECT_EQ(m_picker->GetSampleSelector().IntValue(), c.button);
        // A search from the back limited to position 0 finds the text only at the very start, so
        // this checks a prefix.
        EXPECT_EQ(Example().rfind(c.start, 0), 0u) << Example();
        EXPECT_EQ(ExampleAlignment(), c.alignment);
        // The new sample replaces the old one instead of being added to it, and the line break in
        // the letters does not split them into two items.
        EXPECT_EQ(m_picker->GetExample().GetLabel()->GetItemCount(), 1u);
    }
    EXPECT_EQ(m_heard.changes, 0) << "a sample is no change of font";
}

TEST_F(FontPicker, GoldenPictureOfThePickerOnASerifFamily)
{
    // Family and sample are both chosen before the drawing, so the picture does not depend on what
    // the picker opens with.
    Select("DejaVu Serif");
    m_drive->ClickOn(*m_picker->GetSampleSelector().GetButtons()[2]);
    m_host.DisplayAll();
    // Must stop the test when there is no image, because the next line dereferences it.
    ASSERT_TRUE(m_host.GetImage());
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*m_host.GetImage(), TORVA_VCTRL_GOLDEN_DIR, "font-picker.png"));
}
