// The style sheets: which sheets are listed and chosen, the order a chosen
// sheet loads over the default one, and the real resource pack of the build
// (its sheets, named resources, icon font and cursors), drawn into goldens.
#include "CStaticTimer.h"
#include "Ctrl.h"
#include "CtrlButton.h"
#include "CtrlStyle.h"
#include "Editor.h"
#include "GoldenImage.h"
#include "HeaderBar.h"
#include "MasterChannel.h"
#include "MessageType.h"
#include "OffscreenGraphicsContext.h"
#include "OptionKeys.h"
#include "Options.h"
#include "PanelPicture.h"
#include "Paths.h"
#include "RootControl.h"
#include "ScratchFiles.h"
#include "Styles.h"
#include "SoxProbe.h"
#include "Torva.h"
#include "TorvaTestSupport.h"
#include "VColour.h"
#include "VFont.h"
#include "VFontManager.h"
#include "VImage.h"
#include "VMouseCursor.h"
#include "VST2Interface.h"
#include "VXMLFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using TorvaTest::TestBundle;
using VCtrl::CtrlStyle;
using VCtrl::SColour;
using VFoundation::SString;
using VFoundation::VObjectRef;

// Named returns this same white for a name that has no colour, so a test expecting another colour
// also fails when the name is missing. A resource that really is white cannot be told from a
// missing one by its value; such a test has to ask for the object through FindNamedColour.
const SColour kWhite(255, 255, 255, 255);

// Puts both parts under one root element, colours or fonts first and styles after. Callers fill
// the part they need and pass an empty string for the other, since the tests write each kind to a
// file of its own. Nothing is escaped or checked, so the parts must already be well-formed XML.
std::string Sheet(const std::string& colours, const std::string& styles)
{
    return "<root>\n" + colours + styles + "</root>\n";
}

// The value goes in as written: "#A0B0C0" is read back as SColour(0xA0, 0xB0, 0xC0, 255), opaque
// although the text gives no alpha. A quote or ampersand in the name would break the sheet,
// because neither is escaped.
std::string Colour(const std::string& name, const std::string& value)
{
    return " <VColour name=\"" + name + "\" colour=\"" + value + "\"/>\n";
}

// Looks the colour up afresh on each call, so the result follows whatever sheet was loaded last.
// It is a copy: changing it does not touch the registered colour, as the PanelDark check below
// relies on.
SColour Named(const char* name)
{
    return Styles::GetNamedColour(SString(name));
}

// A bundle whose resource folder goes with it: sheets made there would
// otherwise stand where a later bundle of the process links the built pack.
struct SheetBundle
{
    // Must stay the first member. The initializer of resources asks Paths for the resource folder,
    // and that has to be the folder of this bundle, so the bundle must exist by then. Destruction
    // runs the other way round: the folder goes first, the bundle after it.
    TestBundle bundle;
    TorvaTest::ScopedScratchFolder resources{TorvaTest::ScopedScratchFolder::AtPath{Paths::GetResourcePath().StdString()}};
};

// Gives a test a documents folder of its own and puts the stored sheet choice back afterwards. It
// makes no bundle: a test creates a SheetBundle for sheets it writes itself, while the derived
// ResourcePack links the built pack. BundleStyles is therefore of use only once one of these
// exists.
class StyleSheets : public TorvaTest::InstrumentTest
{
protected:
    void SetUp() override
    {
        // The base goes first here and also in TearDown, so the options are restored after the
        // instrument side has been taken down.
        InstrumentTest::SetUp();
        m_scratch.emplace("style-sheets");
        m_documents = *m_scratch / "Documents/Torva2";
        fs::create_directories(m_documents);
        // Read before the test body can call Choose, because TearDown writes this value back. When
        // no choice is stored the fallback, an empty name, is kept and written instead; the
        // EmptyName case below shows that such a name leads to the default sheet.
        m_choice = Options::ReadString(SString(OptionKeys::kOptionKeyStyleSheetName), SString());
        // Points the user side of the library at the scratch folder. UserStyles builds its path
        // from the same m_documents, so sheets made there are the ones Styles finds as the user's,
        // and the real documents folder stays out of the test.
        ASSERT_TRUE(Options::WriteString(SString(OptionKeys::kOptionKeyGlobalLocalPath), SString(m_documents.c_str())));
    }
    void TearDown() override
    {
        InstrumentTest::TearDown();
        Options::WriteString(SString(OptionKeys::kOptionKeyStyleSheetName), m_choice);
        // Last, because the documents folder the options pointed at lies inside it. It also
        // removes the user sheets, so none of them is left for the next test.
        m_scratch.reset();
    }
    // A folder of this test's own, gone after it.
    std::string Scratch(const std::string& name) const { return *m_scratch / name; }
    // Asked of Paths on every call rather than kept, since the answer belongs to the bundle that
    // stands at that moment. The choice table below makes a new bundle per case and would
    // otherwise write into the folder of an earlier one.
    std::string BundleStyles() const { return Paths::GetGlobalStylesPath(false).StdString(); }
    std::string UserStyles() const { return m_documents + "/Styles"; }
    // A sheet folder with the given files (name -> text).
    static std::string MakeSheet(const std::string& folder, const std::string& name,
                                 const std::map<std::string, std::string>& files = {})
    {
        // The suffix .style is added here, so callers give the bare name that Choose also takes.
        // Missing parent folders are created too, which lets a test name a Styles folder that does
        // not exist yet. With no files the result is an empty folder, and that still counts as a
        // sheet in the listing and choice tests.
        const std::string path = folder + "/" + name + ".style";
        fs::create_directories(path);
        for (const auto& [file, text] : files) TestTools::WriteText(path + "/" + file, text);
        return path;
    }
    static void Choose(const char* name)
    {
        // A failed ASSERT leaves this function and not the calling test, which would run on with
        // the earlier choice. The failure is still recorded, so read it first when the checks
        // after a Choose fail as well.
        ASSERT_TRUE(Options::WriteString(SString(OptionKeys::kOptionKeyStyleSheetName), SString(name)));
    }

    // Held in an optional so that the folder is made in SetUp and removed at a fixed point of
    // TearDown, not whenever the fixture object is destroyed.
    std::optional<TorvaTest::ScopedScratchFolder> m_scratch;
    std::string m_documents;
    SString m_choice;
};

