// The colour picker opened from a button over a headless root, with the
// real preference store of the test's HOME: stored recents and favourites
// coming back, every source of a change, the text entries, slider drags
// that store only at the release, the preview dragged onto a favourite, the
// swatches inside their rows, the skin round trip and the golden picture.
#include "CtrlButton.h"
#include "CtrlColourPicker.h"
#include "CtrlFocusPanel.h"
#include "CtrlLabeller.h"
#include "CtrlMatrix.h"
#include "CtrlRoot.h"
#include "CtrlSlider.h"
#include "CtrlTextBox.h"
#include "CtrlValueStepper.h"
#include "FieldDriver.h"
#include "GoldenImage.h"
#include "GraphicsContext.h"
#include "HeadlessHostView.h"
#include "RecordingGraphicsContext.h"
#include "RootDriver.h"
#include "SkinPanel.h"
#include "ToolRunner.h"
#include "Torva2_EditBox.h"
#include "VColour.h"
#include "VCtrlLibrary.h"
#include "VFont.h"
#include "VMouseCursor.h"
#include "VRegistry.h"
#include "VXMLFile.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using VCtrl::Ctrl;
using VCtrl::CtrlButton;
using VCtrl::CtrlColourPicker;
using VCtrl::CtrlEvent;
using VCtrl::CtrlRoot;
using VCtrl::CtrlStyle;
using VCtrl::SColour;
using VCtrl::TPoint;
using VCtrl::TRect;
using VCtrl::TestSupport::RootDriver;
using VFoundation::SString;
using VFoundation::VObjectRef;
using VFoundation::VRegistry;
using Texts = std::vector<std::string>;

namespace {

// The modifier that Enter holds down with the A key to select a field's old text.
constexpr int kCommand = CtrlEvent::kCommand;
const SColour kRed(255, 0, 0, 255);
const SColour kBlue(0, 0, 255, 255);

std::string Key(const char* prefix, int i) { return prefix + std::to_string(i); }

// The registry pointer is dereferenced unchecked, so this and the helpers built on it may run only
// after SetUp has initialised the registry and before TearDown releases it.
VRegistry& Store() { return *VRegistry::GetApplicationRegistry(); }
void Write(const char* prefix, int i, const char* value) { Store().WriteStringForKey(SString(Key(prefix, i).c_str()), SString(value)); }
// "?" for a key never written.
std::string Read(const char* prefix, int i)
{
    // The fallback separates two states the tests must tell apart: "?" means the picker never
    // touched the key, while an empty string means it wrote the slot as unused.
    return Store().ReadStringForKey(SString(Key(prefix, i).c_str()), SString("?")).StdString();
}
// The result has kSwatchCount entries whatever is stored, so a test can compare the whole vector
// at once and catch a write to a slot it did not expect.
Texts ReadAll(const char* prefix)
{
    Texts texts;
    for (int i = 0; i < CtrlColourPicker::kSwatchCount; ++i) texts.push_back(Read(prefix, i));
    return texts;
}

// Copies the list the picker holds in memory, newest pick first. It says nothing about the
// registry, which the tests check separately through Read and ReadAll.
std::vector<SColour> Recents(const CtrlColourPicker& picker)
{
    std::vector<SColour> colours;
    for (int i = 0; i < picker.GetRecentColours().GetNumberOfItems(); ++i)
        colours.push_back(picker.GetRecentColours().GetItem(i));
    return colours;
}

// Reads the effective style, so a control without a fill of its own still yields a colour, the
// inherited one. HasOwnFill relies on this by comparing with a fresh button.
SColour FillOf(const Ctrl& control) { return control.GetEffectiveStyle()->GetColourAttribute(CtrlStyle::colFill); }
// A swatch given no colour shows what a plain button of the style shows.
bool HasOwnFill(const Ctrl& control) { return FillOf(control) != FillOf(*CtrlButton::NewTyped()); }

// Counts value changes over the whole life of the fixture, across every picker that Open makes. A
// test that needs the count of one action must zero it or take a difference.
class Heard : public VCtrl::ICtrlListener
{
public:
    void HandleControlEvent(const CtrlEvent& e) override
    {
        if (e.GetEventID() == CtrlEvent::eValueChanged) ++changes;
    }
    int changes = 0;
};

// The root's constructor takes a scaling delegate. The tests have nothing to do when the factor
// changes, so the callback is empty.
class Scaling : public CtrlRoot::IScalingFactorDelegate
{
public:
    void ScalingFactorChanged() override {}
};

} // namespace

