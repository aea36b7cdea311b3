// The colour-scheme editor in the real editor's root, headless: the table of
// scheme colours, the picker's place, a pick re-colouring the interface and
// written as the working style (read back with Python), Reset, and Save into
// the user style folder where the style list finds it.
#include "ColoursPanel.h"

#include "CtrlButton.h"
#include "CtrlCell.h"
#include "CtrlColourPicker.h"
#include "CtrlMatrix.h"
#include "CtrlStyle.h"
#include "CtrlTableColumn.h"
#include "CtrlTableView.h"
#include "Editor.h"
#include "GoldenImage.h"
#include "OffscreenGraphicsContext.h"
#include "OptionKeys.h"
#include "Options.h"
#include "Paths.h"
#include "PlatformProcess.h"
#include "RootControl.h"
#include "RootDriver.h"
#include "RootPicture.h"
#include "SkinLint.h"
#include "StepperLegibility.h"
#include "Styles.h"
#include "TorvaTestSupport.h"
#include "VColour.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using TorvaTest::TestBundle;
using VCtrl::CtrlButton;
using VCtrl::CtrlStyle;
using VCtrl::SColour;
using VCtrl::TestSupport::RootDriver;
using VFoundation::SString;
using VFoundation::VObjectRef;

SColour Named(const SString& name)
{
    return Styles::GetNamedColour(name);
}
// Reads the fill from the control's own style, so it shows whether a control was restyled,
// separately from what the named colour now is.
SColour FillOf(const VCtrl::Ctrl& control)
{
    return control.GetStyle()->GetColourAttribute(CtrlStyle::colFill);
}
// Premultiplied ARGB of an opaque colour.
uint32_t Opaque(const SColour& c)
{
    // Full alpha is put in whatever the colour's own is, so this suits opaque colours alone, where
    // premultiplied and plain components agree. Pure red gives 0xFFFF0000.
    return 0xFF000000u | (static_cast<uint32_t>(c.iRed()) << 16) | (static_cast<uint32_t>(c.iGreen()) << 8) |
           static_cast<uint32_t>(c.iBlue());
}