// The table of choices: which name and which folder each setting
// leads to, with sheets of the same name in both style folders.
TEST_F(StyleSheets, TheChosenNameAndPathFollowTheSettingAndTheFolders)
{
    struct Case
    {
        const char* label;
        // No value means that the option is left untouched, which differs from the empty text of
        // the EmptyName case: that one is written through Choose. Both have to end at the default
        // sheet.
        std::optional<const char*> setting;
        std::vector<std::string> user;
        std::vector<std::string> bundle;
        // The name expected after the lookup, not the one asked for. For NoSuchSheet the setting
        // is "Gone", the name is "Torva2" and the folder is the bundle's, so a fallback has to
        // change name and path together.
        const char* name;
        const char* folder; // "user" or "bundle"
    };
    const Case cases[] = {
        {"Unset", std::nullopt, {"Night"}, {}, "Torva2", "bundle"},
        {"OnlyInTheUserFolder", "Night", {"Night"}, {}, "Night", "user"},
        {"OnlyInTheBundle", "Day", {}, {"Day"}, "Day", "bundle"},
        {"UserWinsOverBundleOfItsName", "Night", {"Night"}, {"Night"}, "Night", "user"},
        {"UserDefaultWinsToo", "Torva2", {"Torva2"}, {}, "Torva2", "user"},
        {"NoSuchSheet", "Gone", {"Night"}, {}, "Torva2", "bundle"},
        {"EmptyName", "", {"Night"}, {}, "Torva2", "bundle"},
        {"AWayOutOfTheFolder", "../Night", {"Night"}, {}, "Torva2", "bundle"},
        {"CaseDiffers", "night", {"Night"}, {}, "Torva2", "bundle"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Made anew in each round, so the bundle sheets of the case before are gone when the round
        // starts. The user folder does not belong to the bundle, which is why the next line has to
        // empty it by hand.
        SheetBundle bundle;
        fs::remove_all(UserStyles());
        // The default sheet stands in the bundle in every case, so a fallback has a real folder to
        // lead to. UserDefaultWinsToo then adds a second Torva2 in the user folder and expects
        // that one to be chosen.
        MakeSheet(BundleStyles(), "Torva2");
        for (const std::string& name : c.user) MakeSheet(UserStyles(), name);
        for (const std::string& name : c.bundle) MakeSheet(BundleStyles(), name);
        // The unset case comes first, before anything was written.
        if (c.setting) Choose(*c.setting);

        EXPECT_EQ(Styles::GetRegistryDefinedStyleSheet(), SString(c.name));
        // The expected path is put together from the two folders of this round. In
        // UserWinsOverBundleOfItsName both hold a Night.style, so the name check alone would pass
        // for either and only the path tells which one won.
        const std::string folder = std::string(c.folder) == "user" ? UserStyles() : BundleStyles();
        EXPECT_EQ(Styles::GetPathToSelectedStyleSheet().StdString(), folder + "/" + c.name + ".style");
    }
}

// Sets up real sheets next to things that look like sheets, then compares the whole list with its
// order. A further entry, a lost one or two swapped ones all fail the same comparison.
TEST_F(StyleSheets, OnlySheetFoldersAreListedUserFolderFirst)
{
    SheetBundle bundle;
    MakeSheet(BundleStyles(), "Torva2");
    MakeSheet(BundleStyles(), "Day");
    MakeSheet(UserStyles(), "Night");
    // Neither a loose sheet file, nor a file named like a sheet, nor an
    // ordinary folder is a sheet.
    TestTools::WriteText(UserStyles() + "/Colours.stylesheet", Sheet(Colour("Loose", "#010203"), ""));
    TestTools::WriteText(BundleStyles() + "/Fake.style", "not a folder");
    fs::create_directories(UserStyles() + "/Other");
    // A link to a sheet elsewhere is outside input leading out of the folder;
    // a link to a sheet beside it stays inside.
    const std::string outside = MakeSheet(Scratch("elsewhere"), "Stray");
    fs::create_directory_symlink(outside, UserStyles() + "/Stray.style");
    fs::create_directory_symlink(UserStyles() + "/Night.style", UserStyles() + "/Alias.style");

    std::vector<std::string> listed;
    for (const SString& path : Styles::GetStyleSheets()) listed.push_back(path.StdString());
    // The user's sheets come first and the names are in alphabetical order within each folder. Day
    // was created after Torva2 and Alias after Night, so an order of creation would not match. The
    // alias counts as an entry of its own although it leads to Night.
    const std::vector<std::string> expected = {UserStyles() + "/Alias.style", UserStyles() + "/Night.style",
                                               BundleStyles() + "/Day.style", BundleStyles() + "/Torva2.style"};
    EXPECT_EQ(listed, expected);

    // Without the user folder only the bundle's sheets remain.
    fs::remove_all(UserStyles());
    // Day and Torva2. The fake file and the missing user folder add nothing, and the missing
    // folder does not disturb the listing.
    EXPECT_EQ(Styles::GetStyleSheets().size(), 2u);
    Choose("Stray");
    EXPECT_EQ(Styles::GetPathToSelectedStyleSheet(), Styles::GetDefaultStyleSheetPath());
}

// Each kind of file of the chosen sheet loads right after the default's file
// of that kind, read back from values: a style of the default sheet that
// names a colour takes the chosen sheet's value of it, because the chosen
// sheet's colours are in before any style.
TEST_F(StyleSheets, TheChosenSheetLoadsOverTheDefaultKindByKind)
{
    SheetBundle bundle;
    // SheetBoth stands in both sheets with different values, so its final value shows which file
    // was read last. SheetDefaultOnly and SheetDefaultStyle stand only here and must survive the
    // second sheet.
    MakeSheet(BundleStyles(), "Torva2",
              {{Styles::kColoursFileName, Sheet(Colour("SheetBoth", "#102030") + Colour("SheetDefaultOnly", "#405060"),
                                                "")},
               {Styles::kFontsFileName, Sheet(" <VFont name=\"SheetFont\" fontName=\"DejaVu Sans\" fontSize=\"10\"/>\n", "")},
               {Styles::kStylesFileName,
                Sheet("", " <CtrlStyle name=\"SheetPanel\" colFill=\"SheetBoth\" realBorderWidth=\"1\" font=\"SheetFont\"/>\n"
                          " <CtrlStyle name=\"SheetDefaultStyle\" realBorderWidth=\"5\"/>\n")}});
    // The chosen SheetPanel repeats the name with another fill and a border of 3 where the default
    // has 1. Its fill names a colour that only this sheet defines, so the style can get its value
    // only if this sheet's colours are in the registry by then.
    const std::string chosen =
        MakeSheet(UserStyles(), "Night",
                  {{Styles::kColoursFileName, Sheet(Colour("SheetBoth", "#A0B0C0") + Colour("SheetChosenOnly", "#D0E0F0"),
                                                    "")},
                   {Styles::kFontsFileName, Sheet(" <VFont name=\"SheetFont\" fontName=\"DejaVu Sans\" fontSize=\"20\"/>\n", "")},
                   {Styles::kStylesFileName,
                    Sheet("", " <CtrlStyle name=\"SheetPanel\" colFill=\"SheetChosenOnly\" realBorderWidth=\"3\"/>\n")}});
    // A font file of a user sheet is outside input and never loaded.
    fs::copy_file(TORVA_ICON_FONT, chosen + "/Icons.ttf");
    Choose("Night");

    // The capture spans just the load. A complaint about either sheet, or about the font file
    // copied in above, would show up here as text and fail the test.
    testing::internal::CaptureStderr();
    Styles::InitializeStyles();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    EXPECT_EQ(Named("SheetBoth"), SColour(0xA0, 0xB0, 0xC0, 255));
    EXPECT_EQ(Named("SheetDefaultOnly"), SColour(0x40, 0x50, 0x60, 255));
    EXPECT_EQ(Named("SheetChosenOnly"), SColour(0xD0, 0xE0, 0xF0, 255));
    VObjectRef<CtrlStyle> panel = CtrlStyle::FindStyleWithName(SString("SheetPanel"));
    ASSERT_TRUE(panel);
    // The default sheet sets 1 and the chosen one 3, so 3 shows that the second definition took
    // effect over the first. SheetDefaultStyle, which the chosen sheet does not mention, keeps its
    // 5.
    EXPECT_FLOAT_EQ(panel->GetFloatAttribute(CtrlStyle::realBorderWidth), 3.0f);
    EXPECT_EQ(panel->GetColourAttribute(CtrlStyle::colFill), SColour(0xD0, 0xE0, 0xF0, 255));
    VObjectRef<CtrlStyle> kept = CtrlStyle::FindStyleWithName(SString("SheetDefaultStyle"));
    ASSERT_TRUE(kept);
    EXPECT_FLOAT_EQ(kept->GetFloatAttribute(CtrlStyle::realBorderWidth), 5.0f);
    // An earlier editor of the process may have loaded the bundle's file of that font; never this one.
    const auto icons = VCtrl::VFontManager::GetDynamicallyLoadedFont(SString("Vendrasil-Torva2-Icons"));
    // Passes when no font of that family is loaded as well as when one is loaded from another
    // path. The check is about the path, because the family may already be there from an earlier
    // test in the same process.
    EXPECT_TRUE(!icons || icons->GetPath().StdString() != chosen + "/Icons.ttf");
}

TEST_F(StyleSheets, TheDefaultSheetAloneKeepsItsValuesAndItsFontsLoadOnce)
{
    SheetBundle bundle;
    const std::string folder = MakeSheet(
        BundleStyles(), "Torva2",
        {{Styles::kColoursFileName, Sheet(Colour("SheetBoth", "#102030"), "")},
         {Styles::kStylesFileName, Sheet("", " <CtrlStyle name=\"SheetPanel\" colFill=\"SheetBoth\"/>\n")}});
    // Under the pack's own name: the process keeps a loaded font by its path,
    // and the built pack a later test links here holds this file there.
    fs::copy_file(TORVA_ICON_FONT, folder + "/Vendrasil-Torva2-Icons.ttf");
    // A chosen sheet that lacks every file: only the default's count.
    const std::string empty = MakeSheet(UserStyles(), "Bare");

    // The second pass loads the same folders over registries that are already filled. A complaint
    // about a colour, a style or a font that is already known would appear only then, hence the
    // pass number in the message.
    for (int pass = 0; pass < 2; ++pass)
    {
        testing::internal::CaptureStderr();
        Styles::InitializeStyles(SString(empty.c_str()));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "pass " << pass;
    }
    EXPECT_EQ(Named("SheetBoth"), SColour(0x10, 0x20, 0x30, 255));
    ASSERT_TRUE(CtrlStyle::FindStyleWithName(SString("SheetPanel")));
    const auto icons = VCtrl::VFontManager::GetDynamicallyLoadedFont(SString("Vendrasil-Torva2-Icons"));
    ASSERT_TRUE(icons);
    EXPECT_EQ(icons->GetFlags(), 1);
    // Nothing at all: no sheet folder, no files, no complaint.
    fs::remove_all(BundleStyles());
    // The registries still hold what the passes above loaded, so nothing about values is checked
    // here. The point is that a default sheet whose folder is gone is passed over without a
    // message.
    testing::internal::CaptureStderr();
    Styles::InitializeStyles();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// What a new editor asks for: the sheet is read again only when the choice,
// the last folder loaded or the bytes of a file differ from the last load.
// Each step marks the loaded colour in memory first: a step that reads the
// sheet puts the file's value back, one that reads nothing keeps the mark.
TEST_F(StyleSheets, AnEditorReadsTheSheetOnlyWhenTheChoiceOrAFileChanged)
{
    SheetBundle bundle;
    // The three folders give SheetBoth three different values and the mark is a fourth, so the
    // colour found after a step tells both whether a sheet was read and which folder it came from.
    const std::string base = MakeSheet(BundleStyles(), "Torva2",
                                       {{Styles::kColoursFileName, Sheet(Colour("SheetBoth", "#102030"), "")}});
    const std::string night = MakeSheet(UserStyles(), "Night",
                                        {{Styles::kColoursFileName, Sheet(Colour("SheetBoth", "#A0B0C0"), "")}});
    const std::string working = MakeSheet(Scratch("picks"), "Working",
                                          {{Styles::kColoursFileName, Sheet(Colour("SheetBoth", "#0A0B0C"), "")}});
    const SColour mark(1, 2, 3, 255);
    // Sets the state the first step compares with. Without this load NothingChanged would be the
    // first read of the sheet and would not keep the mark.
    Styles::EnsureStylesLoaded();
    ASSERT_EQ(Named("SheetBoth"), SColour(0x10, 0x20, 0x30, 255));

    // The steps build on one another and cannot be reordered or run singly: each starts from the
    // files, the choice and the last load its predecessors left. BackToTheDefault, for example,
    // expects 0x112233 because TheDefaultsColoursChanged rewrote the default's file earlier.
    struct Step
    {
        const char* label;
        std::function<void()> change;
        std::optional<SColour> read; // none: nothing read, the mark stays
        bool explicitLoad = false;   // InitializeStyles in place of the editor's call
    };
    const Step steps[] = {
        {"NothingChanged", [] {}, std::nullopt},
        {"TheSameBytesWrittenAgain",
         [&] { TestTools::WriteText(base + "/" + Styles::kColoursFileName, Sheet(Colour("SheetBoth", "#102030"), "")); },
         std::nullopt},
        {"AnExplicitLoadAlwaysReads", [] {}, SColour(0x10, 0x20, 0x30, 255), true},
        {"TheDefaultsColoursChanged",
         [&] { TestTools::WriteText(base + "/" + Styles::kColoursFileName, Sheet(Colour("SheetBoth", "#112233"), "")); },
         SColour(0x11, 0x22, 0x33, 255)},
        {"AnotherSheetChosen", [] { Choose("Night"); }, SColour(0xA0, 0xB0, 0xC0, 255)},
        {"StillThatSheet", [] {}, std::nullopt},
        {"AFileMissingBeforeAppeared",
         [&] { TestTools::WriteText(night + "/" + Styles::kFontsFileName, Sheet("", "")); },
         SColour(0xA0, 0xB0, 0xC0, 255)},
        {"AFileGone", [&] { fs::remove(night + "/" + Styles::kFontsFileName); }, SColour(0xA0, 0xB0, 0xC0, 255)},
        // The colour pick's preview loads its working folder over the registries.
        {"AnotherFolderLoadedSince", [&] { Styles::InitializeStyles(SString(working.c_str())); },
         SColour(0xA0, 0xB0, 0xC0, 255)},
        {"TheLibraryStopped", [] { Styles::ForgetLoadedStyles(); }, SColour(0xA0, 0xB0, 0xC0, 255)},
        {"BackToTheDefault", [] { Choose("Torva2"); }, SColour(0x11, 0x22, 0x33, 255)},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.label);
        // Held across the load, so that the last check can compare addresses. Code that keeps a
        // reference to a named colour sees a new sheet only because the load writes into the
        // existing object.
        const VObjectRef<VCtrl::VColour> colour = VCtrl::VColour::FindNamedColour(SString("SheetBoth"));
        ASSERT_TRUE(colour);
        step.change();
        // Set after the change and not before it, since AnotherFolderLoadedSince loads a sheet
        // itself and would overwrite the mark. This way only the call that follows can alter the
        // colour. The cast assigns the colour part alone and leaves the rest of the object as it
        // is.
        static_cast<SColour&>(*colour) = mark;
        if (step.explicitLoad)
            Styles::InitializeStyles();
        else
            Styles::EnsureStylesLoaded();
        // Traced for two neighbours: AnotherSheetChosen starts from the mark 1, 2, 3 and must end
        // at 0xA0B0C0, while StillThatSheet starts from the mark again and must end at 1, 2, 3, as
        // no file was read.
        EXPECT_EQ(Named("SheetBoth"), step.read.value_or(mark));
        EXPECT_EQ(VCtrl::VColour::FindNamedColour(SString("SheetBoth")).get(), colour.get()) << "changed in place";
    }
}

// Uses no fixture, because a fixture that prepares an instrument could start the toolkit before
// the first lookup, and that lookup has to run with no registry present.
TEST(NamedColours, WhiteForNoNameAnUnknownNameAndBeforeAnyRegistry)
{
    // No toolkit started in this process yet: no registry at all.
    EXPECT_EQ(Named("PanelDark"), kWhite);
    InitializeSynthInfo();
    // From here on the registry exists: Yellow resolves below although this test loads no sheet
    // itself. The call is paired with UninitializeSynth at the end.
    ISynthInfo::Get()->InitializeSynth(2400);
    EXPECT_EQ(Named(""), kWhite);
    EXPECT_EQ(Named("NoColourIsCalledThis"), kWhite);
    EXPECT_EQ(Named("Yellow"), SColour(255, 255, 0, 255));
    // Exactly the name: no other case.
    EXPECT_EQ(Named("yellow"), kWhite);
    ISynthInfo::Get()->UninitializeSynth();
}

// --- The build's resource pack

struct NamedResource
{
    std::string kind;
    std::string name;
    // The fourth column, empty when the row has none. The one value the tests look at is "white",
    // which frees a colour from the check that it differs from the fallback. The third column is
    // required in a row but not kept.
    std::string note;
};

// Reads the table of names afresh on each call and keeps the order of the file, which the styles
// golden depends on. A file that cannot be opened gives an empty list without a failure of its
// own, so a caller has to check for that.
std::vector<NamedResource> NamedResources()
{
    std::vector<NamedResource> rows;
    std::ifstream in(std::string(TORVA_PACK_SOURCE) + "/named-resources.tsv");
    for (std::string line; std::getline(in, line);)
    {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::stringstream cells(line);
        // A tab at the very end of a line produces no further cell. A row of kind, name and an
        // empty third column therefore splits into two fields and is reported as short just below.
        for (std::string cell; std::getline(cells, cell, '\t');) fields.push_back(cell);
        if (fields.size() < 3)
        {
            ADD_FAILURE() << "a short row: " << line;
            continue;
        }
        rows.push_back({fields[0], fields[1], fields.size() > 3 ? fields[3] : ""});
    }
    return rows;
}

VObjectRef<VCtrl::VFont> NamedFont(const std::string& name)
{
    // Fonts are searched by walking the registry and comparing the exact name; the first match is
    // taken. An unknown name gives an empty reference, which callers can test directly.
    for (const VObjectRef<VCtrl::VFont>& font : VCtrl::VFont::GetAllRegisteredObjects())
        if (font->GetObjectName().StdString() == name) return font;
    return {};
}

// Runs against the pack the build produced instead of sheets written by the test. The tests use
// the inherited scratch documents folder too, so no user sheet can stand in front of the pack's
// default.
class ResourcePack : public StyleSheets
{
protected:
    void SetUp() override
    {
        StyleSheets::SetUp();
        // Made after the base has set up its folders and options, and dropped before the base
        // restores them, so the bundle lives entirely inside the base's lifetime.
        m_bundle.emplace(TestBundle::BuiltResources{});
    }
    void TearDown() override
    {
        m_bundle.reset();
        StyleSheets::TearDown();
    }
    // Loads the sheet that is selected at the moment, which is the default as long as no test here
    // chooses another; the first test below checks that. Any text on stderr counts as a failure,
    // but the test goes on, because EXPECT does not stop it.
    void LoadDefault()
    {
        testing::internal::CaptureStderr();
        Styles::InitializeStyles();
        const std::string complaints = testing::internal::GetCapturedStderr();
        EXPECT_EQ(complaints, "");
    }

    std::optional<TestBundle> m_bundle;
};

TEST_F(ResourcePack, TheDefaultSheetLoadsCleanAndEveryNamedResourceResolves)
{
    EXPECT_EQ(Styles::GetPathToSelectedStyleSheet(), Styles::GetDefaultStyleSheetPath());
    LoadDefault();
    const std::vector<NamedResource> rows = NamedResources();
    ASSERT_FALSE(rows.empty());
    std::set<std::string> kinds;
    for (const NamedResource& row : rows)
    {
        SCOPED_TRACE(row.kind + " " + row.name);
        // Collected so that the set can be compared after the loop. If the table lost its last
        // cursor row, the loop would simply have nothing to check for cursors, and only that
        // comparison would notice.
        kinds.insert(row.kind);
        if (row.kind == "colour")
        {
            EXPECT_TRUE(VCtrl::VColour::FindNamedColour(SString(row.name.c_str())));
            if (row.note != "white")
            {
                // A colour registered as plain white looks the same as a missing one, so rows that
                // are meant to be white carry the note and skip this. For the others it catches a
                // colour that exists but was left at the fallback value.
                EXPECT_NE(Named(row.name.c_str()), kWhite);
            }
        }
        else if (row.kind == "style")
        {
            EXPECT_TRUE(CtrlStyle::FindStyleWithName(SString(row.name.c_str())));
        }
        else if (row.kind == "font")
        {
            EXPECT_TRUE(NamedFont(row.name));
        }
        else if (row.kind == "cursor")
        {
            // Runs again for every cursor row, so loading the same folder repeatedly has to
            // succeed as well.
            const bool loaded = VCtrl::VMouseCursor::LoadCursors(
                Paths::GetResourcePath().AppendPathComponent("Cursors"), SString("Cursors.hotspots"));
            EXPECT_TRUE(loaded);
            EXPECT_NE(VCtrl::VMouseCursor::GetMouseCursor(SString(row.name.c_str())), nullptr);
        }
        else
        {
            ADD_FAILURE() << "unknown kind";
        }
    }
    EXPECT_EQ(kinds, (std::set<std::string>{"colour", "cursor", "font", "style"}));

    // The derived colours follow the colour console's rule.
    SColour dark = Named("PanelDark");
    // The expected value is worked out from the loaded PanelDark and not written as numbers, so
    // the check still holds when the pack changes the shade. Only the alpha differs between the
    // two colours.
    dark.fSetAlpha(0.9f);
    EXPECT_EQ(Named("PanelDarkAlpha09"), dark);
    EXPECT_EQ(Named("ToolTipBorderColour"), Named("PanelDark"));
    EXPECT_EQ(Named("LearnTargetColour"), Named("Orange"));
    // "ExLarge" has the mapping panel's check boxes.
    VObjectRef<VCtrl::VFont> large = NamedFont("ExLarge");
    ASSERT_TRUE(large);
    EXPECT_TRUE(large->IsFound());
    EXPECT_EQ(large->GetDrawingFamily(), SString("DejaVu Sans"));
}

TEST_F(ResourcePack, TheBuiltBundleHoldsEveryFileOfThePack)
{
    // Paths relative to the pack folder, so they can be compared with paths taken relative to the
    // source folder further down.
    std::set<std::string> built;
    for (const auto& entry : fs::recursive_directory_iterator(TORVA_PACK_FOLDER))
        if (entry.is_regular_file()) built.insert(fs::relative(entry.path(), TORVA_PACK_FOLDER).string());
    // Fonts and cursors that are named by hand, because the walk over the source folder below is
    // not relied on to find them. The rest of the expectation comes from that walk, so a sheet
    // added to the source is covered without a change here.
    std::set<std::string> expected = {"Styles/Torva2.style/Vendrasil-Torva2-Icons.ttf",
                                      "Styles/Torva2.style/Vendrasil-Torva2-Browser.ttf", "Cursors/Cursors.hotspots",
                                      "Cursors/QuellixBoth.png", "Cursors/QuellixPrimary.png",
                                      "Cursors/QuellixSecondary.png"};
    for (const char* name : {"Pen", "Delete", "Selection", "Multi", "NotAllowed", "ResizeRightThin", "Drag", "DragCopy",
                             "DragPatternToEnd", "ResizeRight", "ResizeLeft", "ResizeBiDir"})
        expected.insert(std::string("Cursors/") + name + ".png");
    for (const auto& entry : fs::recursive_directory_iterator(TORVA_PACK_SOURCE))
        if (entry.is_regular_file() && entry.path().filename() != "named-resources.tsv")
            expected.insert(fs::relative(entry.path(), TORVA_PACK_SOURCE).string());
    // Checked in one direction: a file missing from the build fails, while an additional file in
    // the build does not.
    for (const std::string& file : expected) EXPECT_TRUE(built.count(file)) << file;
    EXPECT_TRUE(built.count("Styles/Torva2.style/Colours.stylesheet"));
    // The metronome's clicks sit beside the resource folder.
    for (const char* click : {"Bar.wav", "Beat.wav"})
        EXPECT_TRUE(fs::is_regular_file(fs::path(TORVA_PACK_FOLDER).parent_path() / "Metronomes/Default" / click))
            << click;
}

TEST(IconFont, FontToolsReadsTheFamilyAndTheCodePointsBack)
{
    const std::string script = R"(
import sys
from fontTools.ttLib import TTFont
font = TTFont(sys.argv[1])
print(font['name'].getDebugName(1))
print(' '.join('%04X' % c for c in sorted(font.getBestCmap())))
)";
    const std::string path = TestTools::TempPath("read-font.py");
    TestTools::WriteText(path, script);
    // Python reads the font independently of the library's own font code. The script prints two
    // lines, name record 1, which is the family, and then the mapped code points as sorted hex,
    // and the two getline calls below depend on that order.
    std::istringstream out(TestTools::Capture({TORVA_SYSTEM_PYTHON3, path, TORVA_ICON_FONT}));
    std::string family, codes;
    std::getline(out, family);
    std::getline(out, codes);
    EXPECT_EQ(family, "Vendrasil-Torva2-Icons");
    std::set<std::string> points;
    std::istringstream list(codes);
    for (std::string code; list >> code;) points.insert(code);
    // Only these two are required, as the drawing test uses them; further glyphs in the font are
    // allowed. The browser font below is held to its complete list instead.
    EXPECT_TRUE(points.count("E922"));
    EXPECT_TRUE(points.count("E915"));
}

