#pragma once
// The message road as the editor and the audio thread see it: a message goes
// in through the instance's real port, a second thread drains it under the
// real-time guard as the audio thread would, and the notices and hand-backs
// come out of the editor queue. The instrument can stand test doubles in
// for its handler groups, recording which one a message reached.

#include "DeallocationMessage.h"
#include "Engine.h"
#include "EngineState.h"
#include "MessageType.h"
#include "ScopedRealtimeCheck.h"
#include "StepRecordMessage.h"
#include "TorvaAudioBlockFixture.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace TorvaTest {

enum class Group
{
    kNone,
    kTransport,
    kModulation,
    kBinding,
    kSelection,
    kRecording,
    kPreview,
    kPad,
    kEngine,
    kEffect,
    kLayer,
    kGlobalAux,
    kMaster,
    kPattern,
    kDeallocation,
    kAudioFileAllocation,
    kSong,
};

class RoadTorva : public Torva
{
public:
    using Torva::Torva;

    struct Reached
    {
        uint32_t type = 0;
        Group group = Group::kNone;
        bool modified = false;
        bool offered = false; // to the host-automation check
        double value[3] = {};
    };
    struct Note
    {
        int engine;
        int pad;
        unsigned velocity;
        double offset;
        double pitch;
    };
    static constexpr int kMaxReached = 1024;

    // With doubles on, every handler group records and does nothing else;
    // or only the one named.
    void UseDoubles(bool on) noexcept { m_doubles = on; }
    void UseDoubleFor(Group group) noexcept { m_only = group; }
    // The notes started, in order.
    std::vector<Note> notes = [] {
        std::vector<Note> v;
        v.reserve(256);
        return v;
    }();
    int patternSelections = 0;
    void SelectPatternForEngine(unsigned engine, unsigned pattern, bool songTriggered) noexcept override
    {
        ++patternSelections;
        Torva::SelectPatternForEngine(engine, pattern, songTriggered);
    }
    void DoStartNote(int engine, int pad, unsigned velocity, double offset, double pitch, bool repeat) noexcept override
    {
        if (notes.size() < notes.capacity()) notes.push_back({engine, pad, velocity, offset, pitch});
        Torva::DoStartNote(engine, pad, velocity, offset, pitch, repeat);
    }
    int ReachedCount() const noexcept { return m_count; }
    const Reached& ReachedAt(int i) const noexcept { return m_reached[i]; }
    void ClearReached() noexcept { m_count = 0; }

#define ROAD_DOUBLE(name, group)                                                                                       \
    void name(VMessaging::Message* message) noexcept override                                                          \
    {                                                                                                                  \
        if (m_doubles || m_only == group)                                                                              \
            Record(message, group);                                                                                    \
        else                                                                                                           \
            Torva::name(message);                                                                                      \
    }
    ROAD_DOUBLE(HandleTransportMessage, Group::kTransport)
    ROAD_DOUBLE(HandleModulationMessage, Group::kModulation)
    ROAD_DOUBLE(HandleBindingMessage, Group::kBinding)
    ROAD_DOUBLE(HandleSelectionMessage, Group::kSelection)
    ROAD_DOUBLE(HandleRecordingMessage, Group::kRecording)
    ROAD_DOUBLE(HandlePreviewMessage, Group::kPreview)
    ROAD_DOUBLE(HandlePadMessage, Group::kPad)
    ROAD_DOUBLE(HandleEngineMessage, Group::kEngine)
    ROAD_DOUBLE(HandleEffectChangeMessage, Group::kEffect)
    ROAD_DOUBLE(HandleLayerMessage, Group::kLayer)
    ROAD_DOUBLE(HandleGlobalAuxMessage, Group::kGlobalAux)
    ROAD_DOUBLE(HandleMasterMessage, Group::kMaster)
    ROAD_DOUBLE(HandlePatternMessage, Group::kPattern)
    ROAD_DOUBLE(HandleDeallocationMessage, Group::kDeallocation)
    ROAD_DOUBLE(HandleAudioFileAllocationMessage, Group::kAudioFileAllocation)
    ROAD_DOUBLE(HandleSongMessage, Group::kSong)
#undef ROAD_DOUBLE

    void HandleMessage(VMessaging::Message* message) noexcept override
    {
        m_current = -1;
        Torva::HandleMessage(message);
        // Messages that reached no double and were not offered still count.
        if (m_doubles && m_current < 0 && message && m_count < kMaxReached)
            m_reached[m_count++] = {message->GetMessageType(), Group::kNone, NeedsSave(), false, {}};
        if (m_doubles) SetNeedsSave(false);
    }
    void HandleHostAutomationMessage(VMessaging::Message* message) noexcept override
    {
        if (m_doubles)
        {
            if (m_current < 0) Record(message, Group::kNone);
            m_reached[m_current].offered = true;
            return;
        }
        Torva::HandleHostAutomationMessage(message);
    }

private:
    void Record(VMessaging::Message* message, Group group) noexcept
    {
        if (m_count >= kMaxReached) return;
        m_current = m_count;
        m_reached[m_count++] = {message->GetMessageType(), group, NeedsSave(), false, {}};
        for (unsigned long i = 0; i < 3 && i < message->GetNumberOfMessageValues(); ++i)
            m_reached[m_current].value[i] = message->GetMessageValue(i).ValueAsDouble();
    }

