// The pad and layer mixer pages in the editor of the instrument made in
// this process, in a host's X window on the test's Xvfb, driven with XTest
// as a musician would: the PAD MIX tab shows the bank's strips, a click
// and a Shift-click on strips select pads in the instrument once the audio
// side answered, the LAYER MIX tab shows the layers of the pad clicked
// last and a click selects one of them; the window shows each time what
// the same root draws off-screen, with the marks where the clicks went.
#include "CtrlButton.h"
#include "CtrlButtonGroup.h"
#include "CtrlTextBox.h"
#include "Editor.h"
#include "EditorMixerLayerChannel.h"
#include "EditorMixerPadChannel.h"
#include "LayerMixerPanel.h"
#include "PadMixerPanel.h"
#include "RootControl.h"
#include "RootPicture.h"
#include "TorvaTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "InProcessEditorXTest.h"

// Last: the X headers define None.
#include "HostWindowProbe.h"

#include <X11/keysym.h>

namespace {

constexpr double kWait = 30.0; // seconds, for a loaded machine
constexpr int kWidth = 1400, kHeight = 850;

class XServerPadLayerMixer : public TorvaTest::InProcessEditorXTest
{
protected:
    void Pass()
    {
        m_client->Sync();
        m_host.ProcessReplacing(512);
        m_host.Dispatch(effEditIdle);
    }
    bool Pump(const std::function<bool()>& done) { return TorvaTest::PumpUntil(done, kWait, [&] { Pass(); }); }
    void Passes(int n)
    {
        for (int i = 0; i < n; ++i) Pass();
    }
    void ClickAt(int x, int y, KeySym held = 0)
    {
        m_client->MoveTo(x, y);
        Passes(3);
        if (held) m_client->Key(held, true);
        m_client->Click(1);
        if (held) m_client->Key(held, false);
        Passes(3);
        // Away from the pages, so no hover look or tooltip stays on them.
        m_client->MoveTo(5, 845);
        Passes(2);
    }
    // The tab of the editor page at that index (the shell's page order:
    // the layer mixer 3, the pad mixer 4).
    void ClickTab(size_t index)
    {
        VCtrl::CtrlButtonGroup* tabs = m_torva->GetEditor()->GetControls().editorTabButtons.get();
        ASSERT_NE(tabs, nullptr);
        ASSERT_LT(index, tabs->GetButtons().size());
        const VCtrl::TRect<int> r = tabs->GetButtons()[index]->AbsRect();
        ClickAt(r.x + r.width / 2, r.y + r.height / 2);
    }
    // A strip's own surface, at its top-left corner, as the headless tests click it.
    void ClickStrip(const VCtrl::Ctrl& strip, KeySym held = 0)
    {
        const VCtrl::TRect<int> r = strip.AbsRect();
        ClickAt(r.x + 1, r.y + 1, held);
    }
    std::vector<uint32_t> Area(const VCtrl::TRect<int>& r) const
    {
        return TorvaTest::Area(m_client->GetDisplay(), m_editorWindow, kWidth, kHeight, r.x, r.y, r.width, r.height);
    }
    // Pixels further than the goldens' tolerance between the window and the
    // root drawn off-screen, inside r.
    int DifferingPixels(const VCtrl::TRect<int>& r)
    {
        const VFoundation::VObjectRef<VCtrl::VImage> render =
            TorvaTest::DrawRoot(*m_torva->GetEditor()->GetRoot(), kWidth, kHeight);
        if (!render) return -1;
        const std::vector<uint32_t> shown = Area(r);
        int count = 0;
        for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x)
            {
                const uint32_t a = shown[static_cast<size_t>(y * r.width + x)];
                const uint32_t b = render->GetPixel(static_cast<unsigned>(r.x + x), static_cast<unsigned>(r.y + y));
                for (int shift : {0, 8, 16})
                    if (std::abs(static_cast<int>((a >> shift) & 0xFFu) - static_cast<int>((b >> shift) & 0xFFu)) > 2)
                    {
                        ++count;
                        break;
                    }
            }
        return count;
    }
    ::testing::AssertionResult WindowShowsTheRoot(const VCtrl::TRect<int>& r)
    {
        int left = -1;
        if (Pump([&] { return (left = DifferingPixels(r)) == 0; })) return ::testing::AssertionSuccess();
        cairo_surface_t* shot = TorvaTest::Screenshot(m_client->GetDisplay(), m_editorWindow, kWidth, kHeight);
        cairo_surface_write_to_png(shot, "pad-layer-mixer-window.png");
        cairo_surface_destroy(shot);
        return ::testing::AssertionFailure() << left << " pixels differ between the window and the headless render"
                                             << " (see pad-layer-mixer-window.png)";
    }
    SelectionPair Pads() const { return m_torva->GetPadSelections(0); }
    SelectionPair Layers(int pad) const { return m_torva->GetLayerSelections(0, pad); }
};

