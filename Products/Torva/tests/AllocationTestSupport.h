#pragma once
// The loading hub against the real main object: its audio block runs on a
// thread of the test (which forbids object releases there), the editor window
// is open so the editor handles its messages, and the test plays the editor
// thread itself: it runs the hub's tick and the instrument's editor tick.
// The synth side counts what it handles; the editor side keeps every notice.

#include "AllocationManager.h"
#include "AllocationUndoObject.h"
#include "AudioFileAllocationMessage.h"
#include "AudioFile.h"
#include "AudioFileManager.h"
#include "Layer.h"
#include "LayerTestSupport.h"
#include "MessageType.h"
#include "Pad.h"
#include "TorvaTestSupport.h"
#include "UndoManager.h"
#include "VAudioLibrary.h"
#include "VFixedString.h"
#include "VString.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace AllocTest {

using MT = MessageType::EMessageType;
using VFoundation::SString;
using VFoundation::VObjectRef;
using VFoundation::VString;

// Counts the messages the audio side handles, by type, without allocating.
class CountingTorva : public Torva
{
public:
    using Torva::Torva;
    static constexpr uint32_t kTypes = 1024;

    // Counted after the handling, with release: a test that sees the count
    // sees what the message did to the model.
    void HandleMessage(VMessaging::Message* message) noexcept override
    {
        const uint32_t type = message ? message->GetMessageType() : kTypes;
        Torva::HandleMessage(message);
        if (type < kTypes) m_counts[type].fetch_add(1, std::memory_order_release);
    }
    void HandleAudioFileAllocationMessage(VMessaging::Message* message) noexcept override
    {
        const bool preview = message->GetMessageType() == MT::e_previewVoice;
        const AudioFile* file = preview ? static_cast<AudioFileAllocationMessage*>(message)->GetAudioFile() : nullptr;
        Torva::HandleAudioFileAllocationMessage(message);
        if (preview) m_previewed.store(file, std::memory_order_release);
    }
    int Count(uint32_t type) const { return m_counts[type].load(std::memory_order_acquire); }
    const AudioFile* LastPreviewed() const { return m_previewed.load(); }

private:
    std::array<std::atomic<int>, kTypes> m_counts{};
    std::atomic<const AudioFile*> m_previewed{nullptr};
};

// What a notice said, read when it was handled (its objects go with it).
struct Notice
{
    uint32_t type = 0;
    std::string path;        // of e_notifyFileLoadProgress, or of the audio file it carried
    float value = 0.0f;      // its progress, or the float of value 0
    std::string objectClass; // the class of the object of value 0, if any
};

// Every editor-side notice, in order.
class EditorSide : public VMessaging::IMessageHandler
{
public:
    void HandleMessage(VMessaging::Message* message) override
    {
        Notice notice;
        notice.type = message->GetMessageType();
        const VFoundation::VValue& first = message->GetMessageValue(0);
        const VFoundation::VObject* object =
            first.GetValueType() == VFoundation::SValue::kValueObject ? first.ValueAsObject() : nullptr;
        if (object) notice.objectClass = object->Class()->Name();
        if (const auto* file = dynamic_cast<const AudioFile*>(object)) notice.path = file->GetPath().StdString();
        if (notice.type == MT::e_notifyFileLoadProgress)
        {
            if (const auto* text = dynamic_cast<const VString*>(object)) notice.path = text->StdString();
            notice.value = static_cast<float>(message->GetMessageValue(1).ValueAsDouble());
        }
        else if (first.GetValueType() == VFoundation::SValue::kValueFloat)
            notice.value = static_cast<float>(first.ValueAsDouble());
        notices.push_back(notice);
    }
    int Count(uint32_t type) const
    {
        int n = 0;
        for (const Notice& notice : notices) n += notice.type == type ? 1 : 0;
        return n;
    }
    std::vector<float> Progress() const
    {
        std::vector<float> values;
        for (const Notice& notice : notices)
            if (notice.type == MT::e_notifyFileLoadProgress) values.push_back(notice.value);
        return values;
    }
    // The types in order, only those listed.
    std::vector<uint32_t> Sequence(std::initializer_list<uint32_t> wanted) const
    {
        std::vector<uint32_t> out;
        for (const Notice& notice : notices)
            for (uint32_t type : wanted)
                if (notice.type == type) out.push_back(type);
        return out;
    }
    std::vector<Notice> notices;
};