// Googletest builds a new fixture object for each test, so root, button, picker and listener count
// start afresh. The objects that depend on the library are released by hand in TearDown, because
// the members' own destructors run only after the library has been shut down.
class ColourPicker : public testing::Test
{
public:
    void SetUp() override
    {
        VCtrl::InitializeLibrary();
        // The test's own name goes into the key root, so colours stored by one test do not turn up
        // in another. Checks for "?" depend on that.
        const std::string domain =
            "com.test.picker." + std::string(testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_TRUE(VRegistry::InitRegistryWithKeyRoot(SString(domain.c_str())));
        m_root = VFoundation::MakeRef<CtrlRoot>(&m_scaling, TRect<int>(0, 0, 1, 1), nullptr);
        // The parent is only the address of an int standing in for a native view. The size leaves
        // room around the opened picker, which ends at x 345 and y 310, so a drag can leave the
        // picker and still be inside the root.
        m_root->InitializeWithNSView(&m_parent, TRect<int>(0, 0, 420, 340));
        m_root->SetRectAndResizeParent(0, 0, 420, 340);
        m_owner = CtrlButton::NewTyped();
        m_owner->Init(1, {10, 10, 30, 20}, m_root.get());
        m_drive = std::make_unique<RootDriver>(*m_root);
    }
    void TearDown() override
    {
        // Undoes SetUp from the inside out: the references to controls go first, then the driver
        // that was built on the root, then the root, and the registry and library last.
        m_picker = nullptr;
        m_owner = nullptr;
        m_drive.reset();
        m_root->Uninitialize();
        m_root = nullptr;
        VRegistry::ReleaseApplicationRegistry();
        VCtrl::UninitializeLibrary();
    }
    // A new picker at the owners' size, pointing left at the button.
    CtrlColourPicker& Open()
    {
        // Stored colours are read while the picker is constructed, so any Write meant to show up
        // must come before Open. The assignment also drops the fixture's reference to an earlier
        // picker, so a reference returned by a previous call must not be used any more.
        m_picker = CtrlColourPicker::NewTyped();
        m_picker->AddListener(&m_heard, CtrlEvent::eValueChanged);
        const auto size = CtrlColourPicker::kColourPickerSize;
        // The position is relative to the button: 35, 0 from a button at 10, 10 puts the picker at
        // 45, 10 in the root.
        m_picker->Appear({35, 0, size.width, size.height}, m_owner.get(), 20, Ctrl::Left, 20);
        return *m_picker;
    }
    // Types into a field and commits with Return.
    void Enter(VCtrl::CtrlTextBox& field, const char* text)
    {
        // The click has to start editing before a field can be found in the host view. Throwing
        // ends the whole test, whereas a fatal assertion here would only leave this helper and let
        // the test go on.
        m_drive->ClickOn(field);
        VCtrl::Torva2_TextField* editing = VCtrl::Torva2_TextField::EditingIn(m_root->GetHostView());
        if (!editing) throw std::runtime_error("no field is editing");
        VCtrl::TestSupport::FieldDriver keys(*editing);
        // The field already shows the current colour, so its text is selected first and the typed
        // text replaces it instead of being added to it.
        keys.Tap(XK_a, kCommand);
        keys.Type(text);
        keys.Tap(XK_Return, 0, "\r");
    }
    // Finds a swatch by the fill it shows, not by its index. If two standard colours are equal the
    // first one is returned, which is why a test that needs distinct picks has to remove
    // duplicates beforehand.
    CtrlButton& SystemSwatch(const SColour& colour) const
    {
        for (const auto& child : m_picker->GetSystemGrid().Children())
            if (FillOf(*child) == colour) return dynamic_cast<CtrlButton&>(*child);
        throw std::runtime_error("no such standard colour");
    }

    VCtrl::TestSupport::HeadlessHostView m_host;
    Scaling m_scaling;
    int m_parent = 0;
    VObjectRef<CtrlRoot> m_root;
    VObjectRef<CtrlButton> m_owner;
    VObjectRef<CtrlColourPicker> m_picker;
    std::unique_ptr<RootDriver> m_drive;
    Heard m_heard;
};

// Each rectangle is relative to its parent: the picker to the root, the content to the picker,
// most parts to the content, and the steppers to a panel of their own.
TEST_F(ColourPicker, ChildrenAreBuiltInCodeAndLaidOutFromEachOther)
{
    CtrlColourPicker& picker = Open();
    EXPECT_EQ(picker.GetRect(), TRect<int>(45, 10, 300, 300)) << "beside the button";
    // The content keeps 5 free at the top, right and bottom, and 25 on the left, the side that
    // points at the button: 25 + 270 = 295 of 300.
    EXPECT_EQ(picker.GetContent().GetRect(), TRect<int>(25, 5, 270, 290)) << "the inner area";
    EXPECT_FLOAT_EQ(picker.GetOwnStyle()->GetFloatAttribute(CtrlStyle::realCornerRounding), 5.0f);
    EXPECT_EQ(picker.GetColour(), SColour(VCtrl::VColour::VendrasilBlue()));
    EXPECT_EQ(picker.GetPreview().GetRect(), TRect<int>(15, 15, 185, 85));
    EXPECT_EQ(picker.GetRGBAField().GetRect(), TRect<int>(15, 105, 185, 20)) << "as wide as the preview";
    EXPECT_EQ(picker.GetHexField().GetRect(), TRect<int>(100, 145, 100, 20));
    EXPECT_EQ(picker.GetStepper(0).GetParent()->GetRect(), TRect<int>(100, 185, 100, 95));
    // Index i means the same channel for stepper and slider, hence the equal names. The last
    // stepper ends at 75 + 20 = 95, the height of its panel, and the last slider ends at 75 + 15 =
    // 90, left of the column that begins at 100.
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(picker.GetStepper(i).GetRect(), TRect<int>(20, 25 * i, 80, 20));
        EXPECT_EQ(picker.GetSlider(i).GetRect(), TRect<int>(15 + 20 * i, 145, 15, 115)) << "below the RGBA field";
        EXPECT_EQ(picker.GetSlider(i).GetDisplayName(), picker.GetStepper(i).GetDisplayName());
    }
    EXPECT_EQ(picker.GetSystemGrid().GetRect(), TRect<int>(210, 15, 50, 100));
    EXPECT_EQ(picker.GetRecentRow().GetRect(), TRect<int>(210, 135, 50, 42));
    EXPECT_EQ(picker.GetFavouriteRow().GetRect(), TRect<int>(210, 197, 50, 42));
    // One swatch for each entry of the standard list, repeated colours included.
    EXPECT_EQ(picker.GetSystemGrid().ChildCtrlCount(), VCtrl::VColour::GetStandardColours().size());
    EXPECT_EQ(picker.GetStepper(2).GetDisplayName().StdString(), "B");
    EXPECT_EQ(picker.GetFavouriteRow().GetDisplayName().StdString(), "Favourites");
    // Every part is dynamic: a stored picker holds none of them.
    std::function<void(const Ctrl&)> allDynamic = [&](const Ctrl& c) {
        for (const auto& child : c.Children())
        {
            EXPECT_TRUE(child->IsDynamicCtrl()) << child->ClassName();
            allDynamic(*child);
        }
    };
    // The walk covers the descendants only; the picker itself is not checked.
    allDynamic(picker);
}