TEST_F(XServerPadLayerMixer, ClicksOnStripsSelectPadsAndLayersAndTheWindowShowsTheirMarks)
{
    OpenEditor();
    if (HasFatalFailure()) return;
    m_host.Start(44100.0f, 512);
    Passes(5);
    const Editor::Controls& c = m_torva->GetEditor()->GetControls();
    PadMixerPanel& pads = *c.padMixerPanel;
    LayerMixerPanel& layers = *c.layerMixerPanel;

    ClickTab(4); // PAD MIX
    ASSERT_TRUE(Pump([&] { return pads.IsVisibleWithParents(); })) << "the pad mixer shows";
    ASSERT_NE(pads.GetPadStrip(2), nullptr);
    ASSERT_NE(pads.GetPadStrip(5), nullptr);
    ASSERT_TRUE(pads.GetPadStrip(5)->IsVisibleWithParents()) << "bank A's strips";
    const VCtrl::TRect<int> page = pads.AbsRect();
    EXPECT_TRUE(WindowShowsTheRoot(page));

    // Pad 3 alone, then Shift on pad 6: pads 3 to 6, pad 3 still the anchor.
    const VCtrl::TRect<int> name3 = pads.GetPadStrip(2)->GetNameLabel()->AbsRect();
    const std::vector<uint32_t> unmarked3 = Area(name3);
    ClickStrip(*pads.GetPadStrip(2));
    ASSERT_TRUE(Pump([&] { return Pads().anchor == 2 && Pads().items == 1ull << 2; })) << "pad 3 selected";
    EXPECT_TRUE(Pump([&] { return Area(name3) != unmarked3; })) << "and marked in the window";
    const VCtrl::TRect<int> name5 = pads.GetPadStrip(4)->GetNameLabel()->AbsRect();
    const std::vector<uint32_t> unmarked5 = Area(name5);
    ClickStrip(*pads.GetPadStrip(5), XK_Shift_L);
    ASSERT_TRUE(Pump([&] { return Pads().items == 0b1111ull << 2; })) << "pads 3 to 6 selected";
    EXPECT_EQ(Pads().anchor, 2);
    EXPECT_TRUE(Pump([&] { return Area(name5) != unmarked5; })) << "pad 5 marked in the window too";
    EXPECT_TRUE(WindowShowsTheRoot(page));

    // The layers of pad 3, the current pad: a click on the fourth.
    ClickTab(3); // LAYER MIX
    ASSERT_TRUE(Pump([&] { return layers.IsVisibleWithParents(); })) << "the layer mixer shows";
    EditorMixerLayerChannel& fourth = *layers.GetLayerStrip(3);
    const VCtrl::TRect<int> name = fourth.GetNameLabel()->AbsRect();
    Passes(3);
    const std::vector<uint32_t> unmarked = Area(name);
    ClickStrip(fourth);
    ASSERT_TRUE(Pump([&] { return Layers(2).anchor == 3 && Layers(2).items == 1ull << 3; }))
        << "layer 4 of pad 3 selected";
    EXPECT_EQ(Pads().anchor, 2) << "the pads stay as they were";
    EXPECT_TRUE(Pump([&] { return Area(name) != unmarked; })) << "and marked in the window";
    EXPECT_TRUE(WindowShowsTheRoot(layers.AbsRect()));
}

} // namespace
