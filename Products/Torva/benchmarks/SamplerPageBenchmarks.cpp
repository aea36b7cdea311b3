// The sampler page on the instrument made in process, shown in the pad
// panel's Sampler mode: the meter step of its tick (at most 0.05 ms),
// UpdateState (at most 0.2 ms) and a source-list rebuild over 16 producers
// (at most 2 ms), each the median of timed calls; then ten minutes of stereo
// 48 kHz recording streamed from the inputs through the page (no editor tick
// above 33 ms, the editor under 5 % of a core, the block pool never empty)
// and a one-minute stereo take saved and reloaded on "Sampler server" (at
// most 300 ms).
#include "CtrlPopupButton.h"
#include "Editor.h"
#include "EditorPads.h"
#include "EditorSamplerPanel.h"
#include "Engine.h"
#include "HostedInstrument.h"
#include "MemoryManager.h"
#include "MessageType.h"
#include "SampleBlock.h"
#include "Sampler.h"
#include "Torva.h"
#include "VJob.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <semaphore>
#include <string>
#include <vector>

namespace {

namespace MT = MessageType;
using Clock = std::chrono::steady_clock;
using VFoundation::SString;
using VFoundation::VValue;

// Times the sampler page of one instrument that lives for the whole run. SamplerPageBench is built
// by the first benchmark that calls Shared(), and each benchmark skips with an error when it found
// no page. Some benchmarks call the page directly; the ten-minute take posts messages to the synth
// and runs host blocks and editor ticks instead. Saves run on the page's job server, so they are
// waited for with a marker job and then collected by a tick. State carries over from one benchmark
// to the next, so a delegate or an armed sampler has to be put back before a benchmark returns.
double Since(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

// Sorts its own copy, so the caller's timings keep their order. An even count gives the upper of
// the two middle values: 20,000 timings give index 10,000, five give index 2. No timings give 0.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// An idle sampler whose producer list is the bench's.
class Producers : public ISamplerEditorDelegate
{
public:
    explicit Producers(int count)
    {
        // Sized in full before the loop because each handle is the address of its own element,
        // which makes the handles distinct and non-null. Growing the vector item by item could
        // move it and leave earlier handles pointing at the old storage.
        handles.resize(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
        {
            names.emplace_back(("Producer " + std::to_string(i + 1)).c_str());
            handles[static_cast<size_t>(i)] = &handles[static_cast<size_t>(i)];
        }
    }
    int32_t GetState() const noexcept override { return 0; }
    void GetMeterLevels(float& l, float& r, bool& a, bool& b) const noexcept override { l = r = 0.5f, a = b = false; }
    StartMode GetStartMode() const noexcept override { return kStartThreshold; }
    TimedMode GetTimedMode() const noexcept override { return kTimedFree; }
    const char* GetStartModeText(StartMode) const noexcept override { return ""; }
    const char* GetTimedModeText(TimedMode) const noexcept override { return ""; }
    float GetInputGain01() const noexcept override { return 1.0f; }
    float GetOutputGain01() const noexcept override { return 1.0f; }
    float GetStartThreshold02() const noexcept override { return 0.1f; }
    float GetStopThreshold02() const noexcept override { return 0.01f; }
    float GetSampleRate() const noexcept override { return 48000.0f; }
    SamplerChannelMode GetChannelMode() const noexcept override { return kChannelStereo; }
    bool GetBeatsMode() const noexcept override { return true; }
    void GetRecordTimeBarsBeats(uint32_t& bars, uint32_t& beats) const noexcept override { bars = 1, beats = 0; }
    float GetRecordTimeSecs() const noexcept override { return 1.0f; }
    uint32_t GetNumFadeOutFrames() const noexcept override { return 240; }
    bool GetThruMode() const noexcept override { return false; }
    void UpdateCDVLSources() override {}
    // Names and handles run in parallel: index i in one is the same producer as index i in the
    // other. Both come back by reference, so they are good only while this object lives.
    const std::vector<SString>& GetCDVLSourceNames() const override { return names; }
    const std::vector<ProducerHandle>& GetCDVLSources() const override { return handles; }
    bool ConnectToCDVLSource(int) override { return true; }
    bool DisconnectFromCDVLSource() override { return true; }
    bool ResyncToCDVLSource() override { return true; }
    const SString& GetDeferredCDVLSourceConnectName() const override { return deferred; }
    bool ConnectDeferredCDVLSource() override { return true; }
    SString GetCDVLSourceStatus() const override { return {}; }
    // The eighth producer, read without a bounds check, so the constructor's count has to be at
    // least 8; the rebuild benchmark passes 16.
    ProducerHandle GetCDVLConnectedSource() const noexcept override { return handles[7]; }
    // The 7 is the index used in GetCDVLConnectedSource, so the two change together.
    int32_t GetRecordSource() const noexcept override { return 39 + 7; }
    RecordSourceType GetRecordSourceType() const noexcept override { return kSourceCDVL; }
    void SetAutoSamplerMode(AutoSamplerMode) noexcept override {}
    AutoSamplerMode GetAutoSamplerMode() const noexcept override { return NoAutoAllocation; }
    void SetAutoSamplerTarget(const Target&) noexcept override {}
    void SetAutoSamplerTargetEngine(uint32_t) noexcept override {}
    void SetAutoSamplerTargetPad(uint32_t) noexcept override {}
    void SetAutoSamplerTargetLayer(uint32_t) noexcept override {}
    Target GetAutoSamplerTarget() const noexcept override { return {}; }
    void SetAutoSamplerRecording(bool) noexcept override {}
    bool IsAutoSamplerRecording() const noexcept override { return false; }
    void Serialize(VFoundation::SerializationNode&, VFoundation::ESerializationMode) override {}
    void Callback(int) override {}

private:
    std::vector<SString> names;
    std::vector<ProducerHandle> handles;
    SString deferred;
};

class SamplerPageBench : public TorvaBench::HostedInstrument
{
public:
    // Restarts the host at 48 kHz with 512-frame blocks, the sizes that Input, Block and the frame
    // arithmetic below rely on. Thirty blocks with ticks (15,360 frames, 0.32 s) follow the two
    // posts before the page is looked up. Without a pads panel the page stays null, which the
    // benchmarks test for.
    SamplerPageBench() : HostedInstrument("sampler-page")
    {
        m_host.Stop();
        m_host.Start(48000.0f, 512);
        Post(MT::e_setEngineMode, {0}, {VValue(static_cast<int>(Engine::Sampler))});
        Post(MT::e_samplerSetAutoMode, {}, {VValue(static_cast<int>(ISamplerEditorDelegate::NoAutoAllocation))});
        for (int i = 0; i < 30; ++i) Block();
        if (EditorPads* pads = m_torva->GetEditor()->GetControls().padsPanel.get()) page = pads->GetSamplerPanel();
    }
    static SamplerPageBench& Shared()
    {
        static SamplerPageBench* bench = new SamplerPageBench; // kept: the library starts once
        return *bench;
    }
    void Post(uint32_t type, std::initializer_list<int32_t> indices, std::initializer_list<VValue> values)
    {
        m_torva->GetMessagePort()->PostMessageToSynth(type, indices, values);
    }
    // One host block, then the editor's tick.
    void Block()
    {
        // The block goes first, so the tick that follows can pick up what the block sent to the
        // editor.
        m_host.ProcessReplacing(512);
        m_torva->GetEditor()->ATC_Tick();
    }
    // Fills both host inputs with the same 440 Hz sine for one block, so it has to run before the
    // ProcessReplacing that reads it. The phase counter lives in the object, so a block goes on
    // where the last one ended instead of restarting the tone.
    void Input(float amplitude)
    {
        for (int i = 0; i < 512; ++i, ++m_phase)
        {
            const float v = amplitude * std::sin(2.0f * 3.14159265f * 440.0f * static_cast<float>(m_phase) / 48000.0f);
            m_host.Input(0)[i] = v;
            m_host.Input(1)[i] = v;
        }
    }
    // Until the page's saves ran and its tick handed them on.
    void WaitForSaves()
    {
        // In the other order the tick could run before the save had finished, and its result would
        // wait for some later tick.
        WaitForJobs();
        page->ATC_Tick_After_Messages();
    }
    // Until the jobs queued so far ran.
    void WaitForJobs()
    {
        // Queues a marker job behind the others and blocks this thread until that job has run.
        // With no server there is nothing to wait for and it returns at once.
        VFoundation::VJobServer* server = page->GetJobServer();
        if (!server) return;
        // Shared with the job, because acquire can return here while the job's thread is still
        // inside release; a semaphore on this stack could be gone by then.
        auto done = std::make_shared<std::binary_semaphore>(0);
        server->AddJobBlocking(VFoundation::MakeRef<VFoundation::VLambdaJob<int>>(
                                   nullptr, [done](int&, std::atomic<float>&, std::atomic<bool>&) {
                                       done->release();
                                       return true;
                                   }),
                               true);
        done->acquire();
    }
    TorvaTest::VST2TestHost& Host() { return m_host; }

    EditorSamplerPanel* page = nullptr;

private:
    int m_phase = 0;
};

void BM_SamplerPageMeterStep(benchmark::State& state)
{
    SamplerPageBench& bench = SamplerPageBench::Shared();
    // A page that is hidden, or sits in a hidden parent, gives an error rather than a figure.
    if (!bench.page || !bench.page->IsVisibleWithParents()) return state.SkipWithError("no sampler page on show");
    constexpr int kCalls = 20000;
    // Refilled from index 0 on each pass of the state loop, so the median covers the last pass
    // only. With Iterations(1) that is the one pass, and the library's own time is the sum of all
    // 20,000 calls; the cost of one call is median_ms.
    std::vector<double> ms(kCalls);
    for (auto _ : state)
        for (int i = 0; i < kCalls; ++i)
        {
            const auto start = Clock::now();
            bench.page->ATC_Tick_After_Messages();
            ms[static_cast<size_t>(i)] = Since(start);
        }
    state.counters["median_ms"] = Median(ms);
}
BENCHMARK(BM_SamplerPageMeterStep)->Iterations(1);

void BM_SamplerPageUpdateState(benchmark::State& state)
{
    SamplerPageBench& bench = SamplerPageBench::Shared();
    if (!bench.page) return state.SkipWithError("no sampler page");
    constexpr int kCalls = 5000;
    std::vector<double> ms(kCalls);
    for (auto _ : state)
        for (int i = 0; i < kCalls; ++i)
        {
            // No host block runs between calls, so this is the cost of a refresh with no new audio
            // or messages in between.
            const auto start = Clock::now();
            bench.page->UpdateState();
            ms[static_cast<size_t>(i)] = Since(start);
        }
    state.counters["median_ms"] = Median(ms);
}
BENCHMARK(BM_SamplerPageUpdateState)->Iterations(1);

void BM_SamplerPageSourceRebuild16(benchmark::State& state)
{
    SamplerPageBench& bench = SamplerPageBench::Shared();
    if (!bench.page) return state.SkipWithError("no sampler page");
    Producers producers(16);
    // The page now works from a local object, so nothing may return from here on without setting
    // the instrument's delegate again.
    bench.page->SetSamplerDelegate(&producers);
    constexpr int kCalls = 500;
    std::vector<double> ms(kCalls);
    for (auto _ : state)
        for (int i = 0; i < kCalls; ++i)
        {
            const auto start = Clock::now();
            bench.page->UpdateSourceList(true);
            ms[static_cast<size_t>(i)] = Since(start);
        }
    // The item count after the last of the 500 rebuilds, which would show a list that grew with
    // every rebuild instead of being replaced.
    state.counters["items"] = static_cast<double>(bench.page->GetSourceList()->GetItemCount());
    state.counters["median_ms"] = Median(ms);
    // Has to come before the end of the function, where producers is destroyed.
    bench.page->SetSamplerDelegate(bench.Instrument().GetSamplerDelegate());
}
BENCHMARK(BM_SamplerPageSourceRebuild16)->Iterations(1);

// Ten minutes streamed from the inputs, a threshold take that never stops
// (stop threshold 0): three host blocks (32 ms) between editor ticks, each
// tick timed whole.
void BM_SamplerTakesTenMinutes(benchmark::State& state)
{
    SamplerPageBench& bench = SamplerPageBench::Shared();
    if (!bench.page) return state.SkipWithError("no sampler page");
    Torva& torva = bench.Instrument();
    MemoryManager& memory = *torva.GetMemoryManager();
    memory.DoPoolAllocation(true);
    bench.Post(MT::e_samplerSetStartMode, {}, {VValue(static_cast<int>(ISamplerEditorDelegate::kStartThreshold))});
    bench.Post(MT::e_samplerSetStartThreshold02, {}, {VValue(0.0f)});
    bench.Post(MT::e_samplerSetStopThreshold02, {}, {VValue(0.0f)});
    bench.Post(MT::e_samplerSetRecordSource, {}, {VValue(38)});
    bench.Post(MT::e_samplerSetMonoMode, {}, {VValue(0)});
    // A toggle, so it arms only a sampler that is not armed yet; the function ends by posting
    // e_samplerSetNotArmed. The block before the record toggle gives the synth time to take in the
    // arming first.
    bench.Post(MT::e_samplerToggleArmed, {}, {});
    bench.Block();
    bench.Post(MT::e_samplerToggleRecord, {}, {});
    bench.Block();
    // One tick per 3 x 512 = 1,536 frames: 28,800,000 / 1,536 = 18,750 ticks with no remainder.
    constexpr long kTicks = 600L * 48000 / 1536;
    double maxTick = 0.0, editor = 0.0;
    // Read once recording has been toggled, then lowered after every host block rather than every
    // tick, so a low point between two ticks counts too.
    int32_t fewest = memory.GetAvailableSampleBlocks();
    const auto wall = Clock::now();
    for (auto _ : state)
        for (long t = 0; t < kTicks; ++t)
        {
            for (int b = 0; b < 3; ++b)
            {
                bench.Input(0.5f);
                bench.Host().ProcessReplacing(512);
                fewest = std::min(fewest, memory.GetAvailableSampleBlocks());
            }
            // Only the tick is inside this span; making the input and running the host blocks
            // count towards the wall time but not the editor's.
            const auto start = Clock::now();
            torva.GetEditor()->ATC_Tick();
            const double ms = Since(start);
            maxTick = std::max(maxTick, ms);
            editor += ms;
        }
    const double wallMs = Since(wall);
    state.counters["max_tick_ms"] = maxTick;
    // 600,000 ms is the length of the audio (18,750 ticks of 32 ms), so this share does not depend
    // on how fast the host blocks run. An editor total of 6,000 ms gives 1 % here, but 10 % of a
    // run that took 60 s.
    state.counters["editor_share_of_audio_time_pct"] = 100.0 * editor / 600000.0;
    state.counters["editor_share_of_run_pct"] = 100.0 * editor / wallMs;
    state.counters["fewest_free_blocks"] = fewest;
    state.counters["late_releases"] = static_cast<double>(memory.GetLateReleaseCount());
    // Read before the stop is posted, next to the sampler's own count, so the seconds that reached
    // the page can be compared with the seconds the sampler recorded.
    state.counters["take_s"] = bench.page->GetFramesRecorded() / 48000.0;
    state.counters["sampler_s"] = torva.GetSamplerDelegate()->GetRecorded() / 48000.0;
    // The stop: the ticks that take it in and queue the save, then the tick
    // that hands on the finished save (the file read back on the server).
    const size_t takes = bench.page->GetTakes().size();
    bench.Post(MT::e_samplerToggleRecord, {}, {});
    double stopTick = 0.0;
    // One block per tick here, not three, with the tone still running; stopTick keeps the slowest
    // of the eight.
    for (int t = 0; t < 8; ++t)
    {
        bench.Input(0.5f);
        bench.Host().ProcessReplacing(512);
        const auto start = Clock::now();
        torva.GetEditor()->ATC_Tick();
        stopTick = std::max(stopTick, Since(start));
    }
    // The test for zero comes first so that takes - 1 cannot wrap round. Otherwise a stopped take
    // is one whose region is as long as its buffer.
    const bool stopped = !takes || bench.page->GetTakes()[takes - 1].region.length ==
                                       static_cast<int64_t>(bench.page->GetTakes()[takes - 1].buffer->GetLengthInSampleFrames());
    // Covers only what is left of the save after the eight ticks; a save that finished during them
    // leaves a figure near zero.
    const auto saving = Clock::now();
    bench.WaitForJobs();
    const double saveMs = Since(saving);
    const auto completion = Clock::now();
    torva.GetEditor()->ATC_Tick();
    state.counters["stop_tick_ms"] = stopTick;
    state.counters["save_completion_tick_ms"] = Since(completion);
    state.counters["save_after_stop_ticks_ms"] = saveMs;
    state.counters["stopped"] = stopped ? 1 : 0;
    bench.Post(MT::e_samplerSetNotArmed, {}, {});
    bench.Block();
    // Clears whatever the disarming queued, so the next benchmark does not wait for this one's
    // jobs.
    bench.WaitForSaves();
}
BENCHMARK(BM_SamplerTakesTenMinutes)->Iterations(1)->Unit(benchmark::kMillisecond);

// A minute of stereo 48 kHz fed to the page, then the stop: the copy, the
// job's 24-bit file and its read-back, and the tick that hands it over.
void BM_SamplerTakeSaveAndReload(benchmark::State& state)
{
    SamplerPageBench& bench = SamplerPageBench::Shared();
    if (!bench.page) return state.SkipWithError("no sampler page");
    EditorSamplerPanel& page = *bench.page;
    std::vector<float> frames(64);
    SampleBlock block(64, 2);
    std::vector<double> ms;
    for (auto _ : state)
    {
        state.PauseTiming();
        page.StartTake(0);
        block.Init(48000.0f, 2);
        // 45,000 blocks of 64 frames make 2,880,000 frames, exactly one minute.
        for (int i = 0; i < 48000 * 60 / 64; ++i)
        {
            // 0.0576 radians a frame is about 440 Hz at 48 kHz. The angle comes from the frame's
            // place in the whole take, so the tone runs on across blocks.
            for (int f = 0; f < 64; ++f) frames[static_cast<size_t>(f)] = 0.5f * std::sin(0.0576f * static_cast<float>(i * 64 + f));
            const float* channels[] = {frames.data(), frames.data()};
            // The one block is used again for every 64 frames, which is all it holds, so it has to
            // be emptied before the next append.
            block.Reset();
            block.Append(channels, 0, 64, 2, 48000.0f);
            page.RecordDataToCurrentTake(&block);
        }
        state.ResumeTiming();
        const auto start = Clock::now();
        // The newest take is the last in the list, and its end is the number of frames the page
        // has recorded. The span timed from here includes the wait for the job server, not just
        // the call.
        page.StopTake(static_cast<unsigned>(page.GetTakes().size() - 1), page.GetFramesRecorded());
        bench.WaitForSaves();
        ms.push_back(Since(start));
    }
    state.counters["median_ms"] = Median(ms);
}
// Five passes give five timings, and the median is the third smallest.
BENCHMARK(BM_SamplerTakeSaveAndReload)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