// Guards the field's width against a change of font or layout: the longest possible text, three
// digits in all four channels, must fit the text area, which is computed from the style and not
// taken from the field's outer width.
TEST_F(ColourPicker, TheRGBAFieldHoldsItsWidestTextAtItsFontAndOverlapsNoOtherPart)
{
    CtrlColourPicker& picker = Open();
    VCtrl::CtrlTextBox& field = picker.GetRGBAField();
    const VObjectRef<VCtrl::VFont> font = CtrlStyle::GetFont(&field, CtrlStyle::font);
    // Must be fatal, since the font is dereferenced in the measurement below.
    ASSERT_TRUE(font);
    const VCtrl::GraphicsRect area = CtrlStyle::ComputeTextRect(&field, field.GetBoundsAsGraphicsRect(true));
    EXPECT_LE(VCtrl::GraphicsContext::MeasureStringSize(SString("255, 255, 255, 255"), *font).width, area.width);
    const TRect<int> rect = field.GetRect();
    // Rectangles can only be intersected in the same coordinates. The steppers are relative to
    // their own panel, so the panel, a sibling of the field, is compared in their place.
    for (const Ctrl* part : std::initializer_list<const Ctrl*>{&picker.GetPreview(), &picker.GetHexField(),
                                                              picker.GetStepper(0).GetParent(), &picker.GetSystemGrid()})
        EXPECT_TRUE(rect.Intersection(part->GetRect()).IsEmpty()) << part->ClassName();
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(rect.Intersection(picker.GetSlider(i).GetRect()).IsEmpty()) << i;
}

