#pragma once
// An instrument driven block by block through the test host, with a
// recording subclass that keeps every message the block hands its
// dispatcher and every call into the handlers later work builds, and a
// recorder of the notices it posts to the editor. The editor window is open
// so its housekeeping thread rests: meters and queues change only when a
// test says so.

#include "GlobalAux.h"
#include "Engine.h"
#include "EngineState.h"
#include "MessageType.h"
#include "Modulator.h"
#include "Sampler.h"
#include "ScopedRealtimeCheck.h"
#include "TorvaTestSupport.h"
#include "VoiceManager.h"
#include "VoiceManagerProbe.h"

#include <gtest/gtest.h>

#include <cstring>
#include <array>
#include <utility>
#include <vector>

namespace TorvaTest {

using MT = MessageType::EMessageType;

struct SeenMessage
{
    uint32_t type = 0;
    int32_t index[6] = {};
    double value[3] = {};
};

// A fixed table, so recording inside a block allocates nothing.
class MessageRecord
{
public:
    static constexpr int kMax = 512;
    void Add(const VMessaging::Message& message) noexcept
    {
        if (m_count >= kMax) return;
        SeenMessage& seen = m_seen[m_count++];
        seen.type = message.GetMessageType();
        for (unsigned long i = 0; i < 6; ++i)
            seen.index[i] = i < message.GetNumberOfMessageIndicies() ? message.GetMessageIndex(i) : -1;
        for (unsigned long i = 0; i < 3; ++i)
            seen.value[i] = i < message.GetNumberOfMessageValues() ? message.GetMessageValue(i).ValueAsDouble() : 0.0;
    }
    void Clear() noexcept { m_count = 0; }
    int Count() const noexcept { return m_count; }
    int CountOf(uint32_t type) const noexcept
    {
        int n = 0;
        for (int i = 0; i < m_count; ++i) n += m_seen[i].type == type ? 1 : 0;
        return n;
    }
    // The first of that type, or null.
    const SeenMessage* Find(uint32_t type) const noexcept
    {
        for (int i = 0; i < m_count; ++i)
            if (m_seen[i].type == type) return &m_seen[i];
        return nullptr;
    }
    const SeenMessage& At(int i) const noexcept { return m_seen[i]; }

private:
    SeenMessage m_seen[kMax];
    int m_count = 0;
};

class RecordingTorva : public Torva
{
public:
    using Torva::Torva;

    void HandleMessage(VMessaging::Message* message) noexcept override
    {
        if (message && handled.Count() < MessageRecord::kMax)
        {
            handledAt[handled.Count()] = GetTimeInfo()->GetSubBlockStart();
            handled.Add(*message);
        }
        Torva::HandleMessage(message);
    }
    void HandlePlaybackChange(bool start) noexcept override
    {
        if (playbackChanges.size() < playbackChanges.capacity()) playbackChanges.emplace_back(start);
    }
    void PostPatternStartedMessageToSynth(unsigned engine, unsigned, double position, bool) noexcept override
    {
        if (patternNotices.size() < patternNotices.capacity()) patternNotices.push_back({true, engine, position});
    }
    void PostPatternStoppedMessageToSynth(unsigned engine, unsigned, double position, bool) noexcept override
    {
        if (patternNotices.size() < patternNotices.capacity()) patternNotices.push_back({false, engine, position});
    }
    // Every event of the first pass: status kind and first data byte.
    bool ProcessMIDIEvent(const VstMidiEvent* event) noexcept override
    {
        if (event && firstPass.size() < firstPass.capacity())
            firstPass.emplace_back(static_cast<unsigned char>(event->midiData[0]) & 0xF0u,
                                   static_cast<unsigned char>(event->midiData[1]));
        return Torva::ProcessMIDIEvent(event);
    }
    void SelectEngine(unsigned engine) noexcept override
    {
        if (selectedEngines.size() < selectedEngines.capacity()) selectedEngines.push_back(static_cast<int>(engine));
    }
    void SelectPad(unsigned, unsigned pad) noexcept override
    {
        if (selectedPads.size() < selectedPads.capacity()) selectedPads.push_back(static_cast<int>(pad));
    }

