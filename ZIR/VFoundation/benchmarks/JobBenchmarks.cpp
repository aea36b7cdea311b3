// Cost of the real-time job submission, AddJobNonBlocking(job, false), per job.
// Jobs are made before the timed part and handed over by move, as an audio
// thread would. "Running": the server's feeder and one worker are live and take
// the jobs while they arrive. "Idle": the server is not started, so the cost is
// the ring alone. "ns_per_job" is the submission time per job.
#include "VJob.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

using namespace VFoundation;

namespace JobBenchmarkClasses {

class NoOpJob : public VJob
{
public:
    V_DECLARE_CLASS(NoOpJob)
    explicit NoOpJob(VClass* cls = nullptr) : VJob(nullptr, cls ? cls : NoOpJob::TheClass()) {}
    bool DoJob() override { return true; }
    float JobProgress() override { return 1.0f; }
};

V_IMPLEMENT_CLASS(NoOpJob, VJob)

} // namespace JobBenchmarkClasses

namespace {

using Clock = std::chrono::steady_clock;
using JobBenchmarkClasses::NoOpJob;

constexpr unsigned kBatch = 256;
// Fixed batch counts: only the submission is timed, so a time target would
// ask for tens of thousands of batches, each followed by an untimed drain
// many times longer, and a loaded machine would take minutes to finish.
constexpr benchmark::IterationCount kRunningBatches = 2000;
constexpr benchmark::IterationCount kIdleBatches = 5000;

std::vector<VObjectRef<VJob>> MakeJobs()
{
    std::vector<VObjectRef<VJob>> jobs;
    jobs.reserve(kBatch);
    for (unsigned i = 0; i < kBatch; ++i) jobs.push_back(VObjectRefCast<VJob>(NoOpJob::New()));
    return jobs;
}

// Times one batch of submissions; returns the seconds and counts the refusals.
double SubmitBatch(VJobServer& server, std::vector<VObjectRef<VJob>>& jobs, int64_t& refused)
{
    const auto start = Clock::now();
    for (VObjectRef<VJob>& job : jobs)
        if (!server.AddJobNonBlocking(std::move(job), false)) ++refused;
    const auto stop = Clock::now();
    return std::chrono::duration<double>(stop - start).count();
}

void Report(benchmark::State& state, double seconds, int64_t refused)
{
    const auto jobs = static_cast<double>(state.iterations()) * kBatch;
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.counters["ns_per_job"] = jobs > 0 ? seconds * 1e9 / jobs : 0.0;
    if (refused) state.SkipWithError("a submission was refused");
}

void BM_AddJobNonBlockingRunning(benchmark::State& state)
{
    VJobServer server("BenchServer", 4 * kBatch, 1);
    server.StartServer();
    double seconds = 0.0;
    int64_t refused = 0;
    for (auto _ : state)
    {
        std::vector<VObjectRef<VJob>> jobs = MakeJobs();
        const double batchSeconds = SubmitBatch(server, jobs, refused);
        state.SetIterationTime(batchSeconds);
        seconds += batchSeconds;
        while (server.CountJobs() > 0) std::this_thread::yield();
    }
    server.StopServer();
    Report(state, seconds, refused);
}
BENCHMARK(BM_AddJobNonBlockingRunning)->UseManualTime()->Iterations(kRunningBatches);

void BM_AddJobNonBlockingIdle(benchmark::State& state)
{
    double seconds = 0.0;
    int64_t refused = 0;
    for (auto _ : state)
    {
        VJobServer server("BenchIdleServer", kBatch, 1);
        std::vector<VObjectRef<VJob>> jobs = MakeJobs();
        const double batchSeconds = SubmitBatch(server, jobs, refused);
        state.SetIterationTime(batchSeconds);
        seconds += batchSeconds;
    }
    Report(state, seconds, refused);
}
BENCHMARK(BM_AddJobNonBlockingIdle)->UseManualTime()->Iterations(kIdleBatches);

} // namespace