TEST_F(ColourPicker, EverySwatchLiesInsideItsRowAndTheFavouriteUnderAPointIsFound)
{
    CtrlColourPicker& picker = Open();
    for (VCtrl::CtrlMatrix* row : {&picker.GetSystemGrid(), &picker.GetRecentRow(), &picker.GetFavouriteRow()})
    {
        SCOPED_TRACE(row->GetDisplayName().StdString());
        for (const auto& swatch : row->Children())
        {
            const TRect<int> r = swatch->GetRect();
            EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.width <= row->Width() && r.y + r.height <= row->Height())
                << r.x << "," << r.y << " " << r.width << "x" << r.height;
        }
    }
    // Swatch 19 is column 4 of row 3, as 19 = 3 * 5 + 4. It ends at 40 + 8 = 48 and 33 + 9 = 42,
    // so it just reaches the bottom of a row control 50 wide and 42 high.
    EXPECT_EQ(picker.GetRecentSwatch(19).GetRect(), TRect<int>(40, 33, 8, 9)) << "the last of four rows of five";
    // Rows in picker coordinates: the content at (25, 5), the row at (210, 197).
    for (int i = 0; i < CtrlColourPicker::kSwatchCount; ++i)
    {
        const TRect<int> r = picker.GetFavouriteSwatch(i).GetRect();
        // FavouriteForPoint takes picker coordinates, so both parents' offsets are added: 25 + 210
        // = 235 across and 5 + 197 = 202 down. A change to either layout position has to be
        // carried over here.
        const int x = 235 + r.x;
        const int y = 202 + r.y;
        EXPECT_EQ(picker.FavouriteForPoint({x, y}), i) << "top left inclusive";
        // The last pixel inside is one less than position plus size. With the top left corner this
        // pins both ends of the half-open range.
        EXPECT_EQ(picker.FavouriteForPoint({x + r.width - 1, y + r.height - 1}), i);
    }
    // Swatch 0 covers x 235 to 242, so 243 is the first column that belongs to no favourite. The
    // next check takes the first line below the row, 202 + 42 = 244.
    EXPECT_EQ(picker.FavouriteForPoint({235 + 8, 202}), -1) << "right edge exclusive: the gap";
    EXPECT_EQ(picker.FavouriteForPoint({235, 202 + 42}), -1);
    EXPECT_EQ(picker.FavouriteForPoint({0, 0}), -1);
}

TEST_F(ColourPicker, StoredColoursComeBackInOrderAndUnusedSlotsStayEmpty)
{
    // Only three keys exist before the picker is made. The remaining slots have never been written
    // and must yield neither a list entry nor a fill.
    Write("RecCol", 0, "255, 0, 0, 255");
    Write("RecCol", 1, "0, 0, 255, 255");
    Write("FavCol", 3, "0, 128, 0, 200");
    CtrlColourPicker& picker = Open();
    EXPECT_EQ(Recents(picker), (std::vector<SColour>{kRed, kBlue}));
    EXPECT_EQ(FillOf(picker.GetRecentSwatch(0)), kRed);
    EXPECT_EQ(FillOf(picker.GetRecentSwatch(1)), kBlue);
    EXPECT_FALSE(HasOwnFill(picker.GetRecentSwatch(2))) << "no phantom black";
    EXPECT_EQ(FillOf(picker.GetFavouriteSwatch(3)), SColour(0, 128, 0, 200));
    EXPECT_FALSE(HasOwnFill(picker.GetFavouriteSwatch(2)));

    const SColour green(VCtrl::VColour::Green());
    // One pick at the front moves both older colours one slot down, in the list, in the swatches
    // and in the store.
    m_drive->ClickOn(SystemSwatch(green));
    EXPECT_EQ(picker.GetColour(), green);
    EXPECT_EQ(Recents(picker), (std::vector<SColour>{green, kRed, kBlue}));
    EXPECT_EQ(FillOf(picker.GetRecentSwatch(2)), kBlue);
    EXPECT_FALSE(HasOwnFill(picker.GetRecentSwatch(3)));
    // A pick writes all twenty recent keys, not just the ones in use. Expecting "" from slot 3 on,
    // and not "?", proves that the unused ones were written too.
    Texts stored(CtrlColourPicker::kSwatchCount, "");
    stored[0] = green.GetAsString(true).StdString();
    stored[1] = "255, 0, 0, 255";
    stored[2] = "0, 0, 255, 255";
    EXPECT_EQ(ReadAll("RecCol"), stored) << "unused slots are written empty";

    // A second picker of the application reads what the first wrote.
    auto again = CtrlColourPicker::NewTyped();
    // Construction alone is enough to read the store; this picker never appears. The empty strings
    // written above must again give no colour.
    EXPECT_EQ(Recents(*again), (std::vector<SColour>{green, kRed, kBlue}));
    EXPECT_FALSE(HasOwnFill(again->GetRecentSwatch(3)));
}

