#pragma once
// The layer waveform's tests share this: the display on top of the real
// editor, showing layer 0 of the current pad, which holds a sox file the
// instrument allocated; the messages, parameters and marker region of that
// layer; and a display whose hover and frozen length a test can set.

#include "AllocationManager.h"
#include "AudioFileMarkers.h"
#include "Layer.h"
#include "LayerWaveDisplay.h"
#include "MessageType.h"
#include "SliceEditorTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace TorvaTest {

inline constexpr uint32_t kLayerWaveFrames = 59800; // 100 frames a column over 598 columns

// Sets the overlay's hover and frozen length as a handle press of the
// envelope overlay would.
class ProbeDisplay : public LayerWaveDisplay
{
public:
    void Hover(int envelope, int handle)
    {
        m_hoveredEnvelope = envelope;
        m_hoveredHandle = handle;
    }
    void Freeze(double seconds) { m_frozenTimelineLength = seconds; }
};

class LayerWaveBench : public SliceEditorBench
{
protected:
    static constexpr int kLeft = 100;
    static constexpr int kTop = 100;
    static constexpr int kMarkerRow = kTop + 22;

    void TearDown() override
    {
        if (m_display && m_display->GetParent()) m_display->GetParent()->RemoveChild(m_display.get());
        m_display = nullptr;
        m_file = nullptr;
        SliceEditorBench::TearDown();
    }
    // Layer 0 of the current pad holds a sox sine; the display on top of
    // the editor shows it.
    template <class Display = LayerWaveDisplay>
    Display& Place(int playbackMode = Layer::OneShot, VCtrl::Ctrl* parent = nullptr,
                   VCtrl::TRect<int> rect = VCtrl::TRect<int>(kLeft, kTop, 600, 230), const std::string& wav = std::string())
    {
        // One display at a time on the root.
        if (m_display && m_display->GetParent()) m_display->GetParent()->RemoveChild(m_display.get());
        m_file = Load(wav.empty() ? WaveTestFiles::Sines("layer-wave.wav", kLayerWaveFrames, {5.0}) : wav);
        EXPECT_TRUE(m_file);
        const int engine = m_torva->GetCurrentEngineIndex();
        const int pad = m_torva->GetCurrentPadOfCurrentEngineIndex();
        m_torva->GetAllocationManager()->DoAllocateAudioFile(m_file, AudioFileMarkers(m_file.get()), engine, pad, 0,
                                                             false, false, false, false);
        for (int i = 0; i < 4 && !LayerNow(); ++i) Settle();
        EXPECT_NE(LayerNow(), nullptr);
        if (playbackMode != Layer::OneShot)
        {
            m_torva->SendMessageToSynth(MessageType::e_setLayerPlayMode, engine, pad, 0, -1, -1, -1,
                                        VFoundation::SValue(playbackMode), VFoundation::SValue(0),
                                        VFoundation::SValue(0));
            Settle();
        }
        m_display = VFoundation::MakeRef<Display>();
        m_display->SetDelegate(m_torva);
        m_display->SetZOrder(1000);
        m_display->Init(77, rect, parent ? parent : &Root());
        m_display->SetAudioFile(m_file);
        m_display->SetLayer(0);
        m_display->UpdateDisplay(false);
        return static_cast<Display&>(*m_display);
    }
    void Send(uint32_t type, VFoundation::SValue a, VFoundation::SValue b = VFoundation::SValue(0),
              VFoundation::SValue c = VFoundation::SValue(0))
    {
        m_torva->SendMessageToSynth(type, m_torva->GetCurrentEngineIndex(),
                                    m_torva->GetCurrentPadOfCurrentEngineIndex(), 0, -1, -1, -1, a, b, c);
    }
    void Parameter(int which, float value, int column = 0)
    {
        Send(MessageType::e_setLayerParameter, VFoundation::SValue(which), VFoundation::SValue(value),
             VFoundation::SValue(column));
    }
    Layer* LayerNow() const
    {
        return m_torva->GetLayerPtr(m_torva->GetCurrentEngineIndex(), m_torva->GetCurrentPadOfCurrentEngineIndex(), 0);
    }
    VCtrl::TPoint<int> Handle(WaveDisplay::EDraggableElements element) const
    {
        return VCtrl::TPoint<int>(kLeft + m_display->ConvertSamplePositionToX(
                                       static_cast<unsigned>(m_display->GetStartPositionOfMarker(element))),
                           kMarkerRow);
    }
    // The marker messages the audio side drained since the last call.
    std::vector<std::pair<uint32_t, int>> MarkerMessages()
    {
        std::vector<std::pair<uint32_t, int>> out;
        for (const TorvaTest::PostedMessage& m : m_recorder.seen)
            if (m.type >= MessageType::e_setLayerAudioFileStartSample && m.type <= MessageType::e_setLayerAudioFileLoopEndSample)
                out.emplace_back(m.type, m.values[0].ValueAsInt());
        m_recorder.seen.clear();
        return out;
    }
    std::pair<uint32_t, uint32_t> Region() const
    {
        const Layer* layer = LayerNow();
        return {layer->GetStartEndMarkers().GetStartSample(), layer->GetStartEndMarkers().GetEndSample()};
    }

    VFoundation::VObjectRef<AudioFile> m_file;
    VFoundation::VObjectRef<LayerWaveDisplay> m_display;
};

} // namespace TorvaTest
