#pragma once
// A dialog's observer of the one job it waits for. The worker thread's
// notifications only set flags, and only for the watched job: a job the
// dialog has let go may still report, and is compared, never dereferenced.
// The dialog's tick reads and lowers the flags on the main thread.

#include "VJob.h"

#include <atomic>

class JobFlags : public VFoundation::IVJobDelegate
{
public:
    // Worker thread.
    void JobQueued(VFoundation::VJobServer*, VFoundation::VJob*) override {}
    void JobStarted(VFoundation::VJobServer*, VFoundation::VJob*) override {}
    void JobCompleted(VFoundation::VJobServer*, VFoundation::VJob* job) override
    {
        if (job && job == m_watched.load()) m_completed.store(true);
    }
    void JobAborted(VFoundation::VJobServer*, VFoundation::VJob* job) override
    {
        if (job && job == m_watched.load()) m_aborted.store(true);
    }
    void JobReleasing(VFoundation::VJobServer*, VFoundation::VJob*) override {}

protected:
    // Main thread. Null: no job's notifications count.
    void WatchJob(VFoundation::VJob* job) { m_watched.store(job); }
    void LowerJobFlags()
    {
        m_completed.store(false);
        m_aborted.store(false);
    }
    bool JobHasCompleted() const { return m_completed.load(); }
    bool JobWasAborted() const { return m_aborted.load(); }
    // True once for each notification.
    bool TakeJobCompleted() { return m_completed.exchange(false); }
    bool TakeJobAborted() { return m_aborted.exchange(false); }

private:
    std::atomic<VFoundation::VJob*> m_watched{nullptr};
    std::atomic<bool> m_completed{false};
    std::atomic<bool> m_aborted{false};
};