// Runs the same checks for every way a user can change the colour. The cases share one store, so
// the loop has to put it back to a single recent colour each time.
TEST_F(ColourPicker, EachSourceTellsOnceAndOnlySomeFillTheRecents)
{
    Write("RecCol", 0, "1, 2, 3, 255");
    Write("FavCol", 0, "9, 8, 7, 255");
    struct Case
    {
        // The source only labels the trace. The action receives fixture and picker as arguments
        // because each case opens a new picker, which does not exist yet when the table is built.
        const char* source;
        std::function<void(ColourPicker&, CtrlColourPicker&)> act;
        SColour colour;
        bool added;
        int changes = 1;
    };
    // Four different channel values show exactly what a source touches. The stepper turns 20 into
    // 21 and keeps alpha 40, while an RGBA text without alpha and a Hex text both end at alpha
    // 255.
    const SColour start(10, 20, 30, 40);
    const SColour yellow(VCtrl::VColour::Yellow());
    const Case cases[] = {
        {"System swatch", [&](ColourPicker& t, CtrlColourPicker&) { t.m_drive->ClickOn(t.SystemSwatch(yellow)); },
         yellow, true},
        {"Recent swatch", [](ColourPicker& t, CtrlColourPicker& p) { t.m_drive->ClickOn(p.GetRecentSwatch(0)); },
         SColour(1, 2, 3, 255), false},
        {"Favourite swatch", [](ColourPicker& t, CtrlColourPicker& p) { t.m_drive->ClickOn(p.GetFavouriteSwatch(0)); },
         SColour(9, 8, 7, 255), true},
        {"stepper up", [](ColourPicker& t, CtrlColourPicker& p) { t.m_drive->ClickOn(p.GetStepper(1).GetUpperButton()); },
         SColour(10, 21, 30, 40), false},
        {"RGBA field", [](ColourPicker& t, CtrlColourPicker& p) { t.Enter(p.GetRGBAField(), "100, 110, 120, 130"); },
         SColour(100, 110, 120, 130), true},
        {"RGBA field without alpha", [](ColourPicker& t, CtrlColourPicker& p) { t.Enter(p.GetRGBAField(), "5, 6, 7"); },
         SColour(5, 6, 7, 255), true},
        {"Hex field", [](ColourPicker& t, CtrlColourPicker& p) { t.Enter(p.GetHexField(), "12ab"); },
         SColour(0, 18, 171, 255), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.source);
        // Clears the slot that an added pick of the previous case filled. Together with the write
        // to slot 0 at the end of the loop, each new picker starts with 1, 2, 3, 255 as its only
        // recent colour.
        Write("RecCol", 1, "");
        CtrlColourPicker& picker = Open();
        picker.SetColour(start, false);
        // Zeroed after Open and SetColour, so that only the action itself is counted.
        m_heard.changes = 0;
        c.act(*this, picker);
        EXPECT_EQ(m_heard.changes, c.changes);
        EXPECT_EQ(picker.GetColour(), c.colour);
        EXPECT_EQ(FillOf(picker.GetPreview()), c.colour);
        const std::vector<SColour> recents = Recents(picker);
        if (c.added)
        {
            // The new colour goes in front and the earlier one moves to slot 1, still present.
            EXPECT_EQ(recents, (std::vector<SColour>{c.colour, SColour(1, 2, 3, 255)}));
            EXPECT_EQ(Read("RecCol", 0), c.colour.GetAsString(true).StdString());
        }
        else
        {
            EXPECT_EQ(recents, (std::vector<SColour>{SColour(1, 2, 3, 255)}));
            // The empty string is the one written at the start of this round. Had the source
            // stored its colour, the old recent would have moved into this slot.
            EXPECT_EQ(Read("RecCol", 1), "") << "nothing written";
        }
        // The next round opens its picker at the same place, so this one is taken away first.
        picker.Disappear();
        // A pick already in the list moves to the front.
        Write("RecCol", 0, "1, 2, 3, 255");
    }
}

TEST_F(ColourPicker, PicksMoveToTheFrontWithoutDuplicatesAndTheTwentyFirstDropsTheOldest)
{
    CtrlColourPicker& picker = Open();
    // SystemSwatch finds the first swatch of a colour, so a repeated colour would be the same pick
    // twice and would not lengthen the list. Twenty-one different ones are needed to push one out
    // of twenty.
    std::vector<SColour> standard; // the distinct ones
    for (const auto& c : VCtrl::VColour::GetStandardColours())
        if (std::find(standard.begin(), standard.end(), SColour(*c)) == standard.end()) standard.push_back(*c);
    ASSERT_GE(standard.size(), 21u);
    // Afterwards the list runs from standard[20] down to standard[1], and standard[0], picked
    // first, is gone.
    for (int i = 0; i < 21; ++i) m_drive->ClickOn(SystemSwatch(standard[i]));
    ASSERT_EQ(picker.GetRecentColours().GetNumberOfItems(), 20);
    EXPECT_EQ(picker.GetRecentColours().GetItem(0), SColour(standard[20]));
    EXPECT_EQ(picker.GetRecentColours().GetItem(19), SColour(standard[1])) << "the first pick dropped out";
    // standard[5] sits at index 20 - 5 = 15. Picking it again moves it to the front and shifts
    // indices 0 to 14 down by one; 16 to 19 stay put, so the last entry is still standard[1].
    m_drive->ClickOn(SystemSwatch(standard[5]));
    const std::vector<SColour> recents = Recents(picker);
    ASSERT_EQ(recents.size(), 20u);
    EXPECT_EQ(recents[0], SColour(standard[5]));
    EXPECT_EQ(std::count(recents.begin(), recents.end(), SColour(standard[5])), 1);
    EXPECT_EQ(recents[19], SColour(standard[1]));
    // List, store and swatches are three separate copies of the same order and have to agree slot
    // by slot.
    for (int i = 0; i < 20; ++i)
    {
        EXPECT_EQ(Read("RecCol", i), recents[i].GetAsString(true).StdString()) << i;
        EXPECT_EQ(FillOf(picker.GetRecentSwatch(i)), recents[i]) << i;
    }
}