// Runs the panel inside a real editor root. The tests act through the driver's clicks and then
// look in three places: the process's named colours, the styles and pixels of controls, and the
// files of the working and saved styles. Helpers that return a value throw on failure, since
// gtest's ASSERT macros work only in functions returning void.
class ColourScheme : public TorvaTest::InstrumentTest
{
protected:
    void SetUp() override
    {
        InstrumentTest::SetUp();
        fs::remove_all(TestTools::TempPath("Plug-Ins/Torva2.vst/Contents/Resources/Resources"));
        m_bundle.emplace(TestBundle::BuiltResources{});
        m_documents = TestTools::TempPath("Documents/Torva2");
        fs::create_directories(m_documents);
        // Points the user folder at the test's own Documents folder, which is where Save must put
        // its style. It has to be set before the paths below are asked for.
        ASSERT_TRUE(Options::WriteString(SString(OptionKeys::kOptionKeyGlobalLocalPath), SString(m_documents.c_str())));
        // Styles left by an earlier test would spoil the checks that nothing has been written yet.
        fs::remove_all(ColoursPanel::GetWorkingStylePath().StdString());
        fs::remove_all(ColoursPanel::GetSavedStylePath().StdString());
        m_torva = MakeInstrument();
        // The root is fetched after the editor has been opened. The address of a plain int stands
        // in for the host's window, as the test runs without a display.
        m_host.Dispatch(effEditOpen, 0, 0, &m_window);
        m_root = m_torva->GetEditor()->GetRoot();
        ASSERT_NE(m_root, nullptr);
        m_panel = ColoursPanel::NewTyped();
        // The panel fills 700 by 400 from the root's origin, so panel and root coordinates
        // coincide. The fixed click points in these tests rely on that.
        m_panel->Init(0, {0, 0, 700, 400}, m_root);
        // With a styled root set, a pick also writes the working style and restyles that root;
        // without one it does neither.
        m_panel->SetStyledRoot(m_root);
        m_drive.emplace(*m_root);
    }
    // Takes things down from the outside in: the driver, the picker, the panel and the probe go
    // while the root still exists, and only then is the editor closed. gtest calls this even after
    // a failed assertion in SetUp, hence the null checks.
    void TearDown() override
    {
        m_drive.reset();
        if (m_panel)
        {
            if (VCtrl::CtrlColourPicker* picker = m_panel->GetColourPicker()) picker->Disappear();
            if (m_panel->GetParent()) m_panel->GetParent()->RemoveChild(m_panel.get());
        }
        m_panel = nullptr;
        if (m_probe && m_probe->GetParent()) m_probe->GetParent()->RemoveChild(m_probe.get());
        m_probe = nullptr;
        // The named colours are the process's: back to the default sheet.
        Options::WriteString(SString(OptionKeys::kOptionKeyStyleSheetName), Styles::GetDefaultStyleSheetName());
        Styles::InitializeStyles(Styles::GetDefaultStyleSheetPath());
        m_host.Dispatch(effEditClose);
        InstrumentTest::TearDown();
        m_bundle.reset();
        fs::remove_all(TestTools::TempPath("Plug-Ins/Torva2.vst/Contents/Resources/Resources"));
    }
    CtrlButton& Button(unsigned row) const
    {
        CtrlButton* button = m_panel->GetColourButton(row);
        if (!button) throw std::runtime_error("no colour button in row " + std::to_string(row));
        return *button;
    }
    // The table's rows follow the order of the scheme's names, so an index into the names is also
    // a row number.
    unsigned RowOf(const char* name) const
    {
        const auto& names = ColoursPanel::GetSchemeColourNames();
        for (unsigned row = 0; row < names.size(); ++row)
            if (names[row] == SString(name)) return row;
        throw std::runtime_error(std::string("no row ") + name);
    }
    VCtrl::CtrlColourPicker& Picker() const
    {
        VCtrl::CtrlColourPicker* picker = m_panel->GetColourPicker();
        if (!picker) throw std::runtime_error("no picker");
        return *picker;
    }
    // A closed picker stays alive and is merely detached, so having a parent is what tells whether
    // it shows.
    bool PickerShown() const { return m_panel->GetColourPicker() && m_panel->GetColourPicker()->GetParent(); }
    // A click on the standard colour's swatch, as the musician picks.
    void PickStandard(const SColour& colour)
    {
        // Clicks the first swatch whose fill equals the colour. The colour passed in must
        // therefore be one of the standard grid's, or the helper fails the test.
        for (const auto& swatch : Picker().GetSystemGrid().Children())
            if (FillOf(*swatch) == colour)
            {
                m_drive->ClickOn(*swatch);
                return;
            }
        FAIL() << "no swatch of that colour";
    }
    // While the picker shows, a press anywhere else only closes it.
    void Dismiss()
    {
        // The point lies in the panel's far corner, clear of the picker. Nothing is clicked when
        // no picker shows, so calling this twice does no harm.
        if (PickerShown()) m_drive->Click({690, 395});
    }
    void Pick(const char* name, const SColour& colour)
    {
        // A press on a row's button while the picker is open would be used up closing it, so the
        // second of two picks would never open its picker without this.
        Dismiss();
        m_drive->ClickOn(Button(RowOf(name)));
        // In a helper this returns from the helper alone; the calling test goes on and its own
        // checks fail next.
        ASSERT_TRUE(PickerShown());
        PickStandard(colour);
    }
    VObjectRef<VCtrl::VImage> DrawRoot(int width, int height) const
    {
        return TorvaTest::DrawRoot(*m_root, width, height);
    }
    // A control of the styled root drawn in a named style of the sheet
    // ("TabButtonStyle", filled with "PanelMedium"), read in its middle.
    uint32_t ProbePixel()
    {
        // The probe is made once and kept, so a later reading shows whether a control that already
        // existed takes on the new colour. It sits outside the panel's 700 by 400.
        if (!m_probe)
        {
            m_probe = VCtrl::CtrlPanel::NewTyped();
            m_probe->Init(0, {1200, 600, 80, 40}, m_root);
            m_probe->SetStyle(CtrlStyle::FindStyleWithName(SString("TabButtonStyle")));
        }
        const VObjectRef<VCtrl::VImage> image = DrawRoot(m_root->Width(), m_root->Height());
        // The point is the probe's middle: 1200 + 80 / 2 and 600 + 40 / 2. A failed drawing gives
        // 0, which no opaque colour equals.
        return image ? image->GetPixel(1240, 620) : 0;
    }
    std::string WorkingSheet() const
    {
        return ColoursPanel::GetWorkingStylePath().StdString() + "/" + Styles::kColoursFileName;
    }

