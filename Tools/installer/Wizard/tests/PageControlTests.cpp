// The wizard pages over an off-screen root: the location pages on a real
// temporary tree with the free space put in by the test, the component
// choice with required, optional and exclusive sections, the slide show's
// ticks, the document and licence pages from real text files, the outcome
// page, the image and exit pages; the alerts, questions and the folder
// dialog answered by ScriptedDialogs; golden pictures of the pages.
#include "CtrlCellHost.h"
#include "CtrlRoot.h"
#include "CtrlScrollBar.h"
#include "GoldenImage.h"
#include "InstallScriptModel.h"
#include "InstallScriptParser.h"
#include "InstallerPages.h"
#include "InstallerStyleSheet.h"
#include "OffscreenGraphicsContext.h"
#include "CtrlScrollView.h"
#include "RootDriver.h"
#include "ScriptedDialogs.h"
#include "VCtrlLibrary.h"
#include "VException.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <pwd.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using VCtrl::ScriptedDialogs;
using VCtrl::TPoint;
using VCtrl::TRect;
using VCtrl::TestSupport::RootDriver;
using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

// A double, so that fractional sizes survive the multiplication: 0.5 becomes 524288 bytes.
constexpr double kMB = 1024.0 * 1024.0;
// Expected rectangles below are written in terms of these two, so most layout checks follow a
// change here. The completion page at 600 by 400 and the popup's rectangle are literal.
constexpr int kPageWidth = 500;
constexpr int kPageHeight = 330;

// Gives a label's value as std::string, so a failed comparison prints readable text.
std::string Text(const VCtrl::CtrlLabel& label)
{
    return label.StringValue().StdString();
}

// Gives each test a fresh parser, an off-screen root, a private folder on the real disk and
// scripted answers for dialogs. Pages get their free space from m_freeMB and not from the disk,
// while folder existence and creation are real.
class Pages : public testing::Test
{
protected:
    // The library comes up before the style sheet and the root, which are built from its classes.
    // The folder name carries the process id, so test processes running side by side don't share a
    // tree, and remove_all clears what an aborted run with the same id left behind.
    void SetUp() override
    {
        VCtrl::InitializeLibrary();
        BuildInstallerStyleSheet();
        m_root = VFoundation::MakeRef<VCtrl::CtrlRoot>(nullptr, TRect<int>(0, 0, kPageWidth, kPageHeight), nullptr);
        m_dir = fs::temp_directory_path() / ("wizard-pages-" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "Applications");
        // Each measured path is recorded, so a test can check which folder was asked about. A path
        // that is no folder is refused, as a missing folder can't be measured; this forces the
        // page to look for an existing parent first. m_freeMB is read at the time of the call, so
        // a new value counts from the next measurement.
        CInstallLocationPanel::SetFreeSpaceQuery([this](const std::string& path, uint64_t& bytes) {
            m_queried.push_back(path);
            if (!fs::is_directory(path)) return false;
            bytes = static_cast<uint64_t>(m_freeMB * kMB);
            return true;
        });
        Define("INSTALLDIR", (m_dir / "Applications").string());
    }
    // The query goes first because its lambda holds this fixture's address and is stored
    // statically, beyond the fixture's life. Pages are released before their root is taken down,
    // and the root before the library.
    void TearDown() override
    {
        CInstallLocationPanel::SetFreeSpaceQuery({});
        m_pages.clear();
        m_root->Uninitialize();
        m_root = nullptr;
        fs::remove_all(m_dir);
        VCtrl::UninitializeLibrary();
    }

    CInstallerVariable* Define(const char* name, const std::string& value)
    {
        // An existing variable is changed in place, so a pointer a test or a page already holds
        // sees the new value. Adding a second one of the same name would leave two entries for the
        // lookup to choose from.
        if (CInstallerVariable* existing = m_parser.FindVariable(SString(name)))
        {
            existing->SetValue(SString(value.c_str()));
            return existing;
        }
        m_parser.variables.AddObjectTyped(
            VFoundation::MakeRef<CInstallerVariable>(SString(name), SString(value.c_str())));
        return m_parser.FindVariable(SString(name));
    }
    // Sections go into the parser in call order, and the tests address them by that index. The
    // size is given in megabytes and stored in whole bytes. Call this before making a component
    // page, which builds its rows from the list.
    void AddSection(const char* name, double megabytes, bool optional, const char* description = "")
    {
        auto section = VFoundation::MakeRef<CInstallerSection>(SString(name), SString(description), optional);
        section->size = static_cast<int64_t>(megabytes * kMB);
        m_parser.sections.AddObjectTyped(section);
    }
    // The page at the wizard's page size inside the root.
    template <class Page>
    VObjectRef<Page> Show(VObjectRef<Page> page)
    {
        // The page becomes a child of the root, so clicks and timer passes sent through the root
        // can reach it. The extra reference in m_pages keeps it alive until TearDown, even when
        // the test makes several pages in a loop; they all cover the same rectangle.
        page->Init(0, TRect<int>(0, 0, kPageWidth, kPageHeight), m_root.get());
        m_pages.push_back(page);
        return page;
    }
    // The options string is the comma-separated text an install script would give the page.
    // Variables in it, such as $PRODUCT$, are looked up in the fixture's parser, so they must be
    // defined before this call.
    template <class Page>
    VObjectRef<Page> Make(const std::string& options)
    {
        return Show(VFoundation::MakeRef<Page>(SString(options.c_str()), &m_parser));
    }
    std::string Dir(const std::string& sub = "") const { return sub.empty() ? m_dir.string() : (m_dir / sub).string(); }
    static void Write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }
    // Typing into the path box and committing it, as the box's edit does.
    static void Type(CInstallLocationPanel& page, const std::string& text)
    {
        // The text and the event are two steps here. Tests that want the raw text in the box,
        // without the page's handling of a committed edit, call SetText alone.
        page.GetPathBox()->SetText(SString(text.c_str()));
        page.GetPathBox()->NotifyListeners(VCtrl::CtrlEvent::eValueChanged);
    }
    // Returns alerts alone, in the order they were raised since the last ClearCalls. Questions and
    // folder dialogs are recorded as other kinds and have to be checked separately.
    std::vector<std::string> AlertTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& call : m_dialogs.Calls(ScriptedDialogs::Kind::Alert)) texts.push_back(call.text);
        return texts;
    }

    CInstallScriptParser m_parser {"musician"};
    VObjectRef<VCtrl::CtrlRoot> m_root;
    std::vector<VObjectRef<IInstallerUIPanel>> m_pages;
    ScriptedDialogs m_dialogs;
    fs::path m_dir;
    double m_freeMB = 1000.0;
    std::vector<std::string> m_queried;
};

// --- Location pages ------------------------------------------------------------------

TEST_F(Pages, TheLocationPageShowsTheVariableNormalisesAndMeasuresTheNearestFolder)
{
    // The fields by position: the variable, the stage title, the heading, where the first path
    // comes from, the folder name to append and the required megabytes. Empty fields elsewhere in
    // these tests keep the later ones in place.
    auto page = Make<CInstallLocationPanel>("INSTALLDIR,Location,Choose a folder,UseValueInVariable,Product,500");
    const std::string applications = Dir("Applications");
    EXPECT_EQ(page->GetStageTitle().StdString(), "Location");
    EXPECT_EQ(Text(*page->GetHeadingLabel()), "Choose a folder");
    ASSERT_TRUE(page->WillShow());
    // The variable holds the Applications folder, and the page adds the folder name from its
    // options. Product doesn't exist on disk, which the measuring check further down depends on.
    EXPECT_EQ(page->GetPathBox()->GetText().StdString(), applications + "/Product");
    EXPECT_EQ(Text(*page->GetSizeLabel()), "Required: 500MB / Available: 1000MB");
    EXPECT_EQ(page->GetSizeLabel()->GetStyle().get(), GetLabelStyle(false).get());
    EXPECT_TRUE(page->GetSizeLabel()->IsVisible());
    EXPECT_EQ(m_queried.back(), applications) << "the missing Product folder is measured on its parent";

    // 400.5 is shown as 400MB, so the fraction is dropped and not rounded. It is below the
    // required 500, which also switches the line to the warning style. The label changes after
    // UpdateSizeLabel, since setting m_freeMB tells the page nothing.
    m_freeMB = 400.5;
    page->UpdateSizeLabel();
    EXPECT_EQ(Text(*page->GetSizeLabel()), "Required: 500MB / Available: 400MB");
    EXPECT_EQ(page->GetSizeLabel()->GetStyle().get(), GetWarningLabelStyle(true).get());

    // Typed text that Next never stored gives way to the variable's value.
    Type(*page, Dir("Elsewhere"));
    EXPECT_EQ(page->GetPathBox()->GetText().StdString(), Dir("Elsewhere") + "/Product");
    page->WillShow();
    EXPECT_EQ(page->GetPathBox()->GetText().StdString(), applications + "/Product");

    // Layout at the page's size: every edge follows the page.
    EXPECT_EQ(page->GetPathBox()->GetRect(), TRect<int>(0, 30, kPageWidth - 85, 20));
    EXPECT_EQ(page->GetBrowseButton()->GetRect(), TRect<int>(kPageWidth - 80, 30, 75, 20));
    EXPECT_EQ(page->GetSizeLabel()->GetRect(), TRect<int>(0, 60, kPageWidth, 20));
    EXPECT_EQ(page->GetBrowseButton()->GetText().StdString(), "Browse...");
    EXPECT_TRUE(page->GetBrowseButton()->IsMomentary());
}

