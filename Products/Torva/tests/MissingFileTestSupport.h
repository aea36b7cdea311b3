#pragma once
// The real main object for the missing-file and file-change tests: it records
// every message its synth side handles (and whether the audio side was held
// meanwhile), an editor-side recorder takes the notices, and the audio block
// can run on a thread of the test. Sound files are made by sox in folder
// trees of the test's own, and their times are moved with utimensat.

#include "AudioFileAllocationMessage.h"
#include "AudioFileManager.h"
#include "Layer.h"
#include "MessageType.h"
#include "Pad.h"
#include "PlatformREX.h"
#include "TorvaTestSupport.h"
#include "VAudioLibrary.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace MissingFileTest {

using VFoundation::SString;
using VFoundation::VObjectRef;
namespace fs = std::filesystem;

// One message as the synth side took it.
struct Handled
{
    uint32_t type;
    int engine, pad, layer;
    double value0, value1;
    const VFoundation::VObject* object; // value 0's object, or the message's audio file
    bool held;                          // the audio side was held meanwhile
    void* thread;
};

class RecordingTorva : public Torva
{
public:
    using Torva::Torva;

    void HandleMessage(VMessaging::Message* message) noexcept override
    {
        const VFoundation::VValue& v0 = message->GetMessageValue(0);
        const VFoundation::VObject* object =
            v0.GetValueType() == VFoundation::SValue::kValueObject ? v0.ValueAsObject() : nullptr;
        if (message->IsKindOfClass(AudioFileAllocationMessage::TheClass()))
            object = static_cast<AudioFileAllocationMessage*>(message)->GetAudioFile();
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_handled.push_back({message->GetMessageType(), message->GetMessageIndex(0), message->GetMessageIndex(1),
                                 message->GetMessageIndex(2), v0.ValueAsDouble(),
                                 message->GetMessageValue(1).ValueAsDouble(), object, IsSynthThreadLocked(),
                                 VFoundation::VThread::GetCurrentThreadID()});
        }
        Torva::HandleMessage(message);
    }
    std::vector<Handled> All() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_handled;
    }
    // The messages of these types, in order.
    std::vector<Handled> Of(std::initializer_list<uint32_t> types) const
    {
        std::vector<Handled> found;
        for (const Handled& h : All())
            if (std::find(types.begin(), types.end(), h.type) != types.end()) found.push_back(h);
        return found;
    }
    void Forget()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_handled.clear();
    }

private:
    mutable std::mutex m_lock;
    std::vector<Handled> m_handled;
};

// The notices towards the editor: types in order, the last memory total.
struct EditorSide : VMessaging::IMessageHandler
{
    void HandleMessage(VMessaging::Message* message) override
    {
        types.push_back(message->GetMessageType());
        if (message->GetMessageType() == MessageType::e_updateMemoryUsage)
        {
            totals.push_back(message->GetMessageValue(1).ValueAsDouble());
        }
    }
    int Count(uint32_t type) const { return static_cast<int>(std::count(types.begin(), types.end(), type)); }
    std::vector<uint32_t> types;
    std::vector<double> totals;
};

class InstrumentWithFiles : public TorvaTest::InstrumentTest
{
protected:
    void SetUp() override
    {
        // Loaded once per process, before the instrument asks for it.
        std::string error;
        ASSERT_NE(REX::LoadLibrary(TORVA_TEST_REX_LIBRARY, &error), nullptr) << error;
        InstrumentTest::SetUp();
        VAudio::InitializeLibrary();
        m_torva = new RecordingTorva(TorvaTest::VST2TestHost::Callback());
        AdoptWithWindow(m_torva, &m_editor);
        m_torva->Forget();
        TakeEditor();
    }
    void TearDown() override
    {
        StopAudio();
        Torva::Port* port = m_torva->GetMessagePort();
        if (auto* list = port->EditorHandlers().Find(VMessaging::TMessage<6, 3>::TheClass()))
            std::erase(*list, static_cast<VMessaging::IMessageHandler*>(&m_editor));
        m_host.Stop();
        InstrumentTest::TearDown();
    }

    AudioFileManager& Manager() { return *m_torva->GetAudioFileManager(); }
    const EditorSide& TakeEditor()
    {
        m_editor.types.clear();
        m_editor.totals.clear();
        m_torva->GetMessagePort()->FlushEditorMessagesToSpecificHandler(&m_editor);
        return m_editor;
    }
    // The synth side's queue, drained on this thread while no block runs.
    void Drain() { m_torva->ProcessMessages(); }


    // A folder of the test's tree (made when missing) and a file in it.
    static std::string Root() { return TestTools::TempPath("tree"); }
    static std::string InTree(const std::string& relative)
    {
        const std::string path = Root() + "/" + relative;
        fs::create_directories(fs::path(path).parent_path());
        return path;
    }
    // A mono 16-bit sine of that many frames (channels 2: stereo), by sox.
    static std::string Wav(const std::string& relative, int frames, int channels = 1, const char* volume = "0.9")
    {
        const std::string path = InTree(relative);
        EXPECT_EQ(TestTools::Run({"/usr/bin/sox", "-r", "44100", "-c", std::to_string(channels), "-n", "-b", "16",
                                  path, "synth", std::to_string(frames) + "s", "sine", "440", "vol", volume}),
                  0)
            << path;
        return path;
    }
    // The file's access and change times, in whole seconds.
    static void SetTime(const std::string& path, int64_t seconds)
    {
        const timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
    }
    static int64_t TimeOf(const std::string& path)
    {
        struct stat info{};
        EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
        return static_cast<int64_t>(info.st_mtime);
    }

    // A new layer of the file in the slot, markers over the whole file.
    Layer* PutLayer(int engine, int pad, int slot, const VObjectRef<AudioFile>& file)
    {
        VObjectRef<Layer> layer = VFoundation::MakeRef<Layer>(engine, pad, slot, m_torva, nullptr);
        if (file) layer->SetAudioFile(file, true);
        VObjectRef<Layer> out;
        m_torva->GetPad(engine, pad)->SwapLayer(static_cast<unsigned>(slot), layer, out);
        return m_torva->GetPad(engine, pad)->GetLayerPtr(static_cast<unsigned>(slot));
    }
    Layer* LayerAt(int engine, int pad, int slot) const { return m_torva->GetLayerPtr(engine, pad, slot); }

    // The hold is free again and the audio side plays.
    void ExpectReleased()
    {
        EXPECT_FALSE(m_torva->IsSynthThreadLocked());
        ASSERT_TRUE(m_torva->TryTakeHoldToken()) << "the token is back";
        m_torva->GiveBackHoldToken();
    }

    RecordingTorva* m_torva = nullptr;
    EditorSide m_editor;
};

} // namespace MissingFileTest
