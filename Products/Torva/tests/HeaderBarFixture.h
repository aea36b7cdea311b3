#pragma once
// The real instrument with its editor open headless and a recorder beside it
// on the audio side, for the header bar's menus and undo controls. The audio
// side is either the test thread (Block) or, once StartGatedAudio ran, a real
// audio thread that runs exactly one block per Block call.

#include <gtest/gtest.h>

#include "TorvaTestSupport.h"

#include "CtrlButton.h"
#include "CtrlOptionMenu.h"
#include "CtrlLabel.h"
#include "CtrlOptionMenuItem.h"
#include "CtrlOptionMenuSliderItem.h"
#include "Editor.h"
#include "HeaderBar.h"
#include "Message.h"
#include "RootControl.h"
#include "Torva.h"
#include "VST2Interface.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <semaphore>
#include <thread>
#include <vector>

namespace TorvaTest {

struct PostedMessage
{
    uint32_t type;
    std::vector<int32_t> indices;
    std::vector<VFoundation::SValue> values;
};

// Every message the audio side drains, in order.
class PostedRecorder : public VMessaging::IMessageHandler
{
public:
    void HandleMessage(VMessaging::Message* message) override
    {
        PostedMessage posted{message->GetMessageType(), {}, {}};
        for (unsigned i = 0; i < message->GetNumberOfMessageIndicies(); ++i)
            posted.indices.push_back(message->GetMessageIndex(i));
        for (unsigned i = 0; i < message->GetNumberOfMessageValues(); ++i)
            posted.values.push_back(message->GetMessageValue(i));
        seen.push_back(posted);
    }
    std::vector<PostedMessage> Of(uint32_t type) const
    {
        std::vector<PostedMessage> found;
        std::copy_if(seen.begin(), seen.end(), std::back_inserter(found),
                     [type](const PostedMessage& p) { return p.type == type; });
        return found;
    }
    std::vector<PostedMessage> seen;
};

class HeaderBarFixture : public InstrumentTest
{
protected:
    using Message = VMessaging::TMessage<6, 3>;

    void SetUp() override
    {
        InstrumentTest::SetUp();
        m_bundle.emplace(TestBundle::BuiltResources{});
        Open();
    }
    void TearDown() override
    {
        Close();
        InstrumentTest::TearDown();
        m_bundle.reset();
    }
    void Open()
    {
        m_torva = MakeInstrument();
        m_host.Dispatch(effEditOpen, 0, 0, &m_window);
        m_editor = m_torva->GetEditor();
        m_header = m_editor->GetHeaderBar();
        ASSERT_NE(m_header, nullptr);
        m_host.Start(44100.0f, 512);
        m_port = m_torva->GetMessagePort();
        m_port->RegisterHandler(Message::TheClass(), &m_recorder, m_port->SynthHandlers());
        Settle();
    }
    void Close()
    {
        StopGatedAudio();
        if (!m_torva) return;
        if (auto* list = m_port->SynthHandlers().Find(Message::TheClass()))
            std::erase(*list, static_cast<VMessaging::IMessageHandler*>(&m_recorder));
        m_host.Dispatch(effEditClose);
        CloseInstrument();
        m_torva = nullptr;
    }
    // A new instrument on the same settings, as after a restart of the host.
    void Restart()
    {
        Close();
        Open();
    }

    // One audio block: on the gated thread when it runs, else here.
    void Block()
    {
        if (!m_audio.joinable())
        {
            m_host.ProcessReplacing(512);
            return;
        }
        m_go.release();
        m_done.acquire();
    }
    // The audio side's block, then the editor's drain.
    void Settle()
    {
        Block();
        m_torva->RunEditorTick();
        m_recorder.seen.clear();
    }
    void StartGatedAudio()
    {
        if (m_audio.joinable()) return;
        m_stop = false;
        m_audio = std::thread([this] {
            for (;;)
            {
                m_go.acquire();
                if (m_stop.load()) return;
                if (m_beforeBlock) m_beforeBlock(m_host);
                m_host.ProcessReplacing(512);
                m_done.release();
            }
        });
    }
    // Runs on the audio thread before each gated block (events for it).
    void SetBeforeBlock(std::function<void(VST2TestHost&)> before) { m_beforeBlock = std::move(before); }
    void StopGatedAudio()
    {
        if (!m_audio.joinable()) return;
        m_stop = true;
        m_go.release();
        m_audio.join();
    }

    VCtrl::CtrlButton* Button(const char* name) const { return m_header->GetButton(name); }
    RootControl& Root() const { return *static_cast<RootControl*>(m_editor->GetRoot()); }
    VFoundation::VObjectRef<VCtrl::CtrlOptionMenu> OpenMenu() const
    {
        VFoundation::VObjectRef<VCtrl::CtrlOptionMenu> menu = Root().GetOptionMenu(false, false, false, nullptr);
        return menu && menu->IsOpen() ? menu : VFoundation::VObjectRef<VCtrl::CtrlOptionMenu>();
    }
    static std::vector<std::string> Titles(const VCtrl::CtrlOptionMenu& menu)
    {
        std::vector<std::string> titles;
        for (size_t i = 0; i < menu.Count(); ++i)
        {
            // A slider row's caption is a label of its own.
            auto* slider = dynamic_cast<VCtrl::CtrlOptionMenuSliderItem*>(menu.GetItem(i));
            titles.push_back(slider && slider->GetLabel() ? slider->GetLabel()->StringValue().StdString()
                                                          : menu.GetItem(i)->StringValue().StdString());
        }
        return titles;
    }
    // A row chosen as a click would: it fires and the menu closes.
    void Choose(VCtrl::CtrlOptionMenuItem* item)
    {
        ASSERT_NE(item, nullptr);
        item->FireEvent();
        if (auto menu = Root().GetOptionMenu(false, false, false, nullptr)) menu->Disappear();
    }
    void Notify(uint32_t type, std::initializer_list<VFoundation::VValue> values = {})
    {
        auto message = VFoundation::MakeRef<Message>();
        message->SetMessageType(type);
        message->SetMessageValues(values);
        m_header->HandleMessage(message.get());
    }

    std::optional<TestBundle> m_bundle;
    Torva* m_torva = nullptr;
    Editor* m_editor = nullptr;
    HeaderBar* m_header = nullptr;
    IEditorDelegate::Port* m_port = nullptr;
    PostedRecorder m_recorder;
    int m_window = 0;

private:
    std::thread m_audio;
    std::atomic<bool> m_stop{false};
    std::binary_semaphore m_go{0};
    std::binary_semaphore m_done{0};
    std::function<void(VST2TestHost&)> m_beforeBlock;
};

} // namespace TorvaTest
