// The drawn dialogs' content in a headless root, driven by scripted events
// over real temporary folders: what the file browser lists and in which
// order, moving through folders, choosing, naming, making folders, the keys;
// the alert box's buttons and keys; and the pictures of each.
#include "CtrlRoot.h"
#include "FileDialogPanels.h"
#include "GoldenImage.h"
#include "HeadlessHostView.h"
#include "RootDriver.h"
#include "VCtrlLibrary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using VCtrl::AlertPanel;
using VCtrl::CtrlEvent;
using VCtrl::CtrlRoot;
using VCtrl::FileBrowserPanel;
using VCtrl::FileDialog;
using VCtrl::FileListView;
using VCtrl::TPoint;
using VCtrl::TRect;
using VCtrl::TestSupport::HeadlessHostView;
using VCtrl::TestSupport::RootDriver;
using VFoundation::SString;
using VFoundation::VObjectRef;
namespace fs = std::filesystem;

namespace {

constexpr int kReturn = 13;
constexpr int kEscape = 27;

// A test first calls MakeRoot, or Browser, which calls it. The helpers then work on whatever was
// made last: m_drive feeds the newest root, and Row, RowOf, Names and Chosen read the newest
// panel.
class DrawnDialog : public testing::Test
{
protected:
    void SetUp() override
    {
        VCtrl::InitializeLibrary();
        // The process id keeps test processes that run side by side out of each other's folders.
        // The remove_all clears what an earlier run with the same id may have left.
        m_folder = "/tmp/torva-drawn-dialogs-" + std::to_string(::getpid());
        fs::remove_all(m_folder);
        // Folders come before files because an ofstream does not create missing directories. Names
        // differ in case ("Kits", "kits old") so the sort order shows, and the dotted ones must
        // never be listed.
        for (const char* folder : {"Kits", "kits old", "Loops", ".cache"}) fs::create_directories(Path(folder));
        for (const char* file : {"Snare.wav", "kick.WAV", "Notes.txt", ".hidden.wav", "Kits/Rock.tkit",
                                 "Kits/Jazz.tkit", "Kits/readme.txt", "Loops/Break.wav"})
            std::ofstream(Path(file)) << "x";
    }
    void TearDown() override
    {
        // The driver was built on the root, so it goes first. m_root is null in a test that only
        // calls ListFolder.
        m_drive.reset();
        if (m_root) m_root->Uninitialize();
        m_root = nullptr;
        fs::remove_all(m_folder);
        VCtrl::UninitializeLibrary();
    }
    std::string Path(const std::string& relative) const { return m_folder + "/" + relative; }