TEST_F(ColourPicker, TheFieldsShowTheColourAndHexTextReadsAsAnUnsignedNumber)
{
    CtrlColourPicker& picker = Open();
    struct Shown
    {
        SColour colour;
        const char* rgba;
        const char* hex;
    };
    // Alpha appears in the RGBA text only: 255, 0, 128 gives FF0080 whatever the 77 is. The second
    // colour shows that every channel is padded to two digits, 010203 and not 123.
    for (const Shown& s : {Shown{{255, 0, 128, 77}, "255, 0, 128, 77", "FF0080"}, Shown{{1, 2, 3, 255}, "1, 2, 3, 255", "010203"}})
    {
        picker.SetColour(s.colour, false);
        EXPECT_EQ(picker.GetRGBAField().GetText().StdString(), s.rgba);
        EXPECT_EQ(picker.GetHexField().GetText().StdString(), s.hex);
        EXPECT_EQ(picker.GetStepper(3).IntValue(), s.colour.iAlpha());
        // Sliders work with fractions and steppers with whole numbers, so 128 in a stepper is
        // about 0.502 in a slider. A float comparison needs the tolerance.
        EXPECT_NEAR(picker.GetSlider(0).FloatValue(), s.colour.fRed(), 1e-6);
    }
    EXPECT_EQ(m_heard.changes, 0) << "SetColour tells no one";
    // Within this test the local type hides the helper function of the same name, so the store
    // cannot be read by that plain name from here on.
    struct Read
    {
        const char* text;
        SColour colour;
    };
    // Reading skips leading blanks and an optional 0x, then stops at the first character that is
    // no hex digit: abz9 is read as AB. Short numbers fill from the blue end, so 12ab is 0, 0x12 =
    // 18, 0xab = 171. No digits, or a minus sign, give black, and of 1FF0080 only the low six
    // digits count. Alpha is 255 throughout.
    const Read reads[] = {
        {"12ab", {0, 18, 171, 255}},     {"FF0080", {255, 0, 128, 255}}, {"  0x00ff00", {0, 255, 0, 255}},
        {"0XABC", {0, 10, 188, 255}},   {"abz9", {0, 0, 171, 255}},      {"", {0, 0, 0, 255}},
        {"-12", {0, 0, 0, 255}},        {"zz", {0, 0, 0, 255}},          {"1FF0080", {255, 0, 128, 255}},
    };
    for (const Read& r : reads)
        EXPECT_EQ(CtrlColourPicker::ColourFromHexText(SString(r.text)), r.colour) << '"' << r.text << '"';
    // An edited Hex field resets alpha.
    picker.SetColour({1, 2, 3, 4}, false);
    // The colour before had alpha 4. The text ff is the number 0x0000ff, blue alone, and the RGBA
    // field must follow the edit.
    Enter(picker.GetHexField(), "ff");
    EXPECT_EQ(picker.GetColour(), SColour(0, 0, 255, 255));
    EXPECT_EQ(picker.GetRGBAField().GetText().StdString(), "0, 0, 255, 255");
}

TEST_F(ColourPicker, SliderDragsFollowEveryMoveButStoreOnlyAtTheRelease)
{
    CtrlColourPicker& picker = Open();
    picker.SetColour({0, 0, 0, 255}, false);
    VCtrl::CtrlSlider& red = picker.GetSlider(0);
    // The centre leaves a little over 57 on either side in a slider 115 high, so a drag of 50
    // stays on it.
    const TPoint<int> centre = RootDriver::CentreOf(red);
    m_drive->Move(centre);
    m_drive->Press(centre);
    // The press may already change the value, so the moves are counted from here.
    const int afterPress = m_heard.changes;
    for (int dy = 10; dy <= 50; dy += 10)
    {
        m_drive->Move({centre.x, centre.y - dy});
        // Still "?" and not "": the store has not been written at all, not even with empty slots.
        EXPECT_EQ(Read("RecCol", 0), "?") << "nothing stored while dragging";
    }
    EXPECT_GE(m_heard.changes - afterPress, 5) << "every move tells";
    EXPECT_GT(picker.GetColour().iRed(), 128) << "up raises the value";
    EXPECT_EQ(picker.GetStepper(0).IntValue(), picker.GetColour().iRed());
    EXPECT_EQ(picker.GetRecentColours().GetNumberOfItems(), 0);
    // The release happens at the point of the last move. The single extra change therefore comes
    // from letting go, and it is this one that puts the colour into the recents.
    const int beforeRelease = m_heard.changes;
    m_drive->Release({centre.x, centre.y - 50});
    EXPECT_EQ(m_heard.changes, beforeRelease + 1);
    ASSERT_EQ(picker.GetRecentColours().GetNumberOfItems(), 1);
    EXPECT_EQ(picker.GetRecentColours().GetItem(0), picker.GetColour());
    EXPECT_EQ(Read("RecCol", 0), picker.GetColour().GetAsString(true).StdString());
    // Empty instead of "?", because the release wrote the whole list, unused slots included.
    EXPECT_EQ(Read("RecCol", 1), "");
}

