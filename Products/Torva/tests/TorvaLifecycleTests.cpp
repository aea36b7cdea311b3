// The instrument's construction, set-up and shut-down: the order its managers
// and model objects are built and torn down in, recorded as they happen.
#include "AllocationManager.h"
#include "AudioFileAllocationMessage.h"
#include "AudioFileManager.h"
#include "DeallocationMessage.h"
#include "Editor.h"
#include "Engine.h"
#include "GlobalAux.h"
#include "MasterChannel.h"
#include "MemoryManager.h"
#include "PlaybackMessage.h"
#include "ReplaceSongMessage.h"
#include "Sampler.h"
#include "SceneUpdateMessage.h"
#include "StepRecordMessage.h"
#include "TorvaTestSupport.h"
#include "UndoManager.h"
#include "VoiceManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

namespace {

using TorvaTest::LifecycleRecorder;
using Strings = std::vector<std::string>;

Strings Repeat(const std::string& event, int n)
{
    return Strings(static_cast<size_t>(n), event);
}

Strings Join(std::initializer_list<Strings> parts)
{
    Strings out;
    for (const Strings& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

class InstrumentLifecycle : public TorvaTest::InstrumentTest
{
};

// Members first (in declaration order), then the set-up's managers and model.
const Strings kConstruction = Join({
    {"+KeyboardAccelerator", "+StepSequencer", "+RetroRecorder", "+Binding", "+MIDIMap", "+SceneManager",
     "+SongSequencer", "+Torva", "+MessagePort", "+AudioFileManager", "+MemoryManager", "+VoiceManager",
     "+UndoManager", "+UndoAllocator", "+AllocationManager", "+Clipboard", "+BindingMap", "+Sampler",
     "+MasterChannel"},
    Repeat("+GlobalAux", 4),
    Repeat("+Engine", 8),
    {"+Editor"},
});

// The editor first, then the managers in the shut-down's order (the port
// outlives all but the allocation and audio-file managers; the memory manager
// goes last, after its final clean), then the members in reverse.
const Strings kDestruction = Join({
    {"Editor::ShutdownEditor", "-Editor", "-Clipboard", "-BindingMap", "-VoiceManager", "-UndoAllocator",
     "-UndoManager", "-Sampler", "-MessagePort", "-AllocationManager", "-AudioFileManager",
     "MemoryManager::CleanMemory", "-MemoryManager", "-Torva", "-SongSequencer", "-SceneManager", "-MIDIMap",
     "-Binding", "-RetroRecorder", "-StepSequencer", "-MasterChannel"},
    Repeat("-GlobalAux", 4),
    {"-KeyboardAccelerator"},
});

TEST_F(InstrumentLifecycle, BuildsAndTearsDownInOrder)
{
    for (bool openEditor : {false, true})
    {
        SCOPED_TRACE(openEditor ? "with the editor window open" : "without an editor window");
        LifecycleRecorder recorder;
        Torva* torva = MakeInstrument();
        ASSERT_NE(torva, nullptr);
        EXPECT_EQ(LifecycleRecorder::Events(), kConstruction);
        if (openEditor)
        {
            int window = 0;
            EXPECT_EQ(m_host.Dispatch(effEditOpen, 0, 0, &window), 1);
            m_host.Dispatch(effEditIdle);
        }
        LifecycleRecorder::Events().clear();
        CloseInstrument();
        EXPECT_EQ(LifecycleRecorder::Events(), kDestruction);
    }
}

TEST_F(InstrumentLifecycle, EveryClassRecordIsBackToItsStartAfterClose)
{
    const std::vector<VFoundation::VClass*> classes = {
        Torva::TheClass(),          Editor::TheClass(),         Engine::TheClass(),
        GlobalAux::TheClass(),      MasterChannel::TheClass(),  AudioFileManager::TheClass(),
        BindingMap::TheClass(),     Sampler::TheClass(),        Binding::TheClass(),
        DeallocationMessage::TheClass(), StepRecordMessage::TheClass(), PlaybackMessage::TheClass(),
        SceneUpdateMessage::TheClass(),  ReplaceSongMessage::TheClass(), AudioFileAllocationMessage::TheClass(),
        VMessaging::TMessage<6, 3>::TheClass(), VMessaging::TMessage<1, 4>::TheClass(),
        VMessaging::TMessage<4, 4>::TheClass(),
    };
    std::map<VFoundation::VClass*, int32_t> start;
    for (VFoundation::VClass* cls : classes) start[cls] = cls->ExistingCount();
    for (int i = 0; i < 3; ++i)
    {
        MakeInstrument();
        m_host.Start(44100.0f, 256);
        m_host.ProcessReplacing(256);
        for (int tick = 0; tick < 25; ++tick) Instrument()->RunWatchdogTimer();
        m_host.Stop();
        CloseInstrument();
    }
    for (VFoundation::VClass* cls : classes) EXPECT_EQ(cls->ExistingCount(), start[cls]) << cls->Name();
}

// A host that opens a project makes its instances on several threads at
// once: the process-wide values are set once, not written by each.
TEST_F(InstrumentLifecycle, EightInstancesMadeOnEightThreadsAtOnce)
{
    std::atomic<int> made{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&made] {
            // The fixture's host answers every instance's calls.
            AEffect* effect = ISynthInfo::Get()->NewSynth(TorvaTest::VST2TestHost::Callback())->getAeffect();
            if (effect && effect->magic == kEffectMagic) ++made;
            if (effect) effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(made.load(), 8);
}

TEST_F(InstrumentLifecycle, PortPoolsAndHandlersAreThoseOfTheSetUp)
{
    Torva* torva = MakeInstrument();
    Torva::Port* port = torva->GetMessagePort();
    ASSERT_NE(port, nullptr);
    {
        // The set-up's mute and solo notices, back into their pool.
        std::lock_guard<std::recursive_mutex> lock(torva->EditorMutex());
        port->ProcessEditorMessages();
        torva->ProcessMessages();
    }
    // Each pool promises twice its size, all made now but the scene undo
    // messages' (one all-scenes entry made, the rest as the history fills);
    // its ring holds three times its size.
    struct Pool
    {
        VFoundation::VClass* cls;
        unsigned long size;
        unsigned long made;
    };
    constexpr unsigned long kScenes = SceneManager::kNumScenes * (UndoManager::kDefaultMaxUndoSteps + 2);
    const std::vector<Pool> pools = {
        {VMessaging::TMessage<6, 3>::TheClass(), 1024, 2048},
        {AudioFileAllocationMessage::TheClass(), 128, 256},
        {DeallocationMessage::TheClass(), 256, 512},
        {StepRecordMessage::TheClass(), 128, 256},
        {PlaybackMessage::TheClass(), 128, 256},
        {ReplaceSongMessage::TheClass(), 8, 16},
        {SceneUpdateMessage::TheClass(), kScenes, SceneManager::kNumScenes},
        {VMessaging::TMessage<1, 4>::TheClass(), 1024, 2048},
        {VMessaging::TMessage<4, 4>::TheClass(), 1024, 2048},
    };
    unsigned long total = 0;
    for (const auto& [cls, size, made] : pools)
    {
        SCOPED_TRACE(cls->Name());
        EXPECT_EQ(port->PoolCapacity(cls), 3 * size);
        ASSERT_NE(port->Pool(cls), nullptr);
        EXPECT_EQ(port->Pool(cls)->availableCount.load(), static_cast<int32_t>(made));
        EXPECT_EQ(made + port->UnmadeCount(cls), 2 * size);
        total += size;
    }
    EXPECT_EQ(port->SynthQueueCapacity(), 1024 + total) << "no class registered twice, none missing";

    const auto handlers = [](VMessaging::HandlerMap& map, VFoundation::VClass* cls) {
        const auto* list = map.Find(cls);
        return list ? *list : VMessaging::HandlerList{};
    };
    VMessaging::HandlerMap& synth = port->SynthHandlers();
    const VMessaging::HandlerList main = {torva};
    for (VFoundation::VClass* cls :
         {VMessaging::TMessage<6, 3>::TheClass(), VMessaging::TMessage<1, 4>::TheClass(),
          VMessaging::TMessage<4, 4>::TheClass(), AudioFileAllocationMessage::TheClass(),
          StepRecordMessage::TheClass(), ReplaceSongMessage::TheClass(), SceneUpdateMessage::TheClass()})
        EXPECT_EQ(handlers(synth, cls), main) << cls->Name();
    EXPECT_EQ(synth.size(), 7u);
    VMessaging::HandlerMap& editor = port->EditorHandlers();
    EXPECT_EQ(handlers(editor, DeallocationMessage::TheClass()),
              VMessaging::HandlerList{torva->GetMemoryManager()});
    EXPECT_EQ(handlers(editor, VMessaging::TMessage<6, 3>::TheClass()),
              (VMessaging::HandlerList{torva->GetUndoManager(), torva->GetAllocationManager()}));
    EXPECT_EQ(editor.size(), 2u);
}

} // namespace