    std::optional<TestBundle> m_bundle;
    std::string m_documents;
    Torva* m_torva = nullptr;
    int m_window = 0;
    RootControl* m_root = nullptr;
    VObjectRef<ColoursPanel> m_panel;
    std::optional<RootDriver> m_drive;
    VObjectRef<VCtrl::CtrlPanel> m_probe;
};

TEST_F(ColourScheme, TheSkinHasTheTableAndBothButtons)
{
    // Names the controls the panel needs from its skin and their classes. Each problem found is
    // reported as a failure of its own, so one run shows the whole list.
    const SkinLint::Entry entry{"Products/Torva/Resources/ColourPanel.skin",
                                {{"ColourTable", "CtrlTableView"}, {"Save", "CtrlButton"}, {"Reset", "CtrlButton"}}};
    for (const std::string& problem : SkinLint::CheckEntry(entry, TORVA_SOURCE_ROOT)) ADD_FAILURE() << problem;
}

TEST_F(ColourScheme, TheTableListsTheFifteenSchemeColoursWithButtonsInTheSheetsColours)
{
    VCtrl::CtrlTableView* table = m_panel->GetTable();
    ASSERT_NE(table, nullptr);
    const struct
    {
        const char* title;
        unsigned width;
    } columns[] = {{"Name", 200}, {"Colour", 150}};
    for (unsigned c = 0; c < 2; ++c)
    {
        const auto column = table->GetColumnAt(c);
        ASSERT_TRUE(column);
        EXPECT_EQ(column->GetTitle().StdString(), columns[c].title);
        EXPECT_EQ(column->Width(), static_cast<int>(columns[c].width));
        // Minimum and maximum both equal the width, which pins the column even apart from its
        // resizable flag.
        EXPECT_EQ(column->GetMinWidth(), columns[c].width);
        EXPECT_EQ(column->GetMaxWidth(), columns[c].width);
        EXPECT_FALSE(column->IsResizable());
    }
    const auto& names = ColoursPanel::GetSchemeColourNames();
    ASSERT_EQ(names.size(), 15u);
    EXPECT_EQ(names.front().StdString(), "PanelGradientStart");
    EXPECT_EQ(names.back().StdString(), "EditorAltBrightest");
    for (unsigned row = 0; row < names.size(); ++row)
    {
        SCOPED_TRACE(names[row].StdString());
        const auto cell = table->GetCellAt(0, row);
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->GetText(), names[row]);
        EXPECT_EQ(cell->GetStyle()->GetEnumAttribute(CtrlStyle::enumTextHorizontalAlign), 2);
        EXPECT_FLOAT_EQ(cell->GetStyle()->GetFloatAttribute(CtrlStyle::realTextOffset), 2.0f);
        CtrlButton& button = Button(row);
        EXPECT_TRUE(button.IsMomentary());
        EXPECT_EQ(button.Width(), 150);
        EXPECT_EQ(button.Height(), 20);
        // Fill and alternate fill are both the row's colour, so the button shows the same swatch
        // in whichever of the two it is drawn.
        EXPECT_EQ(FillOf(button), Named(names[row]));
        EXPECT_EQ(button.GetStyle()->GetColourAttribute(CtrlStyle::colAltFill), Named(names[row]));
        EXPECT_EQ(button.GetStyle()->GetColourAttribute(CtrlStyle::colBorder), SColour(VCtrl::VColour::DarkGrey()));
    }
    // Rows run from 0 to 14, so row 15 must give a null cell.
    EXPECT_FALSE(table->GetCellAt(0, 15));
    // The sheet's own values, not white for a name it lacks.
    EXPECT_EQ(FillOf(Button(RowOf("PanelDark"))), SColour(0x1E, 0x21, 0x26, 255));
    EXPECT_EQ(FillOf(Button(RowOf("PanelSpark"))), SColour(0xF0, 0xA0, 0x20, 255));

    // A click on a row selects nothing.
    m_drive->ClickOn(*table->GetCellAt(0, 4));
    EXPECT_FALSE(table->IsRowSelected(4));
}

