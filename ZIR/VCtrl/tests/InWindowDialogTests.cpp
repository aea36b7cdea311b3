// The dialogs inside the editor's window: the completion forms return at
// once and answer through the completion when a button is pressed; the
// layer keeps presses off the controls under it; a newer dialog takes the
// keys; the forced-extension save asks about overwriting and reopens beside
// the file; closing the window drops every dialog and its completion
// unrun, releasing what it captured; and a menu is gone before the action
// of its row runs.
#include "CtrlFocusPanel.h"
#include "CtrlOptionMenu.h"
#include "CtrlOptionMenuItem.h"
#include "CtrlRoot.h"
#include "FileDialogPanels.h"
#include "InWindowDialogs.h"
#include "RootDriver.h"
#include "VCtrlLibrary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>

using VCtrl::AlertPanel;
using VCtrl::Ctrl;
using VCtrl::CtrlEvent;
using VCtrl::CtrlRoot;
using VCtrl::FileBrowserPanel;
using VCtrl::FileDialog;
using VCtrl::InWindowDialogs;
using VCtrl::TPoint;
using VCtrl::TRect;
using VCtrl::TestSupport::RootDriver;
using VFoundation::SString;
using VFoundation::VObjectRef;
namespace fs = std::filesystem;

namespace {

// The ASCII escape code; the tests send it through RootDriver::Key to cancel the frontmost dialog.
constexpr int kEscape = 27;

// Stands in for the editor's controls under a dialog. It takes a press by returning true and
// counts it, so the count shows whether a press got past the dialog layer.
class Pad : public Ctrl
{
public:
    bool OnMouseLButtonDown(const TPoint<int>&, int) override
    {
        ++presses;
        return true;
    }
    int presses = 0;
};

// Each test gets a root of 1150 x 650 whose one child is a pad of the same size. With no dialog
// open the root therefore has a child count of 1, and the tests read any higher count as a layer
// or menu still there.
class InWindowDialog : public testing::Test
{
protected:
    void SetUp() override
    {
        VCtrl::InitializeLibrary();
        // The process id keeps test processes running side by side out of each other's folder, and
        // the removal clears what an earlier process with the same id left behind.
        m_folder = "/tmp/torva-in-window-dialogs-" + std::to_string(::getpid());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
        // The unnamed stream closes at the end of the statement, so the file is on disk before a
        // dialog lists the folder. The open test counts on it being the sole entry, the save test
        // on its name being taken.
        std::ofstream(m_folder + "/Loop.wav") << "x";
        m_root = VFoundation::MakeRef<CtrlRoot>(nullptr, TRect<int>(0, 0, 1150, 650), nullptr);
        m_pad = VFoundation::MakeRef<Pad>();
        m_pad->Init(0, {0, 0, 1150, 650}, m_root.get());
        m_drive = std::make_unique<RootDriver>(*m_root);
        // While this object exists the static FileDialog calls show their dialogs inside the
        // window. Once it is reset, as one test does, a question is answered at once instead.
        m_backend = std::make_unique<InWindowDialogs>();
    }
    void TearDown() override
    {
        // A failed ASSERT leaves a test with its dialogs still open, and their completions refer
        // to locals that are gone by now. Closing them here drops those completions without
        // running them, while the root is still alive.
        InWindowDialogs::CloseAll(m_root.get());
        m_backend.reset();
        m_drive.reset();
        m_pad = nullptr;
        // The root is taken down while a reference is still held, after the driver built on it has
        // gone, and the library is shut down last, when the fixture holds no more controls.
        if (m_root) m_root->Uninitialize();
        m_root = nullptr;
        fs::remove_all(m_folder);
        VCtrl::UninitializeLibrary();
    }
    // Null both when no dialog is open and when the frontmost one is of another kind, so a check
    // on the result proves that an alert is in front.
    AlertPanel* Box() const { return dynamic_cast<AlertPanel*>(InWindowDialogs::Frontmost(m_root.get())); }
    // Null while an alert stands in front, even with a file browser open beneath it.
    FileBrowserPanel* Browser() const
    {
        return dynamic_cast<FileBrowserPanel*>(InWindowDialogs::Frontmost(m_root.get()));
    }

