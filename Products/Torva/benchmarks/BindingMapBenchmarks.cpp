// The binding map on the audio thread: the full search that every add and
// removal makes, one controller value through eight bindings, and the per-step
// cost of a running smoother. Each reports the allocations of 100 calls.
#include "AllocationCounter.h"
#include "BindingMap.h"
#include "IMemoryManagerDelegate.h"
#include "MessageType.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

using VFoundation::VObjectRef;
using BindingRef = BindingMap::BindingRef;

namespace {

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
    bool ReturnVObjectToPool(VObjectRef<VFoundation::VObject>& object) noexcept override
    {
        object.reset();
        return true;
    }
};

struct Rig
{
    Rig() : port(1024), map(VFoundation::MakeRef<BindingMap>(&port, 128, &selection, &handBack))
    {
        MessageType::RegisterMessageTypeNames();
        port.RegisterMessageOfType(VMessaging::TMessage<4, 4>::TheClass(), 1024);
    }
    BindingRef Make(const char* name, int index, bool smoothing)
    {
        BindingRef b = Binding::NewTyped();
        b->SetPath("Engine 1 | Pad 1");
        b->SetName(name);
        b->SetStuffer(&Binding::StuffToValue0);
        b->SetNeedsIterp(smoothing);
        b->GetMessagePrototype()->SetMessageType(MessageType::e_setEngineParameter);
        b->GetMessagePrototype()->SetMessageIndicies({0, index});
        return b;
    }
    void Drain()
    {
        VObjectRef<VMessaging::Message> message;
        while (port.SynthQueue().PopObject(message))
        {
            port.DisposeOfMessage(message);
            message.reset();
        }
    }
    BindingMap::Port port;
    Selection selection;
    HandBack handBack;
    VObjectRef<BindingMap> map;
};

template <class Body>
double AllocationsPer100(Body&& body)
{
    TorvaTest::AllocationCounter counter;
    for (int i = 0; i < 100; ++i) body();
    return static_cast<double>(counter.Allocations());
}

// A full map (2048 x 8 controller and 128 x 8 host bindings) searched for a
// binding it does not hold: every slot is looked at.
void BM_HuntDownAndKillPreviousBindingsFullMap(benchmark::State& state)
{
    Rig rig;
    char name[32];
    for (unsigned slot = 0; slot < BindingMap::kNumSlots; ++slot)
        for (unsigned j = 0; j < 8; ++j)
        {
            std::snprintf(name, sizeof name, "Target %u.%u", slot, j);
            BindingRef b = rig.Make(name, static_cast<int>(j), true);
            if (slot < BindingMap::kNumControllerSlots)
                rig.map->AddMIDICCBinding(slot / 128, slot % 128, b);
            else
                rig.map->AddHostBinding(slot - BindingMap::kNumControllerSlots, b);
        }
    const BindingRef absent = rig.Make("Absent", 3, true);
    for (auto _ : state) rig.map->HuntDownAndKillPreviousBindings(absent);
    state.counters["allocs_per_100"] = AllocationsPer100([&] { rig.map->HuntDownAndKillPreviousBindings(absent); });
}
BENCHMARK(BM_HuntDownAndKillPreviousBindingsFullMap)->Unit(benchmark::kMicrosecond);

// One controller value to eight unsmoothed bindings: handed over, delivered at
// the next step and posted (the queue is drained in the loop as well).
void BM_ProcessMIDICCEightBindings(benchmark::State& state)
{
    Rig rig;
    char name[32];
    for (int j = 0; j < 8; ++j)
    {
        std::snprintf(name, sizeof name, "Target %d", j);
        BindingRef b = rig.Make(name, j, false);
        rig.map->AddMIDICCBinding(0, 1, b);
    }
    float value = 0.4f;
    auto once = [&] {
        value = value == 0.4f ? 0.5f : 0.4f;
        rig.map->ProcessMIDICC(0, 1, value);
        rig.map->UpdateInterpolatedParameters();
        rig.Drain();
    };
    for (auto _ : state) once();
    state.counters["allocs_per_100"] = AllocationsPer100(once);
}
BENCHMARK(BM_ProcessMIDICCEightBindings)->Unit(benchmark::kNanosecond);

// One step of 64 running smoothers (each step posts 64 messages, drained in
// the loop); divide by 64 for one smoother.
void BM_UpdateInterpolatedParameters64Smoothers(benchmark::State& state)
{
    Rig rig;
    char name[32];
    for (int j = 0; j < 64; ++j)
    {
        std::snprintf(name, sizeof name, "Target %d", j);
        BindingRef b = rig.Make(name, j, true);
        rig.map->AddMIDICCBinding(0, static_cast<unsigned>(j), b);
    }
    float target = 1.0f;
    auto restart = [&] {
        target = target == 1.0f ? 0.9f : 1.0f; // rises and falls under 0.2 keep smoothing
        for (unsigned j = 0; j < 64; ++j) rig.map->ProcessMIDICC(0, j, target);
    };
    auto once = [&] {
        if (rig.map->GetInterpolationList().size() < 64) restart();
        rig.map->UpdateInterpolatedParameters();
        rig.Drain();
    };
    restart();
    for (auto _ : state) once();
    state.counters["smoothers"] = 64;
    state.counters["allocs_per_100"] = AllocationsPer100(once);
}
BENCHMARK(BM_UpdateInterpolatedParameters64Smoothers)->Unit(benchmark::kNanosecond);

// The queue drain alone, to take out of the figures above.
void BM_DrainEightMessages(benchmark::State& state)
{
    Rig rig;
    for (auto _ : state)
    {
        for (int i = 0; i < 8; ++i) rig.port.PostMessageToSynth(MessageType::e_setEngineParameter, {0}, {0.5f});
        rig.Drain();
    }
}
BENCHMARK(BM_DrainEightMessages)->Unit(benchmark::kNanosecond);

} // namespace
