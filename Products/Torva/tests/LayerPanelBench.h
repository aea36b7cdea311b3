#pragma once
// The layer panel's tests share this: the pad and layer page's own layer
// editor (made by its class name from the page's skin), showing layer
// 0 of pad 1, where layers 0 and 1 hold sox files the instrument allocated
// (the editor's real delegate, learning controller and port).

#include "AllocationManager.h"
#include "AudioFileMarkers.h"
#include "BrowserDragList.h"
#include "Layer.h"
#include "LayerPanel.h"
#include "Message.h"
#include "MessageType.h"
#include "Pad.h"
#include "PadInspector.h"
#include "PlaybackMessage.h"
#include "SliceEditorTestSupport.h"
#include "VFileInfo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace TorvaTest {

class LayerPanelBench : public SliceEditorBench
{
protected:
    static constexpr uint32_t kFrames = 59800;

    void SetUp() override
    {
        SliceEditorBench::SetUp();
        if (HasFatalFailure()) return;
        m_inspector = OpenLayerPage();
        ASSERT_NE(m_inspector, nullptr);
        for (int layer = 0; layer < 2; ++layer)
        {
            m_files[layer] = Load(WaveTestFiles::Sines("layer-panel-" + std::to_string(layer) + ".wav", kFrames,
                                                       {layer == 0 ? 5.0 : 9.0}));
            ASSERT_TRUE(m_files[layer]);
            m_torva->GetAllocationManager()->DoAllocateAudioFile(m_files[layer], AudioFileMarkers(m_files[layer].get()),
                                                                 0, 0, layer, false, false, false, false);
        }
        for (int i = 0; i < 4 && !(LayerAt(1) && LayerAt(1)->IsWaveformValid()); ++i) Settle();
        ASSERT_TRUE(LayerAt(1) && LayerAt(1)->IsWaveformValid());
        ASSERT_NE(VFoundation::VClass::ClassForClassName("LayerPanel"), nullptr) << "registered at start-up";
        // The page's own editor, made by class name from the page's skin and
        // given the delegate by the page.
        m_panel = VFoundation::VObjectRef<LayerPanel>(m_inspector->GetLayerPanel());
        ASSERT_TRUE(m_panel);
        ASSERT_TRUE(m_panel->IsVisible());
        m_panel->SetID(0);
        Settle();
        m_recorder.seen.clear();
    }
    void TearDown() override
    {
        m_panel.reset(); // the page takes its editor down with it
        for (auto& file : m_files) file = nullptr;
        SliceEditorBench::TearDown();
    }

    // The panel's own control of that name (other pages hold controls of
    // the same names), and its centre in root coordinates.
    VCtrl::Ctrl* Named(const char* name) const
    {
        VCtrl::Ctrl* found = m_panel->GetChildWithName(VFoundation::SString(name), true);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    VCtrl::TPoint<int> In(const char* name) const
    {
        const VCtrl::Ctrl* found = Named(name);
        return found ? VCtrl::TestSupport::RootDriver::CentreOf(*found) : VCtrl::TPoint<int>(-1, -1);
    }
    Layer* LayerAt(int layer) const
    {
        return m_torva->GetLayerPtr(0, m_torva->GetCurrentPadOfCurrentEngineIndex(), layer);
    }
    // A layer edit through the instrument's own handler, then a Settle.
    void Send(uint32_t type, int layer, VFoundation::SValue a, VFoundation::SValue b = VFoundation::SValue(0),
              VFoundation::SValue c = VFoundation::SValue(0))
    {
        ASSERT_TRUE(m_torva->SendMessageToSynth(type, 0, m_torva->GetCurrentPadOfCurrentEngineIndex(), layer, -1, -1,
                                                -1, a, b, c));
        Settle();
    }
    void Parameter(int parameter, float value, int column = 0)
    {
        Send(MessageType::e_setLayerParameter, 0, VFoundation::SValue(parameter), VFoundation::SValue(value),
             VFoundation::SValue(column));
    }
    void Post(uint32_t type, std::initializer_list<int32_t> indices, std::initializer_list<VFoundation::VValue> values)
    {
        ASSERT_TRUE(m_port->PostMessageToSynth(type, indices, values));
        Settle();
    }
    // The voice's stop notice for a file, as the audio side posts it.
    void PostPlaybackStopped(const VFoundation::VObjectRef<AudioFile>& file)
    {
        VFoundation::VObjectRef<VMessaging::Message> message = m_port->GetMessage(PlaybackMessage::TheClass());
        auto* playback = static_cast<PlaybackMessage*>(message.get());
        ASSERT_NE(playback, nullptr);
        playback->SetMessageType(MessageType::e_updateAudioPlaybackStopped);
        playback->SetMessageIndicies({0, 0, 0, 0, 0, 0});
        playback->SetMessageValues({VFoundation::VValue(false), VFoundation::VValue(0.0)});
        playback->SetAudioFile(VFoundation::VObjectRef<AudioFile>(file));
        m_port->PostMessageToEditor(message);
        Settle();
    }
    // A browser list of that many audio files.
    static VFoundation::VObjectRef<BrowserDragList> AudioList(int count)
    {
        auto items = VFoundation::MakeRef<BrowserDragList::Items>();
        for (int i = 0; i < count; ++i)
        {
            auto info = VFoundation::MakeRef<VFoundation::VFileInfo>();
            info->filename = VFoundation::SString(("/tmp/layer-list-" + std::to_string(i) + ".wav").c_str());
            items->AddObjectTyped(info);
        }
        auto list = VFoundation::MakeRef<BrowserDragList>();
        list->SetList(items);
        return list;
    }
    // Settles until the condition holds, for at most thirty seconds.
    bool WaitFor(const std::function<bool()>& done)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < until)
        {
            // The loading jobs' results reach the model through the manager's tick.
            m_torva->GetAllocationManager()->ATC_Tick();
            Settle();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }

    PadInspector* m_inspector = nullptr;
    VFoundation::VObjectRef<LayerPanel> m_panel;
    VFoundation::VObjectRef<AudioFile> m_files[2];
};

} // namespace TorvaTest
