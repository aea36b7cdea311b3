// The instrument's construction, set-up and shut-down: the order its managers
// and model objects are built and torn down in, recorded as they happen.
#include "AllocationManager.h"
#include "AudioFileAllocationMessage.h"
#include "AudioFileManager.h"
#include "BindingMap.h"
#include "BindingTestSupport.h"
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
#include "ScopedRealtimeCheck.h"
#include "ScratchFiles.h"
#include "TorvaTestSupport.h"
#include "UndoManager.h"
#include "VoiceManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <sys/mman.h>
#include <sys/resource.h>
#include <map>
#include <set>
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
    // Each pool promises twice its size, all made now but those of the
    // classes only the editor side, loads and previews take: the scene undo
    // messages' (one all-scenes entry made, the rest as the history fills),
    // the modulation rows' and the effect edits' (one drag's worth; the
    // audio side takes effect edits only through bindings, whose roads make
    // that pool whole), the file replacements' and the song replacements' (a
    // few); its ring holds three times its size.
    struct Pool
    {
        VFoundation::VClass* cls;
        unsigned long size;
        unsigned long made;
    };
    constexpr unsigned long kScenes = SceneManager::kNumScenes * (UndoManager::kDefaultMaxUndoSteps + 2);
    const std::vector<Pool> pools = {
        {VMessaging::TMessage<6, 3>::TheClass(), 1024, 2048},
        {AudioFileAllocationMessage::TheClass(), 128, 16},
        {DeallocationMessage::TheClass(), 256, 512},
        {StepRecordMessage::TheClass(), 128, 256},
        {PlaybackMessage::TheClass(), 128, 256},
        {ReplaceSongMessage::TheClass(), 8, 2},
        {SceneUpdateMessage::TheClass(), kScenes, SceneManager::kNumScenes},
        {VMessaging::TMessage<1, 4>::TheClass(), 1024, 32},
        {VMessaging::TMessage<4, 4>::TheClass(), 1024, 32},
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

// The modulation rows' pool is made as the editor side takes it: threads
// that take at once get exactly the promise between them, and a message
// handed back is taken again before any new one would be made.
TEST_F(InstrumentLifecycle, AModulationPoolMadeOnDemandKeepsItsPromise)
{
    Torva* torva = MakeInstrument();
    Torva::Port* port = torva->GetMessagePort();
    VFoundation::VClass* const cls = VMessaging::TMessage<1, 4>::TheClass();
    const unsigned long promise = 2 * 1024;
    ASSERT_GT(port->UnmadeCount(cls), 0u);
    constexpr int kThreads = 4;
    std::vector<std::vector<VFoundation::VObjectRef<VMessaging::Message>>> taken(kThreads);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (auto& mine : taken)
        threads.emplace_back([&, &mine = mine] {
            while (!go.load()) std::this_thread::yield();
            while (VFoundation::VObjectRef<VMessaging::Message> message = port->GetMessage(cls))
                mine.push_back(std::move(message));
        });
    go = true;
    for (std::thread& thread : threads) thread.join();
    std::set<VMessaging::Message*> distinct;
    for (const auto& mine : taken)
        for (const auto& message : mine) distinct.insert(message.get());
    EXPECT_EQ(distinct.size(), promise) << "every take up to the promise succeeds, none past it";
    EXPECT_EQ(port->UnmadeCount(cls), 0u);
    EXPECT_FALSE(port->GetMessage(cls)) << "the full pool would refuse here";

    // Some thread may have got none: one that took any hands one back.
    auto& some = *std::find_if(taken.begin(), taken.end(), [](const auto& mine) { return !mine.empty(); });
    VFoundation::VObjectRef<VMessaging::Message> back = std::move(some.back());
    some.pop_back();
    VMessaging::Message* const returned = back.get();
    port->DisposeOfMessage(back);
    VFoundation::VObjectRef<VMessaging::Message> again = port->GetMessage(cls);
    EXPECT_EQ(again.get(), returned);
    some.push_back(std::move(again));
    for (auto& mine : taken)
        for (auto& message : mine) port->DisposeOfMessage(message);
    EXPECT_EQ(port->Pool(cls)->availableCount.load(), static_cast<int32_t>(promise));
}

// Every pool the audio thread takes from is made and backed with the port: a
// first burst that takes all of a fresh instance's messages of such a class
// and hands them back faults no page, allocates nothing and takes no lock.
TEST_F(InstrumentLifecycle, TheAudioThreadsFirstBurstFromItsPoolsFaultsNoPage)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory takes first-touch faults of its own";
#endif
    Torva* torva = MakeInstrument();
    Torva::Port* port = torva->GetMessagePort();
    // No editor tick takes or hands back messages meanwhile.
    std::lock_guard<std::recursive_mutex> lock(torva->EditorMutex());
    const auto faults = [] {
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        return usage.ru_minflt + usage.ru_majflt;
    };
    // The count sees a first touch (this thread's stack is long in use).
    const long pageSize = sysconf(_SC_PAGESIZE);
    void* fresh = mmap(nullptr, static_cast<size_t>(pageSize), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(fresh, MAP_FAILED);
    const long beforeTouch = faults();
    static_cast<volatile char*>(fresh)[0] = 1;
    EXPECT_GT(faults() - beforeTouch, 0);
    munmap(fresh, static_cast<size_t>(pageSize));

    // The effect edits' pool is made whole by the road that brings a binding
    // of that class to the audio side: here a host binding, as the editor posts it.
    const VFoundation::VObjectRef<Binding> effect =
        TorvaTest::MakeBinding("FX", "Mix", MessageType::e_setFXParameter, {0, 0, 0, 1}, Binding::kContinuous, true);
    ASSERT_TRUE(torva->SendMessageToSynth(MessageType::e_bindToVSTParameter, -1, -1, -1, -1, -1, -1, VFoundation::SValue(3),
                                          VFoundation::SValue(effect.get()), {}));
    torva->ProcessMessages();

    std::vector<VFoundation::VObjectRef<VMessaging::Message>> held(2 * 1024);
    for (VFoundation::VClass* cls :
         {VMessaging::TMessage<6, 3>::TheClass(), VMessaging::TMessage<4, 4>::TheClass(), PlaybackMessage::TheClass(),
          StepRecordMessage::TheClass(), DeallocationMessage::TheClass()})
    {
        SCOPED_TRACE(cls->Name());
        EXPECT_EQ(port->UnmadeCount(cls), 0u);
        const size_t made = static_cast<size_t>(port->Pool(cls)->availableCount.load());
        ASSERT_LE(made, held.size());
        // The kernel may move a page now and then: a burst is tried again,
        // each time taking the whole pool anew.
        long burst = -1;
        for (int attempt = 0; attempt < 3 && burst != 0; ++attempt)
        {
            size_t n = 0;
            const long before = faults();
            {
                TorvaTest::ScopedRealtimeCheck check("a first burst from an audio-side pool");
                while (n < made && (held[n] = port->GetMessage(cls))) ++n;
                for (size_t i = 0; i < n; ++i) port->DisposeOfMessage(held[i]);
            }
            burst = faults() - before;
            EXPECT_EQ(n, made);
        }
        EXPECT_EQ(burst, 0);
    }

    // The pad states are packed, their automation lanes made as a pad first
    // shows one, and the states and the pool's voices come in blocks backed
    // at once: every write the audio thread makes to a fresh instance's
    // engine and pad states and voices, and its reads and clears of a lane
    // the editor filled, find their pages backed.
    const uint32_t lanes[3] = {7, 8, 9};
    torva->GetEngine(2)->GetEngineState().SetTrackAutomationType(5, lanes, 3);
    long padFaults = -1;
    uint32_t laneSum = 0;
    for (int attempt = 0; attempt < 3 && padFaults != 0; ++attempt)
    {
        const long before = faults();
        {
            TorvaTest::ScopedRealtimeCheck check("a first pass over every engine and pad state and voice");
            for (int e = 0; e < 8; ++e)
            {
                EngineState& state = torva->GetEngine(e)->GetEngineState();
                for (int pad = 0; pad < EngineState::kNumberOfPads; ++pad)
                {
                    PadState& padState = state.GetPadState(static_cast<unsigned>(pad));
                    state.DoNoteOn(pad, 100, 0.5);
                    state.UpdateLevelsPad(-0.5f, 0.5f, -0.25f, 0.25f, pad);
                    state.SetPadQuellixValue(pad, 1, 0.5f);
                    state.SetPadQuellixValueAux(pad, 2, 0.5f);
                    state.SetGraphRecordLastCC(pad, 92, 64);
                    for (int layer = 0; layer < PadState::kNumberOfLayers; ++layer)
                    {
                        padState.SetLayerQuellixValue(layer, PadState::kNumberOfLayerParameters - 1, 0.25f);
                        padState.SetLayerQuellixValueAux(layer, PadState::kNumberOfAuxSends - 1, 0.25f);
                    }
                    const TrackAutomationTypes& shown = padState.GetTrackAutoType();
                    for (unsigned i = 0; i < shown.Size(); ++i) laneSum += shown[i];
                }
                state.UpdateLevelsLayer(-0.5f, 0.5f, -0.5f, 0.5f, 7);
                if (e == 2) state.GetTrackAutoType(5).Clear();
                state.Initialize();
            }
            // The pool's voices sit in one block that came backed.
            torva->GetVoiceManager()->InitializeVoices();
            torva->GetVoiceManager()->KillAllVoices();
        }
        padFaults = faults() - before;
        torva->GetEngine(2)->GetEngineState().SetTrackAutomationType(5, lanes, 3);
    }
    EXPECT_EQ(padFaults, 0);
    EXPECT_EQ(laneSum % 24, 0u) << "the lane read back as the editor wrote it";
    EXPECT_GT(laneSum, 0u);
}

// An effect-edit binding makes the audio side take from the effect edits'
// pool, which is made as it is first needed: every road by which such a
// binding reaches the audio side makes the pool whole before the audio side
// can take from it, and a plain binding leaves it to be made later.
TEST_F(InstrumentLifecycle, EveryRoadOfAnEffectBindingMakesItsPoolWholeFirst)
{
    using MT = MessageType::EMessageType;
    VFoundation::VClass* const effectClass = VMessaging::TMessage<4, 4>::TheClass();
    const std::filesystem::path folder = TorvaTest::MakeScratchFolder("effect-bindings");
    const VFoundation::SString file((folder / "Effect.torvabinding").c_str());
    const auto binding = [](bool effect) {
        return effect ? TorvaTest::MakeBinding("FX", "Mix", MessageType::e_setFXParameter, {0, 0, 0, 1},
                                               Binding::kContinuous, true)
                      : TorvaTest::MakeBinding("Engine 1", "Volume", MessageType::e_setEngineParameter, {0, 1});
    };
    using VFoundation::SValue;
    const struct
    {
        const char* road;
        bool effect;
        std::function<bool(Torva&, Binding*)> take;
    } roads[] = {
        {"a host binding", true,
         [](Torva& t, Binding* b) {
             return t.SendMessageToSynth(MT::e_bindToVSTParameter, -1, -1, -1, -1, -1, -1, SValue(4), SValue(b), {});
         }},
        {"a controller binding", true,
         [](Torva& t, Binding* b) {
             return t.SendMessageToSynth(MT::e_bindToMIDICC, -1, -1, -1, -1, -1, -1, SValue(0), SValue(21), SValue(b));
         }},
        {"a learn target", true,
         [](Torva& t, Binding* b) {
             return t.SendMessageToSynth(MT::e_setTargetLearnBinding, -1, -1, -1, -1, -1, -1, SValue(b), {}, {});
         }},
        {"a changed binding", true,
         [](Torva& t, Binding* b) {
             return t.SendMessageToSynth(MT::e_bindingChanged, -1, -1, -1, -1, -1, -1, SValue(b), {}, {});
         }},
        {"the pattern export's controller binding", true,
         [](Torva& t, Binding* b) {
             return t.GetBindingMap()->PostMIDICCBinding(1, 30, VFoundation::VObjectRef<Binding>(b));
         }},
        {"a binding file loaded", true,
         [&file](Torva& t, Binding*) { return t.SerializeBindingMap(file, true); }},
        {"a plain host binding", false,
         [](Torva& t, Binding* b) {
             return t.SendMessageToSynth(MT::e_bindToVSTParameter, -1, -1, -1, -1, -1, -1, SValue(4), SValue(b), {});
         }},
    };
    for (const auto& row : roads)
    {
        SCOPED_TRACE(row.road);
        Torva* torva = MakeInstrument();
        Torva::Port* port = torva->GetMessagePort();
        ASSERT_GT(port->UnmadeCount(effectClass), 0u) << "a fresh instance makes the pool later";
        const VFoundation::VObjectRef<Binding> bound = binding(row.effect);
        ASSERT_TRUE(row.take(*torva, bound.get()));
        if (!row.effect)
        {
            EXPECT_GT(port->UnmadeCount(effectClass), 0u);
            CloseInstrument();
            continue;
        }
        EXPECT_EQ(port->UnmadeCount(effectClass), 0u);
        // The audio side takes its binding in, then finds every message the pool promised.
        size_t taken = 0;
        std::thread audio([&] {
            std::vector<VFoundation::VObjectRef<VMessaging::Message>> held(2 * 1024);
            TorvaTest::ScopedRealtimeCheck check("the audio side after the road");
            torva->ProcessMessages();
            while (taken < held.size() && (held[taken] = port->GetMadeMessage(effectClass))) ++taken;
            for (size_t i = 0; i < taken; ++i) port->DisposeOfMessage(held[i]);
        });
        audio.join();
        EXPECT_EQ(taken, 2u * 1024);
        // The first road's binding is the file the last one loads.
        if (std::string(row.road) == "a host binding")
        {
            ASSERT_TRUE(torva->SerializeBindingMap(file, false));
        }
        CloseInstrument();
    }
    std::filesystem::remove_all(folder);
}


// The first 2,000 sample blocks' frames stay unbacked while nothing can arm
// the sampler (an instance that plays and never records keeps them so), and
// every road that can arm it backs them on its own thread, before the audio
// side has the message: the first recording after it then faults no page.
TEST_F(InstrumentLifecycle, EveryRoadThatCanArmTheSamplerBacksItsFirstBlocksFirst)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory takes first-touch faults of its own";
#endif
    using MT = MessageType::EMessageType;
    using VFoundation::SValue;
    const std::filesystem::path folder = TorvaTest::MakeScratchFolder("arming-bindings");
    const VFoundation::SString file((folder / "Arm.torvabinding").c_str());
    const auto arm = [] { return TorvaTest::MakeBinding("Sampler", "Arm", MT::e_samplerToggleArmed, {}); };

    // A state and a binding file whose host parameter 3 arms the sampler.
    std::vector<char> state;
    {
        Torva* torva = MakeInstrument();
        const VFoundation::VObjectRef<Binding> binding = arm();
        ASSERT_TRUE(torva->SendMessageToSynth(MT::e_bindToVSTParameter, -1, -1, -1, -1, -1, -1, SValue(3),
                                              SValue(binding.get()), {}));
        torva->ProcessMessages();
        ASSERT_TRUE(torva->SerializeBindingMap(file, false));
        void* data = nullptr;
        const int32_t size = torva->getChunk(&data, false);
        ASSERT_GT(size, 0);
        state.assign(static_cast<const char*>(data), static_cast<const char*>(data) + size);
        CloseInstrument();
    }

    const struct
    {
        const char* road;
        bool arms;
        std::function<bool(Torva&)> take;
    } roads[] = {
        {"blocks played, and the sampler's settings", false,
         [this](Torva& t) {
             m_host.Start(44100.0f, 256);
             for (int i = 0; i < 4; ++i) m_host.ProcessReplacing(256);
             for (int tick = 0; tick < 4; ++tick) t.RunEditorTick();
             return t.SendMessageToSynth(MT::e_samplerSetThruMode, -1, -1, -1, -1, -1, -1, SValue(false), {}, {}) &&
                    t.SendMessageToSynth(MT::e_samplerStartRecord, -1, -1, -1, -1, -1, -1, SValue(0), {}, {});
         }},
        {"the page's Arm button", true,
         [](Torva& t) {
             return t.SendMessageToSynth(MT::e_samplerToggleArmed, -1, -1, -1, -1, -1, -1, SValue(1), {}, {});
         }},
        {"the auto-sampler arming its next target", true,
         [](Torva& t) { return t.GetMessagePort()->PostGlobalMessageToSynth(MT::e_samplerSetArmed, {}); }},
        {"Arm learned on a controller", true,
         [&arm](Torva& t) { return t.GetBindingMap()->PostMIDICCBinding(0, 20, arm()); }},
        {"a host parameter bound to Arm", true,
         [&arm](Torva& t) {
             const VFoundation::VObjectRef<Binding> binding = arm();
             return t.SendMessageToSynth(MT::e_bindToVSTParameter, -1, -1, -1, -1, -1, -1, SValue(5),
                                         SValue(binding.get()), {});
         }},
        {"a binding file loaded", true, [&file](Torva& t) { return t.SerializeBindingMap(file, true); }},
        {"a state restored", true,
         [&state](Torva& t) {
             return t.setChunk(state.data(), static_cast<int32_t>(state.size()), false) ==
                    static_cast<int32_t>(state.size());
         }},
    };
    const auto faults = [] {
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        return usage.ru_minflt + usage.ru_majflt;
    };
    std::vector<float> input(64, 0.25f), silence(64, 0.0f);
    float* in[2] = {input.data(), input.data()};
    float* out[Sampler::kNumSourceChannels];
    for (float*& channel : out) channel = silence.data();
    for (const auto& row : roads)
    {
        SCOPED_TRACE(row.road);
        Torva* torva = MakeInstrument();
        MemoryManager* memory = torva->GetMemoryManager();
        ASSERT_FALSE(memory->SampleBlocksBacked()) << "a fresh instance leaves them for later";
        ASSERT_TRUE(row.take(*torva));
        EXPECT_EQ(memory->SampleBlocksBacked(), row.arms) << "before the audio side has seen the message";
        torva->ProcessMessages();

        // A take of one block, then takes of 64 blocks (eight pages of
        // frames none has written) from the audio thread's sampler.
        Sampler* sampler = torva->GetSampler();
        sampler->SetRecordSource(Sampler::kRecordSourceExternal);
        sampler->SetStartMode(ISamplerEditorDelegate::kStartImmediate);
        sampler->DisarmRecord();
        const auto take = [&](int blocks) {
            sampler->ArmRecord();
            for (int b = 0; b < blocks; ++b) sampler->ProcessSamples(in, out, 64, 2);
            sampler->StopRecording();
        };
        take(1);
        long burst = -1;
        // The kernel may move a page now and then: each attempt records into fresh blocks.
        for (int attempt = 0; attempt < (row.arms ? 3 : 1) && burst != 0; ++attempt)
        {
            const long before = faults();
            {
                TorvaTest::ScopedRealtimeCheck check("a first recording into the pooled blocks");
                take(64);
            }
            burst = faults() - before;
        }
        if (row.arms)
            EXPECT_EQ(burst, 0);
        else
            EXPECT_GT(burst, 0) << "unbacked frames fault as they are first written";
        EXPECT_GE(sampler->GetTakeCount(), 2u);
        CloseInstrument();
    }
    std::filesystem::remove_all(folder);
}

} // namespace
