// The pad and layer page in the editor of the instrument made in this
// process, in a host's X window on the test's Xvfb: XTest clicks select a
// layer tile and mute a layer, a name typed into a tile renames the layer,
// and holding Control switches the all-layers scope on (the window shows
// the lit button) until it is released.
#include "CtrlButton.h"
#include "CtrlMultiChannelDBMeter.h"
#include "CtrlTextBox.h"
#include "AllocationManager.h"
#include "AudioFileManager.h"
#include "AudioFileMarkers.h"
#include "Editor.h"
#include "InProcessEditorXTest.h"
#include "Layer.h"
#include "LayerSelectionButton.h"
#include "PadInspector.h"
#include "RootControl.h"
#include "TorvaTestSupport.h"
#include "WaveTestFiles.h"

#include <gtest/gtest.h>

#include <cairo.h>

// Last: the X headers define None.
#include "HostWindowProbe.h"
#include "XServerFixture.h"

#include <X11/keysym.h>

namespace {

class XServerPadPage : public TorvaTest::InProcessEditorXTest
{
protected:
    bool Pump(const std::function<bool()>& done)
    {
        return TorvaTest::PumpUntil(done, 10.0, [&] {
            m_client->Sync();
            m_host.ProcessReplacing(512);
            m_host.Dispatch(effEditIdle);
            m_torva->GetAllocationManager()->ATC_Tick();
        });
    }
    void Settle(int passes = 4)
    {
        int n = 0;
        Pump([&] { return ++n > passes; });
    }
    void MoveOnto(const VCtrl::Ctrl& control)
    {
        const VCtrl::TPoint<int> at = control.AbsoluteOffset();
        m_client->MoveTo(at.x + control.Width() / 2, at.y + control.Height() / 2);
        m_client->Sync();
        Settle(2);
    }
    // The page shows the current pad, which the first open need not make pad 1.
    int Pad() const { return m_torva->GetCurrentPadOfCurrentEngineIndex(); }
    Layer* LayerAt(int layer) const { return m_torva->GetLayerPtr(0, Pad(), layer); }
    // The mean of one colour channel over a control in the window's picture.
    double WindowShade(const VCtrl::Ctrl& control)
    {
        cairo_surface_t* shot = TorvaTest::Screenshot(m_client->GetDisplay(), m_editorWindow, 1400, 850);
        if (!shot) return -1.0;
        const unsigned char* data = cairo_image_surface_get_data(shot);
        const int stride = cairo_image_surface_get_stride(shot);
        const VCtrl::TRect<int> r = control.AbsRect();
        double sum = 0.0;
        int count = 0;
        for (int y = r.y + 2; y < r.y + r.height - 2; ++y)
            for (int x = r.x + 2; x < r.x + r.width - 2; ++x)
            {
                const uint32_t p = *reinterpret_cast<const uint32_t*>(data + y * stride + 4 * x);
                sum += static_cast<double>(((p >> 16) & 0xFFu) + ((p >> 8) & 0xFFu) + (p & 0xFFu));
                ++count;
            }
        cairo_surface_destroy(shot);
        return count ? sum / count : -1.0;
    }
};

TEST_F(XServerPadPage, ClicksTypingAndTheControlKeyDriveThePageInTheWindow)
{
    OpenEditor();
    if (HasFatalFailure()) return;
    m_host.Start(44100.0f, 512);
    auto* page = dynamic_cast<PadInspector*>(m_torva->GetEditor()->GetControls().padInspector.get());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(Pump([&] { return page->IsVisibleWithParents(); }));
    for (int layer = 0; layer < 2; ++layer)
    {
        const std::string path =
            WaveTestFiles::Sines("pad-page-x-" + std::to_string(layer) + ".wav", 22050, {220.0 * (layer + 1)});
        VFoundation::VObjectRef<AudioFile> file = m_torva->GetAudioFileManager()->LoadSample(VFoundation::SString(path));
        ASSERT_TRUE(file && file->HasAudioBuffer());
        m_torva->GetAllocationManager()->DoAllocateAudioFile(file, AudioFileMarkers(file.get()), 0, Pad(), layer, false,
                                                             false, false, false);
    }
    ASSERT_TRUE(Pump([&] { return page->GetLayerTile(1)->IsLoaded(); }))
        << "pad " << Pad() << ", layer " << (LayerAt(1) ? (LayerAt(1)->IsWaveformValid() ? "valid" : "not valid") : "none")
        << ", a refresh " << (page->GetLayerTile(1)->Update(), page->GetLayerTile(1)->IsLoaded() ? "shows it" : "does not show it");

    // A click on layer 2's tile selects it in the model.
    MoveOnto(*page->GetLayerTile(1)->GetMeter());
    m_client->Click(1);
    ASSERT_TRUE(Pump([&] { return m_torva->GetLayerSelections(0, Pad()).anchor == 1; }));
    EXPECT_EQ(m_torva->GetLayerSelections(0, Pad()).items, 0b10u);

    // A double click on its name, a typed name and Return rename the layer.
    MoveOnto(*page->GetLayerTile(1)->GetNameBox());
    m_client->Click(1);
    m_client->Click(1);
    ASSERT_TRUE(Pump([&] { return page->GetLayerTile(1)->GetNameBox()->IsEditing(); }));
    // The old name goes, whether the box selected it or not: End puts the
    // caret after it and every character is deleted.
    m_client->Tap(XK_End);
    for (int i = 0; i < 40; ++i) m_client->Tap(XK_BackSpace);
    const VCtrl::CtrlTextBox* box = page->GetLayerTile(1)->GetNameBox();
    // A capital is typed as a musician types it, with Shift held.
    m_client->Key(XK_Shift_L, true);
    m_client->Tap(XK_s);
    m_client->Key(XK_Shift_L, false);
    for (const KeySym key : {XK_n, XK_a, XK_p}) m_client->Tap(key);
    m_client->Tap(XK_Return);
    ASSERT_TRUE(Pump([&] { return std::string(LayerAt(1)->GetName().CString()) == "Snap"; }))
        << "typed: " << box->GetText().StdString() << ", stored: " << LayerAt(1)->GetName().CString();

    // A click on its mute switch mutes it.
    MoveOnto(*page->GetLayerTile(1)->GetMuteButton());
    m_client->Click(1);
    EXPECT_TRUE(Pump([&] { return LayerAt(1)->IsMuted(); }));

    // Control held: all layers, and the window shows the lit button.
    const double off = WindowShade(*page->GetAllLayersButton());
    m_client->Key(XK_Control_L, true);
    m_client->Sync();
    EXPECT_TRUE(Pump([&] {
        bool layers = false, pads = false;
        m_torva->GetModifiers(layers, pads);
        return layers && page->GetAllLayersButton()->BoolValue();
    }));
    Settle();
    const double on = WindowShade(*page->GetAllLayersButton());
    EXPECT_GT(std::abs(on - off), 30.0) << "the button lights in the window";
    m_client->Key(XK_Control_L, false);
    m_client->Sync();
    EXPECT_TRUE(Pump([&] {
        bool layers = true, pads = true;
        m_torva->GetModifiers(layers, pads);
        return !layers && !page->GetAllLayersButton()->BoolValue();
    }));
}

} // namespace