TEST_F(ColourScheme, ThePickerOpensBesideItsRowWithTheRowsColourAndMovesToAnotherRow)
{
    // The picker's place is the same for each row; what moves is the anchor, measured from the
    // picker's top at 20. For a button at y 60 and 20 high, the anchor point would be 60 + 10 - 20
    // = 50.
    const auto expectAt = [&](unsigned row) {
        SCOPED_TRACE(row);
        ASSERT_TRUE(PickerShown());
        const VCtrl::TRect<int> button = Button(row).AbsoluteRect();
        const auto size = VCtrl::CtrlColourPicker::kColourPickerSize;
        // 350 equals the widths of the two columns, 200 and 150, added together.
        EXPECT_EQ(Picker().AbsoluteRect(), VCtrl::TRect<int>(350, 20, size.width, size.height));
        EXPECT_EQ(Picker().GetAnchorEdge(), VCtrl::Ctrl::Left);
        EXPECT_EQ(Picker().GetAnchorDimension(), 20);
        EXPECT_EQ(Picker().GetAnchorPoint(), button.y + button.height / 2 - 20) << "aims at the button's middle";
        EXPECT_EQ(Picker().GetColour(), FillOf(Button(row)));
    };
    std::vector<SColour> before;
    for (const SString& name : ColoursPanel::GetSchemeColourNames()) before.push_back(Named(name));

    m_drive->ClickOn(Button(1));
    expectAt(1);
    VCtrl::CtrlColourPicker* first = m_panel->GetColourPicker();
    // Another row's button while it shows: the one picker moves there.
    Button(9).NotifyListeners(VCtrl::CtrlEvent::eValueChanged);
    expectAt(9);
    EXPECT_EQ(m_panel->GetColourPicker(), first) << "one picker for the panel's life";
    std::vector<SColour> after;
    for (const SString& name : ColoursPanel::GetSchemeColourNames()) after.push_back(Named(name));
    EXPECT_EQ(after, before) << "opening and moving change no colour";
    // Opening the picker sets its colour, and that must not count as a pick, which would already
    // write the working style.
    EXPECT_FALSE(fs::exists(WorkingSheet())) << "nothing written";

    // A press outside the picker: focus lost, the picker goes.
    m_drive->Click({690, 395});
    EXPECT_FALSE(PickerShown());
}

// The picker's four RGBA steppers, opened from a row as a musician opens it:
// each number reads at 4.5:1 on its field at rest, under the pointer, a
// step held and disabled.
TEST_F(ColourScheme, ThePickersSteppersReadOnTheirFieldsInEveryState)
{
    m_drive->ClickOn(Button(1));
    ASSERT_TRUE(PickerShown());
    const VCtrl::TPoint<int> away = RootDriver::CentreOf(Button(1));
    for (int component = 0; component < 4; ++component)
        for (const auto& [state, contrast] : VCtrl::TestSupport::StepperContrasts(*m_drive, Picker().GetStepper(component), away))
            EXPECT_GE(contrast, VCtrl::kLegibleContrast) << "component " << component << ", " << state;
    EXPECT_TRUE(PickerShown()) << "measuring leaves the picker open";
}