// One code point of the icon family, drawn black on white at 32 points.
VObjectRef<VCtrl::VImage> DrawGlyph(const char* utf8, const char* family = "Vendrasil-Torva2-Icons")
{
    // The surface is 48 by 48 at scale 1, and InkedPixels and the pixel comparisons below walk
    // exactly that area. A change of size here has to be carried over to them. If drawing cannot
    // start, the result is an empty reference.
    VCtrl::OffscreenGraphicsContext offscreen;
    if (!offscreen.StartDrawing(48, 48, 1.0f, 0, 0)) return {};
    auto& g = *offscreen.GetGraphicsContext();
    g.DrawRectSolid(0, 0, 48, 48, kWhite);
    auto font = VFoundation::MakeRef<VCtrl::VFont>(SString(family), 32, false);
    // Centred both ways, so the middle of the glyph falls near pixel 24, 24. The check of the
    // cross reads that pixel and the row through it.
    g.DrawText(0, 0, 48, 48, SString(utf8), SColour(0, 0, 0, 255), font, VCtrl::GraphicsContext::kAlignHCenter,
               VCtrl::GraphicsContext::kAlignVCenter);
    offscreen.StopDrawing();
    return offscreen.GetImage();
}

// Looks at the lowest byte of a pixel, which is enough because the glyphs are black on white and
// the channels agree. Smoothed edge pixels count when they are darker than half: 127 is ink, 128
// is not. The image must be at least 48 by 48.
int InkedPixels(const VCtrl::VImage& image)
{
    int inked = 0;
    for (unsigned y = 0; y < 48; ++y)
        for (unsigned x = 0; x < 48; ++x)
            if ((image.GetPixel(x, y) & 0xFF) < 128) ++inked;
    return inked;
}

