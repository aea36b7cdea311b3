// The style editor over a headless root with styles made here: rows for a
// plain style and a subclass and back, what each row hosts, the number
// rows read as typed, enum rows, a colour edit that a control using the
// style through a parent shows at once, the pickers kept inside the root,
// the font row's two texts, an image row's open dialog and the golden
// picture.
#include "ButtonRenderers.h"
#include "CtrlButton.h"
#include "CtrlCellHost.h"
#include "CtrlColourPicker.h"
#include "CtrlFontPicker.h"
#include "CtrlLevelStrip.h"
#include "CtrlPanel.h"
#include "CtrlPopupButton.h"
#include "CtrlRoot.h"
#include "CtrlStyleEditor.h"
#include "CtrlTableView.h"
#include "CtrlTextBox.h"
#include "CtrlValueStepper.h"
#include "GoldenImage.h"
#include "HeadlessHostView.h"
#include "RootDriver.h"
#include "ScriptedDialogs.h"
#include "ToolRunner.h"
#include "VCtrlLibrary.h"
#include "VFont.h"
#include "VImage.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

using VCtrl::Ctrl;
using VCtrl::CtrlButton;
using VCtrl::CtrlEvent;
using VCtrl::CtrlRoot;
using VCtrl::CtrlStyle;
using VCtrl::CtrlStyleEditor;
using VCtrl::SColour;
using VCtrl::TPoint;
using VCtrl::TRect;
using VCtrl::TestSupport::RootDriver;
using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

// Counts the value changes that the editor announces. The tests use it to tell edits that are
// announced, such as numbers and enums, from those that are not, such as colours and images.
class Heard : public VCtrl::ICtrlListener
{
public:
    void HandleControlEvent(const CtrlEvent& e) override
    {
        if (e.GetEventID() == CtrlEvent::eValueChanged) ++changes;
    }
    // Starts at 0 in each test, because the test framework builds a new fixture object for every
    // one.
    int changes = 0;
};

// The root is constructed with a scaling delegate. Nothing here depends on scaling, so the
// callback does nothing.
class Scaling : public CtrlRoot::IScalingFactorDelegate
{
public:
    void ScalingFactorChanged() override {}
};

// Makes a new style on each call, so an edit in one place cannot reach a style made in another.
VObjectRef<CtrlStyle> PlainStyle() { return VFoundation::MakeRef<CtrlStyle>(); }

} // namespace

// Builds a root without a real window, with the style editor along its right side and a listener
// on the editor. A test hands a style to EditThisStyle, works the hosted controls through Hosted,
// Type or the driver, and then reads the style back.
class StyleEditor : public testing::Test
{
public:
    // The order counts: the library comes before any control, the root before the editor that is
    // placed in it, and the driver last because it works on the finished root.
    void SetUp() override
    {
        VCtrl::InitializeLibrary();
        m_root = VFoundation::MakeRef<CtrlRoot>(&m_scaling, TRect<int>(0, 0, 1, 1), nullptr);
        // The parent view is only an address here, so a plain int member serves as one.
        m_root->InitializeWithNSView(&m_parent, TRect<int>(0, 0, kWidth, kHeight));
        m_root->SetRectAndResizeParent(0, 0, kWidth, kHeight);
        m_editor = CtrlStyleEditor::NewTyped();
        // Puts the editor at x = 720 - 320 = 400 over the full height, which leaves the space on
        // its left free for the pickers and for the test's own controls.
        m_editor->Init(0, {kWidth - 320, 0, 320, kHeight}, m_root.get());
        m_editor->AddListener(&m_heard, CtrlEvent::eValueChanged);
        m_drive = std::make_unique<RootDriver>(*m_root);
    }
    void TearDown() override
    {
        // Takes things down in the reverse direction: the editor and the driver go while the root
        // still exists, the root is uninitialised before its last reference here is dropped, and
        // the library goes last.
        m_editor = nullptr;
        m_drive.reset();
        m_root->Uninitialize();
        m_root = nullptr;
        VCtrl::UninitializeLibrary();
    }
    // The hosted control of the attribute's row (rows follow the indices).
    template <class T>
    T& Hosted(unsigned index) const
    {
        // Finds a control by attribute index and insists on its class. Both failures throw with
        // the row number, which the test framework reports as a failed test, so no caller has to
        // deal with a null control.
        VCtrl::CtrlCellHost* cell = m_editor->GetValueCell(index);
        if (!cell) throw std::runtime_error("no row " + std::to_string(index));
        T* hosted = dynamic_cast<T*>(cell->GetHostedControl());
        if (!hosted) throw std::runtime_error("row " + std::to_string(index) + " hosts another class");
        return *hosted;
    }
    // Works only for rows that host a text box and throws for the others.
    std::string TextOf(unsigned index) const { return Hosted<VCtrl::CtrlTextBox>(index).GetText().StdString(); }
    // Imitates typing. Setting the text does not announce anything by itself, so the event is sent
    // by hand, and that event is what carries the text into the style.
    void Type(unsigned index, const char* text)
    {
        VCtrl::CtrlTextBox& box = Hosted<VCtrl::CtrlTextBox>(index);
        box.SetText(SString(text));
        box.NotifyListeners(CtrlEvent::eValueChanged);
    }