TEST_F(ColourScheme, APickRecoloursTheNamedColourTheRowAndTheStyledRootAndWritesTheWorkingStyle)
{
    const uint32_t tabBefore = ProbePixel();
    // Proves first that the probe really shows this named colour; otherwise the pixel check after
    // the pick could pass or fail for some other reason.
    ASSERT_EQ(tabBefore, Opaque(Named(SString("PanelMedium")))) << "the probe reads the style's fill";
    const SColour red(VCtrl::VColour::Red());
    Pick("PanelMedium", red);
    EXPECT_EQ(Named(SString("PanelMedium")), red);
    EXPECT_EQ(FillOf(Button(RowOf("PanelMedium"))), red);
    EXPECT_EQ(ProbePixel(), Opaque(red)) << "the styled root draws the new colour";
    // The pick named PanelMedium alone. Its half-transparent companion follows because the written
    // sheet holds the derived colours too and is loaded back.
    EXPECT_EQ(Named(SString("PanelMediumAlpha05")), red.GetAlphaCopy(0.5f)) << "derived colours loaded from the file";

    // A second pick, for "PanelDark": the file read back by Python.
    const SColour blue(VCtrl::VColour::Blue());
    Pick("PanelDark", blue);
    const std::string listing = TestTools::TempPath("colours-listing.txt");
    // A separate XML parser reads the sheet, so the test does not lean on the program's own reader
    // to judge its own writer. Each child becomes one line of tag, name and colour, and a missing
    // attribute would read as None.
    ASSERT_EQ(TestTools::RunPython("read_colours",
                                   "import sys, xml.etree.ElementTree as ET\n"
                                   "root = ET.parse(sys.argv[1]).getroot()\n"
                                   "with open(sys.argv[2], 'w') as out:\n"
                                   "    out.write(root.tag + ' ' + root.get('version', '1') + '\\n')\n"
                                   "    for child in root:\n"
                                   "        out.write('%s|%s|%s\\n' % (child.tag, child.get('name'), child.get('colour')))\n",
                                   {WorkingSheet(), listing}),
              0);
    std::istringstream lines(TestTools::ReadText(listing));
    std::string header;
    std::getline(lines, header);
    EXPECT_EQ(header, "root 1");
    std::vector<std::string> children;
    for (std::string line; std::getline(lines, line);) children.push_back(line);
    const auto components = [](const SColour& c) { return c.GetAsString(true).StdString(); };
    std::vector<std::string> expected;
    for (const SString& name : ColoursPanel::GetSchemeColourNames())
        expected.push_back("VColour|" + name.StdString() + "|" + components(Named(name)));
    // The derived colours come after the scheme's, in the order of their table. An alpha above 0
    // replaces the source's; otherwise the source colour is written unchanged.
    for (const ColoursPanel::DerivedColour& derived : ColoursPanel::GetDerivedColourTable())
    {
        SColour copy = Named(SString(derived.sourceName));
        if (derived.alpha > 0.0f) copy.fSetAlpha(derived.alpha);
        expected.push_back(std::string("VColour|") + derived.writtenName + "|" + components(copy));
    }
    // 15 scheme colours and 18 derived ones. The count is asserted first because the lines below
    // index into the list directly.
    ASSERT_EQ(children.size(), 33u);
    EXPECT_EQ(children, expected);
    // The rows the rule shows: an alpha applied, none left as it was.
    const std::string rgb = std::to_string(blue.iRed()) + ", " + std::to_string(blue.iGreen()) + ", " +
                            std::to_string(blue.iBlue()) + ", ";
    // 0.9 of 255 is 229.5, and the sheet holds 229: the fraction is dropped, not rounded up.
    EXPECT_EQ(children[15 + 1], "VColour|PanelDarkAlpha09|" + rgb + "229");
    EXPECT_EQ(children[15 + 13], "VColour|ToolTipBorderColour|" + rgb + "255");
    EXPECT_EQ(children[3], "VColour|PanelDark|" + rgb + "255");
    EXPECT_EQ(children[4], "VColour|PanelMedium|" + components(red)) << "the earlier pick stays";
    // The finished sheet must be the folder's one entry after two picks.
    for (const fs::directory_entry& entry : fs::directory_iterator(ColoursPanel::GetWorkingStylePath().StdString()))
        EXPECT_EQ(entry.path().filename(), Styles::kColoursFileName) << "no partial file left";
}

// The named colour and the row's button belong to the process and the panel, so they change even
// with no root to restyle, while the working folder is not even created.
TEST_F(ColourScheme, WithoutAStyledRootAPickChangesOnlyTheColourAndTheTable)
{
    m_panel->SetStyledRoot(nullptr);
    const SColour green(VCtrl::VColour::Green());
    Pick("PanelBright", green);
    EXPECT_EQ(Named(SString("PanelBright")), green);
    EXPECT_EQ(FillOf(Button(RowOf("PanelBright"))), green);
    EXPECT_FALSE(fs::exists(ColoursPanel::GetWorkingStylePath().StdString()));
}