    // Makes a root of the given size and a driver for it, replacing the previous pair. A test that
    // is done with an earlier root resets the driver and uninitializes that root itself before
    // coming back here.
    CtrlRoot& MakeRoot(const VCtrl::TSize<int>& size)
    {
        m_root = VFoundation::MakeRef<CtrlRoot>(nullptr, TRect<int>(0, 0, 1, 1), nullptr);
        // m_parent only lends its address as a non-null parent handle; its value means nothing.
        m_root->InitializeWithNSView(&m_parent, TRect<int>(0, 0, size.width, size.height));
        m_root->SetRectAndResizeParent(0, 0, size.width, size.height);
        m_drive = std::make_unique<RootDriver>(*m_root);
        return *m_root;
    }
    // An empty type list stands for every type and leaves the filters empty. Otherwise each type
    // becomes a filter of its own, so {"wav", "txt"} gives two entries to step through with the
    // type button.
    FileDialog::PanelRequest Request(FileDialog::PanelRequest::Mode mode, std::vector<std::string> types = {})
    {
        FileDialog::PanelRequest request;
        request.mode = mode;
        request.title = SString("Choose a sample");
        request.folder = SString(m_folder);
        request.allowedTypes = types;
        request.allowsAllTypes = types.empty();
        request.canCreateFolders = mode == FileDialog::PanelRequest::Mode::kSaveFile ||
                                   mode == FileDialog::PanelRequest::Mode::kChooseFolder;
        for (const std::string& type : types) request.filters.push_back({SString("Audio"), SString(type)});
        return request;
    }
    // The returned reference is to the panel held by m_browser, so do not use it after the next
    // call, which puts another panel there.
    FileBrowserPanel& Browser(const FileDialog::PanelRequest& request)
    {
        CtrlRoot& root = MakeRoot(FileBrowserPanel::PreferredSize());
        m_browser = VFoundation::MakeRef<FileBrowserPanel>();
        m_browser->Build(root, request);
        return *m_browser;
    }
    // A row's centre in root coordinates.
    TPoint<int> Row(size_t row) const
    {
        const FileListView* list = m_browser->List();
        const TRect<int> rect = list->RowRect(row);
        // Only y is centred; x is a fixed 40 from the list's left edge. RowRect counts from the
        // list's own corner, so the list's position is added to reach root coordinates.
        return {list->GetRect().x + 40, list->GetRect().y + rect.y + rect.height / 2};
    }
    // A missing name fails the test but does not stop it: the 0 returned is an ordinary row index,
    // so a click that follows goes to the first row.
    size_t RowOf(const std::string& name) const
    {
        const auto& entries = m_browser->Entries();
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].name == name) return i;
        ADD_FAILURE() << name << " not listed";
        return 0;
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        // The trailing slash marks a folder, so one comparison of names checks order and kind
        // together.
        for (const auto& entry : m_browser->Entries()) names.push_back(entry.name + (entry.isFolder ? "/" : ""));
        return names;
    }
    std::vector<std::string> Chosen() const
    {
        std::vector<std::string> chosen;
        for (const SString& path : m_browser->Chosen()) chosen.push_back(path.StdString());
        return chosen;
    }
    void DrawAndCompare(const char* name)
    {
        // Drawing comes first so that the image holds the panel's present state. A mismatch does
        // not end the test, so the pictures after it are still compared.
        m_host.DisplayAll();
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*m_host.GetImage(), TORVA_VCTRL_GOLDEN_DIR, name));
    }

    std::string m_folder;
    // Declared ahead of the root, panel and driver, and so destroyed after them.
    HeadlessHostView m_host;
    int m_parent = 0;
    VObjectRef<CtrlRoot> m_root;
    VObjectRef<FileBrowserPanel> m_browser;
    std::unique_ptr<RootDriver> m_drive;
};

using Mode = FileDialog::PanelRequest::Mode;

// The order ignores case: by bytes "Loops" would come before "kits old". The type match ignores it
// too, since "wav" lets kick.WAV through. Folders stay whatever the types are, so "aiff", which no
// file has, still lists three.
TEST_F(DrawnDialog, TheListHoldsFoldersFirstThenTheAllowedFilesByNameAndNothingHidden)
{
    struct Case
    {
        std::vector<std::string> types;
        bool foldersOnly;
        std::vector<std::string> names;
    } cases[] = {
        {{}, false, {"Kits/", "kits old/", "Loops/", "kick.WAV", "Notes.txt", "Snare.wav"}},
        {{"wav"}, false, {"Kits/", "kits old/", "Loops/", "kick.WAV", "Snare.wav"}},
        {{"aiff"}, false, {"Kits/", "kits old/", "Loops/"}},
        {{}, true, {"Kits/", "kits old/", "Loops/"}},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> names;
        // The third argument allows all types and is set exactly when the list of types is empty,
        // the same rule Request follows.
        for (const auto& entry : VCtrl::ListFolder(m_folder, c.types, c.types.empty(), c.foldersOnly))
            names.push_back(entry.name + (entry.isFolder ? "/" : ""));
        EXPECT_EQ(names, c.names);
    }
    // A folder that does not exist gives an empty list, not an exception.
    EXPECT_TRUE(VCtrl::ListFolder(Path("missing"), {}, true, false).empty());
}

