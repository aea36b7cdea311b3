// The browser page of the real plug-in, loaded by the dlopen host, in a
// host's X window on the test's Xvfb, driven with XTest as a musician drives
// it. The plug-in hides its symbols, so what it does is read back through
// what a host sees: its window's pixels and its audio. The instrument this
// process makes on the same home and settings lays the same page out: it
// tells where the controls lie and, given the same gestures, draws off-screen
// what the window must show.
#include "AllocationManager.h"
#include "AudioFile.h"
#include "Browser.h"
#include "BrowserController.h"
#include "BrowserFileList.h"
#include "BrowserFileListItem.h"
#include "BrowserHeader.h"
#include "BrowserPane.h"
#include "BrowserPathNavigator.h"
#include "BrowserSearchPane.h"
#include "BrowserSourceList.h"
#include "BrowserTestTree.h"
#include "CtrlButton.h"
#include "CtrlOptionMenu.h"
#include "CtrlPopupEditBox.h"
#include "CtrlSearchBox.h"
#include "CtrlSplitterPanel.h"
#include "Editor.h"
#include "EditorPad.h"
#include "EditorPageBench.h"
#include "EditorPads.h"
#include "FieldDriver.h"
#include "FileDialogPanels.h"
#include "InWindowDialogs.h"
#include "Layer.h"
#include "OptionKeys.h"
#include "Options.h"
#include "RootPicture.h"
#include "Torva2_EditBox.h"

#include <gtest/gtest.h>

#include <cairo.h>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "HostedEditor.h"

#include <X11/keysym.h>

// Last: the X headers define None.
#include "HostWindowProbe.h"

namespace TorvaTest {
namespace {

using VFoundation::SString;
using VFoundation::VString;
using Point = VCtrl::TPoint<int>;
using Rect = VCtrl::TRect<int>;

// Outside the page, where hovering shows nothing on it.
const Point kAway{1390, 300};

class XServerBrowserPagePlugIn : public EditorPageBench
{
protected:
    void SetUp() override
    {
        XvfbServer& server = XvfbServer::Shared();
        if (server.NotInstalled()) GTEST_SKIP() << server.Problem();
        ASSERT_TRUE(server.Running()) << server.Problem();
        EditorPageBench::SetUp();
    }
    void TearDown() override
    {
        if (m_editorOpen) m_plugIn.Dispatch(effEditClose);
        if (m_plugIn.IsLoaded()) m_plugIn.Close();
        m_client.reset();
        EditorPageBench::TearDown();
    }

    Browser& Page() const { return *m_editor->GetControls().browser; }
    BrowserController& Controller() const { return *m_editor->GetControls().browserController; }
    BrowserFileListItem* RowOf(const std::string& path) const
    {
        BrowserFileList& list = *Page().GetPane()->GetFileList();
        for (unsigned r = 0; r < list.GetNumberOfRows(); ++r)
            if (BrowserFileListItem* item = list.GetItemAt(r); item && item->GetEntry()->filename.StdString() == path)
                return item;
        return nullptr;
    }
    static Point Centre(const VCtrl::Ctrl& control)
    {
        const Rect r = control.AbsRect();
        return {r.x + r.width / 2, r.y + r.height / 2};
    }