    std::string m_folder;
    VObjectRef<CtrlRoot> m_root;
    VObjectRef<Pad> m_pad;
    std::unique_ptr<RootDriver> m_drive;
    std::unique_ptr<InWindowDialogs> m_backend;
};

TEST_F(InWindowDialog, AQuestionReturnsAtOnceAndItsButtonsAnswerThroughTheCompletion)
{
    struct Case
    {
        const char* how;
        std::function<void(RootDriver&, AlertPanel&)> answer;
        int expected;
    };
    // Button 0 is Yes and button 1 is No. This form has no cancel button, so Escape has to come
    // back as kNo.
    const Case cases[] = {
        {"Yes pressed", [](RootDriver& d, AlertPanel& box) { d.ClickOn(*box.Button(0)); }, FileDialog::kYes},
        {"No pressed", [](RootDriver& d, AlertPanel& box) { d.ClickOn(*box.Button(1)); }, FileDialog::kNo},
        {"Escape", [](RootDriver& d, AlertPanel&) { d.Key(kEscape); }, FileDialog::kNo},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.how);
        // An optional tells "not answered yet" apart from any button value. The completion holds a
        // reference to it, so the dialog must be answered before this pass of the loop ends.
        std::optional<int> answer;
        FileDialog::DialogYesNo(m_pad.get(), "Clear all mappings?", [&](int button) { answer = button; });
        EXPECT_FALSE(answer) << "the call returned before any answer";
        AlertPanel* box = Box();
        ASSERT_TRUE(box);
        EXPECT_EQ(InWindowDialogs::OpenCount(m_root.get()), 1u);
        // The layer takes a press beside the box: the pad under it hears nothing.
        m_drive->Click({5, 5});
        EXPECT_EQ(m_pad->presses, 0);
        EXPECT_FALSE(answer);
        c.answer(*m_drive, *box);
        // The answer is there as soon as the click or key call returns; no turn of an event loop
        // is needed in between.
        ASSERT_TRUE(answer);
        EXPECT_EQ(*answer, c.expected);
        EXPECT_EQ(InWindowDialogs::OpenCount(m_root.get()), 0u);
        EXPECT_EQ(m_root->ChildCtrlCount(), 1u) << "only the pad is left";
        // The same point as before now reaches the pad, which shows that the earlier count of 0
        // came from the layer and not from a point that misses the pad.
        m_drive->Click({5, 5});
        EXPECT_EQ(m_pad->presses, 1);
        // The pad is shared by the three cases, so its count has to start from 0 again for the
        // next one.
        m_pad->presses = 0;
    }
}

TEST_F(InWindowDialog, AYesNoCancelQuestionAnswersEachOfItsThreeButtonsAndEscapeCancels)
{
    const struct
    {
        const char* how;
        int button; // -1: Escape
        int expected;
    } cases[] = {
        {"Yes", 0, FileDialog::kYes},
        {"No", 1, FileDialog::kNo},
        {"Cancel", 2, FileDialog::kCancel},
        {"Escape", -1, FileDialog::kCancel},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.how);
        std::optional<int> answer;
        FileDialog::DialogYesNoCancel(m_pad.get(), "Also remove the depths?", [&](int button) { answer = button; });
        EXPECT_FALSE(answer);
        AlertPanel* box = Box();
        ASSERT_TRUE(box);
        ASSERT_TRUE(box->Button(2));
        // With a third button on offer Escape means kCancel, where the two-button form answers
        // kNo.
        if (c.button < 0)
            m_drive->Key(kEscape);
        else
            m_drive->ClickOn(*box->Button(c.button));
        ASSERT_TRUE(answer);
        EXPECT_EQ(*answer, c.expected);
        EXPECT_EQ(InWindowDialogs::OpenCount(m_root.get()), 0u);
    }
    // Nobody to ask: the question is answered at once with a cancel.
    m_backend.reset();
    // The optional declared in the loop is out of scope, and a fresh one proves that this call
    // alone ran the completion.
    std::optional<int> answer;
    FileDialog::DialogYesNoCancel(m_pad.get(), "Also remove the depths?", [&](int button) { answer = button; });
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, FileDialog::kCancel);
}

