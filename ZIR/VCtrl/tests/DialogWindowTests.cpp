// Xvfb: the drawn dialogs as real modal windows, answered by XTest presses
// and keys from a second connection while the nested loop runs: every
// button, Return and Escape of the boxes, an open dialog through folders, a
// save dialog typed into, a folder dialog, and a question from a job thread
// answered on the editor thread while the job waits.
#include "CStaticTimer.h"
#include "CocoaConvert.h"
#include "CocoaConvertX11.h"
#include "CtrlRoot.h"
#include "DrawnDialogs.h"
#include "FileDialogPanels.h"
#include "InWindowDialogs.h"
#include "VAppMenu.h"
#include "VCtrlLibrary.h"
#include "VWindow.h"
#include "X11Display.h"

#include "XToolkitTest.h"

#include <X11/keysym.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

using VCtrl::CocoaConvertX11;
using VCtrl::FileDialog;
using VCtrl::TPoint;
using VCtrl::TRect;
using VFoundation::SString;
namespace fs = std::filesystem;

namespace {

// The actor's wait: the shared connection is the editor thread's, so
// nothing here drains it.
bool Until(const std::function<bool()>& done, double seconds, const std::function<void()>& also = {})
{
    // The steady clock keeps the wait at its length even if the system time is changed meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline)
    {
        // The extra step runs before each check, so the check sees what that step brought in. A
        // condition that turns true during the last sleep still counts as a timeout, because the
        // deadline is tested before the next check.
        if (also) also();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Where the test's presses go, read on the editor thread when a dialog shows.
struct Shown
{
    // Guards the fields below: the editor thread fills them when a dialog shows, and the actor
    // thread reads them.
    std::mutex lock;
    unsigned long window = 0;
    std::vector<TPoint<int>> buttons; // the alert's, in their order
    TPoint<int> confirm, cancel, newFolder;
    std::vector<std::pair<std::string, TPoint<int>>> rows;
    // Rises by one per shown dialog and is not reset within a test, so the first dialog is number
    // 1. WaitShown and CloseIfStillShown tell dialogs apart by it.
    int count = 0;
};

// Adds the offsets of every parent below the root, which gives the centre in the window's
// coordinates. A control of 80 by 24 at (10, 20) inside a panel at (5, 5) gives (55, 37).
TPoint<int> Centre(const VCtrl::Ctrl& control)
{
    TRect<int> rect = control.GetRect();
    for (const VCtrl::Ctrl* p = control.GetParent(); p && p != control.GetRoot(); p = p->GetParent())
    {
        rect.x += p->GetRect().x;
        rect.y += p->GetRect().y;
    }
    return {rect.x + rect.width / 2, rect.y + rect.height / 2};
}

class XServerDialogs : public TorvaTest::XToolkitTest
{
protected:
    void SetUp() override
    {
        TorvaTest::XToolkitTest::SetUp();
        // After a skipped or failed base set-up the members stay null. TearDown still runs then,
        // which is why it tests m_client and m_dialogs before using them.
        if (IsSkipped() || HasFatalFailure()) return;
        m_dialogs = std::make_unique<VCtrl::DrawnDialogs>();
        m_previousDialogs = FileDialog::SetBackend(m_dialogs.get());
        // The hook captures this fixture, so TearDown has to clear it before the fixture is
        // destroyed.
        VCtrl::DrawnDialogs::SetShownHook([this](VCtrl::VWindow& window) { Record(window); });
        // The editor the dialogs stand over.
        m_editor = VFoundation::MakeRef<VCtrl::VWindow>();
        ASSERT_TRUE(m_editor->CreateVWindow(
            VCtrl::VWindowAttributes(SString("Editor"), 1, TRect<int>(40, 40, 700, 500), 0, {-1, -1})));
        m_editor->ShowVWindow();
        // The process id keeps test processes that run side by side out of each other's folders.
        m_folder = "/tmp/torva-dialog-windows-" + std::to_string(::getpid());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder + "/Kits");
        std::ofstream(m_folder + "/Kits/Rock.tkit") << "x";
        std::ofstream(m_folder + "/Snare.wav") << "x";
    }
    void TearDown() override
    {
        if (m_client) m_client->Sync();
        VCtrl::DrawnDialogs::SetShownHook({});
        m_editor = nullptr;
        // The earlier backend goes back before m_dialogs is destroyed, so FileDialog is not left
        // pointing at a dead object. If SetUp stopped early, no earlier backend was saved, and
        // putting back the null would be wrong.
        if (m_dialogs) FileDialog::SetBackend(m_previousDialogs);
        m_dialogs.reset();
        fs::remove_all(m_folder);
        // The flag is static and outlives the fixture: a test that failed inside a dialog must not
        // hand a set flag to the next test.
        VCtrl::VAppMenu::s_isShowingModalDialog = false;
        TorvaTest::XToolkitTest::TearDown();
    }

    // Holds the lock for the whole snapshot, so an actor that sees the new count also finds the
    // window, buttons and rows of that same dialog.
    void Record(VCtrl::VWindow& window)
    {
        std::lock_guard<std::mutex> guard(m_shown.lock);
        m_shown.window = window.GetWindowId();
        m_shown.buttons.clear();
        m_shown.rows.clear();
        ++m_shown.count;
        VCtrl::CtrlRoot* root = window.GetRootControl();
        // Cleared first, because the pointer may belong to an earlier dialog and an alert has no
        // browser to replace it with.
        m_browser = nullptr;
        for (size_t c = 0; c < root->ChildCtrlCount(); ++c)
        {
            VCtrl::Ctrl* content = root->GetChildAtIndex(c);
            if (auto* alert = dynamic_cast<VCtrl::AlertPanel*>(content))
                for (size_t i = 0; alert->Button(i); ++i) m_shown.buttons.push_back(Centre(*alert->Button(i)));
            if (auto* browser = dynamic_cast<VCtrl::FileBrowserPanel*>(content)) m_browser = browser;
        }
        if (m_browser) RecordBrowser();
    }
    // Called by Record with the lock already held. A std::mutex cannot be taken twice by one
    // thread, so this must not lock it again.
    void RecordBrowser()
    {
        m_shown.confirm = Centre(*m_browser->ConfirmButton());
        m_shown.cancel = Centre(*m_browser->CancelButton());
        // The button is optional; without one, newFolder keeps the point it had.
        if (m_browser->NewFolderButton()) m_shown.newFolder = Centre(*m_browser->NewFolderButton());
        const VCtrl::FileListView* list = m_browser->List();
        m_shown.rows.clear();
        for (size_t i = 0; i < m_browser->Entries().size(); ++i)
        {
            // Row rectangles are relative to the list, so the list's own position is added. The
            // press lands 40 pixels in from the left edge, halfway down the row. Rows are read
            // once, when the dialog shows, and still name the first listing after a folder has
            // been entered.
            const TRect<int> row = list->RowRect(i);
            m_shown.rows.push_back({m_browser->Entries()[i].name,
                                    {list->GetRect().x + 40, list->GetRect().y + row.y + row.height / 2}});
        }
    }

    // On the test's second thread: waits for the dialog to show, then acts.
    bool WaitShown(int count)
    {
        // The count alone is not enough, as the hook may run before the server has mapped the
        // window. So the window is also asked for through the test's own connection, after the
        // lock is released, until it is viewable.
        return Until(
            [&] {
                unsigned long window = 0;
                {
                    std::lock_guard<std::mutex> guard(m_shown.lock);
                    if (m_shown.count < count) return false;
                    window = m_shown.window;
                }
                XWindowAttributes attributes{};
                return XGetWindowAttributes(m_client->GetDisplay(), window, &attributes) &&
                       attributes.map_state == IsViewable;
            },
            5.0, [this] { m_client->Sync(); });
    }
    // Takes a point in the dialog's window and turns it into a root window point, because the
    // pointer is moved in screen coordinates. The pause after the move gives the dialog's loop
    // time to take in the motion before the button goes down.
    void PressAt(const TPoint<int>& point, bool twice = false)
    {
        unsigned long window = 0;
        {
            std::lock_guard<std::mutex> guard(m_shown.lock);
            window = m_shown.window;
        }
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(m_client->GetDisplay(), window, m_client->Root(), point.x, point.y, &x, &y, &child);
        m_client->MoveTo(x, y);
        m_client->Sync();
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        m_client->Click(1);
        // The second click follows without a pause, so that both fall within the double-click
        // time.
        if (twice) m_client->Click(1);
        m_client->Sync();
    }
    // Keys go to the view under the pointer: the pointer goes into the
    // dialog first, clear of its controls.
    void TapInDialog(KeySym key)
    {
        unsigned long window = 0;
        {
            std::lock_guard<std::mutex> guard(m_shown.lock);
            window = m_shown.window;
        }
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(m_client->GetDisplay(), window, m_client->Root(), 4, 4, &x, &y, &child);
        m_client->MoveTo(x, y);
        m_client->Sync();
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        m_client->Tap(key);
        m_client->Sync();
    }
    // Closes a dialog the test's presses did not answer, so a fault fails
    // the test instead of hanging it.
    void CloseIfStillShown(int count)
    {
        unsigned long window = 0;
        {
            std::lock_guard<std::mutex> guard(m_shown.lock);
            // Another count means that this dialog never showed or that a later one has taken its
            // place; either way there is nothing of this round to close.
            if (m_shown.count != count) return;
            window = m_shown.window;
        }
        // A window that was destroyed makes the attribute request fail, and one that was only
        // hidden is no longer viewable; both count as answered.
        const bool gone = Until(
            [&] {
                XWindowAttributes attributes{};
                return !XGetWindowAttributes(m_client->GetDisplay(), window, &attributes) ||
                       attributes.map_state != IsViewable;
            },
            5.0, [this] { m_client->Sync(); });
        if (gone) return;
        ADD_FAILURE() << "the dialog did not answer";
        m_client->AskToClose(window);
    }
    // A missing name is recorded as a failure and gives (0, 0), so the actor goes on and the
    // dialog still gets closed.
    TPoint<int> RowPoint(const std::string& name)
    {
        std::lock_guard<std::mutex> guard(m_shown.lock);
        for (const auto& row : m_shown.rows)
            if (row.first == name) return row.second;
        ADD_FAILURE() << name << " not listed";
        return {};
    }
    // The dialog runs on this thread; the actor presses from another.
    template <class Act>
    void WithActor(Act act, const std::function<void()>& run)
    {
        // The number of the coming dialog is fixed before the actor starts, so the dialog cannot
        // show in between and shift it.
        int count = 0;
        {
            std::lock_guard<std::mutex> guard(m_shown.lock);
            count = m_shown.count + 1;
        }
        // An ASSERT inside act returns from act alone, so CloseIfStillShown still runs and ends
        // the nested loop that run() waits in. The references captured here stay valid because the
        // actor is joined before this method returns.
        std::thread actor([&, count] {
            act();
            CloseIfStillShown(count);
        });
        run();
        actor.join();
    }

    std::unique_ptr<VCtrl::DrawnDialogs> m_dialogs;
    VCtrl::IDialogBackend* m_previousDialogs = nullptr;
    VFoundation::VObjectRef<VCtrl::VWindow> m_editor;
    VCtrl::FileBrowserPanel* m_browser = nullptr; // editor thread
    Shown m_shown;
    std::string m_folder;
};

TEST_F(XServerDialogs, EachBoxAnsweredByEachButtonReturnAndEscapeGivesItsCode)
{
    // One box with the codes it should give. byButton follows the order in which the alert hands
    // out its buttons; the plain alert returns nothing, so its entry yields 0 throughout.
    struct Box
    {
        const char* name;
        std::function<int()> ask;
        std::vector<int> byButton;
        int byReturn, byEscape;
    } boxes[] = {
        {"alert", [] { FileDialog::AlertBox("Disk full"); return 0; }, {0}, 0, 0},
        {"yes/no", [] { return FileDialog::DialogYesNo("Delete it?"); }, {FileDialog::kYes, FileDialog::kNo},
         FileDialog::kYes, FileDialog::kNo},
        {"save changes", [] { return FileDialog::DialogSaveDontCancel("Save the kit?"); },
         {FileDialog::kSave, FileDialog::kCancel, FileDialog::kDontSave}, FileDialog::kSave, FileDialog::kCancel},
    };
    int shown = 0;
    // In the inner loop -2 stands for Return, -1 for Escape and 0 upwards for a button. The size
    // is cast to int because -2 compared with an unsigned size would become huge and skip the
    // loop. The three boxes make 3 + 4 + 5 = 12 dialogs.
    for (const Box& box : boxes)
        for (int act = -2; act < static_cast<int>(box.byButton.size()); ++act)
        {
            SCOPED_TRACE(std::string(box.name) + " " + std::to_string(act));
            const int expected = act == -2 ? box.byReturn : act == -1 ? box.byEscape : box.byButton[size_t(act)];
            int answer = -100;
            ++shown;
            WithActor(
                [&] {
                    ASSERT_TRUE(WaitShown(shown));
                    if (act >= 0)
                    {
                        // The point is copied out and the lock released before PressAt, which
                        // takes the same lock and would otherwise deadlock.
                        TPoint<int> button;
                        {
                            std::lock_guard<std::mutex> guard(m_shown.lock);
                            ASSERT_EQ(m_shown.buttons.size(), box.byButton.size());
                            button = m_shown.buttons[size_t(act)];
                        }
                        PressAt(button);
                    }
                    else
                    {
                        TapInDialog(act == -2 ? XK_Return : XK_Escape);
                    }
                },
                [&] { answer = box.ask(); });
            EXPECT_EQ(answer, expected);
        }
    EXPECT_EQ(VCtrl::DrawnDialogs::ShowingWindow(), nullptr);
}

TEST_F(XServerDialogs, AnOpenDialogGoesIntoAFolderAndChoosesAFile)
{
    SString path("Rock.tkit");
    WithActor(
        [&] {
            ASSERT_TRUE(WaitShown(1));
            // The same point serves twice: first for the folder, then for the kit that takes over
            // row 0 once Kits is open.
            const TPoint<int> first = RowPoint("Kits"); // folders first: row 0
            PressAt(first, true);
            // Past the double-click time, the kit is the first row in Kits.
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            PressAt(first, true);
        },
        [&] { EXPECT_TRUE(FileDialog::RunOpenFileDialog(SString("Open a kit"), SString(m_folder), {}, path)); });
    EXPECT_EQ(path.StdString(), m_folder + "/Kits/Rock.tkit");
    EXPECT_FALSE(VCtrl::VAppMenu::s_isShowingModalDialog) << "the modal context ended with the dialog";
}

TEST_F(XServerDialogs, ASaveDialogTakesATypedNameAndMakesAFolder)
{
    SString path;
    WithActor(
        [&] {
            ASSERT_TRUE(WaitShown(1));
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            // Each key goes in by its own call, with the pointer placed inside the dialog again.
            // The four letters make the name that the path ends in below.
            for (KeySym key : {XK_t, XK_a, XK_k, XK_e}) TapInDialog(key);
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            TPoint<int> newFolder;
            {
                std::lock_guard<std::mutex> guard(m_shown.lock);
                newFolder = m_shown.newFolder;
            }
            PressAt(newFolder);
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            // Return confirms the dialog. The path is still the typed name directly in m_folder,
            // so making the folder neither entered it nor lost the name.
            TapInDialog(XK_Return);
        },
        [&] {
            EXPECT_TRUE(FileDialog::RunSaveFileDialog(SString("Export"), SString(m_folder), {}, path));
        });
    EXPECT_TRUE(fs::is_directory(m_folder + "/untitled folder"));
    EXPECT_EQ(path.StdString(), m_folder + "/take");
}

TEST_F(XServerDialogs, AFolderDialogChoosesAFolder)
{
    SString folder("unchanged");
    WithActor(
        [&] {
            ASSERT_TRUE(WaitShown(1));
            PressAt(RowPoint("Kits"));
            TPoint<int> confirm;
            {
                std::lock_guard<std::mutex> guard(m_shown.lock);
                confirm = m_shown.confirm;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            PressAt(confirm);
        },
        [&] {
            EXPECT_TRUE(FileDialog::RunChooseDirectoryDialog(SString("Export to"), SString(m_folder), SString(),
                                                             folder, true));
        });
    EXPECT_EQ(folder.StdString(), m_folder + "/Kits");
}

TEST_F(XServerDialogs, AQuestionFromAJobIsAnsweredOnTheEditorThreadWhileTheJobWaits)
{
    // Atomic because the job writes it while this thread polls it. -100 means that no answer has
    // come yet.
    std::atomic<int> answer{-100};
    std::atomic<bool> asked{false};
    std::thread job([&] {
        asked = true;
        answer = FileDialog::DialogYesNo("Replace the missing sample?");
    });
    std::thread actor([&] {
        ASSERT_TRUE(WaitShown(1));
        TPoint<int> yes;
        {
            std::lock_guard<std::mutex> guard(m_shown.lock);
            ASSERT_EQ(m_shown.buttons.size(), 2u);
            yes = m_shown.buttons[0];
        }
        PressAt(yes);
        CloseIfStillShown(1);
    });
    // The editor's own loop: the job's question runs inside one of its passes.
    EXPECT_TRUE(TorvaTest::PumpUntil([&] { return answer != -100; }, 10.0,
                                     [] { CocoaConvertX11::Shared().Idle(); }));
    actor.join();
    job.join();
    EXPECT_TRUE(asked);
    EXPECT_EQ(answer, FileDialog::kYes);
}

TEST_F(XServerDialogs, InsideAHostAJobsAlertShowsInTheEditorsWindowAndTheJobGoesOn)
{
    VFoundation::VObjectRef<VCtrl::CtrlRoot> root = VFoundation::MakeRef<VCtrl::CtrlRoot>(nullptr, TRect<int>(0, 0, 700, 500), nullptr);
    // From here on an alert has an open editor root to appear in. No actor is started, because the
    // job has to get past AlertBox without a press.
    VCtrl::InWindowDialogs::WindowOpened(root.get());
    std::atomic<bool> done{false};
    std::thread job([&] {
        FileDialog::AlertBox("The sample could not be read.");
        done = true;
    });
    EXPECT_TRUE(TorvaTest::PumpUntil([&] { return done.load(); }, 10.0, [] { CocoaConvertX11::Shared().Idle(); }));
    job.join();
    // The job has already finished, yet its alert is still open: AlertBox did not wait for it to
    // be dismissed.
    EXPECT_EQ(VCtrl::InWindowDialogs::OpenCount(root.get()), 1u) << "shown over the editor";
    EXPECT_EQ(VCtrl::DrawnDialogs::ShowingWindow(), nullptr) << "no window of its own";
    // The open alert is closed and the root signed off while the root still exists; only then is
    // the root taken down.
    VCtrl::InWindowDialogs::CloseAll(root.get());
    VCtrl::InWindowDialogs::WindowClosed(root.get());
    root->Uninitialize();
}

} // namespace