    static constexpr int kWidth = 720;
    static constexpr int kHeight = 560;
    // Declared first and therefore destroyed last, after the members that may still draw into it.
    VCtrl::TestSupport::HeadlessHostView m_host;
    // The root is given a pointer to this, so it has to live longer than m_root. Its place above
    // m_root ensures that.
    Scaling m_scaling;
    // Only the address is used, as the parent view. The value has no meaning.
    int m_parent = 0;
    VObjectRef<CtrlRoot> m_root;
    VObjectRef<CtrlStyleEditor> m_editor;
    std::unique_ptr<RootDriver> m_drive;
    Heard m_heard;
};

// The number of rows follows the style's class, and switching styles changes only the rows that
// differ. Controls for shared attributes stay the same objects.
TEST_F(StyleEditor, RowsFollowTheStylesRangeAndAreReusedBetweenStyles)
{
    m_editor->EditThisStyle({});
    EXPECT_EQ(m_editor->GetRowCount(), 0u) << "nothing shown for no style";

    m_editor->EditThisStyle(PlainStyle());
    ASSERT_EQ(m_editor->GetRowCount(), 32u);
    // Kept only to compare addresses after the style is switched.
    Ctrl* reused = m_editor->GetValueCell(CtrlStyle::colFill)->GetHostedControl();

    m_editor->EditThisStyle(VFoundation::MakeRef<VCtrl::CtrlLevelStripStyle>());
    // Attribute indices run from 0 to kEnd - 1, so kEnd is also the number of rows.
    EXPECT_EQ(m_editor->GetRowCount(), static_cast<unsigned>(VCtrl::CtrlLevelStripStyle::kEnd));
    EXPECT_EQ(m_editor->GetValueCell(CtrlStyle::colFill)->GetHostedControl(), reused) << "the same class stays";
    // Hosted throws for a missing row or a wrong class, so a call that does not throw is the
    // check. The subclass's own attributes need the right kind of control as well.
    EXPECT_NO_THROW(Hosted<CtrlButton>(VCtrl::CtrlLevelStripStyle::colPeak));
    EXPECT_NO_THROW(Hosted<VCtrl::CtrlTextBox>(VCtrl::CtrlLevelStripStyle::intInnerInset));

    m_editor->EditThisStyle(PlainStyle());
    EXPECT_EQ(m_editor->GetRowCount(), 32u) << "the subclass's rows go";
    EXPECT_EQ(m_editor->GetValueCell(CtrlStyle::colFill)->GetHostedControl(), reused);
    // Showing a style is not an edit. Filling the rows three times must not announce a single
    // change.
    EXPECT_EQ(m_heard.changes, 0);
}