TEST_F(InWindowDialog, TheOpenDialogAnswersTheChosenFileOrACancel)
{
    const std::vector<FileDialog::FileFilter> filters = FileDialog::FileFilter::GetSingleFilters(SString("wav"),
                                                                                                SString("Loops"));
    for (bool choose : {true, false})
    {
        SCOPED_TRACE(choose ? "choose" : "cancel");
        // Flag and path are kept together because a cancel runs the completion too, with false and
        // an empty path.
        std::optional<std::pair<bool, std::string>> answer;
        FileDialog::RunOpenFileDialog(m_pad.get(), SString("Please choose the loop to load"), SString(m_folder),
                                      filters, SString(), [&](bool confirmed, const SString& path) {
                                          answer = std::make_pair(confirmed, path.StdString());
                                      });
        FileBrowserPanel* browser = Browser();
        ASSERT_TRUE(browser);
        // The browser reports its folder with links resolved, so the expected path is resolved as
        // well; the plain string would differ wherever /tmp is itself a link.
        EXPECT_EQ(browser->Folder(), fs::weakly_canonical(m_folder).string());
        ASSERT_EQ(browser->Entries().size(), 1u);
        EXPECT_FALSE(answer);
        if (choose)
        {
            m_drive->ClickOn(*browser->List());
            // Row 0 can be nothing but Loop.wav, as the folder holds one entry, so the choice does
            // not depend on any sorting.
            browser->SelectRow(0, 0);
            m_drive->ClickOn(*browser->ConfirmButton());
        }
        else
            m_drive->ClickOn(*browser->CancelButton());
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->first, choose);
        EXPECT_EQ(answer->second, choose ? fs::weakly_canonical(m_folder + "/Loop.wav").string() : "");
        EXPECT_EQ(InWindowDialogs::OpenCount(m_root.get()), 0u);
    }
}

TEST_F(InWindowDialog, TheForcedSaveAsksAboutOverwritingAndReopensBesideTheFile)
{
    // A list rather than an optional, so that a completion run twice on the way through the three
    // dialogs would show.
    std::vector<std::pair<bool, std::string>> answers;
    FileDialog::RunSaveFileDialogWithForcedExtension(
        m_pad.get(), SString("Please select the location to save to"), SString(m_folder), {}, SString("Loop"),
        SString("wav"), [&](bool confirmed, const SString& path) { answers.emplace_back(confirmed, path.StdString()); });
    ASSERT_TRUE(Browser());
    // The proposed name stands in the dialog without its extension. It is added on confirming:
    // "Loop" with "wav" becomes Loop.wav, which the fixture has already written, and so the
    // question comes up.
    EXPECT_EQ(Browser()->Name(), "Loop");
    m_drive->ClickOn(*Browser()->ConfirmButton());
    // Loop.wav exists: the question stands over the editor, still unanswered.
    AlertPanel* box = Box();
    ASSERT_TRUE(box);
    EXPECT_TRUE(answers.empty());
    m_drive->ClickOn(*box->Button(1)); // "Cancel": the dialog again, beside the file
    // Fetched afresh, since the dialog confirmed above has given way to the question and its
    // pointer must not be used again.
    FileBrowserPanel* again = Browser();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Name(), "Loop.wav");
    EXPECT_TRUE(answers.empty());
    // Fill.wav does not exist, so confirming it asks nothing and goes straight to the completion.
    again->SetFileName("Fill");
    m_drive->ClickOn(*again->ConfirmButton());
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(answers[0].first);
    EXPECT_EQ(answers[0].second, fs::weakly_canonical(m_folder).string() + "/Fill.wav");
    EXPECT_EQ(InWindowDialogs::OpenCount(m_root.get()), 0u);
}

