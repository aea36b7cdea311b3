// Sound files dragged from another program onto a pad tile of the
// instrument's editor, open in a host's window on the test's Xvfb: a real
// XDND exchange, after which the loading jobs fill one pad per file.
#include "AllocationManager.h"
#include "CtrlRoot.h"
#include "RootControl.h"
#include "Editor.h"
#include "EditorPad.h"
#include "EditorPads.h"
#include "InProcessEditorXTest.h"
#include "Layer.h"
#include "LayerTestSupport.h"
#include "Torva2_RootView.h"
#include "TorvaTestSupport.h"
#include "X11View.h"

#include <gtest/gtest.h>

#include <filesystem>

// Last: the X headers define None.
#include "XServerFixture.h"
#include "XdndPeers.h"

namespace {

class XServerPadDrops : public TorvaTest::InProcessEditorXTest
{
protected:
    // Yields 0 while the host view or its window doesn't exist, so a valid result needs the editor
    // open first.
    Window ViewWindow() const
    {
        auto* view = static_cast<VCtrl::Torva2_RootView*>(m_torva->GetEditor()->GetRoot()->GetHostView());
        return view && view->GetWindow() ? Window(view->GetWindow()->WindowId()) : Window(0);
    }
    // Takes a zero-based pad index. A pad with no layer or no audio file gives -1, which keeps it
    // distinct from a loaded file of zero frames.
    long Frames(int pad) const
    {
        const Layer* layer = m_torva->GetLayerPtr(0, pad, 0);
        const AudioFile* file = layer ? layer->GetAudioFilePtr() : nullptr;
        return file ? static_cast<long>(file->GetNumberOfFrames()) : -1;
    }
};

TEST_F(XServerPadDrops, FiveFilesFromAnotherProgramLoadIntoFivePadsFromTheTile)
{
    OpenEditor();
    // A fatal assertion inside OpenEditor() returns only from that function, so the test has to
    // stop itself here before it uses the editor.
    if (HasFatalFailure()) return;
    m_host.Start(44100.0f, 512);
    m_torva->GetAllocationManager()->SetAutoSliceMode(false);
    EditorPads* pads = m_torva->GetEditor()->GetControls().padsPanel.get();
    ASSERT_NE(pads, nullptr);
    ASSERT_TRUE(TorvaTest::PumpUntil([&] { return pads->GetPad(2) && pads->GetPad(2)->IsHierarchyVisible(); }, 5.0,
                                     [&] {
                                         m_host.ProcessReplacing(512);
                                         m_host.Dispatch(effEditIdle);
                                     }));
    std::filesystem::create_directories(TestTools::TempPath("X Drops"));
    std::string uris;
    for (int i = 0; i < 5; ++i)
    {
        // The "s" suffix makes the length a count of samples, not seconds. Lengths run 600, 700 up
        // to 1000, so a frame count alone tells which file a pad holds.
        const std::string path = LayerTest::MakeSine("X Drops/Hit " + std::to_string(i) + ".wav",
                                                     std::to_string(600 + 100 * i) + "s");
        std::string uri = "file://";
        // Spaces in the folder and file names must be escaped in a URI; each entry of a
        // text/uri-list then ends in CRLF.
        for (char c : path) uri += c == ' ' ? std::string("%20") : std::string(1, c);
        uris += uri + "\r\n";
    }

    const EditorPad& tile = *pads->GetPad(2);
    const VCtrl::TPoint<int> at = tile.AbsoluteOffset();
    int x = 0, y = 0;
    Window child = 0;
    // XDND positions are relative to the root window, while the tile's offset is relative to the
    // view, so the tile's centre is translated before the drag.
    XTranslateCoordinates(m_client->GetDisplay(), ViewWindow(), DefaultRootWindow(m_client->GetDisplay()),
                          at.x + tile.Width() / 2, at.y + tile.Height() / 2, &x, &y, &child);
    TorvaTest::XdndTestSource source(m_client->GetDisplay());
    ASSERT_TRUE(source.DragOver(ViewWindow(), x, y, {{"text/uri-list", uris}})) << "a status to the enter";
    ASSERT_TRUE(source.MoveTo(x + 1, y + 1));
    EXPECT_TRUE(source.m_accepted) << "the pads take sound files";
    ASSERT_TRUE(source.Drop());
    EXPECT_TRUE(TorvaTest::PumpUntil(
        [&] {
            // File order must survive too: i = 0 expects 600 frames at index 2, and i = 4 expects
            // 1000 at index 6.
            for (int i = 0; i < 5; ++i)
                if (Frames(2 + i) != 600 + 100 * i) return false;
            return true;
        },
        20.0,
        [&] {
            source.Pump();
            m_host.ProcessReplacing(512);
            m_host.Dispatch(effEditIdle);
        }))
        << "pads 3 to 7 hold the five files";
    // Index 7 is the first pad past the five filled ones.
    EXPECT_EQ(Frames(7), -1) << "and no more";
}

} // namespace
