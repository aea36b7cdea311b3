// The statistics a preset save sends, over a full preset: eight engines of 64
// pads with 8 sampled layers each, effects in every chain level and steps in
// every pattern. No batch address is set, so the network stays out of it.
#include "AnalyticsHelper.h"
#include "QuietStart.h"
#include "AudioFile.h"
#include "Effect.h"
#include "EffectChain.h"
#include "Engine.h"
#include "ISynthInfo.h"
#include "Layer.h"
#include "Pad.h"
#include "Step.h"
#include "StepPattern.h"
#include "SynthInfo.h"
#include "Torva.h"
#include "Track.h"
#include "VSound.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using TorvaBench::Host;

void PutEffect(EffectChain& chain, int slot)
{
    auto effect = VFoundation::MakeRef<Effect>(nullptr);
    effect->SetEffect(Effect::kGain, nullptr, false);
    EffectChain::EffectRef in = effect, out;
    chain.SetEffect(slot, in, out);
}

Torva& FullPreset()
{
    static Torva* torva = [] {
        TorvaBench::UsePrivateFolders("/tmp/torva-statistics-bench-");
        auto* made = TorvaBench::Quietly([] {
            TorvaBench::StartLibrary();
            return new Torva(&Host);
        });
        for (int e = 0; e < Torva::kNumEngines; ++e)
        {
            Engine& engine = *made->GetEngine(e);
            PutEffect(engine.GetEffectChain(), 0);
            for (unsigned p = 0; p < Engine::kNumberOfPads; ++p)
            {
                Pad& pad = *engine.GetPadPtr(p);
                PutEffect(pad.GetEffectChain(), 1);
                for (unsigned l = 0; l < Pad::kNumberOfLayers; ++l)
                {
                    auto sound = VFoundation::MakeRef<VAudio::VSound>();
                    sound->Init(VAudio::VAudioBuffer::kAudioFormatFloat, 32, 64, 1, 44100.0f);
                    auto file = AudioFile::NewTyped();
                    const std::string path = "/samples/kit " + std::to_string(e) + "/pad " + std::to_string(p) +
                                             " layer " + std::to_string(l) + ".wav";
                    file->SetSource(VFoundation::SString(path.c_str()), std::move(sound));
                    auto layer = VFoundation::MakeRef<Layer>(static_cast<unsigned>(e), p, l, nullptr, nullptr);
                    layer->SetAudioFile(file, true);
                    PutEffect(layer->GetEffectChain(), 2);
                    VFoundation::VObjectRef<Layer> old;
                    pad.SwapLayer(l, layer, old);
                }
            }
        }
        return made;
    }();
    return *torva;
}

// Every pattern track made (16 steps, a step on in every fourth track), or
// none, as in a new instance.
void SetPatternTracks(Torva& torva, bool all)
{
    for (int e = 0; e < Torva::kNumEngines; ++e)
        for (unsigned n = 0; n < Engine::kNumberOfPatterns; ++n)
        {
            StepPattern& pattern = *torva.GetEngine(e)->GetPatternPtr(n);
            for (unsigned t = 0; t < StepPattern::kMaxTracks; ++t)
            {
                VFoundation::VObjectRef<Track> track, old;
                if (all)
                {
                    track = VFoundation::MakeRef<Track>(16u);
                    if (t % 4 == 0) track->GetStep(static_cast<int>(n % 16))->SetStepOn();
                }
                pattern.SetTrack(track, t, old);
            }
        }
}

// Argument 1: every track of every pattern made, so that each call reads
// 196,608 steps.
void BM_LogPresetInfoOfAFullEightEnginePreset(benchmark::State& state)
{
    Torva& torva = FullPreset();
    SetPatternTracks(torva, state.range(0) != 0);
    if (!AnalyticsHelper::IsRunning()) state.SkipWithError("no reporting period");
    for (auto _ : state) AnalyticsHelper::LogPresetInfo(torva);
}
BENCHMARK(BM_LogPresetInfoOfAFullEightEnginePreset)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
