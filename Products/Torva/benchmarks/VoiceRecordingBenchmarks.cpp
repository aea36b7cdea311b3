// What MIDI out and live recording add to a sub-block: 64 live notes start
// in one 32-sample sub-block (note-on, the bound graphs' controllers, the
// start step), then the held sub-blocks that follow (duration recording),
// with the engine recording and with its gate closed, and with and without
// three graph bindings in the map. The recorded steps are drained from the
// port every sub-block as the audio thread's message handling would. Each
// run counts the allocations made while it renders.

#include "../tests/VoicePlaybackFakes.h"

#include "AllocationCounter.h"
#include "Binding.h"
#include "BindingMap.h"
#include "FloatingPointRounding.h"
#include "IMemoryManagerDelegate.h"
#include "Layer.h"
#include "MessageType.h"
#include "Pad.h"
#include "PlaybackMessage.h"
#include "StepRecordMessage.h"
#include "VAccelerate.h"
#include "VDSPLibrary.h"
#include "VHostArchitecture.h"
#include "VSound.h"

#include <benchmark/benchmark.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

using VoicePlaybackTest::FakeVoiceDelegate;
using VoicePlaybackTest::FakeVoiceOwner;

// At these values the file lasts 480000 / 48000 = 10 seconds and one sub-block covers 32 / 48000,
// about 0.667 ms. A voice that reads one frame per output sample crosses the file in 480000 / 32 =
// 15000 sub-blocks.
constexpr float kRate = 48000.0f;
constexpr int kBlock = 32;
constexpr int kNotes = 64;
constexpr unsigned kFrames = 480000;

// Every run calls this first; call_once keeps the process-wide library setup and the message name
// registration to a single pass.
void InitializeOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        VFoundation::VHostArchitecture::VCPUInfo::InitializeClass();
        VFoundation::VAccelerate::Initialize();
        VDSP::InitializeLibrary();
        MessageType::RegisterMessageTypeNames();
    });
}

// The audio is written straight into the sound's buffer, 0.25 in every frame of both channels, so
// a voice reads the same level wherever it stands in the file.
VFoundation::VObjectRef<AudioFile> ConstantFile()
{
    auto sound = VFoundation::MakeRef<VAudio::VSound>();
    sound->Init(VAudio::VAudioBuffer::kAudioFormatFloat, 32, kFrames, 2, kRate);
    VFoundation::VObjectRef<VAudio::VAudioBuffer> buffer = sound->GetAudioBuffer();
    for (unsigned c = 0; c < 2; ++c)
        for (unsigned f = 0; f < kFrames; ++f) buffer->SetNormalizedSample(static_cast<int>(c), static_cast<int>(f), 0.25f);
    auto file = AudioFile::NewTyped();
    file->SetSource(VFoundation::SString("/memory/Constant.wav"), std::move(sound));
    return file;
}

// Pins the current selection to index 0 throughout, which matches the engine, pad and layer the
// benchmark builds.
class Selection : public IBindingMapDelegate
{
public:
    int GetCurrentEngineIndex() const noexcept override { return 0; }
    int GetCurrentPadOfCurrentEngineIndex() const noexcept override { return 0; }
    int GetCurrentLayerOfCurrentPadOfCurrentEngineIndex() const noexcept override { return 0; }
    int GetCurrentPatternOfCurrentEngineIndex() const noexcept override { return 0; }
};

class HandBack : public IMemoryManagerDelegate
{
public:
    MemoryManager* GetMemoryManager() const override { return nullptr; }
    // Nothing is pooled here: the caller's reference is dropped and left null, and the object goes
    // away if that was the last one.
    bool ReturnVObjectToPool(VFoundation::VObjectRef<VFoundation::VObject>& object) noexcept override
    {
        object.reset();
        return true;
    }
};

VFoundation::VObjectRef<Binding> GraphBinding(int item)
{
    VFoundation::VObjectRef<Binding> binding = Binding::NewTyped();
    binding->SetPath("Engine | Pattern | Track");
    binding->SetName(("Graph " + std::to_string(item)).c_str());
    binding->SetStuffer(&Binding::StuffToValue0);
    binding->SetGetter(&Binding::GetValueFromValue0);
    auto prototype = VFoundation::VObjectRefCast<VMessaging::Message>(VMessaging::TMessage<6, 3>::NewTyped());
    prototype->SetMessageType(MessageType::e_setInstoMIDIGraphValue);
    prototype->SetMessageIndicies({0, 0, -1, 0, 0});
    // The item sits in value 1, apart from the value 0 that the stuffer and getter are named for,
    // so it identifies which graph the message is about.
    prototype->SetMessageValue(1, VFoundation::VValue(item));
    binding->SetMessagePrototype(prototype);
    return binding;
}

