// Speed of the reverb kit's models and of the classic reverb nodes over them,
// and side by side with an outside reverb loaded as a VST 2 plug-in (the
// packages of scripts/bench-packages.txt; skipped when they are absent).

#include "EffectBenchmarkFixture.h"
#include "ReverbKit.h"
#include "VDSPVendrasilReverb.h"
#include "VST2TestHost.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace VDSPBench {

namespace {

constexpr int kBlock = 512;
constexpr float kRate = 44100.0f;

// Seconds of decay the side-by-side runs set on both sides.
constexpr double kDecaySeconds = 2.0;

std::vector<float> Noise(size_t n, uint32_t seed, float amplitude)
{
    std::vector<float> v(n);
    for (float& x : v)
    {
        seed = seed * 1664525u + 1013904223u;
        x = amplitude * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
    }
    return v;
}

// The same 20 s for every run: a drum loop at 120 BPM (kick, snare, closed
// hats) with a noise burst every 2.5 s, slightly different per channel.
struct SideBySideInput
{
    std::vector<float> left, right;
    SideBySideInput() : left(static_cast<size_t>(20 * kRate)), right(left.size())
    {
        const std::vector<float> noise = Noise(left.size(), 99, 1.0f);
        const int sixteenth = static_cast<int>(kRate * 0.125);
        for (size_t i = 0; i < left.size(); ++i)
        {
            const int step = static_cast<int>(i) / sixteenth;
            const double t = static_cast<double>(static_cast<int>(i) % sixteenth) / kRate;
            double x = 0.0;
            if (step % 8 == 0) x += 0.8 * std::sin(6.2831853 * (50.0 + 100.0 * std::exp(-t * 30.0)) * t) * std::exp(-t * 12.0);
            if (step % 8 == 4) x += 0.5 * noise[i] * std::exp(-t * 25.0);
            x += 0.15 * noise[(i * 7) % noise.size()] * std::exp(-t * 80.0);
            const double burst = std::fmod(static_cast<double>(i) / kRate, 2.5);
            if (burst < 0.05) x += 0.5 * noise[(i * 3) % noise.size()];
            left[i] = static_cast<float>(x);
            right[i] = static_cast<float>(0.9 * x + 0.1 * noise[(i * 5) % noise.size()] * std::exp(-t * 40.0));
        }
    }
};

const SideBySideInput& Input()
{
    static const SideBySideInput s_input;
    return s_input;
}

// --- the kit alone

void BM_ReverbKit(benchmark::State& state)
{
    const int model = static_cast<int>(state.range(0));
    const bool moving = state.range(1) != 0;
    DaviruzZOQ_Handle reverb = DaviruzZOQ_Create(model);
    DaviruzZOQ_ChangeWaveInfo(reverb, kRate, 2, 2);
    DaviruzZOQ_SetParameter(reverb, 0, 1.0f);
    const int count = DaviruzZOQ_GetParameterCount(reverb);
    std::vector<float> l = Noise(kBlock, 1, 1.0f), r = Noise(kBlock, 2, 1.0f), ol(kBlock), orr(kBlock);
    const float* in[2] = {l.data(), r.data()};
    float* out[2] = {ol.data(), orr.data()};
    int block = 0;
    for (auto _ : state)
    {
        if (moving)
            for (int i = 1; i < count; ++i)
                DaviruzZOQ_SetParameter(reverb, i, 0.5f + 0.4f * std::sin(0.05f * static_cast<float>(block + 7 * i)));
        DaviruzZOQ_Process(reverb, out, in, kBlock);
        benchmark::DoNotOptimize(ol.data());
        ++block;
    }
    state.counters["ns_per_frame"] = FramesCounter(static_cast<double>(state.iterations()) * kBlock);
    DaviruzZOQ_Destroy(reverb);
}
BENCHMARK(BM_ReverbKit)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->ArgNames({"model", "moving"});

// --- the node over the kit, through the slot's adaptor

void BM_ReverbNode(benchmark::State& state)
{
    const int type = static_cast<int>(state.range(0));
    const bool moving = state.range(1) != 0;
    EffectBenchFixture fixture(type, kBlock, kRate);
    fixture.SetParameter(0, 1.0f);
    int block = 0;
    for (auto _ : state)
    {
        if (moving)
            for (int i = 1; i < fixture.ParameterCount(); ++i)
                fixture.SetParameter(i, 0.5f + 0.4f * std::sin(0.05f * static_cast<float>(block + 7 * i)));
        fixture.Process();
        ++block;
    }
    state.counters["ns_per_frame"] = FramesCounter(static_cast<double>(state.iterations()) * kBlock);
}
BENCHMARK(BM_ReverbNode)->ArgsProduct({{39, 40, 41, 42}, {0, 1}})->ArgNames({"type", "moving"});

// --- side by side

// Seconds per frame of one pass over the shared input through a process call.
template <class Process>
double TimePass(Process&& process)
{
    const SideBySideInput& input = Input();
    static thread_local std::vector<float> outL(kBlock), outR(kBlock);
    const int total = static_cast<int>(input.left.size());
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i + kBlock <= total; i += kBlock)
    {
        const float* in[2] = {input.left.data() + i, input.right.data() + i};
        float* out[2] = {outL.data(), outR.data()};
        process(in, out);
        benchmark::DoNotOptimize(outL.data());
    }
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(end - start).count() / (total / kBlock * kBlock);
}

