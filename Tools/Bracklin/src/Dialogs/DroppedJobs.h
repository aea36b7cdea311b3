#pragma once
// The jobs a dialog has let go that still name it as their observer: each is
// held, with its abort flag raised, until its server has released it, and a
// dialog that goes waits for them, so that no late notification reaches a
// destroyed dialog. Main thread.

#include "VJob.h"

#include <vector>

class DroppedJobs
{
public:
    // Raises the job's abort flag and holds it; null: nothing.
    void Drop(VFoundation::VJob* job);
    // Lets go of the jobs their servers have released (each tick).
    void Prune();
    // Waits until every held job has been released, at most the seconds
    // given (an aborted job ends at its next check of the flag).
    void WaitForRelease(double seconds);

    static bool Released(const VFoundation::VJob& job);

private:
    std::vector<VFoundation::VObjectRef<VFoundation::VJob>> m_jobs;
};