// Sets one value for several types and reads each from the control that shows it, so both the
// choice of control and the way the value is written are covered.
TEST_F(StyleEditor, EachRowHostsTheControlOfItsTypeShowingTheValue)
{
    VObjectRef<CtrlStyle> style = PlainStyle();
    style->SetAttribute(CtrlStyle::realBorderWidth, 0.5f);
    style->SetAttribute(CtrlStyle::optDrawBorder, true);
    style->SetAttribute(CtrlStyle::colFill, SColour(10, 20, 30, 255));
    style->SetAttribute(CtrlStyle::font, VFoundation::MakeRef<VCtrl::VFont>(SString("Tahoma"), 12, true));
    m_editor->EditThisStyle(style);

    // Reals are shown with three decimals, so 0.5 becomes 0.500.
    EXPECT_EQ(TextOf(CtrlStyle::realBorderWidth), "0.500");
    EXPECT_TRUE(Hosted<CtrlButton>(CtrlStyle::optDrawBorder).BoolValue());
    // A bool row must be a switch that stays in its state. A momentary button would spring back
    // and could not show the value.
    EXPECT_FALSE(Hosted<CtrlButton>(CtrlStyle::optDrawBorder).IsMomentary());
    CtrlButton& colour = Hosted<CtrlButton>(CtrlStyle::colFill);
    // The colour button shows the value as its own fill, so the check reads the button's style and
    // not the edited one.
    EXPECT_EQ(colour.GetEffectiveStyle()->GetColourAttribute(CtrlStyle::colFill), SColour(10, 20, 30, 255));
    EXPECT_EQ(Hosted<CtrlButton>(CtrlStyle::font).GetText().StdString(), "Tahoma 12 , Bold");
    // The control's ID equals its attribute index, which ties an event from the control to the
    // attribute it edits.
    EXPECT_EQ(colour.ID(), static_cast<int>(CtrlStyle::colFill));
    const auto& popup = Hosted<VCtrl::CtrlPopupButton>(CtrlStyle::enumTextHorizontalAlign);
    EXPECT_GE(popup.GetItemCount(), 3u);
    // Items are listed in the order of the enum values, so the chosen item's index is the value
    // itself.
    EXPECT_EQ(popup.IntValue(), static_cast<int>(style->GetEnumAttribute(CtrlStyle::enumTextHorizontalAlign)));
}

// Text is read from the front for as long as it forms a number, and the rest is ignored. Text
// without a number at the front stores 0.
TEST_F(StyleEditor, NumberRowsStoreWhatTheTextReadsAs)
{
    VObjectRef<CtrlStyle> style = VFoundation::MakeRef<VCtrl::CtrlLevelStripStyle>();
    m_editor->EditThisStyle(style);
    // The level strip's style has an int row; the base has the reals.
    const unsigned intRow = VCtrl::CtrlLevelStripStyle::intInnerInset;
    struct IntCase
    {
        const char* text;
        int stored;
    };
    // The order helps: "x" follows -7, so the 0 shows that unreadable text is written as zero and
    // does not leave the old value standing.
    for (const IntCase& c : {IntCase{"42px", 42}, IntCase{"  -7", -7}, IntCase{"x", 0}})
    {
        SCOPED_TRACE(c.text);
        Type(intRow, c.text);
        EXPECT_EQ(style->GetIntAttribute(intRow), c.stored);
    }
    struct RealCase
    {
        const char* text;
        float stored;
    };
    // An exponent belongs to the number, so "2.5e1pt" gives 25. The comma is no decimal point, so
    // "1,5" stops after the 1.
    for (const RealCase& c : {RealCase{"0.25", 0.25f}, RealCase{"2.5e1pt", 25.0f}, RealCase{"-1.5", -1.5f},
                              RealCase{"abc", 0.0f}, RealCase{"1,5", 1.0f}})
    {
        SCOPED_TRACE(c.text);
        Type(CtrlStyle::realBorderWidth, c.text);
        EXPECT_FLOAT_EQ(style->GetFloatAttribute(CtrlStyle::realBorderWidth), c.stored);
        EXPECT_EQ(TextOf(CtrlStyle::realBorderWidth), c.text) << "the box keeps the typed text";
    }
    // Three int cases and five real cases make 8. Unreadable text counts as an edit too.
    EXPECT_EQ(m_heard.changes, 8) << "one change per edit";
    // Showing the same style again rewrites the rows from the stored values, so the typed "1,5"
    // gives way to 1.000.
    m_editor->EditThisStyle(style);
    EXPECT_EQ(TextOf(CtrlStyle::realBorderWidth), "1.000") << "a refresh shows the value read";
}

// Calls the parsers directly instead of going through the rows. Labels are skipped, missing
// numbers become 0 and a negative number becomes 0, so "-3, 4" gives 0, 4.
TEST_F(StyleEditor, RectAndPointTextsReadAsTheRowsReadThem)
{
    struct RectCase
    {
        const char* text;
        TRect<int> stored;
    };
    for (const RectCase& c : {RectCase{"x:5 y:6 w:7 h:8", {5, 6, 7, 8}}, RectCase{"10, 20, 30, 40", {10, 20, 30, 40}},
                              RectCase{"12", {12, 0, 0, 0}}})
    {
        // A new rectangle for each case, so the zeros expected for "12" cannot be left over from
        // the case before.
        TRect<int> r;
        r.SetWithString(SString(c.text));
        EXPECT_EQ(r, c.stored) << c.text;
    }
    TPoint<int> p;
    p.SetWithString(SString("-3, 4"));
    EXPECT_EQ(p, TPoint<int>(0, 4));
}

