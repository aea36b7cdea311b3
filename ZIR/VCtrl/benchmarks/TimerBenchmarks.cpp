// The user-interface timer's pass and pump, and advancing bounds animations.
#include "Animation.h"
#include "CAutoTimerCallback.h"
#include "CStaticTimer.h"
#include "Ctrl.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Starts its callbacks on construction, and its tick does no work, so a pass over such clients
// measures the timer's own handling. The clients are held by pointer, so their addresses stay the
// same as the vector grows.
class Idle : public VCtrl::CAutoTimerCallback
{
public:
    Idle() { StartTimerCallbacks(); }
    void ATC_Tick() override { benchmark::DoNotOptimize(this); }
};

// One pass over 100 idle clients.
void BM_PassWithIdleClients(benchmark::State& state)
{
    // Shut down at both ends, so the run neither starts from a timer used earlier nor leaves one
    // behind.
    VCtrl::CStaticTimer::ShutdownTimer();
    std::vector<std::unique_ptr<Idle>> clients;
    for (int i = 0; i < 100; ++i) clients.push_back(std::make_unique<Idle>());
    for (auto _ : state) VCtrl::CStaticTimer::Get()->ProcessCallbackList();
    // The clients are destroyed while the timer they started with is still there; the shutdown
    // comes after.
    clients.clear();
    VCtrl::CStaticTimer::ShutdownTimer();
}
BENCHMARK(BM_PassWithIdleClients);

// A pump that finds no pass due.
void BM_PumpWhenNotDue(benchmark::State& state)
{
    VCtrl::CStaticTimer::ShutdownTimer();
    // Runs a pass by hand just before the loop, so that the pumps follow directly on a completed
    // one.
    VCtrl::CStaticTimer::Get()->ProcessCallbackList();
    for (auto _ : state) benchmark::DoNotOptimize(VCtrl::CStaticTimer::PumpIfDue());
    VCtrl::CStaticTimer::ShutdownTimer();
}
BENCHMARK(BM_PumpWhenNotDue);

// One advance of 200 bounds animations on controls of one parent.
void BM_AdvanceBoundsAnimations(benchmark::State& state)
{
    VFoundation::VObjectRef<VCtrl::Ctrl> parent = VCtrl::CtrlPanel::NewTyped();
    parent->Init(0, {0, 0, 2000, 2000}, nullptr);
    std::vector<VFoundation::VObjectRef<VCtrl::Ctrl>> controls;
    // Declared after the controls and therefore destroyed before them, because each animation is
    // given a plain pointer to its control.
    std::vector<std::unique_ptr<VCtrl::CtrlBoundsAnimation>> animations;
    for (int i = 0; i < 200; ++i)
    {
        controls.push_back(VCtrl::CtrlPanel::NewTyped());
        controls.back()->Init(i, {i, i, 50, 20}, parent.get());
        // The huge length keeps the animations from finishing: at 0.001 per advance, a million
        // passes cover only 1,000 of 1e9, so each pass still has all 200 to move.
        animations.push_back(std::make_unique<VCtrl::CtrlBoundsAnimation>(
            controls.back().get(), VCtrl::TRect<int>(i + 500, i + 300, 80, 40), 1e9f,
            &VCtrl::AnimationCurves::Exponential));
    }
    // One iteration advances the whole set; divide the reported time by 200 for a single
    // animation.
    for (auto _ : state)
        for (auto& animation : animations) animation->Advance(0.001f);
}
BENCHMARK(BM_AdvanceBoundsAnimations);

} // namespace
