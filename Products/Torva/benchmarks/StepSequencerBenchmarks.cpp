// The step sequencer's cost per 32-sample sub-block with all 8 engines
// playing 64 tracks whose every step is on at sixty-fourth triplets (1000
// samples a step at 48 kHz and 120 BPM), on an instance made in process; the
// voice manager, detached from the instance for the run, only counts the
// notes, so the figure is the sequencer's own. The same with every engine's
// pattern off, or on but holding no step, gives the cost of engines that play
// nothing.
#include "Engine.h"
#include "EngineState.h"
#include "ISynthInfo.h"
#include "Step.h"
#include "StepPattern.h"
#include "StepSequencer.h"
#include "SynthInfo.h"
#include "TimeInfo.h"
#include "Torva.h"
#include "Track.h"
#include "VoiceManager.h"

#include <benchmark/benchmark.h>

namespace {

intptr_t Host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

// Made once for the process and kept: the library starts once.
Torva& FullInstance()
{
    static Torva* instance = [] {
        InitializeSynthInfo();
        ISynthInfo::Get()->InitializeSynth(2400);
        AEffect* effect = ISynthInfo::Get()->NewSynth(&Host)->getAeffect();
        Torva* torva = static_cast<Torva*>(static_cast<AudioEffectX*>(effect->object));
        for (int e = 0; e < Torva::kNumEngines; ++e)
        {
            EngineState& engine = torva->GetEngine(e)->GetEngineState();
            engine.SetCurrentPattern(0);
            engine.SetPatternPower(true);
            engine.SetGateEnabled(true);
            StepPattern& pattern = *torva->GetPatternPtr(e, 0);
            pattern.AllocateAllTracks(64);
            pattern.AllocateSteps(64);
            pattern.SetResolution(StepPattern::SixtyFourthTriplet);
            pattern.SetNumberOfSteps(64, true);
            for (unsigned t = 0; t < 64; ++t)
                for (int s = 0; s < 64; ++s) pattern.GetTrackPtr(t)->GetStep(s)->SetStepOn();
        }
        TimeInfo& time = const_cast<TimeInfo&>(*torva->GetTimeInfo());
        time.SetSampleRate(48000.0f);
        time.SetTempo(120.0);
        time.SetPlaying(true);
        return torva;
    }();
    return *instance;
}

void BM_EightFullEnginesPerSubBlock(benchmark::State& state)
{
    Torva& torva = FullInstance();
    TimeInfo& time = const_cast<TimeInfo&>(*torva.GetTimeInfo());
    StepSequencer sequencer(&torva);
    // Counts the notes the sequencer asks for.
    struct NoteCount final : VoiceManagerProbe
    {
        void NoteRequested(unsigned, unsigned, int, int, bool, unsigned, double, double, double,
                           double) noexcept override
        {
            ++notes;
        }
        long notes = 0;
    } count;
    VoiceManager& voices = *torva.GetVoiceManager();
    voices.SetProbe(&count);
    voices.SetVoiceDelegate(nullptr);
    long subBlock = 0;
    for (auto _ : state)
    {
        time.SetSubBlockPosition(static_cast<double>(subBlock++ * 32) / 24000.0);
        sequencer.Process(0.0, 32.0, 0, 32);
    }
    voices.SetVoiceDelegate(&torva);
    voices.SetProbe(nullptr);
    state.counters["notes/sub-block"] = static_cast<double>(count.notes) / static_cast<double>(subBlock);
}
BENCHMARK(BM_EightFullEnginesPerSubBlock);

// The same instance with every engine's pattern switched off: what eight
// engines that play nothing cost the sequencer a sub-block.
void BM_EightIdleEnginesPerSubBlock(benchmark::State& state)
{
    Torva& torva = FullInstance();
    TimeInfo& time = const_cast<TimeInfo&>(*torva.GetTimeInfo());
    StepSequencer sequencer(&torva);
    for (int e = 0; e < Torva::kNumEngines; ++e) torva.GetEngine(e)->GetEngineState().SetPatternPower(false);
    long subBlock = 0;
    for (auto _ : state)
    {
        time.SetSubBlockPosition(static_cast<double>(subBlock++ * 32) / 24000.0);
        sequencer.Process(0.0, 32.0, 0, 32);
    }
    for (int e = 0; e < Torva::kNumEngines; ++e) torva.GetEngine(e)->GetEngineState().SetPatternPower(true);
    state.counters["engines"] = Torva::kNumEngines;
}
BENCHMARK(BM_EightIdleEnginesPerSubBlock);

// Every engine's pattern on but holding no step (a fresh slot), as an
// instance whose notes all come from the host plays.
void BM_EightEmptyEnginesPerSubBlock(benchmark::State& state)
{
    Torva& torva = FullInstance();
    TimeInfo& time = const_cast<TimeInfo&>(*torva.GetTimeInfo());
    StepSequencer sequencer(&torva);
    for (int e = 0; e < Torva::kNumEngines; ++e) torva.GetEngine(e)->GetEngineState().SetCurrentPattern(1);
    long subBlock = 0;
    for (auto _ : state)
    {
        time.SetSubBlockPosition(static_cast<double>(subBlock++ * 32) / 24000.0);
        sequencer.Process(0.0, 32.0, 0, 32);
    }
    for (int e = 0; e < Torva::kNumEngines; ++e) torva.GetEngine(e)->GetEngineState().SetCurrentPattern(0);
    state.counters["engines"] = Torva::kNumEngines;
}
BENCHMARK(BM_EightEmptyEnginesPerSubBlock);

} // namespace