TEST_F(Pages, PathsAreNormalisedAndSizesWrittenAsTheLineShowsThem)
{
    struct Case
    {
        const char* folderName;
        std::string typed;
        std::string shown;
    };
    const std::string apps = Dir("Applications");
    // The folder name is appended unless the path already ends in it. Without a folder name one
    // trailing separator is cut, slash or backslash, so "/ab//" keeps one. The three-character
    // "/a/" stays as typed while "/ab/" is cut. Empty text gives the bare name "Product" with no
    // separator before it.
    const Case cases[] = {
        {"Product", apps + "/Product", apps + "/Product"},
        {"Product", apps + "/", apps + "/Product"},
        {"Product", apps, apps + "/Product"},
        {"", "/a/", "/a/"},
        {"", "/ab/", "/ab"},
        {"", "/ab//", "/ab/"},
        {"", "abc\\", "abc"},
        {"Product", "", "Product"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        auto page = Make<CInstallLocationPanel>(std::string("INSTALLDIR,,,,") + c.folderName);
        Type(*page, c.typed);
        EXPECT_EQ(page->GetPathBox()->GetText().StdString(), c.shown);
        // The stored path must match the box, because the later checks work on the path and the
        // user sees the box.
        EXPECT_EQ(page->GetCurrentPath(), c.shown);
        EXPECT_FALSE(page->GetSizeLabel()->IsVisible()) << "no size, no line";
    }

    // Up to and including 1024 the text is whole megabytes with the fraction dropped, so 512.9
    // gives 512MB. Above that it is gigabytes with two decimals: 1025 / 1024 is 1.00 and 1536 /
    // 1024 is 1.50.
    const std::pair<double, const char*> sizes[] = {{1024, "1024MB"}, {1025, "1.00GB"}, {512.9, "512MB"},
                                                    {0, "0MB"},       {2048, "2.00GB"}, {1536, "1.50GB"}};
    for (const auto& [megabytes, text] : sizes) EXPECT_EQ(CInstallLocationPanel::SizeText(megabytes), text);

    // The walk: up to an existing folder, stopping at the root and at a
    // text without separator.
    EXPECT_EQ(CInstallLocationPanel::NearestExistingFolder(apps + "/a/b/c"), apps);
    EXPECT_EQ(CInstallLocationPanel::NearestExistingFolder("/NoSuchFolderHere"), "/");
    EXPECT_EQ(CInstallLocationPanel::NearestExistingFolder("nosuchrelative"), "nosuchrelative");
    EXPECT_EQ(CInstallLocationPanel::NearestExistingFolder(""), "");

    // Zero or a negative size: no line and no space check.
    for (const char* size : {"0", "-5", "", "$SIZE$"})
    {
        auto page = Make<CInstallLocationPanel>(std::string("INSTALLDIR,,,UseValueInVariable,,") + size);
        EXPECT_FALSE(page->GetSizeLabel()->IsVisible()) << size;
        EXPECT_FALSE(page->GetSizeLabel()->IsEnabled()) << size;
        // With no free space at all, any comparison against a required size would be at risk of
        // refusing; passing here shows the check is skipped. The value is put back for the next
        // round's page.
        m_freeMB = 0;
        EXPECT_TRUE(page->CanGoNext()) << size;
        m_freeMB = 1000;
    }
}

TEST_F(Pages, TheRootIsRefusedFromTypingAndFromTheFolderDialog)
{
    auto page = Make<CInstallLocationPanel>("INSTALLDIR,,Pick one,UseValueInVariable,Product");
    // Kept to show that a refused root restores the earlier path, rather than leaving the box
    // empty or at the root.
    const std::string before = page->GetPathBox()->GetText().StdString();
    for (const char* root : {"/", "c:\\"})
    {
        Type(*page, root);
        EXPECT_EQ(page->GetPathBox()->GetText().StdString(), before) << root;
    }

    // The dialog starts at the nearest existing folder and always shows its own message.
    m_dialogs.QueuePath("/");
    page->OnBrowse();
    EXPECT_EQ(page->GetPathBox()->GetText().StdString(), before);
    m_dialogs.QueuePath(""); // cancel
    page->OnBrowse();
    EXPECT_EQ(page->GetPathBox()->GetText().StdString(), before);
    fs::create_directories(m_dir / "Chosen");
    m_dialogs.QueuePath(Dir("Chosen"));
    // This time the dialog is opened by a click sent through the root, so the button's link to the
    // browse action is covered as well as the action itself.
    RootDriver drive(*m_root);
    drive.ClickOn(*page->GetBrowseButton());
    EXPECT_EQ(page->GetPathBox()->GetText().StdString(), Dir("Chosen") + "/Product");

    const auto folders = m_dialogs.Calls(ScriptedDialogs::Kind::ChooseDirectory);
    ASSERT_EQ(folders.size(), 3u);
    for (const auto& call : folders)
    {
        EXPECT_EQ(call.text, "Please choose the installation location");
        // The box holds Applications/Product, which is missing, so the dialog opens one level up.
        // The accepted folder came from the last call and so doesn't change the expected start of
        // any of them.
        EXPECT_EQ(call.startFolder, Dir("Applications"));
        EXPECT_TRUE(call.canCreateFolders);
    }
    const std::string refused = "Sorry, but you cannot install to the root of your system drive!";
    // Two alerts come from the typed roots and one from the dialog's. Cancel and the accepted
    // folder raise none.
    EXPECT_EQ(AlertTexts(), (std::vector<std::string> {refused, refused, refused}));
}

TEST_F(Pages, NextChecksInOrderAndCreatesTheFolderOnlyWhenAsked)
{
    CInstallerVariable* target = m_parser.FindVariable(SString("INSTALLDIR"));
    const std::string missing = Dir("Applications") + "/New/Deeper";
    // The page's own wording prints both sizes with two decimals. A script can replace the whole
    // text through the field after the size.
    const std::string noSpace =
        "The total size of this product is 500.00Mb, but you only have 100.00Mb on the specified disk";
    struct Case
    {
        const char* name;
        std::string options;
        std::string path;
        double freeMB;
        std::vector<int> answers;
        bool proceeds;
        std::vector<std::string> alerts;
        bool created;
    };
    const std::string sized = "INSTALLDIR,,,,,500";
    // The order of the rows matters. The declined folder must come before the accepted one, which
    // creates it on disk; the other way round the page would find the folder and ask nothing. The
    // last row stops at the space check, before the question, so nothing is made directly under
    // the root.
    const Case cases[] = {
        {"empty", sized, "  ", 1000, {}, false, {"You must specify a path to install to"}, false},
        {"a disk's root", sized, "/Volumes/Backup", 1000, {}, false,
         {"This is root volume of a drive. You cannot install here. Please select a folder to install to"}, false},
        {"a relative name", sized, "nowhere", 1000, {}, false,
         {"This is root volume of a drive. You cannot install here. Please select a folder to install to"}, false},
        {"too little space", sized, Dir("Applications"), 100, {}, false, {noSpace}, false},
        {"the script's own message", sized + ",Not enough room", Dir("Applications"), 100, {}, false,
         {"Not enough room"}, false},
        {"an existing folder", sized, Dir("Applications"), 1000, {}, true, {}, false},
        {"under a volume is no root", "INSTALLDIR", "/Volumes/Backup/Apps", 1000, {VCtrl::FileDialog::kNo}, false, {},
         false},
        {"a missing folder, declined", sized, missing, 1000, {1}, false, {}, false},
        {"a missing folder, accepted", sized, missing, 1000, {0}, true, {}, true},
        {"directly under the root is measured there", "INSTALLDIR,,,,,500", "/WizardPagesNoSuchFolder", 100, {},
         false, {noSpace}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A marker value, so the check after CanGoNext can tell a refused page, which must leave
        // the variable alone, from one that stored its path.
        target->SetValue(SString("unchanged"));
        m_dialogs.ClearCalls();
        m_freeMB = c.freeMB;
        auto page = Make<CInstallLocationPanel>(c.options);
        // No change event is sent, so the text isn't committed as Type would do it, and the path
        // reaches the checks as the row gives it.
        page->GetPathBox()->SetText(SString(c.path.c_str()));
        // Answers are button positions: 0 is OK and creates the folder, 1 is Cancel and keeps the
        // user on the page.
        for (int answer : c.answers) m_dialogs.QueueAnswer(answer);
        EXPECT_EQ(page->CanGoNext(), c.proceeds);
        EXPECT_EQ(AlertTexts(), c.alerts);
        EXPECT_EQ(target->value.StdString(), c.proceeds ? c.path : "unchanged");
        // Looks at the disk itself: a path may exist afterwards if the row created it or if it is
        // the Applications folder from SetUp.
        EXPECT_EQ(fs::is_directory(c.path), c.created || c.path == Dir("Applications"));
        const auto questions = m_dialogs.Calls(ScriptedDialogs::Kind::Question);
        // A row with an answer expects exactly one question, and a row without one expects none.
        // This shows that the earlier checks end the sequence before the page offers to create
        // anything.
        if (!c.answers.empty())
        {
            ASSERT_EQ(questions.size(), 1u);
            EXPECT_EQ(questions[0].title, "Confirm");
            EXPECT_EQ(questions[0].text, "The folder you have selected to install to doesn't exist.\nWould you like "
                                         "to create this folder?");
            EXPECT_EQ(questions[0].buttons, (std::vector<std::string> {"OK", "Cancel"}));
        }
        else
            EXPECT_TRUE(questions.empty());
    }
    // Both levels were missing, so both were created by the page and both must be open for reading
    // by everyone, whatever the umask of the process.
    const auto mode = fs::status(missing).permissions();
    EXPECT_EQ(mode & fs::perms::all, fs::perms(0755));
    EXPECT_EQ(fs::status(Dir("Applications") + "/New").permissions() & fs::perms::all, fs::perms(0755));
}

TEST_F(Pages, AsRootTheNewFolderGoesToTheInstallingUserAndTheParentIsLeftAlone)
{
    // Giving a folder to another user needs root, so an ordinary run skips the test instead of
    // failing it.
    if (::geteuid() != 0 || !::getpwnam("nobody")) GTEST_SKIP() << "needs root and the user nobody";
    const passwd* nobody = ::getpwnam("nobody");
    // UNAME is the variable the page takes the new owner from.
    Define("UNAME", "nobody");
    // 0750 differs from the 0755 given to new folders. Had the parent been 0755 already, a page
    // that wrongly changed its mode would go unnoticed.
    fs::permissions(Dir("Applications"), fs::perms(0750));
    struct stat parentBefore {};
    ASSERT_EQ(::stat(Dir("Applications").c_str(), &parentBefore), 0);
    auto page = Make<CInstallLocationPanel>("INSTALLDIR");
    const std::string path = Dir("Applications") + "/Kit/Samples";
    page->GetPathBox()->SetText(SString(path.c_str()));
    m_dialogs.QueueAnswer(0);
    ASSERT_TRUE(page->CanGoNext());
    // Both created levels are checked, since handing over just the deepest one would leave Kit
    // owned by root.
    for (const std::string& made : {Dir("Applications") + "/Kit", path})
    {
        struct stat st {};
        ASSERT_EQ(::stat(made.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, nobody->pw_uid) << made;
        // The mask 07777 also covers the set-id and sticky bits, which must be clear.
        EXPECT_EQ(st.st_mode & 07777, 0755u) << made;
    }
    struct stat parentAfter {};
    ASSERT_EQ(::stat(Dir("Applications").c_str(), &parentAfter), 0);
    EXPECT_EQ(parentAfter.st_uid, parentBefore.st_uid);
    EXPECT_EQ(parentAfter.st_mode, parentBefore.st_mode);
}

TEST_F(Pages, ALocationPageWithoutAVariableCannotBeMade)
{
    // Builds the page directly and not through Make, because the constructor itself throws and no
    // Init is wanted. The result is the exception's text, or "made" when nothing was thrown, so
    // both outcomes compare as strings.
    const auto message = [](const std::string& options, CInstallScriptParser* parser) -> std::string {
        try
        {
            CInstallLocationPanel page(SString(options.c_str()), parser);
        }
        catch (const VFoundation::VException& e)
        {
            return e.Text().StdString();
        }
        return "made";
    };
    EXPECT_EQ(message("", &m_parser), "InstallLocationViews must name the variable to install into");
    // The first field is a single blank, which counts as no name, even though a title follows it.
    EXPECT_EQ(message(" , Title", &m_parser), "InstallLocationViews must name the variable to install into");
    const std::string null = "Variable to write install location to is NULL! Cannot continue without a valid variable name";
    // A name the parser doesn't know and a missing parser end in the same message, as neither
    // yields a variable to write to.
    EXPECT_EQ(message("NOSUCH", &m_parser), null);
    EXPECT_EQ(message("INSTALLDIR", nullptr), null);
    EXPECT_EQ(message("INSTALLDIR", &m_parser), "made");
}

TEST_F(Pages, TheMultiPageAsksAboutTheSecondSizeAfterTheLocationChecks)
{
    // 1500 lies between the two sizes: the first, 500, fits and passes silently, while the second,
    // 2000, doesn't and leads to a question. Unlike the first size, the second can be overridden
    // with Yes.
    m_freeMB = 1500;
    for (int answer : {VCtrl::FileDialog::kYes, VCtrl::FileDialog::kNo})
    {
        SCOPED_TRACE(answer);
        // Calls from the previous round are dropped, so exactly one question is expected in each.
        m_dialogs.ClearCalls();
        auto page = Make<CMultiInstallLocationPanel>("INSTALLDIR,,,UseValueInVariable,,500,,2000");
        page->WillShow();
        EXPECT_DOUBLE_EQ(page->GetSecondSize(), 2000.0);
        m_dialogs.QueueAnswer(answer);
        EXPECT_EQ(page->CanGoNext(), answer == VCtrl::FileDialog::kYes);
        const auto questions = m_dialogs.Calls(ScriptedDialogs::Kind::Question);
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0].text,
                  "The total size of this product is 2000.00Mb, but you only have 1500.00Mb on the specified disk");
        EXPECT_EQ(questions[0].buttons, (std::vector<std::string> {"Yes", "No"}));
    }
    // The location checks come first: too little for the first size, no question.
    m_dialogs.ClearCalls();
    // Now even the first size doesn't fit, so the page refuses with the location page's alert and
    // doesn't reach the second size.
    m_freeMB = 100;
    auto page = Make<CMultiInstallLocationPanel>("INSTALLDIR,,,UseValueInVariable,,500,,2000,Skip the extras?");
    page->WillShow();
    EXPECT_FALSE(page->CanGoNext());
    EXPECT_TRUE(m_dialogs.Calls(ScriptedDialogs::Kind::Question).empty());
    // 1000 covers 500 but not 2000, so the question comes back, this time with the text from the
    // option after the second size.
    m_freeMB = 1000;
    m_dialogs.QueueAnswer(VCtrl::FileDialog::kNo);
    EXPECT_FALSE(page->CanGoNext());
    EXPECT_EQ(m_dialogs.Calls(ScriptedDialogs::Kind::Question).at(0).text, "Skip the extras?");
}

TEST_F(Pages, TheSizePageListsSizeFilesReadsTheChosenOneAndStoresItsPath)
{
    // The folder mixes what must be listed with what must not: two size files, a subfolder, a file
    // with another extension and a hidden size file. Three entries remain, and files appear
    // without their extension.
    const fs::path sizes = m_dir / "sizes";
    fs::create_directories(sizes / "Extras");
    // The first line of a size file is the required size and the second, if there is one, the
    // second size, both in megabytes.
    Write(sizes / "Full.size", "700\n2000\n");
    Write(sizes / "Basic.size", "300");
    Write(sizes / "notes.txt", "not a size");
    Write(sizes / ".Hidden.size", "1");
    CInstallerVariable* sizeFile = Define("SIZEFILE", "none");
    m_freeMB = 1000;
    // The options end with the folder of size files, the entry to choose at first, the label
    // beside the popup and the variable that receives the chosen file's path.
    auto page = Make<CInstallSizePanel>("INSTALLDIR,,,UseValueInVariable,,,,,," + sizes.string() +
                                        ",Basic,Pick a variant,SIZEFILE");
    auto* popup = page->GetSizePopup();
    ASSERT_EQ(popup->GetItemCount(), 3u);
    EXPECT_EQ(popup->GetItemTitle(0).StdString(), "Extras") << "folders first";
    EXPECT_EQ(popup->GetItemTitle(1).StdString(), "Basic");
    EXPECT_EQ(popup->GetItemTitle(2).StdString(), "Full");
    // Basic is at position 1, so this comes from the option and not from taking the first entry.
    EXPECT_EQ(popup->GetTitleOfSelectedItem().StdString(), "Basic");
    EXPECT_EQ(Text(*page->GetSizeChoiceLabel()), "Pick a variant");
    EXPECT_EQ(popup->ID(), 666);
    EXPECT_EQ(popup->GetRect(), TRect<int>(10, 113, 200, 23));

    page->WillShow();
    EXPECT_DOUBLE_EQ(page->GetRequiredSize(), 300.0);
    EXPECT_DOUBLE_EQ(page->GetSecondSize(), 0.0) << "one line: no second size";
    EXPECT_EQ(Text(*page->GetSizeLabel()), "Required: 300MB / Available: 1000MB");

    // Setting the value moves the selection to Full, and the event makes the page read that file.
    popup->SetValue(2);
    popup->NotifyListeners(VCtrl::CtrlEvent::eValueChanged);
    EXPECT_DOUBLE_EQ(page->GetRequiredSize(), 700.0);
    EXPECT_DOUBLE_EQ(page->GetSecondSize(), 2000.0);
    // 700 fits into 1000 but 2000 doesn't, so Next asks once and needs this answer.
    m_dialogs.QueueAnswer(VCtrl::FileDialog::kYes);
    EXPECT_TRUE(page->CanGoNext());
    // The full path with its extension is stored, not the title shown in the popup.
    EXPECT_EQ(sizeFile->value.StdString(), (sizes / "Full.size").string());

    // A choice whose file does not open leaves the sizes.
    popup->SetValue(0);
    popup->NotifyListeners(VCtrl::CtrlEvent::eValueChanged);
    EXPECT_DOUBLE_EQ(page->GetRequiredSize(), 700.0);
}

// --- Components ----------------------------------------------------------------------

TEST_F(Pages, ComponentsShowOneRowPerOptionalSectionAndCountWhatRuns)
{
    AddSection("Engine", 300, false);
    AddSection("Library", 500, false);
    AddSection("Extra kits", 700, true, "More kits in $INSTALLDIR$");
    AddSection("Manual", 0.5, true, "");
    // Sections start out selected, so Manual has to be switched off to give the page one row
    // without a tick. Its index is 3 because required sections count too, while its row is 1.
    m_parser.sections[3]->selected = false;
    auto page = Make<CInstallSectionPanel>("Pick the kits,Kits");
    EXPECT_EQ(page->GetStageTitle().StdString(), "Kits");
    EXPECT_EQ(Text(*page->GetHeadingLabel()), "Pick the kits");
    ASSERT_EQ(page->GetRowCount(), 2u);
    EXPECT_EQ(page->GetNameCell(0)->GetText().StdString(), "Extra kits");
    EXPECT_EQ(page->GetNameCell(1)->GetText().StdString(), "Manual");
    EXPECT_EQ(page->GetTable()->ID(), 64);
    EXPECT_EQ(page->GetTable()->GetRect(), TRect<int>(0, 30, kPageWidth - 160, kPageHeight - 60));
    const auto nameWidth = [&page] { return page->GetTable()->GetColumnAt(1)->Width(); };
    EXPECT_EQ(page->GetTable()->GetColumnAt(0)->Width(), 20);
    // 500 less the 160 kept free at the right and the 20 of the tick column leaves 320; at a page
    // width of 700 it is 520.
    EXPECT_EQ(nameWidth(), kPageWidth - 160 - 20);
    page->SetRect(0, 0, 700, kPageHeight);
    EXPECT_EQ(nameWidth(), 700 - 160 - 20) << "the name column takes what the box leaves";
    // Back to the normal size, so the clicks and the fixed pointer position further down meet the
    // layout they were written for.
    page->SetRect(0, 0, kPageWidth, kPageHeight);
    // The required sections count as well: 300 + 500 + 700 is 1500, and 1500 / 1024 is 1.46.
    // Manual is off and adds nothing.
    EXPECT_EQ(Text(*page->GetSizeLabel()), "Components Size: 1.46GB");

    RootDriver drive(*m_root);
    // Row 0 is section 2, as the two required sections have no row. The click must reach the
    // parser's section, the tick and the size line together.
    drive.ClickOn(*page->GetCheckBox(0));
    EXPECT_FALSE(m_parser.sections[2]->selected);
    EXPECT_FALSE(page->GetCheckBox(0)->BoolValue());
    EXPECT_EQ(Text(*page->GetSizeLabel()), "Components Size: 800MB");
    drive.ClickOn(*page->GetCheckBox(1));
    EXPECT_EQ(Text(*page->GetSizeLabel()), "Components Size: 801MB") << "800.5 MB rounded up";
    // Takes Manual off again, so the checks that follow start from the earlier state.
    drive.ClickOn(*page->GetCheckBox(1));
    // A press on the name is a click on the box.
    drive.ClickOn(*page->GetNameCell(0));
    EXPECT_TRUE(m_parser.sections[2]->selected);
    EXPECT_TRUE(page->GetCheckBox(0)->BoolValue());
    EXPECT_TRUE(m_parser.sections[0]->selected) << "required sections are never touched";

    // Descriptions under the pointer, the default line after.
    drive.MoveTo(*page->GetNameCell(0));
    // The variable in the description is replaced by its value when shown.
    ASSERT_EQ(page->GetDescriptionBox()->GetLabel()->GetItemCount(), 1u);
    EXPECT_EQ(page->GetDescriptionBox()->GetLabel()->GetStringAtIndex(0).StdString(),
              "More kits in " + Dir("Applications"));
    // This point lies right of the table, inside the description box, so no row is under the
    // pointer.
    drive.Move({kPageWidth - 10, kPageHeight - 40});
    EXPECT_EQ(page->GetDescriptionBox()->GetLabel()->GetStringAtIndex(0).StdString(),
              CInstallSectionPanel::kDefaultDescription);
    // A row whose section has no description shows an empty line, not the default one. Showing the
    // page again brings the default back.
    drive.MoveTo(*page->GetCheckBox(1));
    EXPECT_EQ(page->GetDescriptionBox()->GetLabel()->GetStringAtIndex(0).StdString(), "");
    EXPECT_TRUE(page->Shown());
    EXPECT_EQ(page->GetDescriptionBox()->GetLabel()->GetStringAtIndex(0).StdString(),
              CInstallSectionPanel::kDefaultDescription);
}

TEST_F(Pages, TheSizeLineRoundsUpToAThousandMegabytesAndNoSizeHidesIt)
{
    struct Case
    {
        double megabytes;
        const char* options;
        const char* text;
        bool visible;
    };
    // Here the change to gigabytes comes above 1000, not above 1024 as on the location page, and
    // megabytes are rounded up: 999.2 gives 1000MB, while 1000.5 / 1024 gives 0.98GB. The option
    // that hides the line is matched with its exact capitals, and the text is still kept up to
    // date while hidden.
    const Case cases[] = {
        {1000, "", "Components Size: 1000MB", true},      {999.2, "", "Components Size: 1000MB", true},
        {1000.5, "", "Components Size: 0.98GB", true},    {0, "", "Components Size: 0MB", true},
        {10, ",,No-Size", "Components Size: 10MB", false}, {10, ",,no-size", "Components Size: 10MB", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // The list is emptied so that the total is this round's section alone.
        m_parser.sections.RemoveAllObjects();
        AddSection("Core", c.megabytes, false);
        auto page = Make<CInstallSectionPanel>(c.options);
        EXPECT_EQ(Text(*page->GetSizeLabel()), c.text);
        EXPECT_EQ(page->GetSizeLabel()->IsVisible(), c.visible);
        EXPECT_EQ(page->GetRowCount(), 0u);
    }
    // Without a parser there is no section list to show, and the constructor throws a standard
    // exception rather than the library's own.
    EXPECT_THROW(CInstallSectionPanel(SString("x"), nullptr), std::runtime_error);
}

TEST_F(Pages, AnExclusiveGroupKeepsOneMemberChosenAndRebuildsItsRows)
{
    AddSection("Core", 10, false);
    AddSection("A", 100, true);
    AddSection("B", 200, true);
    AddSection("C", 300, true);
    // The group is a list of section names in the parser, so it must be filled before the page is
    // made. C stays out of it to show ordinary toggling beside the group.
    m_parser.exclusiveNames.AddObjectTyped(VFoundation::MakeRef<VFoundation::VString>("A"));
    m_parser.exclusiveNames.AddObjectTyped(VFoundation::MakeRef<VFoundation::VString>("B"));
    auto page = Make<CInstallSectionPanel>("");
    // One digit per section in the parser, the required Core included. The next helper gives one
    // digit per row, so its strings are one shorter.
    const auto chosen = [this] {
        std::string flags;
        for (const auto& section : m_parser.sections) flags += section->selected ? '1' : '0';
        return flags;
    };
    const auto ticks = [&page] {
        std::string flags;
        for (size_t row = 0; row < page->GetRowCount(); ++row) flags += page->GetCheckBox(row)->BoolValue() ? '1' : '0';
        return flags;
    };
    // All sections began selected. Making the page keeps A, the first of the group, and drops B; C
    // isn't affected.
    EXPECT_EQ(chosen(), "1101");
    EXPECT_EQ(ticks(), "101");
    RootDriver drive(*m_root);
    // Choosing B takes A off in the same click, in the sections as well as in the ticks.
    drive.ClickOn(*page->GetCheckBox(1));
    EXPECT_EQ(chosen(), "1011");
    EXPECT_EQ(ticks(), "011");
    drive.ClickOn(*page->GetCheckBox(1));
    EXPECT_EQ(chosen(), "1011") << "the chosen member stays chosen";
    EXPECT_EQ(ticks(), "011");
    drive.ClickOn(*page->GetNameCell(0));
    EXPECT_EQ(ticks(), "101");
    drive.ClickOn(*page->GetCheckBox(2));
    EXPECT_EQ(chosen(), "1100") << "outside the group a click toggles";
    // Three cells per column, one per row: rebuilding after the clicks replaced the old cells
    // rather than adding to them.
    EXPECT_EQ(page->GetTable()->GetColumnAt(0)->GetChildCtrlArray()->Count(), 3u);
    EXPECT_EQ(page->GetTable()->GetColumnAt(1)->GetChildCtrlArray()->Count(), 3u);
}

// --- Progress ------------------------------------------------------------------------

class ProgressPage : public Pages
{
protected:
    // Writes two real pictures out of name order and with mixed case in the extension, plus a
    // folder that is named like a picture and a text file. A correct scan finds exactly two
    // slides, a.PNG before b.png.
    void WriteSlides(const fs::path& folder)
    {
        fs::create_directories(folder / "sub.png");
        const uint32_t colours[] = {0xFFCC3333u, 0xFF3366CCu};
        const char* names[] = {"b.png", "a.PNG"};
        for (int i = 0; i < 2; ++i)
        {
            auto image = VFoundation::MakeRef<VCtrl::VImage>(40u, 30u);
            image->FillRect(0, 0, 40, 30, colours[i]);
            // A failed ASSERT leaves just this helper, and the calling test goes on. The slide
            // count checked there then shows the loss.
            ASSERT_TRUE(VCtrl::VImage::SaveImage(SString((folder / names[i]).string().c_str()), image));
        }
        Write(folder / "notes.txt", "no slide");
    }
};

TEST_F(ProgressPage, SlidesAreSortedAndChangeAfterTheCountdown)
{
    const fs::path slides = m_dir / "slides";
    WriteSlides(slides);
    struct Case
    {
        const char* interval;
        int ticks;
        int index;
    };
    // 40 ticks to the first change whatever the interval, then
    // ceil(interval / 25) ticks, every tick below 25.
    const Case cases[] = {{"1000", 39, 0}, {"1000", 40, 1}, {"1000", 79, 1}, {"1000", 80, 0}, {"100", 43, 1},
                          {"100", 44, 0},  {"0", 41, 0},    {"-5", 42, 1},   {"60", 42, 1},   {"60", 43, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.interval) + " after " + std::to_string(c.ticks));
        auto page = Make<CInstallProcessPanel>(slides.string() + "," + c.interval);
        ASSERT_EQ(page->GetSlides().size(), 2u);
        EXPECT_EQ(page->GetSlides()[0]->GetName().GetLastPathComponent().StdString(), "a.PNG");
        // The first slide is in the view from the start, before any tick has run.
        EXPECT_EQ(page->GetSlideView()->GetImage().get(), page->GetSlides()[0].get());
        EXPECT_TRUE(page->ATC_IsPaused()) << "until first shown";
        EXPECT_TRUE(page->Shown());
        EXPECT_FALSE(page->ATC_IsPaused());
        // Ticks are called by hand, so the result depends on their number and not on real time.
        for (int i = 0; i < c.ticks; ++i) page->ATC_Tick();
        EXPECT_EQ(page->GetSlideIndex(), c.index);
        EXPECT_EQ(page->GetSlideView()->GetImage().get(), page->GetSlides()[c.index].get());
    }
}

TEST_F(ProgressPage, TheToolkitsTimerDrivesTheShowOnlyOnceThePageWasShown)
{
    const fs::path slides = m_dir / "slides";
    WriteSlides(slides);
    Define("SLIDES", slides.string());
    // The folder comes from a variable, and the interval is left out, so the default applies.
    auto page = Make<CInstallProcessPanel>("$SLIDES$");
    RootDriver drive(*m_root);
    // Sixty passes are more than the 40 of the first countdown. If they counted while paused, the
    // slide would already have changed or would change too early below.
    drive.Pump(60);
    EXPECT_EQ(page->GetSlideIndex(), 0) << "paused until shown";
    page->Shown();
    // 39 passes and then one more pin the change to the fortieth exactly.
    drive.Pump(39);
    EXPECT_EQ(page->GetSlideIndex(), 0);
    drive.Pump(1);
    EXPECT_EQ(page->GetSlideIndex(), 1) << "every pass of the timer is a tick";
    EXPECT_TRUE(page->WillShow());
    EXPECT_TRUE(page->CanGoNext());
}

TEST_F(ProgressPage, WithoutSlidesTheBarStillFollowsTheInstall)
{
    // Three ways to have no slides: no folder given, a folder that doesn't exist, and one that
    // exists but is empty.
    for (const std::string& options : {std::string(""), Dir("missing"), Dir("Applications")})
    {
        SCOPED_TRACE(options);
        auto page = Make<CInstallProcessPanel>(options);
        EXPECT_TRUE(page->GetSlides().empty());
        EXPECT_EQ(page->GetSlideInterval(), 1000);
        page->Shown();
        // A hundred ticks go well past the first change, so an index step over an empty list would
        // show up here.
        for (int i = 0; i < 100; ++i) page->ATC_Tick();
        EXPECT_EQ(page->GetSlideIndex(), 0);
        page->SetProgress(0.5f);
        EXPECT_FLOAT_EQ(page->GetProgressBar()->GetValue(), 0.5f);
        // Values above 1 are held at 1.
        page->SetProgress(1.5f);
        EXPECT_FLOAT_EQ(page->GetProgressBar()->GetValue(), 1.0f);
        EXPECT_EQ(page->GetStageTitle().StdString(), "Install");
        EXPECT_EQ(page->GetProgressBar()->GetRect(), TRect<int>(0, kPageHeight - 30, kPageWidth, 20));
        EXPECT_EQ(page->GetSlideView()->GetRect(), TRect<int>(0, 0, kPageWidth, kPageHeight - 40));
    }
    // One slide: the tick runs and the same picture stays.
    const fs::path one = m_dir / "one";
    fs::create_directories(one);
    auto image = VFoundation::MakeRef<VCtrl::VImage>(8u, 8u);
    image->FillRect(0, 0, 8, 8, 0xFF00FF00u);
    ASSERT_TRUE(VCtrl::VImage::SaveImage(SString((one / "only.png").string().c_str()), image));
    // An interval of 25 is one tick, so from tick 40 on each tick moves to the next slide, which
    // is the same one again.
    auto page = Make<CInstallProcessPanel>(one.string() + ",25");
    page->Shown();
    for (int i = 0; i < 45; ++i) page->ATC_Tick();
    EXPECT_EQ(page->GetSlideIndex(), 0);
    EXPECT_EQ(page->GetSlideView()->GetImage().get(), page->GetSlides()[0].get());
}

// --- Document and licence ------------------------------------------------------------

TEST_F(Pages, TheDocumentPageFillsItsLabelsAndLoadsAnExistingFile)
{
    Write(m_dir / "readme.txt", "Welcome to the kit.\nSecond line.\n");
    struct Case
    {
        std::string options;
        const char* stage;
        const char* title;
        const char* subtitle;
        const char* footer;
        size_t lines;
    };
    // Fields are trimmed, and splitting comes before replacement: $comma$ becomes a comma inside
    // the title, where a plain one would have started the next field. The file is the fifth field,
    // anything after it is ignored, and a missing file leaves the box empty. Its two lines count
    // as two, as the final line break adds no third.
    const Case cases[] = {
        {"Welcome,Hello,,Please read", "Welcome", "Hello", "", "Please read", 0},
        {",", "", "", "", "", 0},
        {" Read me , $comma$Top, Sub, Foot, " + Dir("readme.txt") + ", ignored", "Read me", ",Top", "Sub", "Foot", 2},
        {"Read me,a,b,c," + Dir("missing.txt"), "Read me", "a", "b", "c", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.options);
        auto page = Make<CDocumentViewPanel>(c.options);
        EXPECT_EQ(page->GetStageTitle().StdString(), c.stage);
        EXPECT_EQ(Text(*page->GetTitleLabel()), c.title);
        EXPECT_EQ(Text(*page->GetSubtitleLabel()), c.subtitle);
        EXPECT_EQ(Text(*page->GetFooterLabel()), c.footer);
        EXPECT_EQ(page->GetTextBox()->GetLabel()->GetItemCount(), c.lines);
        EXPECT_TRUE(page->CanGoNext());
    }
    // An empty string is refused although a single comma isn't: the comma gives empty fields, the
    // empty string gives none. ADD_FAILURE reports the case in which nothing is thrown.
    try
    {
        CDocumentViewPanel page(SString(""), &m_parser);
        ADD_FAILURE() << "made";
    }
    catch (const VFoundation::VException& e)
    {
        EXPECT_EQ(e.Text().StdString(), "DocumentViewPanels must have at least a title in their options");
    }
}

TEST_F(Pages, NextOnTheLicenceWaitsForTheBoxOrItsLabel)
{
    Write(m_dir / "licence.txt", "Terms one.\nTerms two.\nTerms three.\n");
    // Unlike the document page, this one doesn't trim the path, so the name with a space at its
    // end finds no file.
    auto spaced = Make<CLicenceViewPanel>(Dir("licence.txt") + " ,rest");
    EXPECT_EQ(spaced->GetTextBox()->GetLabel()->GetItemCount(), 0u) << "the space belongs to the path";

    for (bool byLabel : {false, true})
    {
        SCOPED_TRACE(byLabel ? "label" : "box");
        m_dialogs.ClearCalls();
        auto page = Make<CLicenceViewPanel>(Dir("licence.txt") + ",ignored");
        EXPECT_EQ(page->GetStageTitle().StdString(), "License Agreement");
        EXPECT_EQ(page->GetTextBox()->GetLabel()->GetItemCount(), 3u);
        // The refusal raises the alert, and the checks after agreement rely on this being the one
        // call recorded in the round.
        EXPECT_FALSE(page->CanGoNext());
        EXPECT_EQ(AlertTexts(), (std::vector<std::string> {CLicenceViewPanel::kMustAgreeText}));
        EXPECT_EQ(m_dialogs.Calls(ScriptedDialogs::Kind::Alert)[0].title, "ALERT!");

        int changes = 0;
        // Counts change events, to tell a click on the box, which sends one, from a click on its
        // label, which sets the value without any. Code that waits for the event won't hear of
        // agreement given through the label.
        page->GetAgreementBox()->SetListener(VCtrl::CtrlEvent::eValueChanged,
                                             [&changes](const VCtrl::CtrlEvent&) { ++changes; });
        RootDriver drive(*m_root);
        // Both sides are cast to the common base, because the conditional expression needs one
        // type.
        drive.ClickOn(byLabel ? static_cast<VCtrl::Ctrl&>(*page->GetAgreementLabel())
                              : static_cast<VCtrl::Ctrl&>(*page->GetAgreementBox()));
        EXPECT_TRUE(page->GetAgreementBox()->BoolValue());
        EXPECT_EQ(changes, byLabel ? 0 : 1) << "the label flips the box quietly";
        EXPECT_TRUE(page->CanGoNext());
        // Back and Next again: still agreed, no second question.
        EXPECT_TRUE(page->WillShow());
        EXPECT_TRUE(page->CanGoNext());
        EXPECT_EQ(m_dialogs.Calls(ScriptedDialogs::Kind::Alert).size(), 1u);
    }
}

// --- Completion, image, exit -----------------------------------------------------------

TEST_F(Pages, TheCompletionPageShowsEachOutcome)
{
    struct Case
    {
        int outcome;
        const char* message;
        bool reboot;
        bool warning;
        bool tick;
    };
    // Outcomes combine two facts: 2 and 3 mean failure, and 1 and 3 ask for a reboot. A failure
    // replaces the script's own message with the fixed text, uses the warning style and hides the
    // tick.
    const Case cases[] = {{0, "Kit installed", false, false, true},
                          {1, "Kit installed", true, false, true},
                          {2, CCompletionViewPanel::kFailedText, false, true, false},
                          {3, CCompletionViewPanel::kFailedText, true, true, false}};
    Define("PRODUCT", "Kit");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.outcome);
        auto page = Make<CCompletionViewPanel>("$PRODUCT$ installed");
        EXPECT_EQ(Text(*page->GetMessageLabel()), "") << "empty until told";
        page->SetResult(c.outcome);
        EXPECT_EQ(Text(*page->GetMessageLabel()), c.message);
        EXPECT_EQ(page->GetRebootLabel()->IsVisible(), c.reboot);
        // The reboot text is there in each outcome; what changes is its visibility.
        EXPECT_EQ(Text(*page->GetRebootLabel()), "Please now reboot your machine");
        EXPECT_EQ(page->GetMessageLabel()->GetStyle().get(),
                  (c.warning ? GetCAWarningLabelStyle(true) : GetCenterLabelStyle(true)).get());
        EXPECT_EQ(page->GetTick()->IsVisible(), c.tick);
        // The tick's value stays true even when it is hidden, so failure has to be read from its
        // visibility. It is disabled, so a click can't clear it.
        EXPECT_TRUE(page->GetTick()->BoolValue());
        EXPECT_FALSE(page->GetTick()->IsEnabled());
        // A square of 150 centred on the page: at 500 by 330 it starts at 175, 90.
        EXPECT_EQ(page->GetTick()->GetRect(), TRect<int>(kPageWidth / 2 - 75, kPageHeight / 2 - 75, 150, 150));
        EXPECT_EQ(page->GetStageTitle().StdString(), "Complete");
    }
    // The word "Blah", an empty string and plain blanks all count as no message and give the
    // default text.
    for (const char* options : {"Blah", "", "  "})
    {
        auto page = Make<CCompletionViewPanel>(options);
        EXPECT_EQ(page->GetMessageText(), "The installation has completed successfully") << options;
    }
    auto page = Make<CCompletionViewPanel>("");
    page->SetRect(0, 0, 600, 400);
    EXPECT_EQ(page->GetTick()->GetRect(), TRect<int>(225, 125, 150, 150)) << "centred at any size";
}