TEST_F(ColourScheme, ResetRestoresTheSheetsColoursInTheRootAndTheTable)
{
    // Both reference values are taken before the first pick, since a pick overwrites the named
    // colour for the whole process.
    const SColour sheet = Named(SString("PanelMedium"));
    const uint32_t tabBefore = ProbePixel();
    Pick("PanelMedium", SColour(VCtrl::VColour::Red()));
    Pick("PanelSpark", SColour(VCtrl::VColour::Lime()));
    ASSERT_NE(ProbePixel(), tabBefore);
    // The last pick may leave the picker open, and then the press on Reset would merely close it.
    Dismiss();
    m_drive->ClickOn(*m_panel->GetChildWithName(SString("Reset"), true));
    EXPECT_EQ(Named(SString("PanelMedium")), sheet);
    EXPECT_EQ(FillOf(Button(RowOf("PanelMedium"))), sheet);
    EXPECT_EQ(FillOf(Button(RowOf("PanelSpark"))), SColour(0xF0, 0xA0, 0x20, 255));
    EXPECT_EQ(ProbePixel(), tabBefore);
    ASSERT_TRUE(m_panel->GetTable()->GetCellAt(0, 14));
    EXPECT_FALSE(m_panel->GetTable()->GetCellAt(0, 15)) << "the table is filled afresh, not twice";
}

// The opener the test sets records what Save reveals.
class ColourSchemeSave : public ColourScheme
{
protected:
    // Replaces the program that reveals a folder with a small script that records its arguments,
    // so the test can read which path was shown.
    void SetUp() override
    {
        ColourScheme::SetUp();
        m_record = TestTools::TempPath("opened");
        m_script = TestTools::TempPath("opener.sh");
        fs::remove(m_record);
        // The arguments go to a .part file that is then renamed, so the record appears complete in
        // one step and the waiting test cannot read half a line.
        std::ofstream(m_script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" << m_record << ".part\"\nmv \"" << m_record
                                << ".part\" \"" << m_record << "\"\n";
        fs::permissions(m_script, fs::perms::owner_all);
        VFoundation::Platform::SetOpenerProgram(m_script);
    }
    void TearDown() override
    {
        // The opener is a setting of the process, so it is cleared before the next test can call a
        // script that belonged to this one.
        VFoundation::Platform::SetOpenerProgram(std::string());
        ColourScheme::TearDown();
    }
    // The script runs on its own time, so this polls every 10 ms for up to 3 seconds. It returns
    // the first line, or an empty string if nothing was recorded, and removes the record so that
    // the next call waits for a new one.
    std::string Opened()
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!fs::exists(m_record) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::string line;
        std::getline(std::ifstream(m_record) >> std::ws, line);
        fs::remove(m_record);
        return line;
    }
    void PressSave()
    {
        Dismiss();
        m_drive->ClickOn(*m_panel->GetChildWithName(SString("Save"), true));
    }
    std::string m_record, m_script;
};

TEST_F(ColourSchemeSave, TheSavedStyleIsListedChosenAndInForceAfterALoad)
{
    const SColour pink(VCtrl::VColour::Pink());
    Pick("PanelAltSpark", pink);
    PressSave();
    const std::string saved = ColoursPanel::GetSavedStylePath().StdString();
    EXPECT_EQ(saved, m_documents + "/Styles/MyStyle.style") << "the user style folder";
    EXPECT_TRUE(fs::is_regular_file(saved + "/" + Styles::kColoursFileName));
    EXPECT_EQ(Opened(), saved) << "revealed";
    const std::vector<SString> sheets = Styles::GetStyleSheets();
    EXPECT_NE(std::find(sheets.begin(), sheets.end(), SString(saved.c_str())), sheets.end());

    // The option takes the bare style name; neither the folder nor the .style ending is part of
    // it.
    ASSERT_TRUE(Options::WriteString(SString(OptionKeys::kOptionKeyStyleSheetName), SString("MyStyle")));
    EXPECT_EQ(Styles::GetPathToSelectedStyleSheet().StdString(), saved);
    // Loads the default sheet first to drive the picked pink out of the process's colours. Only
    // then does finding pink after the next load prove that it came from the saved file.
    Styles::InitializeStyles(Styles::GetDefaultStyleSheetPath());
    ASSERT_NE(Named(SString("PanelAltSpark")), pink);
    Styles::InitializeStyles();
    EXPECT_EQ(Named(SString("PanelAltSpark")), pink) << "the saved scheme in force";
}

