// The attack handle of the layer waveform dragged in the instrument's editor
// on the test's Xvfb with the server's own pointer: the layer's attack
// changes, the cursor is hidden while the handle is held.
#include "SliceEditorTestSupport.h"

#include "AllocationManager.h"
#include "AudioFileMarkers.h"
#include "Editor.h"
#include "Layer.h"
#include "LayerWaveDisplay.h"
#include "MessageType.h"
#include "Options.h"
#include "RootControl.h"
#include "VMouse.h"

#include <gtest/gtest.h>

#include "InProcessEditorXTest.h"
#include "X11Display.h"

#include <cmath>

// Last: the X headers define None.
#include "HostWindowProbe.h"

namespace {

using VCtrl::TRect;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;

class XServerLayerEnvelope : public TorvaTest::InProcessEditorXTest
{
protected:
    void TearDown() override
    {
        if (m_display && m_display->GetParent()) m_display->GetParent()->RemoveChild(m_display.get());
        m_display = nullptr;
        Options::WriteBoolean(SString(LayerWaveDisplay::kAmpEnvVisibleKey), m_amp);
        Options::WriteBoolean(SString(LayerWaveDisplay::kFreeEnvVisibleKey), m_free);
        InProcessEditorXTest::TearDown();
    }
    // The editor idles and the audio side plays a block each pass.
    bool Pump(const std::function<bool()>& done)
    {
        return TorvaTest::PumpUntil(done, 5.0, [&] {
            m_client->Sync();
            m_host.ProcessReplacing(512);
            m_host.Dispatch(effEditIdle);
        });
    }
    Layer* LayerNow() const { return m_torva->GetLayerPtr(0, m_torva->GetCurrentPadOfCurrentEngineIndex(), 0); }

    VObjectRef<LayerWaveDisplay> m_display;
    bool m_amp = Options::ReadBoolean(SString(LayerWaveDisplay::kAmpEnvVisibleKey), true);
    bool m_free = Options::ReadBoolean(SString(LayerWaveDisplay::kFreeEnvVisibleKey), true);
};

TEST_F(XServerLayerEnvelope, AnAttackHandleDraggedWithTheServersPointerChangesTheLayersAttack)
{
    OpenEditor();
    m_host.Start(44100.0f, 512);
    RootControl* root = m_torva->GetEditor()->GetRoot();
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(m_torva->GetCurrentEngineIndex(), 0);
    const int pad = m_torva->GetCurrentPadOfCurrentEngineIndex();
    const VObjectRef<AudioFile> file = m_torva->GetAudioFileManager()->LoadSample(
        SString(WaveTestFiles::Sines("x-envelope-5hz.wav", 59800, {5.0})));
    ASSERT_TRUE(file && file->HasAudioBuffer());
    m_torva->GetAllocationManager()->DoAllocateAudioFile(file, AudioFileMarkers(file.get()), 0, pad, 0, false, false,
                                                         false, false);
    ASSERT_TRUE(Pump([&] { return LayerNow() != nullptr; }));
    const float before = static_cast<float>(std::pow(0.13 / 10.0, 0.25));
    // An attack, a decay to half level: the attack handle stands alone.
    const std::pair<int, float> shape[] = {{15, 0.4f}, {16, 0.5f}, {14, before}};
    for (const auto& [parameter, value] : shape)
        m_torva->SendMessageToSynth(MessageType::e_setLayerParameter, 0, pad, 0, -1, -1, -1, SValue(parameter),
                                    SValue(value), SValue(0));
    ASSERT_TRUE(Pump([&] {
        return LayerNow()->GetLayerParameter(Layer::AmpEnvAttack, Defines::ActualParameter) == before;
    }));
    Options::WriteBoolean(SString(LayerWaveDisplay::kAmpEnvVisibleKey), true);
    Options::WriteBoolean(SString(LayerWaveDisplay::kFreeEnvVisibleKey), false);

    // No page holds the display yet: one on top of the editor at (300, 300).
    const int left = 300;
    const int top = 300;
    m_display = LayerWaveDisplay::NewTyped();
    m_display->SetDelegate(m_torva);
    m_display->SetZOrder(1000);
    m_display->Init(7, TRect<int>(left, top, 600, 230), root);
    m_display->SetAudioFile(file);
    m_display->SetLayer(0);
    m_display->UpdateDisplayOptions();
    TRect<int> handles[8] = {};
    bool shown[8] = {};
    m_display->GetEnvelopeHandles(true, handles, shown);
    ASSERT_TRUE(shown[0]);
    const int x = left + handles[0].x + 5;
    const int y = top + handles[0].y + 5;

    m_client->MoveTo(x, y);
    ASSERT_TRUE(Pump([&] { return m_display->GetHoveredHandle() == 0; }));
    m_client->Button(1, true);
    ASSERT_TRUE(Pump([&] { return m_display->IsEnvelopeDragging(); }));
    EXPECT_FALSE(VCtrl::VMouse::IsCursorShown());
    m_client->MoveTo(x + 60, y + 20);
    // The attack ends under the pointer (on the view frozen at the press).
    const double t = m_display->ConvertXToTime(x + 60 - left);
    const double want = std::pow(t / 10.0, 0.25);
    EXPECT_TRUE(Pump([&] {
        return std::fabs(LayerNow()->GetLayerParameter(Layer::AmpEnvAttack, Defines::ActualParameter) - want) < 1e-4;
    })) << LayerNow()->GetLayerParameter(Layer::AmpEnvAttack, Defines::ActualParameter) << " against " << want;
    m_client->Button(1, false);
    ASSERT_TRUE(Pump([&] { return !m_display->IsEnvelopeDragging(); }));
    EXPECT_TRUE(VCtrl::VMouse::IsCursorShown());
}

} // namespace