TEST_F(StyleEditor, AnEnumRowWritesTheChosenIndexAndRefillsEveryTime)
{
    VObjectRef<CtrlStyle> style = PlainStyle();
    m_editor->EditThisStyle(style);
    // This reference is used again after the refresh below, which works because the row keeps its
    // control while the style's class stays the same.
    auto& popup = Hosted<VCtrl::CtrlPopupButton>(CtrlStyle::enumTextHorizontalAlign);
    const size_t items = popup.GetItemCount();
    // Choosing the item alone does not reach the style. The event after it does, and it is counted
    // once.
    popup.SetValue(2);
    popup.NotifyListeners(CtrlEvent::eValueChanged);
    EXPECT_EQ(style->GetEnumAttribute(CtrlStyle::enumTextHorizontalAlign), 2);
    EXPECT_EQ(m_heard.changes, 1);
    m_editor->EditThisStyle(style);
    // Without emptying the list first, each refresh would add the same names again and the count
    // would double.
    EXPECT_EQ(popup.GetItemCount(), items) << "emptied before the refill";
    EXPECT_EQ(popup.IntValue(), 2);
    VFoundation::VString name;
    unsigned char value = 2;
    // Asks the style for the name of value 2. The two flags mean value to text, and not just a
    // count, and the popup has to show that same name.
    style->GetEnumAndStringMapping(CtrlStyle::enumTextHorizontalAlign, value, name, true, false);
    EXPECT_EQ(popup.GetTitleOfSelectedItem().StdString(), SString(name).StdString());
}

// Follows a colour from the picker through the edited parent style to a panel that knows only the
// child style, and checks the pixels on both sides of the edit.
TEST_F(StyleEditor, AColourEditShowsAtOnceInAControlUsingTheStyleThroughAParent)
{
    VObjectRef<CtrlStyle> parent = PlainStyle();
    parent->SetAttribute(CtrlStyle::colFill, SColour(0, 0, 255, 255));
    VObjectRef<CtrlStyle> child = PlainStyle();
    // The child sets no fill of its own, so the panel's colour has to come from the parent.
    child->AddParentStyle(parent);
    VObjectRef<VCtrl::CtrlPanel> panel = VCtrl::CtrlPanel::NewTyped();
    panel->Init(0, {20, 20, 60, 40}, m_root.get());
    panel->SetStyle(child);
    m_host.DisplayAll();
    // The panel covers 20 to 80 across and 20 to 60 down, so 50, 40 is its centre, well away from
    // any border.
    EXPECT_EQ(m_host.Pixel(50, 40), 0xFF0000FFu) << "blue through the parent";

    m_editor->EditThisStyle(parent);
    CtrlButton& button = Hosted<CtrlButton>(CtrlStyle::colFill);
    // A real click through the root, so finding the button under the pointer is tested along with
    // opening the picker.
    m_drive->ClickOn(button);
    VCtrl::CtrlColourPicker* picker = m_editor->GetColourPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->GetColour(), SColour(0, 0, 255, 255)) << "opened on the style's colour";
    picker->SetColour(SColour(255, 0, 0, 255), false);
    // The picker's event is what makes the editor store the colour, in the style and in the
    // button's own fill.
    picker->NotifyListeners(CtrlEvent::eValueChanged);
    EXPECT_EQ(parent->GetColourAttribute(CtrlStyle::colFill), SColour(255, 0, 0, 255));
    EXPECT_EQ(button.GetEffectiveStyle()->GetColourAttribute(CtrlStyle::colFill), SColour(255, 0, 0, 255));
    EXPECT_EQ(m_heard.changes, 0) << "colour edits are not told";
    m_host.DisplayAll();
    EXPECT_EQ(m_host.Pixel(50, 40), 0xFFFF0000u) << "the control redraws in the new colour";
}