    // The plug-in made from the built bundle, its editor open in the host's
    // window and painted.
    void OpenPlugIn()
    {
        std::string error;
        ASSERT_TRUE(m_plugIn.Load(TORVA2_BINARY, &error)) << error;
        ASSERT_NE(m_plugIn.Instantiate(), nullptr);
        m_plugIn.Start(44100.0f, 512);
        m_client.emplace();
        m_client->MoveTo(kAway.x, kAway.y);
        const HostedEditor editor = OpenEditorWindow(m_plugIn, *m_client);
        ASSERT_NE(editor.child, 0u);
        m_editorOpen = true;
        m_window = editor.child;
        ASSERT_EQ(editor.width, Root().Width());
        ASSERT_EQ(editor.height, Root().Height());
        m_width = editor.width;
        m_height = editor.height;
        Display* display = m_client->GetDisplay();
        ASSERT_GE(DisplayWidth(display, DefaultScreen(display)), m_width);
        ASSERT_GE(DisplayHeight(display, DefaultScreen(display)), m_height);
        ASSERT_TRUE(PlugInUntil([&] { return Differing(Page().AbsRect()) < Page().Width() * Page().Height() / 2; }))
            << "the editor is painted";
    }
    // Plays a block and idles the plug-in's editor each time, until done.
    bool PlugInUntil(const std::function<bool()>& done)
    {
        return WaitFor(
            [&] {
                m_plugIn.ProcessReplacing(512);
                m_heard = m_heard || !m_plugIn.OutputsAreSilent(2, 512);
                m_plugIn.Dispatch(effEditIdle);
                return done();
            },
            *m_client);
    }
    void PlugInIdle(int passes)
    {
        int done = 0;
        PlugInUntil([&] { return ++done >= passes; });
    }
    // The same click in the window (XTest) and on this process's root; the
    // pointer leaves the page after.
    void ClickInWindow(const Point& p)
    {
        m_client->MoveTo(p.x, p.y);
        PlugInIdle(3);
        m_client->Click(1);
        PlugInIdle(3);
        m_client->MoveTo(kAway.x, kAway.y);
        PlugInIdle(3);
    }
    void ClickHere(const Point& p)
    {
        Drive().Click(p);
        Drive().Move(kAway);
        for (int i = 0; i < 4; ++i) Settle();
    }
    // Bounded: the search runs on a job thread.
    static bool WaitUntil(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done())
        {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // Pixels further than the goldens' tolerance between the window and this
    // process's root drawn off-screen, inside the rectangle.
    int Differing(const Rect& r)
    {
        const VFoundation::VObjectRef<VCtrl::VImage> render = DrawRoot(Root(), m_width, m_height);
        if (!render) return -1;
        cairo_surface_t* shot = Screenshot(m_client->GetDisplay(), m_window, m_width, m_height);
        const unsigned char* data = cairo_image_surface_get_data(shot);
        const int stride = cairo_image_surface_get_stride(shot);
        int count = 0;
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x)
            {
                const uint32_t a = *reinterpret_cast<const uint32_t*>(data + y * stride + 4 * x);
                const uint32_t b = render->GetPixel(static_cast<unsigned>(x), static_cast<unsigned>(y));
                for (int shift : {0, 8, 16})
                    if (std::abs(static_cast<int>((a >> shift) & 0xFFu) - static_cast<int>((b >> shift) & 0xFFu)) > 2)
                    {
                        ++count;
                        break;
                    }
            }
        cairo_surface_destroy(shot);
        return count;
    }
    // Until the window shows, inside the rectangle, what this process draws.
    ::testing::AssertionResult WindowShowsTheRender(const Rect& r, const char* what)
    {
        int left = -1;
        if (PlugInUntil([&] { return (left = Differing(r)) == 0; })) return ::testing::AssertionSuccess();
        cairo_surface_t* shot = Screenshot(m_client->GetDisplay(), m_window, m_width, m_height);
        const std::string file = std::string("browser-plug-in-") + what + ".png";
        cairo_surface_write_to_png(shot, file.c_str());
        cairo_surface_destroy(shot);
        const std::string here = std::string("browser-plug-in-") + what + "-render.png";
        if (const auto render = DrawRoot(Root(), m_width, m_height))
            cairo_surface_write_to_png(render->GetPlatformHandle(), here.c_str());
        return ::testing::AssertionFailure() << what << ": " << left << " pixels differ (the window: " << file << ", here: " << here << ")";
    }