    struct PatternNotice
    {
        bool started;
        unsigned engine;
        double position;
    };
    MessageRecord handled;
    // The sub-block start at which each of `handled` was handled.
    double handledAt[MessageRecord::kMax] = {};
    // Reserved up front: pushing within the capacity allocates nothing.
    std::vector<bool> playbackChanges = Reserved<bool>();
    std::vector<PatternNotice> patternNotices = Reserved<PatternNotice>();
    std::vector<int> selectedEngines = Reserved<int>();
    std::vector<int> selectedPads = Reserved<int>();
    std::vector<std::pair<unsigned, int>> firstPass = Reserved<std::pair<unsigned, int>>();

private:
    template <class T>
    static std::vector<T> Reserved()
    {
        std::vector<T> v;
        v.reserve(256);
        return v;
    }
};

// Takes what the block posted to the editor.
class NoticeRecorder : public VMessaging::IMessageHandler
{
public:
    void HandleMessage(VMessaging::Message* message) override
    {
        if (message) notices.Add(*message);
    }
    MessageRecord notices;
};

class BlockTest : public InstrumentTest
{
protected:
    static constexpr int32_t kBlockSize = 4096;

    void SetUp() override
    {
        InstrumentTest::SetUp();
        m_torva = new RecordingTorva(VST2TestHost::Callback());
        m_torva->Retain();
        m_host.Adopt(m_torva->getAeffect());
        int window = 0;
        m_host.Dispatch(effEditOpen, 0, 0, &window);
        m_host.Start(44100.0f, kBlockSize);
        m_probe.SetTimeInfo(&m_torva->GetTransportTimeInfo());
        m_torva->GetVoiceManager()->SetProbe(&m_probe);
        Torva::Port* port = m_torva->GetMessagePort();
        port->RegisterHandler(VMessaging::TMessage<6, 3>::TheClass(), &m_notices, port->EditorHandlers());
        m_torva->ProcessMessages(); // the set-up's mute and solo notices
        m_torva->handled.Clear();
        TakeNotices();
    }
    void TearDown() override
    {
        Torva::Port* port = m_torva->GetMessagePort();
        if (auto* list = port->EditorHandlers().Find(VMessaging::TMessage<6, 3>::TheClass()))
            std::erase(*list, static_cast<VMessaging::IMessageHandler*>(&m_notices));
        m_host.Stop();
        m_torva->GetVoiceManager()->SetProbe(nullptr);
        InstrumentTest::TearDown();
    }

    // The notices posted since the last call.
    const MessageRecord& TakeNotices()
    {
        m_notices.notices.Clear();
        m_torva->GetMessagePort()->FlushEditorMessagesToSpecificHandler(&m_notices);
        return m_notices.notices;
    }
    void Block(int32_t frames) { m_host.ProcessReplacing(frames); }
    // The sub-blocks the step sequencer was asked to play since the last call.
    std::vector<std::pair<unsigned, unsigned>> TakeSubBlocks()
    {
        std::vector<std::pair<unsigned, unsigned>> cuts;
        auto& calls = m_probe.SubBlocks();
        for (int i = 0; i < calls.Kept(); ++i)
            cuts.emplace_back(static_cast<unsigned>(calls.At(i).a), static_cast<unsigned>(calls.At(i).b));
        calls.Clear();
        return cuts;
    }
    void SendMidi(std::initializer_list<std::array<int, 4>> events)
    {
        m_host.ClearEvents();
        for (const auto& e : events)
            m_host.AddMidiEvent(e[0], static_cast<unsigned char>(e[1]), static_cast<unsigned char>(e[2]),
                                static_cast<unsigned char>(e[3]));
        m_host.SendEvents();
    }
    EngineState& State(int engine) { return m_torva->GetEngine(engine)->GetEngineState(); }
    VstTimeInfo& HostTime() { return m_host.TimeInfo(); }

    RecordingTorva* m_torva = nullptr;
    VoiceProbe m_probe;
    NoticeRecorder m_notices;
};

} // namespace TorvaTest