TEST_F(ColourPicker, ThePreviewDropsOnAFavouriteAndNowhereElse)
{
    CtrlColourPicker& picker = Open();
    const SColour colour(200, 100, 50, 255);
    picker.SetColour(colour, false);
    const TPoint<int> preview = RootDriver::CentreOf(picker.GetPreview());
    // Leaves the button pressed, so the caller can look at the highlight in mid-drag and must send
    // the release itself.
    const auto dragTo = [&](const TPoint<int>& over) {
        m_drive->Move(preview);
        m_drive->Press(preview);
        m_drive->Move({preview.x + 20, preview.y + 20}); // past the threshold
        m_drive->Move(over);
    };
    const TPoint<int> favourite = RootDriver::CentreOf(picker.GetFavouriteSwatch(7));
    dragTo(favourite);
    EXPECT_EQ(picker.GetHighlightedFavourite(), 7);
    VCtrl::TestSupport::RecordingGraphicsContext context;
    picker.Draw(context);
    // The highlight has to be the last rectangle drawn, so that nothing drawn by a later one
    // covers it.
    const auto rects = VCtrl::TestSupport::CallsNamed(context, "DrawRect");
    ASSERT_FALSE(rects.empty());
    EXPECT_EQ(rects.back().colours.at(0), SColour(VCtrl::VColour::Purple()));
    m_drive->Release(favourite);
    EXPECT_EQ(picker.GetHighlightedFavourite(), -1);
    EXPECT_EQ(FillOf(picker.GetFavouriteSwatch(7)), colour);
    Texts stored = ReadAll("FavCol");
    EXPECT_EQ(stored[7], "200, 100, 50, 255");
    // Putting the "never written" mark back into slot 7 lets one comparison cover the other
    // nineteen. A favourite is stored by itself, unlike the recents, which are written as a whole
    // list.
    stored[7] = "?";
    EXPECT_EQ(stored, Texts(20, "?")) << "one favourite written";
    EXPECT_EQ(picker.GetRecentColours().GetNumberOfItems(), 0) << "a drop is no pick";
    EXPECT_EQ(picker.GetParent() != nullptr, true) << "still open";

    // Over a favourite, then dropped on the system grid: nothing stored.
    picker.SetColour(kRed, false);
    dragTo(RootDriver::CentreOf(picker.GetFavouriteSwatch(2)));
    EXPECT_EQ(picker.GetHighlightedFavourite(), 2);
    // The grid accepts clicks but no drops. Releasing there must neither store a favourite nor
    // count as a pick of the standard colour under the pointer, so the recent keys stay unwritten
    // as well.
    const TPoint<int> elsewhere = RootDriver::CentreOf(picker.GetSystemGrid());
    m_drive->Move(elsewhere);
    m_drive->Release(elsewhere);
    EXPECT_EQ(picker.GetHighlightedFavourite(), -1);
    EXPECT_EQ(Read("FavCol", 2), "?");
    EXPECT_EQ(ReadAll("RecCol"), Texts(20, "?"));

    // Straight from a favourite off the picker: the outline still goes.
    dragTo(RootDriver::CentreOf(picker.GetFavouriteSwatch(4)));
    // This point is outside the picker but inside the root. No further move over the picker
    // follows, so the highlight must be cleared without one.
    m_drive->Move({400, 330});
    m_drive->Release({400, 330});
    EXPECT_EQ(picker.GetHighlightedFavourite(), -1);
    EXPECT_EQ(Read("FavCol", 4), "?");

    // Another source's drag is refused.
    VObjectRef<CtrlColourPicker> other = CtrlColourPicker::NewTyped();
    // The source here is a second picker, so having the right type is not enough. The point 240,
    // 205 lies on favourite 0, which spans 235 to 242 and 202 to 210, so the refusal is due to the
    // source and not to the place.
    EXPECT_FALSE(picker.CanAcceptDraggedObject(other.get(), other.get()));
    EXPECT_FALSE(picker.DragMove(other.get(), other.get(), {240, 205}, 0));
    EXPECT_FALSE(picker.OnDroppedObject({240, 205}, 0, other.get(), other.get()));
    EXPECT_EQ(Read("FavCol", 0), "?");
    EXPECT_EQ(picker.GetDragCursor(static_cast<VCtrl::ICtrlDragSource*>(&picker), nullptr),
              VCtrl::VMouseCursor::SystemCursor(VCtrl::VMouseCursor::kHandCursor));
}