    // The settings both instruments read when made (the closing one writes
    // its own first): the packs, places and drives folded, so the
    // favourites show in the tree (the drives would show this machine's
    // mounts); preview on, auto-allocate off, sub-folder search on.
    void WriteSettings()
    {
        for (int category : {0, 1, 2})
            Options::WriteBoolean(SString::WithFormat<64>(BrowserSourceList::kExpandedKey, BrowserSourceList::CategoryName(category)),
                                  false);
        Options::WriteBoolean(SString(OptionKeys::kOptionKeyAllocatorPlayPreview), true);
        Options::WriteBoolean(SString(OptionKeys::kOptionKeyAllocatorPreviewInPlace), false);
        Options::WriteBoolean(SString(OptionKeys::kOptionKeyBrowserSearchSubFolders), true);
    }
    // Into the database on disk the plug-in reads.
    void AddFavourites(const std::vector<std::string>& folders)
    {
        IBrowserDelegate::PathArray paths;
        for (const std::string& folder : folders) paths.AddObjectTyped(VFoundation::MakeRef<VString>(SString(folder.c_str())));
        ASSERT_TRUE(Controller().AddItemsToBrowserObjectArrays(SString(BrowserSourceList::CategoryName(3)), paths));
        ASSERT_TRUE(Controller().SaveFavourites());
        Settle();
    }
    // The favourite of that name clicked here, then in the window, which
    // must then show the same file list.
    void OpenFavourite(const char* name, const std::string& folder, const char* what)
    {
        VCtrl::Ctrl* favourite = Page().GetSourceList()->FindCellWithText(SString(name));
        ASSERT_NE(favourite, nullptr) << name;
        const Rect tree = Page().GetSourceList()->AbsRect();
        const Point at = Centre(*favourite);
        ASSERT_TRUE(at.y > tree.y && at.y < tree.Bottom()) << name << " is in sight: " << at.y << " in " << tree.y << ".." << tree.Bottom();
        ClickHere(at);
        ASSERT_EQ(Controller().GetCurrentPath().StdString(), folder);
        ClickInWindow(at);
        EXPECT_TRUE(WindowShowsTheRender(Page().GetPane()->AbsRect(), what));
    }
    void ClickBoth(const Point& p)
    {
        ClickHere(p);
        ClickInWindow(p);
    }
    // Auto-allocate and slice mode set by their buttons in the strip, in both.
    void SetStripButtons(bool autoAllocate, bool slice)
    {
        AllocationManager& hub = *m_torva->GetAllocationManager();
        if (hub.GetAutoAllocateState() != autoAllocate) ClickBoth(Centre(*Page().GetPane()->GetAutoAllocateButton()));
        if (hub.GetAutoSliceMode() != slice) ClickBoth(Centre(*Page().GetPane()->GetSliceModeButton()));
        ASSERT_EQ(hub.GetAutoAllocateState(), autoAllocate);
        ASSERT_EQ(hub.GetAutoSliceMode(), slice);
    }
    // The tiles' flashes fade on their own timer, which the host's idle
    // calls drive in the window: here they are run out.
    void FadeFlashes()
    {
        EditorPads& pads = *m_editor->GetControls().padsPanel;
        for (unsigned pad = 0; pad < EditorPads::kNumPads; ++pad)
            if (EditorPad* tile = pads.GetPad(pad))
                for (int i = 0; i < 100 && tile->IsFlashing(); ++i) tile->ATC_Tick();
        Settle();
    }
    // Until the plug-in has played that many silent blocks in a row.
    bool QuietFor(int blocks)
    {
        int quiet = 0;
        return PlugInUntil([&] {
            quiet = m_plugIn.OutputsAreSilent(2, 512) ? quiet + 1 : 0;
            return quiet >= blocks;
        });
    }
    // The host plays the note and listens to the next blocks (no more than
    // it waits), then lets go of it.
    bool HearsNote(unsigned char note)
    {
        m_heard = false;
        m_plugIn.ClearEvents();
        m_plugIn.AddMidiEvent(0, 0x90, note, 127);
        m_plugIn.SendEvents();
        const bool heard = PlugInUntil([&] { return m_heard; });
        m_plugIn.ClearEvents();
        m_plugIn.AddMidiEvent(0, 0x80, note, 0);
        m_plugIn.SendEvents();
        PlugInIdle(2);
        return heard;
    }
    // The size grip in the window's corner walked in small steps to that
    // size, until the window has it.
    bool DragGripTo(int width, int height)
    {
        int x = m_width - 5, y = m_height - 5;
        m_client->MoveTo(x, y);
        PlugInIdle(5);
        m_client->Button(1, true);
        PlugInIdle(5);
        while (x > width - 5 || y > height - 5)
        {
            x = std::max(x - 10, width - 5);
            y = std::max(y - 8, height - 5);
            m_client->MoveTo(x, y);
            PlugInIdle(3);
        }
        m_client->Button(1, false);
        PlugInIdle(5);
        m_client->MoveTo(kAway.x, kAway.y);
        Display* display = m_client->GetDisplay();
        return PlugInUntil([&] {
            Window root = 0;
            int wx = 0, wy = 0;
            unsigned w = 0, h = 0, border = 0, depth = 0;
            return XGetGeometry(display, m_window, &root, &wx, &wy, &w, &h, &border, &depth) &&
                   static_cast<int>(w) == width && static_cast<int>(h) == height;
        });
    }

