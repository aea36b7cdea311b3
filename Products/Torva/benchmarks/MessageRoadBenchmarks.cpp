// The message road on the audio side of an in-process instrument: draining
// 1,024 queued messages of mixed transport, selection and modulation types,
// and what an immediate message costs above its handler's own work, with the
// allocations the audio side made meanwhile.
#include "AllocationCounter.h"
#include "ISynthInfo.h"
#include "MessageType.h"
#include "Modulator.h"
#include "QuietStart.h"
#include "SynthInfo.h"
#include "Torva.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

using MT = MessageType::EMessageType;

using TorvaBench::Host;

// One started library and instrument, quiet while they start.
Torva& Instrument()
{
    static Torva* torva = [] {
        return TorvaBench::Quietly([] {
            TorvaBench::StartLibrary();
            auto* made = new Torva(&Host);
            made->setSampleRate(44100.0f);
            made->setBlockSize(512);
            made->SetModulator(2, VFoundation::MakeRef<Modulator>());
            return made;
        });
    }();
    return *torva;
}

// The editor side of the benchmark: notices are dropped.
struct Drop : VMessaging::IMessageHandler
{
    void HandleMessage(VMessaging::Message*) override {}
};

void Queue(Torva& torva, int n)
{
    for (int i = 0; i < n; ++i)
    {
        const int engine = i % 8;
        switch (i % 8)
        {
        case 0: torva.SendMessageToSynth(MT::e_setTempo, -1, -1, -1, -1, -1, -1, 100.0 + i % 40, 0, 0); break;
        case 1: torva.SendMessageToSynth(MT::e_toggleMetronome, -1, -1, -1, -1, -1, -1, i % 2 == 0, 0, 0); break;
        case 2: torva.SendMessageToSynth(MT::e_setNoteRepeatState, engine, -1, -1, -1, -1, -1, true, 0, 0); break;
        case 3: torva.SendMessageToSynth(MT::e_selectPad, engine, i % 64, -1, -1, -1, -1, 0, 0, 0); break;
        case 4: torva.SendMessageToSynth(MT::e_selectNextPad, engine, -1, -1, -1, -1, -1, 0, 0, 0); break;
        case 5:
            torva.SendMessageToSynth(MT::e_setModulationSourcePolarMode, -1, -1, -1, -1, -1, -1, i % 29, i % 2 == 0,
                                     0);
            break;
        case 6: torva.SendMessageToSynth(MT::e_setModulationSourceTrigger, engine, i % 64, -1, -1, -1, -1, 2, true, 0); break;
        default: torva.SendMessageToSynth(MT::e_setMacroValue, i % 4, -1, -1, -1, -1, -1, 0.5f, 0, 0); break;
        }
    }
}

void BM_Drain1024MixedMessages(benchmark::State& state)
{
    Torva& torva = Instrument();
    Torva::Port& port = *torva.GetMessagePort();
    Drop drop;
    uint64_t allocations = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        port.FlushEditorMessagesToSpecificHandler(&drop);
        port.ReleaseDisposedMessages();
        Queue(torva, 1024);
        state.ResumeTiming();
        TorvaTest::AllocationCounter counter;
        torva.ProcessMessages();
        allocations += counter.Allocations() + counter.Frees();
    }
    state.counters["allocations"] = static_cast<double>(allocations);
}
BENCHMARK(BM_Drain1024MixedMessages)->Unit(benchmark::kMicrosecond);

// A type without notices, so the editor queue plays no part.
void BM_ImmediateMessage(benchmark::State& state)
{
    Torva& torva = Instrument();
    uint64_t allocations = 0;
    TorvaTest::AllocationCounter counter;
    for (auto _ : state)
        torva.PostMessageToSynthImmediate(MT::e_setPrerollMode, -1, -1, -1, -1, -1, -1, 1, 0, 0);
    allocations = counter.Allocations() + counter.Frees();
    state.counters["allocations"] = static_cast<double>(allocations);
}
BENCHMARK(BM_ImmediateMessage);

void BM_ItsHandlerAlone(benchmark::State& state)
{
    Torva& torva = Instrument();
    VMessaging::TMessage<6, 3> message;
    message.SetMessageType(MT::e_setPrerollMode);
    message.SetMessageValue(0, VFoundation::VValue(1));
    for (auto _ : state)
    {
        torva.HandleTransportMessage(&message);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ItsHandlerAlone);

} // namespace