// Each picker should sit level with the middle of its row, but must move up when it would cross
// the bottom edge. Its anchor then moves the other way to keep pointing at the row.
TEST_F(StyleEditor, PickersOpenLeftOfTheTableBesideTheirRowAndInsideTheRoot)
{
    VObjectRef<CtrlStyle> style = PlainStyle();
    style->SetAttribute(CtrlStyle::colText, SColour(1, 2, 3, 255));
    // A short editor at the root's bottom edge, so the rows sit low.
    m_editor->SetRect(kWidth - 320, kHeight - 300, 320, 300);
    m_editor->EditThisStyle(style);
    // Read after the editor has been moved and filled, since the pickers are placed relative to
    // the table's final position.
    const int tableLeft = m_editor->GetAttributeTable().AbsoluteRect().x;
    for (unsigned index : {unsigned(CtrlStyle::colBorder), unsigned(CtrlStyle::colText)})
    {
        SCOPED_TRACE(index);
        CtrlButton& button = Hosted<CtrlButton>(index);
        // Sends the button's event directly, so the row does not have to be scrolled into view as
        // it would for a click.
        button.NotifyListeners(CtrlEvent::eValueChanged);
        VCtrl::CtrlColourPicker& picker = *m_editor->GetColourPicker();
        const TRect<int> at = picker.AbsoluteRect();
        EXPECT_EQ(at.x, tableLeft - 300);
        EXPECT_EQ(at.width, 300);
        EXPECT_LE(at.y + at.height, kHeight - 3) << "at least 3 pixels above the bottom";
        const TRect<int> b = button.AbsoluteRect();
        const int wanted = b.y + b.height / 2 - 150;
        // The top can be at most 560 - 3 - 300 = 257. A row centred at y = 450 would like 450 -
        // 150 = 300, so it is held at 257 and the anchor becomes 450 - 257 = 193 instead of the
        // usual 150.
        EXPECT_EQ(at.y, std::min(wanted, kHeight - 3 - 300));
        EXPECT_EQ(picker.GetAnchorPoint(), b.y + b.height / 2 - at.y);
        EXPECT_EQ(picker.GetColour(), style->GetColourAttribute(index)) << "the row's colour";
    }
    Hosted<CtrlButton>(CtrlStyle::font).NotifyListeners(CtrlEvent::eValueChanged);
    VCtrl::CtrlFontPicker* fonts = m_editor->GetFontPicker();
    ASSERT_NE(fonts, nullptr);
    // The font picker is twice as wide as the colour picker but follows the same rule for the
    // bottom edge.
    EXPECT_EQ(fonts->AbsoluteRect().width, 600);
    EXPECT_LE(fonts->AbsoluteRect().y + fonts->AbsoluteRect().height, kHeight - 3);
}

// The row's text is put together in two ways. A refresh writes ", Bold" after the size and leaves
// two spaces when the font is not bold, while a pick writes plain "Bold". The exact strings,
// spaces included, are what is being checked.
TEST_F(StyleEditor, TheFontRowShowsBoldOneWayAfterARefreshAndAnotherAfterAPick)
{
    VObjectRef<CtrlStyle> style = PlainStyle();
    m_editor->EditThisStyle(style);
    CtrlButton& button = Hosted<CtrlButton>(CtrlStyle::font);
    EXPECT_EQ(button.GetText().StdString(), "Tahoma 12  ") << "the shared default font";
    button.NotifyListeners(CtrlEvent::eValueChanged);
    VCtrl::CtrlFontPicker& picker = *m_editor->GetFontPicker();
    // The size goes in before the click on the bold switch, so the font stored after that click
    // has to carry both changes.
    picker.GetSizeStepper().SetValue(14);
    m_drive->ClickOn(picker.GetBoldSwitch());
    EXPECT_EQ(button.GetText().StdString(), "Tahoma 14 Bold");
    const VObjectRef<VCtrl::VFont> stored = style->GetFontAttribute(CtrlStyle::font);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->IsBold());
    EXPECT_EQ(stored->GetSize(), 14);
    // The style has not changed since the pick. Only the way its text is written differs.
    m_editor->EditThisStyle(style);
    EXPECT_EQ(button.GetText().StdString(), "Tahoma 14 , Bold");
}