TEST_F(Pages, TheImageAndExitPagesAnswerTrueToEverything)
{
    auto picture = VFoundation::MakeRef<VCtrl::VImage>(20u, 10u);
    picture->FillRect(0, 0, 20, 10, 0xFF336699u);
    ASSERT_TRUE(VCtrl::VImage::SaveImage(SString(Dir("end.png").c_str()), picture));
    auto shown = Make<CImageViewPanel>(" Finished , " + Dir("end.png"));
    EXPECT_EQ(shown->GetStageTitle().StdString(), "Finished");
    ASSERT_TRUE(shown->GetImageView()->GetImage());
    EXPECT_EQ(shown->GetImageView()->GetImage()->GetWidth(), 20u);
    // The view fills the page, although the picture is just 20 by 10.
    EXPECT_EQ(shown->GetImageView()->GetRect(), TRect<int>(0, 0, kPageWidth, kPageHeight));

    // A picture that can't be loaded leaves the view without an image, but the page still works
    // and lets the user go on.
    auto missing = Make<CImageViewPanel>("Done," + Dir("missing.png"));
    EXPECT_EQ(missing->GetStageTitle().StdString(), "Done");
    EXPECT_FALSE(missing->GetImageView()->GetImage());
    auto exit = Show(VFoundation::MakeRef<CExitPanel>());
    for (IInstallerUIPanel* page : {static_cast<IInstallerUIPanel*>(shown.get()),
                                    static_cast<IInstallerUIPanel*>(missing.get()),
                                    static_cast<IInstallerUIPanel*>(exit.get())})
    {
        EXPECT_TRUE(page->WillShow());
        EXPECT_TRUE(page->Shown());
        EXPECT_TRUE(page->CanGoNext());
    }
    EXPECT_EQ(exit->GetStageTitle().StdString(), "Complete");
    // The child array may be null when a control has no children, so it is tested before it is
    // counted.
    EXPECT_FALSE(exit->GetChildCtrlArray() && exit->GetChildCtrlArray()->Count() > 0);
}

