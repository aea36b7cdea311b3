// The browser page of the real plug-in, loaded by the dlopen host, in a
// host's X window on the test's Xvfb, driven with XTest as a musician drives
// it. The plug-in hides its symbols, so what it does is read back through
// what a host sees: its window's pixels and its audio. The instrument this
// process makes on the same home and settings lays the same page out: it
// tells where the controls lie and, given the same gestures, draws off-screen
// what the window must show.
#include "AllocationManager.h"
#include "Browser.h"
#include "BrowserController.h"
#include "BrowserFileList.h"
#include "BrowserFileListItem.h"
#include "BrowserHeader.h"
#include "BrowserPane.h"
#include "BrowserSourceList.h"
#include "BrowserTestTree.h"
#include "CtrlButton.h"
#include "CtrlPopupEditBox.h"
#include "CtrlSearchBox.h"
#include "EditorPageBench.h"
#include "FieldDriver.h"
#include "OptionKeys.h"
#include "Options.h"
#include "RootPicture.h"
#include "Torva2_EditBox.h"

#include <gtest/gtest.h>

#include <cairo.h>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>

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

} // namespace
} // namespace TorvaTest