TEST_F(ColourPicker, CreatedByNameFromASkinAndStoredWithoutItsParts)
{
    // The process id keeps test runs going on at the same time out of each other's folder.
    const std::string folder = TestTools::TempPath("picker-skins-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    TestTools::WriteText(folder + "/Picker.skin", R"(<?xml version="1.0" encoding="UTF-8"?>
<root>
 <CtrlPanel name="P" rect="0, 0, 400, 320">
  <CtrlColourPicker name="Pick" rect="0, 0, 300, 300" enumAnchorEdge="Top" intAnchorPoint="40"/>
 </CtrlPanel>
</root>
)");
    VObjectRef<VCtrl::CtrlPanel> panel = VCtrl::TestSupport::LoadSkinPanel(folder + "/Picker.skin");
    auto& pick = VCtrl::TestSupport::SkinChild<CtrlColourPicker>(*panel, "Pick");
    EXPECT_EQ(pick.GetAnchorEdge(), Ctrl::Top);
    EXPECT_EQ(pick.GetAnchorPoint(), 40);
    // The skin gives only the picker's own attributes, yet the swatches are there, since the
    // picker builds its parts itself.
    EXPECT_EQ(pick.GetSystemGrid().ChildCtrlCount(), VCtrl::VColour::GetStandardColours().size());

    VFoundation::SerializationNode root(SString("root"), SString());
    root.AddChildNode(panel->GetName(), panel.get());
    // Attributes that still have their default value are dropped before saving. The edge and point
    // set in the skin must survive this, which the second load checks.
    root.RemoveDefaultAttributes(true);
    ASSERT_TRUE(VFoundation::VXMLFile::Save(SString((folder + "/Written.skin").c_str()), root));
    const std::string text = TestTools::ReadText(folder + "/Written.skin");
    EXPECT_NE(text.find("<CtrlColourPicker"), std::string::npos) << text;
    EXPECT_EQ(text.find("CtrlMatrix"), std::string::npos) << "its parts are not stored\n" << text;
    EXPECT_EQ(text.find("CtrlSlider"), std::string::npos) << text;
    panel = nullptr;
    VObjectRef<VCtrl::CtrlPanel> again = VCtrl::TestSupport::LoadSkinPanel(folder + "/Written.skin");
    auto& read = VCtrl::TestSupport::SkinChild<CtrlColourPicker>(*again, "Pick");
    EXPECT_EQ(read.GetAnchorEdge(), Ctrl::Top);
    EXPECT_EQ(read.GetAnchorPoint(), 40);
    // Eleven children: preview, RGBA field, Hex field, stepper panel, four sliders, system grid,
    // recent row and favourite row. Parts read from the file would come on top of those built in
    // code.
    EXPECT_EQ(read.GetContent().ChildCtrlCount(), 11u) << "built once, not again from the file";
    std::filesystem::remove_all(folder);
}

TEST_F(ColourPicker, GoldenPictureOfThePickerOpenWithRecentsAndFavourites)
{
    // Eight of the twenty slots are filled, so the picture shows used and empty swatches. The last
    // colour has alpha 128 to include a translucent one.
    const char* recents[] = {"230, 60, 50, 255", "250, 190, 40, 255", "60, 170, 90, 255", "40, 120, 220, 255",
                             "150, 80, 200, 255", "20, 20, 20, 255", "240, 240, 240, 255", "120, 120, 120, 128"};
    for (int i = 0; i < 8; ++i) Write("RecCol", i, recents[i]);
    // With five to a row, slots 0, 6 and 13 fall on three different rows and columns, so a mix-up
    // of rows and columns would change the picture.
    Write("FavCol", 0, "255, 128, 0, 255");
    Write("FavCol", 6, "0, 200, 200, 255");
    Write("FavCol", 13, "200, 0, 120, 255");
    CtrlColourPicker& picker = Open();
    picker.SetColour({230, 60, 50, 255}, false);
    // Everything has to be drawn before the host has an image to compare, and the check that
    // follows is fatal because the image is dereferenced after it.
    m_host.DisplayAll();
    ASSERT_TRUE(m_host.GetImage());
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*m_host.GetImage(), TORVA_VCTRL_GOLDEN_DIR, "colour-picker.png"));
}
