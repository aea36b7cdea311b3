// The scenes page of the real plug-in in the dlopen host's X window, driven
// with XTest as a musician would: the SCENES tab, a slot's snapshot button,
// then the header bar's undo. What the instrument holds is read from its
// state (the host's chunk), what the window shows from its pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VST2Interface.h"
#include "VST2TestHost.h"

// Last: the X headers define None.
#include "HostedEditor.h"
#include "XServerTest.h"

namespace {

using TorvaTest::WaitFor;

class XServerScenesPage : public TorvaTest::XServerTest
{
};

std::string ChunkText(TorvaTest::VST2TestHost& host)
{
    const std::vector<unsigned char> bytes = host.GetChunk(false);
    return std::string(bytes.begin(), bytes.end());
}

// Points of the 1400 x 850 window: the tab, and the first slot with its
// snapshot button (the page's skin puts the slots at 8, 72 of the page,
// the page at 360, 479 of the window).
constexpr int kScenesTabX = 360 + 148 + 74, kScenesTabY = 455 + 12;
constexpr int kSlotX = 368, kSlotY = 551, kSlotW = 85, kSlotH = 143;
constexpr int kSnapX = 391, kSnapY = 681;
constexpr int kUndoX = 704 + 18, kUndoY = 18 + 12;

TEST_F(XServerScenesPage, ASnapshotClickedInTheWindowIsTheInstrumentsAndTheUndoButtonTakesItBack)
{
    TorvaTest::VST2TestHost host;
    std::string error;
    ASSERT_TRUE(host.Load(TORVA2_BINARY, &error)) << error;
    ASSERT_NE(host.Instantiate(), nullptr);
    TorvaTest::XTestClient client;
    Display* display = client.GetDisplay();
    const TorvaTest::HostedEditor editor = TorvaTest::OpenEditorWindow(host, client);
    ASSERT_NE(editor.child, 0u);
    ASSERT_EQ(editor.width, 1400);
    ASSERT_EQ(editor.height, 850);
    const auto idle = [&](int passes) {
        for (int i = 0; i < passes; ++i)
        {
            host.Dispatch(effEditIdle);
            client.Sync();
        }
    };
    const auto click = [&](int x, int y) {
        client.MoveTo(x, y);
        client.Sync();
        idle(2);
        client.Click(1);
        client.Sync();
        idle(3);
    };
    const auto slot = [&] {
        return TorvaTest::Area(display, editor.parent, editor.width, editor.height, kSlotX, kSlotY, kSlotW, kSlotH);
    };
    idle(20);
    const std::vector<uint32_t> before = slot();
    click(kScenesTabX, kScenesTabY);
    ASSERT_TRUE(WaitFor([&] { idle(1); return slot() != before; }, client)) << "the scenes page shows";
    idle(5);
    const std::vector<uint32_t> empty = slot();
    ASSERT_EQ(ChunkText(host).find("Scene0"), std::string::npos);

    click(kSnapX, kSnapY);
    ASSERT_TRUE(WaitFor([&] { idle(1); return ChunkText(host).find("Scene0") != std::string::npos; }, client))
        << "the snapshot reached the instrument";
    EXPECT_NE(ChunkText(host).find("CurrentScene=\"0\""), std::string::npos) << "and selected the scene";
    EXPECT_TRUE(WaitFor([&] { idle(1); return slot() != empty; }, client)) << "the slot shows it used and selected";

    click(kUndoX, kUndoY);
    EXPECT_TRUE(WaitFor([&] { idle(1); return ChunkText(host).find("Scene0") == std::string::npos; }, client))
        << "the undo button took the snapshot back";
    host.Dispatch(effEditClose);
    host.Close();
}

} // namespace