TEST_F(ResourcePack, PangoDrawsTheIconGlyphsWhereAnUnmappedCodePointDrawsTheMissingBox)
{
    // Needed first: the icon family comes from the font file in the sheet's folder, so it can be
    // drawn only after the sheet has been loaded.
    LoadDefault();
    VObjectRef<VCtrl::VFont> icons = VFoundation::MakeRef<VCtrl::VFont>(SString("Vendrasil-Torva2-Icons"), 16, false);
    EXPECT_TRUE(icons->IsFound());
    EXPECT_TRUE(icons->IsDynamicallyLoaded());

    const auto remove = DrawGlyph("\xEE\xA4\xA2"); // U+E922
    const auto lock = DrawGlyph("\xEE\xA4\x95");   // U+E915
    // The picture to compare with. A count of dark pixels alone would also be satisfied by the box
    // drawn for a missing glyph, so the remove mark must differ from this one in more than 100
    // pixels too.
    const auto unmapped = DrawGlyph("\xEE\xA4\x80"); // U+E900: not in the table yet
    ASSERT_TRUE(remove && lock && unmapped);
    EXPECT_GT(InkedPixels(*remove), 100);
    EXPECT_GT(InkedPixels(*lock), 100);
    int differing = 0;
    for (unsigned y = 0; y < 48; ++y)
        for (unsigned x = 0; x < 48; ++x)
            if (remove->GetPixel(x, y) != unmapped->GetPixel(x, y)) ++differing;
    EXPECT_GT(differing, 100);
    // The remove mark is a cross: ink where its bars meet, none in the
    // middle of its left and right edges.
    EXPECT_LT(remove->GetPixel(24, 24) & 0xFF, 128u);
    // Walks columns 0 to 11 of row 24, the left quarter at mid-height. A cross leaves it empty,
    // whereas a box outline or a solid shape reaching that far would put ink there.
    int left = 0;
    for (unsigned x = 0; x < 12; ++x)
        if ((remove->GetPixel(x, 24) & 0xFF) < 128) ++left;
    EXPECT_EQ(left, 0);
}

