// Host chunks of any bytes through setChunk, as a host reopening a project
// hands them over. Whatever a restore takes, the state saves, and its save
// restores to the same bytes: a project never changes by being reopened.
// Seeds: the chunks of a fresh instrument and of one with patterns, buses,
// the master and the root attributes changed.
#include "FuzzInstrument.h"

#include "GlobalAux.h"
#include "MasterChannel.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string Chunk(Torva& torva)
{
    void* data = nullptr;
    const int32_t size = torva.getChunk(&data, false);
    return size > 0 && data ? std::string(static_cast<const char*>(data), static_cast<size_t>(size)) : std::string();
}

void WriteSeeds(FuzzInstrument::Instance& instance)
{
    Torva& torva = *instance.torva;
    FuzzInstrument::WriteSeed("fresh", Chunk(torva));
    FuzzInstrument::FillForSeeds(torva);
    for (int i = 0; i < Torva::kNumEngines; ++i)
    {
        torva.GetEngine(i)->SetName(VFoundation::VFixedString<64>(("Engine " + std::to_string(i)).c_str()));
        torva.GetEngine(i)->SetGain(0.1f * static_cast<float>(i));
    }
    for (int i = 0; i < Torva::kNumGlobalAux; ++i) torva.GetGlobalAux(i)->SetGain(0.5f);
    torva.GetMasterChannel()->SetGain(0.3f);
    torva.GetMasterChannel()->GetEffectChain().SetChainMix(0.5f);
    torva.SetMacroName(1, VFoundation::SString("Snares"));
    FuzzInstrument::WriteSeed("changed", Chunk(torva));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzInstrument::Start(&WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInstrument::Instance& instance = FuzzInstrument::Get();
    Torva& torva = *instance.torva;
    std::vector<uint8_t> bytes(data, data + size);
    if (torva.setChunk(bytes.empty() ? nullptr : bytes.data(), static_cast<int32_t>(bytes.size()), false) > 0)
    {
        const std::string first = Chunk(torva);
        if (first.empty()) __builtin_trap();
        std::vector<uint8_t> again(first.begin(), first.end());
        if (torva.setChunk(again.data(), static_cast<int32_t>(again.size()), false) <= 0)
        {
            std::fprintf(stderr, "the state's own save is refused\n");
            __builtin_trap();
        }
        if (Chunk(torva) != first)
        {
            std::fprintf(stderr, "save, restore, save: the bytes differ\n");
            __builtin_trap();
        }
    }
    FuzzInstrument::Settle(instance);
    return 0;
}