TEST_F(InWindowDialog, ANewerDialogTakesTheKeysAndTheOlderOneAnswersAfterIt)
{
    // Both completions write to one list, so its order shows which dialog answered first.
    std::vector<std::string> heard;
    FileDialog::RunChooseDirectoryDialog(m_pad.get(), SString("Documents Folder"), SString(m_folder), SString(),
                                         SString(), true, [&](bool confirmed, const SString&) {
                                             heard.push_back(confirmed ? "folder chosen" : "folder cancelled");
                                         });
    FileDialog::AlertBox(m_pad.get(), "Restart to apply.", [&] { heard.push_back("alert"); });
    ASSERT_EQ(InWindowDialogs::OpenCount(m_root.get()), 2u);
    ASSERT_TRUE(Box());
    m_drive->Key(kEscape); // to the alert only
    EXPECT_EQ(heard, (std::vector<std::string>{"alert"}));
    // With the alert gone the folder dialog is frontmost again, still open and unanswered, and the
    // next Escape belongs to it.
    ASSERT_TRUE(Browser());
    m_drive->Key(kEscape);
    EXPECT_EQ(heard, (std::vector<std::string>{"alert", "folder cancelled"}));
}

TEST_F(InWindowDialog, ClosingTheWindowDropsEveryDialogAndItsCompletionUnrun)
{
    auto captured = std::make_shared<int>(7);
    // Each completion copies the shared pointer. Once the test drops its own copy the two dialogs
    // are the sole owners, so the weak pointer expires exactly when both completions have been
    // destroyed.
    std::weak_ptr<int> watch = captured;
    bool ran = false;
    VObjectRef<Pad> owner = VFoundation::MakeRef<Pad>();
    owner->Init(0, {0, 0, 10, 10}, m_root.get());
    // Read after Init and before the first dialog, so the baseline includes what the root holds
    // and any rise comes from the dialogs.
    const auto held = owner->RetainCount();
    FileDialog::RunOpenFileDialog(owner.get(), SString("Open"), SString(m_folder), {}, SString(),
                                  [&ran, captured](bool, const SString&) { ran = true; });
    FileDialog::DialogYesNo(owner.get(), "Sure?", [&ran, captured](int) { ran = true; });
    captured.reset();
    EXPECT_FALSE(watch.expired());
    EXPECT_GT(owner->RetainCount(), held) << "the owner is held while its dialogs are open";
    AlertPanel* box = Box();
    ASSERT_TRUE(box);
    // Keeps the box alive past CloseAll; without this reference the press on it further down could
    // touch a destroyed object.
    const VObjectRef<Ctrl> keepBox(box);

    InWindowDialogs::CloseAll(m_root.get());
    EXPECT_EQ(InWindowDialogs::OpenCount(m_root.get()), 0u);
    EXPECT_TRUE(watch.expired()) << "the completions and what they captured are gone";
    EXPECT_EQ(owner->RetainCount(), held);
    EXPECT_EQ(m_root->ChildCtrlCount(), 2u) << "the pad and the owner are left";
    // A press on the box that was open answers nothing now.
    box->Press(0);
    EXPECT_FALSE(ran);
    // The owner going with the root afterwards is clean too.
    m_root->RemoveAllChildren();
    // The root has let go of its children by now, so this gives up the test's own reference to an
    // owner that no longer has a parent.
    owner = nullptr;
}