// The code point as UTF-8 (three bytes in the private use area).
std::string Utf8(unsigned code)
{
    // For 0xE922 the three bytes are 0xE0 | 0xE = 0xEE, 0x80 | 0x24 = 0xA4 and 0x80 | 0x22 = 0xA2,
    // the same text as the literal used for the remove mark above. The form holds for codes from
    // 0x0800 to 0xFFFF; others need a different number of bytes.
    return {static_cast<char>(0xE0 | (code >> 12)), static_cast<char>(0x80 | ((code >> 6) & 0x3F)),
            static_cast<char>(0x80 | (code & 0x3F))};
}

TEST_F(ResourcePack, TheBrowserIconFontHoldsItsTwentyFourGlyphsAndEachDrawsInk)
{
    const std::string script = R"(
import sys
from fontTools.ttLib import TTFont
font = TTFont(sys.argv[1])
print(font['name'].getDebugName(1))
print(' '.join('%04X' % c for c in sorted(font.getBestCmap())))
)";
    const std::string path = TestTools::TempPath("read-browser-font.py");
    TestTools::WriteText(path, script);
    // Built beside the icon family, in the style's folder.
    const std::string browserFont =
        (fs::path(TORVA_ICON_FONT).parent_path() / "Vendrasil-Torva2-Browser.ttf").string();
    std::istringstream out(TestTools::Capture({TORVA_SYSTEM_PYTHON3, path, browserFont}));
    std::string family, codes;
    std::getline(out, family);
    std::getline(out, codes);
    EXPECT_EQ(family, "Vendrasil-Torva2-Browser");
    // What the controller's places and the file kinds name.
    const std::vector<unsigned> named = {0xE900, 0xE901, 0xE902, 0xE903, 0xE904, 0xE905, 0xE906, 0xE907,
                                         0xE908, 0xE909, 0xE90A, 0xE90B, 0xE90C, 0xE90D, 0xE90E, 0xE90F,
                                         0xE912, 0xE913, 0xE914, 0xE915, 0xE917, 0xE918, 0xE919, 0xE91A};
    std::string expected;
    for (unsigned code : named)
    {
        // Four hex digits and the closing zero fit with room to spare. The format matches the
        // script's upper-case %04X, so the two lines can be compared as text.
        char hex[8];
        std::snprintf(hex, sizeof hex, "%04X", code);
        if (!expected.empty()) expected.push_back(' ');
        expected.append(hex);
    }
    // Compares the complete line, so a glyph too many fails just as a missing one does.
    EXPECT_EQ(codes, expected);

    LoadDefault();
    // E910 is one of the gaps in the list just confirmed, so this draws what the family shows for
    // a code it does not hold. Each listed glyph is then compared with it.
    const auto unmapped = DrawGlyph(Utf8(0xE910).c_str(), "Vendrasil-Torva2-Browser");
    ASSERT_TRUE(unmapped);
    for (unsigned code : named)
    {
        const auto glyph = DrawGlyph(Utf8(code).c_str(), "Vendrasil-Torva2-Browser");
        ASSERT_TRUE(glyph);
        // The family draws at 0.625 of the em, so that it sits inside a row.
        EXPECT_GT(InkedPixels(*glyph), 20) << std::hex << code;
        int differing = 0;
        for (unsigned y = 0; y < 48; ++y)
            for (unsigned x = 0; x < 48; ++x)
                if (glyph->GetPixel(x, y) != unmapped->GetPixel(x, y)) ++differing;
        EXPECT_GT(differing, 40) << std::hex << code;
    }
}