// An outside plug-in, loaded with our test host and set near our settings.
class OutsideReverb
{
public:
    explicit OutsideReverb(const std::string& path)
    {
        if (!m_host.Load(path, &m_error)) return;
        m_effect = m_host.Instantiate(m_host.Symbol("VSTPluginMain") ? "VSTPluginMain" : "main");
        if (!m_effect)
        {
            m_error = "the plug-in made no instance";
            return;
        }
        m_host.Start(kRate, kBlock);
    }
    ~OutsideReverb()
    {
        if (m_effect) m_host.Stop();
    }
    bool Ready() const { return m_effect != nullptr; }
    const std::string& Error() const { return m_error; }

    int Find(const char* name)
    {
        for (int i = 0; i < m_effect->numParams; ++i)
            if (m_host.DispatchText(effGetParamName, 64, i) == name) return i;
        return -1;
    }
    // The normalised value whose display reads nearest the number, by
    // bisection (the displays rise with the value).
    void SetNumber(const char* name, double number)
    {
        const int index = Find(name);
        if (index < 0) return;
        float lo = 0.0f, hi = 1.0f;
        for (int k = 0; k < 30; ++k)
        {
            const float mid = 0.5f * (lo + hi);
            m_effect->setParameter(m_effect, index, mid);
            const double shown = std::atof(m_host.DispatchText(effGetParamDisplay, 64, index).c_str());
            (shown < number ? lo : hi) = mid;
        }
        m_effect->setParameter(m_effect, index, 0.5f * (lo + hi));
    }
    void Process(const float* const* in, float* const* out)
    {
        m_effect->processReplacing(m_effect, const_cast<float**>(in), const_cast<float**>(out), kBlock);
    }

private:
    TorvaTest::VST2TestHost m_host;
    AEffect* m_effect = nullptr;
    std::string m_error;
};