// Without a pick there is no working style to copy, so no saved style appears, and the opener is
// given the folder of user styles instead of a style inside it.
TEST_F(ColourSchemeSave, BeforeAnyPickNothingIsCopiedAndTheFolderIsStillShown)
{
    PressSave();
    EXPECT_FALSE(fs::exists(ColoursPanel::GetSavedStylePath().StdString()));
    EXPECT_EQ(Opened(), Paths::GetGlobalStylesPath(true).StdString());
}

TEST_F(ColourSchemeSave, TheWorkingFolderIsPrivateAndItsLinksAreNotCopied)
{
    // A folder left open to everyone by an older build is closed again.
    const std::string working = ColoursPanel::GetWorkingStylePath().StdString();
    fs::create_directories(working);
    // Opens the folder to everyone beforehand, so the 0700 found after the pick shows that an
    // existing folder is tightened too, not just a new one.
    fs::permissions(working, fs::perms::all);
    Pick("PanelDark", SColour(VCtrl::VColour::Red()));
    struct stat info{};
    ASSERT_EQ(stat(working.c_str(), &info), 0);
    // The mask 07777 keeps the permission bits together with the set-id and sticky bits, and drops
    // the file type.
    EXPECT_EQ(info.st_mode & 07777, 0700u);

    const std::string outside = TestTools::TempPath("outside");
    fs::create_directories(outside + "/folder");
    TestTools::WriteText(outside + "/secret.txt", "not a style");
    // Sets up a link to a file and a link to a folder next to a real sub-folder, so the copy must
    // tell links from real entries at both kinds.
    fs::create_symlink(outside + "/secret.txt", working + "/Fonts.stylesheet");
    fs::create_symlink(outside + "/folder", working + "/Linked");
    fs::create_directories(working + "/Images");
    TestTools::WriteText(working + "/Images/Knob.png", "png");
    PressSave();
    const std::string saved = ColoursPanel::GetSavedStylePath().StdString();
    EXPECT_TRUE(fs::is_regular_file(saved + "/" + Styles::kColoursFileName));
    EXPECT_TRUE(fs::is_regular_file(saved + "/Images/Knob.png")) << "real sub-folders come along";
    // symlink_status looks at the entry itself. Following the link would miss one that had been
    // copied but pointed nowhere.
    EXPECT_FALSE(fs::exists(fs::symlink_status(saved + "/Fonts.stylesheet")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(saved + "/Linked")));

    // A link put in the working folder's place is not written through.
    fs::remove_all(working);
    // The working path now leads to a folder elsewhere. The pick must put a real directory in the
    // link's place, so the sheet lands there and the linked folder gets no file.
    fs::create_symlink(outside + "/folder", working);
    Pick("PanelDark", SColour(VCtrl::VColour::Blue()));
    EXPECT_FALSE(fs::exists(outside + "/folder/" + Styles::kColoursFileName));
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(working)));
}

TEST_F(ColourScheme, ColourSchemeGolden)
{
    VCtrl::OffscreenGraphicsContext offscreen;
    ASSERT_TRUE(offscreen.StartDrawing(700, 400, 1.0f, 0, 0));
    // Draws the panel on its own at scale 1, so the rest of the editor cannot affect this image.
    m_panel->Draw(*offscreen.GetGraphicsContext());
    ASSERT_TRUE(offscreen.StopDrawing());
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*offscreen.GetImage(), TORVA_GOLDEN_DIR, "colour-scheme.png"));
}

TEST_F(ColourScheme, ColourSchemePickerGolden)
{
    // Drawn from the root, unlike the panel's own image, because the picker has to appear over the
    // panel with its anchor at the row.
    m_drive->ClickOn(Button(RowOf("PanelSpark")));
    ASSERT_TRUE(PickerShown());
    // The panel's corner of the window, where the picker opens.
    const VObjectRef<VCtrl::VImage> corner = DrawRoot(700, 400);
    ASSERT_TRUE(corner);
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*corner, TORVA_GOLDEN_DIR, "colour-scheme-picker.png"));
}

} // namespace
