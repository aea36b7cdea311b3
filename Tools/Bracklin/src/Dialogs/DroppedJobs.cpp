/*
 * Keeps references to aborted jobs until each reports one of two released states: Drop adds a job,
 * Prune sweeps out the finished ones, and WaitForRelease polls the rest.
 */
#include "DroppedJobs.h"

#include <algorithm>
#include <chrono>
#include <thread>

bool DroppedJobs::Released(const VFoundation::VJob& job)
{
    const VFoundation::VJob::State state = job.GetState();
    return state == VFoundation::VJob::kStateReleasedAfterCompletion ||
           state == VFoundation::VJob::kStateReleasedAfterAbort;
}

void DroppedJobs::Drop(VFoundation::VJob* job)
{
    if (!job) return;
    job->RequestAbort();
    m_jobs.emplace_back(job);
}

void DroppedJobs::Prune()
{
    m_jobs.erase(std::remove_if(m_jobs.begin(), m_jobs.end(), [](const auto& job) { return Released(*job); }),
                 m_jobs.end());
}

void DroppedJobs::WaitForRelease(double seconds)
{
    // One deadline covers all the jobs together: with 5 seconds, a first job that takes 4 leaves 1
    // for the others.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (const auto& job : m_jobs)
        while (!Released(*job) && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
}