TEST_F(Pages, EveryControlWearsTheInstallersNamedStyle)
{
    Write(m_dir / "text.txt", "text");
    AddSection("Core", 1, false);
    auto location = Make<CInstallLocationPanel>("INSTALLDIR");
    auto components = Make<CInstallSectionPanel>("");
    auto progress = Make<CInstallProcessPanel>("");
    auto document = Make<CDocumentViewPanel>("Read me");
    auto licence = Make<CLicenceViewPanel>(Dir("text.txt"));
    auto completion = Make<CCompletionViewPanel>("");
    // Pairs a control with the named style it should use. The table covers each page type made
    // above, and its name appears in the message when a check fails.
    struct Case
    {
        const char* what;
        VCtrl::Ctrl* control;
        InstallerStyleRef style;
    };
    const Case cases[] = {
        {"browse button", location->GetBrowseButton(), GetButtonStyle()},
        {"path box", location->GetPathBox(), GetTextBoxStyle()},
        {"location heading", location->GetHeadingLabel(), GetLabelStyle(true)},
        {"size line", location->GetSizeLabel(), GetLabelStyle(false)},
        {"components heading", components->GetHeadingLabel(), GetLabelStyle(true)},
        {"components size", components->GetSizeLabel(), GetSmallLabelStyle()},
        {"description", components->GetDescriptionBox(), GetListBoxStyle()},
        {"slides", progress->GetSlideView(), GetSlideShowStyle()},
        {"progress bar", progress->GetProgressBar(), GetProgressBarStyle()},
        {"document title", document->GetTitleLabel(), GetLabelStyle(true)},
        {"document subtitle", document->GetSubtitleLabel(), GetLabelStyle(false)},
        {"document footer", document->GetFooterLabel(), GetLabelStyle(false)},
        {"document text", document->GetTextBox(), GetListBoxStyle()},
        {"licence heading", licence->GetHeadingLabel(), GetLabelStyle(true)},
        {"agreement label", licence->GetAgreementLabel(), GetWarningLabelStyle(true)},
        {"licence text", licence->GetTextBox(), GetListBoxStyle()},
        {"outcome", completion->GetMessageLabel(), GetCenterLabelStyle(true)},
        {"reboot note", completion->GetRebootLabel(), GetCAWarningLabelStyle(true)},
        {"tick", completion->GetTick(), GetCompleteTickStyle()},
    };
    // The named style itself, or a control's own settings over it.
    const auto wears = [](const VCtrl::Ctrl& control, const InstallerStyleRef& style) {
        const auto& own = control.GetStyle();
        if (own.get() == style.get()) return true;
        for (const auto& parent : own->GetParentStyles())
            if (parent.get() == style.get()) return true;
        return false;
    };
    for (const Case& c : cases)
    {
        // Checked first, because without a style the comparison after it would mean nothing.
        ASSERT_TRUE(c.style) << c.what << ": the style is registered";
        EXPECT_TRUE(wears(*c.control, c.style)) << c.what;
    }
    // Both are buttons drawn as check boxes; not being momentary, they hold their value after a
    // click.
    for (VCtrl::CtrlButton* box : {licence->GetAgreementBox(), completion->GetTick()})
    {
        EXPECT_STREQ(box->GetRenderer()->ClassName(), "CheckBoxButtonRenderer");
        EXPECT_FALSE(box->IsMomentary());
    }
    // Documents keep their bar; the component lists show bars only over
    // the content while scrolling.
    for (VCtrl::CtrlScrollContainer* list : {static_cast<VCtrl::CtrlScrollContainer*>(document->GetTextBox()),
                                             static_cast<VCtrl::CtrlScrollContainer*>(licence->GetTextBox())})
    {
        EXPECT_TRUE(list->ShowsVerticalAlways());
        EXPECT_FALSE(list->ShowsHorizontalAlways());
        EXPECT_EQ(list->GetScrollbarMajorDimension(), 12);
    }
    for (VCtrl::CtrlScrollContainer* list :
         {static_cast<VCtrl::CtrlScrollContainer*>(components->GetTable()),
          static_cast<VCtrl::CtrlScrollContainer*>(components->GetDescriptionBox())})
    {
        EXPECT_FALSE(list->ShowsVerticalAlways());
        EXPECT_FALSE(list->ShowsHorizontalAlways());
        EXPECT_TRUE(list->OverlaysScrollBars());
        EXPECT_TRUE(wears(*list->GetVerticalScrollBar(), GetScrollbarStyle()));
    }
    EXPECT_FALSE(licence->GetAgreementBox()->BoolValue()) << "unticked at first";
    EXPECT_EQ(licence->GetAgreementBox()->GetRect(), TRect<int>(0, kPageHeight - 25, 15, 15));
    // The label starts 5 to the right of the 15 wide box and shares its top, at 305 on this page.
    EXPECT_EQ(licence->GetAgreementLabel()->GetRect(), TRect<int>(20, kPageHeight - 25, kPageWidth - 20, 15));
    EXPECT_EQ(document->GetTextBox()->GetRect(), TRect<int>(0, 45, kPageWidth, kPageHeight - 85));
    // The box runs from 350 to 495, ten to the right of the table, which ends at 340, and has the
    // table's top and height.
    EXPECT_EQ(components->GetDescriptionBox()->GetRect(), TRect<int>(kPageWidth - 150, 30, 145, kPageHeight - 60));
}

