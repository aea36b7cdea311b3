// Cost of the sixteen modulation slots per 32-sample sub-block, as the main
// object runs them: each slot's modulated rows, its generator, the block's
// maximum and gain. Mini sequencers with every row modulated by five sources,
// and LFOs of all nine shapes.

#include "../tests/DSPLibraryOnce.h"
#include "../tests/ModulatorTestHost.h"
#include "Modulator.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

constexpr int kSlots = 16;
// At 48,000 samples a second, 32 samples last about 0.67 ms, so real time needs 1,500 sub-blocks a
// second; the reported item rate can be compared with that.
constexpr int kSubBlock = 32;
constexpr float kRate = 48000.0f;

std::vector<VFoundation::VObjectRef<Modulator>> MakeSlots(Modulator::ModulatorType type, ModulatorTest::FakeQuellixHost& host)
{
    TorvaTest::InitializeDSPLibraryOnce();
    const int sources[] = {Defines::Macro1, Defines::ModWheel, Defines::PitchWheel, Defines::Slot1, Defines::Random};
    // The sources hold these values for the whole run, so the cost does not drift with changing
    // input.
    for (int s : sources) host.values[s] = 0.4f;
    host.SetBipolar(Defines::PitchWheel);
    std::vector<VFoundation::VObjectRef<Modulator>> slots;
    for (int k = 0; k < kSlots; ++k)
    {
        auto slot = Modulator::AllocateModulator(type);
        slot->SetSampleRate(kRate, kRate, 1);
        const int rows = Modulator::GetNumberOfParametersForSource(type);
        // Amounts run from 0.05 to 0.35 and differ between neighbouring rows and slots: row 3 of
        // slot 5 gets 0.05 * (1 + 8 % 7) = 0.10.
        for (int i = 0; i < rows; ++i)
            for (int s : sources) slot->SetParameter(i, s, 0.05f * (1 + (i + k) % 7));
        // Spreads the shapes evenly over 0 to 1: slot 0 gets 0, slot 4 gets 0.5 and slot 8 gets 1.
        // Slots 9 to 15 repeat the first seven.
        if (type == Modulator::kLFO) slot->SetParameter(Modulator::kLFOShape, 0, (k % 9) / 8.0f);
        if (type == Modulator::kMiniSequencer)
        {
            slot->SetParameter(Modulator::kSequencerRate, 0, 0.9f);
            // Odd slots get slew, and every third slot from 0 gets the drunk setting, so slots 0
            // to 3 already cover all four combinations of the two.
            slot->SetParameter(Modulator::kSequencerSlew, 0, k % 2 ? 0.1f : 0.0f);
            slot->SetParameter(Modulator::kSequencerDrunk, 0, k % 3 ? 0.0f : 1.0f);
        }
        // Comes after the parameters, so each generator starts with its final settings.
        slot->TransportStarted(0.0, 120.0f, host);
        slots.push_back(slot);
    }
    return slots;
}

void RunSubBlocks(benchmark::State& state, Modulator::ModulatorType type)
{
    // One host serves the setup and the loop, so the slots read the source values set in
    // MakeSlots.
    ModulatorTest::FakeQuellixHost host;
    auto slots = MakeSlots(type, host);
    float block[kSubBlock];
    float values[kSlots];
    for (auto _ : state)
    {
        for (int k = 0; k < kSlots; ++k)
        {
            slots[k]->Process(block, kSubBlock, host, 120.0f);
            // The block is shared by all slots, so its maximum must be taken before the next
            // slot's turn. The maximum is signed: a block entirely below zero gives a negative
            // value.
            values[k] = *std::max_element(block, block + kSubBlock) * slots[k]->GetGain();
        }
        benchmark::DoNotOptimize(values);
    }
    // One iteration is one sub-block of all sixteen slots.
    state.SetItemsProcessed(state.iterations());
}

void BM_SixteenMiniSequencersEveryRowModulated(benchmark::State& state)
{
    RunSubBlocks(state, Modulator::kMiniSequencer);
}
BENCHMARK(BM_SixteenMiniSequencersEveryRowModulated);

void BM_SixteenLFOs(benchmark::State& state)
{
    RunSubBlocks(state, Modulator::kLFO);
}
BENCHMARK(BM_SixteenLFOs);

// Neither type branch in MakeSlots applies here, so these slots differ only in their modulation
// amounts.
void BM_SixteenMorphingLFOs(benchmark::State& state)
{
    RunSubBlocks(state, Modulator::kMorphingLFO);
}
BENCHMARK(BM_SixteenMorphingLFOs);

} // namespace