// An image row chooses its file through the open dialog: asked with the
// three image filters and the button's text as folder and name; a cancel
// changes nothing, a chosen PNG (written by Python) goes into the style, and
// a file that is not there empties the attribute but still names the file.
TEST_F(StyleEditor, AnImageRowLoadsTheFileChosenInTheOpenDialog)
{
    // The process id in the folder name keeps parallel runs apart, and the whole folder is removed
    // at the end.
    const std::string folder = TestTools::TempPath("style-editor-images-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string png = folder + "/icon.png";
    // Writes a red picture 5 wide and 3 high. The unequal sides let the size checks below notice
    // swapped dimensions, and any exit code other than 0 ends the test here.
    ASSERT_EQ(TestTools::RunPython("write-icon", R"py(
import struct, sys, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
rows = b"".join(b"\x00" + b"\xff\x00\x00" * 5 for _ in range(3))
with open(sys.argv[1], "wb") as out:
    out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 5, 3, 8, 2, 0, 0, 0))
              + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
)py",
                                     {png}),
              0);

    // Must exist before the first press, because it answers the open dialog with the queued paths
    // and records each request.
    VCtrl::ScriptedDialogs dialogs;
    VObjectRef<CtrlStyle> style = VFoundation::MakeRef<VCtrl::IconButtonRendererStyle>();
    m_editor->EditThisStyle(style);
    const unsigned index = VCtrl::IconButtonRendererStyle::imgIconUp;
    CtrlButton& button = Hosted<CtrlButton>(index);
    const std::string untouched = button.GetText().StdString();
    // The row lies below the visible rows: pressed as its click would.
    const auto press = [&button] { button.NotifyListeners(CtrlEvent::eValueChanged); };

    // An empty path stands for a cancelled dialog.
    dialogs.QueuePath("");
    press();
    std::vector<VCtrl::ScriptedDialogs::Call> calls = dialogs.Calls(VCtrl::ScriptedDialogs::Kind::OpenFile);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].title, "Choose the image to load...");
    std::vector<std::string> filters;
    // Joins extension and label into one string, so order, spelling and pairing are all checked by
    // a single comparison.
    for (const auto& filter : calls[0].filters)
        filters.push_back(filter.extension.StdString() + " " + filter.label.StdString());
    EXPECT_EQ(filters, (std::vector<std::string>{"png Portable Network Graphics", "jpg JPEG image files",
                                                 "jpeg JPEG image files"}));
    EXPECT_FALSE(style->GetImageAttribute(index)) << "cancelled: nothing changes";
    EXPECT_EQ(button.GetText().StdString(), untouched);

    dialogs.QueuePath(png);
    press();
    const VObjectRef<VCtrl::VImage> image = style->GetImageAttribute(index);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetWidth(), 5u);
    EXPECT_EQ(image->GetHeight(), 3u);
    // The button shows the file name without its folder.
    EXPECT_EQ(button.GetText().StdString(), "icon.png");

    // The next dialog proposes the shown name.
    button.SetText(SString((folder + "/icon.png").c_str()));
    dialogs.QueuePath(folder + "/missing.png");
    press();
    calls = dialogs.Calls(VCtrl::ScriptedDialogs::Kind::OpenFile);
    // The record keeps growing: the cancel, the loaded icon and the missing file make three, so
    // the newest request is at index 2.
    ASSERT_EQ(calls.size(), 3u);
    // The button's text is split at the last slash, the front giving the folder to start in and
    // the rest the proposed name.
    EXPECT_EQ(calls[2].startFolder, folder);
    EXPECT_EQ(calls[2].proposedName, "icon.png");
    EXPECT_FALSE(style->GetImageAttribute(index)) << "no such file: an empty image";
    EXPECT_EQ(button.GetText().StdString(), "missing.png");
    EXPECT_EQ(m_heard.changes, 0) << "image edits are not told";
    std::filesystem::remove_all(folder);
}

TEST_F(StyleEditor, GoldenPictureOfAPlainStyle)
{
    VObjectRef<CtrlStyle> style = PlainStyle();
    // One colour is set by hand, so the picture also covers a colour row that shows a chosen
    // value.
    style->SetAttribute(CtrlStyle::colFill, SColour(230, 60, 50, 255));
    m_editor->EditThisStyle(style);
    // The picture exists only once the host has drawn, so this has to come before GetImage.
    m_host.DisplayAll();
    ASSERT_TRUE(m_host.GetImage());
    // Compares against a stored picture, so any intended change to how the rows look needs a new
    // style-editor.png.
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*m_host.GetImage(), TORVA_VCTRL_GOLDEN_DIR, "style-editor.png"));
}