// --- Goldens

class Sample : public VCtrl::Ctrl
{
public:
    // Chooses between the two sets of colours a style carries: false draws the normal fill, border
    // and text with the word Off, true the alternate ones with On. It must be set before Draw,
    // which reads it and changes nothing.
    bool m_alternate = false;
    void Draw(VCtrl::GraphicsContext& context) override
    {
        using VCtrl::CtrlStyle;
        DrawDefaultFill(context, m_alternate ? CtrlStyle::colAltFill : CtrlStyle::colFill,
                        m_alternate ? CtrlStyle::colAltBorder : CtrlStyle::colBorder, false);
        const SColour text =
            CtrlStyle::GetColour(this, m_alternate ? CtrlStyle::colAltText : CtrlStyle::colText, SColour(0, 0, 0, 255));
        context.DrawText(0, 0, GetRect().width, GetRect().height, SString(m_alternate ? "On" : "Off"), text,
                         CtrlStyle::GetFont(this, CtrlStyle::font), VCtrl::GraphicsContext::kAlignHCenter,
                         VCtrl::GraphicsContext::kAlignVCenter);
    }
};

TEST_F(ResourcePack, DefaultStylesGolden)
{
    LoadDefault();
    std::vector<NamedResource> colours, styles;
    // The order of rows in the table decides where a swatch or a style appears in the picture, so
    // moving a row changes the golden even if no colour did.
    for (const NamedResource& row : NamedResources())
    {
        if (row.kind == "colour") colours.push_back(row);
        if (row.kind == "style") styles.push_back(row);
    }
    const int rowHeight = 18;
    const int columns = 2;
    // Rounds up, so an odd number of colours still gets its last row: 5 colours in 2 columns give
    // (5 + 1) / 2 = 3 rows.
    const int colourRows = static_cast<int>((colours.size() + columns - 1) / columns);
    const int width = 560;
    // The 16 further pixels hold the gaps above, between and below the two blocks. The last style
    // starts 12 below the top offset of its row and is 16 high, which leaves 6 pixels free at the
    // bottom.
    const int height = (colourRows + static_cast<int>(styles.size())) * rowHeight + 16;

    VCtrl::OffscreenGraphicsContext offscreen;
    ASSERT_TRUE(offscreen.StartDrawing(width, height, 1.0f, 0, 0));
    auto& g = *offscreen.GetGraphicsContext();
    g.DrawRectSolid(0, 0, width, height, SColour(128, 128, 128, 255));
    auto label = VFoundation::MakeRef<VCtrl::VFont>(SString("DejaVu Sans"), 11, false);
    // A chequer behind each swatch shows the alpha of the derived colours.
    for (size_t i = 0; i < colours.size(); ++i)
    {
        // Colours fill a row before the next one starts. The fourth, i = 3, stands in the second
        // column at x = 4 + 280 = 284 and in the second row at y = 4 + 18 = 22.
        const int x = 4 + static_cast<int>(i % columns) * (width / columns);
        const int y = 4 + static_cast<int>(i / columns) * rowHeight;
        // Four cells of 20 by 7 cover the same 40 by 14 as the swatch drawn over them; cells 0 and
        // 3 are white, 1 and 2 black. The chequer has to be drawn first, or it would hide the
        // colour.
        for (int k = 0; k < 4; ++k)
            g.DrawRectSolid(x + (k % 2) * 20, y + (k / 2) * 7, 20, 7,
                            (k == 0 || k == 3) ? SColour(255, 255, 255, 255) : SColour(0, 0, 0, 255));
        g.DrawRectSolid(x, y, 40, 14, Named(colours[i].name.c_str()));
        g.DrawText(x + 46, y, 220, 14, SString(colours[i].name.c_str()), SColour(0, 0, 0, 255), label,
                   VCtrl::GraphicsContext::kAlignLeft, VCtrl::GraphicsContext::kAlignVCenter);
    }
    for (size_t i = 0; i < styles.size(); ++i)
    {
        const int y = 12 + (colourRows + static_cast<int>(i)) * rowHeight;
        g.DrawText(4, y, 250, 16, SString(styles[i].name.c_str()), SColour(0, 0, 0, 255), label,
                   VCtrl::GraphicsContext::kAlignLeft, VCtrl::GraphicsContext::kAlignVCenter);
        for (const bool alternate : {false, true})
        {
            VObjectRef<Sample> sample = VFoundation::MakeRef<Sample>();
            sample->SetStyle(CtrlStyle::FindStyleWithName(SString(styles[i].name.c_str())));
            sample->SetRect(0, 0, 90, 16);
            sample->m_alternate = alternate;
            // Sample draws from 0, 0 of its own rectangle, so the offset moves it to its place: x
            // = 260 for the normal look, 360 for the alternate one. It is set back afterwards
            // because the labels are placed in coordinates of the whole picture.
            g.SetOffset(260 + (alternate ? 100 : 0), y);
            sample->Draw(g);
            g.SetOffset(0, 0);
        }
    }
    ASSERT_TRUE(offscreen.StopDrawing());
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*offscreen.GetImage(), TORVA_GOLDEN_DIR, "default-styles.png"));
}