// range(0): 1 the engine records, 0 its gate is closed; range(1): graph
// bindings in the map; range(2): 1 every sub-block starts the 64 notes, 0
// they are held.
void LiveNotesSubBlock(benchmark::State& state)
{
    InitializeOnce();
    const bool recording = state.range(0) != 0;
    const bool bound = state.range(1) != 0;
    const bool starting = state.range(2) != 0;

    auto engine = VFoundation::MakeRef<Engine>(0, nullptr, nullptr);
    auto layerRef = VFoundation::MakeRef<Layer>(0, 0, 0, nullptr, nullptr);
    VFoundation::VObjectRef<Layer> old;
    engine->GetPadPtr(0)->SwapLayer(0, layerRef, old);
    // Taken back from the pad after the swap, so the voices play the layer the engine really
    // holds.
    Layer& layer = *engine->GetPadPtr(0)->GetLayerPtr(0);
    // Static, so the ten-second buffer is filled once and shared by all later runs.
    static VFoundation::VObjectRef<AudioFile> file = ConstantFile();
    layer.SetAudioFile(file, true);
    layer.GetStartEndMarkers().Initialize(0, kFrames);
    layer.SetLayerPlaybackMode(Layer::Gated);
    layer.SetLayerParameter(Layer::AmpEnvAttack, 0.0f, Defines::ActualParameter);
    layer.SetLayerParameter(Layer::AmpEnvSustain, 1.0f, Defines::ActualParameter);
    layer.SetLayerParameter(Layer::AmpEnvHold, 1.0f, Defines::ActualParameter);

    IVoiceDelegate::Port port(256);
    port.RegisterMessageOfType(StepRecordMessage::TheClass(), 128);
    port.RegisterMessageOfType(PlaybackMessage::TheClass(), 128);
    IVoiceDelegate::Port bindingPort(64);
    bindingPort.RegisterMessageOfType(VMessaging::TMessage<4, 4>::TheClass(), 64);
    Selection selection;
    HandBack handBack;
    // The map is given raw pointers to the port, the selection and the hand-back object. They are
    // declared before it, so they are destroyed after this reference is released.
    auto bindings = VFoundation::MakeRef<BindingMap>(&bindingPort, 128, &selection, &handBack);
    if (bound)
        for (int item : {Step::Volume, Step::PitchCoarse, Step::Duration})
        {
            auto binding = GraphBinding(item);
            // Offsetting by the item gives each graph its own controller number.
            bindings->AddMIDICCBinding(1, static_cast<unsigned>(20 + item), binding);
        }

    FakeVoiceDelegate delegate;
    delegate.m_engine = engine.get();
    delegate.m_port = &port;
    delegate.m_bindings = bindings.get();
    // This is the only setting that differs between the recording and closed-gate runs; the
    // transport below plays and records in both.
    delegate.m_gate = recording;
    delegate.m_currentStep = 3;
    delegate.m_time.SetSampleRate(kRate);
    delegate.m_time.SetTempo(120.0);
    delegate.m_time.SetPlaying(true);
    delegate.m_time.SetRecording(true);
    FakeVoiceOwner owner;

    Step step;
    // Declared after the delegate, the owner and the step, so the voices are released before the
    // objects they were handed by address.
    std::vector<VFoundation::VObjectRef<TorvaVoice>> pool;
    for (int v = 0; v < kNotes; ++v)
    {
        auto voice = VFoundation::MakeRef<TorvaVoice>();
        voice->SetOwner(&owner);
        voice->SetVoiceDelegate(&delegate);
        voice->SetSampleRate(kRate);
        voice->SetBlockSize(kBlock);
        pool.push_back(voice);
    }
    const auto start = [&](TorvaVoice& voice) {
        voice.Initialize(step, &layer, file.get(), 0.0, 0.0, 0, 0, 0, -1, 0, true, 100, 1e12, 0.0);
    };
    // All notes are started before timing begins, so a held run measures sub-blocks after the
    // start from its first iteration.
    for (auto& voice : pool) start(*voice);

    float* bus[2] = {delegate.GetTemporaryAudioBuffer(7), delegate.GetTemporaryAudioBuffer(8)};
    uint64_t allocations = 0;
    {
        // Created after the setup so that only the rendering loop, including the port drain, is
        // counted.
        TorvaTest::AllocationCounter counter;
        VDSP::ScopedAudioFloatingPoint guard;
        for (auto _ : state)
        {
            for (float* b : bus) std::fill(b, b + kBlock, 0.0f);
            for (auto& voice : pool)
            {
                // A starting run initializes every voice again each sub-block. A held run does so
                // only when a voice has stopped playing, for example on reaching the end marker in
                // a long run, so all 64 keep sounding.
                if (starting || voice->GetVoiceState() != TorvaVoice::kPlaying) start(*voice);
                voice->Process(0, kBlock, nullptr);
            }
            // Draining inside the loop puts its cost in the measured time and keeps recorded steps
            // from filling the port's fixed capacity over many iterations.
            port.ProcessSynthMessages();
            // Cleared each time so that the MIDI output does not pile up from one sub-block to the
            // next.
            delegate.m_midi.clear();
            benchmark::DoNotOptimize(bus[0][0]);
        }
        // Read here because the counter ends with this scope.
        allocations = counter.Allocations();
    }
    // A total for the whole run, not per iteration.
    state.counters["allocations"] = static_cast<double>(allocations);
    // The share of a 32-sample period at 48 kHz one such sub-block takes.
    state.counters["period"] = benchmark::Counter(kBlock / kRate, benchmark::Counter::kIsIterationInvariantRate |
                                                                       benchmark::Counter::kInvert);
}

} // namespace

// The product gives 2 x 2 x 2 = 8 runs, with the names in the order of range(0), range(1) and
// range(2).
BENCHMARK(LiveNotesSubBlock)
    ->ArgNames({"recording", "bound", "starting"})
    ->ArgsProduct({{1, 0}, {1, 0}, {1, 0}})
    ->Unit(benchmark::kMicrosecond);