TEST_F(DrawnDialog, AnOpenDialogMovesIntoFoldersAndBackAndADoubleClickChoosesAFile)
{
    // No .tkit file lies at the top level, so only folders show until Kits is opened.
    FileBrowserPanel& browser = Browser(Request(Mode::kOpenFile, {"tkit"}));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Kits/", "kits old/", "Loops/"}));
    ASSERT_FALSE(browser.PathSegments().empty());
    EXPECT_EQ(browser.PathSegments().back().label, fs::path(m_folder).filename().string());
    EXPECT_EQ(browser.PathSegments().front().label, "/");

    m_drive->DoubleClick(Row(RowOf("Kits")));
    EXPECT_EQ(browser.Folder(), Path("Kits"));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Jazz.tkit", "Rock.tkit"}));
    // The path bar's parent goes back up.
    const auto& segments = browser.PathSegments();
    // The last segment is the folder shown, so the one before it is its parent. The rectangle is
    // copied because segments refers to the panel's own list, which the click may change.
    const TRect<int> parent = segments[segments.size() - 2].rect;
    m_drive->Click({parent.x + parent.width / 2, parent.y + parent.height / 2});
    EXPECT_EQ(browser.Folder(), m_folder);

    m_drive->DoubleClick(Row(RowOf("Kits")));
    m_drive->Click(Row(RowOf("Rock.tkit")));
    EXPECT_EQ(browser.Name(), "Rock.tkit") << "a chosen file fills the name";
    EXPECT_EQ(browser.State(), 0);
    // Rock.tkit is still selected from the single click, yet only Jazz.tkit is chosen: the double
    // click replaces the selection and confirms in one go.
    m_drive->DoubleClick(Row(RowOf("Jazz.tkit")));
    EXPECT_EQ(browser.State(), 1);
    EXPECT_EQ(Chosen(), std::vector<std::string>{Path("Kits/Jazz.tkit")});
}