// Every instance of the process draws with the same styles. Later ones,
// made and edited on another thread while the first editor draws, write
// none of them (a sanitizer build sees each access), and the zoom stays
// each editor's own.
TEST_F(ResourcePack, InstancesMadeAndEditedOnAnotherThreadLeaveTheSharedStylesAlone)
{
    Torva* first = MakeInstrument();
    int window = 0;
    m_host.Dispatch(effEditOpen, 0, 0, &window);
    RootControl* firstRoot = first->GetEditor()->GetRoot();
    HeaderBar* firstBar = first->GetEditor()->GetHeaderBar();
    ASSERT_NE(firstBar, nullptr);
    // A zoom other than 1, so that a later instance resetting or sharing it would show. The
    // button's width of 60 then draws as 90 pixels, which the check of the first picture confirms.
    firstRoot->SetScalingFactor(1.5f);
    // A control of the first editor's look, drawn at its zoom as its root would.
    const VObjectRef<VCtrl::CtrlButton> button = VCtrl::CtrlButton::NewTyped();
    button->SetRect({0, 0, 60, 24});
    button->SetText(SString("PLAY"));
    button->SetStyle(CtrlStyle::FindStyleWithName(SString("TabButtonStyle")));
    const auto draw = [&] {
        // Taken anew for each picture and released when it is done, so the other thread gets its
        // turn between two pictures of the loop below.
        const VCtrl::CStaticTimer::PassLock pass;
        return TorvaTest::DrawOnGround(*button, firstRoot->GetScalingFactor(), "PanelDarkest");
    };
    // A missing image or a different size counts as a difference rather than ending the test, and
    // otherwise every pixel must match exactly. The null checks have to come first, since the
    // sizes are read through the references.
    const auto same = [](const VObjectRef<VCtrl::VImage>& a, const VObjectRef<VCtrl::VImage>& b) {
        if (!a || !b || a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight()) return false;
        for (unsigned y = 0; y < a->GetHeight(); ++y)
            for (unsigned x = 0; x < a->GetWidth(); ++x)
                if (a->GetPixel(x, y) != b->GetPixel(x, y)) return false;
        return true;
    };
    const VObjectRef<VCtrl::VImage> before = draw();
    ASSERT_TRUE(before);
    ASSERT_EQ(before->GetWidth(), 90u) << "drawn at the first editor's zoom";

    std::atomic<bool> done{false};
    // Filled by the other thread without a lock, and read here only after join, which makes its
    // writes visible. The flag done is atomic because the drawing loop polls it while that thread
    // still runs.
    std::vector<float> gains;
    std::thread other([&] {
        for (int i = 1; i <= 3; ++i)
        {
            AEffect* effect = ISynthInfo::Get()->NewSynth(TorvaTest::VST2TestHost::Callback())->getAeffect();
            // The object field is a void pointer, so it is taken back to AudioEffectX first and
            // then down to Torva. Going straight to Torva would skip the pointer adjustment that
            // base classes can need.
            auto* torva = static_cast<Torva*>(static_cast<AudioEffectX*>(effect->object));
            // The message only waits in the port until ProcessMessages runs, so the gain is read
            // after that and after an editor tick. The values 0.25, 0.5 and 0.75 are exact in
            // binary, which is why the comparison below can be exact.
            torva->GetMessagePort()->PostMessageToSynth(MessageType::e_setMasterChannelGain, {},
                                                        {VFoundation::VValue(0.25f * static_cast<float>(i))});
            torva->ProcessMessages();
            torva->RunEditorTick();
            gains.push_back(torva->GetMasterChannel()->GetGain());
            // Ends the instance, so torva and effect must not be used after this. The gain was
            // copied out before.
            effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
        }
        done.store(true);
    });
    int differing = 0;
    // A do loop, so at least one picture is drawn and compared even if the other thread has
    // finished before the first test of the flag.
    do
        if (!same(draw(), before)) ++differing;
    while (!done.load());
    other.join();
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(gains, (std::vector<float>{0.25f, 0.5f, 0.75f})) << "each later instance took its edit";

    // One more, opened beside the first at the stored zoom: its own scale,
    // the same style objects.
    AEffect* later = ISynthInfo::Get()->NewSynth(TorvaTest::VST2TestHost::Callback())->getAeffect();
    auto* laterTorva = static_cast<Torva*>(static_cast<AudioEffectX*>(later->object));
    int laterWindow = 0;
    later->dispatcher(later, effEditOpen, 0, 0, &laterWindow, 0.0f);
    HeaderBar* laterBar = laterTorva->GetEditor()->GetHeaderBar();
    ASSERT_NE(laterBar, nullptr);
    // The first editor stands at 1.5, so 1.0 shows that the new one did not take over its
    // neighbour's zoom. Setting this one to 2 next must leave the first at 1.5.
    EXPECT_FLOAT_EQ(laterTorva->GetEditor()->GetRoot()->GetScalingFactor(), 1.0f);
    laterTorva->GetEditor()->GetRoot()->SetScalingFactor(2.0f);
    EXPECT_FLOAT_EQ(firstRoot->GetScalingFactor(), 1.5f);
    ASSERT_NE(laterBar->GetButton("PlayButton"), nullptr);
    // Compares addresses, not values: both bars must hold the same style object. That sharing is
    // the reason a write by one instance would show in the other's drawing.
    EXPECT_EQ(laterBar->GetButton("PlayButton")->GetStyle().get(), firstBar->GetButton("PlayButton")->GetStyle().get());
    EXPECT_TRUE(same(draw(), before));
    // The editor is closed before the instance itself, and the later instance goes before the
    // first one's editor is closed at the end.
    later->dispatcher(later, effEditClose, 0, 0, nullptr, 0.0f);
    later->dispatcher(later, effClose, 0, 0, nullptr, 0.0f);
    m_host.Dispatch(effEditClose);
}

// Position in pixels of the unscaled 24 by 24 cursor image, counted from its top left corner;
// PictureOfCursors does the enlarging.
struct Hotspot
{
    std::string name;
    int x;
    int y;
};

// The hot spots as the file holds them, read with our own XML reader.
std::vector<Hotspot> ReadHotspots(const std::string& path)
{
    std::vector<Hotspot> spots;
    VFoundation::SerializationNode root(SString("root"), SString(), 1);
    // A file that cannot be read gives an empty list and no failure here, so the tests check the
    // number or the names of the entries before they use them.
    if (!VFoundation::VXMLFile::Load(SString(path.c_str()), root)) return spots;
    for (size_t i = 0; i < root.GetChildCount(); ++i)
    {
        VFoundation::SerializationNode* list = root.GetChildAtIndex(i);
        // The list is recognised by its instance name and the entries by their class name;
        // anything else in the file is passed over. The order of the file is kept, and the goldens
        // pick their cursors by position in it.
        if (!list || list->GetInstanceName() != SString("Hotspots")) continue;
        for (size_t k = 0; k < list->GetChildCount(); ++k)
        {
            VFoundation::SerializationNode* spot = list->GetChildAtIndex(k);
            if (!spot || spot->GetClassName() != SString("CursorHotspot")) continue;
            spots.push_back({spot->GetAttributeAsString(SString("cursorName")).StdString(),
                             spot->GetAttribute<int>("x"), spot->GetAttribute<int>("y")});
        }
    }
    return spots;
}