void BM_SideBySide(benchmark::State& state)
{
    static const char* const kPlugins[3] = {"/usr/lib/lxvst/DragonflyHallReverb-vst.so",
                                            "/usr/lib/lxvst/DragonflyPlateReverb-vst.so",
                                            "/usr/lib/lxvst/DragonflyRoomReverb-vst.so"};
    const int model = static_cast<int>(state.range(0));
    OutsideReverb theirs(kPlugins[model]);
    if (!theirs.Ready())
    {
        state.SkipWithError(("outside reverb not loaded (scripts/bench installs it): " + theirs.Error()).c_str());
        return;
    }
    theirs.SetNumber("Dry Level", 0.0);
    theirs.SetNumber("Predelay", 0.0);
    theirs.SetNumber("Decay", kDecaySeconds);

    DaviruzZOQ_Handle ours = DaviruzZOQ_Create(model);
    DaviruzZOQ_ChangeWaveInfo(ours, kRate, 2, 2);
    DaviruzZOQ_SetParameter(ours, 0, 1.0f);
    DaviruzZOQ_SetParameter(ours, 1, static_cast<float>((kDecaySeconds - 0.3) / 12.0));
    DaviruzZOQ_SetParameter(ours, 2, 0.0f);

    double oursTotal = 0.0, theirsTotal = 0.0;
    for (auto _ : state)
    {
        oursTotal += TimePass([&](const float* const* in, float* const* out) { DaviruzZOQ_Process(ours, out, in, kBlock); });
        theirsTotal += TimePass([&](const float* const* in, float* const* out) { theirs.Process(in, out); });
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ns"] = oursTotal / n * 1e9;
    state.counters["theirs_ns"] = theirsTotal / n * 1e9;
    state.counters["ratio"] = oursTotal / theirsTotal;
    DaviruzZOQ_Destroy(ours);
}
BENCHMARK(BM_SideBySide)->Arg(0)->Arg(1)->Arg(2)->ArgName("model")->Unit(benchmark::kMillisecond)->Iterations(3);

// Control value of the Vendrasil late loop for a decay time. The loop runs
// 105.3 room units (30 + 270 x size samples) and applies the squared control
// twice per pass, so d^4 per pass sets the time to -60 dB; with the damping
// shelf at its flattest that is as near as the node's controls get.
float VendrasilDecayControl(double seconds, double roomSize)
{
    const double loopSeconds = 105.3 * (roomSize * 270.0 + 30.0) / kRate;
    return static_cast<float>(std::pow(10.0, -60.0 * loopSeconds / seconds / 80.0));
}

// Our Vendrasil Reverb node, through the slot's adaptor, against the outside hall.
void BM_SideBySideInHouse(benchmark::State& state)
{
    StartEffectLibraryOnce();
    constexpr int kInHouseReverb = 44;
    if (!VDSP::VDSPNodeCatalogue::Find(kInHouseReverb))
    {
        state.SkipWithError("Vendrasil Reverb (effect type 44) is not in this build");
        return;
    }
    OutsideReverb theirs("/usr/lib/lxvst/DragonflyHallReverb-vst.so");
    if (!theirs.Ready())
    {
        state.SkipWithError(("outside reverb not loaded (scripts/bench installs it): " + theirs.Error()).c_str());
        return;
    }
    theirs.SetNumber("Dry Level", 0.0);
    theirs.SetNumber("Predelay", 0.0);
    theirs.SetNumber("Decay", kDecaySeconds);
    using Vendrasil = VDSP::VDSPVendrasilReverb;
    constexpr float kRoomSize = 0.5f;
    EffectBenchFixture ours(kInHouseReverb, kBlock, kRate);
    ours.SetParameter(Vendrasil::kWetMix, 1.0f);
    ours.SetParameter(Vendrasil::kRoomSize, kRoomSize);
    ours.SetParameter(Vendrasil::kDecay, VendrasilDecayControl(kDecaySeconds, kRoomSize));
    ours.SetParameter(Vendrasil::kDampingGain, 1.0f);
    ours.SetParameter(Vendrasil::kDampingFreq, 1.0f);
    ours.SetParameter(Vendrasil::kPredelay, 0.0f);
    double oursTotal = 0.0, theirsTotal = 0.0;
    for (auto _ : state)
    {
        oursTotal += TimePass([&](const float* const* in, float* const* out) { ours.Process(in, out); });
        theirsTotal += TimePass([&](const float* const* in, float* const* out) { theirs.Process(in, out); });
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ns"] = oursTotal / n * 1e9;
    state.counters["theirs_ns"] = theirsTotal / n * 1e9;
    state.counters["ratio"] = oursTotal / theirsTotal;
}
BENCHMARK(BM_SideBySideInHouse)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

} // namespace VDSPBench