TEST_F(DrawnDialog, TheButtonsAndKeysConfirmOrCancelAndNothingIsChosenWithoutAFile)
{
    struct Case
    {
        const char* name;
        std::function<void(FileBrowserPanel&, RootDriver&)> act;
        // 0 while the dialog is still open, 1 once confirmed, 2 once cancelled.
        int state;
        std::vector<std::string> chosen;
    } cases[] = {
        {"open without a name", [](FileBrowserPanel& b, RootDriver& d) { d.ClickOn(*b.ConfirmButton()); }, 0, {}},
        {"cancel button", [](FileBrowserPanel& b, RootDriver& d) { d.ClickOn(*b.CancelButton()); }, 2, {}},
        {"escape", [](FileBrowserPanel&, RootDriver& d) { d.KeyDown(kEscape); }, 2, {}},
        {"return on a name",
         [](FileBrowserPanel& b, RootDriver& d) {
             b.SetFileName("Snare.wav");
             d.KeyDown(kReturn);
         },
         1,
         {"Snare.wav"}},
        {"a missing name stays open",
         [](FileBrowserPanel& b, RootDriver& d) {
             // Opening needs a file that exists, so confirming this name leaves the dialog as it
             // was.
             b.SetFileName("Gone.wav");
             d.ClickOn(*b.ConfirmButton());
         },
         0,
         {}},
        {"a folder's name opens it",
         [](FileBrowserPanel& b, RootDriver& d) {
             // Confirming a folder's name moves into it instead of choosing it, so the state stays
             // 0 and nothing is chosen.
             b.SetFileName("Loops");
             d.KeyDown(kReturn);
         },
         0,
         {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Every case gets a new root and panel, because a confirmed or cancelled panel keeps its
        // state.
        FileBrowserPanel& browser = Browser(Request(Mode::kOpenFile));
        c.act(browser, *m_drive);
        EXPECT_EQ(browser.State(), c.state);
        std::vector<std::string> expected;
        for (const std::string& name : c.chosen) expected.push_back(Path(name));
        EXPECT_EQ(Chosen(), expected);
        m_drive.reset();
        m_root->Uninitialize();
    }
    // Reads the panel of the last case, so "a folder's name opens it" must stay at the end of the
    // table.
    EXPECT_EQ(m_browser->Folder(), Path("Loops"));
}

TEST_F(DrawnDialog, SeveralFilesAreChosenWithTheCommandKeyInTheListsOrder)
{
    FileBrowserPanel& browser = Browser(Request(Mode::kOpenFiles, {"wav"}));
    // Snare.wav is picked before kick.WAV, against the list's order, so the result below shows
    // that the order of the clicks does not count.
    m_drive->Click(Row(RowOf("Snare.wav")));
    m_drive->Hold(CtrlEvent::kCommand).Click(Row(RowOf("kick.WAV")));
    m_drive->Hold(CtrlEvent::kCommand).Click(Row(RowOf("Kits"))); // folders are not chosen
    // Lets go of the command key so that the confirming click is a plain one.
    m_drive->Hold(0);
    m_drive->ClickOn(*browser.ConfirmButton());
    EXPECT_EQ(browser.State(), 1);
    EXPECT_EQ(Chosen(), (std::vector<std::string>{Path("kick.WAV"), Path("Snare.wav")}));
}

TEST_F(DrawnDialog, ASaveDialogMakesFoldersAndSavesUnderTheTypedName)
{
    FileBrowserPanel& browser = Browser(Request(Mode::kSaveFile, {"wav"}));
    ASSERT_NE(browser.NewFolderButton(), nullptr);
    m_drive->ClickOn(*browser.NewFolderButton());
    // The first click took "untitled folder", so the second has to find a free name and adds a 2.
    // The newest folder is left selected.
    m_drive->ClickOn(*browser.NewFolderButton());
    EXPECT_TRUE(fs::is_directory(Path("untitled folder")));
    EXPECT_TRUE(fs::is_directory(Path("untitled folder 2")));
    EXPECT_TRUE(browser.IsSelected(RowOf("untitled folder 2")));
    m_drive->DoubleClick(Row(RowOf("untitled folder 2")));
    EXPECT_EQ(browser.Folder(), Path("untitled folder 2"));
    // Unlike opening, saving accepts a name that no file has yet.
    browser.SetFileName("Take 1.wav");
    m_drive->ClickOn(*browser.ConfirmButton());
    EXPECT_EQ(Chosen(), std::vector<std::string>{Path("untitled folder 2/Take 1.wav")});

    // A name with a slash is no name in this folder.
    FileBrowserPanel& again = Browser(Request(Mode::kSaveFile));
    again.SetFileName("../escape.wav");
    m_drive->KeyDown(kReturn);
    EXPECT_EQ(again.State(), 0);
}

TEST_F(DrawnDialog, AFolderDialogChoosesTheSelectedFolderElseTheOneShownAndTheTypeMenuNarrowsTheList)
{
    FileBrowserPanel& browser = Browser(Request(Mode::kChooseFolder));
    EXPECT_FALSE(browser.HasNameField());
    EXPECT_EQ(browser.TypeButton(), nullptr);
    m_drive->Click(Row(RowOf("Loops")));
    m_drive->ClickOn(*browser.ConfirmButton());
    EXPECT_EQ(Chosen(), std::vector<std::string>{Path("Loops")});
    // A new panel with no row selected, so Return falls back to the folder being shown.
    FileBrowserPanel& shown = Browser(Request(Mode::kChooseFolder));
    m_drive->KeyDown(kReturn);
    EXPECT_EQ(Chosen(), std::vector<std::string>{m_folder});
    (void)shown;

    FileDialog::PanelRequest request = Request(Mode::kOpenFile, {"wav", "txt"});
    FileBrowserPanel& typed = Browser(request);
    // Three folders plus Snare.wav, kick.WAV and Notes.txt make six.
    EXPECT_EQ(Names().size(), 6u) << "wav and txt to start with";
    // Each click steps to the next filter and wraps at the end: with two filters the index goes to
    // 1, which is txt, and then back to 0.
    m_drive->ClickOn(*typed.TypeButton());
    EXPECT_EQ(typed.FilterIndex(), 1u);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Kits/", "kits old/", "Loops/", "Notes.txt"}));
    m_drive->ClickOn(*typed.TypeButton());
    EXPECT_EQ(typed.FilterIndex(), 0u);
}

TEST_F(DrawnDialog, AnAlertAnswersTheButtonPressedReturnTheFirstAndEscapeTheCancellingOne)
{
    struct Case
    {
        std::vector<std::string> buttons;
        // The index Escape answers with. It follows the labels, not the position: "Cancel" wins
        // over "No" and may sit in the middle, "No" serves when there is no "Cancel", and a lone
        // "OK" answers for itself.
        int cancelling;
    } cases[] = {
        {{"OK"}, 0},
        {{"Yes", "No"}, 1},
        {{"OK", "Cancel"}, 1},
        {{"Save", "Cancel", "Don't Save"}, 1},
        {{"Yes", "No", "Cancel"}, 2},
    };
    for (const Case& c : cases)
    {
        std::vector<SString> labels;
        for (const std::string& b : c.buttons) labels.emplace_back(b);
        // -2 stands for Return, -1 for Escape, and 0 upwards for a click on that button, so three
        // buttons give five runs. The cast matters: compared with an unsigned size, -2 would turn
        // into a huge number and the loop would not run.
        for (int act = -2; act < static_cast<int>(c.buttons.size()); ++act)
        {
            SCOPED_TRACE(c.buttons.back() + " " + std::to_string(act));
            CtrlRoot& root = MakeRoot(AlertPanel::SizeFor(SString("Sure?")));
            VObjectRef<AlertPanel> panel = VFoundation::MakeRef<AlertPanel>();
            panel->Build(root, SString("Confirm"), SString("Sure?"), labels);
            EXPECT_EQ(panel->PreferredSize(), AlertPanel::SizeFor(SString("Sure?")));
            // -1 means not answered yet.
            EXPECT_EQ(panel->Answer(), -1);
            if (act == -2) m_drive->KeyDown(kReturn);
            else if (act == -1) m_drive->KeyDown(kEscape);
            else m_drive->ClickOn(*panel->Button(static_cast<size_t>(act)));
            EXPECT_EQ(panel->Answer(), act == -2 ? 0 : act == -1 ? c.cancelling : act);
            // A second press must change nothing. With Yes, No, Cancel, Return answers 0, and this
            // Escape would turn it into 2 if it counted.
            m_drive->KeyDown(kEscape);
            EXPECT_EQ(panel->Answer(), act == -2 ? 0 : act == -1 ? c.cancelling : act) << "the first press counts";
            m_drive.reset();
            root.Uninitialize();
        }
    }
}

TEST_F(DrawnDialog, ThePicturesOfTheAlertTheQuestionAndTheOpenAndSaveDialogs)
{
    // A fixed folder, so the path bar reads the same on every machine.
    const std::string fixed = "/tmp/TorvaDialogPictures";
    fs::remove_all(fixed);
    fs::create_directories(fixed + "/Kits");
    fs::create_directories(fixed + "/Loops");
    for (const char* file : {"Kick.wav", "Snare.wav", "Hat Open.wav", "Notes.txt"})
        std::ofstream(fixed + "/" + file) << "x";
    // Request takes its folder from m_folder, so both file dialogs below open on the fixed folder.
    m_folder = fixed;

    struct Box
    {
        const char* file;
        const char* heading;
        const char* text;
        std::vector<SString> buttons;
    } boxes[] = {
        {"alert.png", "ALERT!", "The sample \"Kick.wav\" could not be read: the file is not a sound file.",
         {SString("OK")}},
        {"question.png", "Save changes?", "The kit \"Rock\" has changes. Save them before it closes?",
         {SString("Save"), SString("Cancel"), SString("Don't Save")}},
    };
    for (const Box& box : boxes)
    {
        SCOPED_TRACE(box.file);
        // The box's size depends on its text, so the root is made anew for each one.
        CtrlRoot& root = MakeRoot(AlertPanel::SizeFor(SString(box.text)));
        VObjectRef<AlertPanel> panel = VFoundation::MakeRef<AlertPanel>();
        panel->Build(root, SString(box.heading), SString(box.text), box.buttons);
        DrawAndCompare(box.file);
        m_drive.reset();
        root.Uninitialize();
    }

    FileDialog::PanelRequest open = Request(Mode::kOpenFile, {"wav"});
    open.title = SString("Open a sample");
    FileBrowserPanel& opening = Browser(open);
    // Selects a row before drawing, so the picture also covers how a selection looks.
    opening.SelectRow(RowOf("Kick.wav"), 0);
    DrawAndCompare("open-dialog.png");
    m_drive.reset();
    m_root->Uninitialize();

    FileDialog::PanelRequest save = Request(Mode::kSaveFile, {"wav"});
    save.title = SString("Export the pattern");
    // Gives the name field something to show without any typing.
    save.suggestedName = SString("Pattern 1.wav");
    Browser(save);
    DrawAndCompare("save-dialog.png");
    fs::remove_all(fixed);
}

} // namespace