TEST_F(ResourcePack, LoadCursorsGivesTheQuellixAndPatternCursorsWithTheHotspotsOfTheFile)
{
    const SString folder = Paths::GetResourcePath().AppendPathComponent("Cursors");
    const std::vector<Hotspot> spots = ReadHotspots(folder.StdString() + "/Cursors.hotspots");
    // The number is fixed so that the loop below cannot pass by having too little to check. A
    // cursor added to the file needs this changed, and the same number in the pattern cursor
    // golden.
    ASSERT_EQ(spots.size(), 17u);
    EXPECT_TRUE(VCtrl::VMouseCursor::LoadCursors(folder, SString("Cursors.hotspots")));
    for (const Hotspot& spot : spots)
    {
        SCOPED_TRACE(spot.name);
        VCtrl::VMouseCursor* cursor = VCtrl::VMouseCursor::GetMouseCursor(SString(spot.name.c_str()));
        ASSERT_NE(cursor, nullptr);
        EXPECT_EQ(cursor->GetHotspotX(), spot.x);
        EXPECT_EQ(cursor->GetHotspotY(), spot.y);
    }
    // The hot-spot file is no cursor.
    EXPECT_EQ(VCtrl::VMouseCursor::GetMouseCursor(SString("Cursors")), nullptr);
}

// Each cursor four times its size on light and dark, the hot spot marked by
// a red cross.
VObjectRef<VCtrl::VImage> PictureOfCursors(const std::string& folder, const std::vector<Hotspot>& spots)
{
    constexpr int kZoom = 4;
    // Enlarged image plus a margin of 8 on each side: 24 * 4 + 16 = 112 pixels. The two rows show
    // the same cursors on a light and a dark ground, so an outline lost against one of them is
    // visible.
    constexpr int kCell = 24 * kZoom + 16;
    VCtrl::OffscreenGraphicsContext offscreen;
    if (!offscreen.StartDrawing(kCell * static_cast<unsigned>(spots.size()), 2 * kCell, 1.0f, 0, 0)) return {};
    auto& g = *offscreen.GetGraphicsContext();
    for (size_t i = 0; i < spots.size(); ++i)
    {
        VObjectRef<VCtrl::VImage> image = VCtrl::VImage::LoadImage(SString((folder + "/" + spots[i].name + ".png").c_str()));
        EXPECT_TRUE(image) << spots[i].name;
        if (!image) return {};
        EXPECT_EQ(image->GetWidth(), 24u) << spots[i].name;
        EXPECT_EQ(image->GetHeight(), 24u) << spots[i].name;
        for (int row = 0; row < 2; ++row)
        {
            const int x = static_cast<int>(i) * kCell, y = row * kCell;
            g.DrawRectSolid(x, y, kCell, kCell, row == 0 ? SColour(235, 235, 235, 255) : SColour(40, 40, 48, 255));
            // Pixel by pixel, so the enlargement stays sharp.
            for (unsigned py = 0; py < 24; ++py)
                for (unsigned px = 0; px < 24; ++px)
                {
                    const uint32_t argb = image->GetPixel(px, py);
                    const int alpha = static_cast<int>(argb >> 24);
                    // Fully transparent pixels leave the ground as it is, and they must be skipped
                    // before channel divides by alpha.
                    if (alpha == 0) continue;
                    // Pixels carry colours already multiplied by alpha, while DrawRectSolid gets
                    // colour and alpha separately, so the multiplication is undone here. A stored
                    // 64 at alpha 128 becomes 64 * 255 / 128 = 127; without this, half-transparent
                    // edges would come out too dark.
                    auto channel = [&](int shift) { return static_cast<int>((argb >> shift) & 0xFF) * 255 / alpha; };
                    g.DrawRectSolid(x + 8 + static_cast<int>(px) * kZoom, y + 8 + static_cast<int>(py) * kZoom, kZoom,
                                    kZoom, SColour(channel(16), channel(8), channel(0), alpha));
                }
            // Half a zoom step is added so that the cross sits in the middle of the enlarged
            // pixel, not on its corner: for x = 3 in the first cell that is 8 + 12 + 2 = 22.
            const float hx = static_cast<float>(x + 8 + spots[i].x * kZoom) + kZoom / 2.0f;
            const float hy = static_cast<float>(y + 8 + spots[i].y * kZoom) + kZoom / 2.0f;
            const SColour red(230, 30, 30, 255);
            g.DrawLine(VCtrl::GraphicsPoint(hx - 6, hy), VCtrl::GraphicsPoint(hx + 6, hy), red, 1.0f,
                       VCtrl::GraphicsContext::kLineStyleSolid);
            g.DrawLine(VCtrl::GraphicsPoint(hx, hy - 6), VCtrl::GraphicsPoint(hx, hy + 6), red, 1.0f,
                       VCtrl::GraphicsContext::kLineStyleSolid);
        }
    }
    return offscreen.StopDrawing() ? offscreen.GetImage() : VObjectRef<VCtrl::VImage>();
}

TEST_F(ResourcePack, CursorsGolden)
{
    const std::string folder = std::string(TORVA_PACK_FOLDER) + "/Cursors";
    std::vector<Hotspot> spots = ReadHotspots(folder + "/Cursors.hotspots");
    std::vector<std::string> names;
    for (const Hotspot& spot : spots) names.push_back(spot.name);
    // The order is checked as well as the names, because the two goldens cut the list by position:
    // the first three here, the next eight in the test after this one. A cursor inserted in front
    // would shift the wrong images into both.
    EXPECT_EQ(names, (std::vector<std::string>{"QuellixBoth", "QuellixPrimary", "QuellixSecondary", "Pen", "Delete",
                                               "Selection", "Multi", "NotAllowed", "ResizeRightThin", "Drag",
                                               "DragCopy", "DragPatternToEnd", "ResizeRight", "ResizeLeft",
                                               "ResizeBiDir", "Preview", "DragAudio"}));
    // The comparison above does not stop the test, and resize would fill a shorter list up with
    // nameless entries, so the length is made certain first.
    ASSERT_GE(spots.size(), 3u);
    spots.resize(3);
    VObjectRef<VCtrl::VImage> picture = PictureOfCursors(folder, spots);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*picture, TORVA_GOLDEN_DIR, "cursors.png"));
}

// The step row's eight cursors: pen, eraser, marquee arrow, pen with a plus,
// no entry, the thin resize bar and the two hands.
TEST_F(ResourcePack, PatternCursorsGolden)
{
    const std::string folder = std::string(TORVA_PACK_FOLDER) + "/Cursors";
    std::vector<Hotspot> spots = ReadHotspots(folder + "/Cursors.hotspots");
    ASSERT_EQ(spots.size(), 17u);
    // Of the 17 entries 14 remain, Pen to DragAudio, and the cut to 8 keeps Pen to DragCopy. The
    // length check above must come first, because erasing past the end of a shorter list is
    // undefined.
    spots.erase(spots.begin(), spots.begin() + 3);
    // The pattern editor's eight; the song page's follow.
    spots.resize(8);
    VObjectRef<VCtrl::VImage> picture = PictureOfCursors(folder, spots);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*picture, std::string(TORVA_GOLDEN_DIR) + "/pattern-editor", "pattern-cursors.png"));
}

} // namespace