// --- Pictures ------------------------------------------------------------------------

VObjectRef<VCtrl::VImage> Render(VCtrl::Ctrl& page)
{
    VCtrl::OffscreenGraphicsContext offscreen;
    EXPECT_TRUE(offscreen.StartDrawing(static_cast<unsigned>(page.Width()), static_cast<unsigned>(page.Height()), 1.0f,
                                       0, 0));
    auto& context = *offscreen.GetGraphicsContext();
    // The wizard's light backdrop behind the page.
    context.DrawRectSolid(TRect<int>(0, 0, page.Width(), page.Height()), VCtrl::SColour(SString("#F4F4F4")));
    page.Draw(context);
    EXPECT_TRUE(offscreen.StopDrawing());
    return offscreen.GetImage();
}

// Compares the picture with a stored one in the folder set by the build. The ASSERT ends this
// helper and not the test, so further pictures in the same test are still compared.
void ExpectGolden(VCtrl::Ctrl& page, const char* name)
{
    const auto picture = Render(page);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*picture, TORVA_WIZARD_GOLDEN_DIR, name));
}

TEST_F(Pages, OneWheelNotchMovesTheLicenceByAFewLinesAndTheEndIsReached)
{
    std::string terms;
    // 120 lines are far more than the box can show, so there is room to scroll by several notches.
    for (int i = 1; i <= 120; ++i) terms += "Clause " + std::to_string(i) + ": the kits are yours to play.\n";
    Write(m_dir / "licence.txt", terms);
    auto page = Make<CLicenceViewPanel>(Dir("licence.txt"));
    VCtrl::CtrlListBox* box = page->GetTextBox();
    // The content moves up as the list scrolls down, so its y is negative; negated, it is the
    // distance scrolled.
    const auto top = [&] { return -box->GetScrollView()->GetBackingRect().y; };
    ASSERT_EQ(top(), 0);
    RootDriver drive(*m_root);
    const TPoint<int> over = RootDriver::CentreOf(*box);
    // Derived from the line height in use, so the test holds if the font changes. Results are
    // compared with a tolerance, since a notch needn't land on whole lines.
    const int step = CInstallerStagePage::kWheelLines * static_cast<int>(box->GetLabel()->GetLineHeight());
    drive.Wheel(over, -1.0f);
    EXPECT_NEAR(top(), step, step / 2) << "one notch, about three lines";
    drive.Wheel(over, -1.0f);
    EXPECT_NEAR(top(), 2 * step, step);
    drive.Wheel(over, 1.0f);
    drive.Wheel(over, 1.0f);
    EXPECT_EQ(top(), 0) << "and back to the start";
    // Over the bar itself as well, once it has heard a notch.
    const TPoint<int> onBar = RootDriver::CentreOf(*box->GetVerticalScrollBar());
    // The first notch over the bar isn't measured. The position is taken after it, and the second
    // notch alone is compared with a step.
    drive.Wheel(onBar, -1.0f);
    const int before = top();
    drive.Wheel(onBar, -1.0f);
    EXPECT_NEAR(top() - before, step, step / 2);
    drive.Wheel(onBar, 1.0f);
    drive.Wheel(onBar, 1.0f);
    // 120 lines are read through in well under a hundred notches.
    const int hidden = box->GetScrollingControl()->Height() - box->GetScrollView()->Height();
    for (int notch = 0; notch < 60 && top() < hidden; ++notch) drive.Wheel(over, -1.0f);
    EXPECT_EQ(top(), hidden);
}