    bool m_doubles = false;
    Group m_only = Group::kNone;
    int m_current = -1;
    Reached m_reached[kMaxReached];
    int m_count = 0;
};

// Takes the notices, the recorded-step copies and the hand-backs the editor
// queue brings.
class RoadRecorder : public VMessaging::IMessageHandler
{
public:
    void HandleMessage(VMessaging::Message* message) override
    {
        if (!message) return;
        if (message->IsKindOfClass(DeallocationMessage::TheClass()))
        {
            auto object = static_cast<DeallocationMessage*>(message)->TakeObject();
            handedBack.push_back(object.get());
            return;
        }
        if (message->IsKindOfClass(StepRecordMessage::TheClass())) ++stepCopies;
        notices.Add(*message);
    }
    MessageRecord notices;
    std::vector<const VFoundation::VObject*> handedBack;
    int stepCopies = 0;
};

class MessageRoadTest : public InstrumentTest
{
protected:
    void SetUp() override
    {
        InstrumentTest::SetUp();
        m_torva = new RoadTorva(VST2TestHost::Callback());
        m_torva->Retain();
        m_host.Adopt(m_torva->getAeffect());
        int window = 0;
        m_host.Dispatch(effEditOpen, 0, 0, &window);
        m_host.Start(44100.0f, 512);
        m_torva->GetVoiceManager()->SetProbe(&m_probe);
        Torva::Port* port = m_torva->GetMessagePort();
        for (VFoundation::VClass* cls : {VMessaging::TMessage<6, 3>::TheClass(), DeallocationMessage::TheClass(),
                                         StepRecordMessage::TheClass()})
            port->RegisterHandler(cls, &m_recorder, port->EditorHandlers());
        // What the instance posted to its own audio side while opening is
        // applied first, so a test sees only its own messages.
        Drain();
        m_torva->ClearReached();
        Take();
    }
    void TearDown() override
    {
        Torva::Port* port = m_torva->GetMessagePort();
        for (VFoundation::VClass* cls : {VMessaging::TMessage<6, 3>::TheClass(), DeallocationMessage::TheClass(),
                                         StepRecordMessage::TheClass()})
            if (auto* list = port->EditorHandlers().Find(cls))
                std::erase(*list, static_cast<VMessaging::IMessageHandler*>(&m_recorder));
        m_host.Stop();
        m_torva->GetVoiceManager()->SetProbe(nullptr);
        InstrumentTest::TearDown();
    }

    // One edit as the editor sends it.
    bool Send(uint32_t type, std::initializer_list<int32_t> indices, const VFoundation::SValue& v0 = {},
              const VFoundation::SValue& v1 = {}, const VFoundation::SValue& v2 = {})
    {
        int32_t i[6] = {-1, -1, -1, -1, -1, -1};
        int n = 0;
        for (int32_t index : indices) i[n++] = index;
        return m_torva->SendMessageToSynth(type, i[0], i[1], i[2], i[3], i[4], i[5], v0, v1, v2);
    }
    // A message of any class posted through the port as the panels post theirs.
    template <class M = VMessaging::TMessage<6, 3>>
    bool Post(uint32_t type, std::initializer_list<int32_t> indices, std::initializer_list<VFoundation::VValue> values,
              bool automation = false)
    {
        Torva::Port* port = m_torva->GetMessagePort();
        VFoundation::VObjectRef<VMessaging::Message> message = port->GetAllocatableMessage(M::TheClass());
        if (!message) return false;
        message->SetMessageType(type);
        message->SetMessageIndicies(indices);
        message->SetMessageValues(values);
        message->SetAsAutomationMessage(automation);
        return port->PostMessageToSynth(message);
    }
    // The queue drained on a thread of its own, as the audio thread drains it,
    // under the real-time guard.
    void Drain()
    {
        std::thread audio([this] {
            ScopedRealtimeCheck check("the message drain");
            m_torva->ProcessMessages();
        });
        audio.join();
    }
    // What reached the editor queue since the last call.
    const RoadRecorder& Take()
    {
        m_recorder.notices.Clear();
        m_recorder.handedBack.clear();
        m_recorder.stepCopies = 0;
        m_torva->GetMessagePort()->FlushEditorMessagesToSpecificHandler(&m_recorder);
        return m_recorder;
    }
    // Send, drain, take.
    const RoadRecorder& Apply(uint32_t type, std::initializer_list<int32_t> indices, const VFoundation::SValue& v0 = {},
                              const VFoundation::SValue& v1 = {}, const VFoundation::SValue& v2 = {})
    {
        EXPECT_TRUE(Send(type, indices, v0, v1, v2)) << MessageType::kMessageTypeStrings[type];
        Drain();
        return Take();
    }
    // The types of the notices taken, in order.
    static std::vector<uint32_t> Types(const RoadRecorder& taken)
    {
        std::vector<uint32_t> types;
        for (int i = 0; i < taken.notices.Count(); ++i) types.push_back(taken.notices.At(i).type);
        return types;
    }
    EngineState& State(int engine) { return m_torva->GetEngine(engine)->GetEngineState(); }
    TimeInfo& Time() { return m_torva->GetTransportTimeInfo(); }

    RoadTorva* m_torva = nullptr;
    RoadRecorder m_recorder;
    VoiceProbe m_probe;
};

} // namespace TorvaTest