class HubTest : public TorvaTest::InstrumentTest
{
protected:
    void SetUp() override
    {
        InstrumentTest::SetUp();
        // The wait panels read their skin from the build's resource pack.
        m_bundle.emplace(TorvaTest::TestBundle::BuiltResources{});
        VAudio::InitializeLibrary();
        BeforeInstrument();
        m_torva = new CountingTorva(TorvaTest::VST2TestHost::Callback());
        AdoptWithWindow(m_torva, &m_editor);
        // First among the editor-side handlers: the recorder reads each notice
        // before the slicer page takes the objects out of it.
        if (auto* list = m_torva->GetMessagePort()->EditorHandlers().Find(VMessaging::TMessage<6, 3>::TheClass()))
        {
            std::erase(*list, static_cast<VMessaging::IMessageHandler*>(&m_editor));
            list->insert(list->begin(), &m_editor);
        }
        EditorTick();
        m_editor.notices.clear();
        std::filesystem::create_directories(TestTools::TempPath("Drops"));
    }
    void TearDown() override
    {
        CloseHub();
        InstrumentTest::TearDown();
    }
    // Ends the instrument (its hub saves its settings on the way).
    void CloseHub()
    {
        StopAudio();
        if (!m_torva) return;
        Torva::Port* port = m_torva->GetMessagePort();
        if (auto* list = port->EditorHandlers().Find(VMessaging::TMessage<6, 3>::TheClass()))
            std::erase(*list, static_cast<VMessaging::IMessageHandler*>(&m_editor));
        m_host.Stop();
        CloseInstrument();
        m_torva = nullptr;
    }

    // Settings the instrument should find when it starts.
    virtual void BeforeInstrument() {}
    AllocationManager& Hub() { return *m_torva->GetAllocationManager(); }
    AudioFileManager& Files() { return *m_torva->GetAudioFileManager(); }

    // The audio block on its own thread, every 2 ms.
    void EditorTick() { m_torva->RunEditorTick(); }
    // One user-interface tick: the hub's, then the instrument's editor tick.
    void Tick()
    {
        Hub().ATC_Tick();
        EditorTick();
    }
    // Ticks until the condition holds (false after the time).
    bool TickUntil(const std::function<bool()>& done, double seconds = 30.0)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done())
        {
            if (std::chrono::steady_clock::now() > end) return false;
            Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Until no job waits or runs and the tick has run every finished one.
    bool Settle()
    {
        const bool idle = TickUntil([this] {
            VFoundation::VJobServer* server = Hub().GetJobServer();
            return server && server->CountJobs() == 0;
        });
        for (int i = 0; i < 4; ++i) Tick();
        return idle;
    }
    bool WaitForSynth(uint32_t type, int count)
    {
        return TickUntil([&] { return m_torva->Count(type) >= count; });
    }
    bool SawComplete() const
    {
        for (const Notice& notice : m_editor.notices)
            if (notice.type == MT::e_notifyFileLoadProgress && notice.value == 1.5f) return true;
        return false;
    }

    // A 1 kHz mono sine of `frames` frames in the drop folder, by sox.
    std::string Sound(const std::string& name, int frames, const std::string& folder = "Drops")
    {
        std::filesystem::create_directories(TestTools::TempPath(folder));
        return LayerTest::MakeSine(folder + "/" + name, std::to_string(frames) + "s");
    }
    VObjectRef<AudioFile> Loaded(const std::string& path) { return Files().LoadSample(SString(path)); }
    // Puts a layer playing the file into the slot. Before the audio runs.
    Layer* PutLayer(int engine, int pad, int layer, const VObjectRef<AudioFile>& file)
    {
        VObjectRef<Layer> fresh = VFoundation::MakeRef<Layer>(engine, pad, layer, m_torva, nullptr);
        if (file) fresh->SetAudioFile(file, true);
        VObjectRef<Layer> out;
        m_torva->GetPad(engine, pad)->SwapLayer(static_cast<unsigned>(layer), fresh, out);
        return m_torva->GetLayerPtr(engine, pad, layer);
    }
    // The newest undo entry: its description and the class of its snapshot.
    std::pair<std::string, std::string> NewestUndo()
    {
        VObjectRef<UndoObject> top;
        m_torva->GetUndoManager()->Peek(top);
        const auto* snapshot = dynamic_cast<const AllocationUndoObject*>(top.get());
        if (!snapshot || !snapshot->GetObject()) return {};
        return {snapshot->GetDescription().StdString(), snapshot->GetObject()->Class()->Name()};
    }
    int UndoSteps() { return m_torva->GetUndoManager()->GetNumUndoSteps(); }
    Pad& PadAt(int engine, int pad) { return *m_torva->GetPadPtr(engine, pad); }
    std::string PadName(int engine, int pad) { return PadAt(engine, pad).GetName().CString(); }

    std::optional<TorvaTest::TestBundle> m_bundle;
    CountingTorva* m_torva = nullptr;
    EditorSide m_editor;
};

} // namespace AllocTest
