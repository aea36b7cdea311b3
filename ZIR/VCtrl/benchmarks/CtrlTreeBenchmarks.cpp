// The control spine's hot paths: the toolkit start, a deep name lookup, a
// panel's child layout and the rectangle text form.
#include "Ctrl.h"
#include "StderrCapture.h"
#include "VCtrlLibrary.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

using VCtrl::Ctrl;
using VCtrl::TRect;
using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

SString Numbered(char prefix, int n)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%c%d", prefix, n);
    return SString(text);
}

// One start and stop of the whole table (records exist after the first).
void BM_InitializeLibrary(benchmark::State& state)
{
    TorvaTest::QuietStandardError quiet; // the classes not built yet are traced
    for (auto _ : state)
    {
        VCtrl::InitializeLibrary();
        VCtrl::UninitializeLibrary();
    }
}
BENCHMARK(BM_InitializeLibrary)->Unit(benchmark::kMicrosecond);

// 1,000 controls: ten panels of nine panels of ten, the one sought last.
void BM_GetChildWithNameDeepLast(benchmark::State& state)
{
    VObjectRef<Ctrl> top = Ctrl::NewTyped();
    int n = 0;
    for (int i = 0; i < 10; ++i)
    {
        VObjectRef<Ctrl> a = Ctrl::NewTyped();
        a->SetName(Numbered('a', n++));
        top->AddChild(a.get());
        for (int j = 0; j < 9; ++j)
        {
            VObjectRef<Ctrl> b = Ctrl::NewTyped();
            b->SetName(Numbered('b', n++));
            a->AddChild(b.get());
            for (int k = 0; k < 10; ++k)
            {
                VObjectRef<Ctrl> c = Ctrl::NewTyped();
                c->SetName(Numbered('c', n++));
                b->AddChild(c.get());
            }
        }
    }
    Ctrl* last = top->GetChildAtIndex(9)->GetChildAtIndex(8)->GetChildAtIndex(9);
    last->SetName(SString("TheLastOne"));
    const SString name("TheLastOne");
    for (auto _ : state)
    {
        Ctrl* found = top->GetChildWithName(name, true);
        benchmark::DoNotOptimize(found);
        if (found != last) state.SkipWithError("wrong control");
    }
    state.counters["controls"] = n;
}
BENCHMARK(BM_GetChildWithNameDeepLast)->Unit(benchmark::kMicrosecond);

// 400 children under every mode, resized back and forth.
void BM_AutoResizeChildren400(benchmark::State& state)
{
    VObjectRef<Ctrl> panel = Ctrl::NewTyped();
    panel->SetRect(0, 0, 800, 600);
    std::vector<VObjectRef<Ctrl>> children;
    for (int i = 0; i < 400; ++i)
    {
        VObjectRef<Ctrl> child = Ctrl::NewTyped();
        child->SetRect((i * 7) % 700, (i * 11) % 500, 20 + i % 30, 10 + i % 20);
        for (int e = 0; e < 4; ++e)
            child->SetAxisResizeMode(static_cast<Ctrl::AxisResizeEdge>(e), static_cast<Ctrl::AxisResizeMode>((i + e) % 8),
                                     (e % 2 ? 0.25f : 12.5f));
        panel->AddChild(child.get());
        children.push_back(child);
    }
    const TRect<int> small(0, 0, 800, 600);
    const TRect<int> large(0, 0, 1024, 768);
    bool grow = true;
    for (auto _ : state)
    {
        panel->AutoResizeChildren(grow ? small : large, grow ? large : small);
        grow = !grow;
    }
}
BENCHMARK(BM_AutoResizeChildren400)->Unit(benchmark::kMicrosecond);

void BM_TRectSetWithString(benchmark::State& state)
{
    const SString text("x10 y20 w300 h40");
    TRect<int> r;
    for (auto _ : state)
    {
        r.SetWithString(text);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_TRectSetWithString);

} // namespace