TEST_F(InWindowDialog, AnOwnerOutsideAnyWindowIsAnsweredAtOnceAsNobodyThere)
{
    // Never given to Init, so it has no root in which a dialog could be shown.
    VObjectRef<Pad> loose = VFoundation::MakeRef<Pad>();
    std::optional<int> answer;
    FileDialog::DialogYesNo(loose.get(), "Sure?", [&](int button) { answer = button; });
    // Comparing the optional with a value fails while it is empty, so this checks both that the
    // completion ran and what it said. The two-button form answers kNo here, not kCancel.
    EXPECT_EQ(answer, FileDialog::kNo);
    std::optional<bool> confirmed;
    FileDialog::RunOpenFileDialog(nullptr, SString("Open"), SString(m_folder), {}, SString(),
                                  [&](bool ok, const SString&) { confirmed = ok; });
    EXPECT_EQ(confirmed, false);
    EXPECT_EQ(InWindowDialogs::OpenCount(m_root.get()), 0u);
}

TEST_F(InWindowDialog, AnAlertNobodyOwnsShowsInTheOpenEditorWindowAndHoldsNothing)
{
    // Names this root as the window for alerts without an owner. It stays so until WindowClosed,
    // after which AlertRoot gives null.
    InWindowDialogs::WindowOpened(m_root.get());
    FileDialog::AlertBox("The exchange library is missing.");
    ASSERT_TRUE(Box()) << "returned with the alert shown over the window";
    // Another thread's alert never touches the window's tree.
    std::thread([] { EXPECT_EQ(InWindowDialogs::AlertRoot(), nullptr); }).join();
    m_drive->ClickOn(*Box()->Button(0));
    EXPECT_EQ(InWindowDialogs::OpenCount(m_root.get()), 0u);

    // A program that owns its process keeps its alerts in windows of their own.
    FileDialog::SetOwnsProcess(true);
    FileDialog::AlertBox("Modal here.");
    // The setting belongs to the process and not to the fixture, so it must be put back before the
    // alert below and before other tests run.
    FileDialog::SetOwnsProcess(false);
    EXPECT_EQ(InWindowDialogs::OpenCount(m_root.get()), 0u);
    InWindowDialogs::WindowClosed(m_root.get());
    FileDialog::AlertBox("No window is open.");
    EXPECT_EQ(InWindowDialogs::OpenCount(m_root.get()), 0u);
    EXPECT_EQ(InWindowDialogs::AlertRoot(), nullptr);
}

TEST_F(InWindowDialog, AMenuIsGoneBeforeTheActionOfItsRowRuns)
{
    // This and the layer count start at values the test does not expect, so an action that never
    // ran fails the checks too.
    bool menuShownInAction = true;
    size_t layersInAction = 99;
    VObjectRef<VCtrl::CtrlOptionMenu> menu = m_root->GetOptionMenu(true, true, true, {});
    menu->AddItem(SString("Open Preset"),
                  [&](const CtrlEvent&) {
                      // Both readings are taken inside the action, before it opens its dialog;
                      // afterwards the dialog's own layer would be counted as well.
                      menuShownInAction = m_root->OptionMenuIsVisible();
                      layersInAction = m_root->ChildCtrlCount();
                      FileDialog::RunOpenFileDialog(m_pad.get(), SString("Open"), SString(m_folder), {}, SString(),
                                                    {});
                  },
                  true, nullptr);
    menu->SetIsAttachedMenu();
    menu->Appear({10, 10}, m_pad.get(), 0);
    ASSERT_TRUE(m_root->OptionMenuIsVisible());
    m_drive->MoveTo(*menu->GetItem(0));
    m_drive->ClickOn(*menu->GetItem(0));
    EXPECT_FALSE(menuShownInAction);
    EXPECT_EQ(layersInAction, 1u) << "neither the menu nor its blanking panel is left";
    EXPECT_FALSE(m_root->OptionMenuIsVisible());
    // This is why the menu has to go first: taking down layers after the action could also take
    // the dialog it had just opened.
    EXPECT_EQ(InWindowDialogs::OpenCount(m_root.get()), 1u) << "the dialog the action opened stays";
}

} // namespace