    VST2TestHost m_plugIn;
    std::optional<XTestClient> m_client;
    Window m_window = 0;
    int m_width = 0, m_height = 0;
    bool m_editorOpen = false;
    bool m_heard = false;
};

TEST_F(XServerBrowserPagePlugIn, AMusicianListsAFavouritePreviewsASoundAndSearchesSubFoldersInThePlugInsWindow)
{
    // The packs, places and drives folded, so the favourites show in the
    // tree (the drives would show this machine's mounts); preview on,
    // auto-allocate off. Both instruments read these settings when made
    // (the closing one writes its own first).
    Close();
    for (int category : {0, 1, 2})
        Options::WriteBoolean(SString::WithFormat<64>(BrowserSourceList::kExpandedKey, BrowserSourceList::CategoryName(category)),
                              false);
    Options::WriteBoolean(SString(OptionKeys::kOptionKeyAllocatorPlayPreview), true);
    Options::WriteBoolean(SString(OptionKeys::kOptionKeyAllocatorPreviewInPlace), false);
    Options::WriteBoolean(SString(OptionKeys::kOptionKeyBrowserSearchSubFolders), true);
    Open();
    BrowserTestTree tree("plug-in-page");
    const std::string drums = tree.Folder("Drums");
    const std::string kick = tree.Wav("Drums/Kick.wav", 441000);
    tree.Wav("Drums/Snare.wav", 4000);
    const std::string deep = tree.Wav("Drums/Deep/Kick Deep.wav", 4000);
    // The favourite goes into the database on disk the plug-in reads.
    IBrowserDelegate::PathArray paths;
    paths.AddObjectTyped(VFoundation::MakeRef<VString>(SString(drums.c_str())));
    ASSERT_TRUE(Controller().AddItemsToBrowserObjectArrays(SString(BrowserSourceList::CategoryName(3)), paths));
    ASSERT_TRUE(Controller().SaveFavourites());
    Settle();
    OpenPlugIn();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(WindowShowsTheRender(Page().AbsRect(), "opened")) << "both start alike";

    // A click on the favourite lists its folder.
    VCtrl::Ctrl* favourite = Page().GetSourceList()->FindCellWithText(SString("Drums"));
    ASSERT_NE(favourite, nullptr);
    const Rect tree_ = Page().GetSourceList()->AbsRect();
    const Point at = Centre(*favourite);
    ASSERT_TRUE(at.y > tree_.y && at.y < tree_.Bottom()) << "the favourite is in sight: " << at.y << " in " << tree_.y << ".." << tree_.Bottom();
    ClickHere(at);
    ASSERT_EQ(Controller().GetCurrentPath().StdString(), drums);
    ASSERT_EQ(Page().GetPane()->GetFileList()->GetNumberOfRows(), 3u) << "the sub folder and its two sounds";
    const Rect pane = Page().GetPane()->AbsRect();
    EXPECT_GT(Differing(pane), 0) << "the window does not list the folder before its own click";
    ClickInWindow(at);
    EXPECT_TRUE(WindowShowsTheRender(pane, "favourite"));

    // A click on a sound plays it: the row shows it, the stop glyph appears.
    // Auto-allocate off in the strip, as a musician who only listens has it
    // (both buttons clicked in both editors).
    AllocationManager& hub = *m_torva->GetAllocationManager();
    ASSERT_TRUE(hub.GetPreviewPlaybackState());
    if (hub.GetAutoAllocateState())
    {
        const Point autoButton = Centre(*Page().GetPane()->GetAutoAllocateButton());
        ClickHere(autoButton);
        ClickInWindow(autoButton);
        ASSERT_FALSE(hub.GetAutoAllocateState());
    }
    // Slice mode off too: with it, a sound clicked opens in the slicer.
    if (hub.GetAutoSliceMode())
    {
        const Point slice = Centre(*Page().GetPane()->GetSliceModeButton());
        ClickHere(slice);
        ClickInWindow(slice);
        ASSERT_FALSE(hub.GetAutoSliceMode());
    }
    ASSERT_NE(RowOf(kick), nullptr);
    const Point row = Centre(*RowOf(kick));
    ClickHere(row);
    for (int i = 0; i < 20 && !RowOf(kick)->IsPreviewing(); ++i) SettleLoads();
    ASSERT_TRUE(RowOf(kick)->IsPreviewing());
    ASSERT_EQ(Page().GetPane()->GetStopButton()->GetText().StdString(), BrowserPane::kStopGlyph);
    PlugInIdle(5);
    EXPECT_FALSE(m_heard) << "nothing plays before the click";
    ClickInWindow(row);
    EXPECT_TRUE(PlugInUntil([&] { return m_heard; })) << "the host hears the sound";
    EXPECT_TRUE(WindowShowsTheRender(pane, "preview")) << "the row marked and the stop glyph";

    // The whole page in the window is the headless render of the same state.
    EXPECT_TRUE(WindowShowsTheRender(Page().AbsRect(), "page"));

    // The stop button ends it in both.
    const Point stop = Centre(*Page().GetPane()->GetStopButton());
    ClickHere(stop);
    for (int i = 0; i < 20 && RowOf(kick)->IsPreviewing(); ++i) SettleLoads();
    ASSERT_FALSE(RowOf(kick)->IsPreviewing());
    ClickInWindow(stop);
    EXPECT_TRUE(WindowShowsTheRender(pane, "stopped"));

    // A term typed with "Search within sub folders" on lists the sounds of
    // the folder and its sub folders that hold it.
    VCtrl::CtrlSearchBox& box = *Page().GetHeader()->GetSearchBox();
    const Point field = Centre(box);
    VCtrl::CtrlPopupEditBox* editor = Root().GetFieldEditor();
    ASSERT_NE(editor, nullptr);
    auto& text = *static_cast<VCtrl::Torva2_TextField*>(editor->GetPlatformField());
    Drive().Click(field);
    if (text.IsHidden()) box.StartEdit();
    ASSERT_FALSE(text.IsHidden());
    VCtrl::TestSupport::FieldDriver keys(text);
    keys.Type("ick");
    keys.Tap(XK_Return, 0, "\r");
    Drive().Move(kAway);
    const auto listed = [&] {
        Settle();
        Drive().Pump();
        return Page().GetHeader()->GetState() == BrowserHeader::kIdle && RowOf(kick) && RowOf(deep);
    };
    ASSERT_TRUE(WaitUntil(listed)) << "this process's search ended: state " << Page().GetHeader()->GetState() << ", term "
                                   << box.StringValue().StdString() << ", at " << Controller().GetCurrentPath().StdString()
                                   << ", " << Page().GetPane()->GetFileList()->GetNumberOfRows() << " rows";
    EXPECT_EQ(Page().GetPane()->GetFileList()->GetNumberOfRows(), 2u);
    EXPECT_GT(Differing(pane), 0) << "the window does not list the results before its own typing";
    m_client->MoveTo(field.x, field.y);
    PlugInIdle(3);
    m_client->Click(1);
    PlugInIdle(10);
    // The keys go to the window under the pointer.
    for (KeySym key : {XK_i, XK_c, XK_k}) m_client->Tap(key);
    PlugInIdle(3);
    m_client->Tap(XK_Return);
    PlugInIdle(3);
    m_client->MoveTo(kAway.x, kAway.y);
    EXPECT_TRUE(WindowShowsTheRender(pane, "search"));
}

// The musician opens the advanced search from the search box's menu (the
// magnifier's press; the menu is drawn in the editor's window) and shuts it
// the same way; then makes the window as small as it goes with the grip and
// opens a folder too deep for the breadcrumb.
TEST_F(XServerBrowserPagePlugIn, TheSearchPaneSlidesFromTheBoxMenuAndTheNarrowWindowShowsADeepFolderBehindDots)
{
    Close();
    WriteSettings();
    Open();
    BrowserTestTree tree("plug-in-slide");
    const std::string drums = tree.Folder("Drums");
    tree.Wav("Drums/Kick.wav", 4000);
    const std::string deep = tree.Folder("Drums/Eighties Kit/Room Microphones/Overheads");
    tree.Wav("Drums/Eighties Kit/Room Microphones/Overheads/Crash.wav", 4000);
    AddFavourites({drums, deep});
    ASSERT_FALSE(HasFatalFailure());
    OpenPlugIn();
    ASSERT_FALSE(HasFatalFailure());
    OpenFavourite("Drums", drums, "slide-favourite");
    ASSERT_FALSE(HasFatalFailure());

    VCtrl::CtrlSearchBox& box = *Page().GetHeader()->GetSearchBox();
    const Rect icon = box.GetSearchIconRect();
    const Point magnifier{box.AbsRect().x + icon.x + icon.width / 2, box.AbsRect().y + icon.y + icon.height / 2};
    const Rect navigator = Page().GetNavigator()->AbsRect();
    const int split = Page().GetSplitView()->Height();
    for (bool open : {true, false})
    {
        SCOPED_TRACE(open ? "opening" : "shutting");
        ClickHere(magnifier);
        const VFoundation::VObjectRef<VCtrl::CtrlOptionMenu> menu = OpenMenu();
        ASSERT_TRUE(menu) << "the magnifier opens the box's menu";
        VCtrl::CtrlOptionMenuItem* advanced = ItemNamed(*menu, "Advanced search...");
        ASSERT_NE(advanced, nullptr);
        const Rect drawn = menu->AbsRect();
        EXPECT_GT(Differing(drawn), 0) << "the window shows no menu before its own press";
        ClickInWindow(magnifier);
        EXPECT_TRUE(WindowShowsTheRender(drawn, open ? "box-menu" : "box-menu-again"));
        const Point choice = RootDriver::CentreOf(*advanced);
        ClickHere(choice);
        ASSERT_FALSE(OpenMenu()) << "the choice closes the menu";
        const auto sliding = [&] { return Page().GetSlide() && !Page().GetSlide()->IsFinished(); };
        for (int i = 0; i < 400 && sliding(); ++i) Tick();
        ASSERT_FALSE(sliding()) << "the slide ends on this process's clock";
        ASSERT_EQ(Page().IsSearchPaneOpen(), open);
        EXPECT_EQ(Page().GetSearchPane()->Height(), open ? Browser::kSearchPaneHeight : 0);
        EXPECT_EQ(Page().GetNavigator()->AbsRect().y, navigator.y + (open ? Browser::kSearchPaneHeight : 0));
        EXPECT_EQ(Page().GetSplitView()->Height(), split - (open ? Browser::kSearchPaneHeight : 0));
        EXPECT_GT(Differing(Page().AbsRect()), 0) << "the window has not slid before its own choice";
        ClickInWindow(choice);
        EXPECT_TRUE(WindowShowsTheRender(Page().AbsRect(), open ? "pane-open" : "pane-shut"));
    }

    // The smallest window: the grip in the window, the grip's road here.
    constexpr int kNarrow = 1150, kShort = 650;
    ASSERT_TRUE(DragGripTo(kNarrow, kShort)) << "the window follows the grip";
    // The bench's host does not answer the size request; the root follows anyway.
    m_torva->sizeWindow(kNarrow, kShort);
    Settle();
    ASSERT_EQ(Root().Width(), kNarrow);
    m_width = kNarrow;
    m_height = kShort;
    EXPECT_TRUE(WindowShowsTheRender(Page().AbsRect(), "narrow"));

    // The deep folder: ".." leads above it and the last folders show whole.
    OpenFavourite("Overheads", deep, "narrow-deep");
    ASSERT_FALSE(HasFatalFailure());
    std::vector<std::string> shown;
    for (VCtrl::CtrlButton* button : Page().GetNavigator()->GetButtons())
        if (button->IsVisible()) shown.push_back(button->GetText().StdString());
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown.front(), BrowserPathNavigator::kEllipsisText);
    EXPECT_EQ(shown.back(), "Overheads");
    EXPECT_LT(Page().GetNavigator()->Width() - 15, Page().GetNavigator()->GetTotalWidth()) << "the whole path does not fit";
    EXPECT_TRUE(WindowShowsTheRender(Page().GetNavigator()->AbsRect(), "narrow-breadcrumb"));
}

// A sound dragged from the file list onto a pad loads there and plays from
// the pad's note; with auto-allocate on, a broken sound clicked gives its
// alert in the window, the musician answers it and goes on loading.
TEST_F(XServerBrowserPagePlugIn, ASoundDraggedOntoAPadPlaysFromItsNoteAndABrokenOneAlertsWithoutHoldingTheEditor)
{
    Close();
    WriteSettings();
    Open();
    BrowserTestTree tree("plug-in-pads");
    const std::string drums = tree.Folder("Drums");
    const std::string snare = tree.Wav("Drums/Snare.wav", 4000);
    const std::string kick = tree.Wav("Drums/Kick.wav", 6000);
    // A third of a real file: the header promises more than there is.
    const std::string broken = tree.Wav("Drums/Broken.wav", 6000);
    std::filesystem::resize_file(broken, std::filesystem::file_size(broken) / 3);
    AddFavourites({drums});
    ASSERT_FALSE(HasFatalFailure());
    OpenPlugIn();
    ASSERT_FALSE(HasFatalFailure());
    OpenFavourite("Drums", drums, "pads-favourite");
    ASSERT_FALSE(HasFatalFailure());
    // Drops are taken only with auto-allocate off; slice mode off, so the
    // sound lands on the pad rather than in the slicer.
    SetStripButtons(false, false);
    ASSERT_FALSE(HasFatalFailure());

    constexpr unsigned char kFirstPadNote = 36;
    ASSERT_TRUE(QuietFor(4));
    EXPECT_FALSE(HearsNote(kFirstPadNote)) << "the empty pad plays nothing";
    EditorPads& pads = *m_editor->GetControls().padsPanel;
    ASSERT_NE(pads.GetPad(0), nullptr);
    const Point to = Centre(*pads.GetPad(0));
    ASSERT_NE(RowOf(snare), nullptr);
    const Point from = Centre(*RowOf(snare));
    Drive().Drag(from, to, 8);
    Drive().Move(kAway);
    SettleLoads();
    FadeFlashes();
    const Layer* loaded = m_torva->GetLayerPtr(0, 0, 0);
    ASSERT_TRUE(loaded && loaded->GetAudioFilePtr()) << "the drop loads the sound onto the first pad here";
    ASSERT_EQ(loaded->GetAudioFilePtr()->GetNumberOfFrames(), 4000u);
    const Rect padsRect = pads.AbsRect();
    EXPECT_GT(Differing(padsRect), 0) << "the window's pad is empty before its own drag";
    // The press, a walk in small steps, the release.
    m_client->MoveTo(from.x, from.y);
    PlugInIdle(3);
    m_client->Button(1, true);
    PlugInIdle(3);
    for (int step = 1; step <= 8; ++step)
    {
        m_client->MoveTo(from.x + (to.x - from.x) * step / 8, from.y + (to.y - from.y) * step / 8);
        PlugInIdle(2);
    }
    m_client->Button(1, false);
    PlugInIdle(3);
    m_client->MoveTo(kAway.x, kAway.y);
    EXPECT_TRUE(WindowShowsTheRender(padsRect, "pad-dropped")) << "the pad shows the sound";
    // The press previewed the sound; once it has ended, the note plays it.
    ASSERT_TRUE(QuietFor(4));
    EXPECT_TRUE(HearsNote(kFirstPadNote)) << "the host hears the pad";

    // A broken sound clicked with auto-allocate on: the alert, here over
    // this process's root as the plug-in's over its window.
    VCtrl::InWindowDialogs dialogs;
    struct Registered
    {
        VCtrl::CtrlRoot* root;
        ~Registered()
        {
            VCtrl::InWindowDialogs::CloseAll(root);
            VCtrl::InWindowDialogs::WindowClosed(root);
        }
    } registered{&Root()};
    VCtrl::InWindowDialogs::WindowOpened(&Root());
    SetStripButtons(true, false);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(RowOf(broken), nullptr);
    const Point brokenRow = Centre(*RowOf(broken));
    ClickHere(brokenRow);
    SettleLoads();
    auto* alert = dynamic_cast<VCtrl::AlertPanel*>(VCtrl::InWindowDialogs::Frontmost(&Root()));
    ASSERT_NE(alert, nullptr) << "the failed load alerts";
    ASSERT_EQ(m_torva->GetLayerPtr(0, 0, 0)->GetAudioFilePtr()->GetNumberOfFrames(), 4000u) << "the pad keeps its sound";
    const Rect alertRect = alert->AbsRect();
    EXPECT_GT(Differing(alertRect), 0) << "no alert in the window before its own click";
    ClickInWindow(brokenRow);
    EXPECT_TRUE(WindowShowsTheRender(alertRect, "alert"));
    EXPECT_TRUE(WindowShowsTheRender(Page().AbsRect(), "alert-page")) << "the page dimmed under it";

    // Answered: the alert goes, and the next click loads.
    ASSERT_NE(alert->Button(0), nullptr);
    ClickBoth(Centre(*alert->Button(0)));
    EXPECT_EQ(VCtrl::InWindowDialogs::OpenCount(&Root()), 0u);
    EXPECT_TRUE(WindowShowsTheRender(Page().AbsRect(), "answered"));
    ASSERT_NE(RowOf(kick), nullptr);
    const Point kickRow = Centre(*RowOf(kick));
    ClickHere(kickRow);
    SettleLoads();
    FadeFlashes();
    ASSERT_EQ(m_torva->GetLayerPtr(0, 0, 0)->GetAudioFilePtr()->GetNumberOfFrames(), 6000u) << "the click loads onto the pad";
    EXPECT_GT(Differing(padsRect), 0) << "the window's pad still holds the first sound";
    ClickInWindow(kickRow);
    EXPECT_TRUE(WindowShowsTheRender(padsRect, "pad-reloaded")) << "the editor answers after the alert";
}

} // namespace
} // namespace TorvaTest