TEST_F(Pages, AnUntickedComponentShowsItsBox)
{
    AddSection("Acoustic kits", 700, true);
    AddSection("Electronic kits", 120, true);
    // One ticked and one unticked row, so both looks of the box are examined in one picture.
    m_parser.sections[1]->selected = false;
    auto page = Make<CInstallSectionPanel>("");
    const auto picture = Render(*page);
    ASSERT_TRUE(picture);
    for (size_t row : {size_t(0), size_t(1)})
    {
        SCOPED_TRACE(row);
        VCtrl::CtrlButton* box = page->GetCheckBox(row);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->BoolValue(), row == 0);
        // The box's outline differs from the row it stands on, ticked or not.
        const TRect<int> at = box->AbsoluteRect();
        const uint32_t outline = picture->GetPixel(unsigned(at.x), unsigned(at.y + at.height / 2));
        const uint32_t rowColour = picture->GetPixel(unsigned(at.x + at.width + 3), unsigned(at.y + at.height / 2));
        EXPECT_NE(outline, rowColour) << std::hex << outline;
    }
}

TEST_F(ProgressPage, GoldenPicturesOfThePages)
{
    // Location: the size line fits above, does not below.
    auto pair = VFoundation::MakeRef<VCtrl::Ctrl>();
    pair->Init(0, TRect<int>(0, 0, kPageWidth, 180), m_root.get());
    auto location = VFoundation::MakeRef<CInstallLocationPanel>(SString("INSTALLDIR,,Where should the kits go?,/Applications,Product,500"),
                                                                &m_parser);
    location->Init(0, TRect<int>(0, 0, kPageWidth, 90), pair.get());
    // The upper page must take its measurement now, while m_freeMB is still 1000. The value drops
    // to 300 before the lower page is updated, which puts that one below the required 500.
    location->UpdateSizeLabel();
    auto tight = VFoundation::MakeRef<CInstallLocationPanel>(SString("INSTALLDIR,,Where should the kits go?,/Applications,Product,500"),
                                                             &m_parser);
    tight->Init(0, TRect<int>(0, 90, kPageWidth, 90), pair.get());
    m_freeMB = 300;
    tight->UpdateSizeLabel();
    ExpectGolden(*pair, "location-page.png");

    AddSection("Engine", 300, false);
    AddSection("Acoustic kits", 700, true, "Three acoustic kits recorded in a wooden room.");
    AddSection("Electronic kits", 120, true);
    AddSection("Manual", 2, true);
    auto components = Make<CInstallSectionPanel>("");
    // The page was built while Electronic kits was still selected, and changing the section
    // directly doesn't inform it. The rows and the size line are therefore renewed by hand; the
    // total is 300 + 700 + 2 = 1002, shown as 0.98GB.
    m_parser.sections[2]->selected = false;
    components->BuildRows();
    components->UpdateSizeLabel();
    // Shows the first row's description without a pointer over it, so the picture doesn't depend
    // on any mouse state.
    components->ShowDescription(0);
    ExpectGolden(*components, "components-page.png");

    Write(m_dir / "licence.txt", "1. You may use the kits in your own music, on stage and in the studio.\n"
                                 "2. You may not sell the samples on their own.\n"
                                 "3. The software comes as it is.\n");
    auto licence = Make<CLicenceViewPanel>(Dir("licence.txt"));
    ExpectGolden(*licence, "licence-page.png");

    const fs::path slides = m_dir / "slides";
    WriteSlides(slides);
    // This page is not told that it was shown, so its timer stays paused and the picture has the
    // first slide, a.PNG, each time.
    auto progress = Make<CInstallProcessPanel>(slides.string());
    progress->SetProgress(0.5f);
    ExpectGolden(*progress, "progress-page.png");

    auto success = Make<CCompletionViewPanel>("");
    // 0 is plain success and 3 is failure with a reboot, so the two pictures between them cover
    // the tick, the warning text and the reboot note.
    success->SetResult(0);
    ExpectGolden(*success, "completion-success.png");
    auto failed = Make<CCompletionViewPanel>("");
    failed->SetResult(3);
    ExpectGolden(*failed, "completion-failed-reboot.png");
}

} // namespace
